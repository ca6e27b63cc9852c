// The action overlay: what its label says, where frame and label go on the
// screen, the states and their timers, what it paints (on QWidget::grab, in
// both themes), and that it stays out of the way of input and focus.

#include "core/darkflag.h"
#include "mcp/aiactionoverlay.h"
#include "tests/support/testbounds.h"
#include "tests/support/testenv.h"
#include "tests/support/windowwait.h"

#include <QCursor>
#include <QImage>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

using namespace tessary;

namespace {

QRect area() { return QGuiApplication::primaryScreen()->availableGeometry(); }

// The label rectangle in global coordinates.
QRect globalLabel(const AiActionOverlay& o) { return o.labelLocal().translated(o.geometry().topLeft()); }
// Valid because the overlay is a top-level window, whose geometry() is already in screen
// coordinates. Adding its top-left corner turns a window-local rectangle into a global one.
QRect globalFrame(const AiActionOverlay& o) { return o.frameLocal().translated(o.geometry().topLeft()); }

// Compares the three colour channels one by one, limits included, and ignores alpha. With the
// default tolerance 0xff matches 0xf9 (6 apart) but not 0xf8 (7 apart). Where opacity matters, the
// caller has to check alpha itself.
bool near(const QColor& a, const QColor& b, int tol = 6)
{
    return qAbs(a.red() - b.red()) <= tol && qAbs(a.green() - b.green()) <= tol && qAbs(a.blue() - b.blue()) <= tol;
}

}  // namespace

