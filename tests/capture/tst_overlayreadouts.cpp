// The capture overlay's read-outs: where the magnifier goes, when it shows,
// the colour under the pointer in three notations (HSL checked against
// Python's colorsys), C and Shift, the HUD toast's timing and the status bar
// painted at the bottom.

#include "capture/captureoverlay.h"
#include "capture/floatingtoolbar.h"
#include "tests/capture/overlaytest.h"
#include "tests/support/testbounds.h"
#include "tests/support/testenv.h"
#include "tests/support/windowwait.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QPainter>
#include <QPointer>
#include <QRandomGenerator>

using namespace tessary;
using test::NoWindows;
using Format = CaptureOverlay::ColorFormat;

namespace {

// A flat screen with one marked pixel at (40, 30).
ScreenSnapshot markedSnapshot(const QSize& size, const QColor& fill)
{
    // The three rectangles are equal, so logical and device pixels coincide and test coordinates
    // map one to one onto image pixels. The size must exceed 40 × 30, or the marked pixel would
    // fall outside the image; the smallest used here is 100 × 100.
    ScreenSnapshot s;
    s.geometry = QRect(QPoint(0, 0), size);
    s.screenGeometry = s.geometry;
    s.physicalRect = s.geometry;
    QImage img(size, QImage::Format_RGB32);
    img.fill(fill);
    // A marked pixel to find under the pointer.
    img.setPixelColor(40, 30, QColor(0, 120, 212));
    s.pixmap = QPixmap::fromImage(img);
    return s;
}

// Sends the move straight to the overlay, synchronously, so its effect can be checked on the next
// line and the real pointer plays no part. A move is caused by no button, so a drag shows only in
// `held`.
void move(CaptureOverlay& o, const QPoint& pt, Qt::MouseButtons held = Qt::NoButton)
{
    QMouseEvent ev(QEvent::MouseMove, QPointF(pt), o.mapToGlobal(QPointF(pt)), Qt::NoButton, held, Qt::NoModifier);
    QApplication::sendEvent(&o, &ev);
}

// A left-button press or release at pt.
void leftButton(CaptureOverlay& o, QEvent::Type type, const QPoint& pt)
{
    // Qt's buttons() describes the state after the event: the left button is in it for a press and
    // already gone for a release.
    QMouseEvent ev(type, QPointF(pt), o.mapToGlobal(QPointF(pt)), Qt::LeftButton,
                   type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&o, &ev);
}

// Drags out a selection as press, move with the button held, release. QRect's bottomRight() is
// inclusive: corners (100, 100) and (399, 249) make a selection of 300 × 150.
void select(CaptureOverlay& o, const QRect& r)
{
    leftButton(o, QEvent::MouseButtonPress, r.topLeft());
    move(o, r.bottomRight(), Qt::LeftButton);
    leftButton(o, QEvent::MouseButtonRelease, r.bottomRight());
}

}  // namespace

// Each test builds its own overlay, drives it with synthetic events and deletes it at the end, so
// hover, format and toast state don't carry over between tests. The clipboard is shared, which is
// why tests write a known text before checking that nothing was copied.
class TestOverlayReadouts : public QObject {
    Q_OBJECT

