/*
 * Answers questions about windows over X11 and converts between logical and device pixels. A
 * window query opens a connection of its own; the lists run from queryWindows(), which picks the
 * best source of window ids, through appendQualifying() to buildWindowInfo(), which drops windows
 * that are not viewable, sized and titled. setInputTransparent() and compositingManagerRunning()
 * use the display from qtx11 instead. The conversions read the screens afresh on each call, while
 * the title atoms and the error handler last for the process.
 */
#include "platform/winquery.h"
#include "platform/qtx11.h"

#include "core/logging.h"

#include <QGuiApplication>
#include <QScreen>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace tessary::winquery {

namespace {

constexpr long kClientListMax = 4096;
// XGetWindowProperty counts its length in 32-bit units, so 1024 units allow 4096 bytes of title; a
// longer one is cut there.
constexpr long kTitleMaxUnits = 1024;

// A window can vanish between listing and reading it; Xlib's default handler
// would end the process on that BadWindow, so errors only fail the request.
int ignoreXError(Display*, XErrorEvent*)
{
    return 0;
}

void installErrorHandlerOnce()
{
    // The static initializer runs once, even with several threads calling. Xlib keeps one error
    // handler per process, so this one applies to every Xlib connection in it.
    static const bool s_installed = [] {
        XSetErrorHandler(ignoreXError);
        return true;
    }();
    Q_UNUSED(s_installed);
}

// Closes the display on every path out of a query.
class DisplayConnection {
public:
    DisplayConnection()
    {
        installErrorHandlerOnce();
        m_dpy = XOpenDisplay(nullptr);
    }
    ~DisplayConnection()
    {
        if (m_dpy)
            XCloseDisplay(m_dpy);
    }
    // A copy would close the same display twice.
    DisplayConnection(const DisplayConnection&) = delete;
    DisplayConnection& operator=(const DisplayConnection&) = delete;
    Display* get() const { return m_dpy; }

private:
    Display* m_dpy = nullptr;
};

struct TitleAtoms {
    Atom netWmName = None;
    Atom utf8String = None;
};

// Atoms are valid on every connection to the same server, so they are
// interned once per process, on the first query.
const TitleAtoms& titleAtoms(Display* dpy)
{
    // Passing False creates an atom that does not exist yet. With True, a None could be cached
    // here and UTF-8 titles would be skipped for the rest of the process.
    static const TitleAtoms s_atoms = [dpy] {
        TitleAtoms a;
        a.netWmName = XInternAtom(dpy, "_NET_WM_NAME", False);
        a.utf8String = XInternAtom(dpy, "UTF8_STRING", False);
        return a;
    }();
    return s_atoms;
}

// One window property as XGetWindowProperty read it (at most `maxItems`
// units of `type`), freed when it goes; `read` is false when the call failed.
struct Property {
    Property(Display* dpy, Window w, Atom prop, long maxItems, Atom wantedType)
    {
        unsigned long after = 0;
        // Success is also reported for a property that is missing or has another type, with count
        // 0 and no usable items. That is why users of this record check count or type besides
        // read.
        read = XGetWindowProperty(dpy, w, prop, 0, maxItems, False, wantedType, &type, &format, &count, &after,
                                  &data) == Success;
    }
    ~Property()
    {
        if (data)
            XFree(data);
    }
    Property(const Property&) = delete;
    Property& operator=(const Property&) = delete;

