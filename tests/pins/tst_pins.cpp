// Pins: the window's zoom, opacity, click-through, corner drag, rotation,
// keys, menu and toolbar; the manager's creation defaults, hide/show, focus
// and clear-all; the saved sessions against a real history database read
// back by sqlite3; the clipboard and history sources; quitting keeps rows.

#include "capture/capturemanager.h"
#include "core/configmanager.h"
#include "ui/palette.h"
#include "history/storageservice.h"
#include "pins/pinchain.h"
#include "pins/pinmanager.h"
#include "pins/pintoolbar.h"
#include "pins/pinwindow.h"
#include "recording/recordingtrimdialog.h"
#include "recording/videosink.h"
#include "tests/pins/pinstest.h"
#include "tests/support/testbounds.h"
#include "tests/support/timerorder.h"
#include "tests/support/testenv.h"
#include "tests/support/windowwait.h"

#include <QAction>
#include <QBackingStore>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThreadPool>
#include <QMenu>
#include <QScopeGuard>
#include <QPainter>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>

#include <cmath>
#include <cstring>
#include <memory>

#include <X11/Xlib.h>

using namespace tessary;
using test::rowCount;
using test::sqlite;
using test::deliverPosted;
using test::settlePool;

namespace {

// Yellow fills the top-left quarter and dark green the bottom-right one, while the other two keep
// the base colour. The corners therefore differ, and a turn or a flip can be recognised from a
// single pixel. With odd sizes the green quarter takes the spare column and row, since it spans w
// - w / 2 by h - h / 2.
QPixmap pattern(int w, int h, QColor base = QColor(40, 120, 200))
{
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(base);
    QPainter p(&image);
    p.fillRect(0, 0, w / 2, h / 2, Qt::yellow);
    p.fillRect(w / 2, h / 2, w - w / 2, h - h / 2, Qt::darkGreen);
    p.end();
    return QPixmap::fromImage(image);
}

// QRect's right() and bottom() lie on the last pixel inside, so a 200 px wide frame at x 500 gives
// (500 + 699) / 2 = 599. The half pixel is dropped, which is why the callers allow a pixel or two
// of difference after a resize.
QPoint centreOf(const QRect& f) { return QPoint((f.left() + f.right()) / 2, (f.top() + f.bottom()) / 2); }

// Sends one wheel event to the middle of the widget, without modifiers or a pixel delta; 120
// stands for one notch. sendEvent delivers at once and does not run the event loop, so no timer of
// the pin can fire between two calls made in a row.
void wheel(QWidget* w, int angleY)
{
    const QPointF local(w->width() / 2.0, w->height() / 2.0);
    QWheelEvent e(local, w->mapToGlobal(local), QPoint(), QPoint(0, angleY), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &e);
}

}  // namespace

// Qt Test runs the private slots in the order they are declared, and init() and cleanup() around
// each test function and each of its data rows. A slot ending in _data fills the table for the
// slot of the same name without the suffix. The settings and the storage service are singletons
// that outlast a test, so what one test changes there must be put back by init() or by the test
// itself.
class TestPins : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void defaultZoom_data();
    void defaultZoom();
    void defaultPosition_data();
    void defaultPosition();
    void pullIn_data();
    void pullIn();

    void zoomClampsAndKeepsCentre();
    void wheelBurstIsOneStepAboutRememberedCentre();
    void opacityAndClickThrough();
    void clickThroughKeepsStackingAndPassesClicks();
    void clickThroughGoesUnderLaterPins();
    void trimDialogComesAbovePins();
    void toolbarGoesWhenCoveredOrLeft();
    void cornerDrag_data();
    void cornerDrag();
    void rotationKeepsCentre();
    void idlePictureComesBackExact_data();
    void idlePictureComesBackExact();
    void idleWindowGivesBackItsBuffer_data();
    void idleWindowGivesBackItsBuffer();
    void shadowMarginAndPinAt();
    void keys();
    void doubleClickAction_data();
    void doubleClickAction();
    void contextMenuAndToolbar();
    void askAiIconReadsOnTheDarkMenu_data();
    void askAiIconReadsOnTheDarkMenu();
    void toolbarFollowsHover();
    void askAiPlacement();
    void saveAsChecksTheWrite();
    void dragFileIsPrivate();

    void hideAllTwiceThenShowAll();
    void focusCycles();
    void listPinsAndCoalescedSignal();
    void createNullPixmap();

    void sessionRowLifecycle();
    void persistRoundIsNotRestarted();
    void settingOffWritesNothing();
    void encodingPinGoneOrCleared();
    void restoreRebuildsNewestRows();
    void restoreSkipsHeldRows();
    void placedOnScreens_data();
    void placedOnScreens();
    void turnedPinComesBackTurnedOnScreen();

    void clipboardSource();
    void historySource();
    void pinChainFallsBack();

    void quitKeepsRows();

private:
    // Made anew by init() and owned here. It may be null by the time of cleanup(), since
    // quitKeepsRows() destroys it early; turnedPinComesBackTurnedOnScreen() swaps it for a second
    // one to play the next start.
    std::unique_ptr<PinManager> m_manager;
};

// Runs once before the tests. The storage must be ready and the sqlite3 program found, because the
// session tests read the database from outside this process with it.
void TestPins::initTestCase()
{
    qRegisterMetaType<PinWindow*>();
    ConfigManager::instance().load();
    StorageService::instance().initialize();
    QVERIFY(StorageService::instance().isReady());
    QVERIFY2(QStandardPaths::findExecutable(QStringLiteral("sqlite3")).size() > 0, "sqlite3 is needed");
}

// Puts the settings the tests rely on back to known values, then builds the manager. A test that
// needs another value sets it after this and before it creates its pin.
void TestPins::init()
{
    ConfigManager& cfg = ConfigManager::instance();
    // Without a shadow the window is exactly as large as the scaled picture, which the size checks
    // of most tests count on. shadowMarginAndPinAt() shows the 16 px that a shadow adds to each
    // dimension.
    cfg.setPinShadow(false);
    cfg.setPinBorderVisible(true);
    cfg.setPinDefaultZoom(QStringLiteral("100"));
    cfg.setPinDefaultOpacity(100);
    cfg.setPinDefaultPosition(QStringLiteral("origin"));
    cfg.setPinDefaultClickThrough(false);
    cfg.setPinDefaultOnTop(true);
    cfg.setPinSaveSessionOnExit(true);
    cfg.setPinRestoreLimit(8);
    cfg.setPinDoubleClickAction(QStringLiteral("close"));
    cfg.setPinTabSwitchFocus(true);
    cfg.setPinWheelZoomStep(5);
    cfg.setPinOpacityStep(10);
    // Rows left by an earlier test would upset the tests that compare the total row count, and
    // would come back in the restore tests.
    StorageService::instance().clearPinSessions();
    m_manager = std::make_unique<PinManager>();
    // Both hooks are static and stay set from one test to the next. The ones the tests install
    // capture local variables by reference, so they must be dropped before another test can
    // trigger them.
    PinWindow::setSaveFileDialog({});
    PinWindow::setAskAiHook({});
}

// closeAll(true) also deletes the saved rows. The windows are deleted through posted events, so
// these are delivered here, before the next test builds its own manager.
void TestPins::cleanup()
{
    if (m_manager)
        m_manager->closeAll(true);
    m_manager.reset();
    QVERIFY(deliverPosted());
}

// The area is 1920 × 1080, and "fit" works with 80% of it, 1536 × 864. An expected 0 stands for an
// empty result, meaning that the pin is left at its natural size.
void TestPins::defaultZoom_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QSizeF>("logical");
    QTest::addColumn<double>("expected");  // 0: stays at 1.0
    const QSizeF big(3000, 2000);
    // Width allows 1536 / 3000 = 0.512 and height 864 / 2000 = 0.432; the smaller one wins, so
    // that both sides fit.
    QTest::newRow("fit large") << "fit" << big << 0.432;
    QTest::newRow("fit fits") << "fit" << QSizeF(1500, 800) << 0.0;
    // Only the width is too large here: 1536 / 1600 = 0.96, while a height of 100 is far below
    // 864. A picture that fits, like the 1500 × 800 one above, is not enlarged.
    QTest::newRow("fit wide only") << "fit" << QSizeF(1600, 100) << 1536.0 / 1600;
    QTest::newRow("150") << "150" << big << 1.5;
    QTest::newRow("50") << "50" << big << 0.5;
    // 100% is the natural size, so it gives no value, just as zero, negative numbers and text that
    // is no number do.
    QTest::newRow("100") << "100" << big << 0.0;
    QTest::newRow("0") << "0" << big << 0.0;
    QTest::newRow("negative") << "-20" << big << 0.0;
    QTest::newRow("text") << "abc" << big << 0.0;
    // The word is compared with its case, so "Fit" falls through to the number reading and fails
    // there.
    QTest::newRow("Fit is not fit") << "Fit" << big << 0.0;
}

void TestPins::defaultZoom()
{
    QFETCH(QString, setting);
    QFETCH(QSizeF, logical);
    QFETCH(double, expected);
    const auto zoom = PinManager::defaultZoomFor(setting, logical, QRect(0, 0, 1920, 1080));
    // The exact comparison with 0.0 is fine, as the rows write that value literally as their mark
    // for "no zoom".
    if (expected == 0.0) {
        QVERIFY(!zoom);
    } else {
        QVERIFY(zoom);
        QCOMPARE(*zoom, expected);
    }
}

// Each further pin is shifted by 24 px so that it does not hide the one before. The centred start
// is the area's centre (959, 539) less half the window (100, 50), which makes (859, 489).
void TestPins::defaultPosition_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("hasAt");
    QTest::addColumn<QPoint>("expected");
    // Area 0,0 1920×1080 (right 1919, bottom 1079), window 200×100, cursor (500,400), at (30,40).
    QTest::newRow("center first") << "center" << 0 << false << QPoint(859, 489);
    // Five pins exist already, so the shift is 5 × 24 = 120 in both directions.
    QTest::newRow("center fifth") << "center" << 5 << false << QPoint(859 + 120, 489 + 120);
    // The shift starts over after six pins: 6 modulo 6 is 0, and the seventh pin lands where the
    // first one did.
    QTest::newRow("center seventh wraps") << "center" << 6 << false << QPoint(859, 489);
    QTest::newRow("center ignores at") << "center" << 1 << true << QPoint(883, 513);
    QTest::newRow("origin with at") << "origin" << 3 << true << QPoint(30, 40);
    // Without a given point "origin" behaves like "center", shift included: 2 × 24 = 48.
    QTest::newRow("origin without at") << "origin" << 2 << false << QPoint(859 + 48, 489 + 48);
    // The window is centred on the cursor, 500 - 100 and 400 - 50. Four existing pins change
    // nothing here, so there is no shift in this mode.
    QTest::newRow("cursor") << "cursor" << 4 << false << QPoint(400, 350);
    // 24 px of margin and one 24 px shift, going left and down from the corner: x = 1671, y = 48.
    QTest::newRow("topRight") << "topRight" << 1 << false << QPoint(1919 - 200 - 24 - 24, 24 + 24);
    QTest::newRow("bottomRight") << "bottomRight" << 0 << false << QPoint(1919 - 224, 1079 - 124);
    // Setting names are compared with their case, so "TopRight" is an unknown value and takes the
    // path of "origin" with its given point.
    QTest::newRow("unknown acts as origin") << "TopRight" << 0 << true << QPoint(30, 40);
}

