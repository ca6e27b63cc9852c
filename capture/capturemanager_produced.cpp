// Capture manager: the produced-image handling of a capture (watermark,
// clipboard, the automatic save and history on the thread pool, the notice).
#include "capture/capturefiles.h"
#include "capture/capturemanager.h"
#include "core/desktopintegration.h"
#include "core/logging.h"
#include "core/watermark.h"
#include "history/historymanager.h"
#include "platform/clipboardservice.h"
#include "ui/toastnotification.h"

#include <QFile>
#include <QThreadPool>
#include <QtConcurrent>

namespace tessary {

void CaptureManager::publishCapturedPixmap(const QPixmap& shot, const QString& sourceLabel, const QString& note)
{
    const QByteArray label = sourceLabel.toLatin1();
    handleProducedPixmap(shot, label.constData(), true, false, note);
}

void CaptureManager::handleProducedPixmap(const QPixmap& pixmap, const char* sourceLabel,
                                          bool announce, bool forceCopy, const QString& note)
{
    if (pixmap.isNull())
        return;
    ConfigManager& cfg = ConfigManager::instance();
    const QString label = QString::fromLatin1(sourceLabel);

    QPixmap working = pixmap;
    if (cfg.watermarkEnabled()) {
        WatermarkConfig wm;
        wm.enabled = true;
        wm.text = cfg.watermarkText();
        wm.anchor = watermarkAnchorFromKey(cfg.watermarkAnchor());
        wm.opacity = cfg.watermarkOpacity();
        wm.fontPx = cfg.watermarkFontSize();
        wm.color = cfg.watermarkColor();
        working = QPixmap::fromImage(applyWatermark(pixmap.toImage(), wm));
        working.setDevicePixelRatio(pixmap.devicePixelRatio());
    }
    m_lastProduced = working;

    // The toolbar's copy actions copy whatever the setting says.
    const bool copied = forceCopy || cfg.copyAfterCapture();
    if (copied)
        ClipboardService::instance().setImage(working);

    QImage image = working.toImage();
    const double dpr = working.devicePixelRatio();

    QString savePath;
    QString reserveError;
    int quality = -1;
    const bool wantSave = cfg.saveAfterCapture();
    if (wantSave) {
        const QString extension = cfg.defaultFormat().trimmed().toLower();
        // Reserved here, on the GUI thread, so two captures in one second
        // never share a name.
        savePath = capturefiles::reserveSavePath(label, extension, &reserveError);
        quality = (extension == QLatin1String("jpg") || extension == QLatin1String("jpeg"))
                      ? cfg.jpgQuality()
                      : -1;
    }
    const QString category = ConfigManager::categoryToken(capturefiles::categoryForSourceLabel(label));
    const QString title = QStringLiteral("Tessary · %1").arg(tr(sourceLabel));

    if (announce) {
        QPointer<CaptureManager> self(this);
        const QString folderAtShow = cfg.effectiveSaveDir();
        ToastNotification::notifyThumbnail(
            title, working,
            [savePath, folderAtShow] {
                if (!savePath.isEmpty())
                    revealFileInManager(savePath);
                else if (!folderAtShow.isEmpty())
                    revealNewestInDir(folderAtShow, {});
            },
            [self, working] {
                if (self)
                    Q_EMIT self->editRequested(working);
            },
            note.isEmpty() ? 4000 : 8000, note);
    }

    ProducedNotice notice;
    notice.number = ++m_producedNumber;
    notice.savePath = savePath;
    notice.wantSave = wantSave;
    notice.reserveError = reserveError;
    notice.announce = announce;
    notice.copied = copied;
    notice.title = title;
    notice.size = working.size();

    auto* watcher = new QFutureWatcher<PostProcessResult>(this);
    m_produceWatchers.append({watcher, notice});
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] { finishProduced(watcher); });

    HistoryManager* history = m_historyManager.data();
    watcher->setFuture(QtConcurrent::run(
        QThreadPool::globalInstance(),
        [image, dpr, savePath, quality, category, history]() -> PostProcessResult {
            PostProcessResult r;
            if (!savePath.isEmpty()) {
                r.saved = capturefiles::writeImageFile(image, savePath, quality, &r.error);
                if (!r.saved)
                    QFile::remove(savePath);  // the reserved empty file
            }
            // The entry takes the saved file's name, so the history and the
            // disk know the capture by one name.
            if (history)
                r.prepared = history->prepareCapture(image, dpr, QString(), category,
                                                     r.saved ? savePath : QString());
            return r;
        }));
}

void CaptureManager::finishProduced(QFutureWatcher<PostProcessResult>* watcher)
{
    const auto done = takeFinished(m_produceWatchers, watcher);
    if (!done)
        return;  // already answered by finishBackgroundWork
    const ProducedNotice notice = done->first.notice;
    const PostProcessResult& r = done->second;

    // A capture that could not be prepared is committed too: the store
    // then tells why it has no history entry.
    qint64 shotId = -1;
    if (m_historyManager)
        shotId = m_historyManager->commitCapture(r.prepared);
    if (shotId <= 0)
        shotId = -1;
    Q_EMIT producedCommitted(notice.number, shotId);

    if (notice.wantSave && !r.saved) {
        const QString shown = notice.savePath.isEmpty() ? notice.reserveError : notice.savePath;
        qCWarning(txCapture).noquote()
            << "Auto-save FAILED to" << shown
            << (r.error.isEmpty() ? QString() : QStringLiteral("· ") + r.error);
        // Told only now that the write has run; the capture itself stays on
        // the clipboard (when copied) and in the history.
        ToastNotification::notify(tr("Tessary · 保存失败"), shown, 3500);
        return;
    }
    if (notice.announce)
        return;  // the thumbnail toast is already up
    QString text = tr("截图 %1×%2 已就绪").arg(notice.size.width()).arg(notice.size.height());
    if (notice.copied)
        text += tr(" · 已复制到剪贴板");
    if (notice.wantSave)
        text += tr(" · 已保存");
    showTrayMessage(notice.title, text);
}

}  // namespace tessary
