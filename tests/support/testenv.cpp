/*
 * Lets a test run programs, look at and activate X11 windows, hold the clipboard and read the
 * toasts on screen. Work outside the process goes through runProgram() or over xcb connections
 * separate from Qt's, which see the display as another client does. Window lookups take a snapshot
 * of the window tree with XLook and then filter it by name and class. The toast helpers instead
 * search this process's own top-level widgets, so they cannot see a toast of a program the test
 * started.
 */
#include "tests/support/testenv.h"
#include "tests/support/privatehome.h"
#include "tests/support/testbounds.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>
#include <sys/stat.h>
#include <poll.h>

namespace tessary::test {

QString isolateUserFolders()
{
    return privatehome::isolate("tessary-test");
}

QString testHome()
{
    return privatehome::path();
}

// Gives the permission bits alone, so a private file compares equal to 0600. A symbolic link is
// followed to its target, and -1 means the path could not be examined.
int fileMode(const QString& path)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return int(st.st_mode & 0777);
}

// An entry with "=" sets a variable and one without removes it. Only the first "=" splits, so
// "A=b=c" sets A to "b=c", while "A=" sets it to an empty value. Entries apply in order, so the
// last one for a name wins.
QProcessEnvironment environmentWith(const QStringList& extra)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString& kv : extra) {
        const int eq = kv.indexOf(QLatin1Char('='));
        if (eq < 0)
            env.remove(kv);
        else
            env.insert(kv.left(eq), kv.mid(eq + 1));
    }
    return env;
}

// Whole units are compared, not a duration: with a unit of 1000 and the clock at 12345 ms, the
// wait ends once the clock reaches 13000. Events are handled meanwhile, and the unit must not be
// zero.
void waitForNextClockUnit(int unitMs)
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch() / unitMs;
    // The clock is there by the end of the wait, whatever the load.
    [[maybe_unused]] const bool passed = QTest::qWaitFor(
        [now, unitMs] { return QDateTime::currentMSecsSinceEpoch() / unitMs > now; }, unitMs + 1000);
}

void runAndQuitEventLoop()
{
    // exit() has no effect before the loop runs, so a zero timer calls it from inside.
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
}

