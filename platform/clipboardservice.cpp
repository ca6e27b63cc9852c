#include "platform/clipboardservice.h"

#include "core/filetypes.h"
#include "core/logging.h"
#include "platform/x11selection.h"

#include <QClipboard>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QMimeDatabase>
#include <QTimer>
#include <QUrl>

namespace tessary {

QString ClipboardService::text() const
{
    return QGuiApplication::clipboard()->text(QClipboard::Clipboard);
}

void ClipboardService::setText(const QString& text)
{
    QGuiApplication::clipboard()->setText(text, QClipboard::Clipboard);
    qCInfo(txService) << "Text copied to clipboard · chars =" << text.size();
}

bool ClipboardService::setTextHeld(const QString& text)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    setText(text);
    if (x11selection::ownsClipboard().value_or(true))
        return true;
    // Qt learns the new owner and its time when it handles the news, and
    // tells of it with dataChanged; the bound only keeps a server that
    // sends no such news from holding the call.
    qCInfo(txService) << "Clipboard set refused by the X server; another client owns it · retrying";
    QEventLoop loop;
    QObject::connect(clipboard, &QClipboard::dataChanged, &loop, &QEventLoop::quit);
    QTimer::singleShot(kOwnerNewsWaitMs, &loop, &QEventLoop::quit);
    loop.exec();
    setText(text);
    if (x11selection::ownsClipboard().value_or(true))
        return true;
    qCWarning(txService) << "Clipboard set refused again by the X server; another client keeps it";
    return false;
}

QString ClipboardService::refusedText()
{
    return tr("没能复制：另一个程序占着剪贴板");
}

void ClipboardService::setSecretText(const QString& text, int clearAfterMs)
{
    auto* mime = new QMimeData;
    mime->setText(text);
    mime->setData(QString::fromLatin1(kSecretHintFormat), QByteArrayLiteral("secret"));
    QGuiApplication::clipboard()->setMimeData(mime, QClipboard::Clipboard);
    qCInfo(txService) << "Secret text copied to clipboard · chars =" << text.size()
                      << "· cleared after ms =" << clearAfterMs;
    // Only our own copy is cleared: a later copy by the user stays.
    QTimer::singleShot(qMax(0, clearAfterMs), this, [text] {
        QClipboard* clipboard = QGuiApplication::clipboard();
        if (clipboard->text(QClipboard::Clipboard) != text)
            return;
        clipboard->clear(QClipboard::Clipboard);
        qCInfo(txService) << "Secret text taken off the clipboard";
    });
}

void ClipboardService::setImage(const QPixmap& pixmap)
{
    if (pixmap.isNull()) {
        qCWarning(txService) << "Refuse to copy null pixmap to clipboard";
        return;
    }
    QGuiApplication::clipboard()->setPixmap(pixmap, QClipboard::Clipboard);
    qCInfo(txService) << "Pixmap copied to clipboard · size =" << pixmap.size();
}

bool ClipboardService::setImageFile(const QString& path, QString* why)
{
    if (why)
        why->clear();
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists() || !info.isFile()) {
        qCWarning(txService).noquote() << "Refuse to copy missing image file to clipboard:" << path;
        return false;
    }
    // The first frame through the picture bounds: the file may have been
    // replaced since it was recorded, by one that declares a picture far
    // larger than it holds. A file with no picture to read (a video) still
    // goes on the clipboard as its URL and bytes.
    QString reason;
    bool refused = false;
    const QImage first = readRegularImage(info.absoluteFilePath(), &reason, &refused);
    if (refused) {
        qCWarning(txService).noquote() << "Refuse to copy image file to clipboard:" << info.fileName() << "·" << reason;
        if (why)
            *why = reason;
        return false;
    }
    auto* mime = new QMimeData;
    mime->setUrls({QUrl::fromLocalFile(info.absoluteFilePath())});

    bool inlined = false;
    if (info.size() <= kInlineLimitBytes) {
        QFile f(info.absoluteFilePath());
        if (f.open(QIODevice::ReadOnly)) {
            const QByteArray bytes = f.readAll();
            const QMimeType type = QMimeDatabase().mimeTypeForFileNameAndData(info.fileName(), bytes);
            mime->setData(type.name(), bytes);
            inlined = true;
        }
    }

    if (!first.isNull())
        mime->setImageData(first);

    QGuiApplication::clipboard()->setMimeData(mime, QClipboard::Clipboard);
    qCInfo(txService).noquote() << "Image file copied to clipboard ·" << info.fileName()
                                << "· bytes =" << info.size() << "· inlined =" << inlined
                                << "· firstFrame =" << !first.isNull();
    return true;
}

}  // namespace tessary
