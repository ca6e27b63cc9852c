// The recording indicator and the region frame: where the bar goes for a
// region, the level strip, pausing, and a frame that draws only its ring and
// lets the region under it be seen and clicked, checked on the X server.
#include "core/application.h"
#include "core/configmanager.h"
#include "core/logging.h"
#include "recording/recordingframe.h"
#include "recording/recordingindicator.h"
#include "tests/platform/platformtest.h"
#include "tests/support/apphost.h"
#include "tests/support/screensettle.h"
#include "tests/support/testbounds.h"
#include "tests/support/testenv.h"
#include "tests/support/windowwait.h"

#include <QFile>
#include <QLabel>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QPainter>
#include <QScreen>
#include <QSignalSpy>

#include <cmath>
#include <limits>
#include <memory>

using namespace tessary;

namespace {

// Counts mouse presses and paints itself one flat green. The same green is looked for on the
// screen grab in regionUnderTheFrameStaysVisibleAndClickable, so the colour here and the two
// comparisons there have to change together.
class ClickTarget : public QWidget {
public:
    int clicks = 0;

protected:
    void mousePressEvent(QMouseEvent*) override { ++clicks; }
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(0x20, 0xa0, 0x40));
    }
};

// Asks the X server for the root window through ImageMagick, with the PNG on standard output, so
// the result is what a user would see, with windows stacked and shaped. QWidget::grab would only
// render one widget again. A non-zero exit gives a null image, which the caller checks before
// reading pixels.
QImage grabScreen()
{
    QByteArray png;
    if (test::runProgram(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), QStringLiteral("png:-")},
                         &png) != 0)
        return {};
    return QImage::fromData(png, "PNG");
}

}  // namespace