    bool read = false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned char* data = nullptr;
};

// Reads a list of window ids from a root property; false when it is missing.
bool readWindowList(Display* dpy, Window root, const char* name, long maxItems,
                    QList<Window>* out)
{
    // True asks only for an existing atom. None then means that the server has never seen the
    // name, so no window can carry the property.
    const Atom prop = XInternAtom(dpy, name, True);
    if (prop == None)
        return false;
    const Property list(dpy, root, prop, maxItems, XA_WINDOW);
    const bool ok = list.read && list.data && list.count > 0 && list.format == 32;
    if (ok) {
        // Format-32 items arrive as longs whatever the server's word size.
        const auto* ids = reinterpret_cast<const unsigned long*>(list.data);
        for (unsigned long i = 0; i < list.count; ++i)
            out->append(Window(ids[i]));
    }
    return ok;
}

// Prefers the UTF-8 title and falls back to the older WM_NAME when that is missing or empty.
// *fetched turns false only when neither gives a title; an empty WM_NAME may still come back with
// *fetched true, so callers test both.
QString readWindowTitle(Display* dpy, Window w, bool* fetched)
{
    *fetched = true;
    const TitleAtoms& atoms = titleAtoms(dpy);
    QString title;
    if (atoms.netWmName != None) {
        const Property name(dpy, w, atoms.netWmName, kTitleMaxUnits, atoms.utf8String);
        if (name.read && name.data && name.count > 0)
            title = QString::fromUtf8(reinterpret_cast<const char*>(name.data), int(name.count));
    }
    if (!title.isEmpty())
        return title;
    char* legacy = nullptr;
    if (!XFetchName(dpy, w, &legacy) || !legacy) {
        *fetched = false;
        return QString();
    }
    title = QString::fromLocal8Bit(legacy);
    // XFetchName allocates the string, so it is freed once QString has its own copy.
    XFree(legacy);
    return title;
}

// Fills one record; true when the window is viewable, sized and titled.
// Whether any atom of the window's atom-list property `name` is one of `wanted`.
bool hasAtomIn(Display* dpy, Window w, const char* name, std::initializer_list<const char*> wanted)
{
    const Atom prop = XInternAtom(dpy, name, True);
    if (prop == None)
        return false;
    const Property list(dpy, w, prop, 64, XA_ATOM);
    if (!list.read || !list.data)
        return false;
    bool hit = false;
    // Format 32 means the items lie in memory as longs, the size of an Atom; with another format
    // the cast below would misread them.
    if (list.type == XA_ATOM && list.format == 32) {
        const Atom* atoms = reinterpret_cast<const Atom*>(list.data);
        for (const char* want : wanted) {
            const Atom a = XInternAtom(dpy, want, True);
            // A wanted name without an atom on this server cannot be in the list and is skipped.
            // Without the None test, a zero entry in the property would count as a match.
            for (unsigned long i = 0; a != None && i < list.count && !hit; ++i)
                hit = atoms[i] == a;
        }
    }
    return hit;
}

// Panels, the desktop window and windows that keep out of the taskbar.
bool isShellWindow(Display* dpy, Window w)
{
    return hasAtomIn(dpy, w, "_NET_WM_WINDOW_TYPE",
                     {"_NET_WM_WINDOW_TYPE_DOCK", "_NET_WM_WINDOW_TYPE_DESKTOP"})
           || hasAtomIn(dpy, w, "_NET_WM_STATE", {"_NET_WM_STATE_SKIP_TASKBAR"});
}

// Nothing is written to info until all checks have passed, so a rejected window leaves the record
// as it was. foregroundWindow() depends on this when it reports just a handle.
bool buildWindowInfo(Display* dpy, Window root, Window w, WindowInfo* info)
{
    XWindowAttributes attrs;
    // IsViewable requires the window and all its ancestors to be mapped. The call itself fails
    // when the window has vanished since it was listed.
    if (!XGetWindowAttributes(dpy, w, &attrs) || attrs.map_state != IsViewable)
        return false;
    int x = 0;
    int y = 0;
    Window child = None;
    // The position in attrs is relative to the parent, which may be a window manager's frame.
    // Translating the window's own origin gives root coordinates: a client at (4, 24) inside a
    // borderless frame at (100, 100) yields (104, 124).
    if (!XTranslateCoordinates(dpy, w, root, 0, 0, &x, &y, &child))
        return false;
    if (attrs.width <= 0 || attrs.height <= 0)
        return false;
    bool fetched = false;
    const QString title = readWindowTitle(dpy, w, &fetched);
    if (!fetched || title.isEmpty())
        return false;
    info->hwnd = quint64(w);
    info->title = title;
    info->rect = QRect(x, y, attrs.width, attrs.height);
    info->shell = isShellWindow(dpy, w);
    XClassHint hint{nullptr, nullptr};
    // A window without a class hint still qualifies, and className stays as it was. Xlib allocates
    // the two strings separately, so each is freed by itself.
    if (XGetClassHint(dpy, w, &hint)) {
        info->className = hint.res_class ? QString::fromLocal8Bit(hint.res_class) : QString();
        if (hint.res_name)
            XFree(hint.res_name);
        if (hint.res_class)
            XFree(hint.res_class);
    }
    return true;
}

// The window manager's active window, the foreground one: None when there is
// none, or when the window manager does not say (logged).
Window activeWindow(Display* dpy, Window root)
{
    QList<Window> ids;
    if (!readWindowList(dpy, root, "_NET_ACTIVE_WINDOW", 1, &ids)) {
        qCDebug(txService) << "winquery: _NET_ACTIVE_WINDOW unavailable";
        return None;
    }
    // first() is valid here because readWindowList() succeeds only with at least one item. The
    // item itself may be zero, which equals None.
    return ids.first();
}

void appendQualifying(Display* dpy, Window root, const QList<Window>& ids, QList<WindowInfo>* out)
{
    // Read once for the whole list, so all records are judged against the same foreground window.
    const Window foreground = activeWindow(dpy, root);
    for (Window w : ids) {
        WindowInfo info;
        if (buildWindowInfo(dpy, root, w, &info)) {
            info.foreground = foreground != None && w == foreground;
            out->append(info);
        }
    }
}

bool readTreeChildren(Display* dpy, Window root, QList<Window>* out)
{
    Window rootRet = None;
    Window parent = None;
    Window* children = nullptr;
    unsigned int n = 0;
    // A root window without children also ends here, since Xlib then hands back a null list.
    if (!XQueryTree(dpy, root, &rootRet, &parent, &children, &n) || !children) {
        qCDebug(txService) << "winquery: XQueryTree fallback failed";
        return false;
    }
    for (unsigned int i = 0; i < n; ++i)
        out->append(children[i]);
    XFree(children);
    return true;
}

// stackingOrder: the client list in stacking order, bottom-most first;
// *stacked tells whether that order was available.
QList<WindowInfo> queryWindows(bool stackingOrder, bool* stacked = nullptr)
{
    if (stacked)
        *stacked = false;
    QList<WindowInfo> result;
    DisplayConnection conn;
    Display* dpy = conn.get();
    if (!dpy) {
        qCWarning(txService) << "winquery: XOpenDisplay failed (no X11 display)";
        return result;
    }
    const Window root = DefaultRootWindow(dpy);
    QList<Window> ids;
    // Falls back from the stacking list to the plain client list and then to the root's direct
    // children. A missing or empty list causes the step, not an empty result: if the list exists
    // but none of its windows qualify, the result stays empty.
    if (stackingOrder && readWindowList(dpy, root, "_NET_CLIENT_LIST_STACKING", kClientListMax, &ids)) {
        if (stacked)
            *stacked = true;
        appendQualifying(dpy, root, ids, &result);
        return result;
    }
    ids.clear();
    if (readWindowList(dpy, root, "_NET_CLIENT_LIST", kClientListMax, &ids)) {
        appendQualifying(dpy, root, ids, &result);
        return result;
    }
    ids.clear();
    if (readTreeChildren(dpy, root, &ids))
        appendQualifying(dpy, root, ids, &result);
    return result;
}

// Qt keeps a screen's top-left in device pixels and scales only its size.
struct ScreenArea {
    QRect logical;
    QRect device;
    qreal ratio = 1.0;
};

QList<ScreenArea> screenAreas()
{
    QList<ScreenArea> out;
    if (!qGuiApp)
        return out;
    for (QScreen* s : QGuiApplication::screens()) {
        ScreenArea a;
        a.logical = s->geometry();
        // The ratio is kept above zero because physicalRectToLogical() divides by it.
        a.ratio = s->devicePixelRatio() > 0 ? s->devicePixelRatio() : 1.0;
        // A 1280x720 screen at (1920, 0) with ratio 1.5 becomes 1920x1080, still at (1920, 0).
        a.device = QRect(a.logical.topLeft(),
                         QSize(int(std::lround(a.logical.width() * a.ratio)),
                               int(std::lround(a.logical.height() * a.ratio))));
        out.append(a);
    }
    return out;
}

// Returns a pointer into areas, so the caller's list must outlive it. A point outside every screen
// is handled by the primary screen; null is left for when that finds no match either, and the
// callers then return their input unchanged.
const ScreenArea* pickArea(const QList<ScreenArea>& areas, const QPoint& p, bool device)
{
    for (const ScreenArea& a : areas) {
        if ((device ? a.device : a.logical).contains(p))
            return &a;
    }
    if (qGuiApp && QGuiApplication::primaryScreen()) {
        const QRect primary = QGuiApplication::primaryScreen()->geometry();
        for (const ScreenArea& a : areas) {
            if (a.logical == primary)
                return &a;
        }
    }
    return nullptr;
}

// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3.
int roundAway(double v)
{
    return int(std::lround(v));
}

}  // namespace