void TestPins::defaultPosition()
{
    QFETCH(QString, setting);
    QFETCH(int, count);
    QFETCH(bool, hasAt);
    QFETCH(QPoint, expected);
    const std::optional<QPoint> at = hasAt ? std::optional<QPoint>(QPoint(30, 40)) : std::nullopt;
    QCOMPARE(PinManager::defaultTopLeft(setting, QRect(0, 0, 1920, 1080), QSize(200, 100), count, at,
                                        QPoint(500, 400)),
             expected);
}

// pulledInto() moves only a frame that lies wholly outside the area. One that still shows a single
// pixel is left alone, unlike in placedOnScreens(), which brings the whole frame inside.
void TestPins::pullIn_data()
{
    QTest::addColumn<QRect>("frame");
    QTest::addColumn<QPoint>("expected");
    const QRect area(0, 0, 1920, 1080);
    QTest::newRow("inside") << QRect(100, 100, 200, 100) << QPoint(100, 100);
    QTest::newRow("overlaps by one pixel") << QRect(1919, 500, 200, 100) << QPoint(1919, 500);
    // The limit is taken from right(), which is 1919, so the frame ends one pixel short of the
    // edge: x = 1719 and its last column is 1918. The row for "below" does the same with bottom(),
    // 1079 - 100 = 979.
    QTest::newRow("right of the area") << QRect(2500, 500, 200, 100) << QPoint(1919 - 200, 500);
    QTest::newRow("above left") << QRect(-900, -700, 200, 100) << QPoint(0, 0);
    QTest::newRow("below") << QRect(300, 1500, 200, 100) << QPoint(300, 1079 - 100);
}

void TestPins::pullIn()
{
    QFETCH(QRect, frame);
    QFETCH(QPoint, expected);
    QCOMPARE(PinManager::pulledInto(frame, QRect(0, 0, 1920, 1080)), expected);
}

// The zoom is held between 0.1 and 5, and the window grows and shrinks about its middle. A 300 ×
// 100 pin at (400, 300) has its centre at (549, 349), and doubling it must leave that point in
// place but for rounding.
void TestPins::zoomClampsAndKeepsCentre()
{
    PinWindow* pin = m_manager->createPinAt(pattern(300, 100), QPoint(400, 300));
    QVERIFY(pin);
    const QPoint centre = centreOf(pin->frameGeometry());
    QSignalSpy changed(pin, &PinWindow::stateChanged);
    pin->setZoom(2.0);
    QCOMPARE(pin->size(), QSize(600, 200));
    QVERIFY(std::abs(centreOf(pin->frameGeometry()).x() - centre.x()) <= 1);
    QVERIFY(std::abs(centreOf(pin->frameGeometry()).y() - centre.y()) <= 1);
    pin->setZoom(9.0);
    QCOMPARE(pin->zoom(), 5.0);
    pin->setZoom(0.01);
    QCOMPARE(pin->zoom(), 0.1);
    QCOMPARE(pin->size(), QSize(30, 10));
    // The pin already stands at 0.1 after the clamping, so asking for 0.1 again is no change and
    // must not be announced. The spy is emptied first to count from this call on.
    changed.clear();
    pin->setZoom(0.1);
    QCOMPARE(changed.count(), 0);
}

// Wheel notches are gathered and applied together when the burst ends. Each notch multiplies the
// zoom by 1.05, the 5% step set in init(), so ten give about 1.629 and a window of 326 × 163.
void TestPins::wheelBurstIsOneStepAboutRememberedCentre()
{
    PinWindow* pin = m_manager->createPinAt(pattern(200, 100), QPoint(500, 400));
    QVERIFY(test::waitExposed(pin));
    const QPoint centre = centreOf(pin->frameGeometry());
    QSignalSpy changed(pin, &PinWindow::stateChanged);
    // All ten events go in before the event loop runs again, so they belong to one burst and the
    // zoom cannot have changed by the check that follows.
    for (int i = 0; i < 10; ++i)
        wheel(pin, 120);
    QCOMPARE(pin->zoom(), 1.0);  // nothing before the burst ends
    QTRY_VERIFY(std::abs(pin->zoom() - std::pow(1.05, 10)) < 1e-9);
    QCOMPARE(pin->size(), QSize(qRound(200 * std::pow(1.05, 10)), qRound(100 * std::pow(1.05, 10))));
    QVERIFY((centreOf(pin->frameGeometry()) - centre).manhattanLength() <= 2);

    // The centre is the one at the burst's start, even when the pin moves meanwhile.
    const QPoint before = centreOf(pin->frameGeometry());
    // One notch back divides by 1.05 and leads from the tenth power to the ninth. The move by 300
    // px falls inside the burst, so the pin has to return to the centre it had before that move.
    wheel(pin, -120);
    pin->move(pin->pos() + QPoint(300, 0));
    QTRY_VERIFY(std::abs(pin->zoom() - std::pow(1.05, 9)) < 1e-9);
    // The window manager's answer to the move may still be on its way.
    QTRY_VERIFY_WITH_TIMEOUT((centreOf(pin->frameGeometry()) - before).manhattanLength() <= 2, test::windowWaitMs());
}

// The opacity is held between 0.2 and 1. Entering click-through remembers the current opacity and
// shows the pin at 0.5; leaving it brings the remembered value back.
void TestPins::opacityAndClickThrough()
{
    PinWindow* pin = m_manager->createPin(pattern(100, 100));
    pin->setOpacityLevel(0.05);
    QCOMPARE(pin->opacityLevel(), 0.2);
    pin->setOpacityLevel(3);
    QCOMPARE(pin->opacityLevel(), 1.0);
    pin->setOpacityLevel(0.8);
    pin->setClickThrough(true);
    QVERIFY(pin->isClickThrough());
    // Still a managed window: the clicks go through by its input shape.
    QVERIFY(!(pin->windowFlags() & Qt::X11BypassWindowManagerHint));
    QVERIFY(pin->windowFlags() & Qt::WindowStaysOnTopHint);
    QVERIFY(pin->isVisible());
    QCOMPARE(pin->opacityLevel(), 0.5);
    // A change made during click-through does not replace the remembered value: after leaving, the
    // opacity is the 0.8 from before, not 0.3.
    pin->setOpacityLevel(0.3);
    pin->setClickThrough(false);
    QCOMPARE(pin->opacityLevel(), 0.8);
    QVERIFY(!(pin->windowFlags() & Qt::X11BypassWindowManagerHint));
    // A click-through pin cannot be reached with the mouse, so the hint has to name the command
    // that ends the state, "全部显示".
    QVERIFY(PinWindow::clickThroughHintText().contains(QStringLiteral("全部显示")));

    // "Show all" is the way out for every pin at once.
    PinWindow* other = m_manager->createPin(pattern(50, 50));
    pin->setClickThrough(true);
    other->setClickThrough(true);
    QCOMPARE(m_manager->clickThroughCount(), 2);
    // restoreAll() ends click-through on pins that were never hidden as well, so both counts fall
    // to zero at once.
    m_manager->restoreAll();
    QCOMPARE(m_manager->clickThroughCount(), 0);
}

namespace {

// A stay-on-top window under a pin that counts the presses reaching it.
class PressCounter : public QWidget {
public:
    // An instance has two uses: shown, it counts the presses on itself; installed as an event
    // filter and never shown, it counts those of another window.
    PressCounter() : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {}
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent*) override { ++presses; }
    // Installed on another window: counts the presses that reach it.
    bool eventFilter(QObject*, QEvent* event) override
    {
        // Returning false below lets the watched window handle the event as usual. The second
        // press of a double click arrives as MouseButtonDblClick and is not counted here.
        if (event->type() == QEvent::MouseButtonPress)
            ++presses;
        return false;
    }
};

// Position in the window manager's stacking list, which runs from the bottom up, so a larger index
// lies nearer the top. A window that is not listed gives -1; comparisons must rule that out for
// the lower window, since anything listed is greater than -1.
int stackIndex(const QWidget* w) { return int(test::clientStacking().indexOf(quint64(w->winId()))); }

// Moves and clicks the real pointer through the X server, so that the server picks the window
// under it. Events made by QTest go straight to a widget and would say nothing about an input
// shape or the stacking. A failure here marks the test as failed but returns only from this
// helper.
void xdotool(const QStringList& args) { QCOMPARE(test::runProgram(QStringLiteral("xdotool"), args), 0); }

}  // namespace

