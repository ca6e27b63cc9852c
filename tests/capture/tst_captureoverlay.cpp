// The capture overlay driven by QTest mouse and key events over a fixed
// snapshot and a fixed window list: construction and coordinate mapping, the
// selection state machine as (input sequence) → (state, selection) tables,
// snapping, the key table, painting read back from the widget, composition
// and the one result each overlay hands over.

#include "annotate/tool.h"
#include "annotate/tooltable.h"
#include "capture/captureoverlay.h"
#include "capture/cheatsheetdialog.h"
#include "core/configmanager.h"
#include "capture/floatingtoolbar.h"
#include "tests/capture/overlaytest.h"
#include "tests/support/testenv.h"
#include "tests/support/windowwait.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QPointer>
#include <QWindow>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QScreen>
#include <QSignalSpy>
#include <QToolButton>
#include <QWheelEvent>

using namespace tessary;
using test::kH;
using test::kW;
using Mode = CaptureOverlay::DragMode;

// Feeds scripted mouse and key input to real overlay widgets and compares their state, selection,
// pixels and signals with expected values. A generated picture goes through snapshot() into the
// overlay, WindowList supplies the windows it may snap to, and drive() plays the input. Most tests
// get a shown overlay from makeOverlay(); those that need large, scaled or several screens build
// one themselves and leave it hidden. Each overlay ends by an explicit delete or by its own close.
// The window source and the ConfigManager settings are shared by the whole process, so tests that
// change them put them back.
Q_DECLARE_METATYPE(CaptureOverlay::DragMode)

namespace {

// A busy picture, so a mosaic or blur visibly changes it and any shift of
// pixels shows.
QPixmap patternPixmap(int w, int h, qreal dpr = 1.0)
{
    // RGB32 stores each pixel in 32 bits, which is what makes writing a scan line through a QRgb
    // pointer valid.
    QImage img(w, h, QImage::Format_RGB32);
    // The fixed seed gives the same picture on each run. Red and green repeat every 256 columns or
    // rows, so the random blue is what tells a shift by a whole period from no shift.
    QRandomGenerator rng(42);
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < w; ++x)
            line[x] = qRgb((x * 3) & 0xFF, (y * 5) & 0xFF, rng.bounded(256));
    }
    QPixmap pm = QPixmap::fromImage(img);
    // Setting the ratio adds and removes no pixels: w and h count device pixels, and a
    // 400-pixel-wide picture at ratio 2 covers 200 logical pixels.
    pm.setDevicePixelRatio(dpr);
    return pm;
}

// The ratio goes in twice, once for the snapshot and once through the lambda for its pixmap, so
// that both agree on how device pixels map to logical ones.
ScreenSnapshot snapshot(const QRect& desktop, qreal dpr = 1.0)
{
    return test::snapshotOf(desktop, dpr, [dpr](const QSize& size) { return patternPixmap(size.width(), size.height(), dpr); });
}

using Windows = QList<ScreenCaptureService::VisibleWindow>;

// Installs a fixed window list for as long as the object lives. The source is static in
// CaptureOverlay, so two of these must not overlap: the first to be destroyed would clear the
// source for both.
struct WindowList {
    explicit WindowList(const Windows& windows)
    {
        // The lambda holds its own copy of the list, so the caller's list may be a temporary.
        CaptureOverlay::setWindowSource([windows] { return windows; });
    }
    ~WindowList() { CaptureOverlay::setWindowSource({}); }
};

// A missing or unreadable part becomes 0, since value() yields an empty string and toInt() then
// returns 0: "5" parses to (5, 0).
QPoint parsePoint(const QString& s)
{
    const QStringList xy = s.split(',');
    return {xy.value(0).toInt(), xy.value(1).toInt()};
}

// Runs a small script of inputs against the overlay:
//   p x,y  left press      P x,y  Ctrl+left press    m x,y  move (with the pressed buttons)
//   r x,y  left release    h x,y  hover move         k Key / K Key (with Shift)
void drive(CaptureOverlay& o, const QString& script)
{
    // The held button is remembered for one call only. A script that goes on with a drag begun in
    // an earlier call therefore sends its moves with no button pressed, and the drag continues
    // because the overlay keeps its own state.
    Qt::MouseButtons held;
    for (const QString& step : script.split(';', Qt::SkipEmptyParts)) {
        const QStringList parts = step.trimmed().split(' ');
        const QString op = parts.value(0);
        const QString arg = parts.value(1);
        if (op == "k" || op == "K") {
            static const QHash<QString, Qt::Key> keys = {
                {"Left", Qt::Key_Left}, {"Right", Qt::Key_Right}, {"Up", Qt::Key_Up}, {"Down", Qt::Key_Down},
                {"Esc", Qt::Key_Escape}, {"Enter", Qt::Key_Return}, {"Tab", Qt::Key_Tab}};
            // A key without a name in the table is taken from its first character. Qt::Key values
            // equal the character codes for digits and capital letters, so scripts must write "k
            // R" and not "k r".
            const Qt::Key key = keys.contains(arg) ? keys.value(arg) : Qt::Key(arg.at(0).unicode());
            // The modifier comes from the case of the step letter, not of the key: "k K" is a
            // plain K, "K C" is Shift+C.
            QTest::keyClick(&o, key, op == "K" ? Qt::ShiftModifier : Qt::NoModifier);
            continue;
        }
        const QPoint pt = parsePoint(arg);
        // QTest places clicks through the window on screen; an overlay that
        // is not shown (larger than the test screen) gets the events directly.
        auto send = [&](QEvent::Type type, Qt::MouseButtons buttons, Qt::KeyboardModifiers mods) {
            // The event carries both local and global positions, as a real press would. The button
            // argument is the left one for press and release alike, while the buttons argument is
            // the state after the event, so a release passes none.
            QMouseEvent ev(type, QPointF(pt), o.mapToGlobal(QPointF(pt)), Qt::LeftButton, buttons, mods);
            QApplication::sendEvent(&o, &ev);
        };
        if (op == "p" || op == "P") {
            // Set at the press so that the following "m" steps report the left button as down,
            // until "r" clears it.
            held = Qt::LeftButton;
            const Qt::KeyboardModifiers mods = op == "P" ? Qt::ControlModifier : Qt::NoModifier;
            if (o.isVisible())
                QTest::mousePress(&o, Qt::LeftButton, mods, pt);
            else
                send(QEvent::MouseButtonPress, Qt::LeftButton, mods);
        } else if (op == "r") {
            held = {};
            if (o.isVisible())
                QTest::mouseRelease(&o, Qt::LeftButton, Qt::NoModifier, pt);
            else
                send(QEvent::MouseButtonRelease, Qt::NoButton, Qt::NoModifier);
        } else if (op == "m" || op == "h") {
            // Moves are built by hand even for a visible overlay, because QTest::mouseMove has no
            // parameter for the buttons. That is also the whole difference between "m" and "h": a
            // hover move reports no button even while one is held.
            QMouseEvent ev(QEvent::MouseMove, QPointF(pt), o.mapToGlobal(QPointF(pt)), Qt::NoButton,
                           op == "h" ? Qt::NoButton : held, Qt::NoModifier);
            QApplication::sendEvent(&o, &ev);
        }
    }
}

// Renders the whole widget for each call, so a test that reads several pixels of one state does
// better to grab once. Widget and image coordinates agree only at a device pixel ratio of 1.
QColor pixelAt(CaptureOverlay& o, const QPoint& p)
{
    return o.grab().toImage().pixelColor(p);
}

}  // namespace