QPoint logicalToPhysical(const QPoint& logical)
{
    const QList<ScreenArea> areas = screenAreas();
    const ScreenArea* a = pickArea(areas, logical, false);
    if (!a || a->ratio == 1.0)
        return logical;
    // Only the distance from the screen's corner is scaled. On a screen at (1920, 0) with ratio
    // 1.5, the point (2020, 100) lies 100 in each way from the corner and becomes (2070, 150).
    const QPoint o = a->logical.topLeft();
    return QPoint(o.x() + roundAway((logical.x() - o.x()) * a->ratio),
                  o.y() + roundAway((logical.y() - o.y()) * a->ratio));
}

QRect physicalRectToLogical(quint64 /*hwnd*/, const QRect& physical)
{
    if (physical.isNull())
        return physical;
    const QList<ScreenArea> areas = screenAreas();
    // The top-left corner alone picks the screen, so a rectangle reaching across two screens is
    // scaled throughout by the ratio of the one it starts on.
    const ScreenArea* a = pickArea(areas, physical.topLeft(), true);
    if (!a || a->ratio == 1.0)
        return physical;
    const QPoint o = a->device.topLeft();
    // Reverses logicalToPhysical() up to rounding: with the corner at (1920, 0) and ratio 1.5,
    // (2070, 150) goes back to (2020, 100). Width and height are rounded apart from the position,
    // so the far edge can differ by a pixel from one converted as a point.
    return QRect(o.x() + roundAway((physical.x() - o.x()) / a->ratio),
                 o.y() + roundAway((physical.y() - o.y()) / a->ratio),
                 roundAway(physical.width() / a->ratio), roundAway(physical.height() / a->ratio));
}

