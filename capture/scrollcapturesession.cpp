/*
 * Runs the on-screen side of a scroll capture around ScrollCaptureService, which takes and
 * stitches the frames. A request leads through the region picker to onRegionPicked() and, once the
 * service reports a start, to showSession(), which builds the widgets and connects the service's
 * signals. Buttons and hotkeys end up in the same click handlers. A grab that could catch the
 * session's own widgets goes through whenUncovered() and lookAgain(), with m_grabPending,
 * m_finishPending and m_generation guarding the wait. A click only asks the service to end; its
 * finishedWithImage or cancelled signal is what leads to teardown().
 */
#include "capture/scrollcapturesession.h"

#include "capture/capturemanager.h"
#include "capture/scrollcapturehud.h"
#include "capture/scrollcapturemask.h"
#include "capture/scrollcapturepreview.h"
#include "capture/scrollcaptureservice.h"
#include "core/logging.h"
#include "platform/hotkeyservice.h"
#include "platform/x11mapstate.h"
#include "ui/toastnotification.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeySequence>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <memory>
#include <utility>

namespace tessary {

namespace {

// tr() is called through the class so that the text is looked up in the ScrollCaptureSession
// context, although these helpers stand outside it.
QString scrollSessionTitle()
{
    return ScrollCaptureSession::tr("Tessary · 滚动截图");
}

void scrollToast(const QString& title, const QString& text)
{
    ToastNotification::notify(title, text, 3500);
}

// The panel's hints: each says what happened and what to do next.
struct SessionHint {
    // Only service signals without arguments fit this pointer type, which lets one loop connect
    // them all.
    void (ScrollCaptureService::*signal)();
    QString text;
};

// Built on each call, so the texts follow the translation installed at that moment.
QList<SessionHint> sessionHints()
{
    using S = ScrollCaptureService;
    return {
        {&S::autoIdle, ScrollCaptureSession::tr("画面没再变化 · 已到底部？点「完成」保存")},
        {&S::trackingLost, ScrollCaptureSession::tr("跟丢了 · 往回滚一点，让上次拼到的内容重新出现在框里")},
        {&S::frameUndone, ScrollCaptureSession::tr("已撤销一帧 · 往回滚一点接上，或直接点「完成」")},
        {&S::limitReached, ScrollCaptureSession::tr("长图已到尺寸上限 · 点「完成」保存，再长就打不开了")},
        {&S::offsetAmbiguous, ScrollCaptureSession::tr("内容太相似，看不出滚了多少 · 往回滚一点再点「捕获」")},
        {&S::frameDeferred, ScrollCaptureSession::tr("还没有新内容可拼 · 再往下滚一点后点「捕获」")},
    };
}

void unregisterSessionHotkeys()
{
    HotkeyService& hk = HotkeyService::instance();
    hk.unregisterHotkey(ScrollCaptureSession::FinishHotkey);
    hk.unregisterHotkey(ScrollCaptureSession::CancelHotkey);
    hk.unregisterHotkey(ScrollCaptureSession::UndoHotkey);
}

}  // namespace

ScrollCaptureSession::ScrollCaptureSession()
{
    // Top-level widgets without a parent: gone before the application object.
    if (QCoreApplication* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, [this] { destroyWidgets(); });
}

ScrollCaptureSession::~ScrollCaptureSession() = default;

void ScrollCaptureSession::install(CaptureManager* capture)
{
    // Without this, installing the same manager twice would deliver each picked region twice.
    if (m_pickedConnection)
        disconnect(m_pickedConnection);
    m_capture = capture;
    if (!capture)
        return;
    // Being queued, the slot runs from the event loop and not inside the picker's emit.
    m_pickedConnection = connect(
        capture, &CaptureManager::regionPickedForScrollCapture, capture,
        [this](const QRect& region) { onRegionPicked(region); }, Qt::QueuedConnection);
}

bool ScrollCaptureSession::isRunning() const
{
    const ScrollCaptureService& svc = ScrollCaptureService::instance();
    return svc.isActive() || svc.isStarting();
}

// Null until the first session is shown; after that the same panel is hidden between sessions and
// used again.
ScrollCaptureHud* ScrollCaptureSession::hud() const
{
    return m_hud;
}

// Null before the first session, and again once the deleteLater() of teardown() has taken effect.
ScrollCapturePreview* ScrollCaptureSession::preview() const
{
    return m_preview;
}

QList<ScrollCaptureMaskOverlay*> ScrollCaptureSession::masks() const
{
    QList<ScrollCaptureMaskOverlay*> out;
    for (const auto& m : m_masks)
        if (m)
            out.append(m);
    return out;
}

void ScrollCaptureSession::requestScrollCapture()
{
    if (isRunning()) {
        scrollToast(tr("Tessary"), tr("已在滚动截图中"));
        return;
    }
    if (m_capture)
        m_capture->requestRegionForScrollCapture();
}

void ScrollCaptureSession::onRegionPicked(const QRect& region)
{
    // Checked again after requestScrollCapture(): picking takes time and the signal is queued, so
    // a capture may have started since.
    if (isRunning()) {
        scrollToast(tr("Tessary"), tr("已在滚动截图中"));
        return;
    }
    // The outcome arrives through the callback. Widgets are created only on true, so a failed
    // start leaves nothing to tear down.
    ScrollCaptureService::instance().startOnceSettled(region, [this, region](bool started) {
        if (started)
            showSession(region);
        else
            scrollToast(scrollSessionTitle(), tr("无法开始 · 区域太小或抓帧失败"));
    });
}

void ScrollCaptureSession::showSession(const QRect& region)
{
    ScrollCaptureService& svc = ScrollCaptureService::instance();
    // lookAgain() compares this number with the one its wait began under, so a wait left from an
    // earlier session ends without grabbing.
    ++m_generation;
    m_grabPending = false;
    m_finishPending = false;
    m_region = region;

    // This also unregisters the session's hotkeys, so it has to come before they are registered
    // below.
    closeMasks();

    for (QScreen* screen : QGuiApplication::screens()) {
        auto* mask = new ScrollCaptureMaskOverlay(screen->geometry(), region, nullptr);
        // winId() forces the native window into being; without it windowHandle() could be null and
        // the mask would not be bound to its screen.
        mask->winId();
        if (QWindow* w = mask->windowHandle()) {
            w->setScreen(screen);
            mask->setGeometry(screen->geometry());
        }
        mask->show();
        m_masks.append(mask);
    }

    // The preview is new for each session because it is the context object of the lambda
    // connections below: deleting it drops them, so they do not pile up from session to session.
    if (m_preview)
        m_preview->deleteLater();
    m_preview = new ScrollCapturePreview(nullptr);
    m_preview->setAnchorRect(region);
    m_preview->show();
    m_preview->raise();

    if (!m_hud) {
        m_hud = new ScrollCaptureHud(nullptr);
        // Sized once for the longest hint, so no hint is cut and the buttons
        // do not move under the pointer.
        QStringList texts;
        for (const SessionHint& h : sessionHints())
            texts << h.text;
        m_hud->reserveTextWidth(texts);
    }
    // The connections are made further down and cannot deliver what was emitted before, so the
    // panel gets its starting values by hand.
    m_hud->setStatus(svc.frameCount(), svc.accumulatedSize());
    m_hud->setAnchorRect(region);
    m_hud->setUndoEnabled(svc.canUndo());
    m_hud->show();
    m_hud->raise();

    ScrollCaptureHud* hud = m_hud;
    ScrollCapturePreview* preview = m_preview;
    // The panel outlives the session, so these connections are still there the next time;
    // UniqueConnection keeps one click from being handled twice. Qt cannot compare lambdas that
    // way, which is why those below hang on the preview instead.
    connect(hud, &ScrollCaptureHud::finishClicked, this, &ScrollCaptureSession::onFinishClicked, Qt::UniqueConnection);
    connect(hud, &ScrollCaptureHud::cancelClicked, this, &ScrollCaptureSession::onCancelClicked, Qt::UniqueConnection);
    connect(hud, &ScrollCaptureHud::captureClicked, this, &ScrollCaptureSession::onCaptureClicked, Qt::UniqueConnection);
    connect(hud, &ScrollCaptureHud::undoClicked, this, &ScrollCaptureSession::onUndoClicked, Qt::UniqueConnection);
    connect(&svc, &ScrollCaptureService::frameStitched, hud, &ScrollCaptureHud::setStatus, Qt::UniqueConnection);
    connect(&svc, &ScrollCaptureService::frameStitched, preview, [hud] {
        if (hud)
            hud->setUndoEnabled(ScrollCaptureService::instance().canUndo());
    });

    HotkeyService& hk = HotkeyService::instance();
    hk.registerHotkey(FinishHotkey, QKeySequence(Qt::Key_Return));
    hk.registerHotkey(CancelHotkey, QKeySequence(Qt::Key_Escape));
    hk.registerHotkey(UndoHotkey, QKeySequence(Qt::Key_Backspace));
    connect(&hk, &HotkeyService::hotkeyPressed, preview, [this](int id) { onHotkey(id); });

    connect(&svc, &ScrollCaptureService::previewUpdated, preview, &ScrollCapturePreview::setPreview);

    // This session's result is handled once: either end releases both handlers.
    auto ends = std::make_shared<std::pair<QMetaObject::Connection, QMetaObject::Connection>>();
    // The context here is the session object, which lives on after the capture, so nothing would
    // drop these handlers by itself: a second capture would then run onFinished() twice. The
    // shared pair lets each handler reach both connections, including its own, which does not
    // exist yet when the lambda is made.
    ends->first = connect(&svc, &ScrollCaptureService::finishedWithImage, this, [this, ends](const QPixmap& result) {
        disconnect(ends->first);
        disconnect(ends->second);
        onFinished(result);
    });
    ends->second = connect(&svc, &ScrollCaptureService::cancelled, this, [this, ends] {
        disconnect(ends->first);
        disconnect(ends->second);
        onCancelled();
    });

    for (const SessionHint& h : sessionHints()) {
        const QString text = h.text;
        connect(&svc, h.signal, preview, [hud, text] {
            if (hud)
                hud->setHint(text);
        });
    }
}

bool ScrollCaptureSession::widgetsCoverRegion() const
{
    // Both are frameless: their geometry is their place on screen from the
    // start, while the frame geometry reads (0,0) until the window manager
    // has answered the map, which on a busy desktop is after the first grab.
    return (m_hud && m_hud->isVisible() && m_hud->geometry().intersects(m_region)) ||
           (m_preview && m_preview->isVisible() && m_preview->geometry().intersects(m_region));
}

// Either widget may be gone, hence the null check. raise() asks for the top place again, since the
// masks stay shown in the meantime.
void ScrollCaptureSession::setWidgetsVisible(bool visible)
{
    for (QWidget* w : {static_cast<QWidget*>(m_hud.data()), static_cast<QWidget*>(m_preview.data())}) {
        if (!w)
            continue;
        if (visible) {
            w->show();
            w->raise();
        } else {
            w->hide();
        }
    }
}

void ScrollCaptureSession::onCaptureClicked()
{
    ScrollCaptureService& svc = ScrollCaptureService::instance();
    // While a grab or the finish is waiting, further capture clicks are dropped; a second
    // whenUncovered() would replace the callback of the first.
    if (!svc.isActive() || m_grabPending)
        return;
    if (!widgetsCoverRegion()) {
        svc.captureNow();
        return;
    }
    // Our own widgets must not enter the frame: hide them, let the window
    // below repaint, grab, show them again.
    setWidgetsVisible(false);
    m_grabPending = true;
    whenUncovered([this] {
        // onCancelClicked() clears the flag, which turns a callback still on its way into a no-op.
        if (!m_grabPending)
            return;
        m_grabPending = false;
        ScrollCaptureService& s = ScrollCaptureService::instance();
        if (!s.isActive())
            return;
        s.captureNow();
        // Finish was asked for during the wait. The frame the user clicked for is taken first,
        // then the capture ends, and the widgets stay hidden.
        if (m_finishPending) {
            m_finishPending = false;
            s.finish();
            return;
        }
        setWidgetsVisible(true);
    });
}

// Starts a wait that lookAgain() carries on from the timer; there is one slot for the callback, so
// callers use m_grabPending to keep waits from overlapping. It records where each hidden widget
// lay over the region and what it looked like there. With no widget over the region, the wait is
// only for two equal pictures in a row.
void ScrollCaptureSession::whenUncovered(std::function<void()> then)
{
    m_afterSettle = std::move(then);
    m_settleGeneration = m_generation;
    m_settleLooks = 0;
    m_settleLast = QImage();
    m_coverings.clear();
    // Read from a picture of the region itself, so that the rectangles below are in the same
    // pixels as the later grabs.
    const qreal dpr = ScrollCaptureService::instance().regionOnScreen().devicePixelRatio();
    for (QWidget* w : {static_cast<QWidget*>(m_hud.data()), static_cast<QWidget*>(m_preview.data())}) {
        // Visibility is no use as a test here, as the callers have hidden the widgets already; the
        // geometry stays valid after hide().
        if (!w || !w->geometry().intersects(m_region))
            continue;
        Covering c;
        // internalWinId() gives the existing window's id, or 0, and does not create a window as
        // winId() would.
        c.window = w->internalWinId();
        const QRect logical = w->geometry().intersected(m_region);
        // From logical screen coordinates to image pixels: with the region at (100,100), a ratio
        // of 2 and an overlap of 50x30 at (300,200), the offset (200,100) becomes (400,200) and
        // the size 100x60.
        c.inImage = QRect((logical.topLeft() - m_region.topLeft()) * dpr, logical.size() * dpr);
        // The widget as it draws itself; while the screen shows this where
        // it lay, the window below has not repainted yet.
        c.picture = w->grab(QRect(logical.topLeft() - w->geometry().topLeft(), logical.size()))
                        .toImage()
                        .convertToFormat(QImage::Format_RGB32);
        m_coverings << c;
    }
    if (!m_settleTimer) {
        m_settleTimer = new QTimer(this);
        m_settleTimer->setSingleShot(true);
        m_settleTimer->setTimerType(Qt::PreciseTimer);
        connect(m_settleTimer, &QTimer::timeout, this, &ScrollCaptureSession::lookAgain);
    }
    m_settleClock.start();
    // The first look comes from the event loop and not from this call, so the caller returns
    // before anything is grabbed.
    m_settleTimer->start(0);
}

void ScrollCaptureSession::lookAgain()
{
    // Either the wait belongs to an older session or its callback was dropped by teardown(); no
    // new look is scheduled.
    if (m_settleGeneration != m_generation || !m_afterSettle)
        return;
    ++m_settleLooks;
    bool settled = true;
    // When the state of a window cannot be told, it counts as off the screen, and the decision
    // rests on the pictures below.
    for (const Covering& c : std::as_const(m_coverings))
        settled = settled && x11mapstate::offScreen(c.window).value_or(true);
    if (settled) {
        const QImage now = ScrollCaptureService::instance().regionOnScreen().convertToFormat(QImage::Format_RGB32);
        // Two equal pictures in a row are needed. The first one is compared with the null image
        // set by whenUncovered(), so it takes at least two looks to settle.
        settled = !now.isNull() && now == m_settleLast;
        // Holding still is not enough: two equal pictures may both still show the hidden widget.
        // Where its picture is still found at its old place, the wait goes on.
        for (const Covering& c : std::as_const(m_coverings)) {
            if (settled && !c.picture.isNull() && now.copy(c.inImage) == c.picture)
                settled = false;
        }
        m_settleLast = now;
    }
    // Whichever bound comes first ends the wait. The polls alone add up to about 2 s (99 pauses of
    // 20 ms), so the 4000 ms bound matters when the looks themselves are slow, at more than about
    // 40 ms each in all.
    const bool bounded = m_settleLooks >= kSettleMaxLooks || m_settleClock.elapsed() >= kSettleMaxMs;
    if (!settled && !bounded) {
        m_settleTimer->start(kSettlePollMs);
        return;
    }
    if (!settled)
        qCInfo(txService) << "ScrollCapture · the region did not hold still ·" << m_settleLooks << "looks in"
                          << m_settleClock.elapsed() << "ms · grabbed as it is";
    else
        qCDebug(txService) << "ScrollCapture · region uncovered and still after" << m_settleLooks << "looks";
    // The callback is moved out and the state cleared before the call, so that the callback may
    // start a new wait without having it wiped afterwards.
    std::function<void()> then = std::move(m_afterSettle);
    m_afterSettle = nullptr;
    m_coverings.clear();
    m_settleLast = QImage();
    then();
}

void ScrollCaptureSession::onFinishClicked()
{
    ScrollCaptureService& svc = ScrollCaptureService::instance();
    if (!svc.isActive())
        return;
    // The panel hid itself; the final grab waits until that (and the
    // preview's hide) has reached the screen.
    setWidgetsVisible(false);
    // A capture is already waiting; its callback sees the flag and finishes after taking its
    // frame. Starting a second wait here would lose that frame.
    if (m_grabPending) {
        m_finishPending = true;
        return;
    }
    // Shared with onCaptureClicked(), so no capture can start while the finish waits.
    m_grabPending = true;
    whenUncovered([this] {
        if (!m_grabPending)
            return;
        m_grabPending = false;
        ScrollCaptureService::instance().finish();
    });
}

void ScrollCaptureSession::onCancelClicked()
{
    // Both flags are cleared before cancel(), so a pending wait neither grabs nor finishes.
    m_grabPending = false;
    m_finishPending = false;
    ScrollCaptureService::instance().cancel();
}

void ScrollCaptureSession::onUndoClicked()
{
    ScrollCaptureService::instance().undoLastFrame();
}

// The keys take the same paths as the panel's buttons, hiding the panel first as those paths
// expect. Ids that do not belong to the session are ignored.
void ScrollCaptureSession::onHotkey(int id)
{
    if (!isRunning())
        return;
    switch (id) {
    case CancelHotkey:
        if (m_hud)
            m_hud->hide();
        onCancelClicked();
        break;
    case UndoHotkey:
        onUndoClicked();
        break;
    case FinishHotkey:
        if (m_hud)
            m_hud->hide();
        onFinishClicked();
        break;
    default:
        break;
    }
}

void ScrollCaptureSession::closeMasks()
{
    for (const auto& m : std::as_const(m_masks)) {
        if (m) {
            m->hide();
            m->deleteLater();
        }
    }
    m_masks.clear();
    unregisterSessionHotkeys();
}

// Common to both ends of a session. The panel is only hidden, for use next time, while the preview
// goes and takes its connections along. Stopping the timer and dropping the callback keeps a
// running wait from grabbing after the end.
void ScrollCaptureSession::teardown()
{
    if (m_hud)
        m_hud->hide();
    closeMasks();
    if (m_preview) {
        m_preview->hide();
        m_preview->deleteLater();
    }
    m_grabPending = false;
    m_finishPending = false;
    if (m_settleTimer)
        m_settleTimer->stop();
    m_afterSettle = nullptr;
    m_coverings.clear();
}

void ScrollCaptureSession::onFinished(const QPixmap& result)
{
    qCInfo(txService) << "main · finishedWithImage handler · result =" << result.size()
                      << "isNull =" << result.isNull();
    // The masks and widgets go before the result is published or the toast shown. A null result is
    // not published.
    teardown();
    if (result.isNull()) {
        scrollToast(scrollSessionTitle(), tr("没有有效内容 · 请重新滚动"));
        return;
    }
    if (m_capture)
        m_capture->publishCapturedPixmap(result, QStringLiteral("scroll"),
                                         endingNote(ScrollCaptureService::instance().lastEnding()));
}

QString ScrollCaptureSession::endingNote(const ScrollCaptureService::Ending& ending)
{
    if (!ending.stoppedShort)
        return QString();
    QString why;
    switch (ending.reason) {
    case ScrollCaptureService::Ambiguous:
        why = tr("看不出滚了多少（内容重复，或空白比选区还高）");
        break;
    case ScrollCaptureService::LimitReached:
        why = tr("长图到了尺寸上限");
        break;
    // Any reason other than the two above is reported as lost tracking.
    default:
        why = tr("跟丢了");
        break;
    }
    // For LimitReached with 12 frames and 9000 rows, %1 is the size-limit text, %2 is 12 and %3 is
    // 9000.
    return tr("拼接提前结束：%1。长图只到第 %2 帧（高 %3 px），之后滚过的内容没有拼上")
        .arg(why)
        .arg(ending.frames)
        .arg(ending.rows);
}

void ScrollCaptureSession::onCancelled()
{
    qCInfo(txService) << "main · cancelled handler";
    teardown();
    scrollToast(scrollSessionTitle(), tr("已取消"));
}

// Deletes at once, not through deleteLater(), so nothing depends on the event loop at quit. The
// QPointers turn null by themselves, and deleting a null one does nothing.
void ScrollCaptureSession::destroyWidgets()
{
    for (const auto& m : std::as_const(m_masks))
        delete m.data();
    m_masks.clear();
    delete m_preview.data();
    delete m_hud.data();
}

}  // namespace tessary