// QTest runs each private slot as a test, once for each row of the matching _data slot, and calls
// init() before every run. A failed check returns from the test at once, so what follows it, the
// delete included, does not run.
class TestCaptureOverlay : public QObject {
    Q_OBJECT

    // A shown overlay over one 800 × 600 screen at desktop `origin`.
    CaptureOverlay* makeOverlay(const Windows& windows = {}, const QPoint& origin = {0, 0})
    {
        // The list is cleared again when this function returns, while the overlay lives on. The
        // windows must therefore be read during construction or show(); an overlay that asked for
        // them later would find none.
        WindowList list(windows);
        auto* o = new CaptureOverlay({snapshot(QRect(origin, QSize(kW, kH)))});
        o->show();
        return o;
    }

private Q_SLOTS:
    void init()
    {
        // A skip in init() skips the test about to run, so on any other platform each test is
        // reported as skipped instead of failing on window behaviour it cannot get there.
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs the X server");
    }

    void freshOverlay()
    {
        // A QPointer turns null when the overlay is destroyed. As the overlay deletes itself on
        // close, this lets the tests tell a living one from one that is gone, and makes a later
        // delete of a null pointer harmless.
        QPointer<CaptureOverlay> o = makeOverlay();
        QVERIFY(o->windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(o->windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(o->testAttribute(Qt::WA_DeleteOnClose));
        QCOMPARE(o->geometry(), QRect(0, 0, kW, kH));
        // A new tool needs this count and the list below changed together. The order matters
        // beyond looks: digit keys and Tab choose tools by their place in it, as the key table
        // further down expects.
        QCOMPARE(o->tools().size(), 12);
        QStringList ids;
        for (Tool* t : o->tools())
            ids << t->id();
        // The tool table's order, which the toolbar shows too.
        QCOMPARE(ids, (QStringList{"rect", "ellipse", "arrow", "line", "pencil", "text", "mosaic", "blur",
                                   "counter", "stamp", "highlighter", "callout"}));
        // The overlay's tools must also match the shared tool table, so a tool added to one place
        // only fails here.
        QCOMPARE(ids, toolIds(ToolSurface::Capture));
        QVERIFY(!o->isToolArmed());
        QVERIFY(o->toolbar()->isHidden());
        QVERIFY(o->selection().isNull());
        QCOMPARE(o->state(), Mode::Idle);
        // With no windows the screen itself is the one snap candidate.
        QCOMPARE(o->hover().snapRects(), QList<QRect>{QRect(0, 0, kW, kH)});
        delete o;
    }

    void windowCandidates_data()
    {
        QTest::addColumn<QRect>("native");
        QTest::addColumn<QRect>("local");
        // The inset takes 2 px left, 1 top, 2 right and 2 bottom. A 6 px wide window would keep
        // only 2 px, so it is left as it is; at 8 × 8 the inset applies and leaves 4 × 5.
        QTest::newRow("thin kept whole") << QRect(10, 10, 6, 50) << QRect(10, 10, 6, 50);
        QTest::newRow("8x8 shrunk") << QRect(10, 10, 8, 8) << QRect(12, 11, 4, 5);
        // The window is cut to the screen first and inset after: 700 to 799 by 500 to 599 is 100 ×
        // 100, which the inset makes 96 × 97 at (702, 501). The other order would leave 98 × 99.
        QTest::newRow("straddling, only our part") << QRect(700, 500, 300, 300) << QRect(702, 501, 96, 97);
        QTest::newRow("off the screen") << QRect(900, 0, 50, 50) << QRect();
    }
    void windowCandidates()
    {
        QFETCH(QRect, native);
        QFETCH(QRect, local);
        QPointer<CaptureOverlay> o = makeOverlay({{7, native}});
        // A null rectangle in the table stands for a window that must not be listed at all.
        if (local.isNull()) {
            QVERIFY(o->hover().windows().isEmpty());
        } else {
            QCOMPARE(o->hover().windows().size(), 1);
            QCOMPARE(o->hover().windows().first().first, quint64(7));
            QCOMPARE(o->hover().windows().first().second, local);
            QCOMPARE(o->hover().snapRects().first(), local);
        }
        // The screen closes the candidate list, after the windows, whether or not a window was
        // kept.
        QCOMPARE(o->hover().snapRects().last(), QRect(0, 0, kW, kH));
        delete o;
    }

    void coordinateMapping()
    {
        // Ratio 2: native (200,100)-(599,299) is local (100,50) 200 × 100.
        auto* o2 = new CaptureOverlay({snapshot(QRect(0, 0, 400, 300), 2.0)});
        // A QRect built from two corners includes both: 200 to 599 is 400 device pixels and so 200
        // logical ones at ratio 2.
        QCOMPARE(o2->physicalRectToWidgetLocal(QRect(QPoint(200, 100), QPoint(599, 299))), QRect(100, 50, 200, 100));
        // A rectangle whose right and bottom lie before its left and top is empty, and it maps to
        // a null rectangle instead of a small one at (2, 2).
        QCOMPARE(o2->physicalRectToWidgetLocal(QRect(QPoint(5, 5), QPoint(4, 4))), QRect());
        delete o2;

        auto* o = new CaptureOverlay({snapshot(QRect(1920, 0, 640, 480))});
        QCOMPARE(o->geometry(), QRect(1920, 0, 640, 480));
        // Screen geometry is kept relative to the overlay, so a screen at desktop x 1920 starts at
        // 0 here. Going back to the desktop adds the origin again, as in 10 + 1920 = 1930 below.
        QCOMPARE(o->screens().first().geometry, QRect(0, 0, 640, 480));
        QCOMPARE(o->widgetRectToDesktopGlobal(QRect(10, 20, 30, 40)), QRect(1930, 20, 30, 40));
        // 639 is the last column of a 640-wide screen and 640 already lies outside.
        QVERIFY(o->screenForWidgetPoint(QPoint(639, 10)));
        QVERIFY(!o->screenForWidgetPoint(QPoint(640, 10)));
        delete o;
    }

    void hasSelectionNeedsThreeByThree_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<bool>("has");
        // Both end pixels count, so 100 to 101 is 2 wide. One short side is enough to make the
        // drag a click, even with 101 rows.
        QTest::newRow("2 wide is a click") << "p 100,100; m 101,200; r 101,200" << false;
        QTest::newRow("3 x 3") << "p 100,100; m 102,102; r 102,102" << true;
    }
    void hasSelectionNeedsThreeByThree()
    {
        QFETCH(QString, script);
        QFETCH(bool, has);
        QPointer<CaptureOverlay> o = makeOverlay();
        drive(*o, script);
        QCOMPARE(o->hasSelection(), has);
        delete o;
    }

    // (state, input) → (state, selection), on a screen with one window at
    // local (52,41)-(247,237) after the 2/1/2/2 inset.
    void stateMachine_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<Mode>("state");
        QTest::addColumn<QRect>("selection");
        QTest::addColumn<bool>("toolbarShown");

        // Rows without an "r" step look at the overlay in the middle of a drag. The toolbar is
        // expected once a selection is settled and during drawing, but not while selecting, moving
        // or resizing.
        QTest::newRow("drag out") << "p 300,300; m 400,350; r 400,350" << Mode::Idle
                                  << QRect(QPoint(300, 300), QPoint(400, 350)) << true;
        QTest::newRow("drag backwards normalizes") << "p 400,350; m 300,300; r 300,300" << Mode::Idle
                                                   << QRect(QPoint(300, 300), QPoint(400, 350)) << true;
        QTest::newRow("while dragging") << "p 300,300; m 400,350" << Mode::Selecting
                                        << QRect(QPoint(300, 300), QPoint(400, 350)) << false;
        // No hover move comes first, so there is no window under the pointer to pick, and the 2 px
        // wide drag leaves no selection.
        QTest::newRow("click without hover clears") << "p 500,500; m 501,560; r 501,560" << Mode::Idle << QRect()
                                                    << false;
        // The hover move is needed: it makes the window the hovered one, and the click then takes
        // its inset rectangle instead of clearing.
        QTest::newRow("click on hovered window picks it") << "h 100,100; p 100,100; r 100,100" << Mode::Idle
                                                          << QRect(QPoint(52, 41), QPoint(247, 237)) << true;
        // The window's right edge is at 247. A press at 255 is 8 px away and snaps to it; the next
        // row presses at 256, 9 px away, and stays there.
        QTest::newRow("snap left edge at 8") << "p 255,300; m 400,350; r 400,350" << Mode::Idle
                                             << QRect(QPoint(247, 300), QPoint(400, 350)) << true;
        QTest::newRow("no snap at 9") << "p 256,300; m 400,350; r 400,350" << Mode::Idle
                                      << QRect(QPoint(256, 300), QPoint(400, 350)) << true;
        // Both ends snap on their own axis: 795 and 595 each lie 4 px from the last column 799 and
        // the last row 599.
        QTest::newRow("snap to screen edge") << "p 300,300; m 795,595; r 795,595" << Mode::Idle
                                             << QRect(QPoint(300, 300), QPoint(799, 599)) << true;
        // The selection shifts by the pointer's travel from the press, here (10, 20), and keeps
        // its size. The grabbed point does not jump to a corner or to the centre.
        QTest::newRow("move by ctrl drag") << "p 300,300; m 400,400; r 400,400; P 350,350; m 360,370; r 360,370"
                                           << Mode::Idle << QRect(QPoint(310, 320), QPoint(410, 420)) << true;
        QTest::newRow("move by plain drag inside") << "p 300,300; m 400,400; r 400,400; p 350,350; m 340,330"
                                                   << Mode::Moving << QRect(QPoint(290, 280), QPoint(390, 380))
                                                   << false;
        // A travel of -350 would put the left edge at -50. The move is held at 0 and the width of
        // 101 is kept, so the right edge ends at 100.
        QTest::newRow("move stops at left edge") << "p 300,300; m 400,400; r 400,400; P 350,350; m 0,350; r 0,350"
                                                 << Mode::Idle << QRect(QPoint(0, 300), QPoint(100, 400)) << true;
        QTest::newRow("move stops at bottom right")
            << "p 300,300; m 400,400; r 400,400; P 350,350; m 900,900; r 900,900" << Mode::Idle
            << QRect(QPoint(699, 499), QPoint(799, 599)) << true;
        QTest::newRow("resize bottom right") << "p 300,300; m 400,400; r 400,400; p 400,400; m 450,480; r 450,480"
                                             << Mode::Idle << QRect(QPoint(300, 300), QPoint(450, 480)) << true;
        // The press is 5 px below the edge, yet the top ends at 330, where the pointer is, and not
        // at 325: a resized edge follows the pointer without keeping the grab offset.
        QTest::newRow("resize top handle") << "p 300,300; m 400,400; r 400,400; p 355,305; m 355,330" << Mode::Resizing
                                           << QRect(QPoint(300, 330), QPoint(400, 400)) << false;
        // The right edge at 400 stays fixed while the left one goes to 500. The result is
        // normalized, so the old right edge becomes the new left one and the rectangle never has a
        // negative width.
        QTest::newRow("left handle past the right flips")
            << "p 300,300; m 400,400; r 400,400; p 300,350; m 500,350; r 500,350" << Mode::Idle
            << QRect(QPoint(400, 300), QPoint(500, 400)) << true;
        QTest::newRow("press outside starts anew") << "p 300,300; m 400,400; r 400,400; p 600,500; m 650,560"
                                                   << Mode::Selecting << QRect(QPoint(600, 500), QPoint(650, 560))
                                                   << false;
        // An arrow key moves by 1 px and with Shift by 10, which the next row shows by going from
        // 300 to 290.
        QTest::newRow("nudge right") << "p 300,300; m 400,400; r 400,400; k Right" << Mode::Idle
                                     << QRect(QPoint(301, 300), QPoint(401, 400)) << true;
        QTest::newRow("nudge up with shift") << "p 300,300; m 400,400; r 400,400; K Up" << Mode::Idle
                                             << QRect(QPoint(300, 290), QPoint(400, 390)) << true;
        // The left edge goes from 15 to 5 and then stops at 0 instead of -5, with the width of 86
        // kept. The drag starts at 15 because a start within 8 px would snap to the screen edge.
        QTest::newRow("nudge kept inside") << "p 15,300; m 100,400; r 100,400; K Left; K Left" << Mode::Idle
                                           << QRect(QPoint(0, 300), QPoint(85, 400)) << true;
        QTest::newRow("arrow without selection") << "k Left" << Mode::Idle << QRect() << false;
        // The same press inside the selection that would move it begins a stroke once a tool is
        // armed. The selection stays put and the toolbar stays visible.
        QTest::newRow("arming a tool draws instead of moving")
            << "p 300,300; m 400,400; r 400,400; k R; p 320,320; m 360,360" << Mode::Drawing
            << QRect(QPoint(300, 300), QPoint(400, 400)) << true;
        QTest::newRow("stroke ends idle") << "p 300,300; m 400,400; r 400,400; k R; p 320,320; m 360,360; r 360,360"
                                          << Mode::Idle << QRect(QPoint(300, 300), QPoint(400, 400)) << true;
        // Ctrl takes precedence over the armed tool, which leaves a way to move the selection
        // without disarming.
        QTest::newRow("ctrl drag moves while armed")
            << "p 300,300; m 400,400; r 400,400; k R; P 350,350; m 360,350" << Mode::Moving
            << QRect(QPoint(310, 300), QPoint(410, 400)) << false;
    }
    void stateMachine()
    {
        QFETCH(QString, script);
        QFETCH(Mode, state);
        QFETCH(QRect, selection);
        QFETCH(bool, toolbarShown);
        QPointer<CaptureOverlay> o = makeOverlay({{11, QRect(50, 40, 200, 200)}});
        drive(*o, script);
        QVERIFY(o);
        QCOMPARE(o->state(), state);
        // The state and the selection are read after the last step only, so what happens on the
        // way shows just in rows that stop there.
        QCOMPARE(o->selection(), selection);
        QCOMPARE(o->toolbar()->isVisible(), toolbarShown);
        delete o;
    }

