// Window queries against a real X server and window manager (private to this
// test, so parallel tests cannot change its windows), checked with wmctrl,
// xprop and xwininfo. Also run with QT_SCALE_FACTOR=2, where X11 rectangles
// stay device pixels.
#include "platform/screencaptureservice.h"
#include "platform/winquery.h"
#include "tests/platform/platformtest.h"
#include "tests/support/testenv.h"
#include "tests/support/windowwait.h"

#include <QGuiApplication>
#include <QRegularExpression>
#include <QScreen>
#include <QWidget>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

using namespace tessary;
using tessary::test::ClientWindow;
using tessary::test::runText;

namespace {

// One window as wmctrl prints it. The id is parsed from hex so that it can be compared with hwnd,
// while rect keeps the position as printed, with the frame offset that the caller has to take off.
struct WmctrlRow {
    quint64 id = 0;
    QRect rect;
    QString title;
};

QList<WmctrlRow> wmctrlRows()
{
    QList<WmctrlRow> rows;
    const QStringList lines = runText("wmctrl", {"-l", "-G"}).split('\n', Qt::SkipEmptyParts);
    // Captures the id, x, y, width, height and title. The desktop number may be negative, the host
    // is matched but not kept, and the title takes the rest of the line, so its spaces survive.
    // For example "0x01a00003 0 820 460 260 140 host wq beta" gives id 0x1a00003, a 260x140
    // rectangle at (820, 460) and the title "wq beta".
    static const QRegularExpression re(
        R"(^0x([0-9a-f]+)\s+-?\d+\s+(-?\d+)\s+(-?\d+)\s+(\d+)\s+(\d+)\s+\S+\s+(.*)$)");
    for (const QString& l : lines) {
        const auto m = re.match(l);
        // A line of another shape is dropped without a word, so the caller has to check the number
        // of rows: with none, its comparing loop would have nothing to check.
        if (!m.hasMatch())
            continue;
        WmctrlRow r;
        r.id = m.captured(1).toULongLong(nullptr, 16);
        r.rect = QRect(m.captured(2).toInt(), m.captured(3).toInt(), m.captured(4).toInt(),
                       m.captured(5).toInt());
        r.title = m.captured(6);
        rows.append(r);
    }
    return rows;
}

// xwininfo's offset of a client inside its frame: wmctrl adds it once more to
// the client's position, so it is taken off again before comparing.
QPoint relativeOffset(quint64 id)
{
    // When xwininfo fails or prints something else, the captures are empty and toInt() makes them
    // 0, so the answer is then (0, 0) and not an error.
    const QString info = runText("xwininfo", {"-id", QString::number(id)});
    static const QRegularExpression rx(R"(Relative upper-left X:\s+(-?\d+))");
    static const QRegularExpression ry(R"(Relative upper-left Y:\s+(-?\d+))");
    return QPoint(rx.match(info).captured(1).toInt(), ry.match(info).captured(1).toInt());
}

// The client's inner top left corner on the root window, in device pixels and without the frame.
// It is the outside reference for WindowInfo::rect, and it too falls back to (0, 0) when nothing
// matches.
QPoint absoluteOrigin(quint64 id)
{
    const QString info = runText("xwininfo", {"-id", QString::number(id)});
    static const QRegularExpression ax(R"(Absolute upper-left X:\s+(-?\d+))");
    static const QRegularExpression ay(R"(Absolute upper-left Y:\s+(-?\d+))");
    return QPoint(ax.match(info).captured(1).toInt(), ay.match(info).captured(1).toInt());
}

// The pointer goes into the caller's list and lives no longer than that list. With a temporary
// list, as in listed(), the result may only be tested for null.
const winquery::WindowInfo* findById(const QList<winquery::WindowInfo>& list, quint64 id)
{
    for (const auto& w : list) {
        if (w.hwnd == id)
            return &w;
    }
    return nullptr;
}

int indexOf(const QList<winquery::WindowInfo>& list, quint64 id)
{
    for (int i = 0; i < list.size(); ++i) {
        if (list[i].hwnd == id)
            return i;
    }
    return -1;
}

// Raw Xlib windows with exactly the name properties a case needs.
class RawWindow {
public:
    // Creates the window unmapped and without any name. The display is borrowed and has to outlive
    // this object. Set the names before map(), so that the window manager finds them when it first
    // looks at the window.
    RawWindow(Display* dpy, const QRect& r) : m_dpy(dpy)
    {
        m_w = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), r.x(), r.y(), r.width(), r.height(),
                                  0, 0, WhitePixel(dpy, DefaultScreen(dpy)));
    }
    ~RawWindow()
    {
        // Without the round trip the destroy request could sit in Xlib's buffer, and the window
        // would still be there for other connections when the next case lists them.
        XDestroyWindow(m_dpy, m_w);
        XSync(m_dpy, False);
    }
    void setLegacyName(const char* name) { XStoreName(m_dpy, m_w, name); }
    void setUtf8Name(const QByteArray& name)
    {
        // With format 8 the length counts bytes, not characters, and leaves out the terminating
        // zero. An empty name still creates the property, with no data in it, which is a different
        // case from never calling this method.
        XChangeProperty(m_dpy, m_w, XInternAtom(m_dpy, "_NET_WM_NAME", False),
                        XInternAtom(m_dpy, "UTF8_STRING", False), 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(name.constData()), name.size());
    }
    void map()
    {
        // XSync gets the request to the server, but under a window manager mapping is redirected
        // to that manager and finishes later. The callers therefore poll before they look at the
        // window.
        XMapWindow(m_dpy, m_w);
        XSync(m_dpy, False);
    }
    quint64 id() const { return m_w; }

