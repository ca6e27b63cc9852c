// Status, start and stop of a recording for the MCP recording tools.
#include "app/recordinghooks.h"

#include "core/logging.h"
#include "recording/recordingflow.h"
#include "recording/recordingservice.h"

#include <QEventLoop>
#include <QTimer>

namespace tessary {

namespace {

bool recordingStatus(int* elapsedMs, int* frames, bool* paused, bool* startedByMcp)
{
    RecordingService& service = RecordingService::instance();
    const bool recording = service.isRecording();
    if (elapsedMs)
        *elapsedMs = 0;
    if (frames)
        *frames = 0;
    if (paused)
        *paused = recording && service.isPaused();
    if (startedByMcp)
        *startedByMcp = recording && RecordingFlow::instance().fromMcp();
    if (!recording)
        return false;
    if (elapsedMs)
        *elapsedMs = int(service.recordedMs());
    if (frames)
        *frames = service.frameCount();
    return true;
}

bool recordingStart(const QRect& rect, bool mp4, int maxSeconds, QString* error)
{
    RecordingService& service = RecordingService::instance();
    // Busy covers the finish, the trim dialog and the export of the last
    // recording as well: a start then would be refused by the service anyway.
    if (service.isRecording() || service.isBusy()) {
        if (error)
            *error = QStringLiteral("A recording is already running.");
        return false;
    }
    RecordingFlow::instance().beginRecording(rect, mp4 ? QStringLiteral("mp4") : QStringLiteral("gif"), true,
                                             maxSeconds);
    if (service.isRecording())
        return true;
    if (error)
        *error = QStringLiteral("Recording did not start. Most likely the region is too small for the chosen "
                                "format (MP4 needs a minimum width), or screen capture failed. Try a bigger "
                                "region, or format \"gif\".");
    return false;
}

bool recordingStop(int timeoutMs, QString* path, qint64* sizeBytes, int* durationMs, qint64* historyId,
                   QString* error)
{
    RecordingService& service = RecordingService::instance();
    if (!service.isRecording()) {
        if (error)
            *error = QStringLiteral("Not recording.");
        return false;
    }
    QEventLoop loop;
    bool done = false;
    bool ok = false;
    QString gifPath;
    qint64 fileSize = 0;
    QString reason;
    // Made after the flow's own handlers, so they run last: by then the
    // flow has stored the history row of the file.
    const QMetaObject::Connection finished = QObject::connect(
        &service, &RecordingService::recordingFinished, &loop, [&](const QString& p, qint64 size) {
            done = true;
            ok = true;
            gifPath = p;
            fileSize = size;
            loop.quit();
        });
    const QMetaObject::Connection failed =
        QObject::connect(&service, &RecordingService::recordingFailed, &loop, [&](const QString& r) {
            done = true;
            ok = false;
            reason = r;
            loop.quit();
        });
    service.stop();
    if (!done) {
        // The trim dialog, the export and the flow's finish all run inside.
        QTimer::singleShot(timeoutMs <= 1000 ? 1000 : timeoutMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    QObject::disconnect(finished);
    QObject::disconnect(failed);
    if (done && ok) {
        if (path)
            *path = gifPath;
        if (sizeBytes)
            *sizeBytes = fileSize;
        if (durationMs)
            *durationMs = service.lastDurationMs();
        if (historyId)
            *historyId = RecordingFlow::instance().lastShotId();
        return true;
    }
    if (done) {
        if (error)
            *error = QStringLiteral("Recording failed: ") + reason;
        return false;
    }
    // Still exporting: the flow finishes it as usual; the tool words this.
    qCInfo(txService) << "Recording · MCP stop · the file is not finished within" << timeoutMs << "ms";
    if (error)
        *error = QString();
    return false;
}

}  // namespace

McpToolDispatcher::RecordingHooks makeRecordingHooks()
{
    McpToolDispatcher::RecordingHooks hooks;
    hooks.status = &recordingStatus;
    hooks.start = &recordingStart;
    hooks.stop = &recordingStop;
    return hooks;
}

void installRecordingHooks() { McpToolDispatcher::setRecordingHooks(makeRecordingHooks()); }

}  // namespace tessary