// The window below covers 300 to 499 in both directions and the pin 340 to 539, so a click at
// (400, 400) is over both. It reaches the pin first, the window below once click-through is on,
// and the pin again after it is off.
void TestPins::clickThroughKeepsStackingAndPassesClicks()
{
    PressCounter below;
    below.setGeometry(300, 300, 200, 200);
    below.show();
    QVERIFY(test::waitExposed(&below));
    PinWindow* through = m_manager->createPinAt(pattern(200, 200), QPoint(340, 340));
    QVERIFY(test::waitExposed(through));
    PressCounter pinPresses;
    // This counter stays hidden and only watches the pin. The first click proves that the pin does
    // receive presses at this point, so their absence later means something.
    through->installEventFilter(&pinPresses);
    xdotool({QStringLiteral("mousemove"), QStringLiteral("400"), QStringLiteral("400")});
    xdotool({QStringLiteral("click"), QStringLiteral("1")});
    QTRY_COMPARE_WITH_TIMEOUT(pinPresses.presses, 1, test::windowWaitMs());
    through->setClickThrough(true);
    // Placed from 480 on, so it overlaps the click-through pin but leaves (400, 400) free for the
    // next click.
    PinWindow* newer = m_manager->createPinAt(pattern(200, 200), QPoint(480, 480));
    QVERIFY(test::waitExposed(newer));
    // Still one of the managed windows, below the pin made after it, and shown.
    QTRY_VERIFY_WITH_TIMEOUT(stackIndex(through) >= 0 && stackIndex(newer) > stackIndex(through), test::windowWaitMs());
    // Click-through must not push the pin beneath windows it was covering before.
    QVERIFY(stackIndex(through) > stackIndex(&below));
    QVERIFY(through->isVisible());

    // A click on it lands on the window under it.
    xdotool({QStringLiteral("mousemove"), QStringLiteral("400"), QStringLiteral("400")});
    xdotool({QStringLiteral("click"), QStringLiteral("1")});
    QTRY_COMPARE_WITH_TIMEOUT(below.presses, 1, test::windowWaitMs());

    // Making another pin or leaving click-through keeps the order.
    through->setClickThrough(false);
    // The window manager handles its requests in order: once it lists a pin
    // made now, it has given the frame its input back.
    PinWindow* marker = m_manager->createPinAt(pattern(20, 20), QPoint(1500, 100));
    QTRY_VERIFY_WITH_TIMEOUT(stackIndex(marker) >= 0, test::windowWaitMs());
    QVERIFY(stackIndex(newer) > stackIndex(through));
    // The window below was raised by its click; a spot of the pin's own.
    xdotool({QStringLiteral("mousemove"), QStringLiteral("520"), QStringLiteral("360")});
    // (520, 360) lies within the pin's 340 to 539 but right of the window below, which ends at
    // 499, and above the newer pin, which starts at y 480. Only this pin can receive the click.
    xdotool({QStringLiteral("click"), QStringLiteral("1")});
    QTRY_COMPARE_WITH_TIMEOUT(pinPresses.presses, 2, test::windowWaitMs());
    // Still the one press from the click-through phase: neither the first nor the last click on
    // the pin has gone through it.
    QCOMPARE(below.presses, 1);
}

// The trim dialog that opens after a recording lies above the pins, which
// stay above ordinary windows: a focused pin (as one just clicked) covered it.
void TestPins::trimDialogComesAbovePins()
{
    PinWindow* pin = m_manager->createPinAt(pattern(600, 400), QPoint(100, 100));
    QVERIFY(test::waitExposed(pin));
    // The pin is made the active window on purpose, as that is the state in which it used to lie
    // over the dialog.
    pin->activateWindow();
    QTRY_VERIFY_WITH_TIMEOUT(pin->isActiveWindow(), test::scaledMs(20000));
    QTRY_VERIFY_WITH_TIMEOUT(stackIndex(pin) >= 0, test::scaledMs(20000));
    // Declared before the dialog, so the folder outlives it. The dialog is given the folder, the
    // frame count and a third number, and needs files under the names that the recording sink
    // itself uses.
    QTemporaryDir frames;
    for (int i = 0; i < 3; ++i) {
        QImage frame(64, 48, QImage::Format_RGB32);
        frame.fill(QColor(40 * i, 40, 40));
        QVERIFY(frame.save(QDir(frames.path()).filePath(PngDumpSink::frameFileName(i))));
    }
    RecordingTrimDialog dialog(frames.path(), 3, 10);
    dialog.show();
    QVERIFY(test::waitExposed(&dialog));
    // Both windows have to be listed: a pin with index -1 would make the comparison true without
    // any order being shown.
    QTRY_VERIFY_WITH_TIMEOUT(stackIndex(&dialog) > stackIndex(pin) && stackIndex(pin) >= 0, test::scaledMs(20000));
    dialog.reject();
}

// The click that opens a pin's menu raises it over the pins made after it;
// turned click-through from there, it would cover them for good.
void TestPins::clickThroughGoesUnderLaterPins()
{
    // Four pins in a diagonal row, each overlapping the next. With one pin older than the clicked
    // one and two newer, the test can tell "back to its place" from "down to the bottom".
    PinWindow* earliest = m_manager->createPinAt(pattern(200, 200), QPoint(200, 200));
    PinWindow* older = m_manager->createPinAt(pattern(200, 200), QPoint(340, 340));
    PinWindow* newer = m_manager->createPinAt(pattern(200, 200), QPoint(480, 480));
    PinWindow* newest = m_manager->createPinAt(pattern(200, 200), QPoint(560, 560));
    for (PinWindow* p : {earliest, older, newer, newest})
        QVERIFY(test::waitExposed(p));
    // The creation order has to be in the window manager's list before the click, as it is the
    // order the pin must return to.
    QTRY_VERIFY_WITH_TIMEOUT(stackIndex(newest) > stackIndex(newer) && stackIndex(newer) > stackIndex(older)
                                 && stackIndex(older) > stackIndex(earliest) && stackIndex(earliest) >= 0,
                             test::windowWaitMs());
    // Clicked where it shows, as for its menu: the window manager raises it
    // and gives it the focus. Click-through comes once the click has been
    // taken in here as well (its press handled, the pin active), as a user's
    // choice from the menu comes after it: a busy machine can list the raise
    // long before the program has read the click.
    PressCounter olderPresses;
    // The filter shows that the press has reached this program; the stacking list alone shows only
    // that the window manager has acted on it.
    older->installEventFilter(&olderPresses);
    // (360, 360) is covered by the earliest pin and the older one, but the older lies above it,
    // and the newer two start at 480 and 560.
    xdotool({QStringLiteral("mousemove"), QStringLiteral("360"), QStringLiteral("360")});
    xdotool({QStringLiteral("click"), QStringLiteral("1")});
    QTRY_VERIFY_WITH_TIMEOUT(stackIndex(older) > stackIndex(newest) && olderPresses.presses == 1
                                 && older->isActiveWindow(),
                             test::windowWaitMs());

    older->setClickThrough(true);
    // A lambda, so that the indexes are read when the failure message is built after the waiting,
    // and show the order that was wrong.
    const auto order = [&] {
        return QStringLiteral("the click-through pin covers pins made after it; from the bottom: earliest %1, "
                              "older %2, newer %3, newest %4")
            .arg(stackIndex(earliest))
            .arg(stackIndex(older))
            .arg(stackIndex(newer))
            .arg(stackIndex(newest));
    };
    QTRY_VERIFY2_WITH_TIMEOUT(stackIndex(newer) > stackIndex(older) && stackIndex(newest) > stackIndex(newer),
                              qPrintable(order()), test::windowWaitMs());
    // The pin goes under those made after it but stays above the one made before it.
    QVERIFY(stackIndex(older) > stackIndex(earliest));
    older->setClickThrough(false);
    for (PinWindow* p : {earliest, older, newer, newest})
        p->close();
}