private:
    Display* m_dpy;
    Window m_w;
};

// Asks for a new list on every call, which is what lets the QTRY macros poll it.
bool listed(quint64 id)
{
    return findById(winquery::listVisibleWindows(), id) != nullptr;
}

}  // namespace

// The slots run in the order declared here, between initTestCase() and cleanupTestCase(), and
// titleSources_data() feeds titleSources(). Each case makes its own windows as locals, so they are
// gone before the next case starts and before the shared connection is closed.
class TestWinQuery : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void listAgreesWithWmctrl();
    void foregroundAgreesWithXprop();
    void titleSources_data();
    void titleSources();
    void unmappedWindowNotListed();
    void foregroundWithoutTitleKeepsHandle();
    void windowInfoLookups();
    void controlOperationsAnswerFalse();
    void topmostFirstFollowsStacking();
    void deviceRectsAndLogicalMapping();
    void noDisplayGivesEmptyAnswers();

private:
    // The test's own connection, used for RawWindow. The winquery calls are not given it.
    Display* m_dpy = nullptr;
};

void TestWinQuery::initTestCase()
{
    QVERIFY2(qEnvironmentVariableIsSet("DISPLAY"), "needs the X session");
    m_dpy = XOpenDisplay(nullptr);
    QVERIFY(m_dpy);
    QVERIFY2(!runText("xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"}).contains("not found"),
             "needs a window manager");
}

void TestWinQuery::cleanupTestCase()
{
    // Still null when initTestCase() stopped before a connection was opened, and XCloseDisplay()
    // must not get a null pointer.
    if (m_dpy)
        XCloseDisplay(m_dpy);
}