// Each test builds its own overlay, so no state or timer carries over from one to the next.
// Placement tests work in global coordinates through globalFrame() and globalLabel(); the painting
// and shape tests use the local rectangles, which match the grabbed image and the mask. The hide
// timers run for real, so tests that wait for one spin the event loop with QTRY macros. What tests
// do share is the mouse position and the theme flag.
class TestAiActionOverlay : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void windowSetup()
    {
        AiActionOverlay o;
        QCOMPARE(o.objectName(), QStringLiteral("AiActionOverlay"));
        // Qt::Tool is made of several bits, and testFlag() only succeeds when all of them are set,
        // so a plain window or popup type would not pass. On failure the message gives the missing
        // flag in hex.
        for (Qt::WindowType f : {Qt::Tool, Qt::FramelessWindowHint, Qt::WindowStaysOnTopHint,
                                 Qt::WindowDoesNotAcceptFocus, Qt::WindowTransparentForInput})
            QVERIFY2(o.windowFlags().testFlag(f), qPrintable(QString::number(int(f), 16)));
        QVERIFY(o.testAttribute(Qt::WA_TranslucentBackground));
        QVERIFY(o.testAttribute(Qt::WA_ShowWithoutActivating));
        QVERIFY(o.testAttribute(Qt::WA_TransparentForMouseEvents));
        QCOMPARE(o.focusPolicy(), Qt::NoFocus);
        QVERIFY(!o.isVisible());
    }

    void labelText_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("detail");
        // Whether markResult() is called at all. Where it is false, the ok and note columns are
        // not used.
        QTest::addColumn<bool>("mark");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("note");
        QTest::addColumn<QString>("expected");
        // Carried as an int, which is why labelText() casts o.state() before comparing.
        QTest::addColumn<int>("state");
        QTest::newRow("title only") << "单击" << "" << false << false << "" << "单击" << int(AiActionOverlay::Running);
        QTest::newRow("title and detail") << "单击" << "(10, 20)" << false << false << "" << "单击 · (10, 20)"
                                          << int(AiActionOverlay::Running);
        QTest::newRow("ok without note") << "单击" << "(10, 20)" << true << true << "" << "单击 · (10, 20)"
                                         << int(AiActionOverlay::Ok);
        QTest::newRow("failed with note") << "单击" << "(10, 20)" << true << false << "失败"
                                          << "单击 · (10, 20) — 失败" << int(AiActionOverlay::Failed);
        // The two separators are independent: with an empty detail the " · " goes away and the
        // note follows the title directly.
        QTest::newRow("note without detail") << "移动" << "" << true << true << "done" << "移动 — done"
                                             << int(AiActionOverlay::Ok);
        // Detail cut to 24 units, note to 40, without an ellipsis.
        QTest::newRow("long detail and note")
            << "T" << QString(30, QLatin1Char('d')) << true << false << QString(50, QLatin1Char('n'))
            << QStringLiteral("T · ") + QString(24, QLatin1Char('d')) + QStringLiteral(" — ") + QString(40, QLatin1Char('n'))
            << int(AiActionOverlay::Failed);
    }
    void labelText()
    {
        QFETCH(QString, title);
        QFETCH(QString, detail);
        QFETCH(bool, mark);
        QFETCH(bool, ok);
        QFETCH(QString, note);
        QFETCH(QString, expected);
        QFETCH(int, state);
        AiActionOverlay o;
        // Has to come before markResult(), which does nothing on a hidden overlay (see
        // markWhileHiddenChangesNothing).
        o.showAction(QRect(300, 300, 80, 40), title, detail);
        if (mark)
            o.markResult(ok, note);
        QCOMPARE(o.labelText(), expected);
        QCOMPARE(int(o.state()), state);
        // A running action stays up with no time limit. Only a result starts the countdown,
        // whether it is a success or a failure.
        QCOMPARE(o.hideTimerActive(), mark);
    }

    void yieldingText_data()
    {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no seconds") << 0 << "你正在操作 · AI 已暂停";
        // Anything not above zero means no count is known, so the label must not end in "0s" or
        // "-3s".
        QTest::newRow("negative") << -3 << "你正在操作 · AI 已暂停";
        QTest::newRow("seconds") << 5 << "你正在操作 · AI 已暂停 5s";
    }
    void yieldingText()
    {
        QFETCH(int, seconds);
        QFETCH(QString, expected);
        AiActionOverlay o;
        // Called with no action shown before it: the pause display brings its own text and makes
        // the overlay visible by itself.
        o.setYielding(true, seconds);
        QCOMPARE(o.labelText(), expected);
        QCOMPARE(o.state(), AiActionOverlay::Yielding);
        QVERIFY(o.isVisible());
    }

    void accentColours_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<QColor>("colour");
        // Plain numbers, so the table pins which number gets which colour. A number outside the
        // known states, such as 9, falls back to the running colour.
        QTest::newRow("running") << 0 << QColor(0xff, 0x9f, 0x45);
        QTest::newRow("ok") << 1 << QColor(0x37, 0xb3, 0x4a);
        QTest::newRow("failed") << 2 << QColor(0xe5, 0x48, 0x4d);
        QTest::newRow("yielding") << 3 << QColor(0xf5, 0xa5, 0x24);
        QTest::newRow("unknown") << 9 << QColor(0xff, 0x9f, 0x45);
    }
    void accentColours()
    {
        QFETCH(int, state);
        QFETCH(QColor, colour);
        QCOMPARE(AiActionOverlay::accentColorFor(state), colour);
        QCOMPARE(AiActionOverlay::accentColorFor(state).alpha(), 255);
    }

    void markWhileHiddenChangesNothing()
    {
        AiActionOverlay o;
        o.showAction(QRect(200, 200, 50, 50), QStringLiteral("单击"), QString());
        o.hideNow();
        // A result that arrives after the overlay was hidden is dropped whole. Both the failed
        // state and the note differ from what was shown, so a partial update would show up in the
        // checks below.
        o.markResult(false, QStringLiteral("失败"));
        QCOMPARE(o.state(), AiActionOverlay::Running);
        QCOMPARE(o.labelText(), QStringLiteral("单击"));
        QVERIFY(!o.hideTimerActive());
        QVERIFY(!o.isVisible());
    }

    void resultHidesAfter700ms()
    {
        AiActionOverlay o;
        o.showAction(QRect(200, 200, 50, 50), QStringLiteral("单击"), QString());
        o.markResult(true, QString());
        // Reliable without a wait: the event loop has not run since markResult(), so the hide
        // timer cannot have fired yet.
        QVERIFY(o.isVisible());
        // Spins the event loop so that the timer can fire. The limit is only an upper bound; the
        // length of the delay itself is not measured.
        QTRY_VERIFY_WITH_TIMEOUT(!o.isVisible(), test::eventWaitMs());
        // Hiding keeps state and target for the next display.
        QCOMPARE(o.state(), AiActionOverlay::Ok);
        QCOMPARE(o.target(), QRect(200, 200, 50, 50));
    }

    void newActionStopsPendingHide()
    {
        AiActionOverlay o;
        o.showAction(QRect(200, 200, 50, 50), QStringLiteral("单击"), QString());
        o.markResult(true, QString());
        // A second overlay whose result comes after: its hide, twice over,
        // comes well after the first one's would have.
        AiActionOverlay later;
        later.showAction(QRect(600, 200, 30, 30), QStringLiteral("单击"), QString());
        // Showing a new action must cancel the countdown that markResult() started. Otherwise the
        // old timer would hide the new action part-way through.
        o.showAction(QRect(400, 400, 30, 30), QStringLiteral("移动"), QString());
        QVERIFY(!o.hideTimerActive());
        for (int round = 0; round < 2; ++round) {
            later.showAction(QRect(600, 200, 30, 30), QStringLiteral("单击"), QString());
            later.markResult(true, QString());
            // The second overlay serves as a clock. Its countdown starts after the first one's
            // did, so by the time it hides, a timer left running on the first would have fired in
            // the same event loop.
            QTRY_VERIFY_WITH_TIMEOUT(!later.isVisible(), test::scaledMs(10000));
        }
        QVERIFY(o.isVisible());
        QCOMPARE(o.state(), AiActionOverlay::Running);
    }

    // Label above the frame when there is room (frame top − 31 below the
    // area's top), otherwise below; kept inside the area horizontally.
    void placement_data()
    {
        QTest::addColumn<QRect>("target");
        QTest::addColumn<bool>("above");
        const QRect a = area();
        // The frame is the target grown by 3.
        QTest::newRow("frame 31 below top") << QRect(a.left() + 100, a.top() + 31 + 3, 60, 40) << false;
        // The label's top goes 32 above the frame's. Here the frame's top is at a.top() + 32, so
        // the label starts exactly at a.top() and just fits. In the row before, it would start at
        // a.top() - 1, one pixel outside, and so goes below.
        QTest::newRow("frame 32 below top") << QRect(a.left() + 100, a.top() + 32 + 3, 60, 40) << true;
        QTest::newRow("frame at top") << QRect(a.left() + 100, a.top() + 3, 60, 40) << false;
        QTest::newRow("middle") << QRect(a.center(), QSize(60, 40)) << true;
    }
    void placement()
    {
        QFETCH(QRect, target);
        QFETCH(bool, above);
        AiActionOverlay o;
        o.showAction(target, QStringLiteral("单击"), QStringLiteral("detail"));
        const QRect frame = globalFrame(o);
        const QRect label = globalLabel(o);
        // Three pixels on every side: a 60 x 40 target gives a 66 x 46 frame.
        QCOMPARE(frame, target.adjusted(-3, -3, 3, 3));
        QCOMPARE(label.height(), 26);
        QCOMPARE(label.left(), frame.left());
        // QRect::bottom() is the last row inside the rectangle, so the label below leaves 5 free
        // rows. Above, its 26 rows end at frame.top() - 7 and leave 6.
        QCOMPARE(label.top(), above ? frame.top() - 32 : frame.bottom() + 6);
        // The window is no larger than frame and label together, so its origin moves with
        // whichever of them reaches further up or left.
        QCOMPARE(o.geometry(), frame.united(label));
    }

    void labelKeptInsideAtRightEdge()
    {
        const QRect a = area();
        AiActionOverlay o;
        // The target's last column is a.right() - 1, so the grown frame ends at a.right() + 2,
        // past the area. It must stay there, since it marks the real target; only the label gives
        // way.
        const QRect target(a.right() - 20, a.top() + 300, 20, 20);
        o.showAction(target, QStringLiteral("单击"), QStringLiteral("a rather long detail text"));
        const QRect frame = globalFrame(o);
        const QRect label = globalLabel(o);
        QCOMPARE(frame, target.adjusted(-3, -3, 3, 3));  // the frame is not shifted
        QCOMPARE(label.right(), a.right());
        QVERIFY(label.left() < frame.left());
        QCOMPARE(o.geometry(), frame.united(label));
    }

    void labelKeptInsideAtLeftEdge()
    {
        const QRect a = area();
        AiActionOverlay o;
        o.showActionAt(QPoint(a.left() + 1, a.top() + 300), QStringLiteral("单击"), QString());
        // A point: no frame, the label starts at the point (inside the area).
        QVERIFY(!o.frameLocal().isValid());
        // One pixel inside the edge needs no shift, so this also shows that the left limit adds no
        // margin of 2 or more.
        QCOMPARE(globalLabel(o).left(), a.left() + 1);
        QCOMPARE(o.geometry(), globalLabel(o));
    }

    void pointTargets_data()
    {
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<bool>("mouse");
        // Only the exact point (0, 0) stands for the current mouse position. The next row catches
        // a check that looks at x alone.
        QTest::newRow("origin is the mouse") << QPoint(0, 0) << true;
        QTest::newRow("(0, 1) is itself") << QPoint(0, 1) << false;
        QTest::newRow("plain point") << QPoint(640, 480) << false;
    }
    void pointTargets()
    {
        QFETCH(QPoint, point);
        QFETCH(bool, mouse);
        const QPoint cursor(777, 555);
        QCursor::setPos(cursor);
        // The window system may move the cursor with a delay. Without this wait the overlay could
        // read the old position. The chosen point has to lie on the screen, or the cursor never
        // gets there.
        QTRY_COMPARE_WITH_TIMEOUT(QCursor::pos(), cursor, test::windowWaitMs());
        AiActionOverlay o;
        o.showActionAt(point, QStringLiteral("移动"), QString());
        const QPoint expected = mouse ? cursor : point;
        QCOMPARE(o.target().topLeft(), expected);
        QCOMPARE(o.target().size(), QSize(0, 0));
        // A rectangle of size 0 x 0 is not valid in Qt's sense, and this is what tells a point
        // target from a framed one.
        QVERIFY(!o.target().isValid());
    }

    // After a framed action the pause display frames it again; after a point
    // action (or nothing) it moves to the mouse.
    void yieldingTarget()
    {
        const QPoint cursor(500, 600);
        QCursor::setPos(cursor);
        QTRY_COMPARE_WITH_TIMEOUT(QCursor::pos(), cursor, test::windowWaitMs());

        AiActionOverlay framed;
        framed.showAction(QRect(100, 200, 40, 30), QStringLiteral("单击"), QString());
        framed.setYielding(true, 0);
        QCOMPARE(framed.target(), QRect(100, 200, 40, 30));
        // Again the target grown by 3: 100 - 3, 200 - 3, 40 + 6, 30 + 6.
        QCOMPARE(globalFrame(framed), QRect(97, 197, 46, 36));

        AiActionOverlay point;
        point.showActionAt(QPoint(50, 60), QStringLiteral("移动"), QString());
        point.setYielding(true, 0);
        // The old point (50, 60) is given up for the cursor, which was put well away from it so
        // that the two cannot be confused.
        QCOMPARE(point.target().topLeft(), cursor);
        QVERIFY(!point.frameLocal().isValid());

        AiActionOverlay fresh;
        fresh.setYielding(true, 0);
        QCOMPARE(fresh.target().topLeft(), cursor);
        QVERIFY(fresh.isVisible());
    }

    void yieldingOffOnlyEndsThePause()
    {
        AiActionOverlay o;
        o.setYielding(true, 0);
        o.setYielding(false, 0);
        QVERIFY(!o.isVisible());

        // An action shown meanwhile stays.
        o.setYielding(true, 0);
        // This moves the state from Yielding to Running, so the setYielding(false) that follows
        // finds no pause to end and must leave the window alone.
        o.showAction(QRect(300, 300, 20, 20), QStringLiteral("单击"), QString());
        o.setYielding(false, 0);
        QVERIFY(o.isVisible());
        QCOMPARE(o.state(), AiActionOverlay::Running);

        // A pause stops a pending hide.
        o.markResult(true, QString());
        // If the countdown from markResult() went on, it would hide the pause notice while the
        // pause still lasts.
        o.setYielding(true, 0);
        QVERIFY(!o.hideTimerActive());
    }

    // Frame ring, label fill, status dot and the text colour, the same in
    // the dark and the light theme.
    void painting_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("ok");
        QTest::newRow("dark, running") << true << false;
        QTest::newRow("light, running") << false << false;
        QTest::newRow("dark, ok") << true << true;
        QTest::newRow("light, ok") << false << true;
    }
    void painting()
    {
        QFETCH(bool, dark);
        QFETCH(bool, ok);
        // The flag is global to the process. It is put back right after the grab and before the
        // first check, because a failing QVERIFY returns from the function at once and would leave
        // the wrong theme to later tests.
        const bool before = ui::detail::darkFlag;
        ui::detail::darkFlag = dark;
        AiActionOverlay o;
        o.showAction(QRect(400, 400, 120, 80), QStringLiteral("单击"), QStringLiteral("(460, 440)"));
        if (ok)
            o.markResult(true, QString());
        const QImage img = o.grab().toImage();
        ui::detail::darkFlag = before;
        const qreal dpr = img.devicePixelRatio();
        // The rectangles are in logical pixels, the image in device pixels. At a ratio of 2 the
        // point (10, 20) is read at (20, 40).
        auto at = [&](const QPoint& p) { return img.pixelColor(QPointF(p * dpr).toPoint()); };
        const QColor accent = AiActionOverlay::accentColorFor(ok ? AiActionOverlay::Ok : AiActionOverlay::Running);

        const QRect frame = o.frameLocal();
        const QRect label = o.labelLocal();
        // The ring is drawn 1 to 3 pixels inside the frame, the middle of a side.
        QVERIFY2(near(at(QPoint(frame.center().x(), frame.bottom() - 1)), accent),
                 qPrintable(at(QPoint(frame.center().x(), frame.bottom() - 1)).name()));
        QVERIFY(near(at(QPoint(frame.right() - 1, frame.center().y())), accent));
        // Inside the frame nothing is painted.
        QCOMPARE(at(frame.center()).alpha(), 0);
        // The label's fill near its right end (past the text), its outline,
        // and the status dot.
        const int c = (label.top() + label.bottom()) / 2;
        const QColor fill = at(QPoint(label.right() - 4, c));
        QVERIFY2(near(fill, QColor(0x2c, 0x28, 0x20), 4), qPrintable(fill.name()));
        // near() ignores alpha, so the opacity is checked here. The fill may be slightly
        // translucent, but not below 236 of 255.
        QVERIFY(fill.alpha() >= 236);
        // The 1-pixel outline straddles the edge, so its pixel is a blend;
        // it is much nearer the accent than the fill is.
        auto dist = [](const QColor& a, const QColor& b) {
            return qAbs(a.red() - b.red()) + qAbs(a.green() - b.green()) + qAbs(a.blue() - b.blue());
        };
        // Example for the running state: accent (255, 159, 69) and fill (44, 40, 32) are 211 + 119
        // + 37 = 367 apart, so the outline pixel may be at most 183 from the accent.
        const QColor outline = at(QPoint(label.center().x(), label.top()));
        QVERIFY2(dist(outline, accent) * 2 < dist(fill, accent), qPrintable(outline.name()));
        QVERIFY2(near(at(QPoint(label.left() + 9, c)), accent, 12), qPrintable(at(QPoint(label.left() + 9, c)).name()));
        // Some text pixels in the primary text colour.
        bool text = false;
        // Starts past the status dot, which sits around 9 pixels in, and keeps clear of the
        // outline on the other sides. Smoothed glyph edges blend into the fill, so one pixel close
        // to the text colour is enough and ends both loops.
        for (int x = label.left() + 18; x < label.right() - 10 && !text; ++x)
            for (int y = label.top() + 4; y < label.bottom() - 4 && !text; ++y)
                text = near(at(QPoint(x, y)), QColor(0xf0, 0xeb, 0xe3), 20);
        QVERIFY(text);
    }

    // The window's shape is the ring and the label, so nothing else of the
    // screen is covered without a compositing manager.
    void shapeIsRingAndLabel()
    {
        AiActionOverlay o;
        o.showAction(QRect(400, 400, 120, 80), QStringLiteral("单击"), QString());
        const QRegion mask = o.mask();
        const QRect frame = o.frameLocal();
        // Needed beside the negative check below: a window without any mask returns an empty
        // region, which contains no point and would pass that one alone.
        QVERIFY(mask.contains(QPoint(frame.center().x(), frame.top() + 1)));
        QVERIFY(mask.contains(o.labelLocal().center()));
        QVERIFY(!mask.contains(frame.center()));
    }

    void neverTakesFocus()
    {
        QWidget other;
        other.setGeometry(200, 200, 300, 200);
        other.show();
        other.activateWindow();
        // The other window must be active before the spy is created, or its own activation would
        // be counted as a focus change.
        QVERIFY(test::waitActive(&other));
        // Through its whole showing, up to its hiding, focus stays put.
        QSignalSpy focus(qApp, &QGuiApplication::focusWindowChanged);
        AiActionOverlay o;
        o.showAction(QRect(250, 250, 50, 50), QStringLiteral("单击"), QString());
        // Makes sure the overlay really reached the screen; otherwise the window system might not
        // yet have had a chance to give it focus.
        QVERIFY(test::waitExposed(&o));
        o.markResult(true, QString());
        QTRY_VERIFY_WITH_TIMEOUT(!o.isVisible(), test::scaledMs(10000));
        QCOMPARE(QApplication::activeWindow(), &other);
        QVERIFY(!o.isActiveWindow());
        // Catches a short theft too: focus taken and handed back would leave the right window
        // active at the end, but would have emitted the signal on the way.
        QCOMPARE(focus.size(), 0);
    }
};

TESSARY_TEST_MAIN(TestAiActionOverlay)
#include "tst_aiactionoverlay.moc"