// Hover and toolbar have to follow what is under the real pointer, including cases in which the
// pointer itself does not move. The cursor is therefore set for real here, unlike in
// toolbarFollowsHover(), which sends the events itself.
void TestPins::toolbarGoesWhenCoveredOrLeft()
{
    PinWindow* pin = m_manager->createPinAt(pattern(240, 120), QPoint(600, 400));
    QVERIFY(test::waitExposed(pin));
    PinToolbar* bar = pin->toolbar();
    QCursor::setPos(pin->frameGeometry().center());
    QTRY_VERIFY(bar->isVisible());

    // A window opening over the pin (the capture overlay does) ends the hover,
    // though the pointer has not moved off the pin's rectangle.
    QWidget cover(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    // Covers the whole screen with the same stay-on-top flags as a tool window, so the pin loses
    // the pointer wherever it stands.
    cover.setGeometry(pin->screen()->geometry());
    cover.show();
    QTRY_VERIFY(!bar->isVisible());
    QVERIFY(!pin->isHovered());
    cover.close();

    // Over the pin again, onto the bar, then away from both: the bar goes.
    QCursor::setPos(pin->frameGeometry().center());
    QTRY_VERIFY(bar->isVisible());
    // The pointer leaves the pin's window here. The bar must not go then, or its buttons could
    // never be reached.
    QCursor::setPos(bar->frameGeometry().center());
    QTRY_VERIFY_WITH_TIMEOUT(bar->underMouse(), test::windowWaitMs());
    QVERIFY(bar->isVisible());
    // A spot far from the pin at (600, 400) and from its bar, so neither of them keeps the bar
    // open.
    QCursor::setPos(50, 50);
    QTRY_VERIFY(!bar->isVisible());
}

// The pin starts at 200 × 100 and keeps its shape. In these rows the direction in which the
// pointer moved further sets the size: 100 px to the right give a width of 300, and 50 px up give
// a height of 150, hence 300 again.
void TestPins::cornerDrag_data()
{
    QTest::addColumn<int>("handle");
    QTest::addColumn<QPoint>("delta");
    QTest::addColumn<int>("contentWidth");
    QTest::newRow("bottom-right wider") << int(PinWindow::BottomRight) << QPoint(100, 10) << 300;
    QTest::newRow("top-left wider") << int(PinWindow::TopLeft) << QPoint(-50, -5) << 250;
    QTest::newRow("top-right by height") << int(PinWindow::TopRight) << QPoint(0, -50) << 300;
    // The drag would take the width past zero to -200. It stops at 20, which for this picture is
    // also the smallest zoom, 20 / 200 = 0.1.
    QTest::newRow("bottom-left never below 20") << int(PinWindow::BottomLeft) << QPoint(400, 0) << 20;
}

void TestPins::cornerDrag()
{
    QFETCH(int, handle);
    QFETCH(QPoint, delta);
    QFETCH(int, contentWidth);
    PinWindow* pin = m_manager->createPinAt(pattern(200, 100), QPoint(600, 400));
    QVERIFY(test::waitExposed(pin));
    const QRect start = pin->frameGeometry();
    const QRect c = pin->contentRect();
    QPoint local;
    // Two pixels inside the content's corner, measured from contentRect() and not from the window,
    // so that the point falls on the handle.
    switch (handle) {
    case PinWindow::TopLeft: local = c.topLeft() + QPoint(2, 2); break;
    case PinWindow::TopRight: local = QPoint(c.right() - 2, c.top() + 2); break;
    case PinWindow::BottomLeft: local = QPoint(c.left() + 2, c.bottom() - 2); break;
    default: local = c.bottomRight() - QPoint(2, 2); break;
    }
    // Checked before the press: with a missed handle the drag would do something other than
    // resize, and the size check would not tell why.
    QCOMPARE(int(pin->hitTestHandle(local)), handle);
    QTest::mousePress(pin, Qt::LeftButton, Qt::NoModifier, local);
    // Built by hand so that it carries the held left button and the global position. The window
    // may move or resize during the drag, and only global coordinates stay comparable with those
    // of the press.
    QMouseEvent move(QEvent::MouseMove, QPointF(local + delta), QPointF(pin->mapToGlobal(local) + delta),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(pin, &move);
    QTest::mouseRelease(pin, Qt::LeftButton, Qt::NoModifier, local + delta);
    QCOMPARE(pin->width(), contentWidth);
    QCOMPARE(pin->zoom(), contentWidth / 200.0);
    const QRect now = pin->frameGeometry();
    // The corner opposite the dragged one must stay put. For the top-left handle this means that
    // the window moves as well as grows, with its bottom right unchanged.
    switch (handle) {
    case PinWindow::TopLeft: QCOMPARE(now.bottomRight(), start.bottomRight()); break;
    case PinWindow::TopRight: QCOMPARE(now.bottomLeft(), start.bottomLeft()); break;
    case PinWindow::BottomLeft: QCOMPARE(now.topRight(), start.topRight()); break;
    default: QCOMPARE(now.topLeft(), start.topLeft()); break;
    }
}

// At zoom 1.5 the pin is 450 × 150, and a quarter turn makes it 150 × 450 about the same centre.
// The turn changes the picture itself, so pixmap() gives the turned pixels at the natural size of
// 100 × 300.
void TestPins::rotationKeepsCentre()
{
    PinWindow* pin = m_manager->createPinAt(pattern(300, 100), QPoint(500, 500));
    pin->setZoom(1.5);
    const QPoint centre = centreOf(pin->frameGeometry());
    const QImage before = pin->pixmap().toImage();
    pin->rotateClockwise();
    QCOMPARE(pin->size(), QSize(150, 450));
    QVERIFY((centreOf(pin->frameGeometry()) - centre).manhattanLength() <= 1);
    QCOMPARE(pin->zoom(), 1.5);
    // The top-left yellow quarter is now at the top right.
    QCOMPARE(pin->pixmap().toImage().pixelColor(95, 5), QColor(Qt::yellow));
    // Turning back must give the first picture again, pixel for pixel. The format may have changed
    // on the way, and QImage counts images of different formats as different, so it is converted
    // before comparing.
    pin->rotateCounterClockwise();
    QCOMPARE(pin->pixmap().toImage().convertToFormat(before.format()), before);
    // The flips add up: the yellow quarter goes from the top left to the top right, then with the
    // vertical flip to the bottom right.
    pin->flipHorizontal();
    QCOMPARE(pin->pixmap().toImage().pixelColor(295, 5), QColor(Qt::yellow));
    pin->flipVertical();
    QCOMPARE(pin->pixmap().toImage().pixelColor(295, 95), QColor(Qt::yellow));
}

void TestPins::idlePictureComesBackExact_data()
{
    QTest::addColumn<QImage>("image");
    QTest::addColumn<double>("ratio");
    // Panels, specks and noise, with alpha running through every value: a
    // trip through straight alpha would change the premultiplied pixels.
    auto picture = [](int w, int h, QImage::Format format) {
        QImage img(w, h, QImage::Format_ARGB32);
        // A fixed seed with a simple recurrence gives the same noise in each run, so a failure can
        // be repeated.
        quint32 seed = 5;
        for (int y = 0; y < h; ++y) {
            auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
            for (int x = 0; x < w; ++x) {
                seed = seed * 1103515245u + 12345u;
                QRgb c = x < w / 2 ? qRgb(244, 245, 247) : qRgb(int(seed >> 24), (x + y) & 0xFF, 90);
                if (x % 7 == 2 && y % 3 != 0)
                    c = qRgb(20, 30, 40);
                // qRgb() sets the alpha to 255, so it is masked out and replaced. (x * 3 + y) &
                // 0xFF grows along the line and wraps, which yields transparent, half-transparent
                // and opaque pixels next to each other.
                line[x] = (c & 0x00FFFFFF) | (uint((x * 3 + y) & 0xFF) << 24);
            }
        }
        return img.convertToFormat(format);
    };
    // The conversion to RGB32 leaves the alpha out, so this row covers a picture without
    // transparency; the other two keep it premultiplied.
    QTest::newRow("opaque") << picture(320, 200, QImage::Format_RGB32) << 1.0;
    QTest::newRow("premultiplied alpha") << picture(301, 157, QImage::Format_ARGB32_Premultiplied) << 1.0;
    QTest::newRow("device pixel ratio 2") << picture(400, 240, QImage::Format_ARGB32_Premultiplied) << 2.0;
}

// An idle pin keeps a packed copy of its picture and drops the unpacked one; pixmap() unpacks it
// on demand. releaseUnpackedPicture() returns false as long as the packed copy is not ready. The
// picture must come back byte for byte, and a new picture must not be mixed up with the packing of
// the old one.
void TestPins::idlePictureComesBackExact()
{
    QFETCH(QImage, image);
    QFETCH(double, ratio);
    QPixmap given = QPixmap::fromImage(image);
    given.setDevicePixelRatio(ratio);
    // Taken from the pixmap and not from the input image, since the conversion to a pixmap may
    // pick another format and the ratio is set only there.
    const QImage original = given.toImage();
    // Compares the raw bytes after format, size and pixel ratio agree. Each line is compared over
    // width × 4 bytes, which suits the 32-bit formats used here and leaves out any padding at the
    // line's end.
    auto sameAsGiven = [](const QImage& read, const QImage& expected) {
        if (read.format() != expected.format() || read.size() != expected.size()
            || read.devicePixelRatio() != expected.devicePixelRatio())
            return false;
        for (int y = 0; y < read.height(); ++y) {
            if (std::memcmp(read.constScanLine(y), expected.constScanLine(y), size_t(read.width()) * 4) != 0)
                return false;
        }
        return true;
    };

    PinWindow* pin = m_manager->createPinAt(given, QPoint(200, 150));
    QVERIFY(pin->hasUnpackedPicture());
    // The inside of the painted picture: away from the outline, the corner
    // handles and the size label that focus and hover add meanwhile.
    auto paintedPicture = [pin] {
        const QRect inside = pin->contentRect().adjusted(14, 14, -14, -26);
        return pin->grab().toImage().copy(inside);
    };
    const QImage painted = paintedPicture();
    // The generation number tells pictures apart: it must stay the same when a picture is merely
    // unpacked again, and go up by one when the picture is replaced.
    const quint64 generation = pin->imageGeneration();
    // Once the packed copy is ready, the unpacked picture may go.
    QTRY_VERIFY(pin->releaseUnpackedPicture());
    QVERIFY(!pin->hasUnpackedPicture());
    QCOMPARE(pin->logicalImageSize(), QSizeF(image.width() / ratio, image.height() / ratio));
    QVERIFY(!pin->hasUnpackedPicture());  // the size is known without unpacking

    // This call is what unpacks the picture, as the following check shows. The 400 × 240 row also
    // proves that the ratio of 2 survives, with a logical size of 200 × 120 before it.
    QVERIFY(sameAsGiven(pin->pixmap().toImage(), original));
    QVERIFY(pin->hasUnpackedPicture());
    QCOMPARE(pin->imageGeneration(), generation);
    // The paint reads through the same accessor.
    QVERIFY(pin->releaseUnpackedPicture());
    // grab() paints the widget, so the paint has to fetch the released picture first and give the
    // same pixels as before.
    QCOMPARE(paintedPicture(), painted);

    // A new picture replaces the packed one; a packing of the old one that
    // finishes late is not taken for it.
    QVERIFY(pin->releaseUnpackedPicture());
    pin->rotateClockwise();
    QCOMPARE(pin->imageGeneration(), generation + 1);
    QVERIFY(!pin->releaseUnpackedPicture());  // its own packing is not done yet
    // The expected picture is made by the same quarter turn outside the pin. The ratio is set
    // again so that the comparison does not hang on whether transformed() carries it over.
    QPixmap turned = given.transformed(QTransform().rotate(90), Qt::SmoothTransformation);
    turned.setDevicePixelRatio(ratio);
    QTRY_VERIFY(pin->releaseUnpackedPicture());
    QVERIFY(sameAsGiven(pin->pixmap().toImage(), turned.toImage()));

    // Left alone, the pin lets its unpacked picture go by itself.
    QTRY_VERIFY_WITH_TIMEOUT(!pin->hasUnpackedPicture(), test::scaledMs(20000));
}

// An idle pin gives back its window's buffer, one more whole copy of the
// picture (1.9 MB for 800 × 600): the screen goes on showing the pin, and
// when the X server asks for its content again (here after wiping it to
// magenta, as a server without stored window contents leaves an uncovered
// window), the pin is painted anew from its packed picture, which stays exact.
void TestPins::idleWindowGivesBackItsBuffer_data()
{
    QTest::addColumn<bool>("shadow");
    QTest::newRow("plain") << false;
    QTest::newRow("with its shadow") << true;
}

void TestPins::idleWindowGivesBackItsBuffer()
{
    QFETCH(bool, shadow);
    // Set before the pin is created, replacing the value from init().
    ConfigManager::instance().setPinShadow(shadow);
    const QPixmap given = pattern(320, 200);
    PinWindow* pin = m_manager->createPinAt(given, QPoint(200, 150));
    // The same inset as in the test above, which keeps the outline, the handles and the size label
    // out of the compared part.
    const QRect inside = pin->contentRect().adjusted(14, 14, -14, -26);
    const QImage painted = pin->grab().toImage().copy(inside).convertToFormat(QImage::Format_RGB32);
    // Window id 0 reads from the screen itself, so this shows what the X server displays and,
    // unlike grab(), does not make the pin paint.
    auto onScreen = [pin, inside] {
        const QPoint at = pin->mapToGlobal(inside.topLeft());
        return QGuiApplication::primaryScreen()
            ->grabWindow(0, at.x(), at.y(), inside.width(), inside.height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    };
    // The first match may take a while, until the window has been mapped and its content shown.
    // Only then does a later difference point to the release.
    QTRY_COMPARE_WITH_TIMEOUT(onScreen(), painted, test::windowWaitMs());

    QTRY_VERIFY(pin->releaseUnpackedPicture());
    const QBackingStore* store = pin->backingStore();
    QVERIFY(store);
    // Releasing the picture gives up the window's buffer too; at most four pixels may remain. Were
    // the whole buffer kept, it would be 320 × 200 or more.
    QVERIFY2(store->size().width() * store->size().height() <= 4,
             qPrintable(QStringLiteral("the idle window keeps a buffer of %1 × %2")
                            .arg(store->size().width())
                            .arg(store->size().height())));
    QCOMPARE(onScreen(), painted);

    // A connection of its own, so the window is changed from outside, without Qt knowing.
    Display* dpy = XOpenDisplay(nullptr);
    QVERIFY(dpy);
    // A failed check returns from the test at once; the guard closes the connection then as well.
    const auto closeDisplay = qScopeGuard([dpy] { XCloseDisplay(dpy); });
    XSetWindowBackground(dpy, pin->winId(), 0xff00ff);
    // Width and height 0 mean up to the window's edges, and True asks for expose events. The
    // server fills the window with the new background and then tells the pin to paint.
    XClearArea(dpy, pin->winId(), 0, 0, 0, 0, True);
    // Xlib keeps requests in a buffer; without the flush the server might not see them while the
    // test waits.
    XFlush(dpy);
    QTRY_COMPARE_WITH_TIMEOUT(onScreen(), painted, test::windowWaitMs());
    // The repaint needed a buffer of full size again. The pointer taken earlier is still that of
    // the pin's one backing store, whose size alone has changed.
    QCOMPARE(store->size(), pin->size());
    QCOMPARE(pin->pixmap().toImage(), given.toImage());
}

// The shadow takes 8 px on each side, 200 + 16 by 100 + 16. It is not scaled with the picture: at
// zoom 2 the window is 416 × 216, not 432 × 232.
void TestPins::shadowMarginAndPinAt()
{
    ConfigManager::instance().setPinShadow(true);
    PinWindow* pin = m_manager->createPinAt(pattern(200, 100), QPoint(300, 200));
    QCOMPARE(pin->size(), QSize(216, 116));
    // The image, not the shadow, stands at the given point.
    QCOMPARE(pin->mapToGlobal(pin->contentRect().topLeft()), QPoint(300, 200));
    pin->setZoom(2.0);
    QCOMPARE(pin->size(), QSize(416, 216));
    // The plain pin has no margin, so its window position is the given point itself.
    ConfigManager::instance().setPinShadow(false);
    PinWindow* plain = m_manager->createPinAt(pattern(200, 100), QPoint(300, 200));
    QCOMPARE(plain->size(), QSize(200, 100));
    QCOMPARE(plain->pos(), QPoint(300, 200));
}

void TestPins::keys()
{
    PinWindow* pin = m_manager->createPin(pattern(100, 100));
    // The step is 0.1, set in init(): 0.95 + 0.1 stops at 1, and 0.25 - 0.1 = 0.15 is raised to
    // 0.2.
    pin->setOpacityLevel(0.95);
    QTest::keyClick(pin, Qt::Key_BracketRight, Qt::ControlModifier);
    QCOMPARE(pin->opacityLevel(), 1.0);
    pin->setOpacityLevel(0.25);
    QTest::keyClick(pin, Qt::Key_BracketLeft, Qt::ControlModifier);
    QCOMPARE(pin->opacityLevel(), 0.2);

    // Text is put there first, so that a copy made by the plain C key would show as its loss.
    QGuiApplication::clipboard()->setText(QStringLiteral("text"));
    QTest::keyClick(pin, Qt::Key_C);  // plain C does nothing
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("text"));
    QTest::keyClick(pin, Qt::Key_C, Qt::ControlModifier);
    QTRY_VERIFY(!QGuiApplication::clipboard()->image().isNull());
    QCOMPARE(QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_ARGB32),
             pin->pixmap().toImage().convertToFormat(QImage::Format_ARGB32));

    // The pointer becomes null when the pin is deleted. userClosed comes during the key press,
    // while the deletion follows later from the event loop, hence the plain check for one and the
    // waiting for the other.
    QPointer<PinWindow> guard(pin);
    QSignalSpy closed(pin, &PinWindow::userClosed);
    QTest::keyClick(pin, Qt::Key_Escape, Qt::ShiftModifier);
    QCOMPARE(closed.count(), 1);
    QTRY_VERIFY(guard.isNull());
}

void TestPins::doubleClickAction_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("outcome");
    QTest::newRow("close") << "close" << "closed";
    QTest::newRow("copy") << "copy" << "copied";
    QTest::newRow("edit") << "edit" << "edit";
    QTest::newRow("none") << "none" << "open";
    QTest::newRow("through") << "through" << "through";
    // Action names are compared with their case, and an unknown one acts like "close".
    QTest::newRow("other value closes") << "Copy" << "closed";
}