class TestRecordingIndicator : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // The tooltips compared below are Chinese, so the application has to come up in this
        // language before the first indicator is built.
        m_appHost.start(QStringLiteral("zh_CN"));
    }
    void cleanupTestCase() { m_appHost.stop(); }

    void placement_data()
    {
        QTest::addColumn<QRect>("region");
        QTest::addColumn<QPoint>("expected");
        const QRect a(0, 0, 1920, 1080);
        const QSize s(280, 60);
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QSize>("size");
        // Corner 1 is (1919-280-24, 1079-60-24) = (1615, 995).
        QTest::newRow("middle of the screen") << QRect(600, 300, 400, 300) << QPoint(1615, 995) << a << s;
        // The bar at corner 1 would span x 1615 to 1894 and y 995 to 1054, inside this region. Its
        // bottom edge is at 1069, so a gap of 24 below it already leaves the screen. Above it,
        // centred, gives (1509, 716).
        QTest::newRow("covers the corner: below is off screen, above fits")
            << QRect(1400, 800, 500, 270) << QPoint(1400 + 499 / 2 - 140 + 0, 800 - 24 - 60) << a << s;
        // The region uses the whole height, so neither above nor below has room, and it touches
        // the right edge. Left of it gives x = 1500 - 24 - 280 = 1196 and, centred on the height,
        // y = 539 - 30 = 509.
        QTest::newRow("tall at the right edge: left of it")
            << QRect(1500, 0, 420, 1080) << QPoint(1500 - 24 - 280, 539 - 30) << a << s;
        QTest::newRow("full screen: corner 1 although it overlaps") << QRect(0, 0, 1920, 1080) << QPoint(1615, 995)
                                                                    << a << s;
        // Placement works from the available rectangle and not from the origin: its right edge is
        // 3839, and 3839 - 280 - 24 = 3535.
        QTest::newRow("second screen") << QRect(2200, 200, 300, 200) << QPoint(1920 + 1615, 995)
                                       << QRect(1920, 0, 1920, 1080) << s;
    }
    void placement()
    {
        QFETCH(QRect, region);
        QFETCH(QPoint, expected);
        QFETCH(QRect, available);
        QFETCH(QSize, size);
        const QPoint p = RecordingIndicator::placementFor(region, available, size);
        QCOMPARE(p, expected);
        const QRect bar(p, size);
        // The full-screen row is left out, since a bar inside the available area cannot avoid a
        // region that is that whole area.
        if (region != available) {
            QVERIFY(available.contains(bar));
            QVERIFY(!bar.intersects(region));
        }
    }

    void placedOnTheScreen()
    {
        RecordingIndicator bar;
        QCOMPARE(bar.width(), 280);
        const QRect a = QGuiApplication::primaryScreen()->availableGeometry();
        // Without a region the bar already sits at corner 1. QRect's right() and bottom() are the
        // last pixel inside the rectangle, which is why no extra 1 is taken off.
        QCOMPARE(bar.pos(), QPoint(a.right() - bar.width() - 24, a.bottom() - bar.height() - 24));
        // This region fills the bottom right corner, where the bar stands now, from 304 to 25
        // pixels left of the edge, so the bar has to move away for the next checks to hold.
        bar.positionForRegion(QRect(a.right() - 300, a.bottom() - 200, 300, 200));
        QVERIFY(!bar.geometry().intersects(QRect(a.right() - 300, a.bottom() - 200, 300, 200)));
        QVERIFY(a.contains(bar.geometry()));
        QVERIFY(bar.windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
        QVERIFY(bar.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QCOMPARE(bar.objectName(), QStringLiteral("RecordingIndicator"));
    }

    void progressAndTooltip()
    {
        RecordingIndicator bar;
        QCOMPARE(bar.timerText(), QStringLiteral("00:00"));
        // Milliseconds are cut down to whole seconds, not rounded: 61999 gives 61 s and so 01:01.
        // The hour appears for 3605 s, as 1:00:05, without a leading zero.
        bar.updateProgress(125, 61999);
        QCOMPARE(bar.timerText(), QStringLiteral("01:01"));
        QCOMPARE(bar.toolTip(), QStringLiteral("已录 125 帧"));
        bar.updateProgress(1, 3600 * 1000 + 5000);
        QCOMPARE(bar.timerText(), QStringLiteral("1:00:05"));
    }

    void levels()
    {
        AudioLevelBar strip;
        QCOMPARE(strip.levels().size(), 24);
        QCOMPARE(strip.sizeHint(), QSize(72, 20));
        // Levels are held within 0 to 1, so 1.7 becomes 1.0 and -0.3 becomes 0.0. NaN has to end
        // as 0.0 too; it compares false with everything, so a plain pair of bounds checks could
        // let it through. The strip stays at 24 entries, newest last, and mid(20) reads the four
        // pushed here.
        strip.pushLevel(1.7);
        strip.pushLevel(-0.3);
        strip.pushLevel(0.5);
        strip.pushLevel(std::numeric_limits<double>::quiet_NaN());
        QCOMPARE(strip.levels().size(), 24);
        QCOMPARE(strip.levels().mid(20), (QList<double>{1.0, 0.0, 0.5, 0.0}));
        // A level pushed while paused leaves no mark: the last entry is still the 0.0 that NaN
        // left, not 0.9.
        strip.setPaused(true);
        strip.pushLevel(0.9);
        QCOMPARE(strip.levels().last(), 0.0);
    }

    void levelColours_data()
    {
        QTest::addColumn<double>("level");
        QTest::addColumn<bool>("paused");
        QTest::addColumn<QColor>("colour");
        // The threshold belongs to the quiet side: exactly 0.02 is still grey, and green starts
        // just above it.
        QTest::newRow("0.02 is quiet") << 0.02 << false << QColor(0x6a, 0x6a, 0x6a);
        QTest::newRow("0.021 is sound") << 0.021 << false << QColor(0x4c, 0xc7, 0x8c);
        QTest::newRow("loud") << 1.0 << false << QColor(0x4c, 0xc7, 0x8c);
        QTest::newRow("paused") << 1.0 << true << QColor(0x88, 0x88, 0x88);
    }
    void levelColours()
    {
        QFETCH(double, level);
        QFETCH(bool, paused);
        QFETCH(QColor, colour);
        AudioLevelBar strip;
        strip.resize(72, 20);
        for (int i = 0; i < 24; ++i)
            strip.pushLevel(level);
        // Paused after the levels are in, because a paused strip does not take them. The paused
        // row then shows that grey wins over bars that are loud.
        strip.setPaused(paused);
        const QImage img = strip.grab().toImage();
        // The bar of the newest level, at the middle row: x = trunc(23 * 3) = 69.
        QCOMPARE(QColor(img.pixel(69, 10)), colour);
    }

    void pausing()
    {
        RecordingIndicator bar;
        auto* pause = bar.findChild<QPushButton*>(QStringLiteral("PauseBtn"));
        auto* dot = bar.findChild<QLabel*>(QStringLiteral("RecDot"));
        QVERIFY(pause && dot);
        QCOMPARE(pause->toolTip(), QStringLiteral("暂停"));
        // The dot blinks from construction on, before the bar has been shown.
        QCOMPARE(bar.blinkAnimation()->state(), QAbstractAnimation::Running);
        bar.setPaused(true);
        QCOMPARE(pause->toolTip(), QStringLiteral("继续"));
        QCOMPARE(bar.blinkAnimation()->state(), QAbstractAnimation::Stopped);
        QVERIFY(dot->styleSheet().contains(QStringLiteral("#888888")));
        QVERIFY(bar.levelBar()->isPaused());
        // Pausing twice must not act as a toggle, so the tooltip still offers to continue.
        bar.setPaused(true);
        QCOMPARE(pause->toolTip(), QStringLiteral("继续"));
        bar.setPaused(false);
        QCOMPARE(pause->toolTip(), QStringLiteral("暂停"));
        // The grey of the pause is a style sheet on the dot itself. Resuming clears it, and the
        // blink starts again from time 0 instead of where it stopped.
        QVERIFY(dot->styleSheet().isEmpty());
        QCOMPARE(bar.blinkAnimation()->state(), QAbstractAnimation::Running);
        QCOMPARE(bar.blinkAnimation()->currentTime(), 0);

        QSignalSpy stop(&bar, &RecordingIndicator::stopRequested);
        QSignalSpy toggle(&bar, &RecordingIndicator::pauseToggleRequested);
        pause->click();
        bar.findChild<QPushButton*>(QStringLiteral("StopBtn"))->click();
        QCOMPARE(toggle.size(), 1);
        QCOMPARE(stop.size(), 1);
    }

    void captureDecision_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("overlaps");
        QTest::addColumn<bool>("exclude");
        // The rows pair each fixed mode with the overlap that would argue against it: "always"
        // excludes a bar far from the region, and "off" keeps one that covers it. With "auto" the
        // overlap decides.
        QTest::newRow("always, far") << "always" << false << true;
        QTest::newRow("off, over") << "off" << true << false;
        QTest::newRow("auto, over") << "auto" << true << true;
        QTest::newRow("auto, far") << "auto" << false << false;
    }
    void captureDecision()
    {
        QFETCH(QString, mode);
        QFETCH(bool, overlaps);
        QFETCH(bool, exclude);
        QCOMPARE(RecordingIndicator::excludeFromCaptureFor(mode, overlaps), exclude);
    }

    void shownLineInLog()
    {
        ConfigManager::instance().setRecordingBarCaptureMode(QStringLiteral("always"));
        RecordingIndicator bar;
        bar.positionForRegion(QRect(100, 100, 200, 150));
        bar.show();
        QString text;
        // Reads the whole log again at each poll. A file that cannot be opened yet counts as no
        // match, so the wait goes on. The text is kept outside the lambda, and the check after the
        // wait looks at the very content that matched.
        const auto logged = [&text] {
            QFile log(logFilePath());
            text = log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
            return text.contains(QStringLiteral("RecordingIndicator shown · region = QRect(100,100 200x150)"));
        };
        QTRY_VERIFY2_WITH_TIMEOUT(logged(), qPrintable(text), test::scaledMs(10000));
        QVERIFY(text.contains(QStringLiteral("overlapsRegion = false · barMode = \"always\" · excludeFromCapture = true")));
        ConfigManager::instance().setRecordingBarCaptureMode(QStringLiteral("auto"));
    }

    void frameIsARing()
    {
        RecordingFrame frame;
        const QRect region(300, 200, 400, 300);
        frame.showOnRegion(region);
        // The frame is 6 pixels larger than the region on each side, here (294, 194) with size
        // 412×312, so frame point (6, 6) is the region's first pixel.
        QCOMPARE(frame.geometry(), region.adjusted(-6, -6, 6, 6));
        QVERIFY(frame.windowFlags().testFlag(Qt::WindowTransparentForInput));
        QVERIFY(frame.testAttribute(Qt::WA_TransparentForMouseEvents));
        // Column 1 belongs to the ring and column 3 does not, while the region begins at column 6.
        // That gap keeps the stroke out of the pixels being recorded.
        const QRegion mask = frame.mask();
        QVERIFY(mask.contains(QPoint(1, 100)));
        QVERIFY(mask.contains(QPoint(frame.width() - 2, 100)));
        QVERIFY(!mask.contains(QPoint(3, 100)));
        QVERIFY(!mask.contains(QPoint(6, 6)));
        QVERIFY(!mask.contains(QPoint(frame.width() / 2, frame.height() / 2)));
        // The stroke: red on a dash, nothing inside.
        const QImage img = frame.grab().toImage();
        const QColor dash = img.pixelColor(10, 1);
        QVERIFY2(dash.red() > 200 && dash.green() < 120, qPrintable(dash.name()));
        // Paused, the stroke at the same dash turns grey, which is tested as red and green being
        // nearly equal.
        frame.setPaused(true);
        const QColor paused = frame.grab().toImage().pixelColor(10, 1);
        QVERIFY2(qAbs(paused.red() - paused.green()) < 10, qPrintable(paused.name()));
    }

    void regionUnderTheFrameStaysVisibleAndClickable()
    {
        // No compositing manager runs here: a frame covering the region would
        // paint it black and swallow its clicks.
        ClickTarget target;
        target.setWindowFlags(Qt::FramelessWindowHint);
        const QRect region(500, 300, 400, 300);
        target.setGeometry(region);
        target.show();
        QVERIFY(test::waitExposed(&target));
        RecordingFrame frame;
        frame.showOnRegion(region);
        QVERIFY(test::waitExposed(&frame));
        // Both drawn, and the frame's shapes set, on the server before the
        // click and the grab.
        test::paintedOnServer(&target);
        test::paintedOnServer(&frame);

        const QPoint inside = region.center();
        // A click made by xdotool goes through the X server, which picks the window under the
        // pointer by its input shape. An event sent straight to the widget would arrive whatever
        // the frame covers.
        QCOMPARE(test::runProgram(QStringLiteral("xdotool"),
                                  {QStringLiteral("mousemove"), QString::number(inside.x()), QString::number(inside.y()),
                                   QStringLiteral("click"), QStringLiteral("1")}),
                 0);
        QTRY_COMPARE_WITH_TIMEOUT(target.clicks, 1, test::eventWaitMs());

        const QImage screen = grabScreen();
        QVERIFY(!screen.isNull());
        QCOMPARE(QColor(screen.pixel(inside)), QColor(0x20, 0xa0, 0x40));
        // Two pixels inside the corner, where a ring drawn too wide would show first.
        QCOMPARE(QColor(screen.pixel(region.left() + 2, region.top() + 2)), QColor(0x20, 0xa0, 0x40));
        // The ring itself is on the screen just outside the region.
        const QColor ring = screen.pixelColor(region.left() - 5, region.top() + 4);
        // In the frame's own coordinates this is column 6 - 5 = 1 and row 6 + 4 = 10, on the left
        // side of the ring.
        QVERIFY2(ring.red() > 150, qPrintable(ring.name()));
    }

private:
    test::AppHost m_appHost{"tst_recordingindicator"};
};

TESSARY_TEST_ENTRY(argc, argv)
{
    tessary::test::isolateUserFolders();
    // The test clicks through the frame and reads the screen: on a display of
    // its own, so tests running alongside cannot cover the region.
    tessary::test::PrivateDisplay display;
    if (!display.start(true)) {
        std::fprintf(stderr, "could not start a private X server with openbox\n");
        return 1;
    }
    // The test object starts the application in initTestCase, so the private display must be up
    // before it, and it is destroyed before the display goes.
    TestRecordingIndicator tc;
    return QTest::qExec(&tc, argc, argv);
}
#include "tst_recordingindicator.moc"
