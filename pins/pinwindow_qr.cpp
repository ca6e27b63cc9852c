// The pin's QR codes and barcodes: the background scan, the badge and what a
// click on a code does.

#include "pins/pinwindow.h"

#include "core/configmanager.h"
#include "platform/clipboardservice.h"
#include "pins/qrcodebadge.h"
#include "ui/plaintext.h"
#include "ui/toastnotification.h"

#include <QCursor>
#include <QDesktopServices>
#include <QFutureWatcher>
#include <QMenu>
#include <QtConcurrent/QtConcurrentRun>

namespace tessary {

void PinWindow::scanQrCodesAsync()
{
    if (m_pixmap.isNull())
        return;
    if (!ConfigManager::instance().pinQrBadge()) {
        if (m_qrBadge)
            m_qrBadge->hide();
        m_qrCodes.clear();
        return;
    }
    const QImage image = m_pixmap.toImage();
    const int generation = ++m_qrScanGeneration;
    // The watcher is the pin's child: a pin closed first takes it along and
    // the result is never applied.
    auto* watcher = new QFutureWatcher<QList<QrDecodeUtil::Code>>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, generation] {
        const QList<QrDecodeUtil::Code> codes = watcher->result();
        watcher->deleteLater();
        if (generation == m_qrScanGeneration)
            applyQrCodes(codes);
    });
    watcher->setFuture(QtConcurrent::run([image] { return QrDecodeUtil::decode(image); }));
}

void PinWindow::applyQrCodes(const QList<QrDecodeUtil::Code>& codes)
{
    m_qrCodes = codes;
    if (codes.isEmpty()) {
        if (m_qrBadge)
            m_qrBadge->hide();
        return;
    }
    if (!m_qrBadge) {
        m_qrBadge = new QrCodeBadge(this);
        connect(m_qrBadge, &QrCodeBadge::clicked, this, &PinWindow::onQrBadgeClicked);
    }
    m_qrBadge->setCodeCount(int(codes.size()));
    ui::setPlainToolTip(m_qrBadge, QrDecodeUtil::tooltipText(codes));
    positionQrBadge();
    m_qrBadge->show();
    m_qrBadge->raise();
}

void PinWindow::positionQrBadge()
{
    if (!m_qrBadge)
        return;
    m_qrBadge->resize(m_qrBadge->sizeHint());
    const QRect c = contentRect();
    m_qrBadge->move(c.left() + 12, c.bottom() - m_qrBadge->height() - 12);
}

void PinWindow::onQrBadgeClicked()
{
    if (m_qrCodes.isEmpty())
        return;
    if (m_qrCodes.size() == 1) {
        activateQrCode(m_qrCodes.first());
        return;
    }
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("PinQrMenu"));
    for (const QrDecodeUtil::Code& code : std::as_const(m_qrCodes)) {
        // Menu texts treat "&" as a mnemonic mark; a code's text is shown as it is.
        QString label = QrDecodeUtil::menuLabel(code.text);
        label.replace(QLatin1Char('&'), QLatin1String("&&"));
        QAction* action = menu.addAction(label);
        connect(action, &QAction::triggered, this, [this, code] { activateQrCode(code); });
    }
    menu.exec(QCursor::pos());
}

void PinWindow::activateQrCode(const QrDecodeUtil::Code& code)
{
    if (code.text.isEmpty())
        return;
    ClipboardService::instance().setText(code.text);
    const QString title = tr("Tessary · 二维码");
    const QUrl url = QrDecodeUtil::openableUrl(code.text);
    if (url.isValid()) {
        QDesktopServices::openUrl(url);
        ToastNotification::notify(title, tr("已在浏览器打开并复制链接"), 3500);
        return;
    }
    ToastNotification::notify(title, tr("已复制内容：%1").arg(QrDecodeUtil::copiedExcerpt(code.text)),
                              3500);
}

}  // namespace tessary
