// Pins made without a capture: the clipboard's image and the newest shot of
// the history.
#include "pins/pinmanager.h"

#include "core/filetypes.h"
#include "core/logging.h"
#include "history/storageservice.h"
#include "pins/pinwindow.h"

#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>

namespace tessary {

bool PinManager::pasteFromClipboard()
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return false;
    QPixmap pixmap = clipboard->pixmap(QClipboard::Clipboard);
    if (pixmap.isNull()) {
        const QImage image = clipboard->image(QClipboard::Clipboard);
        if (image.isNull()) {
            qCInfo(txCapture) << "Paste-as-pin · clipboard has no image";
            return false;
        }
        pixmap = QPixmap::fromImage(image);
    }
    createPin(pixmap, QString::fromUtf8(QT_TR_NOOP("剪贴板钉图 F7")), QString());
    qCInfo(txCapture) << "Paste-as-pin · created pin from clipboard image, size =" << pixmap.size();
    return true;
}

bool PinManager::pinLatestFromHistory()
{
    HistoryFilter filter;
    filter.scope = HistoryFilter::All;
    filter.sort = 0;
    filter.type = 0;
    filter.limit = 30;
    const QList<ShotRecord> shots = StorageService::instance().listShots(filter);
    const ShotRecord* chosen = nullptr;
    for (const ShotRecord& s : shots) {
        if (s.id >= 0 && !s.path.isEmpty() && !isVideoFile(s.path)) {
            chosen = &s;
            break;
        }
    }
    if (!chosen)
        return false;
    // The row's path is read as any named file: a FIFO or a device put in
    // its place would otherwise hold the GUI thread.
    QString why;
    QPixmap pixmap = QPixmap::fromImage(readRegularImage(chosen->path, &why));
    if (pixmap.isNull()) {
        qCWarning(txCapture).noquote() << "F7 pin-from-history · 历史最新图加载失败(文件已删/损坏):" << chosen->path
                                       << "·" << why;
        return false;
    }
    if (chosen->width > 0) {
        const double ratio = double(pixmap.width()) / chosen->width;
        if (ratio > 1.01)
            pixmap.setDevicePixelRatio(ratio);
    }
    createPin(pixmap, QString::fromUtf8(QT_TR_NOOP("历史 #%1")).arg(chosen->id), QFileInfo(chosen->path).fileName());
    qCInfo(txCapture).noquote() << QStringLiteral("F7 pin-from-history · 钉历史最新图 id=%1 · %2x%3")
                                       .arg(chosen->id)
                                       .arg(pixmap.width())
                                       .arg(pixmap.height());
    return true;
}

}  // namespace tessary
