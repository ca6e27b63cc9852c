/*
 * Takes a recording from request to saved file. requestRecording turns a scope into a rectangle:
 * directly for a screen, after a menu and a short delay for a window, through a hook for a region.
 * beginRecording names the file, starts the service and shows the indicator. From there the
 * service's signals drive the flow: onReadyForTrim passes the frames to keep to the export, and
 * finishRecording handles the finished file. m_fromMcp, m_copyRequested and m_generation carry
 * decisions from one step to later ones.
 */
#include "recording/recordingflow.h"

#include "core/configmanager.h"
#include "core/displayformats.h"
#include "core/logging.h"
#include "history/storageservice.h"
#include "platform/clipboardservice.h"
#include "platform/winquery.h"
#include "recording/desktopopen.h"
#include "recording/mediaplatform.h"
#include "recording/recordingindicator.h"
#include "recording/recordingservice.h"
#include "recording/recordingtrimdialog.h"
#include "ui/plaintext.h"
#include "ui/toastnotification.h"

#include <QApplication>
#include <QCursor>
#include <QDateTime>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QMenu>
#include <QProcess>
#include <QScreen>
#include <QTimer>
#include <QUrl>

namespace tessary {

namespace {

constexpr int kToastMs = 3500;
constexpr int kWindowSettleMs = 350;
constexpr int kMenuTitleChars = 60;
constexpr int kQuitExportWaitMs = 60000;

QUrl folderUrlOf(const QString& path)
{
    return QUrl::fromLocalFile(QFileInfo(path).absolutePath());
}

}  // namespace

RecordingFlow::RecordingFlow() = default;
RecordingFlow::~RecordingFlow() = default;

// May be called again to replace the hooks. The function hooks are looked up at each use, but the
// context is read only when ensureIndicator makes its connections, so it has to be installed
// before the first beginRecording.
void RecordingFlow::install(Hooks hooks)
{
    m_hooks = std::move(hooks);
    // The flag is set only once an application object exists, so an earlier call without one
    // leaves the hook to a later call, and repeated calls do not connect it twice.
    if (!m_quitHooked && qApp) {
        m_quitHooked = true;
        connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { finishExportAtQuit(); });
    }
}

void RecordingFlow::finishExportAtQuit()
{
    // A quit while the trim dialog was open closes the dialog and starts the
    // export; gifski would be killed half-way through the GIF. Let it end,
    // so the file is whole and its finish (history row) runs.
    RecordingService& service = RecordingService::instance();
    if (!service.isBusy() || service.isRecording())
        return;
    // findChildren searches nested children too. The limit is per process: two running ones could
    // hold the quit for up to 120 seconds, and one that outlasts its 60 seconds is not waited for
    // any longer.
    for (QProcess* process : service.findChildren<QProcess*>()) {
        if (process->state() == QProcess::NotRunning)
            continue;
        qCInfo(txService) << "Recording · quitting · waiting for the export to finish";
        process->waitForFinished(kQuitExportWaitMs);
    }
}

QObject* RecordingFlow::context() const
{
    // Qt drops a connection when its context object is destroyed, so handlers bound to the
    // installed context end with it. The cast is there because connect's users need a non-const
    // object from this const method.
    return m_hooks.context ? m_hooks.context : const_cast<RecordingFlow*>(this);
}

QString RecordingFlow::alreadyRecordingText()
{
    return tr("已在录屏中，先停止再开始新录制");
}

// QRect's right() is left + width - 1, so the rule asks for at least 40 pixels each way: a width
// of 40 gives 39 and passes, a width of 39 gives 38 and does not.
bool RecordingFlow::windowSizeAllowed(const QRect& rect)
{
    return rect.right() - rect.left() > 38 && rect.bottom() - rect.top() > 38;
}

QString RecordingFlow::windowMenuText(const QString& title)
{
    return title.size() > kMenuTitleChars ? title.left(kMenuTitleChars) : title;
}

