#include "app/mcphookwiring.h"

#include "core/logging.h"
#include "mcp/aiactionoverlay.h"
#include "mcp/mcptooldispatcher.h"
#include "ocr/ocrservice.h"
#include "platform/userpresenceservice.h"
#include "platform/winquery.h"
#include "ui/toastnotification.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>

#include <X11/Xlib.h>

#include <memory>

namespace tessary {

namespace {

constexpr int kUnmapWaitMs = 500;
constexpr int kCompositedFrameMs = 50;

// Our own connection: its requests never wait behind the toolkit's, and a
// BadWindow of a frame the window manager just destroyed only fails the call.
int ignoreXError(Display*, XErrorEvent*) { return 0; }

Display* display()
{
    static Display* s_dpy = [] {
        XSetErrorHandler(ignoreXError);
        return XOpenDisplay(nullptr);
    }();
    return s_dpy;
}

bool viewable(Display* dpy, Window w)
{
    XWindowAttributes attrs;
    if (!XGetWindowAttributes(dpy, w, &attrs))
        return false;
    return attrs.map_state == IsViewable;
}

// The window manager's frame (the root window's child holding ours), or the
// window itself when it is not reparented.
Window topLevelOf(Display* dpy, Window w)
{
    const Window root = DefaultRootWindow(dpy);
    for (int depth = 0; depth < 16 && w; ++depth) {
        Window rootReturn = 0, parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(dpy, w, &rootReturn, &parent, &children, &count))
            return w;
        if (children)
            XFree(children);
        if (parent == root || !parent)
            return w;
        w = parent;
    }
    return w;
}

void waitMs(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

McpToolDispatcher::BackgroundHooks backgroundHooks(HiddenDesktopService* svc)
{
    McpToolDispatcher::BackgroundHooks h;
    h.isSupported = [svc] { return svc->isSupported(); };
    h.isRunning = [svc] { return svc->isRunning(); };
    h.start = [svc](QString* error) { return svc->start(error); };
    h.stop = [svc] { svc->stop(); };
    h.launchApp = [svc](const QString& program, const QStringList& arguments, QString* error) {
        return svc->launchAppSync(program, arguments, error);
    };
    h.listWindows = [svc] {
        QList<McpToolDispatcher::BgWindow> out;
        for (const vdesk::DeskWindow& w : svc->listWindowsSync())
            out.append({w.hwnd, w.title, w.rect, w.pid});
        return out;
    };
    h.captureWindow = [svc](quint64 hwnd, QString* error) { return svc->captureWindowSync(hwnd, error); };
    h.listElements = [svc](quint64 hwnd, int maxCount, QString* error) {
        QList<McpToolDispatcher::BgElement> out;
        for (const uia::UiElement& e : svc->listElementsSync(hwnd, maxCount, error))
            out.append({e.id, e.name, e.controlType, QStringList(e.patterns), e.enabled});
        return out;
    };
    h.invokeElement = [svc](const QString& id, QString* actionUsed, QString* error) {
        return svc->invokeElementSync(id, actionUsed, error);
    };
    h.setElementValue = [svc](const QString& id, const QString& value, QString* error) {
        return svc->setElementValueSync(id, value, error);
    };
    h.clickPoint = [svc](quint64 hwnd, int x, int y, int button, bool doubleClick, QString* error) {
        return svc->clickPointSync(hwnd, x, y, backgroundMouseButton(button), doubleClick, error);
    };
    h.scrollPoint = [svc](quint64 hwnd, int x, int y, int steps, bool horizontal, QString* error) {
        return svc->scrollPointSync(hwnd, x, y, steps, horizontal, error);
    };
    h.pressKey = [svc](quint64 hwnd, const QString& key, bool ctrl, bool shift, bool alt, int repeat,
                       QString* error) { return svc->pressKeySync(hwnd, key, ctrl, shift, alt, repeat, error); };
    h.typeText = [svc](quint64 hwnd, const QString& text, QString* error) {
        return svc->typeTextSync(hwnd, text, error);
    };
    return h;
}

// The shared state of one OCR hook call; it outlives the call when the
// answer comes after the time-out.
struct OcrState {
    QList<McpToolDispatcher::OcrTextBox> boxes;
    QString error;
    bool ok = false;
    bool done = false;
};

// Turns the asynchronous OCR request into a blocking call with a time-out.
// On time-out only this request is ended: the whole service's abort would
// drop every other caller's OCR as well. Always the local engine: what the
// tools say they use, and no window or shot leaves the machine for it.
bool ocrHook(const QPixmap& image, QList<McpToolDispatcher::OcrTextBox>* boxes, QString* error, int timeoutMs)
{
    auto state = std::make_shared<OcrState>();
    QEventLoop loop;
    QPointer<QEventLoop> guard(&loop);

    auto onBoxes = [state, guard](const QList<OcrService::TextBox>& found) {
        for (const OcrService::TextBox& b : found)
            state->boxes.append({b.text, b.rect});
        state->ok = true;
        state->done = true;
        if (guard)
            guard->quit();
    };
    auto onError = [state, guard](const QString& message) {
        state->error = message;
        state->done = true;
        if (guard)
            guard->quit();
    };
    const quint64 id =
        OcrService::instance().recognizeWithBoxes(image, onBoxes, onError, OcrService::Engine::Local);

    if (!state->done) {
        QTimer timer;
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        timer.start(timeoutMs);
        loop.exec();
    }
    const bool timedOut = !state->done;
    if (timedOut && id != 0) {
        // Its error callback may run inside abort(); the state stays the
        // request's own, the answer here is the time-out.
        OcrService::instance().abort(id);
    }
    if (boxes)
        *boxes = timedOut || !state->ok ? QList<McpToolDispatcher::OcrTextBox>() : state->boxes;
    if (error)
        *error = timedOut ? QStringLiteral("OCR timeout") : state->error;
    return !timedOut && state->ok;
}

McpToolDispatcher::ActionOverlayHooks overlayHooks(AiActionOverlay* overlay)
{
    McpToolDispatcher::ActionOverlayHooks h;
    h.show = [overlay](const QRect& rect, const QPoint& point, const QString& title, const QString& detail) {
        if (!rect.isValid())
            overlay->showActionAt(point, title, detail);
        else
            overlay->showAction(rect, title, detail);
    };
    h.finished = [overlay](bool ok, const QString& note) { overlay->markResult(ok, note); };
    h.hide = [overlay] { hideOverlayForCapture(overlay); };
    h.setYielding = [overlay](bool on) { overlay->setYielding(on, 0); };
    return h;
}

}  // namespace

vdesk::MouseButton backgroundMouseButton(int button)
{
    switch (button) {
    case 1:
        return vdesk::MouseButton::Right;
    case 2:
        return vdesk::MouseButton::Middle;
    default:
        return vdesk::MouseButton::Left;
    }
}

void hideOverlayForCapture(AiActionOverlay* overlay)
{
    if (!overlay)
        return;
    if (!overlay->isVisible()) {
        overlay->hideNow();
        return;
    }
    Display* dpy = display();
    const Window own = static_cast<Window>(overlay->winId());
    const Window top = dpy ? topLevelOf(dpy, own) : 0;
    overlay->hideNow();
    if (!dpy)
        return;
    // The toolkit sends the unmap on its own connection; the frame goes
    // once the window manager has seen it.
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < kUnmapWaitMs) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        if (!viewable(dpy, own) && (top == own || !viewable(dpy, top)))
            break;
        waitMs(5);
    }
    if (clock.elapsed() >= kUnmapWaitMs)
        qCWarning(txService) << "AiActionOverlay · still mapped after" << kUnmapWaitMs << "ms";
    if (winquery::compositingManagerRunning())
        waitMs(kCompositedFrameMs);
}

