// Pins made without a capture: the clipboard's image and the newest shot of
// the history.
#include "pins/pinmanager.h"

#include "core/filetypes.h"
#include "core/hotkeysettings.h"
#include "core/imagebounds.h"
#include "core/logging.h"
#include "history/storageservice.h"
#include "pins/pinwindow.h"

#include <QFileInfo>
#include <QImage>

namespace tessary {

const char* const PinManager::kClipboardOrigin = QT_TRANSLATE_NOOP("tessary::PinManager", "剪贴板钉图 %1");

bool PinManager::pasteFromClipboard(QString* refusal)
{
    // Read from the bytes the clipboard offers and checked before decoding:
    // a few bytes that declare an enormous picture are refused, not pinned.
    QImage image;
    QString why;
    if (!readClipboardImage(&image, &why)) {
        if (why.isEmpty())
            qCInfo(txCapture) << "Paste-as-pin · clipboard has no image";
        else
            qCWarning(txCapture).noquote() << "Paste-as-pin · clipboard image refused ·" << why;
        if (refusal)
            *refusal = why;
        return false;
    }
    const QPixmap pixmap = QPixmap::fromImage(image);
    createPin(pixmap, hotkeysettings::fill(kClipboardOrigin, "pasteAsPin"), QString());
    qCInfo(txCapture) << "Paste-as-pin · created pin from clipboard image, size =" << pixmap.size();
    return true;
}

QString PinManager::clipboardRefusalText(const QString& refusal)
{
    return refusal.isEmpty() ? tr("剪贴板里没有图片") : tr("剪贴板里的图片没有钉出：%1").arg(refusal);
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