void TestWinQuery::listAgreesWithWmctrl()
{
    ClientWindow a("wq-alpha", QRect(100, 150, 300, 120));
    ClientWindow b("wq-beta", QRect(600, 300, 260, 140));
    QVERIFY(a.id() && b.id());
    // Placed by xdotool after mapping, as a user would drag it.
    runText("xdotool", {"windowmove", "--sync", QString::number(b.id()), "820", "460"});

    const QList<winquery::WindowInfo> list = winquery::listVisibleWindows();
    const QList<WmctrlRow> rows = wmctrlRows();
    QVERIFY(rows.size() >= 2);
    // Serves twice: as the set of windows to compare, and for the count that the stacking list
    // must reach.
    QList<quint64> wmctrlOrder;
    for (const WmctrlRow& row : rows) {
        const winquery::WindowInfo* w = findById(list, row.id);
        QVERIFY2(w, qPrintable(QString("wmctrl lists 0x%1 (%2)").arg(row.id, 0, 16).arg(row.title)));
        QCOMPARE(w->title, row.title);
        QCOMPARE(w->rect.size(), row.rect.size());
        // Two independent checks of one corner. With a frame offset of (4, 24), a client whose
        // inside starts at (104, 174) is printed by wmctrl as (108, 198); taking the offset off
        // gives (104, 174) again, which xwininfo must report directly as well.
        QCOMPARE(w->rect.topLeft(), row.rect.topLeft() - relativeOffset(row.id));
        QCOMPARE(w->rect.topLeft(), absoluteOrigin(row.id));
        wmctrlOrder.append(row.id);
    }
    // Topmost first: the window manager's stacking list, reversed.
    QList<quint64> stackingTopFirst;
    // xprop prints the ids after a '#', separated by commas and bottom-most first. Prepending each
    // one turns the order round: "0x1, 0x2, 0x3" becomes 3, 2, 1.
    const QString stacking = runText("xprop", {"-root", "_NET_CLIENT_LIST_STACKING"});
    for (const QString& item : stacking.section('#', 1).split(',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const quint64 id = item.trimmed().toULongLong(&ok, 16);
        if (ok && wmctrlOrder.contains(id))
            stackingTopFirst.prepend(id);
    }
    // Windows that wmctrl does not list were skipped above. Equal sizes show that none of those it
    // does list is missing from the stacking property.
    QCOMPARE(stackingTopFirst.size(), wmctrlOrder.size());
    QList<quint64> ours;
    // The same filter for our list: extra windows are left out, and the order of the others is
    // kept for the comparison.
    for (const auto& w : list) {
        if (wmctrlOrder.contains(w.hwnd))
            ours.append(w.hwnd);
    }
    QCOMPARE(ours, stackingTopFirst);
    const winquery::WindowInfo* wa = findById(list, a.id());
    QVERIFY(wa);
    QCOMPARE(wa->className, QStringLiteral("Xmessage"));
    QCOMPARE(wa->pid, qint64(0));
    QVERIFY(wa->process.isEmpty());
    QVERIFY(!wa->minimized && !wa->foreground);
    // Moved window reported where it now is.
    const winquery::WindowInfo* wb = findById(list, b.id());
    QVERIFY(wb);
    QCOMPARE(wb->rect.topLeft(), absoluteOrigin(b.id()));
    // Asking for minimized windows too adds none on this platform, as unmappedWindowNotListed()
    // shows for a single window.
    QCOMPARE(winquery::listWindowsIncludingMinimized().size(), winquery::listVisibleWindows().size());
}

void TestWinQuery::foregroundAgreesWithXprop()
{
    ClientWindow a("wq-front-a", QRect(200, 200, 200, 100));
    ClientWindow b("wq-front-b", QRect(500, 200, 200, 100));
    // Going back to the first window at the end makes sure that the answer follows every change,
    // and does not just name the window created last.
    for (quint64 id : {a.id(), b.id(), a.id()}) {
        // --sync waits until the window is active. Without it the property could still name the
        // previous window when xprop reads it.
        runText("xdotool", {"windowactivate", "--sync", QString::number(id)});
        const QString xprop = runText("xprop", {"-root", "_NET_ACTIVE_WINDOW"});
        const QString hex = xprop.section('#', 1).trimmed();
        const quint64 active = hex.toULongLong(nullptr, 16);
        QCOMPARE(active, id);
        const winquery::WindowInfo fg = winquery::foregroundWindow();
        QCOMPARE(fg.hwnd, active);
        QCOMPARE(fg.title, id == a.id() ? QStringLiteral("wq-front-a") : QStringLiteral("wq-front-b"));
        QCOMPARE(fg.rect.topLeft(), absoluteOrigin(id));
        // The list marks the same window, and only it, as the foreground one.
        QStringList marked;
        for (const winquery::WindowInfo& w : winquery::listVisibleWindows())
            if (w.foreground)
                marked << QString::number(w.hwnd);
        QCOMPARE(marked, QStringList{QString::number(active)});
    }
}

// A null QByteArray means that the property is not set at all, an empty one that it is set with no
// data. The third row needs that difference: an empty UTF-8 name must count as no name and give
// way to the legacy one. The last row has neither, and such a window must stay out of the list.
void TestWinQuery::titleSources_data()
{
    QTest::addColumn<QByteArray>("utf8");
    QTest::addColumn<QByteArray>("legacy");
    QTest::addColumn<bool>("listed");
    QTest::addColumn<QString>("title");
    QTest::newRow("utf8 wins") << QByteArray("Überschrift 标题") << QByteArray("legacy") << true
                               << QString::fromUtf8("Überschrift 标题");
    QTest::newRow("legacy only") << QByteArray() << QByteArray("old-style name") << true
                                 << QStringLiteral("old-style name");
    QTest::newRow("empty utf8, legacy") << QByteArray("") << QByteArray("fallback name") << true
                                        << QStringLiteral("fallback name");
    QTest::newRow("no name") << QByteArray() << QByteArray() << false << QString();
}

void TestWinQuery::titleSources()
{
    QFETCH(QByteArray, utf8);
    QFETCH(QByteArray, legacy);
    QFETCH(bool, listed);
    QFETCH(QString, title);
    RawWindow w(m_dpy, QRect(300, 300, 150, 90));
    // isNull() and not isEmpty(), or the row with the empty UTF-8 name would never set the
    // property.
    if (!utf8.isNull())
        w.setUtf8Name(utf8);
    if (!legacy.isNull())
        w.setLegacyName(legacy.constData());
    w.map();
    if (listed) {
        // The "::" reaches the helper function, because the fetched column of the same name hides
        // it here.
        QTRY_VERIFY_WITH_TIMEOUT(::listed(w.id()), test::windowWaitMs());
        const winquery::WindowInfo info = winquery::windowInfo(w.id());
        QCOMPARE(info.title, title);
        QCOMPARE(info.rect.size(), QSize(150, 90));
        QVERIFY(info.className.isEmpty());  // no class hint set
    } else {
        // Wait until the window manager manages it, then check it stays out.
        QTRY_VERIFY_WITH_TIMEOUT(runText("xprop", {"-root", "_NET_CLIENT_LIST"}).contains(QString::number(w.id(), 16)),
                                 test::windowWaitMs());
        QVERIFY(!::listed(w.id()));
    }
}

// Minimizing takes the window off the screen by unmapping it. From then on it is in neither list,
// and a direct lookup answers with handle 0, just as for an id that does not exist.
void TestWinQuery::unmappedWindowNotListed()
{
    ClientWindow a("wq-iconic", QRect(250, 250, 200, 100));
    QVERIFY(listed(a.id()));
    runText("xdotool", {"windowminimize", "--sync", QString::number(a.id())});
    QTRY_VERIFY_WITH_TIMEOUT(!listed(a.id()), test::windowWaitMs());
    QVERIFY(!findById(winquery::listWindowsIncludingMinimized(), a.id()));
    QCOMPARE(winquery::windowInfo(a.id()).hwnd, quint64(0));
}

// The list drops a window without a name, but foregroundWindow() still has to give its handle,
// with title and rectangle left empty. So hwnd alone tells whether there is a foreground window; a
// null rectangle does not mean that there is none.
void TestWinQuery::foregroundWithoutTitleKeepsHandle()
{
    RawWindow w(m_dpy, QRect(400, 400, 120, 80));
    w.map();
    // xprop prints ids in hex, so the id is searched for as bare hex digits: 0x1400003 is found as
    // "1400003". Activation has to wait for this, since it is the window manager that carries it
    // out.
    QTRY_VERIFY_WITH_TIMEOUT(runText("xprop", {"-root", "_NET_CLIENT_LIST"}).contains(QString::number(w.id(), 16)),
                             test::windowWaitMs());
    runText("xdotool", {"windowactivate", "--sync", QString::number(w.id())});
    const winquery::WindowInfo fg = winquery::foregroundWindow();
    QCOMPARE(fg.hwnd, w.id());
    QVERIFY(fg.title.isEmpty());
    QVERIFY(fg.rect.isNull());
}

void TestWinQuery::windowInfoLookups()
{
    ClientWindow a("wq-lookup", QRect(120, 420, 220, 110));
    const winquery::WindowInfo none = winquery::windowInfo(0);
    QCOMPARE(none.hwnd, quint64(0));
    QVERIFY(none.title.isEmpty() && none.rect.isNull());
    const winquery::WindowInfo info = winquery::windowInfo(a.id());
    QCOMPARE(info.hwnd, a.id());
    QCOMPARE(info.title, QStringLiteral("wq-lookup"));
    // An id that no window is expected to have. Xlib's default handler ends the process on a
    // BadWindow error, so a lookup that asks the server about such an id must handle the error
    // itself to return at all.
    QCOMPARE(winquery::windowInfo(0x7ffffff0).hwnd, quint64(0));
}

// On this platform the control calls must all answer false and leave the window alone. The
// rectangle taken before them would show a move or resize that happened in spite of the answer.
void TestWinQuery::controlOperationsAnswerFalse()
{
    ClientWindow a("wq-control", QRect(120, 120, 220, 110));
    const QRect before = winquery::windowInfo(a.id()).rect;
    QVERIFY(!winquery::maximizeWindow(a.id()));
    QVERIFY(!winquery::minimizeWindow(a.id()));
    QVERIFY(!winquery::restoreWindow(a.id()));
    QVERIFY(!winquery::closeWindow(a.id()));
    QVERIFY(!winquery::setWindowTopmost(a.id(), true));
    QVERIFY(!winquery::moveResizeWindow(a.id(), QRect(0, 0, 50, 50)));
    QVERIFY(!winquery::activateWindow(a.id()));
    QCOMPARE(winquery::windowInfo(a.id()).rect, before);
}

void TestWinQuery::topmostFirstFollowsStacking()
{
    ClientWindow a("wq-stack-a", QRect(300, 300, 300, 200));
    ClientWindow b("wq-stack-b", QRect(350, 350, 300, 200));
    QVERIFY(a.id() && b.id());
    // Each window gets its turn on top, so the order cannot be right merely because the second one
    // was created later.
    for (quint64 top : {a.id(), b.id()}) {
        const quint64 below = top == a.id() ? b.id() : a.id();
        runText("xdotool", {"windowactivate", "--sync", QString::number(top)});
        // Activating a window need not raise it, so that is asked for separately. This call does
        // not wait, hence the polling below.
        runText("xdotool", {"windowraise", QString::number(top)});
        QTRY_VERIFY_WITH_TIMEOUT(indexOf(winquery::listVisibleWindowsTopmostFirst(), top)
                                     < indexOf(winquery::listVisibleWindowsTopmostFirst(), below),
                                 test::windowWaitMs());
        // The capture overlay's snapping list is topmost first as well, so the
        // first window holding a point is the one the user sees there.
        const auto visible = ScreenCaptureService::instance().listVisibleWindows();
        int firstHit = -1;
        // As requested, the windows share x 350 to 599 and y 350 to 499. The point lies well
        // inside that area, which leaves room for the shift that the window manager's frames may
        // cause.
        const QPoint overlap(500, 420);
        for (int i = 0; i < visible.size(); ++i) {
            // Other windows holding the point are passed over, since only the order of these two
            // is under test.
            if (visible[i].rect.contains(overlap) && (visible[i].handle == a.id() || visible[i].handle == b.id())) {
                firstHit = i;
                break;
            }
        }
        QVERIFY(firstHit >= 0);
        QCOMPARE(visible[firstHit].handle, top);
    }
}

void TestWinQuery::deviceRectsAndLogicalMapping()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    QVERIFY(screen);
    const qreal ratio = screen->devicePixelRatio();
    if (qEnvironmentVariableIntValue("QT_SCALE_FACTOR") == 2)
        QCOMPARE(ratio, 2.0);

    // A window of ours placed in logical units: X reports it in device pixels.
    QWidget w;
    w.setWindowTitle("wq-scaled");
    w.setGeometry(200, 150, 300, 200);
    w.show();
    QVERIFY(test::waitExposed(&w));
    const quint64 id = w.winId();
    QTRY_VERIFY_WITH_TIMEOUT(listed(id), test::windowWaitMs());
    const winquery::WindowInfo info = winquery::windowInfo(id);
    const QPoint abs = absoluteOrigin(id);
    QCOMPARE(info.rect.topLeft(), abs);
    // At ratio 2 the 300x200 widget must be reported as 600x400. The position is compared with
    // xwininfo and not with (200, 150), because the window manager may shift the window for its
    // frame.
    QCOMPARE(info.rect.size(), QSize(qRound(300 * ratio), qRound(200 * ratio)));

    // The capture overlay's list passes them on unchanged (no second scaling).
    bool found = false;
    for (const auto& v : ScreenCaptureService::instance().listVisibleWindows()) {
        if (v.handle == id) {
            QCOMPARE(v.rect, info.rect);
            found = true;
        }
    }
    // Without the flag a list that lacks the window would pass, as the comparison in the loop
    // would never run.
    QVERIFY(found);

    // Device to logical lands on the widget's own logical geometry, and back.
    const QRect logical = winquery::physicalRectToLogical(id, info.rect);
    // At ratio 2 a device rectangle of 600x400 at (400, 300) becomes 300x200 at (200, 150), and
    // that corner maps back to (400, 300).
    QCOMPARE(logical.size(), w.geometry().size());
    QCOMPARE(logical.topLeft(), w.mapToGlobal(QPoint(0, 0)));
    QCOMPARE(winquery::logicalToPhysical(logical.topLeft()), info.rect.topLeft());
    QCOMPARE(winquery::logicalToPhysical(QPoint(0, 0)), QPoint(0, 0));
    QCOMPARE(winquery::logicalToPhysical(QPoint(10, 20)), QPoint(qRound(10 * ratio), qRound(20 * ratio)));
    // With no window and a null rectangle there is nothing to convert, and the null rectangle must
    // come back as it went in.
    QCOMPARE(winquery::physicalRectToLogical(0, QRect()), QRect());
}

void TestWinQuery::noDisplayGivesEmptyAnswers()
{
    const QByteArray saved = qgetenv("DISPLAY");
    qunsetenv("DISPLAY");
    // Both calls try to open the display and warn when that fails, so the message is announced
    // once before each. An announced message that never comes fails the test.
    QTest::ignoreMessage(QtWarningMsg, "winquery: XOpenDisplay failed (no X11 display)");
    const auto list = winquery::listVisibleWindows();
    QTest::ignoreMessage(QtWarningMsg, "winquery: XOpenDisplay failed (no X11 display)");
    const auto fg = winquery::foregroundWindow();
    // Put back before the checks, because a failing QVERIFY returns at once and would leave the
    // process without DISPLAY.
    qputenv("DISPLAY", saved);
    QVERIFY(list.isEmpty());
    QCOMPARE(fg.hwnd, quint64(0));
}

TESSARY_PRIVATE_DISPLAY_TEST_MAIN(TestWinQuery, true)
#include "tst_winquery.moc"