AiActionOverlay* wireMcpHooks()
{
    // 5. The background desktop (its first use) and OCR.
    McpToolDispatcher::setBackgroundHooks(backgroundHooks(&HiddenDesktopService::instance()));
    McpToolDispatcher::setOcrHook(&ocrHook);

    // 6. The overlay lives until the application is about to quit, after
    // the last tool call.
    auto* overlay = new AiActionOverlay(nullptr);
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, overlay, &QObject::deleteLater);
    McpToolDispatcher::setActionOverlayHooks(overlayHooks(overlay));

    // 7. The pause display while the user operates. The texts are fixed;
    // they do not follow the configured yield window.
    UserPresenceService& presence = UserPresenceService::instance();
    QObject::connect(&presence, &UserPresenceService::yieldingStarted, overlay, [overlay] {
        overlay->setYielding(true, 0);
        ToastNotification::notify(QObject::tr("已暂停 AI 操作"), QObject::tr("检测到你在操作 · 停手约 2.5 秒后自动继续"),
                                  2600);
    });
    QObject::connect(&presence, &UserPresenceService::yieldingEnded, overlay, [overlay] {
        overlay->setYielding(false, 0);
        ToastNotification::notify(QObject::tr("已恢复"), QObject::tr("AI 可以继续操作了"), 1800);
    });
    return overlay;
}

}  // namespace tessary