// Toasts when a new quarter is entered. Integer division makes both -1 and 0 fall in quarter 0, so
// after a reset 10 stays quiet, 26 toasts (1 against 0), 49 does not, and 50 does. 0 and 100 are
// left out: the first marks a new series, the second is followed by the finish handling.
bool RecordingFlow::trimProgressToasts(int percent, int lastShown)
{
    if (percent <= 0 || percent > 99)
        return false;
    return percent / 25 != lastShown / 25;
}

// ---- entry ----------------------------------------------------------------------

void RecordingFlow::requestRecording(const QString& scope)
{
    // Busy covers the trim wait and the export too: a new recording then
    // would take the frames' place before they are saved.
    RecordingService& service = RecordingService::instance();
    if (service.isRecording() || service.isBusy()) {
        ToastNotification::notify(tr("Tessary"), alreadyRecordingText(), kToastMs);
        return;
    }
    // An empty scope means the configured one. A value other than "screen" or "window" ends at the
    // region picker below.
    const QString s = scope.isEmpty() ? ConfigManager::instance().recordingScope() : scope;
    if (s == QLatin1String("screen")) {
        recordScreenUnderPointer();
        return;
    }
    if (s == QLatin1String("window")) {
        openWindowMenu();
        return;
    }
    if (m_hooks.requestRegionPick)
        m_hooks.requestRegionPick();
    else
        qCWarning(txService) << "Recording · no region picker installed";
}

void RecordingFlow::recordScreenUnderPointer()
{
    // screenAt gives null when the pointer lies on no screen, for example in a gap between
    // monitors of different heights; the primary screen then stands in.
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen) {
        ToastNotification::notify(tr("Tessary · 录屏"), tr("找不到可录的屏幕"), kToastMs);
        return;
    }
    beginRecording(screen->geometry(), QString(), false, 0);
}

void RecordingFlow::openWindowMenu()
{
    const QList<winquery::WindowInfo> windows = winquery::listVisibleWindows();
    if (windows.isEmpty()) {
        ToastNotification::notify(tr("Tessary · 录屏"), tr("没有找到可录的窗口"), kToastMs);
        return;
    }
    // The menu has no parent and deletes itself on closing. m_windowMenu is a QPointer, so it
    // turns null then instead of dangling.
    auto* menu = new QMenu(nullptr);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setToolTipsVisible(true);
    if (m_hooks.menuStyleSheet)
        menu->setStyleSheet(m_hooks.menuStyleSheet());
    int added = 0;
    for (const winquery::WindowInfo& w : windows) {
        // The window list reports device pixels: the rule and the size shown
        // are the window's own pixels at any scale.
        if (!windowSizeAllowed(w.rect))
            continue;
        // Shortened first and escaped after, so the cut at 60 cannot split a doubled "&&". The
        // tooltip keeps the full title.
        QString text = windowMenuText(w.title);
        text.replace(QLatin1Char('&'), QLatin1String("&&"));  // a title is not a mnemonic
        QAction* action = menu->addAction(text);
        action->setToolTip(ui::plainToolTip(QStringLiteral("%1 — %2 × %3")
                                                .arg(w.title)
                                                .arg(w.rect.right() - w.rect.left() + 1)
                                                .arg(w.rect.bottom() - w.rect.top() + 1)));
        // Only the handle is kept for the click: the rectangle in this list may be out of date by
        // then, so chooseWindow asks for it again.
        const quint64 handle = w.hwnd;
        connect(action, &QAction::triggered, this, [this, handle] { chooseWindow(handle); });
        ++added;
    }
    if (added == 0)
        menu->addAction(tr("没有找到可录的窗口"))->setEnabled(false);
    m_windowMenu = menu;
    // popup returns at once, unlike exec; the choice arrives later through the triggered signal.
    menu->popup(QCursor::pos());
}