// This and the operations down to activateWindow() touch no window; false tells the caller that
// nothing has changed.
bool maximizeWindow(quint64)
{
    return false;
}

bool minimizeWindow(quint64)
{
    return false;
}

bool restoreWindow(quint64)
{
    return false;
}

bool closeWindow(quint64)
{
    return false;
}

bool setWindowTopmost(quint64, bool)
{
    return false;
}

bool moveResizeWindow(quint64, const QRect&)
{
    return false;
}

bool activateWindow(quint64)
{
    qCDebug(txService) << "winquery::activateWindow not implemented on this platform (deferred)";
    return false;
}

WindowInfo foregroundWindow()
{
    WindowInfo info;
    DisplayConnection conn;
    Display* dpy = conn.get();
    if (!dpy) {
        qCWarning(txService) << "winquery: XOpenDisplay failed (no X11 display)";
        return info;
    }
    const Window root = DefaultRootWindow(dpy);
    const Window active = activeWindow(dpy, root);
    if (active == None)
        return info;
    buildWindowInfo(dpy, root, active, &info);
    // The handle is reported even when the window does not qualify.
    info.hwnd = quint64(active);
    return info;
}

QList<WindowInfo> listVisibleWindows()
{
    return listVisibleWindows(nullptr);
}

QList<WindowInfo> listVisibleWindows(bool* topmostFirst)
{
    bool stacked = false;
    QList<WindowInfo> list = queryWindows(true, &stacked);
    // The stacking list runs bottom-most first, so A, B, C with C on top becomes C, B, A. The
    // fallback lists keep their order, and *topmostFirst is then false so that callers don't rely
    // on it.
    if (stacked)
        std::reverse(list.begin(), list.end());
    if (topmostFirst)
        *topmostFirst = stacked;
    return list;
}

