// The pin's QR codes and barcodes: the background scan, the badge and what a
// click on a code does.

#include "pins/pinwindow.h"

#include "core/configmanager.h"
#include "core/freedmemory.h"
#include "core/logging.h"
#include "platform/clipboardservice.h"
#include "pins/qrcodebadge.h"
#include "ui/plaintext.h"
#include "ui/toastnotification.h"

#include <QCoreApplication>
#include <QCursor>
#include <QFutureWatcher>
#include <QMenu>
#include <QProcess>
#include <QSet>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <memory>

namespace tessary {

namespace {

// xdg-open ends with a failure code when it finds nothing to open a link
// with, after trying each browser it knows (two seconds on a busy machine);
// one still running after this long has started a browser and waits for it
// to end, as it does outside a desktop environment.
constexpr int kOpenerSettleMs = 10000;
// Only the end of the opener's output is kept: its last line says why.
constexpr qsizetype kOpenerOutputTail = 4096;
constexpr qsizetype kOpenerReasonChars = 200;
// xdg-open's code for "no tool found to open it".
constexpr int kOpenerNoMethod = 3;

struct OpenOutcome {
    bool opened = false;
    bool noBrowser = false;  // the opener found nothing to open the link with
    QString why;             // the opener's own last line, or its exit
};

// Openers still running. A running QProcess destroyed kills its program, so
// one that waits for the browser it started is never destroyed but left to
// run past the program's end; this list, itself never freed, holds it until
// it ends (and so shows it is kept on purpose, not lost).
QSet<QProcess*>& runningOpeners()
{
    static auto* running = new QSet<QProcess*>;
    return *running;
}

// Hands the link to the desktop's opener and reports what it did:
// QDesktopServices only tells that xdg-open was started.
void openLinkReporting(const QUrl& url, QObject* context, std::function<void(const OpenOutcome&)> done)
{
    struct State {
        bool reported = false;
        QByteArray output;
    };
    auto state = std::make_shared<State>();
    // No parent: a browser that xdg-open waits for outlives the pin.
    auto* process = new QProcess;
    runningOpeners().insert(process);
    QPointer<QObject> alive(context);
    auto report = [state, alive, done](const OpenOutcome& outcome) {
        if (state->reported)
            return;
        state->reported = true;
        if (alive)
            done(outcome);
    };
    process->setProcessChannelMode(QProcess::MergedChannels);
    // Read as it comes, so a browser that writes a lot never blocks on a full pipe.
    QObject::connect(process, &QProcess::readyRead, process, [process, state] {
        state->output += process->readAll();
        if (state->output.size() > kOpenerOutputTail)
            state->output = state->output.right(kOpenerOutputTail);
    });
    QObject::connect(process, &QProcess::finished, process,
                     [process, state, report](int code, QProcess::ExitStatus status) {
                         OpenOutcome outcome;
                         outcome.opened = status == QProcess::NormalExit && code == 0;
                         outcome.noBrowser = status == QProcess::NormalExit && code == kOpenerNoMethod;
                         outcome.why = QString::fromLocal8Bit(state->output)
                                           .trimmed()
                                           .section(QLatin1Char('\n'), -1)
                                           .trimmed()
                                           .left(kOpenerReasonChars);
                         if (outcome.why.isEmpty())
                             outcome.why = status == QProcess::NormalExit
                                               ? QStringLiteral("xdg-open exit %1").arg(code)
                                               : QStringLiteral("xdg-open crashed");
                         report(outcome);
                         runningOpeners().remove(process);
                         process->deleteLater();
                     });
    QObject::connect(process, &QProcess::errorOccurred, process, [process, report](QProcess::ProcessError e) {
        if (e != QProcess::FailedToStart)
            return;
        OpenOutcome outcome;
        outcome.why = QCoreApplication::translate("tessary::PinWindow", "找不到 xdg-open");
        report(outcome);
        runningOpeners().remove(process);
        process->deleteLater();
    });
    QTimer::singleShot(kOpenerSettleMs, process, [report] {
        OpenOutcome outcome;
        outcome.opened = true;
        report(outcome);
    });
    process->start(QStringLiteral("xdg-open"), {url.toString(QUrl::FullyEncoded)});
    process->closeWriteChannel();
}

}  // namespace

void PinWindow::scanQrCodesAsync()
{
    if (m_imagePixels.isEmpty())
        return;
    if (!ConfigManager::instance().pinQrBadge()) {
        if (m_qrBadge)
            m_qrBadge->hide();
        m_qrCodes.clear();
        return;
    }
    const QImage image = pixmap().toImage();
    const int generation = ++m_qrScanGeneration;
    // The watcher is the pin's child: a pin closed first takes it along and
    // the result is never applied.
    auto* watcher = new QFutureWatcher<QList<QrDecodeUtil::Code>>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, generation] {
        const QList<QrDecodeUtil::Code> codes = watcher->result();
        watcher->deleteLater();
        // The decoder's working copies were freed on a pool thread, whose
        // arena keeps them otherwise.
        returnFreedMemorySoon();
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
    QPoint at(c.left() + 12, c.bottom() - m_qrBadge->height() - 12);
    // While hovered the size read-out may sit inside the image's bottom edge:
    // the badge then goes just above it instead of under it.
    const QRect label = hoverLabelRect();
    if (m_hovered && QRect(at, m_qrBadge->size()).intersects(label))
        at.setY(label.top() - m_qrBadge->height() - 4);
    m_qrBadge->move(at);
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
        // Told once the opener answered: only a link that opened says so.
        openLinkReporting(url, this, [title](const OpenOutcome& outcome) {
            if (outcome.opened) {
                ToastNotification::notify(title, tr("已在浏览器打开并复制链接"), 3500);
                return;
            }
            qCWarning(txCapture).noquote() << "QR link · not opened ·" << outcome.why;
            ToastNotification::notify(
                title,
                outcome.noBrowser ? tr("链接已复制，但没有打开：系统里没有找到能打开它的浏览器")
                                  : tr("链接已复制，但没有打开（%1）").arg(outcome.why),
                6000);
        });
        return;
    }
    ToastNotification::notify(title, tr("已复制内容：%1").arg(QrDecodeUtil::copiedExcerpt(code.text)),
                              3500);
}

}  // namespace tessary