// Activates the window, then waits 350 ms before reading its rectangle, since coming to the front
// or being restored can change it. A window closed in the meantime, or now too small, ends in the
// toast instead of a recording.
void RecordingFlow::chooseWindow(quint64 handle)
{
    winquery::activateWindow(handle);
    QTimer::singleShot(kWindowSettleMs, qApp, [this, handle] {
        const winquery::WindowInfo info = winquery::windowInfo(handle);
        if (info.hwnd != 0 && windowSizeAllowed(info.rect)) {
            // The window rectangle is in device pixels, while the screen scope passes QScreen
            // geometry in logical ones; the conversion gives beginRecording the same units on both
            // paths.
            beginRecording(winquery::physicalRectToLogical(handle, info.rect), QString(), false, 0);
            return;
        }
        ToastNotification::notify(tr("Tessary · 录屏"),
                                  tr("这个窗口现在读不到有效位置 —— 可能已经关掉了"), kToastMs);
    });
}

// ---- start ----------------------------------------------------------------------

void RecordingFlow::ensureIndicator()
{
    // Creating the indicator and connecting the service go together. Without this return each new
    // recording would connect every handler once more, and one finished file would be handled
    // several times.
    if (m_indicator)
        return;
    RecordingService* service = &RecordingService::instance();
    auto* indicator = new RecordingIndicator(nullptr);
    m_indicator = indicator;
    QObject* ctx = context();

    connect(indicator, &RecordingIndicator::pauseToggleRequested, indicator, [service] {
        if (service->isPaused())
            service->resume();
        else
            service->pause();
    });
    connect(indicator, &RecordingIndicator::stopRequested, service, &RecordingService::stop);
    // Each handler checks its hook when the signal arrives, so a hook left unset simply leaves the
    // tray alone.
    connect(service, &RecordingService::recordingStarted, ctx, [this] {
        if (m_hooks.setTrayRecording)
            m_hooks.setTrayRecording(ConfigManager::instance().trayRecordingIndicator());
    });
    connect(service, &RecordingService::recordingFinished, ctx, [this] {
        if (m_hooks.setTrayRecording)
            m_hooks.setTrayRecording(false);
    });
    // This tray reset is a direct connection and runs before the queued trim handler below, so the
    // tray has stopped showing a recording by the time the dialog opens.
    connect(service, &RecordingService::recordingReadyForTrim, ctx, [this] {
        if (m_hooks.setTrayRecording)
            m_hooks.setTrayRecording(false);
    });
    connect(service, &RecordingService::recordingFailed, ctx, [this] {
        if (m_hooks.setTrayRecording)
            m_hooks.setTrayRecording(false);
    });
    connect(service, &RecordingService::pauseStateChanged, indicator, &RecordingIndicator::setPaused);
    connect(service, &RecordingService::recordingProgress, indicator,
            [indicator](int frames, int elapsedMs) { indicator->updateProgress(frames, elapsedMs); });
    connect(service, &RecordingService::audioLevel, indicator, &RecordingIndicator::updateAudioLevel);
    connect(service, &RecordingService::recordingDegraded, ctx, [](const QString& reason) {
        ToastNotification::notify(tr("Tessary · 录屏声音不可用"), reason, 6000);
    });
    connect(service, &RecordingService::recordingFinished, ctx,
            [this](const QString& path, qint64 size) { finishRecording(path, size); });
    connect(service, &RecordingService::trimProgress, ctx, [this](int percent) { onTrimProgress(percent); });
    // Queued: the dialog's own event loop must not run inside the service's
    // emitting call.
    connect(
        service, &RecordingService::recordingReadyForTrim, ctx,
        [this](const QString& dir, int n, int fps, const QString& out) { onReadyForTrim(dir, n, fps, out); },
        Qt::QueuedConnection);
    connect(service, &RecordingService::recordingFailed, ctx, [this](const QString& reason) { onFailed(reason); });
}