    void handleHitTest_data()
    {
        QTest::addColumn<QPoint>("point");
        // Handles travel through the table as int, as DragMode is the enum declared as a metatype
        // at the top.
        QTest::addColumn<int>("handle");
        // A handle reaches 10 px from its centre on both axes, outside the selection as well as
        // inside. The next row is 11 px away along the top edge: too far from the corner and much
        // too far from the middle handle near 49.
        QTest::newRow("corner reach") << QPoint(10, -10) << int(CaptureOverlay::Handle::TopLeft);
        QTest::newRow("between handles") << QPoint(11, 0) << int(CaptureOverlay::Handle::NoHandle);
        QTest::newRow("top") << QPoint(45, 5) << int(CaptureOverlay::Handle::Top);
        QTest::newRow("bottom right") << QPoint(99, 99) << int(CaptureOverlay::Handle::BottomRight);
        QTest::newRow("left middle") << QPoint(-3, 49) << int(CaptureOverlay::Handle::Left);
    }
    void handleHitTest()
    {
        QFETCH(QPoint, point);
        QFETCH(int, handle);
        QPointer<CaptureOverlay> o = makeOverlay();
        // Selection (100,100)-(199,199); the table's points are relative to it.
        drive(*o, "p 100,100; m 199,199; r 199,199");
        QCOMPARE(o->selection(), QRect(100, 100, 100, 100));
        QCOMPARE(int(o->hitTestHandle(point + QPoint(100, 100))), handle);
        delete o;
    }