void TestPins::doubleClickAction()
{
    QFETCH(QString, action);
    QFETCH(QString, outcome);
    ConfigManager::instance().setPinDoubleClickAction(action);
    // Known content on the clipboard lets the rows other than "copy" prove that they left it
    // alone.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    PinWindow* pin = m_manager->createPin(pattern(120, 80));
    QVERIFY(test::waitExposed(pin));
    QPointer<PinWindow> guard(pin);
    QSignalSpy edit(m_manager.get(), &PinManager::editPinRequested);
    // (60, 40) is the middle of the 120 × 80 pin, away from the corner handles.
    QTest::mouseDClick(pin, Qt::LeftButton, Qt::NoModifier, QPoint(60, 40));
    if (outcome == QLatin1String("closed")) {
        QTRY_VERIFY(guard.isNull());
        return;
    }
    QVERIFY(deliverPosted());  // a close would have queued the pin's deletion
    QVERIFY(guard);
    if (outcome == QLatin1String("copied"))
        QTRY_VERIFY(!QGuiApplication::clipboard()->image().isNull());
    else
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
    QCOMPARE(edit.count(), outcome == QLatin1String("edit") ? 1 : 0);
    QCOMPARE(pin->isClickThrough(), outcome == QLatin1String("through"));
}

void TestPins::contextMenuAndToolbar()
{
    PinWindow* pin = m_manager->createPin(pattern(120, 80));
    QMenu* menu = pin->contextMenu();
    QVERIFY(menu);
    QStringList texts;
    for (QAction* a : menu->actions())
        texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
    const QStringList expected = {QStringLiteral("复制\tCtrl+C"), QStringLiteral("另存为…\tCtrl+S"),
                                  QStringLiteral("-"), QStringLiteral("缩放"), QStringLiteral("变换"),
                                  QStringLiteral("边框"), QStringLiteral("透明度"), QStringLiteral("-"),
                                  QStringLiteral("永远置顶"), QStringLiteral("点击穿透"), QStringLiteral("-"),
                                  QStringLiteral("本地识别文字"), QStringLiteral("AI 识别文字"),
                                  QStringLiteral("问 AI"), QStringLiteral("-"), QStringLiteral("关闭\tEsc")};
    // The whole list is compared, order and separators included, so a new or moved entry has to be
    // entered here as well.
    QCOMPARE(texts, expected);

    auto find = [menu](const QString& text) -> QAction* {
        for (QAction* a : menu->actions()) {
            if (a->text() == text)
                return a;
        }
        return nullptr;
    };
    // Zoom and opacity entries act; the check marks follow states changed elsewhere.
    QMenu* zoom = find(QStringLiteral("缩放"))->menu();
    // The entries below are picked by position, so the count is checked first.
    QCOMPARE(zoom->actions().size(), 7);
    zoom->actions().at(4)->trigger();  // 200%
    QCOMPARE(pin->zoom(), 2.0);
    find(QStringLiteral("透明度"))->menu()->actions().at(2)->trigger();  // 60%
    QCOMPARE(pin->opacityLevel(), 0.6);
    QAction* onTop = find(QStringLiteral("永远置顶"));
    QVERIFY(onTop->isChecked());
    // The state is changed behind the menu's back. The check marks are brought up to date on
    // aboutToShow, which is emitted by hand because the menu is never opened here.
    pin->setAlwaysOnTop(false);
    Q_EMIT menu->aboutToShow();
    QVERIFY(!onTop->isChecked());
    // The mark was just cleared, so triggering checks it again and puts the pin back on top,
    // window flag included.
    onTop->trigger();
    QVERIFY(pin->isAlwaysOnTop());
    QVERIFY(pin->windowFlags() & Qt::WindowStaysOnTopHint);
    find(QStringLiteral("边框"))->trigger();
    QVERIFY(!pin->isBorderVisible());
    QVERIFY(find(QStringLiteral("本地识别文字"))->isEnabled());
    QVERIFY(find(QStringLiteral("AI 识别文字"))->isEnabled());

    PinToolbar* bar = pin->toolbar();
    QVERIFY(bar);
    QStringList names;
    for (QToolButton* b : bar->findChildren<QToolButton*>())
        names << b->objectName();
    QCOMPARE(names, QStringList({"copy", "save", "edit", "ocr", "close"}));
    // A click on the bar must not take the keyboard focus away from the pin.
    QVERIFY(bar->windowFlags() & Qt::WindowDoesNotAcceptFocus);
    QSignalSpy edit(m_manager.get(), &PinManager::editPinRequested);
    bar->editButton()->click();
    QCOMPARE(edit.count(), 1);
    QCOMPARE(edit.at(0).at(0).value<PinWindow*>(), pin);
    QPointer<PinWindow> guard(pin);
    // The bar is a window of its own, so it is watched separately: closing the pin through it must
    // delete both.
    QPointer<PinToolbar> barGuard(bar);
    bar->closeButton()->click();
    QTRY_VERIFY(guard.isNull());
    QTRY_VERIFY(barGuard.isNull());
}

// Sends the enter and leave events directly, to check the bar's placement without depending on the
// real pointer's path.
void TestPins::toolbarFollowsHover()
{
    PinWindow* pin = m_manager->createPinAt(pattern(240, 120), QPoint(700, 500));
    QVERIFY(test::waitExposed(pin));
    QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), pin->mapToGlobal(QPointF(10, 10)));
    QApplication::sendEvent(pin, &enter);
    QVERIFY(pin->isHovered());
    PinToolbar* bar = pin->toolbar();
    QTRY_VERIFY(bar->isVisible());
    // Centred 8 px above the content.
    QCOMPARE(bar->frameGeometry().bottom(), pin->frameGeometry().top() - 8 - 1);
    QVERIFY(std::abs(centreOf(bar->frameGeometry()).x() - centreOf(pin->frameGeometry()).x()) <= 1);
    // The real pointer is moved away too, so that it does not stand on the pin or the bar and
    // contradict the leave event.
    QCursor::setPos(50, 50);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(pin, &leave);
    QTRY_VERIFY(!bar->isVisible());
    QVERIFY(!pin->isHovered());

    // Near the top of the screen the bar goes below the content.
    pin->move(700, 0);
    QApplication::sendEvent(pin, &enter);
    QTRY_VERIFY(bar->isVisible());
    // At y 0 there is no room above. The pin's last row is 119, so the bar starts at 127.
    QCOMPARE(bar->y(), pin->frameGeometry().bottom() + 8);
}

void TestPins::askAiIconReadsOnTheDarkMenu_data()
{
    QTest::addColumn<QString>("theme");
    QTest::newRow("dark") << "dark";
    QTest::newRow("light") << "light";
}

