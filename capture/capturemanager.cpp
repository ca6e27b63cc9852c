/*
 * Turns a capture request into overlay windows over frozen screen pictures and routes whatever the
 * user confirms to pins, clipboard, history or a signal. A region request stores its mode, waits
 * until the application's own passing windows are gone, grabs the screens and opens one overlay
 * per snapshot. An overlay's signal then ends the session through endSession, which resets the
 * mode and hands back the old one for routing. The overlay list and the opening flag keep a second
 * session from starting, while the teardown flag makes a request that arrives during closing wait.
 * Full-screen requests skip the overlays and the mode altogether.
 */
#include "capture/capturemanager.h"

#include "capture/captureoverlay.h"
#include "capture/screenclear.h"
#include "core/configmanager.h"
#include "core/hotkeysettings.h"
#include "core/imagebounds.h"
#include "core/logging.h"
#include "core/pathdisplay.h"
#include "history/historymanager.h"
#include "history/storageservice.h"
#include "platform/clipboardservice.h"
#include "ui/toastnotification.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWindow>

namespace tessary {

namespace {

// The overlay list holds only overlays; a live entry is one whole.
CaptureOverlay* overlayOf(const QPointer<QObject>& o) { return static_cast<CaptureOverlay*>(o.data()); }

// A dialog may reject its close event and stay the active modal widget, so the closing loop needs
// a bound to come to an end.
constexpr int kMaxModalsClosed = 8;
// A popup that refuses to close must not hang the request.
constexpr int kMaxPopupsClosed = 32;
// Milliseconds, used when showTrayMessage falls back to a toast; an installed m_trayMessage hook
// is not told this duration.
constexpr int kTrayMessageMs = 3500;

// Whether the recording row may offer MP4; the recording layer sits above
// this one and MP4 does not exist on this platform.
bool mp4RecordingSupported()
{
    return false;
}

// The buttons of the region picker for a mode. Scroll capture gets a single labelled button and no
// format. For the rest, the configured format takes the primary button and the other becomes
// secondary; as mp4RecordingSupported() returns false, the last branch runs and GIF stands alone.
CaptureOverlay::RegionPickerOptions pickerOptionsFor(int mode)
{
    CaptureOverlay::RegionPickerOptions o;
    if (mode == CaptureManager::ScrollCapture) {
        o.primaryLabel = CaptureManager::tr("▼ 开始滚动截图  Enter");
        return o;
    }
    // Support is tested before the setting, so a configuration that still says MP4 ends up with
    // the GIF button here.
    if (mp4RecordingSupported() && ConfigManager::instance().recordingFormatIsMp4()) {
        o.primaryLabel = CaptureManager::tr("● 录 MP4  Enter");
        o.primaryFormat = QStringLiteral("mp4");
        o.secondaryLabel = CaptureManager::tr("录 GIF");
        o.secondaryFormat = QStringLiteral("gif");
    } else if (mp4RecordingSupported()) {
        o.primaryLabel = CaptureManager::tr("● 录 GIF  Enter");
        o.primaryFormat = QStringLiteral("gif");
        o.secondaryLabel = CaptureManager::tr("录 MP4");
        o.secondaryFormat = QStringLiteral("mp4");
    } else {
        o.primaryLabel = CaptureManager::tr("● 录 GIF  Enter");
        o.primaryFormat = QStringLiteral("gif");
    }
    return o;
}

// Finds the screen whose geometry equals the snapshot's exactly. Null when none matches, for
// instance because the layout changed since the grab; the caller then leaves the overlay's
// placement alone. Of two screens with the same geometry the first is returned.
QScreen* screenWithGeometry(const QRect& geometry)
{
    for (QScreen* s : QGuiApplication::screens()) {
        if (s->geometry() == geometry)
            return s;
    }
    return nullptr;
}

}  // namespace

// The pin hooks are taken by value and moved in. The pin exits below test the history pointer
// before recording, so with a null one they pin without a history entry.
CaptureManager::CaptureManager(PinHooks pins, HistoryManager* history, QObject* parent)
    : Manager(parent), m_pins(std::move(pins)), m_historyManager(history)
{
    // Saves still running at quit are finished and answered before the
    // application deletes the managers they use.
    if (QCoreApplication* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &CaptureManager::finishBackgroundWork);
    // Whatever recorded the capture (the overlay, an MCP tool, a recording),
    // a history entry that could not be written is told, once per burst.
    connect(&StorageService::instance(), &StorageService::shotNotRecorded, this,
            [](const QString& savedFile, const QString& reason) {
                ToastNotification::notify(tr("Tessary · 没记进历史"), notRecordedText(savedFile, reason),
                                          8000);
            });
}

// The text depends on whether a file exists: with a path it tells the user where the picture still
// is, without one it speaks of the missing entry alone.
QString CaptureManager::notRecordedText(const QString& savedFile, const QString& reason)
{
    if (savedFile.isEmpty())
        return tr("这张截图没能记进历史：%1").arg(reason);
    return tr("截图文件已保存到 %1，但没能记进历史：%2").arg(pathdisplay::forDisplay(savedFile), reason);
}

// Waits without passing results to finishProduced or finishSaveAs. That delivery belongs to
// finishBackgroundWork, which runs on aboutToQuit while the receivers still exist.
CaptureManager::~CaptureManager()
{
    // Too late to tell anybody; just never let a task outlive its manager.
    for (const PendingProduce& p : m_produceWatchers)
        p.watcher->waitForFinished();
    for (const PendingSaveAs& p : m_saveWatchers)
        p.watcher->waitForFinished();
}

// Entries are QPointers, so an overlay deleted behind the manager's back reads as null and is left
// out of the result.
QList<CaptureOverlay*> CaptureManager::overlays() const
{
    QList<CaptureOverlay*> out;
    for (const QPointer<QObject>& o : m_overlays) {
        if (o)
            out << overlayOf(o);
    }
    return out;
}

int CaptureManager::pendingBackgroundWork() const
{
    return int(m_produceWatchers.size() + m_saveWatchers.size());
}

// Blocks until both lists are empty. It takes the first entry anew on each turn instead of
// iterating, because the finish functions may change the list; the loops end only if
// finishProduced and finishSaveAs take the entry they handled out of it.
void CaptureManager::finishBackgroundWork()
{
    while (!m_produceWatchers.isEmpty()) {
        QFutureWatcher<PostProcessResult>* w = m_produceWatchers.first().watcher;
        w->waitForFinished();
        finishProduced(w);
    }
    while (!m_saveWatchers.isEmpty()) {
        QFutureWatcher<SaveImageResult>* w = m_saveWatchers.first().watcher;
        w->waitForFinished();
        finishSaveAs(w);
    }
}

// ---- requests ---------------------------------------------------------------

void CaptureManager::requestRegionForOcr() { requestRegionInMode(Ocr); }
void CaptureManager::requestRegionForAi() { requestRegionInMode(Ai); }
void CaptureManager::requestRegionForAiAttach() { requestRegionInMode(AiAttach); }
void CaptureManager::requestRegionForPin() { requestRegionInMode(Pin); }
void CaptureManager::requestRegionForAnnotate() { requestRegionInMode(Annotate); }
void CaptureManager::requestRegionForGifRecording() { requestRegionInMode(GifRecording); }
void CaptureManager::requestRegionForScrollCapture() { requestRegionInMode(ScrollCapture); }

// The mode is stored after both checks have passed, so an ignored request cannot change the
// running session. An OCR request during an open Pin session, for example, leaves m_mode at Pin
// and the shot is still pinned.
void CaptureManager::requestRegionInMode(CaptureMode mode)
{
    if (deferDuringTeardown(mode))
        return;
    // m_opening covers the stretch in which the list is still empty although a session is on its
    // way: from the request until the overlays have been built.
    if (!m_overlays.isEmpty() || m_opening) {
        qCDebug(txCapture) << "Overlay session already active · ignore" << mode;
        // The AI chat waits for an answer; it gets an empty one.
        if (mode == AiAttach)
            emitEmptyAiAttachLater();
        return;
    }
    m_mode = mode;
    requestRegion();
}

// Opens a session in whatever mode is set. Called directly, as requestDelayed does, that is
// Region, since both endSession and a failed start put it back. The checks are repeated here
// because such callers have not passed through requestRegionInMode.
void CaptureManager::requestRegion()
{
    // -1 means that no mode was asked for; runWaitingRequest turns a negative value back into a
    // plain requestRegion.
    if (deferDuringTeardown(-1))
        return;
    if (!m_overlays.isEmpty() || m_opening) {
        qCDebug(txCapture) << "Overlay session already active · ignore";
        return;
    }
    // The event processing below (and the wait for our passing windows to
    // leave the screen) may run timers and queued calls; a request arriving
    // there must not open a second session.
    m_opening = true;
    // openRegionSession clears m_opening on both of its ways out. Until it has run, further region
    // requests are ignored, so a new early return there must clear the flag too.
    whenScreenClear([this] { openRegionSession(); });
}

// Runs grab at once, before returning, when nothing has to leave the screen, and otherwise hands
// it to clearThen. Callers therefore put all work that needs the picture inside the callback.
void CaptureManager::whenScreenClear(std::function<void()> grab)
{
    // A notice, menu or tooltip of ours still up is no part of the picture
    // (a start-up notice may stay half a minute): the screen is frozen once
    // the X server has taken them off and what lay under them is back.
    const QList<QWidget*> leaving = screenclear::passingWindows();
    if (leaving.isEmpty()) {
        grab();
        return;
    }
    screenclear::clearThen(leaving, this, std::move(grab));
}

// Order matters: popups and dialogs are closed, pins hidden, then the screens grabbed, so that
// none of them is frozen into the picture. The overlays come last, as they show what was grabbed.
void CaptureManager::openRegionSession()
{
    // The active popup is asked for again on each turn, because closing one can make the one
    // beneath it active.
    for (int i = 0; i < kMaxPopupsClosed && QApplication::activePopupWidget(); ++i)
        QApplication::activePopupWidget()->close();
    for (int i = 0; i < kMaxModalsClosed && QApplication::activeModalWidget(); ++i)
        QApplication::activeModalWidget()->close();
    // Lets the closed windows be processed before the grab. User input is held back so that a
    // click or key cannot start something else halfway through opening.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);

    // m_pinsHidden records that this session hid the pins, so restoreHiddenPins brings them back
    // at its end and does nothing in a session that left them visible.
    if (m_pins.canHide() && ConfigManager::instance().hidePinsBeforeCapture()) {
        m_pins.hideAll();
        m_pinsHidden = true;
    }

    // A grabber set in m_grabbers takes the place of the screen capture service.
    QList<ScreenSnapshot> snaps = m_grabbers.allScreens
                                      ? m_grabbers.allScreens()
                                      : ScreenCaptureService::instance().grabAllScreens(false);
    if (snaps.isEmpty()) {
        m_opening = false;
        // No overlay exists yet, so this path does by hand what endSession would do. The mode is
        // copied before the reset because the AI attachment check still needs it.
        qCWarning(txCapture) << "Failed to grab any screen";
        // A failed start ends the session like any other end.
        const int mode = m_mode;
        restoreHiddenPins();
        m_mode = Region;
        if (mode == AiAttach)
            emitEmptyAiAttachLater();
        return;
    }

    qCInfo(txCapture).noquote() << QStringLiteral("Region capture · spawning %1 overlay(s)").arg(snaps.size());

    // screenAt gives null when the cursor lies on no screen, as can happen with screens of unequal
    // size; the primary screen then receives the focus.
    QScreen* cursorScreen = QGuiApplication::screenAt(QCursor::pos());
    if (!cursorScreen)
        cursorScreen = QGuiApplication::primaryScreen();
    CaptureOverlay* toActivate = nullptr;

    for (const ScreenSnapshot& snap : snaps) {
        const QRect desktopGeometry = snap.geometry;
        auto* overlay = new CaptureOverlay(QList<ScreenSnapshot>{snap}, nullptr);
        m_overlays.append(overlay);

        QScreen* screen = screenWithGeometry(desktopGeometry);
        if (screen) {
            // winId() forces the native window into being. Before that windowHandle() is null, and
            // the overlay could not be assigned to its screen ahead of setGeometry.
            overlay->winId();
            if (QWindow* handle = overlay->windowHandle())
                handle->setScreen(screen);
            overlay->setGeometry(desktopGeometry);
        }
        if (m_mode == GifRecording || m_mode == ScrollCapture)
            overlay->setRegionPicker(pickerOptionsFor(m_mode));

        connect(overlay, &CaptureOverlay::confirmed, this, &CaptureManager::onOverlayConfirmed);
        connect(overlay, &CaptureOverlay::copyAndExitRequested, this, &CaptureManager::onOverlayCopyAndExit);
        connect(overlay, &CaptureOverlay::cancelled, this, &CaptureManager::onOverlayCancelled);
        connect(overlay, &CaptureOverlay::saveRequested, this, &CaptureManager::onOverlaySaveRequested);
        connect(overlay, &CaptureOverlay::pinRequested, this, &CaptureManager::onOverlayPinRequested);
        connect(overlay, &CaptureOverlay::pinRequestedAt, this, &CaptureManager::onOverlayPinRequestedAt);
        connect(overlay, &CaptureOverlay::aiRequested, this, &CaptureManager::onOverlayAiRequested);
        connect(overlay, &CaptureOverlay::ocrRequested, this, &CaptureManager::onOverlayOcrRequested);
        connect(overlay, &CaptureOverlay::translateRequested, this, &CaptureManager::onOverlayTranslateRequested);
        connect(overlay, &CaptureOverlay::uploadRequested, this, &CaptureManager::onOverlayUploadRequested);
        connect(overlay, &CaptureOverlay::regionPickedForRecording, this, &CaptureManager::onOverlayRegionPicked);
        connect(overlay, &CaptureOverlay::recordRequested, this, &CaptureManager::onOverlayRecordRequested);
        connect(overlay, &CaptureOverlay::scrollCaptureRequested, this,
                &CaptureManager::onOverlayScrollCaptureRequested);
        connect(overlay, &QObject::destroyed, this, &CaptureManager::onOverlayDestroyed);

        overlay->show();

        // A mouse press made outside the overlay can start the selection drag. A null point stands
        // for no press. With screens at x 0 to 1919 and 1920 to 3839, a press at x 2000 goes to
        // the second overlay. The call is queued so it runs after this setup, and is dropped if
        // the overlay is deleted first; the position is copied because the member is reset below.
        if (!m_externalPressPos.isNull() && desktopGeometry.contains(m_externalPressPos)) {
            const QPoint press = m_externalPressPos;
            QMetaObject::invokeMethod(
                overlay, [overlay, press] { overlay->beginDragFromExternalPress(press); },
                Qt::QueuedConnection);
        }
        if (!toActivate && screen && screen == cursorScreen)
            toActivate = overlay;
    }

    if (toActivate) {
        toActivate->raise();
        toActivate->activateWindow();
    }
    // The press is used up, so the next session does not begin with a drag from an old position.
    m_externalPressPos = QPoint();
    m_opening = false;
}

// Stands outside the session state: it neither reads nor changes m_mode, m_overlays or m_opening.
// A null grab is logged and produces nothing.
void CaptureManager::requestFullScreen()
{
    whenScreenClear([this] {
        const QPixmap shot = grabFullScreenAroundPins();
        if (shot.isNull()) {
            qCWarning(txCapture) << "Full screen capture failed";
            return;
        }
        handleProducedPixmap(shot, "fullscreen", true);
    });
}

// Emits even when the grab failed: the null pixmap is the answer that tells the waiting chat no
// image is coming.
void CaptureManager::requestFullScreenForAiAttach()
{
    whenScreenClear([this] {
        const QPixmap shot = grabFullScreenAroundPins();
        if (shot.isNull())
            qCWarning(txCapture) << "Full screen capture for AI attach failed";
        Q_EMIT aiAttachRequested(shot);
    });
}

// Hides the pins for the length of one grab and brings them back before returning, so m_pinsHidden
// is not involved. Without pins to hide, or with the setting off, it grabs directly.
QPixmap CaptureManager::grabFullScreenAroundPins()
{
    auto grab = [this] {
        return m_grabbers.fullScreen ? m_grabbers.fullScreen()
                                     : ScreenCaptureService::instance().captureFullScreen();
    };
    if (!m_pins.canHide() || !ConfigManager::instance().hidePinsBeforeCapture())
        return grab();
    m_pins.hideAll();
    // The hiding has to be processed before the grab, or the pins could still be in the picture.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    const QPixmap shot = grab();
    if (m_pins.restoreAll)
        m_pins.restoreAll();
    return shot;
}

// Below 1, so for 0 and negative values, the capture starts at once; 3 waits 3000 ms. The
// countdown reserves nothing: if a session is open when it fires, requestRegion ignores the
// delayed request.
void CaptureManager::requestDelayed(int seconds)
{
    if (seconds < 1) {
        requestRegion();
        return;
    }
    showTrayMessage(tr("Tessary · 延时截图"), tr("将在 %n 秒后开始截图", nullptr, seconds));
    // The countdown toast (and any menu or tooltip of ours) is no part of the
    // picture: the screen is frozen only once they are gone and repainted over.
    QTimer::singleShot(seconds * 1000, this, [this] {
        // The windows are listed when the timer fires, not when the request came in, so one that
        // appeared during the countdown is included.
        screenclear::clearThen(screenclear::passingWindows(), this, [this] { requestRegion(); });
    });
}

void CaptureManager::dismissAllOverlays()
{
    // From outside this ends the session like any result would.
    if (!m_overlays.isEmpty())
        endSession(false);
}

// Hides all overlays before closing the first, so they leave the screen together.
void CaptureManager::closeOverlays()
{
    // The member is emptied before anything closes. An overlay destroyed from here on finds the
    // list empty in onOverlayDestroyed, which then does not end the session a second time.
    const QList<QPointer<QObject>> overlays = m_overlays;
    m_overlays.clear();
    for (const QPointer<QObject>& o : overlays) {
        if (o)
            overlayOf(o)->hide();
    }
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // Tested for null again, since the event processing above may have deleted an overlay.
    for (const QPointer<QObject>& o : overlays) {
        if (o)
            overlayOf(o)->close();
    }
}

// ---- session ends -------------------------------------------------------------

int CaptureManager::endSession(bool attachAnswered)
{
    // Taken and reset before the teardown processes events. Callers must route by the returned
    // mode, as m_mode is Region from here on; anything that depends on the running mode has to be
    // done before this call.
    const int mode = m_mode;
    m_mode = Region;
    // The session is over from here on, but the teardown below processes
    // events: a request landing there must neither be dropped nor open a
    // session whose pins this teardown would then restore.
    const bool outermost = !m_tearingDown;
    // A nested call, reached through the events closeOverlays processes, finds the flag set
    // already and leaves it so; the outermost call clears it once overlays and pins are done.
    m_tearingDown = true;
    closeOverlays();
    restoreHiddenPins();
    if (outermost) {
        m_tearingDown = false;
        // Queued: the exit that ended the session finishes its routing first.
        if (m_requestWaiting)
            QMetaObject::invokeMethod(this, &CaptureManager::runWaitingRequest, Qt::QueuedConnection);
    }
    // Whatever ended an AI-attachment session, the chat learns that no image
    // comes unless the exit delivers one.
    if (mode == AiAttach && !attachAnswered)
        Q_EMIT aiAttachRequested(QPixmap());
    return mode;
}

// True means the caller must return, its request being kept or dropped. There is one slot, and the
// first request wins: if OCR arrives during the teardown and an AI attachment after it, OCR is
// kept and the attachment gets an empty answer.
bool CaptureManager::deferDuringTeardown(int mode)
{
    if (!m_tearingDown)
        return false;
    if (m_requestWaiting) {
        // The kept request opens the next session; this one meets it open.
        qCDebug(txCapture) << "Overlay session already active · ignore" << mode;
        if (mode == AiAttach)
            emitEmptyAiAttachLater();
        return true;
    }
    qCDebug(txCapture) << "Capture request during overlay teardown · runs after it" << mode;
    m_requestWaiting = true;
    m_waitingMode = mode;
    return true;
}

// Runs from the event loop after the teardown. A request made in between goes straight through and
// opens its session first; the kept one then meets that session and is ignored. The slot is
// emptied before the request is made, so it is free for a later teardown.
void CaptureManager::runWaitingRequest()
{
    if (!m_requestWaiting)
        return;
    m_requestWaiting = false;
    const int mode = m_waitingMode;
    m_waitingMode = -1;
    if (mode < 0)
        requestRegion();
    else
        requestRegionInMode(CaptureMode(mode));
}

// The flag is cleared before the hook is called, so a call arriving from within the hook does not
// restore twice.
void CaptureManager::restoreHiddenPins()
{
    if (!m_pinsHidden)
        return;
    m_pinsHidden = false;
    if (m_pins.restoreAll)
        m_pins.restoreAll();
}

// Ends the session when the last overlay disappears by itself. With two screens, the first overlay
// gone leaves one in the list and the session goes on; the second ends it.
void CaptureManager::onOverlayDestroyed(QObject* overlay)
{
    const bool wasOpen = !m_overlays.isEmpty();
    // The QPointer may already read null while destroyed is being emitted, so null entries are
    // removed along with a matching address.
    m_overlays.removeIf([overlay](const QPointer<QObject>& o) { return o.isNull() || o.data() == overlay; });
    if (wasOpen && m_overlays.isEmpty()) {
        // Gone without a result (closed from outside): still a session end.
        qCInfo(txCapture) << "Capture overlays gone without a result";
        endSession(false);
    }
}

void CaptureManager::emitEmptyAiAttachLater()
{
    // Queued: the caller has returned from its request and is waiting.
    QMetaObject::invokeMethod(
        this, [this] { Q_EMIT aiAttachRequested(QPixmap()); }, Qt::QueuedConnection);
}

void CaptureManager::showTrayMessage(const QString& title, const QString& text)
{
    if (m_trayMessage)
        m_trayMessage(title, text);
    else
        ToastNotification::notify(title, text, kTrayMessageMs);
}

// ---- outcomes -----------------------------------------------------------------

void CaptureManager::onOverlayConfirmed(const QPixmap& shot)
{
    // Must come before endSession, which resets the mode and closes the overlay that is asked for
    // its position. Shots for other modes do not replace the remembered capture.
    if (m_mode == Region) {
        auto* overlay = qobject_cast<CaptureOverlay*>(sender());
        if (overlay && overlay->hasSelection())
            rememberLastCapture(shot, overlay->outputDesktopTopLeft());
    }
    // True, because routeConfirmed delivers the picture to an AI attachment session itself; false
    // would send the chat an empty image ahead of it.
    const int mode = endSession(true);
    routeConfirmed(mode, shot, false);
}

// Copying in a Pin session takes the shot out as an ordinary region capture and creates no pin.
// The other modes are routed as if confirmed, with the copy flag set.
void CaptureManager::onOverlayCopyAndExit(const QPixmap& shot)
{
    if (m_mode != Pin) {
        if (m_mode == Region) {
            auto* overlay = qobject_cast<CaptureOverlay*>(sender());
            if (overlay && overlay->hasSelection())
                rememberLastCapture(shot, overlay->outputDesktopTopLeft());
        }
        const int mode = endSession(true);
        routeConfirmed(mode, shot, true);
        return;
    }
    endSession(true);
    handleProducedPixmap(shot, "region", true, true);
}

// Takes the mode as an argument because endSession has already put m_mode back to Region.
void CaptureManager::routeConfirmed(int mode, const QPixmap& shot, bool copyAction)
{
    // The toolbar's copy actions copy in every mode, also where no handling runs.
    switch (mode) {
    case Ocr:
        handleProducedPixmap(shot, "tray-ocr", false, copyAction);
        Q_EMIT ocrRequested(shot);
        break;
    case Ai:
        handleProducedPixmap(shot, "tray-ai", false, copyAction);
        Q_EMIT aiRequested(shot);
        break;
    // Attachment and annotation shots do not pass through handleProducedPixmap, so a copy action
    // has to reach the clipboard from here.
    case AiAttach:
        if (copyAction)
            ClipboardService::instance().setImage(shot);
        Q_EMIT aiAttachRequested(shot);
        break;
    case Pin:
        if (m_historyManager)
            m_historyManager->recordCapture(shot, QString(), QStringLiteral("screenshot"));
        pinPixmap(shot);
        break;
    case Annotate:
        if (copyAction)
            ClipboardService::instance().setImage(shot);
        Q_EMIT annotateRequested(shot);
        break;
    // Region, and likewise a recording or scroll session whose overlay reports a confirmed shot.
    default:
        handleProducedPixmap(shot, "region", true, copyAction);
        break;
    }
}

void CaptureManager::onOverlayCancelled()
{
    endSession(false);
    qCInfo(txCapture) << "Capture cancelled by user";
}

void CaptureManager::onOverlayPinRequested(const QPixmap& shot)
{
    // This exit delivers no attachment, so with false an AI attachment session is answered with an
    // empty image. The AI, OCR, translate and upload exits below do the same.
    endSession(false);
    if (m_historyManager)
        m_historyManager->recordCapture(shot, QString(), QStringLiteral("screenshot"));
    pinPixmap(shot);
}

void CaptureManager::onOverlayPinRequestedAt(const QPixmap& shot, const QPoint& desktopTopLeft)
{
    endSession(false);
    if (m_historyManager)
        m_historyManager->recordCapture(shot, QString(), QStringLiteral("screenshot"));
    // Without the hook the shot stays in the history and no pin appears. QT_TRANSLATE_NOOP marks
    // the label for translation and leaves it as it is, so the hook receives the source text.
    if (m_pins.createPinAt)
        m_pins.createPinAt(shot, desktopTopLeft, QString::fromUtf8(QT_TRANSLATE_NOOP("tessary::PinManager", "区域截图（原位）")), QString());
}

void CaptureManager::onOverlayAiRequested(const QPixmap& shot)
{
    endSession(false);
    handleProducedPixmap(shot, "ai", false);
    Q_EMIT aiRequested(shot);
}

void CaptureManager::onOverlayOcrRequested(const QPixmap& shot)
{
    endSession(false);
    handleProducedPixmap(shot, "ocr", false);
    Q_EMIT ocrRequested(shot);
}

void CaptureManager::onOverlayTranslateRequested(const QPixmap& shot)
{
    endSession(false);
    handleProducedPixmap(shot, "translate", false);
    Q_EMIT translateRequested(shot);
}

void CaptureManager::onOverlayUploadRequested(const QPixmap& shot)
{
    endSession(false);
    handleProducedPixmap(shot, "upload", false);
    // Read after handleProducedPixmap, so that a picture it stored in m_lastProduced is preferred
    // over the raw shot.
    Q_EMIT uploadRequested(m_lastProduced.isNull() ? shot : m_lastProduced);
}

void CaptureManager::onOverlayRegionPicked(const QRect& desktopRegion, const QString& format)
{
    // Collected before endSession, which empties the overlay list; afterwards there would be no
    // windows left to wait for.
    const QList<QPointer<QWidget>> picker = overlayWindows();
    const int mode = endSession(false);
    if (mode == ScrollCapture)
        handOverScrollRegion(picker, desktopRegion);
    else
        Q_EMIT regionPickedForGifRecording(desktopRegion, format);
}

void CaptureManager::onOverlayRecordRequested(const QRect& desktopRegion, const QString& format)
{
    endSession(false);
    Q_EMIT regionPickedForGifRecording(desktopRegion, format);
}

// The scroll capture exit of an overlay in any mode; it needs no look at the returned mode, unlike
// onOverlayRegionPicked.
void CaptureManager::onOverlayScrollCaptureRequested(const QRect& desktopRegion)
{
    const QList<QPointer<QWidget>> picker = overlayWindows();
    endSession(false);
    handOverScrollRegion(picker, desktopRegion);
}

// Guarded pointers, because the list outlives endSession and closing may delete the windows in it.
QList<QPointer<QWidget>> CaptureManager::overlayWindows() const
{
    QList<QPointer<QWidget>> out;
    for (CaptureOverlay* o : overlays())
        out << o;
    return out;
}

void CaptureManager::handOverScrollRegion(const QList<QPointer<QWidget>>& picker, const QRect& desktopRegion)
{
    // The scroll capture's first frame is taken from the screen: the picker
    // (and the window manager's frame around it) leaves it first.
    QList<QWidget*> leaving;
    for (const QPointer<QWidget>& w : picker) {
        if (w)
            leaving << w.data();
    }
    screenclear::unmappedThen(leaving, this,
                              [this, desktopRegion] { Q_EMIT regionPickedForScrollCapture(desktopRegion); });
}

// ---- last capture and pins in place -------------------------------------------

void CaptureManager::rememberLastCapture(const QPixmap& pixmap, const QPoint& desktopTopLeft)
{
    // Kept as ARGB32 because QImage equality also compares the format; tryPinClipboardAtOrigin
    // converts the clipboard picture to the same one before comparing.
    QImage image = pixmap.toImage();
    if (!image.isNull())
        image = image.convertToFormat(QImage::Format_ARGB32);
    m_lastCaptureImage = image;
    m_lastCapturePos = desktopTopLeft;
    // A null pixmap replaces the earlier capture too and leaves nothing to pin in place.
    m_hasLastCapture = !image.isNull();
}

void CaptureManager::pinPixmap(const QPixmap& shot)
{
    if (!m_pins.createPin) {
        qCWarning(txCapture) << "PinManager not set, ignore pin request";
        return;
    }
    m_pins.createPin(shot, QString::fromUtf8(QT_TRANSLATE_NOOP("tessary::PinManager", "截图")), QString());
}

// Looks for a live entry instead of asking whether the list is empty, so overlays already deleted
// do not count.
bool CaptureManager::hasActiveOverlay() const
{
    for (const QPointer<QObject>& o : m_overlays) {
        if (o)
            return true;
    }
    return false;
}

bool CaptureManager::pinCurrentOverlaySelection()
{
    // Works on a copy: a pin exit ends the session, and closeOverlays then clears m_overlays while
    // this loop is still running.
    const QList<QPointer<QObject>> overlays = m_overlays;
    for (const QPointer<QObject>& o : overlays) {
        if (o && overlayOf(o)->hasSelection()) {
            overlayOf(o)->pinSelection();
            return true;
        }
    }
    return false;
}

// Pins in place if the clipboard still holds the last remembered capture, pixel for pixel. A shot
// of 800 by 600 taken at (100,50) goes back to (100,50); one differing pixel, another size or an
// unreadable clipboard gives false and creates nothing.
bool CaptureManager::tryPinClipboardAtOrigin()
{
    if (!m_hasLastCapture || !m_pins.createPinAt)
        return false;
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return false;
    // Checked before decoding, as every picture from the clipboard is.
    QImage image;
    // Sizes are compared first, which spares the conversion and the pixel comparison for a picture
    // that cannot match.
    if (!readClipboardImage(&image) || image.size() != m_lastCaptureImage.size())
        return false;
    image = image.convertToFormat(QImage::Format_ARGB32);
    if (image != m_lastCaptureImage)
        return false;
    m_pins.createPinAt(QPixmap::fromImage(m_lastCaptureImage), m_lastCapturePos,
                       hotkeysettings::fill(kPinOriginInPlace, "pasteAsPin"), QString());
    qCInfo(txCapture).noquote() << QStringLiteral("F7 pin-at-origin · clipboard matched last capture · (%1,%2)")
                                       .arg(m_lastCapturePos.x())
                                       .arg(m_lastCapturePos.y());
    return true;
}

// Both texts are stored untranslated, with %1 left open for hotkeysettings::fill at the time of
// pinning.
const char* const CaptureManager::kPinOriginInPlace =
    QT_TRANSLATE_NOOP("tessary::PinManager", "剪贴板钉图 %1（原位）");
const char* const CaptureManager::kPinOriginLastShot = QT_TRANSLATE_NOOP("tessary::PinManager", "本会话最近截图 %1");

// Pins the remembered capture where it was taken without looking at the clipboard, so it also
// works after something else was copied. False when nothing is remembered or the hook is not set.
bool CaptureManager::pinLastShot()
{
    if (m_lastCaptureImage.isNull() || !m_pins.createPinAt)
        return false;
    m_pins.createPinAt(QPixmap::fromImage(m_lastCaptureImage), m_lastCapturePos,
                       hotkeysettings::fill(kPinOriginLastShot, "pasteAsPin"), QString());
    qCInfo(txCapture).noquote()
        << QStringLiteral("F7 pin-last-shot · 无 overlay/剪贴板 · 钉本会话最近截图 (%1,%2)")
               .arg(m_lastCapturePos.x())
               .arg(m_lastCapturePos.y());
    return true;
}

}  // namespace tessary
