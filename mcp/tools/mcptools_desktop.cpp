// The desktop behind the window, pointer and element tools: each call goes
// to the platform layer unless a test installed an answer.
#include "mcp/tools/mcptools_desktop.h"

#include "mcp/mcpcall.h"

#include <QDateTime>
#include <QHash>
#include <QPainter>
#include <QGuiApplication>
#include <QSet>
#include <QThread>
#include <QWindow>

#include <type_traits>

namespace tessary::mcptools::desktop {

namespace {

// Time the target program gets to handle a synthetic click before the
// pointer goes back where it was.
constexpr int kReturnCursorSettleMs = 100;

// How far a cancelled call's clock jumps: past any wait a tool has.
constexpr qint64 kCancelledJumpMs = 24LL * 3600 * 1000;

// What a call that waits (on a thread of its own) asks of the desktop is
// asked on the GUI thread; once the call is cancelled it gets nothing and
// does nothing more.
template <typename F>
auto ask(F&& f) -> decltype(f())
{
    using R = decltype(f());
    // A cancelled call gets a value-initialised result: false, 0, an empty string or list. The
    // lambda never runs, so out-parameters keep what the caller put there, and a false may come
    // without any error text.
    if (currentCallCancelled()) {
        if constexpr (std::is_void_v<R>)
            return;
        else
            return R{};
    }
    // The lambdas passed in capture the caller's locals by reference, so f must have finished
    // before this returns. Some of them call other functions of this file that ask again, so
    // onGuiThread must also run f in place when it is already on the GUI thread.
    return onGuiThread(std::forward<F>(f));
}

// The one set of installed answers for the whole process, created at first use. An empty member
// means that the platform layer answers that call. No lock guards it.
Seam& installed()
{
    static Seam s;
    return s;
}

// The seam's own cursor, for seams that answer pointer input.
QPoint& seamCursor()
{
    // Kept apart from the Seam because it changes with every move: setSeam puts it at cursorStart,
    // moveCursorTo and letUserMove shift it afterwards.
    static QPoint p;
    return p;
}

// Gives the name of this program's window under a logical point, or an empty string when there is
// none. It first collects the program's own windows that can take a click, then walks the system's
// window list from the top to see whether one of them is what the point hits.
QString realOwnWindowAt(const QPoint& logical)
{
    // Without a running GUI application there are no top-level windows to ask for.
    if (!qGuiApp)
        return QString();
    QSet<quint64> ours;
    QHash<quint64, QString> names;
    for (QWindow* w : QGuiApplication::topLevelWindows()) {
        // Hidden windows and those that let input through would not receive a click, so they do
        // not count as ours.
        if (!w->isVisible() || w->flags().testFlag(Qt::WindowTransparentForInput))
            continue;
        const Qt::WindowType type = w->type();
        if (type == Qt::ToolTip || type == Qt::SplashScreen)
            continue;
        // The object name stands in for an empty title. It may be empty as well, which is why both
        // returns that use a name have a text of their own to fall back on; an empty result would
        // mean that no own window is there.
        const QString name = w->title().isEmpty() ? w->objectName() : w->title();
        // Menus and pop-ups are not in the window manager's list.
        if (type == Qt::Popup && w->frameGeometry().contains(logical))
            return name.isEmpty() ? QStringLiteral("a menu") : name;
        // The native handle is the key, because the system's list below knows windows only by
        // handle.
        ours.insert(quint64(w->winId()));
        names.insert(quint64(w->winId()), name);
    }
    if (ours.isEmpty())
        return QString();
    // The window that is really under the point decides: another program's
    // window over ours is fair game.
    for (const winquery::WindowInfo& w : winquery::listVisibleWindowsTopmostFirst()) {
        // The listed rectangle is in physical pixels and the point is logical, so each window is
        // converted before the test. The first one that contains the point is the topmost, and the
        // loop ends there whichever program owns it.
        if (!winquery::physicalRectToLogical(w.hwnd, w.rect).contains(logical))
            continue;
        if (!ours.contains(w.hwnd))
            return QString();
        const QString name = names.value(w.hwnd);
        return name.isEmpty() ? QStringLiteral("tessary") : name;
    }
    return QString();
}

}  // namespace

// Installs a set of answers and passes the matching ones on to the window and element sources used
// by the shared helpers. A default Seam hands them empty functions and so undoes an earlier one.
// As nothing here locks, call it only while no tool is running.
void setSeam(Seam s)
{
    WindowSource windows;
    windows.foreground = s.foreground;
    windows.lookup = s.lookup;
    // The wrapper is made only for a list that exists; wrapping an empty function would look
    // installed and fail when called. The source does not ask about stacking order, so a seam's
    // list has to cope with a null pointer.
    if (s.list) {
        auto list = s.list;
        windows.list = [list] { return list(nullptr); };
    }
    setWindowSource(std::move(windows));
    // The dialog-button helpers list and press through the same answers.
    ElementSource elements;
    if (s.listElements) {
        auto list = s.listElements;
        // This interface has no place for an error text, so the seam's text goes into a local
        // string and is dropped.
        elements.list = [list](quint64 hwnd, int max) {
            QString ignored;
            return list(hwnd, max, &ignored);
        };
    }
    if (s.elementAction) {
        auto act = s.elementAction;
        elements.invoke = [act](const QString& id) {
            QString ignored;
            return act(QStringLiteral("invoke"), id, QString(), &ignored);
        };
    }
    setElementSource(std::move(elements));
    seamCursor() = s.cursorStart;
    // Comes last because it moves s away; everything above still reads from it.
    installed() = std::move(s);
}

const Seam& seam()
{
    return installed();
}

// Looks at the installed seam only, not at the platform layer. For Elements any one of the seven
// functions is enough: a seam with just windowText counts, although its other element calls still
// go to uia.
bool can(Capability need)
{
    const Seam& s = seam();
    switch (need) {
    case Capability::Elements:
        return bool(s.listElements) || bool(s.elementFromPoint) || bool(s.findElements) || bool(s.elementAction)
               || bool(s.clickByText) || bool(s.elementState) || bool(s.windowText);
    case Capability::Keyboard:
        return bool(s.keyboard);
    case Capability::Drag:
        return bool(s.drag);
    case Capability::WindowControl:
        return bool(s.control);
    }
    // The switch has no default, so a compiler can warn when a new capability lacks a case. Only a
    // value outside the enum gets here.
    return false;
}

// The text is meant for the caller of the tool: it says what cannot be done and names what to use
// instead. The tool names are spelled out in the strings, so renaming a tool means changing them
// here too.
QString cannotText(Capability need, const QString& tool)
{
    switch (need) {
    case Capability::Elements:
        return QStringLiteral(
                   "%1 is not supported on this desktop: Tessary cannot read the UI elements (buttons, fields, "
                   "their names, ids and text) of other programs here. To see a window use screenshot_window or "
                   "screenshot_active_window; to find text on it, find_ocr_text; to click, click_ocr_text or "
                   "click{x,y}.")
            .arg(tool);
    case Capability::Keyboard:
        return QStringLiteral(
                   "%1 is not supported on this desktop: Tessary cannot type or press keys in other programs "
                   "here. Ask the user to type it, or put the text on the clipboard with clipboard_set for them "
                   "to paste.")
            .arg(tool);
    case Capability::Drag:
        return QStringLiteral("%1 is not supported on this desktop: Tessary cannot press, move and release the "
                              "mouse as one drag here. Ask the user to drag.")
            .arg(tool);
    case Capability::WindowControl:
        return QStringLiteral("%1 is not supported on this desktop: Tessary cannot raise, focus, move, resize, "
                              "minimise or close other programs' windows here. Ask the user to do it.")
            .arg(tool);
    }
    return QString();
}

// A seam's window is taken as already logical; only the platform's answer is converted. windowInfo
// and listWindows keep the same rule, so their callers can compare rectangles from either source.
winquery::WindowInfo foreground()
{
    return ask([&] {
        return seam().foreground ? seam().foreground() : inLogicalUnits(winquery::foregroundWindow());
    });
}

// Tests only that a key is present, not that its value is usable. An empty title_contains still
// counts as naming a window, and it is left to resolveTargetWindow to judge it.
bool hasTargetKeys(const QJsonObject& args)
{
    return args.contains(QStringLiteral("hwnd")) || args.contains(QStringLiteral("title_contains"));
}

// Has three outcomes: true with a handle when a window was named and found, true with 0 when none
// was named, and false with 0 when the named one could not be resolved. A caller must therefore
// not read true as having a window.
bool namedWindowHandle(const QJsonObject& args, quint64* hwnd, QString* error, QString* note)
{
    *hwnd = 0;
    if (!hasTargetKeys(args))
        return true;
    winquery::WindowInfo w;
    if (!resolveTargetWindow(args, &w, error, note))
        return false;
    *hwnd = w.hwnd;
    return true;
}

// Unlike namedWindowHandle it falls back to the foreground window, and the caller supplies the
// error text for when there is none. A named window that cannot be resolved is an error and does
// not fall back. The note of the lookup is not passed on.
bool targetOrForeground(const QJsonObject& args, winquery::WindowInfo* window, QString* error,
                        const QString& noForeground)
{
    if (hasTargetKeys(args))
        return resolveTargetWindow(args, window, error, nullptr);
    *window = foreground();
    if (window->hwnd != 0)
        return true;
    *error = noForeground;
    return false;
}

winquery::WindowInfo windowInfo(quint64 hwnd)
{
    return ask([&] {
        return seam().lookup ? seam().lookup(hwnd) : inLogicalUnits(winquery::windowInfo(hwnd));
    });
}

// A minimised window still exists but has nothing on screen to capture, so it is treated like a
// closed one.
bool windowGone(const winquery::WindowInfo& w)
{
    return w.hwnd == 0 || w.minimized;
}

// stacked may be null. The flag is set to true before the question, so a source that does not
// touch it reports a stacked list; when the call is cancelled the caller's value stays as it was.
QList<winquery::WindowInfo> listWindows(bool* stacked)
{
    return ask([&] {
        bool dummy = false;
        bool* out = stacked ? stacked : &dummy;
        *out = true;
        return seam().list ? seam().list(out) : inLogicalUnits(winquery::listVisibleWindows(out));
    });
}

// Maps the operation's name to the platform call; an unknown name gives false. target is read by
// move_resize only, and by a seam, which gets every operation unfiltered.
bool control(const QString& operation, quint64 hwnd, const QRect& target)
{
    return ask([&] {
        if (seam().control)
            return seam().control(operation, hwnd, target);
        if (operation == QLatin1String("activate"))
            return winquery::activateWindow(hwnd);
        if (operation == QLatin1String("maximize"))
            return winquery::maximizeWindow(hwnd);
        if (operation == QLatin1String("minimize"))
            return winquery::minimizeWindow(hwnd);
        if (operation == QLatin1String("restore"))
            return winquery::restoreWindow(hwnd);
        if (operation == QLatin1String("close"))
            return winquery::closeWindow(hwnd);
        if (operation == QLatin1String("topmost"))
            return winquery::setWindowTopmost(hwnd, true);
        if (operation == QLatin1String("untopmost"))
            return winquery::setWindowTopmost(hwnd, false);
        if (operation == QLatin1String("move_resize"))
            return winquery::moveResizeWindow(hwnd, target);
        return false;
    });
}

// Tries the window's own picture first and, if that is null, cuts the window out of a grab of the
// screens. The caller gets a picture, with fromScreen telling the second way from the first, or a
// problem text. A cancelled call may bring back neither.
WindowPicture captureWindow(quint64 hwnd, FramePolicy policy)
{
    WindowPicture out;
    winquery::WindowInfo window;
    QList<ScreenImage> screens;
    // The failed capture, the window lookup and the screen grab share one trip to the GUI thread,
    // so the rectangle and the pixels are from nearly the same moment.
    ask([&] {
        if (seam().capture) {
            out.picture = seam().capture(hwnd, &out.confidence, policy);
            return;
        }
        out.picture = ScreenCaptureService::instance().captureWindow(hwnd, &out.confidence, policy);
        if (!out.picture.isNull())
            return;
        window = windowInfo(hwnd);
        if (!windowGone(window))
            screens = grabScreenImages();
    });
    // The test for cancelling is needed here: a skipped lambda leaves window at its defaults, and
    // the checks below would report a window as closed that nobody looked up.
    if (!out.picture.isNull() || currentCallCancelled())
        return out;
    // An installed capture has the last word. Falling through would mix a test's answers with the
    // real screens.
    if (seam().capture) {
        out.problem = QStringLiteral("the capture returned nothing");
        return out;
    }
    // Drops the confidence that the failed attempt may have left behind; the picture now comes
    // from another source.
    out.confidence = FrameConfidence::Good;
    if (windowGone(window)) {
        out.problem = QStringLiteral("the window is not on screen (closed, minimised or hidden), and on this "
                                     "desktop a window is captured from the screen");
        return out;
    }
    // If no screen could be grabbed, the bounds are a null rectangle, which intersects nothing, so
    // that case ends here too.
    if (!window.rect.isValid() || !window.rect.intersects(screensBounds(screens))) {
        out.problem = QStringLiteral("the window lies outside every screen");
        return out;
    }
    // This shows what is on the screen at that place, including other windows that cover this one;
    // parts beyond the screens come out black.
    out.picture = QPixmap::fromImage(cropScreens(screens, window.rect));
    out.fromScreen = true;
    return out;
}

QList<ScreenSnapshot> grabAllScreens()
{
    return ask([&] {
        return seam().screens ? seam().screens() : ScreenCaptureService::instance().grabAllScreens(false);
    });
}

// Turns each pixmap into a QImage while still on the GUI thread, so the list can be cropped on
// another one. A screen whose grab failed is left out and so does not widen screensBounds either.
QList<ScreenImage> grabScreenImages()
{
    return ask([&] {
        QList<ScreenImage> out;
        const QList<ScreenSnapshot> shots =
            seam().screens ? seam().screens() : ScreenCaptureService::instance().grabAllScreens(false);
        for (const ScreenSnapshot& s : shots) {
            if (!s.pixmap.isNull())
                out.append({s.geometry, s.pixmap.toImage()});
        }
        return out;
    });
}

// united() ignores a null rectangle, so the first screen sets the start and an empty list gives a
// null rectangle. Two 1920x1080 screens side by side give 3840x1080; a screen left of the origin
// makes left() negative.
QRect screensBounds(const QList<ScreenImage>& screens)
{
    QRect u;
    for (const ScreenImage& s : screens)
        u = u.united(s.geometry);
    return u;
}

// Paints every screen onto a canvas of the area's logical size, shifted by the area's corner; what
// falls outside is clipped. For an area at (1800,100), a screen at (1920,0) is drawn at
// (120,-100). A 2560x1440 grab of a 1280x720 screen is halved on the way, so one pixel of the
// result is one logical unit.
QImage cropScreens(const QList<ScreenImage>& screens, const QRect& area)
{
    QImage canvas(area.size(), QImage::Format_RGB32);
    canvas.fill(Qt::black);
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    for (const ScreenImage& s : screens) {
        // The target rectangle alone sets the scale: 1/ratio for a grab at
        // device resolution, none (an exact copy) at ratio 1.
        QImage image = s.image;
        image.setDevicePixelRatio(1.0);
        painter.drawImage(QRect(s.geometry.topLeft() - area.topLeft(), s.geometry.size()), image);
    }
    // Painting has to be finished before the image is handed out, as the painter would otherwise
    // still be active on it at the return.
    painter.end();
    return canvas;
}

// This and the element calls that follow share one pattern: the seam's function if there is one,
// otherwise uia, always on the GUI thread. Each function is chosen by itself, so a partly filled
// seam mixes both.
QList<uia::UiElement> listElements(quint64 hwnd, int maxCount, QString* error)
{
    return ask([&] {
        if (seam().listElements)
            return seam().listElements(hwnd, maxCount, error);
        return uia::listClickableElements(hwnd, maxCount, error);
    });
}

// Takes physical pixels; a logical point has to go through toPhysical first.
bool elementFromPoint(const QPoint& physical, uia::UiElement* element, QList<QString>* ancestry,
                      QString* error)
{
    return ask([&] {
        if (seam().elementFromPoint)
            return seam().elementFromPoint(physical, element, ancestry, error);
        return uia::elementFromPoint(physical, element, ancestry, error);
    });
}

// The number is passed through as uia or the seam gave it. A cancelled call gets 0, with element,
// pattern and reason untouched.
int invokeAtPoint(const QPoint& physical, uia::UiElement* element, QString* pattern, QString* reason)
{
    return ask([&] {
        if (seam().invokeAtPoint)
            return seam().invokeAtPoint(physical, element, pattern, reason);
        return uia::invokeAtPoint(physical, element, pattern, reason);
    });
}

int probeAtPoint(const QPoint& physical, uia::UiElement* element, QString* reason)
{
    return ask([&] {
        if (seam().probeAtPoint)
            return seam().probeAtPoint(physical, element, reason);
        return uia::probeAtPoint(physical, element, reason);
    });
}

bool scrollAtPoint(const QPoint& physical, int dy, QString* description, QString* reason)
{
    return ask([&] {
        if (seam().scrollAtPoint)
            return seam().scrollAtPoint(physical, dy, description, reason);
        return uia::scrollAtPoint(physical, dy, description, reason);
    });
}

bool elementState(const QString& id, uia::UiElementState* state, QString* error)
{
    return ask([&] {
        if (seam().elementState)
            return seam().elementState(id, state, error);
        return uia::getElementState(id, state, error);
    });
}

QList<uia::UiElement> findElements(quint64 hwnd, const QString& text, const QString& automationId,
                                   const QString& controlType, int maxCount, QString* error)
{
    return ask([&] {
        if (seam().findElements)
            return seam().findElements(hwnd, text, automationId, controlType, maxCount, error);
        return uia::findElements(hwnd, text, automationId, controlType, maxCount, error);
    });
}

bool clickByText(const QString& text, bool exactMatch, quint64 hwnd, uia::UiElement* hit,
                 QList<uia::UiElement>* candidates, QString* error)
{
    return ask([&] {
        if (seam().clickByText)
            return seam().clickByText(text, exactMatch, hwnd, hit, candidates, error);
        return uia::clickByText(text, exactMatch, hwnd, hit, candidates, error);
    });
}

// The seam has one text for both outcomes: it goes to via on success and to error on failure, and
// the other string is left alone. Both pointers must be valid when a seam answers.
bool invokeElement(const QString& id, QString* via, QString* error)
{
    return ask([&] {
        if (seam().elementAction) {
            QString detail;
            const bool ok = seam().elementAction(QStringLiteral("invoke"), id, QString(), &detail);
            *(ok ? via : error) = detail;
            return ok;
        }
        return uia::invokeElementById(id, via, error);
    });
}

namespace {

// For the actions that have nothing to tell on success: the text is kept only as an error, and
// error may be null. Callers must have checked that elementAction is installed and must already be
// inside ask.
bool seamAction(const QString& operation, const QString& id, const QString& value, QString* error)
{
    QString detail;
    const bool ok = seam().elementAction(operation, id, value, &detail);
    if (!ok && error)
        *error = detail;
    return ok;
}

}  // namespace

// The operation's name is the contract with the seam: focus, set_value, scroll_into_view and
// invoke all arrive at the same elementAction and are told apart by that string alone.
bool focusElement(const QString& id, QString* error)
{
    return ask([&] {
        if (seam().elementAction)
            return seamAction(QStringLiteral("focus"), id, QString(), error);
        return uia::focusElementById(id, error);
    });
}

bool setElementValue(const QString& id, const QString& value, QString* error)
{
    return ask([&] {
        if (seam().elementAction)
            return seamAction(QStringLiteral("set_value"), id, value, error);
        return uia::setElementValueById(id, value, error);
    });
}

// Has no way to report an error: an empty string may be an empty field or a cancelled call.
QString elementValue(const QString& id)
{
    return ask([&] {
        return seam().elementValue ? seam().elementValue(id) : uia::getElementValueById(id);
    });
}

bool scrollElementIntoView(const QString& id, QString* error)
{
    return ask([&] {
        if (seam().elementAction)
            return seamAction(QStringLiteral("scroll_into_view"), id, QString(), error);
        return uia::scrollElementIntoView(id, error);
    });
}

// Only the label is wanted, so the seam's window handle goes into a throwaway and uia gets null
// for its other outputs. Whether the lookup worked is not checked; the label then stays as it was,
// empty.
QString elementBrief(const QString& id)
{
    return ask([&] {
        QString label;
        if (seam().elementBrief) {
            quint64 ignored = 0;
            seam().elementBrief(id, &label, &ignored);
            return label;
        }
        uia::elementBriefById(id, nullptr, nullptr, &label);
        return label;
    });
}

// The seam answers from the same function as elementBrief, the platform from the lookup that
// screenshot_element also uses. 0 means that no window was found. The cast on that 0 keeps the
// lambda's return type the same on each path.
quint64 elementWindow(const QString& id)
{
    return ask([&] {
        quint64 hwnd = 0;
        if (seam().elementBrief) {
            QString ignored;
            seam().elementBrief(id, &ignored, &hwnd);
            return hwnd;
        }
        QRect rect;
        QString error;
        if (!uia::elementCaptureInfoById(id, &hwnd, &rect, &error))
            return quint64(0);
        return hwnd;
    });
}

// Reading, fetching the selection and selecting share the seam's windowText, told apart by the
// first argument. Here its ok flag is dropped, so a failure shows only in error.
QString readWindowText(quint64 hwnd, int maxLines, QString* error)
{
    return ask([&] {
        if (seam().windowText) {
            bool ok = true;
            return seam().windowText(QStringLiteral("read"), hwnd, QString(), maxLines, &ok, error);
        }
        return uia::readWindowText(hwnd, maxLines, error);
    });
}

QString selectedText(quint64 hwnd, QString* error)
{
    return ask([&] {
        if (seam().windowText) {
            bool ok = true;
            return seam().windowText(QStringLiteral("selected"), hwnd, QString(), 0, &ok, error);
        }
        return uia::getSelectedText(hwnd, error);
    });
}

// Here the flag is the result and the returned text is ignored. It starts as false, so a seam has
// to set it to report success.
bool selectText(quint64 hwnd, const QString& text, QString* error)
{
    return ask([&] {
        if (seam().windowText) {
            bool ok = false;
            seam().windowText(QStringLiteral("select"), hwnd, text, 0, &ok, error);
            return ok;
        }
        return uia::selectText(hwnd, text, error);
    });
}

bool typeText(const QString& text)
{
    return ask([&] {
        return seam().keyboard ? seam().keyboard(text) : automation::typeText(text);
    });
}

// A seam sees all keyboard input as strings through one function: Enter arrives as a line break
// and select-all as "ctrl+a", just as if typeText had been given that text.
bool pressEnter()
{
    return ask([&] {
        return seam().keyboard ? seam().keyboard(QStringLiteral("\n")) : automation::pressEnter();
    });
}

bool pressCtrlA()
{
    return ask([&] {
        return seam().keyboard ? seam().keyboard(QStringLiteral("ctrl+a"))
                               : automation::pressKey(QStringLiteral("a"), {QStringLiteral("ctrl")}, 1);
    });
}

// Whether moveCursorTo is installed decides for all the pointer functions which cursor is meant.
// Testing the same member everywhere keeps the real pointer and the seam's from being mixed within
// one borrow.
QPoint cursorPos()
{
    return ask([&] {
        if (seam().moveCursorTo)
            return seamCursor();
        return automation::cursorPos();
    });
}

// The remembered position changes only if the seam reports success, so a refused move leaves
// cursorPos where it was.
bool moveCursorTo(int x, int y)
{
    return ask([&] {
        if (!seam().moveCursorTo)
            return automation::moveCursorTo(x, y);
        const bool ok = seam().moveCursorTo(x, y);
        if (ok)
            seamCursor() = QPoint(x, y);
        return ok;
    });
}

// Notes where the pointer was and where it really came to rest. landed is read back instead of
// taken from x and y, because returnCursor compares against it later and a pointer stopped short
// would otherwise look as if the user had moved it.
automation::CursorBorrow borrowCursor(int x, int y)
{
    return ask([&] {
        if (!seam().moveCursorTo)
            return automation::borrowCursor(x, y);
        automation::CursorBorrow b;
        b.origin = cursorPos();
        if (moveCursorTo(x, y)) {
            b.moved = true;
            b.landed = cursorPos();
        }
        return b;
    });
}

void returnCursor(const automation::CursorBorrow& borrow)
{
    return ask([&] {
        if (!seam().moveCursorTo) {
            // Some programs read the pointer when they handle the button release
            // (xterm ends its selection there): moved back at once, a double
            // click on a word becomes a selection up to the old position.
            if (borrow.moved && borrow.landed != borrow.origin)
                sleepMs(kReturnCursorSettleMs);
            automation::returnCursor(borrow);
            return;
        }
        // The pointer goes back only if it is still where it was put. With origin (10,10) and
        // landed (300,200), a pointer found at (320,210) has been moved by someone else since and
        // is left there.
        if (!borrow.moved || cursorPos() != borrow.landed)
            return;
        if (borrow.landed != borrow.origin)
            moveCursorTo(borrow.origin.x(), borrow.origin.y());
    });
}

// A seam's user may take the mouse while the input is delivered.
void letUserMove()
{
    // Runs after a seam's click or wheel, so that returnCursor then finds the pointer away from
    // landed. It does nothing unless the seam also owns the cursor.
    if (seam().moveCursorTo && seam().userMoves)
        seamCursor() = seam().userMoves(seamCursor());
}

// Clicks wherever the pointer is at that moment, so the caller has to move or borrow it first. The
// user's move comes after the click, so it cannot change what was hit.
bool clickAtCursor(const QString& button, bool doubleClick)
{
    return ask([&] {
        if (!seam().click)
            return automation::clickAtCursor(button, doubleClick);
        const bool ok = seam().click(button, doubleClick);
        letUserMove();
        return ok;
    });
}

bool scrollWheel(int dy)
{
    return ask([&] {
        if (!seam().wheel)
            return automation::scrollWheel(dy);
        const bool ok = seam().wheel(dy);
        letUserMove();
        return ok;
    });
}

bool drag(int fromX, int fromY, int toX, int toY, const QString& button, int durationMs, int steps)
{
    return ask([&] {
        if (seam().drag)
            return seam().drag(fromX, fromY, toX, toY, button, durationMs, steps);
        return automation::drag(fromX, fromY, toX, toY, button, durationMs, steps);
    });
}

bool pointOverDesktopShell(const QPoint& physical)
{
    return ask([&] {
        return seam().pointOverShell ? seam().pointOverShell(physical)
                                     : automation::pointOverDesktopShell(physical);
    });
}

bool cursorOverDesktopShell()
{
    return ask([&] {
        return seam().cursorOverShell ? seam().cursorOverShell() : automation::cursorOverDesktopShell();
    });
}

QPoint toPhysical(const QPoint& logical)
{
    return ask([&] {
        return seam().toPhysical ? seam().toPhysical(logical) : winquery::logicalToPhysical(logical);
    });
}

// Takes the window as well as the rectangle, because the platform's conversion is made for a given
// window; toPhysical needs only the point.
QRect toLogicalRect(quint64 hwnd, const QRect& physical)
{
    return ask([&] {
        return seam().toLogicalRect ? seam().toLogicalRect(hwnd, physical)
                                    : winquery::physicalRectToLogical(hwnd, physical);
    });
}

// right() and bottom() of a QRect are the last pixels inside it, so they can serve as upper
// limits: on a 1920x1080 desktop at 0,0 the point (2000,-5) becomes (1919,0). If the seam gives no
// valid rectangle, the point is returned unchanged.
QPoint clampToVirtualDesktop(const QPoint& p)
{
    return ask([&] {
        if (!seam().virtualDesktop)
            return automation::clampToVirtualDesktop(p.x(), p.y());
        const QRect r = seam().virtualDesktop();
        if (!r.isValid())
            return p;
        return QPoint(qBound(r.left(), p.x(), r.right()), qBound(r.top(), p.y(), r.bottom()));
    });
}

// Does not go through ask, so wait loops can read it without a trip to the GUI thread. Deadlines
// must be built from this clock too, as a seam may replace it. A wait set to end in 5 seconds is
// almost a day overdue once the call is cancelled.
qint64 nowMs()
{
    const qint64 now = seam().nowMs ? seam().nowMs() : QDateTime::currentMSecsSinceEpoch();
    // A cancelled call's time is up: every wait loop ends at its next look.
    return currentCallCancelled() ? now + kCancelledJumpMs : now;
}

// A seam's sleep comes first, then the running call's own, and only outside any call does the
// thread itself sleep. The test for a positive ms matters there: a negative value cast to ulong
// would become an enormous wait.
void sleepMs(int ms)
{
    if (seam().sleepMs) {
        if (!currentCallCancelled())
            seam().sleepMs(ms);
    } else if (CallControl* call = currentCall()) {
        call->sleepFor(ms);
    } else if (ms > 0) {
        QThread::msleep(ulong(ms));
    }
}

// One step of a polling loop: sleeps ms, but not past the deadline. With ms at 200 and 50 left it
// sleeps 50; with nothing left, or after a cancel has moved the clock, it returns at once.
void sleepUntil(int ms, qint64 deadline)
{
    const qint64 left = deadline - nowMs();
    if (left > 0)
        sleepMs(int(qMin<qint64>(ms, left)));
}

// An empty answer means that no window of this program is there to be hit; a cancelled call gets
// the same empty string.
QString ownWindowAt(const QPoint& logical)
{
    return ask([&] {
        return seam().ownWindowAt ? seam().ownWindowAt(logical) : realOwnWindowAt(logical);
    });
}

}  // namespace tessary::mcptools::desktop