// The pin's menu is dark in either theme: the icon of "问 AI" must be light
// ink on it, not the light theme's dark text colour.
void TestPins::askAiIconReadsOnTheDarkMenu()
{
    QFETCH(QString, theme);
    ConfigManager::instance().setTheme(theme);
    // init() does not set the theme, so the guard puts it back to dark, after a failed check as
    // well.
    const auto restore = qScopeGuard([] { ConfigManager::instance().setTheme(QStringLiteral("dark")); });
    PinWindow* pin = m_manager->createPin(pattern(120, 80));
    QMenu* ask = pin->contextMenu()->findChild<QMenu*>(QStringLiteral("askAi"));
    QVERIFY(ask);
    const QImage icon = ask->menuAction()->icon().pixmap(16).toImage();
    // Only nearly opaque pixels count, as the faint ones at the edges say little about the ink.
    // Dark ink would leave the maximum close to or below the menu's own lightness; the check wants
    // it more than 120 above.
    int brightest = 0;
    for (int y = 0; y < icon.height(); ++y)
        for (int x = 0; x < icon.width(); ++x)
            if (qAlpha(icon.pixel(x, y)) > 200)
                brightest = qMax(brightest, QColor(icon.pixel(x, y)).lightness());
    QVERIFY2(brightest > ui::Color::SurfaceRaised.lightness() + 120, qPrintable(QString::number(brightest)));
}

void TestPins::askAiPlacement()
{
    QPoint got(-1, -1);
    // A value that no menu entry yields, so that an empty key can be told from a hook that was
    // never called.
    QString preset = QStringLiteral("unset");
    // The hook stands in for the real bubble and notes what it is given. A failed check inside
    // returns only from the lambda.
    PinWindow::setAskAiHook([&](const QPixmap& image, const QPoint& at, const QString& key) {
        QVERIFY(!image.isNull());
        got = at;
        preset = key;
    });
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    PinWindow* pin = m_manager->createPinAt(pattern(200, 100), area.topLeft() + QPoint(100, 100));
    // With room to the right, the bubble stands 12 px beyond the pin's edge with the tops level.
    QCOMPARE(pin->askAiBubblePosition(), QPoint(pin->frameGeometry().right() + 12, pin->frameGeometry().top()));
    // Now only about 50 px are left to the right of the 200 px pin, so the bubble goes to its
    // left. Its top is held 424 px above the area's bottom instead of level with the pin's, which
    // is only 150 px above it.
    pin->move(area.right() - 250, area.bottom() - 150);
    QCOMPARE(pin->askAiBubblePosition(), QPoint(pin->frameGeometry().left() - 312, area.bottom() - 424));
    QMenu* ask = nullptr;
    for (QAction* a : pin->contextMenu()->actions()) {
        if (a->menu() && a->text() == QStringLiteral("问 AI"))
            ask = a->menu();
    }
    QVERIFY(ask);
    ask->actions().at(1)->trigger();
    QCOMPARE(preset, QStringLiteral("translate"));
    QCOMPARE(got, pin->askAiBubblePosition());
    // The last entry asks without a preset and passes an empty key.
    ask->actions().last()->trigger();
    QCOMPARE(preset, QString());
}

void TestPins::saveAsChecksTheWrite()
{
    PinWindow* pin = m_manager->createPin(pattern(64, 32));
    QTemporaryDir dir;
    QString answer = dir.filePath(QStringLiteral("pin.png"));
    // The fake dialog returns whatever answer holds at the time, so the cases below only change
    // that string.
    PinWindow::setSaveFileDialog([&answer](QWidget*, const QString& caption, const QString& suggested,
                                           const QString& filter) {
        Q_UNUSED(caption);
        Q_UNUSED(suggested);
        Q_UNUSED(filter);
        return answer;
    });
    QVERIFY(pin->saveAs());
    // Read back from the disk: the result true has to mean that a whole picture was written.
    QImage written(answer);
    QCOMPARE(written.size(), QSize(64, 32));
    answer = dir.filePath(QStringLiteral("missing/folder/pin.png"));
    // The expected message has to be announced before the call that logs it, and the test fails if
    // it never comes.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Pin save FAILED to .*missing/folder")));
    QVERIFY(!pin->saveAs());
    // An empty path is what a cancelled dialog gives. It counts as not saved, and no warning is
    // expected for it.
    answer.clear();  // cancelled
    QVERIFY(!pin->saveAs());
}

// A dragged picture is written to a file in the cache folder. Only the user may enter that folder
// (0700) or read the file (0600), and an already existing link in the folder's place is not
// followed.
void TestPins::dragFileIsPrivate()
{
    const QString folder = PinWindow::dragFolder();
    QVERIFY(folder.startsWith(QStandardPaths::writableLocation(QStandardPaths::CacheLocation)));
    const QString path = PinWindow::writeDragFile(pattern(40, 30).toImage());
    QVERIFY(!path.isEmpty());
    QCOMPARE(test::fileMode(folder), 0700);
    QCOMPARE(test::fileMode(path), 0600);
    QCOMPARE(QImage(path).size(), QSize(40, 30));
    PinWindow::removeDragFiles();
    QVERIFY(!QFile::exists(path));

    // A folder that is a link to somewhere else is refused: no file, the
    // drag then carries the image only.
    QDir(folder).removeRecursively();
    QTemporaryDir elsewhere;
    QVERIFY(QFile::link(elsewhere.path(), folder));
    QCOMPARE(PinWindow::writeDragFile(pattern(40, 30).toImage()), QString());
    // The empty result alone would not show it: nothing may have been written through the link
    // either.
    QVERIFY(QDir(elsewhere.path()).entryList(QDir::Files).isEmpty());
    // Removes the link and not its target, so later drag files get a real folder again.
    QFile::remove(folder);
}

// A second hideAll() adds to the pins hidden by the first instead of replacing them, or
// restoreAll() would bring back only the last group.
void TestPins::hideAllTwiceThenShowAll()
{
    PinWindow* a = m_manager->createPin(pattern(50, 50));
    PinWindow* b = m_manager->createPin(pattern(60, 60));
    QSignalSpy changed(m_manager.get(), &PinManager::pinsChanged);
    // The signal for the two new pins is let through first, so that it is not taken for one caused
    // by hiding.
    QVERIFY(changed.wait(test::eventWaitMs()));
    m_manager->hideAll();
    QCOMPARE(m_manager->hiddenCount(), 2);
    PinWindow* c = m_manager->createPin(pattern(70, 70));
    m_manager->hideAll();
    QCOMPARE(m_manager->visibleCount(), 0);
    QVERIFY(changed.wait(test::eventWaitMs()));
    changed.clear();
    m_manager->hideAll();  // nothing visible: no signal
    QVERIFY(!changed.wait(300));
    m_manager->restoreAll();
    QVERIFY(a->isVisible() && b->isVisible() && c->isVisible());

    // A pin closed while hidden just drops out.
    m_manager->hideAll();
    // The closed pin must not linger among the hidden ones, where restoreAll() would touch a
    // deleted window.
    a->close();
    QVERIFY(deliverPosted());
    m_manager->restoreAll();
    QCOMPARE(m_manager->visibleCount(), 2);
}

// Tab walks through the pins in order of creation and wraps at both ends: from c to a, back to c,
// then back to b. Going back works with Key_Backtab and with Key_Tab plus Shift.
void TestPins::focusCycles()
{
    PinWindow* a = m_manager->createPinAt(pattern(50, 50), QPoint(100, 100));
    PinWindow* b = m_manager->createPinAt(pattern(50, 50), QPoint(300, 100));
    PinWindow* c = m_manager->createPinAt(pattern(50, 50), QPoint(500, 100));
    QVERIFY(test::waitExposed(c));
    c->activateWindow();
    c->setFocus();
    QTRY_VERIFY_WITH_TIMEOUT(c->hasFocus(), test::windowWaitMs());
    QTest::keyClick(c, Qt::Key_Tab);
    QTRY_VERIFY_WITH_TIMEOUT(a->hasFocus(), test::windowWaitMs());
    QTest::keyClick(a, Qt::Key_Backtab, Qt::ShiftModifier);
    QTRY_VERIFY_WITH_TIMEOUT(c->hasFocus(), test::windowWaitMs());
    QTest::keyClick(c, Qt::Key_Tab, Qt::ShiftModifier);
    QTRY_VERIFY_WITH_TIMEOUT(b->hasFocus(), test::windowWaitMs());
    // The window manager's answers to the three switches above may still be on
    // their way on a busy machine: b is to be the active window for a while.
    QVERIFY(test::waitActive(b));
    QTest::qWait(200);
    QTRY_VERIFY_WITH_TIMEOUT(b->hasFocus(), test::windowWaitMs());
    ConfigManager::instance().setPinTabSwitchFocus(false);
    QTest::keyClick(b, Qt::Key_Tab);
    // Nothing is expected to happen, so there is no event to wait for; the pause gives a wrong
    // switch the time to show.
    QTest::qWait(200);
    QVERIFY(b->hasFocus());
    ConfigManager::instance().setPinTabSwitchFocus(true);
    a->close();
    c->close();
    QVERIFY(deliverPosted());
    QTest::keyClick(b, Qt::Key_Tab);  // the only pin focuses itself again
    QTRY_VERIFY_WITH_TIMEOUT(b->hasFocus(), test::windowWaitMs());
}

// pinsChanged is sent after a short delay, so that many changes make one signal. The rest checks
// listPins() and the actions that are addressed by pin id.
void TestPins::listPinsAndCoalescedSignal()
{
    // 200 × 100 pixels at ratio 2 are a logical size of 100 × 50, which the title and the listed
    // size have to show.
    QPixmap hi = pattern(200, 100);
    hi.setDevicePixelRatio(2);
    QSignalSpy changed(m_manager.get(), &PinManager::pinsChanged);
    PinWindow* pin = m_manager->createPin(hi);
    PinWindow* named = m_manager->createPin(pattern(30, 30), QStringLiteral("编辑器"), QStringLiteral("a.png"));
    for (int i = 0; i < 20; ++i)
        pin->move(pin->pos() + QPoint(1, 0));
    QVERIFY(changed.wait(test::eventWaitMs()));
    // A signal for any change noted by now would come before this timer's end.
    QVERIFY(test::timerOfLengthFired(PinManager::kPinsChangedDelayMs, Qt::CoarseTimer));
    // Two pins and twenty moves make one signal; on a busy machine the window
    // manager's answers to the moves can land after that burst and make one more.
    QVERIFY2(changed.count() >= 1 && changed.count() <= 2, qPrintable(QString::number(changed.count())));

    // A thumbnail size with a zero side means that no thumbnails are wanted.
    QList<PinInfo> infos = m_manager->listPins(QSize(0, 100));
    QCOMPARE(infos.size(), 2);
    QCOMPARE(infos.at(0).id, pin->pinId());
    QCOMPARE(infos.at(0).title, QStringLiteral("未命名钉图 100 × 50"));
    QCOMPARE(infos.at(0).logicalSize, QSize(100, 50));
    QCOMPARE(infos.at(0).origin, QStringLiteral("截图"));
    QVERIFY(infos.at(0).thumbnail.isNull());
    QCOMPARE(infos.at(1).title, QStringLiteral("a.png"));
    const QScreen* s = QGuiApplication::primaryScreen();
    QCOMPARE(infos.at(1).screenLabel,
             QStringLiteral("屏幕 1(%1 × %2)").arg(s->geometry().width()).arg(s->geometry().height()));
    infos = m_manager->listPins(QSize(40, 40));
    // The thumbnail keeps the picture's shape: 100 × 50 put into 40 × 40 gives 40 × 20.
    QCOMPARE(infos.at(0).thumbnail.size(), QSize(40, 20));
    QCOMPARE(m_manager->findPin(named->pinId()), named);
    QCOMPARE(m_manager->findPin(0), nullptr);
    // The result says whether the pin was found. An id that no pin has gives false, while for an
    // existing pin even the bare number 9 cast to an action gives true.
    QVERIFY(!m_manager->applyPinAction(987654, PinAction::Close));
    QVERIFY(m_manager->applyPinAction(pin->pinId(), PinAction(9)));
    m_manager->hideAll();
    // Locating shows the one hidden pin and centres it on the screen with the cursor; the other
    // pin stays hidden until restoreAll().
    QVERIFY(m_manager->applyPinAction(named->pinId(), PinAction::Locate));
    QVERIFY(named->isVisible());
    const QPoint areaCentre = QGuiApplication::screenAt(QCursor::pos())->availableGeometry().center();
    QVERIFY((centreOf(named->frameGeometry()) - areaCentre).manhattanLength() <= 2);
    QVERIFY(!pin->isVisible());
    m_manager->restoreAll();
    QVERIFY(pin->isVisible());
}