bool isWindowMapped(quint64 hwnd)
{
    if (hwnd == 0)
        return false;
    DisplayConnection conn;
    Display* dpy = conn.get();
    if (!dpy)
        return false;
    XWindowAttributes attrs;
    // Looser than the test in buildWindowInfo(): a window that is mapped while an ancestor is not
    // still counts.
    return XGetWindowAttributes(dpy, Window(hwnd), &attrs) && attrs.map_state != IsUnmapped;
}

bool isInsideAnotherWindow(quint64 hwnd)
{
    if (hwnd == 0)
        return false;
    DisplayConnection conn;
    Display* dpy = conn.get();
    if (!dpy)
        return false;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned n = 0;
    if (!XQueryTree(dpy, Window(hwnd), &root, &parent, &children, &n))
        return false;
    if (children)
        XFree(children);
    // A top-level window has the root as its parent, and the root itself has parent 0; both give
    // false. A client that a window manager has put into a frame gives true, because its parent is
    // the frame.
    return parent != 0 && parent != root;
}

WindowInfo windowInfo(quint64 hwnd)
{
    if (hwnd == 0)
        return WindowInfo();
    // Runs a whole window query on each call and finds only windows that qualify for the list. An
    // untitled or unmapped window therefore gives an empty record although its handle is valid.
    const QList<WindowInfo> all = listVisibleWindows();
    for (const WindowInfo& w : all) {
        if (w.hwnd == hwnd)
            return w;
    }
    return WindowInfo();
}

QList<WindowInfo> listWindowsIncludingMinimized()
{
    return listVisibleWindows();
}

QList<WindowInfo> listVisibleWindowsTopmostFirst()
{
    QList<WindowInfo> list = queryWindows(true);
    std::reverse(list.begin(), list.end());
    return list;
}

bool setInputTransparent(quint64 window, bool on)
{
    // An empty rectangle list leaves the window no input region, so the pointer reaches what lies
    // below; a None mask brings the default region back. True means that the request was sent, not
    // that the server accepted it.
    Display* dpy = qtx11::display();
    if (!dpy || window == 0)
        return false;
    // The toolkit's own switch for this stops listening for the pointer on
    // the window and does not start again when it is turned off; the shape
    // alone leaves its event selection as it was.
    if (on)
        XShapeCombineRectangles(dpy, Window(window), ShapeInput, 0, 0, nullptr, 0, ShapeSet, Unsorted);
    else
        XShapeCombineMask(dpy, Window(window), ShapeInput, 0, 0, None, ShapeSet);
    // Requests wait in Xlib's output buffer, and without the flush the change could be held back
    // until later traffic on this connection.
    XFlush(dpy);
    return true;
}

bool compositingManagerRunning()
{
    Display* dpy = qtx11::display();
    if (!dpy)
        return true;
    // By convention a compositing manager owns the selection named after its screen, _NET_WM_CM_S0
    // for screen 0, so an owner other than None means that one is running.
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(DefaultScreen(dpy));
    return XGetSelectionOwner(dpy, XInternAtom(dpy, name.constData(), False)) != None;
}

}  // namespace tessary::winquery
