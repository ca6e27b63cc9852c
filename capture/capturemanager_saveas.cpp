// Capture manager: Save As of a capture and the synchronous savePixmap, with
// the file-dialog filter of the image formats the writer supports.
#include "capture/capturefiles.h"
#include "capture/capturemanager.h"
#include "core/configmanager.h"
#include "core/desktopintegration.h"
#include "core/filetypes.h"
#include "core/logging.h"
#include "platform/clipboardservice.h"
#include "ui/stacking.h"
#include "ui/toastnotification.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QThreadPool>
#include <QtConcurrent>

namespace tessary {

namespace {

// Writes a capture to disk in two ways. A save request from an overlay ends the session, asks for
// a file name on the GUI thread and hands the encoding to the global thread pool; the watcher
// listed in m_saveWatchers then brings the result back to finishSaveAs, which tells the user.
// savePixmap instead does all its work before it returns, and gives back the written path, or an
// empty string after a cancel or a failure.
constexpr int kSavedToastMs = 5000;
constexpr int kFailedToastMs = 3500;

void showSavedToast(const QString& path)
{
    ToastNotification::notify(
        CaptureManager::tr("Tessary · 已保存"),
        CaptureManager::tr("%1 · 点击打开位置").arg(QFileInfo(path).fileName()), kSavedToastMs,
        [path] { revealFileInManager(path); });
}

}  // namespace

QString CaptureManager::imageSaveFilter()
{
    return tessary::imageSaveFilter();
}

// Both callers take an empty result as a cancel: they write nothing and show no toast.
QString CaptureManager::askSaveFileName(const QString& suggested)
{
    const QString caption = tr("保存截图");
    if (m_saveDialog)
        return m_saveDialog(caption, suggested, imageSaveFilter());
    return ui::askSaveFileName(nullptr, caption, suggested, imageSaveFilter());
}

void CaptureManager::onOverlaySaveRequested(const QPixmap& shot)
{
    // The overlays are stay-on-top windows over the screens, so they close before the dialog
    // opens. The false gives an AI-attachment session its empty answer, since saving to a file
    // does not answer it.
    endSession(false);
    startSaveAs(shot);
}

void CaptureManager::startSaveAs(const QPixmap& shot)
{
    const QString extension = ConfigManager::instance().defaultFormat().trimmed().toLower();
    const QString suggested = capturefiles::buildSavePath(QStringLiteral("Region"), extension);
    const QString path = askSaveFileName(suggested);
    if (path.isEmpty())
        return;
    // Follows the chosen name and not the configured format, because the user may pick another
    // extension in the dialog.
    const int quality = capturefiles::qualityForFileName(path);
    // A QPixmap belongs to the GUI thread, so the worker gets a QImage. The detach gives it pixels
    // of its own, shared with no pixmap.
    QImage image = shot.toImage();
    image.detach();

    auto* watcher = new QFutureWatcher<SaveImageResult>(this);
    // The entry is listed and the signal connected before the future is set, so even a write that
    // ends at once finds its entry in finishSaveAs.
    m_saveWatchers.append({watcher, shot});
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] { finishSaveAs(watcher); });
    watcher->setFuture(QtConcurrent::run(QThreadPool::globalInstance(), [image, path, quality] {
        SaveImageResult r;
        r.path = path;
        r.ok = capturefiles::writeImageFile(image, path, quality, &r.error);
        return r;
    }));
}

void CaptureManager::finishSaveAs(QFutureWatcher<SaveImageResult>* watcher)
{
    const auto done = takeFinished(m_saveWatchers, watcher);
    if (!done)
        return;  // already answered by finishBackgroundWork
    const QPixmap shot = done->first.shot;
    const SaveImageResult& r = done->second;

    if (r.ok) {
        qCInfo(txCapture).noquote() << "Saved asynchronously to" << r.path;
        showSavedToast(r.path);
        return;
    }
    qCWarning(txCapture).noquote() << "Async save FAILED to" << r.path << "·" << r.error;
    // The session is gone; keep the capture on the clipboard rather than lose it.
    ClipboardService::instance().setImage(shot);
    ToastNotification::notify(tr("Tessary · 保存失败"),
                              tr("%1 · 图像已放到剪贴板").arg(r.path), kFailedToastMs);
}

// The announce flag governs only the success toast; a failure is shown either way. The source
// label picks the category folder as well as the middle of the file name.
QString CaptureManager::savePixmap(const QPixmap& shot, bool saveAs, const QString& sourceLabel,
                                   bool announce)
{
    ConfigManager& cfg = ConfigManager::instance();
    const QString folder = cfg.saveDirFor(capturefiles::categoryForSourceLabel(sourceLabel));
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss"));
    const QString extension = cfg.defaultFormat().trimmed().toLower();

    QString path;
    if (saveAs) {
        path = askSaveFileName(
            QStringLiteral("%1/Tessary_%2_%3.%4").arg(folder, sourceLabel, stamp, extension));
        if (path.isEmpty())
            return QString();
    } else {
        // A second save in the same second gets "_2", "_3", … instead of
        // replacing the first; the name must stay in the category folder.
        for (int n = 1; n <= 999 && path.isEmpty(); ++n) {
            // The three strings fill %1 to %3 together, then n takes %4 and the extension %5. For
            // "Region" and "png" the second try thus ends in "_2.png".
            const QString candidate =
                n == 1 ? QStringLiteral("%1/Tessary_%2_%3.%4").arg(folder, sourceLabel, stamp, extension)
                       : QStringLiteral("%1/Tessary_%2_%3_%4.%5")
                             .arg(folder, sourceLabel, stamp)
                             .arg(n)
                             .arg(extension);
            // The later candidates differ only in their number, so trying on is pointless. Leaving
            // the loop with an empty path leads to the failure toast below.
            if (!capturefiles::isDirectlyInside(candidate, folder))
                break;
            QFile f(candidate);
            // NewOnly fails when the file exists, so the test and the reservation are one step and
            // no other writer can slip in between. Any other open error also just moves on to the
            // next number.
            if (f.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
                f.close();
                path = candidate;
            }
        }
        if (path.isEmpty()) {
            const QString shown = QStringLiteral("%1/Tessary_%2_%3.%4").arg(folder, sourceLabel, stamp, extension);
            qCWarning(txCapture).noquote() << "Save FAILED to" << shown;
            ToastNotification::notify(tr("Tessary · 保存失败"), shown, kFailedToastMs);
            return QString();
        }
    }

    QString error;
    if (capturefiles::writeImageFile(shot.toImage(), path, capturefiles::qualityForFileName(path), &error)) {
        qCInfo(txCapture).noquote() << "Saved to" << path;
        if (announce)
            showSavedToast(path);
        return path;
    }
    // A path from the dialog is left alone, since it may name a file the user already had.
    if (!saveAs)
        QFile::remove(path);  // our own empty reservation
    qCWarning(txCapture).noquote() << "Save FAILED to" << path << "·" << error;
    ToastNotification::notify(tr("Tessary · 保存失败"), path, kFailedToastMs);
    return QString();
}

}  // namespace tessary