void TestPins::createNullPixmap()
{
    QSignalSpy changed(m_manager.get(), &PinManager::pinsChanged);
    QTest::ignoreMessage(QtWarningMsg, "PinManager::createPin · null pixmap");
    QCOMPARE(m_manager->createPin(QPixmap()), nullptr);
    QTest::ignoreMessage(QtWarningMsg, "PinManager::createPinAt · null pixmap");
    QCOMPARE(m_manager->createPinAt(QPixmap(), QPoint(1, 1)), nullptr);
    // No signal must come for pins that were not made, so the full 300 ms are waited out.
    QVERIFY(!changed.wait(300));
    QCOMPARE(m_manager->pinCount(), 0);
}

// A pin's row id tells the state of its saving: -2 while the first row is being encoded, a
// positive id once the row exists, -1 for no row. Later changes update that row, and closing the
// pin deletes it.
void TestPins::sessionRowLifecycle()
{
    const QPixmap image = pattern(160, 90);
    PinWindow* pin = m_manager->createPinAt(image, QPoint(210, 220));
    QCOMPARE(pin->sessionRowId(), qint64(-2));
    QTRY_VERIFY(pin->sessionRowId() > 0);
    const qint64 id = pin->sessionRowId();
    // Read by the sqlite3 program, so it shows what has really reached the database file and not
    // what this process holds in memory.
    QCOMPARE(sqlite(QStringLiteral("select x,y,w,h,zoom,opacity,on_top,border from pinned_sessions where id=%1").arg(id)),
             QStringLiteral("210|220|160|90|1.0|1.0|1|1"));
    // The blob is the PNG of the pinned image.
    const QString blob = QDir(test::testHome()).filePath(QStringLiteral("blob.png"));
    // writefile() belongs to the sqlite3 shell and writes the blob to a file, which QImage can
    // then decode.
    sqlite(QStringLiteral("select writefile('%1', image_bytes) from pinned_sessions where id=%2").arg(blob).arg(id));
    QCOMPARE(QImage(blob).convertToFormat(QImage::Format_ARGB32), image.toImage().convertToFormat(QImage::Format_ARGB32));

    // Zooming about the centre shifts the pin away from (400, 300), so the comparison below takes
    // the place from the pin itself.
    pin->move(400, 300);
    pin->setZoom(1.5);
    pin->setOpacityLevel(0.7);
    pin->setBorderVisible(false);
    pin->setAlwaysOnTop(false);
    QTRY_COMPARE(sqlite(QStringLiteral("select x,y,zoom,opacity,on_top,border from pinned_sessions where id=%1").arg(id)),
                 QStringLiteral("%1|%2|1.5|0.7|0|0").arg(pin->x()).arg(pin->y()));
    QCOMPARE(m_manager->saveLayoutNow(), 1);

    pin->close();
    QTRY_COMPARE(rowCount(), 0);

    // Clear-all deletes the rows of every pin and of pins not open.
    PinWindow* a = m_manager->createPin(pattern(20, 20));
    PinWindow* b = m_manager->createPin(pattern(30, 30));
    QTRY_VERIFY(a->sessionRowId() > 0 && b->sessionRowId() > 0);
    QCOMPARE(rowCount(), 2);
    m_manager->closeAll(true);
    // The rows are gone when closeAll() returns, while the windows are deleted only by the event
    // loop.
    QCOMPARE(rowCount(), 0);
    QTRY_COMPARE(m_manager->pinCount(), 0);
}

// A delay that started over with each move would write nothing while a pin is being dragged. The
// rounds must go on during the movement, and the last position must still be written after it.
void TestPins::persistRoundIsNotRestarted()
{
    PinWindow* pin = m_manager->createPinAt(pattern(50, 50), QPoint(100, 100));
    QTRY_VERIFY(pin->sessionRowId() > 0);
    const qint64 id = pin->sessionRowId();
    auto storedX = [id] { return sqlite(QStringLiteral("select x from pinned_sessions where id=%1").arg(id)).toInt(); };
    // Moving without pause: rows follow in rounds, not only after the last
    // move (a second is enough; a busy machine gets up to five).
    QElapsedTimer clock;
    clock.start();
    QList<int> seen;
    int x = 100;
    while (clock.elapsed() < 5000 && seen.size() < 3) {
        pin->move(++x, 100);
        QTest::qWait(20);
        const int stored = storedX();
        if (seen.isEmpty() || seen.last() != stored)
            seen << stored;
    }
    // The first value seen may be the row as it was created, so three different values mean at
    // least two updates during the movement.
    QVERIFY2(seen.size() >= 3, qPrintable(QStringLiteral("rounds seen: %1").arg(seen.size())));
    QTRY_COMPARE(storedX(), x);
}

// With the setting off a pin gets the id -1 and no row. Switching it on does not write by itself
// here: the next change of the pin leads to its first row.
void TestPins::settingOffWritesNothing()
{
    ConfigManager::instance().setPinSaveSessionOnExit(false);
    PinWindow* pin = m_manager->createPin(pattern(40, 40));
    QCOMPARE(pin->sessionRowId(), qint64(-1));
    pin->move(pin->pos() + QPoint(5, 5));
    QVERIFY(settlePool());  // a first row would be encoded there and written on its return
    QCOMPARE(pin->sessionRowId(), qint64(-1));
    QCOMPARE(rowCount(), 0);
    ConfigManager::instance().setPinSaveSessionOnExit(true);
    pin->move(pin->pos() + QPoint(5, 5));
    QTRY_VERIFY(pin->sessionRowId() > 0);
    QCOMPARE(rowCount(), 1);
    ConfigManager::instance().setPinSaveSessionOnExit(false);
    QCOMPARE(rowCount(), 1);  // turning it off deletes nothing
    ConfigManager::instance().setPinSaveSessionOnExit(true);
}

// A row is written only after its picture has been encoded in the background. A pin that was
// closed or cleared in the meantime must not get a row afterwards.
void TestPins::encodingPinGoneOrCleared()
{
    // Six million pixels take a while to encode, so the close and the clearing come before the
    // encoder is done. The id -2 confirms that it had been started.
    QImage big(3000, 2000, QImage::Format_ARGB32);
    big.fill(Qt::red);
    PinWindow* gone = m_manager->createPin(QPixmap::fromImage(big));
    QCOMPARE(gone->sessionRowId(), qint64(-2));
    gone->close();
    PinWindow* cleared = m_manager->createPin(QPixmap::fromImage(big));
    m_manager->closeAll(true);
    QVERIFY(cleared);
    // The encodings have to end and report back first; an earlier count of 0 would prove nothing.
    QVERIFY(settlePool());
    QCOMPARE(rowCount(), 0);
}

void TestPins::restoreRebuildsNewestRows()
{
    // Twelve rows, oldest first, with a limit of 8: the 8 newest come back.
    StorageService& store = StorageService::instance();
    QList<qint64> ids;
    for (int i = 0; i < 12; ++i) {
        StorageService::PinSession s;
        // The stored size of 99 × 99 fits none of the pictures on purpose, so that the size check
        // at the end shows where a restored pin's size comes from.
        s.geometry = QRect(100 + i * 10, 200 + i * 5, 99, 99);
        s.zoom = 1.0 + i / 10.0;
        s.opacity = i == 11 ? 0.5 : 1.0;
        s.onTop = i % 2 == 0;
        s.border = true;
        // Row 9 is among the newest eight but cannot be decoded, so seven pins come back out of
        // eight rows.
        const QByteArray png = i == 9 ? QByteArray("not a png") : StorageService::encodePng(pattern(40 + i, 30).toImage());
        // Written straight to the storage, past the manager, which therefore knows none of these
        // rows yet.
        ids << store.insertPinSessionEncoded(png, s);
        test::waitForNextClockUnit(1);  // distinct creation times
    }
    QSignalSpy changed(m_manager.get(), &PinManager::pinsChanged);
    QCOMPARE(m_manager->restoreSessions(), 8);
    QCOMPARE(m_manager->pinCount(), 0);  // they appear once decoded
    QTRY_COMPARE(m_manager->pinCount(), 7);  // the row that is no PNG is skipped
    // The pins are in the order of their rows, oldest first. Rows 4 to 11 are the newest eight, so
    // the first pin belongs to row 4 and the last to row 11.
    const QList<PinWindow*> pins = m_manager->pins();
    QCOMPARE(pins.first()->sessionRowId(), ids.at(4));
    QCOMPARE(pins.last()->sessionRowId(), ids.at(11));
    QCOMPARE(pins.last()->pos(), QPoint(210, 255));
    QCOMPARE(pins.last()->zoom(), 2.1);
    QCOMPARE(pins.last()->opacityLevel(), 0.5);
    QVERIFY(!pins.last()->isClickThrough());
    QCOMPARE(pins.last()->isAlwaysOnTop(), false);
    QCOMPARE(pins.last()->origin(), QStringLiteral("上次会话还原"));
    // Size of the picture times zoom: row 11 holds 51 × 30 pixels at 2.1, which gives 107 × 63.
    QCOMPARE(pins.last()->size(), QSize(qRound(51 * 2.1), qRound(30 * 2.1)));
    // A write the rebuilding asked for would be in the round a later move
    // starts, or in one before it: once the moved pin's row has its place,
    // any such write is done.
    const QPoint moved = pins.first()->pos() + QPoint(7, 0);
    pins.first()->move(moved);
    QTRY_COMPARE(sqlite(QStringLiteral("select x from pinned_sessions where id=%1").arg(ids.at(4))),
                 QString::number(moved.x()));
    QCOMPARE(rowCount(), 12);  // rebuilding writes nothing and drops nothing
    QCOMPARE(sqlite(QStringLiteral("select x from pinned_sessions where id=%1").arg(ids.at(11))), QStringLiteral("210"));
}