    // Each axis snaps on its own: neither window reaches the press at y 200 (the first ends at
    // 117, the second starts at 301), yet their left edges still attract it. Both are 5 px away,
    // so the list order decides, and 95 wins over 105.
    void snappingTiesGoToTheFirstCandidate()
    {
        // Two windows whose left edges lie 5 px on either side of the press.
        QPointer<CaptureOverlay> o =
            makeOverlay({{1, QRect(93, 20, 100, 100)}, {2, QRect(103, 300, 100, 100)}});
        // Local lefts after the inset: 95 and 105; the press at 100 ties.
        drive(*o, "p 100,200; m 150,250; r 150,250");
        QCOMPARE(o->selection().left(), 95);
        delete o;
    }

    // The window under the pointer is the topmost one holding it: the list
    // runs topmost first, and a window below that also holds the point loses.
    void hoverPicksTopmostWindow()
    {
        QPointer<CaptureOverlay> o =
            makeOverlay({{1, QRect(100, 100, 100, 100)}, {2, QRect(50, 50, 400, 400)}});
        drive(*o, "h 150,150");
        // (150, 150) lies in both windows, and the smaller one wins because it comes first in the
        // list, not because of its size. (60, 60) lies only in the second.
        QCOMPARE(o->hover().rect(), QRect(QPoint(102, 101), QPoint(197, 197)));
        drive(*o, "h 60,60");
        QCOMPARE(o->hover().rect(), QRect(QPoint(52, 51), QPoint(447, 447)));
        // Outside every window the screen is offered.
        drive(*o, "h 700,550");
        QCOMPARE(o->hover().rect(), QRect(0, 0, kW, kH));
        delete o;
    }

    // Element answers nest candidates inside the hovered window; the wheel
    // steps inwards (negative) and back outwards, stopping at both ends.
    void wheelWalksTheHoverChain()
    {
        QPointer<CaptureOverlay> o = makeOverlay({{5, QRect(100, 100, 600, 400)}});
        drive(*o, "h 250,250");
        const QRect window(QPoint(102, 101), QPoint(697, 497));
        QCOMPARE(o->hover().rect(), window);
        // The last rectangle does not hold the pointer at (250, 250) and lies outside the window,
        // so it must be dropped from the chain.
        const QList<QRect> elements = {QRect(200, 200, 150, 150), QRect(150, 150, 400, 300), QRect(10, 10, 50, 50)};
        // The answer is handed in by slot name, in place of a lookup of real elements. The id 5
        // has to be that of the hovered window for the answer to belong to it.
        QVERIFY(QMetaObject::invokeMethod(o.data(), "onWindowElementsReady", Q_ARG(quint64, 5),
                                          Q_ARG(QList<QRect>, elements)));
        // The chain runs from the innermost element to the window. The window stays chosen when
        // the answer arrives, so the frame does not jump until the wheel is turned.
        QCOMPARE(o->hover().chain(), (QList<QRect>{QRect(200, 200, 150, 150), QRect(150, 150, 400, 300), window}));
        QCOMPARE(o->hover().rect(), window);
        auto wheel = [&](int dy) {
            // The turn goes in as the angle delta, 120 for one notch of a usual wheel, and the
            // pixel delta is left empty.
            QWheelEvent ev(QPointF(250, 250), o->mapToGlobal(QPointF(250, 250)), QPoint(), QPoint(0, dy),
                           Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(o.data(), &ev);
        };
        wheel(120);
        QCOMPARE(o->hover().rect(), window);
        wheel(-120);
        QCOMPARE(o->hover().rect(), QRect(150, 150, 400, 300));
        wheel(-120);
        // One step more than the chain has: the choice stays on the innermost element and does not
        // wrap to the window.
        wheel(-120);
        QCOMPARE(o->hover().rect(), QRect(200, 200, 150, 150));
        // The wheel's choice survives moves within the window; a click takes it.
        drive(*o, "h 260,260; p 260,260; r 260,260");
        QCOMPARE(o->selection(), QRect(200, 200, 150, 150));
        delete o;
    }

    void keysArmTools_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("tool");
        // Digits count from 1 in the tool order, so 9 is the ninth tool, counter, and 5 the fifth,
        // pencil. The letters belong to the tools and do not depend on the order.
        QTest::newRow("9 is counter") << "k 9" << "counter";
        QTest::newRow("5 is pencil") << "k 5" << "pencil";
        QTest::newRow("K is stamp") << "k K" << "stamp";
        QTest::newRow("H is highlighter") << "k H" << "highlighter";
        QTest::newRow("G is callout") << "k G" << "callout";
        // Tab arms the tool after the active one. On a fresh overlay that is the second, ellipse,
        // as the first counts as active though it is not armed. From callout, the last, it goes
        // round to rect.
        QTest::newRow("Tab from first") << "k Tab" << "ellipse";
        QTest::newRow("Tab wraps") << "k G; k Tab" << "rect";
    }
    void keysArmTools()
    {
        QFETCH(QString, keys);
        QFETCH(QString, tool);
        QPointer<CaptureOverlay> o = makeOverlay();
        drive(*o, keys);
        QVERIFY(o->isToolArmed());
        QCOMPARE(o->tools().at(o->activeTool())->id(), tool);
        delete o;
    }