// Asks again whether the service is free, because time passes between the request and this call: a
// menu, the settle delay or the region picker lies between them, and an MCP recording may have
// begun meanwhile.
void RecordingFlow::beginRecording(const QRect& rect, const QString& format, bool fromMcp, int maxSeconds)
{
    RecordingService& service = RecordingService::instance();
    if (service.isRecording() || service.isBusy()) {
        ToastNotification::notify(tr("Tessary"), alreadyRecordingText(), kToastMs);
        return;
    }
    ConfigManager& config = ConfigManager::instance();
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss"));
    const QString folder = config.saveDirFor(ConfigManager::Recording);
    // An explicit format overrides the setting, in any letter case: "MP4" counts as mp4, and every
    // other non-empty value means GIF. MP4 also falls back to GIF where it is not supported, and
    // the file suffix follows that final choice.
    const bool mp4Wanted = format.isEmpty() ? config.recordingFormatIsMp4()
                                            : format.compare(QLatin1String("mp4"), Qt::CaseInsensitive) == 0;
    const bool mp4 = mp4Wanted && mp4RecordingSupported();
    const QString path = QStringLiteral("%1/Tessary_%2.%3").arg(folder, stamp, mp4 ? QStringLiteral("mp4") : QStringLiteral("gif"));

    // Must precede start, so that signals the service emits while starting already have their
    // handlers.
    ensureIndicator();
    // Counted up and recorded before start, so handlers that run during it see the values of this
    // recording. A failed start takes back only m_fromMcp; the generation and the path stay.
    ++m_generation;
    m_fromMcp = fromMcp;
    m_lastOutputPath = path;
    const bool ok = service.start(rect, path, mp4 ? RecordingService::Format::Mp4 : RecordingService::Format::Gif,
                                  fromMcp ? RecordingService::Audio::ForceOff : RecordingService::Audio::FromSettings);
    if (!ok) {
        m_fromMcp = false;
        return;
    }
    // The indicator is reused between recordings, so a pause left from the last one is cleared.
    // Position comes before show because the indicator's showEvent compares itself with the region
    // set here.
    m_indicator->setPaused(false);
    m_indicator->setAudioVisible(mp4 && config.recordingAudio() != QLatin1String("none"));
    m_indicator->positionForRegion(rect);
    m_indicator->show();

    if (maxSeconds > 0 && fromMcp) {
        // The timer is not cancelled when a recording ends early, so it carries its generation. If
        // recording 4 is stopped by hand and 5 is running when the timer of 4 fires, the numbers
        // differ and 5 goes on.
        const int generation = m_generation;
        QTimer::singleShot(maxSeconds * 1000, qApp, [this, generation] {
            RecordingService& s = RecordingService::instance();
            if (generation == m_generation && m_fromMcp && s.isRecording()) {
                qCInfo(txService) << "Recording · MCP 那场到达时长上限,自动停止 · gen =" << generation;
                s.stop();
            }
        });
    }
}

// ---- after the recording ----------------------------------------------------------

void RecordingFlow::onReadyForTrim(const QString& framesDir, int frameCount, int fps, const QString&)
{
    if (m_indicator)
        m_indicator->hide();
    m_copyRequested = false;
    RecordingService& service = RecordingService::instance();
    // With fewer than two frames there is no range to choose, so the dialog is skipped and the
    // export starts directly.
    if (frameCount < 2) {
        service.exportTrimmed(0, 0);
        Q_EMIT trimHandedOff(frameCount);
        return;
    }
    // A recording started through MCP has nobody waiting at a dialog, so it exports all frames, as
    // it also does when the setting turns the trim step off.
    if (!m_fromMcp && ConfigManager::instance().recordingOpenTrim()) {
        TrimChoice choice;
        m_inTrim = true;
        if (m_trimRunner) {
            choice = m_trimRunner(framesDir, frameCount, fps);
        } else {
            RecordingTrimDialog dialog(framesDir, frameCount, fps, nullptr);
            // exec runs a nested event loop: timers and other signals are still handled while it
            // is open, and m_inTrim tells callers about that state.
            dialog.exec();
            choice.keep = dialog.keepRanges();
            choice.copy = dialog.copyRequested();
        }
        m_inTrim = false;
        // Stored before the export begins, because finishRecording reads it once the export is
        // done.
        m_copyRequested = choice.copy;
        service.exportSegments(choice.keep);
    } else {
        service.exportSegments({});
    }
    Q_EMIT trimHandedOff(frameCount);
}