// Folds failure to start, a timeout and a crash into -1, so a caller cannot tell them apart. In
// the first two cases the output arrays are left as they were.
int runProgram(const QString& program, const QStringList& args, QByteArray* out, QByteArray* err,
               int timeoutMs, const QStringList& extraEnv, const QString& workDir)
{
    QProcess p;
    p.setProcessEnvironment(environmentWith(extraEnv));
    if (!workDir.isEmpty())
        p.setWorkingDirectory(workDir);
    p.start(program, args);
    if (!p.waitForStarted(scaledMs(10000)))
        return -1;
    // Gives the program end-of-file on its input, so one that reads stdin does not sit there until
    // the timeout.
    p.closeWriteChannel();
    if (!p.waitForFinished(scaledMs(timeoutMs))) {
        p.kill();
        p.waitForFinished(2000);
        return -1;
    }
    if (out)
        *out = p.readAllStandardOutput();
    if (err)
        *err = p.readAllStandardError();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// Tries up to five times, 50 ms apart, while xdotool reports an X error. The output is cleared
// before each try so ids do not pile up, and the last try's ids are returned even if it failed
// too.
QStringList xdotoolSearch(const QStringList& args)
{
    QByteArray out;
    for (int attempt = 0; attempt < 5; ++attempt) {
        QByteArray err;
        out.clear();
        runProgram(QStringLiteral("xdotool"), QStringList{QStringLiteral("search")} + args, &out, &err, 5000);
        if (!err.contains("X Error"))
            break;
        QThread::msleep(50);
    }
    return QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

bool xdotoolActivate(const QString& id)
{
    // Events are handled between the asks: the window may be this process's.
    return QTest::qWaitFor(
        [&] {
            runProgram(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"), id},
                       nullptr, nullptr, 3000);
            QByteArray active;
            runProgram(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow")}, &active, nullptr, 3000);
            // The ids are compared as text, so the caller must pass the id in the form xdotool
            // prints, which is decimal.
            return QString::fromUtf8(active).trimmed() == id;
        },
        scaledMs(kWindowWaitMs));
}

namespace {

// One connection to the display for one look at its windows. Requests are
// sent for a whole level of the tree before any answer is read, so a look
// costs a few round trips however many windows there are; a window that
// vanishes meanwhile answers with an error and is left out.
class XLook {
public:
    explicit XLook(const QByteArray& display)
        : m_c(xcb_connect(display.isEmpty() ? nullptr : display.constData(), &m_screen))
    {
    }
    // xcb_connect() returns an object even when connecting fails, and that one has to be released
    // as well.
    ~XLook() { xcb_disconnect(m_c); }
    bool ok() const { return !xcb_connection_has_error(m_c); }

    // Steps to the screen the display name selects: ":0.1" sets m_screen to 1 and takes one step.
    xcb_window_t root() const
    {
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(m_c));
        for (int i = 0; i < m_screen && it.rem; ++i)
            xcb_screen_next(&it);
        return it.data ? it.data->root : 0;
    }

    xcb_atom_t atom(const char* name)
    {
        xcb_intern_atom_reply_t* r =
            xcb_intern_atom_reply(m_c, xcb_intern_atom(m_c, 0, uint16_t(strlen(name)), name), nullptr);
        const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
        free(r);
        return a;
    }

    // Walks the tree level by level, so a parent comes before its children and siblings keep the
    // server's order, bottom to top. Children of hidden windows are visited too, but only viewable
    // windows are returned, without the root.
    QList<XWindow> viewable()
    {
        const xcb_atom_t netName = atom("_NET_WM_NAME");
        const xcb_atom_t netPid = atom("_NET_WM_PID");
        QList<XWindow> out;
        QList<xcb_window_t> level{root()};
        while (!level.isEmpty()) {
            struct Asked {
                xcb_window_t w;
                xcb_query_tree_cookie_t tree;
                xcb_get_window_attributes_cookie_t attrs;
                xcb_get_property_cookie_t netName, name, cls, pid;
            };
            QList<Asked> asked;
            for (xcb_window_t w : level) {
                asked.append({w, xcb_query_tree(m_c, w), xcb_get_window_attributes(m_c, w),
                              property(w, netName), property(w, XCB_ATOM_WM_NAME),
                              property(w, XCB_ATOM_WM_CLASS), property(w, netPid)});
            }
            QList<xcb_window_t> next;
            for (const Asked& a : asked) {
                xcb_query_tree_reply_t* tree = xcb_query_tree_reply(m_c, a.tree, nullptr);
                if (tree) {
                    const xcb_window_t* kids = xcb_query_tree_children(tree);
                    next.append(QList<xcb_window_t>(kids, kids + xcb_query_tree_children_length(tree)));
                    free(tree);
                }
                xcb_get_window_attributes_reply_t* attrs = xcb_get_window_attributes_reply(m_c, a.attrs, nullptr);
                const bool shown = attrs && attrs->map_state == XCB_MAP_STATE_VIEWABLE;
                free(attrs);
                // All four answers are collected before the skip below, since a reply nobody
                // fetches stays queued in the connection.
                const QByteArray net = bytes(a.netName);
                const QByteArray plain = bytes(a.name);
                const QByteArray cls = bytes(a.cls);
                const QByteArray pid = bytes(a.pid);
                if (!shown || a.w == root())
                    continue;
                XWindow w;
                w.id = a.w;
                w.name = text(net.isEmpty() ? plain : net);
                // The property holds two strings, each ended by a zero byte: "xterm\0XTerm\0"
                // gives instance "xterm" and class "XTerm". value() yields an empty string where a
                // half is absent.
                const QList<QByteArray> halves = cls.split('\0');
                w.instance = QString::fromUtf8(halves.value(0));
                w.className = QString::fromUtf8(halves.value(1));
                if (pid.size() >= 4) {
                    quint32 value = 0;
                    memcpy(&value, pid.constData(), sizeof value);
                    w.pid = value;
                }
                out.append(w);
            }
            level = next;
        }
        return out;
    }

private:
    xcb_get_property_cookie_t property(xcb_window_t w, xcb_atom_t a)
    {
        // The length counts 32-bit units, so at most 16384 bytes of a property come back.
        return xcb_get_property(m_c, 0, w, a, XCB_GET_PROPERTY_TYPE_ANY, 0, 4096);
    }
    // Uses up the cookie. A failed request and a property that is not set, which has format 0,
    // both give an empty array.
    QByteArray bytes(xcb_get_property_cookie_t cookie)
    {
        xcb_get_property_reply_t* r = xcb_get_property_reply(m_c, cookie, nullptr);
        QByteArray out;
        if (r && r->format != 0)
            out = QByteArray(static_cast<const char*>(xcb_get_property_value(r)), xcb_get_property_value_length(r));
        free(r);
        return out;
    }
    // UTF-8 where the bytes are (Qt writes it, also into WM_NAME), else
    // Latin-1, which a STRING property holds by the rules.
    static QString text(const QByteArray& raw)
    {
        // Stateless makes a sequence cut off at the end count as an error instead of being kept
        // for a next call. A name ending in the lone byte 0xE9 therefore falls back to Latin-1 and
        // ends in "é".
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString decoded = utf8(raw);
        return utf8.hasError() ? QString::fromLatin1(raw) : decoded;
    }

    // Must stay declared before m_c: members are initialised in this order, and the connect call
    // in m_c's initialiser writes the screen number here. The other way round, the zero would
    // overwrite it.
    int m_screen = 0;
    xcb_connection_t* m_c;
};

QByteArray displayOf(const QStringList& extraEnv)
{
    return environmentWith(extraEnv).value(QStringLiteral("DISPLAY")).toLocal8Bit();
}

// The pattern may match anywhere in the name, in either case, while the class must match exactly;
// an empty class lets any through. An invalid pattern matches nothing.
QList<XWindow> named(const QList<XWindow>& windows, const QString& pattern, const QString& className)
{
    const QRegularExpression re(pattern, QRegularExpression::CaseInsensitiveOption);
    QList<XWindow> out;
    for (const XWindow& w : windows)
        if (re.match(w.name).hasMatch() && (className.isEmpty() || w.className == className))
            out.append(w);
    return out;
}

}  // namespace

QList<XWindow> visibleWindows(const QStringList& extraEnv)
{
    XLook look(displayOf(extraEnv));
    return look.ok() ? look.viewable() : QList<XWindow>{};
}

QList<XWindow> windowsNamed(const QString& pattern, const QString& className, const QStringList& extraEnv)
{
    return named(visibleWindows(extraEnv), pattern, className);
}

quint64 waitForWindowNamed(const QString& pattern, int timeoutMs, const QStringList& extraEnv)
{
    // One connection for the whole wait, a look every 100 ms: an X server
    // with no other client resets when the last one goes (Xvfb does), and a
    // program connecting during a reset is refused; and looks as often as an
    // event-loop wait checks would take the cores from the program waited for.
    XLook look(displayOf(extraEnv));
    QElapsedTimer clock;
    clock.start();
    const int limit = scaledMs(timeoutMs);
    for (;;) {
        const QList<XWindow> found = look.ok() ? named(look.viewable(), pattern, {}) : QList<XWindow>{};
        // The last match is the deepest in the tree and, among siblings, the topmost.
        if (!found.isEmpty())
            return found.last().id;
        // Checked after the look, so even a timeout of 0 gets one look. A connection that failed
        // is not tried again, and the wait then runs out and gives 0.
        if (clock.elapsed() >= limit)
            return 0;
        QTest::qWait(100);
    }
}

struct ClipboardHolder::Connection {
    xcb_connection_t* c = nullptr;
    xcb_window_t window = 0;
    xcb_atom_t clipboard = 0;
};

// Takes the clipboard on a connection of its own, so to Qt in this process the owner is another
// client. An early return on failure leaves the holder without the selection, which holds()
// reports.
ClipboardHolder::ClipboardHolder()
    : m_x(std::make_unique<Connection>())
{
    int screenNumber = 0;
    m_x->c = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(m_x->c))
        return;
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(m_x->c));
    for (int i = 0; i < screenNumber && it.rem; ++i)
        xcb_screen_next(&it);
    if (!it.data)
        return;
    // A selection needs a window as its owner; this one is never mapped, so nothing appears on
    // screen.
    m_x->window = xcb_generate_id(m_x->c);
    xcb_create_window(m_x->c, XCB_COPY_FROM_PARENT, m_x->window, it.data->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    static const char kName[] = "CLIPBOARD";
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(m_x->c, xcb_intern_atom(m_x->c, 0, uint16_t(strlen(kName)), kName), nullptr);
    if (!atom)
        return;
    m_x->clipboard = atom->atom;
    free(atom);
    xcb_set_selection_owner(m_x->c, m_x->window, m_x->clipboard, XCB_CURRENT_TIME);
    // Setting the owner has no reply, so the server is asked who owns the selection now. The
    // question also flushes the requests before it.
    xcb_get_selection_owner_reply_t* owner =
        xcb_get_selection_owner_reply(m_x->c, xcb_get_selection_owner(m_x->c, m_x->clipboard), nullptr);
    m_holds = owner && owner->owner == m_x->window;
    free(owner);
}

ClipboardHolder::~ClipboardHolder()
{
    // Closing the connection destroys the window, and with it the server drops any ownership still
    // held.
    xcb_disconnect(m_x->c);
}

bool ClipboardHolder::holds() const
{
    return m_holds;
}

// Says true once for a selection held: the loss clears m_holds, so another call returns false at
// once. Other events are dropped, so requests for the clipboard's contents get no answer here.
bool ClipboardHolder::waitTakenAway(int timeoutMs)
{
    if (!m_holds)
        return false;
    QElapsedTimer clock;
    clock.start();
    const int limit = scaledMs(timeoutMs);
    xcb_flush(m_x->c);
    for (;;) {
        // The queue is emptied before sleeping because xcb may already have read the event from
        // the socket, and poll() would then not wake for it.
        while (xcb_generic_event_t* e = xcb_poll_for_event(m_x->c)) {
            // The mask strips the top bit, which marks events sent by another client.
            const bool cleared = (e->response_type & 0x7f) == XCB_SELECTION_CLEAR;
            free(e);
            if (cleared) {
                m_holds = false;
                return true;
            }
        }
        const qint64 left = limit - clock.elapsed();
        if (left <= 0 || xcb_connection_has_error(m_x->c))
            return false;
        // Sleeps only for what is left: with a limit of 5000 and 1200 ms gone, at most 3800.
        pollfd fd{xcb_get_file_descriptor(m_x->c), POLLIN, 0};
        ::poll(&fd, 1, int(left));
    }
}

// Reads the ids after the "#" in xprop's line, as in "window id # 0x1200003, 0x1400007", in the
// window manager's order from bottom to top. The list is empty if the property is not set or xprop
// fails.
QList<quint64> clientStacking()
{
    QByteArray out;
    runProgram(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")}, &out);
    QList<quint64> ids;
    const QString text = QString::fromLatin1(out);
    const int hash = text.indexOf(QLatin1Char('#'));
    if (hash < 0)
        return ids;
    for (const QString& part : text.mid(hash + 1).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        // Base 0 accepts the 0x prefix.
        const quint64 id = part.trimmed().toULongLong(&ok, 0);
        if (ok)
            ids << id;
    }
    return ids;
}

// Polls because a menu opened with exec() blocks its caller, while timers still fire in the menu's
// own loop. Call it before opening the menu. The returned timer deletes itself once a menu is
// found, so the pointer must not be used after that.
QTimer* onNextMenu(std::function<void(QMenu*)> pick)
{
    auto* timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, pick = std::move(pick)] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu || !menu->isVisible())
            return;
        // Stopped before the callback, which may run an event loop in which the timer would fire
        // again. Deletion is deferred because this code runs from the timer's own signal.
        timer->stop();
        timer->deleteLater();
        pick(menu);
    });
    timer->start();
    return timer;
}