    // The toolbar sits centred under the selection, above it when there is
    // no room below, inside at the bottom when there is room on neither side.
    void toolbarPlacement_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("where");
        // The selection ends at 200 and leaves plenty of room below. In the next row it ends at
        // 580, too near the last row 599; in the third it also starts at 20, so neither side has
        // room.
        QTest::newRow("below") << "p 300,100; m 500,200; r 500,200" << "below";
        QTest::newRow("above") << "p 300,400; m 500,580; r 500,580" << "above";
        QTest::newRow("inside") << "p 300,20; m 500,585; r 500,585" << "inside";
    }
    void toolbarPlacement()
    {
        QFETCH(QString, script);
        QFETCH(QString, where);
        QPointer<CaptureOverlay> o = makeOverlay();
        drive(*o, script);
        const QRect sel = o->selection();
        const QRect bar = o->toolbar()->geometry();
        QVERIFY(o->toolbar()->isVisible());
        QCOMPARE(bar.size(), o->toolbar()->sizeHint());
        // Centred on the selection but kept 4 px away from both sides of the screen. The outer
        // qMax comes last, so a bar too wide for the screen would still start at 4.
        const int x = qMax(4, qMin((sel.left() + sel.right()) / 2 - bar.width() / 2, kW - bar.width() - 4));
        QCOMPARE(bar.x(), x);
        if (where == "below")
            QCOMPARE(bar.y(), sel.bottom() + 8);
        else if (where == "above")
            QCOMPARE(bar.y(), sel.top() - bar.height() - 8);
        else
            QCOMPARE(bar.y(), qMax(4, sel.bottom() - bar.height() - 8));
        // The size label stays in sight: where the toolbar went above the
        // selection, over the label's place, the label moves inside.
        QFont font;
        // The label's rectangle is worked out from the metrics passed in, so its size depends on
        // the font chosen here.
        font.setFamily(QStringLiteral("Segoe UI"));
        font.setPixelSize(12);
        font.setWeight(QFont::Bold);
        const QRect label = o->selectionLabelRect(QFontMetrics(font));
        QVERIFY2(!label.intersects(bar), qPrintable(where));
        // The label moves inside for two different reasons. In the "above" row the toolbar takes
        // its place; in the "inside" row the selection starts at 20, and a label that needs 26 px
        // above the top has no room there.
        QCOMPARE(label.top() > sel.top(), where != "below");
        delete o;
    }

    // F1, the cheat sheet's key, which the sheet lists, opens it over the
    // overlay; the overlay stays with its selection, and Esc in the sheet
    // closes the sheet only. With the key unset, F1 does nothing.
    void f1OpensTheCheatSheet()
    {
        // Loads the settings first, so that the check of F1 runs on the configured key.
        ConfigManager::instance().load();
        QPointer<CaptureOverlay> o = makeOverlay();
        // The sheet's transient parent is compared with the overlay's window handle, and keys go
        // to a window, so the overlay has to be on screen before going on.
        QVERIFY(test::waitExposed(o));
        drive(*o, "p 100,100; m 300,300; r 300,300");
        QTest::keyClick(o, Qt::Key_F1);
        CheatsheetDialog* sheet = o->findChild<CheatsheetDialog*>();
        QVERIFY(sheet);
        QTRY_VERIFY(sheet->isVisible());
        QVERIFY(sheet->isWindow());
        // The transient parent ties the sheet to the overlay's window. Window managers use it to
        // keep the sheet above a parent that itself stays on top.
        QCOMPARE(sheet->windowHandle()->transientParent(), o->windowHandle());
        QVERIFY(o->isVisible());
        QCOMPARE(o->selection(), QRect(100, 100, 201, 201));
        QTest::keyClick(sheet, Qt::Key_Escape);
        // Esc hides the sheet and does not destroy it: the same pointer is used again below, when
        // the new key opens the sheet once more.
        QTRY_VERIFY(!sheet->isVisible());
        QVERIFY(o);
        QVERIFY(o->isVisible());
        // Another key for the sheet: F1 is just a key then.
        ConfigManager::instance().setCheatsheetHotkey(QKeySequence(QStringLiteral("Ctrl+F1")));
        QTest::keyClick(o, Qt::Key_F1);
        QVERIFY(!sheet->isVisible());
        QTest::keyClick(o, Qt::Key_F1, Qt::ControlModifier);
        QTRY_VERIFY(sheet->isVisible());
        // The setting outlives this overlay, so F1 has to come back before other tests use it.
        ConfigManager::instance().setCheatsheetHotkey(QKeySequence(QStringLiteral("F1")));
        delete o;
    }

    // A cheat-sheet key typed with Shift opens the sheet whether the setting
    // names the key (as the settings page records it) or the symbol the
    // shifted level types (as it once did); the press arrives as the symbol.
    void shiftedCheatKeyOpensTheSheet_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::newRow("the key") << "Ctrl+Shift+1";
        QTest::newRow("the symbol") << "Ctrl+Shift+!";
    }
    void shiftedCheatKeyOpensTheSheet()
    {
        QFETCH(QString, stored);
        ConfigManager::instance().load();
        ConfigManager::instance().setCheatsheetHotkey(QKeySequence::fromString(stored, QKeySequence::PortableText));
        // A failed check returns early, so the key is put back by a guard that runs on every way
        // out of the function.
        const auto restore = qScopeGuard(
            [] { ConfigManager::instance().setCheatsheetHotkey(QKeySequence(QStringLiteral("F1"))); });
        QPointer<CaptureOverlay> o = makeOverlay();
        QVERIFY(test::waitExposed(o));
        // On a US layout Ctrl+Shift+1 arrives as the exclamation mark with both modifiers.
        // Comparing that event with the stored sequence literally would match only the second row.
        QTest::keyClick(o, Qt::Key_Exclam, Qt::ControlModifier | Qt::ShiftModifier);
        CheatsheetDialog* sheet = o->findChild<CheatsheetDialog*>();
        QVERIFY(sheet);
        QTRY_VERIFY(sheet->isVisible());
        delete o;
    }

    void toolbarToolChoiceArmsTheOverlay()
    {
        QPointer<CaptureOverlay> o = makeOverlay();
        drive(*o, "p 100,100; m 300,300; r 300,300");
        // The toolbar names its tool buttons "tool_" plus the tool's id, while action buttons such
        // as "copy" go by the bare name. Renaming one breaks these lookups, as findChild() would
        // return null.
        o->toolbar()->findChild<QToolButton*>(QStringLiteral("tool_blur"))->click();
        QCOMPARE(o->tools().at(o->activeTool())->id(), QStringLiteral("blur"));
        QVERIFY(o->isToolArmed());
        delete o;
    }

    // Results: exactly one per overlay, then the overlay is gone.
    void results_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QByteArray>("signal");
        QTest::addColumn<QString>("button");
        // The signals are stored as SIGNAL() strings because one table column cannot hold member
        // pointers of different signatures. The text must match the declaration, since it is
        // resolved at run time.
        QTest::newRow("enter confirms") << "p 100,100; m 300,200; r 300,200; k Enter" << QByteArray(SIGNAL(confirmed(QPixmap)))
                                        << QString();
        // With no tool armed, a press and release on one spot inside the selection counts as a
        // confirmation. A press that travels moves the selection instead, as the state table
        // shows.
        QTest::newRow("click inside confirms") << "p 100,100; m 300,200; r 300,200; p 150,150; r 150,150"
                                               << QByteArray(SIGNAL(confirmed(QPixmap))) << QString();
        QTest::newRow("esc cancels") << "p 100,100; m 300,200; r 300,200; k Esc" << QByteArray(SIGNAL(cancelled()))
                                     << QString();
        // The toolbar's "confirm" button asks for copy and exit; it does not emit confirmed() as
        // Enter does.
        QTest::newRow("toolbar confirm copies") << "p 100,100; m 300,200; r 300,200"
                                                << QByteArray(SIGNAL(copyAndExitRequested(QPixmap))) << "confirm";
        QTest::newRow("toolbar copy") << "p 100,100; m 300,200; r 300,200"
                                      << QByteArray(SIGNAL(copyAndExitRequested(QPixmap))) << "copy";
        QTest::newRow("toolbar save") << "p 100,100; m 300,200; r 300,200" << QByteArray(SIGNAL(saveRequested(QPixmap)))
                                      << "save";
        QTest::newRow("toolbar pin") << "p 100,100; m 300,200; r 300,200"
                                     << QByteArray(SIGNAL(pinRequestedAt(QPixmap, QPoint))) << "pin";
        QTest::newRow("toolbar ocr") << "p 100,100; m 300,200; r 300,200" << QByteArray(SIGNAL(ocrRequested(QPixmap)))
                                     << "ocr";
        QTest::newRow("toolbar cancel") << "p 100,100; m 300,200; r 300,200" << QByteArray(SIGNAL(cancelled()))
                                        << "cancel";
        QTest::newRow("toolbar gif") << "p 100,100; m 300,200; r 300,200"
                                     << QByteArray(SIGNAL(recordRequested(QRect, QString))) << "record";
        QTest::newRow("shift c reads text") << "p 100,100; m 300,200; r 300,200; K C"
                                            << QByteArray(SIGNAL(ocrRequested(QPixmap))) << QString();
    }
    void results()
    {
        QFETCH(QString, script);
        QFETCH(QByteArray, signal);
        QFETCH(QString, button);
        QPointer<CaptureOverlay> o = makeOverlay();
        QSignalSpy spy(o.data(), signal.constData());
        // Watches confirmed() in every row, so a result that comes with an extra confirmation is
        // caught.
        QSignalSpy confirmedSpy(o.data(), &CaptureOverlay::confirmed);
        drive(*o, script);
        if (!button.isEmpty())
            o->toolbar()->findChild<QToolButton*>(button)->click();
        QCOMPARE(spy.count(), 1);
        if (signal != QByteArray(SIGNAL(confirmed(QPixmap))))
            QCOMPARE(confirmedSpy.count(), 0);
        // A second action before the deletion hands over nothing more.
        if (o) {
            // After a first result the overlay may still exist, as its deletion is only queued. In
            // the pin row this call, and in the rows that confirm the Return below, would raise
            // the count to 2 if the overlay handed over twice.
            o->pinSelection();
            QTest::keyClick(o.data(), Qt::Key_Return);
        }
        QCOMPARE(spy.count(), 1);
        // WA_DeleteOnClose deletes through a posted event, which needs an event loop to run.
        // Delivering the deferred deletions by hand makes the check that the overlay is gone
        // independent of timing.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!o);
    }

    void rightClickCancelsWhileAnnotating()
    {
        QPointer<CaptureOverlay> o = makeOverlay();
        QSignalSpy cancelled(o.data(), &CaptureOverlay::cancelled);
        // There is no release at the end, so the right press comes in the middle of a stroke. It
        // must cancel the whole capture and not just the stroke.
        drive(*o, "p 100,100; m 300,200; r 300,200; k R; p 150,150; m 200,180");
        QTest::mousePress(o.data(), Qt::RightButton, Qt::NoModifier, QPoint(200, 180));
        QCOMPARE(cancelled.count(), 1);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!o);
    }

    void pinAndRegionsInDesktopCoordinates()
    {
        {
            QPointer<CaptureOverlay> o = makeOverlay({}, QPoint(0, 0));
            o->move(0, 0);
            QSignalSpy pin(o.data(), &CaptureOverlay::pinRequestedAt);
            drive(*o, "p 100,50; m 200,150; r 200,150");
            o->pinSelection();
            QCOMPARE(pin.count(), 1);
            // The expected point is taken from the real geometry, since a window manager may place
            // the window elsewhere than asked. If the overlay is already gone, the origin (0, 0)
            // is assumed.
            QCOMPARE(pin.at(0).at(1).toPoint(), o ? o->geometry().topLeft() + QPoint(100, 50) : QPoint(100, 50));
            QCOMPARE(pin.at(0).at(0).value<QPixmap>().size(), QSize(101, 101));
        }
        {
            // Not shown: only the mapping of the region matters here.
            WindowList none({});
            // The screen lies left of the desktop origin, so overlay x 0 is desktop x -1280. The
            // signalled region must carry that negative coordinate.
            auto* o = new CaptureOverlay({snapshot(QRect(-1280, 0, 1280, 1024))});
            QSignalSpy scroll(o, &CaptureOverlay::scrollCaptureRequested);
            drive(*o, "p 0,0; m 399,299; r 399,299");
            // click() works on a button of a toolbar that was never shown, which lets a hidden
            // overlay be tested to its result.
            o->toolbar()->findChild<QToolButton*>(QStringLiteral("scroll"))->click();
            QCOMPARE(scroll.count(), 1);
            QCOMPARE(scroll.at(0).at(0).toRect(), QRect(-1280, 0, 400, 300));
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    void tinyPinDoesNothing()
    {
        QPointer<CaptureOverlay> o = makeOverlay();
        QSignalSpy pin(o.data(), &CaptureOverlay::pinRequestedAt);
        o->pinSelection();
        // With no selection there is nothing to pin, so no signal goes out and the overlay stays
        // open instead of closing without a result.
        QCOMPARE(pin.count(), 0);
        QVERIFY(o);
        delete o;
    }

    void regionPickerEnter()
    {
        QPointer<CaptureOverlay> o = makeOverlay();
        CaptureOverlay::RegionPickerOptions opts;
        opts.primaryFormat = QStringLiteral("gif");
        // As a region picker the overlay keeps its toolbar hidden even with a settled selection,
        // and Enter reports the region and the format in place of a picture. Nudging still works:
        // one Right moves 100 to 101 before Enter.
        o->setRegionPicker(opts);
        QSignalSpy picked(o.data(), &CaptureOverlay::regionPickedForRecording);
        QSignalSpy confirmed(o.data(), &CaptureOverlay::confirmed);
        drive(*o, "p 100,100; m 300,200; r 300,200");
        QVERIFY(o->toolbar()->isHidden());
        drive(*o, "k Right; k Enter");
        QCOMPARE(confirmed.count(), 0);
        QCOMPARE(picked.count(), 1);
        QCOMPARE(picked.at(0).at(0).toRect(), QRect(QPoint(101, 100), QPoint(301, 200)));
        QCOMPARE(picked.at(0).at(1).toString(), QStringLiteral("gif"));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Composition at the screen's native resolution.
    void composeAtNativeResolution()
    {
        WindowList none({});
        auto* o = new CaptureOverlay({snapshot(QRect(0, 0, 400, 300), 2.0)});
        drive(*o, "p 10,20; m 209,119; r 209,119");
        QCOMPARE(o->selection(), QRect(10, 20, 200, 100));
        const QPixmap shot = o->composeSelection();
        QCOMPARE(shot.size(), QSize(400, 200));
        QCOMPARE(shot.devicePixelRatio(), 2.0);
        // copy() counts device pixels, so the selection at (10, 20) of 200 × 100 is (20, 40) of
        // 400 × 200 here.
        const QImage expected = o->screens().first().pixmap.toImage().copy(20, 40, 400, 200);
        // QImage treats pictures of different formats as unequal even when their colours match,
        // hence the conversion before comparing.
        QCOMPARE(shot.toImage().convertToFormat(expected.format()), expected);
        delete o;
    }

    void composeAcrossTwoScreens()
    {
        WindowList none({});
        ScreenSnapshot right = snapshot(QRect(1920, 0, 1280, 1024));
        ScreenSnapshot left = snapshot(QRect(0, 0, 1920, 1080));
        // The right screen is passed first on purpose: placing must follow each screen's geometry
        // and not its position in the list.
        auto* o = new CaptureOverlay({right, left});
        drive(*o, "p 0,0; m 3199,1079; r 3199,1079");
        const QImage shot = o->composeSelection().toImage();
        QCOMPARE(shot.size(), QSize(3200, 1080));
        QCOMPARE(shot.pixelColor(1920 + 5, 5), right.pixmap.toImage().pixelColor(5, 5));
        QCOMPARE(shot.pixelColor(5, 5), left.pixmap.toImage().pixelColor(5, 5));
        // The right screen is only 1024 high, so row 1050 at x 2000 belongs to no screen, and that
        // part of the picture is filled with black.
        QCOMPARE(shot.pixelColor(2000, 1050), QColor(Qt::black));
        delete o;
    }

    // Between two screens of one overlay nothing can be composed: every
    // image result stays away and the overlay stays open for another try.
    void selectionOnNoScreenGivesNothing()
    {
        WindowList none({});
        QPointer<CaptureOverlay> o =
            new CaptureOverlay({snapshot(QRect(0, 0, 400, 300)), snapshot(QRect(500, 0, 400, 300))});
        QCOMPARE(o->geometry(), QRect(0, 0, 900, 300));
        // The gap between the screens runs from 400 to 499. Both ends of the drag stay 20 px or
        // more from the screens' edges, so snapping cannot pull the selection onto one.
        drive(*o, "p 420,50; m 480,150; r 480,150");
        QCOMPARE(o->selection(), QRect(QPoint(420, 50), QPoint(480, 150)));
        QVERIFY(o->composeSelection().isNull());
        QSignalSpy confirmed(o.data(), &CaptureOverlay::confirmed);
        QSignalSpy pinned(o.data(), &CaptureOverlay::pinRequestedAt);
        QTest::keyClick(o.data(), Qt::Key_Return);
        o->pinSelection();
        // If either attempt had closed the overlay, this would destroy it, and the next check
        // would see the null pointer.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(o);
        QCOMPARE(confirmed.count() + pinned.count(), 0);
        // A selection back on a screen still confirms.
        drive(*o, "p 100,50; m 200,150; r 200,150; k Enter");
        QCOMPARE(confirmed.count(), 1);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!o);
    }

    // Moving or nudging the selection keeps every stroke on the part of the
    // frozen image it was drawn over, so a mosaic still hides what it hid.
    void annotationsStayAnchored_data()
    {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QString>("move");
        QTest::addColumn<QPoint>("offset");
        // "K Right" moves by 10 px, while "K Down; k Left" adds a large step down and a small one
        // left, giving (-1, 10).
        QTest::newRow("mosaic nudged") << "M" << "K Right" << QPoint(10, 0);
        QTest::newRow("blur nudged") << "B" << "K Down; k Left" << QPoint(-1, 10);
        QTest::newRow("mosaic ctrl dragged") << "M" << "P 200,200; m 230,215; r 230,215" << QPoint(30, 15);
        QTest::newRow("rect ctrl dragged") << "R" << "P 200,200; m 170,190; r 170,190" << QPoint(-30, -10);
    }
    void annotationsStayAnchored()
    {
        QFETCH(QString, tool);
        QFETCH(QString, move);
        QFETCH(QPoint, offset);
        QPointer<CaptureOverlay> o = makeOverlay();
        drive(*o, QStringLiteral("p 100,100; m 399,299; r 399,299; k %1; p 150,150; m 250,250; r 250,250").arg(tool));
        QCOMPARE(o->commands().appliedCount(), 1);
        // Taken before the move, as the reference for where the stroke lies on the frozen image.
        const QImage before = o->composeSelection().toImage();
        drive(*o, move);
        QCOMPARE(o->selection(), QRect(QPoint(100, 100) + offset, QSize(300, 200)));
        const QImage after = o->composeSelection().toImage();
        // The area both selections cover, in each image's own coordinates.
        const QRect common = QRect(100, 100, 300, 200).intersected(o->selection());
        const QImage a = before.copy(common.translated(-QPoint(100, 100)));
        const QImage b = after.copy(common.translated(-o->selection().topLeft()));
        QCOMPARE(a, b);
        // And the annotated area differs from the plain screen.
        const QImage plain = o->screens().first().pixmap.toImage().copy(common).convertToFormat(a.format());
        // Without this check the test would also pass if the stroke had vanished or had never been
        // drawn.
        QVERIFY(a != plain);
        delete o;
    }

    // Strokes that fall off the full undo stack stay in the picture, and stay
    // anchored to the frozen image like the others.
    void droppedStrokesStayAnchored()
    {
        QPointer<CaptureOverlay> o = makeOverlay();
        drive(*o, "p 100,100; m 399,299; r 399,299; k R; p 120,120; m 160,160; r 160,160");
        // The stroke runs from 120 to 160, and 2 px more on each side for the pen gives 118 to
        // 162, which is 45 pixels.
        const QRect firstStroke(118, 118, 45, 45);  // the rectangle with its pen
        const QImage plain = o->screens().first().pixmap.toImage();
        const QImage withFirst = o->composeSelection().toImage().copy(firstStroke.translated(-100, -100));
        QVERIFY(withFirst != plain.copy(firstStroke).convertToFormat(withFirst.format()));
        QString many;
        // Together with the first stroke this makes one more than the stack holds, so the first
        // one drops off. The later strokes lie far from it and cannot change the pixels compared.
        for (int i = 0; i < CommandStack::kCapacity; ++i)
            many += QStringLiteral("p 300,200; m 310,210; r 310,210;");
        drive(*o, many);
        QCOMPARE(o->commands().commands().size(), CommandStack::kCapacity);
        drive(*o, "K Right");
        // The nudge puts the selection at x 110, so the same place on the screen is now found by
        // subtracting 110 instead of 100.
        const QImage after = o->composeSelection().toImage().copy(firstStroke.translated(-110, -100));
        QCOMPARE(after, withFirst);
        delete o;
    }

    void undoRedoRebuildTheLayer()
    {
        QPointer<CaptureOverlay> o = makeOverlay();
        drive(*o, "p 100,100; m 399,299; r 399,299; k R; p 150,150; m 250,250; r 250,250");
        const QImage drawn = o->composeSelection().toImage();
        auto* undo = o->toolbar()->findChild<QToolButton*>(QStringLiteral("undo"));
        QVERIFY(undo->isEnabled());
        undo->click();
        QVERIFY(!undo->isEnabled());
        const QImage plain = o->screens().first().pixmap.toImage().copy(100, 100, 300, 200);
        // After the only stroke is undone, the composed picture must equal the untouched screen
        // pixel for pixel, with no trace left in the layer.
        QCOMPARE(o->composeSelection().toImage().convertToFormat(plain.format()), plain);
        QTest::keyClick(o.data(), Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(o->composeSelection().toImage(), drawn);
        delete o;
    }

    void resizingAnnotatedSelectionDiscards()
    {
        QPointer<CaptureOverlay> o = makeOverlay();
        drive(*o, "p 100,100; m 399,299; r 399,299; k R; p 150,150; m 250,250; r 250,250");
        // The rect tool is still armed, yet the press at the bottom-right corner resizes: handles
        // come before drawing. Unlike a move, a resize throws the strokes away, so the command
        // list ends up empty.
        drive(*o, "p 399,299; m 450,350; r 450,350");
        QCOMPARE(o->selection(), QRect(QPoint(100, 100), QPoint(450, 350)));
        QCOMPARE(o->commands().commands().size(), 0);
        delete o;
    }

    // Painting, read back from the widget.
    void paintsVeilFrameAndHandles()
    {
        QPointer<CaptureOverlay> o = makeOverlay();
        const QImage screen = o->screens().first().pixmap.toImage();
        // The veil leaves 115/255 of each colour channel: a value of 200 becomes 90.
        auto veiled = [&](const QPoint& p) {
            const QColor s = screen.pixelColor(p);
            return QColor(qRound(s.red() * 115 / 255.0), qRound(s.green() * 115 / 255.0),
                          qRound(s.blue() * 115 / 255.0));
        };
        // Allows 2 levels in each channel, because blending may round differently from the formula
        // above.
        auto near = [](const QColor& a, const QColor& b) {
            return std::abs(a.red() - b.red()) <= 2 && std::abs(a.green() - b.green()) <= 2
                   && std::abs(a.blue() - b.blue()) <= 2;
        };
        QVERIFY(near(pixelAt(*o, QPoint(400, 100)), veiled(QPoint(400, 100))));

        drive(*o, "p 200,200; m 400,300");
        // The button is still down here. Frame and clear inside are already painted, but handles
        // come only with the release.
        QImage img = o->grab().toImage();
        QCOMPARE(img.pixelColor(300, 250), screen.pixelColor(300, 250));  // clear inside
        // The selection starts at 200, so column 199 shows that the frame lies outside and covers
        // none of the picture to be saved.
        QCOMPARE(img.pixelColor(199, 250), QColor(0xFF, 0x9F, 0x45));   // frame just outside
        QCOMPARE(img.pixelColor(202, 202), screen.pixelColor(202, 202));  // no handle while dragging
        QVERIFY(near(img.pixelColor(100, 100), veiled(QPoint(100, 100))));

        drive(*o, "r 400,300");
        img = o->grab().toImage();
        QCOMPARE(img.pixelColor(201, 201), QColor(0xFF, 0x9F, 0x45));  // handle fill after release
        // The size label sits above a selection whose top is 200.
        QCOMPARE(img.pixelColor(205, 180), QColor(0xFF, 0x9F, 0x45));
        delete o;
    }

    void sizeLabelMovesInsideNearTheTop_data()
    {
        QTest::addColumn<int>("top");
        QTest::addColumn<int>("labelTop");
        // The label starts 26 px above the selection: from a top of 30 that is row 4, while from
        // 10 it would be -16, off the screen. It then goes inside, 4 px below the top, at 14.
        QTest::newRow("top 10 inside") << 10 << 14;
        QTest::newRow("top 30 above") << 30 << 4;
    }
    void sizeLabelMovesInsideNearTheTop()
    {
        QFETCH(int, top);
        QFETCH(int, labelTop);
        QPointer<CaptureOverlay> o = makeOverlay();
        drive(*o, QStringLiteral("p 300,%1; m 500,%2; r 500,%2").arg(top).arg(top + 200));
        QCOMPARE(o->selection().top(), top);
        const QImage img = o->grab().toImage();
        // An inside label is also set in 4 px from the left edge; one above lines up with the
        // edge.
        const int left = labelTop > top ? 304 : 300;
        // Inside the rounded box, clear of corners and text.
        QCOMPARE(img.pixelColor(left + 3, labelTop + 10), QColor(0xFF, 0x9F, 0x45));
        QVERIFY(img.pixelColor(left + 3, labelTop - 2) != QColor(0xFF, 0x9F, 0x45));
        delete o;
    }

    // The size label gives the picture a capture saves, in device pixels:
    // twice the selection at a ratio of 2, the shadow's margin included; a
    // recording's region takes no shadow. The label's position and the
    // magnifier's coordinates are in the same device pixels, counted from the
    // desktop's origin across the screens to the left.
    void sizeLabelGivesThePictureSize_data()
    {
        QTest::addColumn<qreal>("dpr");
        QTest::addColumn<int>("left");  // a ratio-1 screen this wide lies left of the scaled one
        QTest::addColumn<bool>("shadow");
        QTest::addColumn<bool>("picker");
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<QString>("magnifier");  // with the pointer at 51,61 on the scaled screen
        QTest::newRow("ratio 1") << 1.0 << 0 << false << false << QSize(201, 101) << QPoint(10, 20) << "x:51 y:61";
        QTest::newRow("ratio 2") << 2.0 << 0 << false << false << QSize(402, 202) << QPoint(20, 40) << "x:102 y:122";
        // 201 × 1.5 = 301.5 and 101 × 1.5 = 151.5 become 302 and 152, and the pointer at 51, 61
        // gives 76.5 and 91.5, shown as 77 and 92.
        QTest::newRow("ratio 1.5, halves round up")
            << 1.5 << 0 << false << false << QSize(302, 152) << QPoint(15, 30) << "x:77 y:92";
        // The shadow adds 60 device pixels to each dimension, 402 to 462 and 202 to 262. The
        // position still names the selection's own corner.
        QTest::newRow("ratio 2 with shadow")
            << 2.0 << 0 << true << false << QSize(462, 262) << QPoint(20, 40) << "x:102 y:122";
        QTest::newRow("ratio 2 recording")
            << 2.0 << 0 << true << true << QSize(402, 202) << QPoint(20, 40) << "x:102 y:122";
        // The distance from the desktop's origin is multiplied as a whole by the ratio of the
        // screen selected on: (400 + 10) × 2 = 820, and (400 + 51) × 2 = 902 for the pointer.
        QTest::newRow("ratio 2 right of a ratio-1 screen")
            << 2.0 << 400 << false << false << QSize(402, 202) << QPoint(820, 40) << "x:902 y:122";
    }
    void sizeLabelGivesThePictureSize()
    {
        QFETCH(qreal, dpr);
        QFETCH(int, left);
        QFETCH(bool, shadow);
        QFETCH(bool, picker);
        QFETCH(QSize, picture);
        QFETCH(QPoint, at);
        QFETCH(QString, magnifier);
        WindowList none({});
        QList<ScreenSnapshot> screens;
        if (left > 0)
            screens.append(snapshot(QRect(0, 0, left, 300)));
        screens.append(snapshot(QRect(left, 0, 400, 300), dpr));
        auto* o = new CaptureOverlay(screens);
        if (picker)
            o->setRegionPicker(CaptureOverlay::RegionPickerOptions());
        o->beautifyOptions().shadow = shadow;
        // The start lies 10 px inside the screen edge, beyond the 8 px reach of snapping, so the
        // selection keeps the exact numbers the table is worked out from.
        drive(*o, QStringLiteral("p %1,20; m %2,120; r %2,120; h %3,61").arg(left + 10).arg(left + 210).arg(left + 51));
        QCOMPARE(o->selection(), QRect(left + 10, 20, 201, 101));
        QCOMPARE(o->selectionLabel(), QStringLiteral("%1,%2   %3 × %4")
                                          .arg(at.x())
                                          .arg(at.y())
                                          .arg(picture.width())
                                          .arg(picture.height()));
        QCOMPARE(o->magnifierCoordinates(), magnifier);
        // Compares the label with a picture really composed, so that the two cannot drift apart. A
        // region picker is left out, as it hands over a region and no picture.
        if (!picker)
            QCOMPARE(o->composeSelection().size(), picture);
        delete o;
    }

    void hoverFrameOnlyWhilePointerInside()
    {
        QPointer<CaptureOverlay> o = makeOverlay({{1, QRect(100, 100, 200, 200)}});
        drive(*o, "h 150,150");
        // Column 102 is the left edge of the hovered window after the inset, so the hover frame is
        // painted over it.
        const QColor hovered = pixelAt(*o, QPoint(102, 200));
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(o.data(), &leave);
        const QColor left = pixelAt(*o, QPoint(102, 200));
        const QColor s = o->screens().first().pixmap.toImage().pixelColor(102, 200);
        // Red at column 102 is 306 & 0xFF = 50, which the veil turns into about 23. The frame's
        // strong red stands well clear of that, so the margin of 60 below is a wide one.
        QVERIFY(std::abs(left.red() - qRound(s.red() * 115 / 255.0)) <= 2);
        // The frame is the accent over the veil: far redder than the veil alone.
        QVERIFY2(hovered.red() > left.red() + 60, qPrintable(hovered.name() + " " + left.name()));
        delete o;
    }

    void externalPressStartsADrag()
    {
        QPointer<CaptureOverlay> o = makeOverlay();
        QTRY_VERIFY(o->isVisible());
        // Starts a selection from a press the overlay did not receive itself, given in global
        // coordinates. The drag then goes on with ordinary moves and a release, here even without
        // a button reported as held.
        o->beginDragFromExternalPress(o->mapToGlobal(QPoint(120, 130)));
        QCOMPARE(o->state(), Mode::Selecting);
        drive(*o, "m 220,230; r 220,230");
        QCOMPARE(o->selection(), QRect(QPoint(120, 130), QPoint(220, 230)));
        QCOMPARE(o->state(), Mode::Idle);
        // A point outside the overlay must not start a drag, so the state stays idle.
        o->beginDragFromExternalPress(o->mapToGlobal(QPoint(-50, -50)));
        QCOMPARE(o->state(), Mode::Idle);
        delete o;
    }
};

TESSARY_TEST_MAIN(TestCaptureOverlay)
#include "tst_captureoverlay.moc"