    CaptureOverlay* makeOverlay(const QSize& size = QSize(1920, 1080))
    {
        // The guard lives until the function returns, so it spans the overlay's construction.
        NoWindows none;
        auto* o = new CaptureOverlay({markedSnapshot(size, QColor(255, 159, 69))});
        o->resize(size);  // larger than the test screen when needed; events go straight in
        return o;
    }

private Q_SLOTS:
    // QtTest runs this before each test function and data row; a skip here keeps the test body
    // from running.
    void init()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs the X server");
    }

    // The expected corners follow from a box of 128 × 212 placed 16 px from the pointer, right and
    // below by preference. Each axis flips by itself when the box would leave the overlay.
    void magnifierPlaces_data()
    {
        QTest::addColumn<QSize>("overlay");
        QTest::addColumn<QPoint>("pointer");
        QTest::addColumn<QPoint>("topLeft");
        QTest::newRow("right below") << QSize(1920, 1080) << QPoint(10, 10) << QPoint(26, 26);
        // 1900 + 16 + 128 = 2044 passes the width of 1920, so x flips to 1900 - 16 - 128 = 1756.
        QTest::newRow("left below") << QSize(1920, 1080) << QPoint(1900, 10) << QPoint(1756, 26);
        // 1070 + 16 + 212 = 1298 passes the height of 1080, so y flips to 1070 - 16 - 212 = 842.
        QTest::newRow("right above") << QSize(1920, 1080) << QPoint(10, 1070) << QPoint(26, 842);
        QTest::newRow("left above") << QSize(1920, 1080) << QPoint(1900, 1070) << QPoint(1756, 842);
        // The overlay is lower than the box's 212 px. Flipping would give 100 - 16 - 212 = -128,
        // so the top is held at 0, while x stays 300 + 16 = 316.
        QTest::newRow("too low to fit") << QSize(640, 200) << QPoint(300, 100) << QPoint(316, 0);
    }
    void magnifierPlaces()
    {
        QFETCH(QSize, overlay);
        QFETCH(QPoint, pointer);
        QFETCH(QPoint, topLeft);
        QPointer<CaptureOverlay> o = makeOverlay(overlay);
        move(*o, pointer);
        QVERIFY(o->magnifierActive());
        QCOMPARE(o->magnifierTopLeft(), topLeft);
        delete o;
    }

    void magnifierKeepsClearOfTheToolbar()
    {
        QPointer<CaptureOverlay> o = makeOverlay(QSize(800, 600));
        // The overlay must be shown, because a child such as the toolbar reports isVisible() only
        // when its parents are visible too.
        o->show();
        select(*o, QRect(QPoint(100, 100), QPoint(399, 249)));
        QWidget* bar = o->toolbar();
        QVERIFY(bar->isVisible());
        // Just above the toolbar's left end: the first place would cover it.
        const QPoint p(bar->x() + 10, bar->y() - 20);
        move(*o, p);
        // Rebuilds the preferred place by hand: its top lies 4 px above the toolbar's top (-20 +
        // 16) and it reaches 212 px down. The check that follows proves the collision really
        // exists; without it the test could pass with nothing to avoid.
        const QRect first(p + QPoint(16, 16), QSize(128, 212));
        QVERIFY(first.intersects(bar->geometry()));
        const QRect chosen(o->magnifierTopLeft(), QSize(128, 212));
        QVERIFY(!chosen.intersects(bar->geometry()));
        // The second bar may be absent or hidden; it counts as an obstacle only when it is on
        // screen.
        QVERIFY(!o->beautifyBar() || !o->beautifyBar()->isVisible()
                || !chosen.intersects(o->beautifyBar()->geometry()));
        delete o;
    }

    void magnifierActiveWhen()
    {
        QPointer<CaptureOverlay> o = makeOverlay(QSize(800, 600));
        QVERIFY(!o->magnifierActive());  // the pointer was never inside
        move(*o, QPoint(50, 50));
        QVERIFY(o->magnifierActive());
        // From here on the answer depends on where the pointer is relative to this selection and
        // on whether a tool is armed.
        select(*o, QRect(QPoint(100, 100), QPoint(399, 399)));
        move(*o, QPoint(200, 200));
        QVERIFY(o->magnifierActive());  // inside, no tool armed
        o->setActiveToolById("rect");
        QVERIFY(!o->magnifierActive());
        // Shift does nothing then; C is not a colour copy.
        QTest::keyClick(o.data(), Qt::Key_Shift);
        // The format starts as Hex, so a Shift that got through would show here as Rgb.
        QCOMPARE(o->colorFormat(), Format::Hex);
        // A known text goes in first, so that an unwanted copy would be seen as a change.
        QGuiApplication::clipboard()->setText(QStringLiteral("untouched"));
        QTest::keyClick(o.data(), Qt::Key_C);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("untouched"));
        // The tool is still armed: it hides the magnifier inside the selection, not outside it.
        move(*o, QPoint(50, 50));
        QVERIFY(o->magnifierActive());  // outside the selection again
        // The moves were synthetic, so the leave has to be sent by hand as well.
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(o.data(), &leave);
        QVERIFY(!o->magnifierActive());
        delete o;
    }

    void colourNotations_data()
    {
        QTest::addColumn<QColor>("color");
        QTest::addColumn<QString>("hex");
        QTest::addColumn<QString>("rgb");
        QTest::addColumn<QString>("hsl");
        // Worked through: hue 60 × (159 - 69) / (255 - 69) = 29.03, lightness (255 + 69) / 510 =
        // 63.5 %, rounded to 64.
        QTest::newRow("accent") << QColor(255, 159, 69) << "#FF9F45" << "rgb(255, 159, 69)" << "hsl(29, 100%, 64%)";
        // Greys have no hue and QColor reports -1 for them; the text must show 0 instead.
        QTest::newRow("grey") << QColor(128, 128, 128) << "#808080" << "rgb(128, 128, 128)" << "hsl(0, 0%, 50%)";
        QTest::newRow("black") << QColor(0, 0, 0) << "#000000" << "rgb(0, 0, 0)" << "hsl(0, 0%, 0%)";
        // Blue is the largest part here: hue 240 - 60 × 120 / 212 = 206.04, lightness 212 / 510 =
        // 41.6 %, rounded to 42.
        QTest::newRow("blue") << QColor(0, 120, 212) << "#0078D4" << "rgb(0, 120, 212)" << "hsl(206, 100%, 42%)";
    }
    void colourNotations()
    {
        QFETCH(QColor, color);
        QFETCH(QString, hex);
        QFETCH(QString, rgb);
        QFETCH(QString, hsl);
        QPointer<CaptureOverlay> o = makeOverlay(QSize(100, 100));
        QCOMPARE(Magnifier::formatColor(color, Format::Hex), hex);
        QCOMPARE(Magnifier::formatColor(color, Format::Rgb), rgb);
        QCOMPARE(Magnifier::formatColor(color, Format::Hsl), hsl);
        // A value that is none of the three notations above falls back to hex.
        QCOMPARE(Magnifier::formatColor(color, Format(7)), hex);
        delete o;
    }

    // HSL of random colours against Python's colorsys, rounded the same way.
    void hslMatchesColorsys()
    {
        // The fixed seed yields the same 300 colours on each run, so a failure can be repeated.
        QRandomGenerator rng(7);
        QList<QColor> colours;
        QStringList lines;
        for (int i = 0; i < 300; ++i) {
            const QColor c(rng.bounded(256), rng.bounded(256), rng.bounded(256));
            colours.append(c);
            lines << QStringLiteral("%1 %2 %3").arg(c.red()).arg(c.green()).arg(c.blue());
        }
        // colorsys returns hue, lightness, saturation in that order, while the text prints
        // saturation before lightness. The hue is cut to whole degrees and the percentages are
        // rounded half up; without saturation the hue is set to 0.
        const QString script = QStringLiteral(
            "import sys, colorsys, math\n"
            "def r(v): return int(math.floor(v + 0.5))\n"
            "for line in sys.stdin.read().split(';'):\n"
            "    R, G, B = (int(x) for x in line.split())\n"
            "    h, l, s = colorsys.rgb_to_hls(R / 255, G / 255, B / 255)\n"
            "    hue = int(h * 360) % 360 if s else 0\n"
            "    print('hsl(%d, %d%%, %d%%)' % (hue, r(s * 100), r(l * 100)))\n");
        QFile in(QDir::temp().filePath("tst_overlayreadouts_rgb.txt"));
        QVERIFY(in.open(QIODevice::WriteOnly));
        in.write(lines.join(';').toUtf8());
        // Closing flushes the data to disk before the child process reads the file.
        in.close();
        QByteArray out;
        // The script travels as the shell's $0, so its quotes and line breaks need no escaping;
        // the colours come in through standard input.
        QCOMPARE(test::runProgram("sh", {"-c", QStringLiteral("python3 -c \"$0\" < %1").arg(in.fileName()), script},
                                  &out),
                 0);
        const QStringList expected = QString::fromUtf8(out).split('\n', Qt::SkipEmptyParts);
        // Guards the at(i) calls below: a short output fails here instead of running past the end
        // of the list.
        QCOMPARE(expected.size(), colours.size());
        QPointer<CaptureOverlay> o = makeOverlay(QSize(100, 100));
        int hueOffByOne = 0;
        for (int i = 0; i < colours.size(); ++i) {
            const QString ours = Magnifier::formatColor(colours.at(i), Format::Hsl);
            if (ours == expected.at(i))
                continue;
            // Qt keeps the hue in whole degrees of its own 16-bit arithmetic:
            // saturation and lightness must agree, the hue within one degree.
            const QStringList a = ours.mid(4).chopped(1).split(", ");
            // mid(4) drops "hsl(" and chopped(1) the closing bracket, so "hsl(29, 100%, 64%)"
            // splits into "29", "100%" and "64%".
            const QStringList b = expected.at(i).mid(4).chopped(1).split(", ");
            QCOMPARE(a.value(1), b.value(1));
            QCOMPARE(a.value(2), b.value(2));
            QVERIFY2(std::abs(a.value(0).toInt() - b.value(0).toInt()) <= 1, qPrintable(ours + " vs " + expected.at(i)));
            ++hueOffByOne;
        }
        // Fewer than 300 / 20 = 15 colours may differ in hue, so a rounding rule that is off
        // across the board fails even though each single difference is within one degree.
        QVERIFY2(hueOffByOne < colours.size() / 20, qPrintable(QString::number(hueOffByOne)));
        delete o;
    }

    void copyAndCycle()
    {
        QPointer<CaptureOverlay> o = makeOverlay(QSize(800, 600));
        move(*o, QPoint(40, 30));
        QCOMPARE(o->pickColorAt(QPoint(40, 30)), QColor(0, 120, 212));
        // Columns run from 0 to 799, so x = 800 is the first one outside.
        QCOMPARE(o->pickColorAt(QPoint(800, 10)), QColor(Qt::black));  // outside
        QTest::keyClick(o.data(), Qt::Key_C);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("#0078D4"));
        QCOMPARE(o->hudText(), QStringLiteral("✓  已复制 #0078D4"));
        // The texts after one, two and three presses of Shift. The third is hex again, which shows
        // that the cycle closes.
        const QStringList expected = {"rgb(0, 120, 212)", "hsl(206, 100%, 42%)", "#0078D4"};
        for (const QString& text : expected) {
            QTest::keyClick(o.data(), Qt::Key_Shift);
            QTest::keyClick(o.data(), Qt::Key_C);
            QCOMPARE(QGuiApplication::clipboard()->text(), text);
        }
        QCOMPARE(o->colorFormat(), Format::Hex);
        // C with a modifier is no colour copy.
        QGuiApplication::clipboard()->setText(QStringLiteral("x"));
        QTest::keyClick(o.data(), Qt::Key_C, Qt::AltModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("x"));
        delete o;
    }

    void hudToastTiming()
    {
        QPointer<CaptureOverlay> o = makeOverlay(QSize(800, 600));
        QElapsedTimer clock;
        clock.start();
        o->showHudToast(QStringLiteral("first"));
        // Shorter than the toast's 800 ms, so the second call arrives while the first toast is
        // still up.
        QTest::qWait(500);
        o->showHudToast(QStringLiteral("second"));
        QCOMPARE(o->hudText(), QStringLiteral("second"));
        // Read just after the second call. Had the first call's timer kept running, the toast
        // would vanish about 300 ms from here, far below the 750 ms demanded.
        const qint64 second = clock.elapsed();
        QTRY_VERIFY_WITH_TIMEOUT(o->hudText().isEmpty(), test::eventWaitMs());
        // Gone 800 ms after the second call, not 800 ms after the first
        // (timers may fire up to 5 % early).
        QVERIFY2(clock.elapsed() - second >= 750, qPrintable(QString::number(clock.elapsed() - second)));
        delete o;
    }

    void hudAndStatusBarPainted()
    {
        QPointer<CaptureOverlay> o = makeOverlay(QSize(800, 600));
        o->show();
        QVERIFY(test::waitExposed(o.data()));
        // Before a selection: the toast is drawn over the veil in the middle.
        o->showHudToast(QStringLiteral("HUD"));
        QImage shot = o->grab().toImage();
        // The point is (400, 310). value() is the brightest channel, 255 for the flat fill, so a
        // reading under 40 can only come from something dark painted there.
        QVERIFY(shot.pixelColor(400, 600 / 2 - 30 + 40).value() < 40);  // the dark box, below its text
        select(*o, QRect(QPoint(100, 100), QPoint(100, 100) + QPoint(299, 199)));
        shot = o->grab().toImage();
        // The badge's chip at the right, the first chip at the left, 22 px tall at H − 30.
        const QColor veil = shot.pixelColor(10, 560);
        // Row 581 is the middle of a chip that starts at 600 - 30 = 570 and is 22 px tall. The
        // screen is one flat colour, so a difference from the veil means that something was
        // painted.
        QVERIFY(shot.pixelColor(20, 581) != veil);
        QVERIFY(shot.pixelColor(800 - 20, 581) != veil);
        // Row 567, 3 px above the chips, must still be bare veil; this pins their upper edge.
        QCOMPARE(shot.pixelColor(20, 600 - 30 - 3), veil);
        shot.save(QDir::temp().filePath("tst_overlayreadouts_status.png"));
        delete o;
    }
};

// The .moc include after this line is needed because the Q_OBJECT class is defined in a .cpp file.
TESSARY_TEST_MAIN(TestOverlayReadouts)
#include "tst_overlayreadouts.moc"