namespace {

// Found by class name: the toast's own library is not linked here.
bool isShownToast(const QWidget* w)
{
    return w->inherits("tessary::ToastNotification") && w->isVisible();
}

// The first toast on screen, in the order of the top-level windows.
QWidget* firstShownToast()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (isShownToast(w))
            return w;
    }
    return nullptr;
}

}  // namespace

QStringList toastTexts()
{
    QStringList out;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!isShownToast(w))
            continue;
        for (QLabel* l : w->findChildren<QLabel*>())
            if (!l->text().isEmpty())
                out << l->text();
    }
    return out;
}

void hideToasts()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (isShownToast(w))
            w->hide();
}

// Unlike hideToasts(), this also reaches toasts already hidden, and then handles pending events so
// that the effects of closing are not left to the next test step.
void closeToasts()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->inherits("tessary::ToastNotification"))
            w->close();
    QCoreApplication::processEvents();
}

QStringList firstToastTexts()
{
    QStringList texts;
    if (QWidget* toast = firstShownToast()) {
        for (QLabel* label : toast->findChildren<QLabel*>()) {
            // Labels of a single character are left out, so the result differs from toastTexts()
            // even with one toast.
            if (label->text().size() > 1)
                texts << label->text();
        }
    }
    return texts;
}

// Looks at the first shown toast only and compares whole labels, not parts of them. With an empty
// text the title alone decides.
bool toastSays(const QString& title, const QString& text)
{
    const QStringList texts = firstToastTexts();
    return texts.contains(title) && (text.isEmpty() || texts.contains(text));
}

ToastText currentToast()
{
    ToastText out;
    if (QWidget* toast = firstShownToast()) {
        for (QLabel* l : toast->findChildren<QLabel*>()) {
            // The prefix tells the title from the body: "Tessary · Export" would be the title.
            // Labels with a picture are passed over, and if several others have text, the last one
            // is kept.
            if (l->text().startsWith(QStringLiteral("Tessary · ")))
                out.title = l->text();
            else if (!l->text().isEmpty() && l->pixmap().isNull())
                out.text = l->text();
        }
    }
    return out;
}

}  // namespace tessary::test