// Order matters here: the clipboard and the history row come first, as the "folder", "open" and
// "none" actions return early. Every exit clears m_copyRequested so that the next recording does
// not inherit it.
void RecordingFlow::finishRecording(const QString& path, qint64 fileSize)
{
    if (m_indicator)
        m_indicator->hide();
    RecordingService& service = RecordingService::instance();
    // While the service is still busy the recording's origin is kept, since onReadyForTrim and the
    // time limit read it.
    if (!service.isBusy())
        m_fromMcp = false;
    m_lastShotId = 0;
    const QString action = ConfigManager::instance().recordingAfterAction();
    // The trim dialog's "复制" asks for the clipboard whatever the after action says.
    if (action == QLatin1String("copy") || m_copyRequested)
        ClipboardService::instance().setImageFile(path);

    // The picture for the history row is the service's first frame, or else whatever Qt can decode
    // from the file. If both come back null, no row is written and m_lastShotId stays 0.
    QImage image = service.firstFrame();
    if (image.isNull()) {
        QImageReader reader(path);
        reader.setAutoTransform(true);
        image = reader.read();
    }
    if (!image.isNull()) {
        StorageService& storage = StorageService::instance();
        const qint64 id = storage.insertShot(QPixmap::fromImage(image), path, QString(),
                                             ConfigManager::categoryToken(ConfigManager::Recording));
        if (id > 0) {
            m_lastShotId = id;
            storage.setMediaInfo(id, service.lastDurationMs(), service.lastFps());
        }
    }

    if (action == QLatin1String("folder")) {
        recording::openWithDesktop(folderUrlOf(path));
        m_copyRequested = false;
        return;
    }
    if (action == QLatin1String("open")) {
        recording::openWithDesktop(QUrl::fromLocalFile(path));
        m_copyRequested = false;
        return;
    }
    if (action == QLatin1String("none")) {
        m_copyRequested = false;
        return;
    }
    const bool copied = m_copyRequested;
    m_copyRequested = false;
    const QString name = QFileInfo(path).fileName();
    const QString size = bytesize::forDisplay(fileSize);
    const QString title = copied ? tr("Tessary · 已复制到剪贴板") : tr("Tessary · 录屏完成");
    const QString text = copied ? tr("%1 (%2) · 已存到本地 · 点击打开位置").arg(name, size)
                                : tr("%1 (%2) · 已复制到剪贴板 · 点击打开位置").arg(name, size);
    const QUrl folder = folderUrlOf(path);
    // The folder is captured by value because the click can come long after this method has
    // returned.
    ToastNotification::notify(title, text, 5000, [folder] { recording::openWithDesktop(folder); });
}

void RecordingFlow::onFailed(const QString& reason)
{
    if (m_indicator)
        m_indicator->hide();
    if (!RecordingService::instance().isBusy())
        m_fromMcp = false;
    m_lastShotId = 0;
    ToastNotification::notify(tr("Tessary · 录屏失败"), reason, kToastMs);
}

void RecordingFlow::onTrimProgress(int percent)
{
    // 0 opens a new series. Without the reset, a last value of 80 from an earlier export would
    // keep 75 to 99 quiet if the new one jumped straight there.
    if (percent == 0) {
        m_lastShown = -1;
        return;
    }
    if (!trimProgressToasts(percent, m_lastShown))
        return;
    m_lastShown = percent;
    ToastNotification::notify(tr("Tessary · 正在裁剪"), QStringLiteral("%1%").arg(percent), 1500);
}

}  // namespace tessary