// A row that belongs to an open pin must not be restored, or the same pin would appear twice and
// two windows would share a row.
void TestPins::restoreSkipsHeldRows()
{
    PinWindow* pin = m_manager->createPin(pattern(40, 40));
    QTRY_VERIFY(pin->sessionRowId() > 0);
    QCOMPARE(m_manager->restoreSessions(), 0);
    QVERIFY(settlePool());  // a decoding it started would have built its pins by now
    QCOMPARE(m_manager->pinCount(), 1);
}

// The frame goes to the screen that shows the larger part of it, or to the nearest one, and is
// then moved just far enough to lie inside that area.
void TestPins::placedOnScreens_data()
{
    QTest::addColumn<QRect>("frame");
    QTest::addColumn<QPoint>("expected");
    // Two screens side by side, the left one with a 40 px panel at the bottom.
    QTest::newRow("inside stays") << QRect(100, 100, 200, 100) << QPoint(100, 100);
    QTest::newRow("top off the screen") << QRect(300, -41, 120, 300) << QPoint(300, 0);
    // The left area ends at 1040, so a height of 100 puts the top at 940.
    QTest::newRow("under the panel") << QRect(500, 1000, 100, 100) << QPoint(500, 940);
    // Columns 1850 to 2049: 70 lie on the left screen and 130 on the right one, so the frame moves
    // to the right screen's edge at 1920.
    QTest::newRow("across the seam goes to the larger part") << QRect(1850, 200, 200, 100) << QPoint(1920, 200);
    // Here 120 columns are on the left and 80 on the right, so the frame moves back to 1920 - 200
    // = 1720.
    QTest::newRow("mostly on the left") << QRect(1800, 200, 200, 100) << QPoint(1720, 200);
    // The right area ends at 1920 + 1280 = 3200, which gives 3200 - 100 = 3100.
    QTest::newRow("off every screen: the nearest") << QRect(4000, 300, 100, 100) << QPoint(3100, 300);
    QTest::newRow("far above the left screen") << QRect(200, -900, 100, 100) << QPoint(200, 0);
    // It cannot fit, so the top-left corner takes precedence and the rest hangs over on the right
    // and at the bottom.
    QTest::newRow("larger than the area: top-left first") << QRect(-50, -50, 2500, 1200) << QPoint(0, 0);
}

void TestPins::placedOnScreens()
{
    QFETCH(QRect, frame);
    QFETCH(QPoint, expected);
    const QList<QRect> areas{QRect(0, 0, 1920, 1040), QRect(1920, 0, 1280, 1024)};
    QCOMPARE(PinManager::placedOnScreens(frame, areas), expected);
    // Without a screen there is nothing to go by, and the frame stays where it was.
    QCOMPARE(PinManager::placedOnScreens(frame, {}), frame.topLeft());
}

void TestPins::turnedPinComesBackTurnedOnScreen()
{
    // A wide pin near the top, turned upright: its frame reaches above the screen.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // The centre lies about 30 px below the top, and the turned pin reaches 150 px up from it, so
    // its top stands some 120 px above the screen.
    PinWindow* pin = m_manager->createPinAt(pattern(300, 60), area.topLeft() + QPoint(200, 0));
    QTRY_VERIFY(pin->sessionRowId() > 0);
    const qint64 id = pin->sessionRowId();
    pin->rotateClockwise();
    QCOMPARE(pin->size(), QSize(60, 300));
    const QImage turned = pin->pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
    const QString blob = QDir(test::testHome()).filePath(QStringLiteral("turned.png"));
    // The file from the previous try is removed first; otherwise a failed write would go unnoticed
    // and the old picture would be compared.
    auto stored = [&] {
        QFile::remove(blob);
        sqlite(QStringLiteral("select writefile('%1', image_bytes) from pinned_sessions where id=%2").arg(blob).arg(id));
        return QImage(blob).convertToFormat(QImage::Format_ARGB32);
    };
    QTRY_COMPARE(stored(), turned);

    // The next start: the pin is gone, its row is read back.
    pin->setSessionRowId(-1);
    // Since the pin was just told that it holds no row, closing it leaves the row in the database.
    pin->close();
    // The new manager is built before the old one is destroyed. It holds no pins, so the row
    // counts as free and can be restored.
    m_manager = std::make_unique<PinManager>();
    QCOMPARE(m_manager->restoreSessions(), 1);
    QTRY_COMPARE(m_manager->pinCount(), 1);
    PinWindow* back = m_manager->pins().first();
    QCOMPARE(back->sessionRowId(), id);
    // The stored picture is the turned one, so the pin is upright without being turned again.
    QCOMPARE(back->size(), QSize(60, 300));
    QCOMPARE(back->pixmap().toImage().convertToFormat(QImage::Format_ARGB32), turned);
    QVERIFY2(area.contains(back->frameGeometry()), qPrintable(QStringLiteral("%1,%2").arg(back->x()).arg(back->y())));
}

void TestPins::clipboardSource()
{
    QGuiApplication::clipboard()->setText(QStringLiteral("only text"));
    // The expected message is announced before the call, and the test fails if it does not come.
    QTest::ignoreMessage(QtInfoMsg, "Paste-as-pin · clipboard has no image");
    QVERIFY(!m_manager->pasteFromClipboard());
    QCOMPARE(m_manager->pinCount(), 0);
    const QImage image = pattern(77, 33).toImage();
    QGuiApplication::clipboard()->setImage(image);
    QVERIFY(m_manager->pasteFromClipboard());
    QCOMPARE(m_manager->pinCount(), 1);
    PinWindow* pin = m_manager->pins().first();
    QCOMPARE(pin->origin(), QStringLiteral("剪贴板钉图 F7"));
    // The picture may come back from the clipboard in another format, so both sides are converted
    // before they are compared.
    QCOMPARE(pin->pixmap().toImage().convertToFormat(QImage::Format_ARGB32),
             image.convertToFormat(QImage::Format_ARGB32));
}

void TestPins::historySource()
{
    StorageService& store = StorageService::instance();
    QTemporaryDir dir;
    QImage wide(2560, 100, QImage::Format_ARGB32);
    wide.fill(Qt::blue);
    const QString widePath = dir.filePath(QStringLiteral("wide.png"));
    QVERIFY(wide.save(widePath));
    QPixmap recorded = QPixmap::fromImage(wide);
    recorded.setDevicePixelRatio(2);  // recorded 1280 logical pixels wide
    const qint64 wideId = store.insertShot(recorded, widePath, QStringLiteral("Region"), QStringLiteral("screenshot"));
    QVERIFY(wideId > 0);
    test::waitForNextClockUnit(1000);  // a later creation time (counted in seconds)
    // A newer entry of kind "recording" with an upper-case video suffix. It must be passed over,
    // though its content is a readable PNG and would make a valid pin.
    const QString video = dir.filePath(QStringLiteral("clip.MP4"));
    // The format is named, since QImage cannot tell it from this suffix.
    QVERIFY(wide.save(video, "PNG"));
    QVERIFY(store.insertShot(QPixmap::fromImage(wide), video, QStringLiteral("Region"),
                             QStringLiteral("recording")) > 0);

    QVERIFY(m_manager->pinLatestFromHistory());
    PinWindow* pin = m_manager->pins().first();
    QCOMPARE(pin->origin(), QStringLiteral("历史 #%1").arg(wideId));
    QCOMPARE(pin->title(), QStringLiteral("wide.png"));
    QCOMPARE(pin->pixmap().devicePixelRatio(), 2.0);
    // 2560 × 100 pixels at the recorded ratio of 2 make 1280 × 50; with the ratio lost, the pin
    // would be twice as large.
    QCOMPARE(pin->size(), QSize(1280, 50));
    // The history outlasts the test, so the shot is removed and cannot be the latest one for a
    // later test.
    store.deleteShot(wideId);
}

void TestPins::pinChainFallsBack()
{
    // No overlay, no clipboard image, no capture, no history: a toast and false.
    CaptureManager capture;
    QGuiApplication::clipboard()->setText(QStringLiteral("text"));
    // Entries that earlier tests left in the history would give the chain something to pin.
    for (const ShotRecord& s : StorageService::instance().listShots(HistoryFilter{}))
        StorageService::instance().deleteShot(s.id);
    QVERIFY(!runPinChain(capture, *m_manager));
    QCOMPARE(m_manager->pinCount(), 0);
    // With an image on the clipboard the same call succeeds and makes exactly one pin.
    QGuiApplication::clipboard()->setImage(pattern(20, 10).toImage());
    QVERIFY(runPinChain(capture, *m_manager));
    QCOMPARE(m_manager->pinCount(), 1);
}

// Closing a pin by hand deletes its row, while closing it because the program quits must keep it
// for the next start. userClosed tells the two apart and must not be sent here.
void TestPins::quitKeepsRows()
{
    PinWindow* a = m_manager->createPinAt(pattern(50, 40), QPoint(100, 100));
    PinWindow* b = m_manager->createPinAt(pattern(60, 40), QPoint(300, 100));
    QTRY_VERIFY(a->sessionRowId() > 0 && b->sessionRowId() > 0);
    QSignalSpy closedA(a, &PinWindow::userClosed);
    QSignalSpy closedB(b, &PinWindow::userClosed);
    QPointer<PinWindow> ga(a), gb(b);
    // Qt's quit closes every window before the loop ends.
    QTimer::singleShot(0, qApp, [] { QCoreApplication::quit(); });
    // The quit was queued before the loop starts, since a quit() without a running loop has no
    // effect.
    QApplication::exec();
    QTRY_VERIFY(ga.isNull() && gb.isNull());
    QCOMPARE(closedA.count() + closedB.count(), 0);
    QCOMPARE(rowCount(), 2);
    QVERIFY(m_manager->isShuttingDown());
    // Destroying the manager must not delete the rows either. cleanup() then finds no manager and
    // leaves out closeAll().
    m_manager.reset();
    QCOMPARE(rowCount(), 2);
}

TESSARY_TEST_MAIN(TestPins)
#include "tst_pins.moc"
