// The recording service: what start settles on, the frame step, pausing,
// one recording at a time through finishing, trim wait and export, the gifski
// export with the real gifski and with a stand-in that fails in every way,
// the built-in fallback past the command-line bound, and a real recording of
// an xterm and a moving window on the test desktop.
#include "core/configmanager.h"
#include "core/pathdisplay.h"
#include "platform/screencaptureservice.h"
#include "recording/recordingframe.h"
#include "recording/recordingservice.h"
#include "tests/recording/gifpeers.h"
#include "tests/recording/recordingtest.h"
#include "tests/support/screensettle.h"
#include "tests/support/smalltmpfs.h"
#include "tests/support/testenv.h"
#include "tests/support/windowwait.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QPainter>
#include <QProcess>
#include <QScopeGuard>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWidget>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace tessary;
namespace gif = tessary::test::gif;
namespace rec = tessary::test::rec;

namespace {

using FrameRanges = QList<RecordingService::FrameRange>;

// One entry per line, with the empty piece after the final newline dropped and empty lines in
// between kept. A file that cannot be opened gives an empty list, which makes the caller's
// comparisons fail without reading out of range.
QStringList readLines(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// The number is padded to six digits, so 6 gives frame_000006.png. Order and repeats are kept as
// given, because an export of overlapping ranges is expected to name a frame twice.
QStringList frameNames(const QList<int>& numbers)
{
    QStringList out;
    for (int n : numbers)
        out << QStringLiteral("frame_%1.png").arg(n, 6, 10, QLatin1Char('0'));
    return out;
}

// Counts the pixels of an area whose three channels each lie within the tolerance of the wanted
// colour. With the default 40, pure red accepts (215, 40, 40) and rejects (214, 40, 40). The area
// is cut to the image first, so a null or small image gives a low count and no read outside it.
int countColour(const QImage& img, const QRect& area, QColor colour, int tolerance = 40)
{
    int n = 0;
    const QRect r = area.intersected(img.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor c = img.pixelColor(x, y);
            if (qAbs(c.red() - colour.red()) <= tolerance && qAbs(c.green() - colour.green()) <= tolerance &&
                qAbs(c.blue() - colour.blue()) <= tolerance)
                ++n;
        }
    return n;
}

// Frames of noise, which no PNG makes smaller: a disk fills after a few.
ScreenGrab noiseGrab(const QPoint&)
{
    // Whatever point is asked for, the screen is 400×300 at the origin. Three random bytes per
    // pixel make about 360 kB of data for a whole frame, so a handful of frames reaches the limits
    // set in the disk tests.
    ScreenGrab g;
    g.geometry = QRect(0, 0, 400, 300);
    g.image = QImage(400, 300, QImage::Format_RGB32);
    QRandomGenerator* rng = QRandomGenerator::global();
    for (int y = 0; y < 300; ++y) {
        auto* line = reinterpret_cast<quint32*>(g.image.scanLine(y));
        for (int x = 0; x < 400; ++x)
            line[x] = 0xFF000000u | (rng->generate() & 0xFFFFFF);
    }
    return g;
}

}  // namespace

class TestRecordingService : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    // QTest calls init and cleanup around every data row as well as around every plain test, so
    // each row starts with a new service and default settings.
    void init();
    void cleanup();

    void startRefusesInvalidRegions();
    void oddRegionIsEvenedAndFramed();
    void tinyRegionRecordsNothing();
    void timerInterval_data();
    void timerInterval();
    void encodeSize_data();
    void encodeSize();
    void mp4TooSmall();
    void mp4OnThisPlatform_data();
    void mp4OnThisPlatform();
    void frameDelay_data();
    void frameDelay();
    void frameCrop_data();
    void frameCrop();
    void measuredFps_data();
    void measuredFps();
    void nullGrabEmitsNoProgress();
    void slowEncoderDropsFrames();
    void clickEffect();
    void keyEffects();
    void effectsOnRecordedFrames();
    void pauseAndResume();
    void audioAnswers();
    void levelFromPeak_data();
    void levelFromPeak();

    void builtInEncoderWithoutGifski();
    void gifWriteFailureFailsTheRecording();
    void findGifskiOrder();
    void commandLineLength();
    void frameFolderIsPrivate();
    void exportSelections_data();
    void exportSelections();
    void exportOutcomes();
    void keepRangesThroughRealGifski();
    void gifskiFailuresKeepFrames_data();
    void gifskiFailuresKeepFrames();
    void fullDiskEndsTheRecording_data();
    void fullDiskEndsTheRecording();
    void busyUntilTheLastOutcome();
    void pastTheCommandLineBound();
    void realDesktopRecording();

private:
    QString out(const QString& name) const { return m_dir.filePath(name); }
    QTemporaryDir m_dir;
    std::unique_ptr<RecordingService> m_svc;
    // Points into the object held by m_grabberHolder and is null until useCountingGrabber has run,
    // so a test has to call that before it reads the call count or sets the null flag.
    rec::CountingGrabber* m_grabber = nullptr;
    std::shared_ptr<rec::CountingGrabber> m_grabberHolder;
    void useCountingGrabber(const QRect& screen = QRect(0, 0, 1920, 1080), double ratio = 1.0);
};

void TestRecordingService::initTestCase()
{
    ConfigManager::instance().load();
    rec::originalPath();
    QVERIFY(m_dir.isValid());
    // Frame folders under the home, so failure texts show them with "~".
    const QString tmp = test::testHome() + QStringLiteral("/tmp");
    // The folder has to exist before a recording makes its own folder inside it. m_dir was created
    // with the test object, before TMPDIR changes here, so the GIFs do not land in this place.
    QDir().mkpath(tmp);
    qputenv("TMPDIR", tmp.toLocal8Bit());
}

void TestRecordingService::init()
{
    rec::useGifskiFolder(QString());
    // The configuration is one shared object and the environment belongs to the process, so
    // whatever a test set would reach the next one. Here 0 frames per second means the format's
    // own default, 0 for the width means no cap, and 0 for the command line limit means the
    // system's bound.
    ConfigManager::instance().setRecordingFps(0);
    ConfigManager::instance().setGifMaxWidth(0);
    ConfigManager::instance().setRecordingAudio(QStringLiteral("both"));
    RecordingService::setCommandLineLimitOverride(0);
    qunsetenv("FAKE_GIFSKI_MODE");
    qunsetenv("FAKE_GIFSKI_ARGS");
    // Made after the settings above are back to their defaults. A test that needs others sets them
    // before it calls start.
    m_svc = std::make_unique<RecordingService>();
}

void TestRecordingService::cleanup()
{
    // A check that fails returns from the test at once, possibly in the middle of a recording.
    // That recording is stopped and given time to end, so its encoder is not still at work when
    // the next test begins. A service waiting for an export is no longer recording and is simply
    // destroyed.
    if (m_svc && m_svc->isRecording()) {
        m_svc->stop();
        (void)QTest::qWaitFor([this] { return !m_svc->isBusy(); }, test::scaledMs(20000));
    }
    // The service goes first, and with it the function that holds a share of the grabber. The
    // plain pointer is cleared last so that it cannot point at a grabber that is gone.
    m_svc.reset();
    m_grabberHolder.reset();
    m_grabber = nullptr;
}

void TestRecordingService::useCountingGrabber(const QRect& screen, double ratio)
{
    m_grabberHolder = std::make_shared<rec::CountingGrabber>();
    m_grabber = m_grabberHolder.get();
    m_grabber->screen = screen;
    m_grabber->ratio = ratio;
    auto holder = m_grabberHolder;
    // The lambda holds a share of the grabber, not a copy of it. The calls the service makes are
    // therefore counted in the object m_grabber points to, and that object lives as long as the
    // service can still call it. This has to run before start.
    m_svc->setFrameGrabber([holder](const QPoint& p) { return (*holder)(p); });
}

void TestRecordingService::startRefusesInvalidRegions()
{
    QSignalSpy started(m_svc.get(), &RecordingService::recordingStarted);
    QSignalSpy failed(m_svc.get(), &RecordingService::recordingFailed);
    // Built from two corners, this rectangle has the width 5 - 10 + 1 = -4, and the next one has
    // that height. Such a region is refused by the return value alone: no signal is sent, in
    // contrast to an MP4 that is too small.
    QVERIFY(!m_svc->start(QRect(QPoint(10, 10), QPoint(5, 20)), out("a.gif")));
    QVERIFY(!m_svc->start(QRect(QPoint(10, 10), QPoint(20, 5)), out("a.gif")));
    QVERIFY(!m_svc->isBusy());
    QCOMPARE(started.count(), 0);
    QCOMPARE(failed.count(), 0);
}

void TestRecordingService::oddRegionIsEvenedAndFramed()
{
    QVERIFY(m_svc->start(QRect(200, 150, 101, 51), out("odd.gif")));
    // Both sides are rounded down to even numbers, 101×51 to 100×50, while the top left corner
    // stays where it was. The frame on the screen follows the rounded region, not the one asked
    // for.
    QCOMPARE(m_svc->region(), QRect(200, 150, 100, 50));
    QCOMPARE(m_svc->encodeSize(), QSize(100, 50));
    RecordingFrame* frame = nullptr;
    // The service does not hand out its frame here, so it is looked up among the application's
    // top-level windows by type.
    for (QWidget* w : QApplication::topLevelWidgets())
        if ((frame = qobject_cast<RecordingFrame*>(w)))
            break;
    QVERIFY(frame);
    QVERIFY(frame->isVisible());
    QCOMPARE(frame->region(), QRect(200, 150, 100, 50));
    // A second start while this one runs is refused.
    QVERIFY(!m_svc->start(QRect(0, 0, 100, 100), out("other.gif")));
    m_svc->stop();
    // The frame disappears during stop itself, before the encoder has finished. This line still
    // reads the widget, so stop must hide it and not delete it on the spot.
    QVERIFY(!frame->isVisible());
}

void TestRecordingService::tinyRegionRecordsNothing()
{
    QSignalSpy failed(m_svc.get(), &RecordingService::recordingFailed);
    QSignalSpy progress(m_svc.get(), &RecordingService::recordingProgress);
    // The screen as usual, counted: the frames it was asked for made nothing.
    auto grabs = std::make_shared<int>(0);
    m_svc->setFrameGrabber([grabs](const QPoint& p) {
        ++*grabs;
        return ScreenCaptureService::instance().grabScreenContaining(p, true);
    });
    QVERIFY(m_svc->start(QRect(50, 50, 1, 1), out("tiny.gif")));
    // Rounding 1×1 down to even leaves 0×0. The start is accepted all the same, and the empty
    // result only shows as a failure after stop.
    QCOMPARE(m_svc->encodeSize(), QSize(0, 0));
    // Waits for three grabs and not for a length of time, so the absence of progress below means
    // frames were tried and none was made, also on a slow machine. The counter is shared because
    // the function is copied into the service.
    QTRY_VERIFY_WITH_TIMEOUT(*grabs >= 3, test::scaledMs(20000));
    QCOMPARE(progress.count(), 0);
    m_svc->stop();
    QVERIFY(failed.wait(test::scaledMs(20000)));
    QCOMPARE(failed.first().first().toString(), QStringLiteral("未录到任何帧"));
    QVERIFY(!m_svc->isBusy());
}

void TestRecordingService::timerInterval_data()
{
    QTest::addColumn<int>("fpsSetting");
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("interval");
    // The interval is 1000 divided by the frame rate and cut to whole milliseconds: 60 gives 16
    // and 24 gives 41. With the setting at 0, a GIF runs at 10 frames per second and an MP4 at 30,
    // hence 100 and 33.
    QTest::newRow("gif default") << 0 << 0 << 100;
    QTest::newRow("gif 60") << 60 << 0 << 16;
    QTest::newRow("mp4 default") << 0 << 1 << 33;
    QTest::newRow("mp4 24") << 24 << 1 << 41;
}

void TestRecordingService::timerInterval()
{
    QFETCH(int, fpsSetting);
    QFETCH(int, format);
    QFETCH(int, interval);
    ConfigManager::instance().setRecordingFps(fpsSetting);
    QSignalSpy failed(m_svc.get(), &RecordingService::recordingFailed);
    // Sound is forced off so that just the clock is looked at. The interval is read right after
    // start, before any tick has run.
    QVERIFY(m_svc->start(QRect(0, 0, 320, 240), out("t.gif"), RecordingService::Format(format),
                         RecordingService::Audio::ForceOff));
    QCOMPARE(m_svc->timerIntervalMs(), interval);
    m_svc->stop();
    // How the recording ends is of no interest to this test; it only waits until the service is
    // idle.
    QTRY_VERIFY(!m_svc->isBusy());
}

void TestRecordingService::encodeSize_data()
{
    QTest::addColumn<double>("ratio");
    QTest::addColumn<int>("maxWidth");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("downscaled");
    QTest::newRow("ratio 1") << 1.0 << 0 << QSize(300, 200) << false;
    QTest::newRow("ratio 2") << 2.0 << 0 << QSize(600, 400) << false;
    QTest::newRow("ratio 2, max 480") << 2.0 << 480 << QSize(480, 320) << true;
    // The scaled size is even as well: 481 becomes 480, and the height follows as 400 × 480 / 600
    // = 320, the same as in the row before.
    QTest::newRow("ratio 2, max 481") << 2.0 << 481 << QSize(480, 320) << true;
    QTest::newRow("ratio 1.5") << 1.5 << 0 << QSize(450, 300) << false;
    // A cap wider than the frame changes nothing, as frames are never enlarged to meet it.
    QTest::newRow("max above width") << 1.0 << 800 << QSize(300, 200) << false;
}

void TestRecordingService::encodeSize()
{
    QFETCH(double, ratio);
    QFETCH(int, maxWidth);
    QFETCH(QSize, size);
    QFETCH(bool, downscaled);
    ConfigManager::instance().setGifMaxWidth(maxWidth);
    ConfigManager::instance().setRecordingFps(60);
    // The grabber's screen is 960×540 in logical units, and the ratio turns the 300×200 region
    // into physical pixels, for example 600×400 at ratio 2.
    useCountingGrabber(QRect(0, 0, 960, 540), ratio);
    QSignalSpy finished(m_svc.get(), &RecordingService::recordingFinished);
    QVERIFY(rec::recordFrames(*m_svc, QRect(100, 100, 300, 200), out("size.gif"), 3));
    QCOMPARE(m_svc->encodeSize(), size);
    QCOMPARE(m_svc->isDownscaled(), downscaled);
    QVERIFY(finished.wait(test::scaledMs(20000)));
    // The size is checked in three places that could drift apart: what the service announces, the
    // first frame it keeps, and the file as another program reads it.
    QCOMPARE(m_svc->firstFrame().size(), size);
    const gif::Info info = gif::gifsicleInfo(out("size.gif"));
    QVERIFY2(info.ok, qPrintable(info.text));
    QCOMPARE(info.width, QString::number(size.width()));
    QCOMPARE(info.height, QString::number(size.height()));
    QCOMPARE(info.frames, 3);
}

void TestRecordingService::mp4TooSmall()
{
    QSignalSpy failed(m_svc.get(), &RecordingService::recordingFailed);
    QSignalSpy started(m_svc.get(), &RecordingService::recordingStarted);
    // The width is made even before it is measured, so 159 counts as 158, below the minimum of
    // 160. The message names the rounded size. This refusal sends a failure signal as well as
    // returning false, but the recording never counts as started.
    QVERIFY(!m_svc->start(QRect(0, 0, 159, 500), out("small.mp4"), RecordingService::Format::Mp4));
    QCOMPARE(started.count(), 0);
    QCOMPARE(failed.count(), 1);
    const QString reason = failed.first().first().toString();
    QVERIFY2(reason.contains(QStringLiteral("158×500")) && reason.contains(QStringLiteral("160")),
             qPrintable(reason));
    QVERIFY(!m_svc->isBusy());
    QVERIFY(!m_svc->isRecording());
}

void TestRecordingService::mp4OnThisPlatform_data()
{
    QTest::addColumn<QString>("audioSetting");
    QTest::addColumn<int>("audio");
    QTest::addColumn<QString>("degraded");
    const QString m = UnsupportedAudioSource::message();
    // One message is expected for each source that was asked for, so "both" gives the same text
    // twice, joined by a semicolon, in a single signal.
    QTest::newRow("both") << QStringLiteral("both") << 0 << m + QLatin1Char(';') + m;
    QTest::newRow("mic") << QStringLiteral("mic") << 0 << m;
    // The setting is compared with exact case. An unknown value means no sound, and therefore
    // nothing to report as degraded.
    QTest::newRow("Both is no known value") << QStringLiteral("Both") << 0 << QString();
    QTest::newRow("forced off") << QStringLiteral("both") << 1 << QString();
}

void TestRecordingService::mp4OnThisPlatform()
{
    QFETCH(QString, audioSetting);
    QFETCH(int, audio);
    QFETCH(QString, degraded);
    ConfigManager::instance().setRecordingAudio(audioSetting);
    QSignalSpy failed(m_svc.get(), &RecordingService::recordingFailed);
    QSignalSpy degradedSpy(m_svc.get(), &RecordingService::recordingDegraded);
    // The start itself succeeds. The failure to write an MP4 comes afterwards as a signal, which
    // is why it is waited for, and by then the service has to be idle again.
    QVERIFY(m_svc->start(QRect(0, 0, 320, 240), out("x.mp4"), RecordingService::Format::Mp4,
                         RecordingService::Audio(audio)));
    QVERIFY(failed.wait(test::scaledMs(20000)));
    QCOMPARE(failed.first().first().toString(), UnsupportedSink::message());
    QCOMPARE(degradedSpy.count(), degraded.isEmpty() ? 0 : 1);
    if (!degraded.isEmpty())
        QCOMPARE(degradedSpy.first().first().toString(), degraded);
    QVERIFY(!m_svc->isRecording());
    QVERIFY(!m_svc->isBusy());
}

void TestRecordingService::frameDelay_data()
{
    QTest::addColumn<qint64>("last");
    QTest::addColumn<qint64>("t");
    QTest::addColumn<int>("fps");
    QTest::addColumn<int>("delay");
    // A last time of -1 means there is no earlier frame, so the nominal step of 1000 / fps is used
    // whatever the current time is. Every other row uses the real distance, held between 1 and
    // 1000 ms: 2600 - 100 = 2500 becomes 1000, and 90 - 100 = -10 becomes 1.
    QTest::newRow("first frame at 10 fps") << qint64(-1) << qint64(0) << 10 << 100;
    QTest::newRow("first frame at 30 fps") << qint64(-1) << qint64(500) << 30 << 33;
    QTest::newRow("150 ms later") << qint64(100) << qint64(250) << 10 << 150;
    QTest::newRow("stalled 2500 ms") << qint64(100) << qint64(2600) << 10 << 1000;
    QTest::newRow("same millisecond") << qint64(100) << qint64(100) << 10 << 1;
    QTest::newRow("clock went back") << qint64(100) << qint64(90) << 10 << 1;
}

void TestRecordingService::frameDelay()
{
    QFETCH(qint64, last);
    QFETCH(qint64, t);
    QFETCH(int, fps);
    QFETCH(int, delay);
    QCOMPARE(RecordingService::frameDelayMs(last, t, fps), delay);
}

void TestRecordingService::frameCrop_data()
{
    QTest::addColumn<QRect>("region");
    QTest::addColumn<double>("ratio");
    QTest::addColumn<QSize>("encode");
    QTest::addColumn<bool>("downscale");
    QTest::addColumn<QRect>("crop");
    QTest::addColumn<int>("inset");
    // One pixel is left out on each side, so 600×400 at (100, 50) becomes 598×398 at (101, 51). At
    // ratio 2 the region is scaled first and inset afterwards: (200, 100) becomes (201, 101).
    QTest::newRow("600x400 insets one pixel") << QRect(100, 50, 600, 400) << 1.0 << QSize(600, 400) << false
                                              << QRect(101, 51, 598, 398) << 1;
    // A region this small is taken whole, as an inset would leave just 2×2 of it.
    QTest::newRow("4x4 keeps its edge") << QRect(10, 10, 4, 4) << 1.0 << QSize(4, 4) << false
                                        << QRect(10, 10, 4, 4) << 0;
    QTest::newRow("ratio 2") << QRect(100, 50, 300, 200) << 2.0 << QSize(600, 400) << false
                             << QRect(201, 101, 598, 398) << 1;
    // A frame that will be scaled down takes the full 600×400 physical pixels without an inset,
    // and the scaling brings them to 480×320.
    QTest::newRow("downscaled takes the whole region") << QRect(100, 50, 300, 200) << 2.0 << QSize(480, 320)
                                                       << true << QRect(200, 100, 600, 400) << 0;
}

void TestRecordingService::frameCrop()
{
    QFETCH(QRect, region);
    QFETCH(double, ratio);
    QFETCH(QSize, encode);
    QFETCH(bool, downscale);
    QFETCH(QRect, crop);
    QFETCH(int, inset);
    // Starts at a value that no row expects, so a call that left the inset unwritten could not
    // pass as 0.
    int gotInset = -1;
    QCOMPARE(RecordingService::frameCrop(region, QRect(0, 0, 1920, 1080), ratio, encode, downscale, &gotInset),
             crop);
    QCOMPARE(gotInset, inset);
}

void TestRecordingService::measuredFps_data()
{
    QTest::addColumn<int>("frames");
    QTest::addColumn<qint64>("lastTime");
    QTest::addColumn<int>("fps");
    // The rate is frames × 1000 / time of the last frame, here 50000 / 5000 = 10. It is held
    // between 1 and 60: one frame at 10 ms would be 100, and one at 2000 ms would be a half.
    // Without a frame there is nothing to measure, and the nominal rate passed in comes back.
    QTest::newRow("50 frames in 5 s") << 50 << qint64(5000) << 10;
    QTest::newRow("1 frame at 10 ms") << 1 << qint64(10) << 60;
    QTest::newRow("1 frame at 2000 ms") << 1 << qint64(2000) << 1;
    QTest::newRow("no frames: nominal") << 0 << qint64(-1) << 15;
}

void TestRecordingService::measuredFps()
{
    QFETCH(int, frames);
    QFETCH(qint64, lastTime);
    QFETCH(int, fps);
    QCOMPARE(RecordingService::measuredFpsFor(frames, lastTime, 15), fps);
}

void TestRecordingService::nullGrabEmitsNoProgress()
{
    useCountingGrabber();
    m_grabber->null = true;
    QSignalSpy progress(m_svc.get(), &RecordingService::recordingProgress);
    QSignalSpy failed(m_svc.get(), &RecordingService::recordingFailed);
    QVERIFY(m_svc->start(QRect(0, 0, 200, 100), out("null.gif")));
    // Three calls show that the ticks go on after a grab that returned no image. Such a tick is
    // not reported as progress and counts as no frame, so stopping ends in the same failure as an
    // empty recording.
    QTRY_VERIFY_WITH_TIMEOUT(m_grabber->calls >= 3, test::scaledMs(20000));
    QCOMPARE(progress.count(), 0);
    m_svc->stop();
    QVERIFY(failed.wait(test::scaledMs(20000)));
    QCOMPARE(failed.first().first().toString(), QStringLiteral("未录到任何帧"));
}

void TestRecordingService::slowEncoderDropsFrames()
{
    // The first frame file is a pipe nobody reads yet: the encoder thread
    // stays in its first write while the ticks go on.
    useCountingGrabber();
    rec::useGifskiFolder(rec::fakeGifskiFolder(test::testHome() + QStringLiteral("/fake")));
    QList<int> counts;
    // Progress is also reported for a tick whose frame was dropped, with the count unchanged. The
    // list therefore has an entry per tick and shows where the count stopped growing.
    connect(m_svc.get(), &RecordingService::recordingProgress, this,
            [&counts](int frames, int) { counts.append(frames); });
    QVERIFY(m_svc->start(QRect(0, 0, 64, 64), out("slow.gif")));
    const QString pipe = m_svc->frameFolder() + QStringLiteral("/frame_000000.png");
    // Made between start and the first tick: no event loop runs in between, so no frame has been
    // written under this name yet. Opening a pipe for writing blocks until somebody opens it for
    // reading, which holds the encoder without any timing.
    QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    // 10 fps: more than 12 frames waiting (the one being written counts) drops the rest.
    QTRY_VERIFY_WITH_TIMEOUT(counts.size() >= 16, test::scaledMs(30000));
    QCOMPARE(m_svc->frameCount(), 13);
    // Ticks 13 to 16 all report 13 frames, so the count reached its ceiling and the three ticks
    // after it added nothing.
    QCOMPARE(counts.mid(12, 4), (QList<int>{13, 13, 13, 13}));
    QProcess reader;
    // Reading the pipe releases the encoder. The PNG signature in the output shows that the first
    // frame was really written to it and was not skipped.
    reader.start(QStringLiteral("cat"), {pipe});
    QVERIFY(reader.waitForFinished(10000));
    QVERIFY(reader.readAllStandardOutput().startsWith("\x89PNG"));
    // Drained, the encoder takes frames again.
    QTRY_VERIFY_WITH_TIMEOUT(m_svc->frameCount() > 14, test::scaledMs(20000));
    // The pipe carries the name of a frame file but holds no data any more, and opening it to read
    // would block, so it goes before the recording is finished.
    QFile::remove(pipe);
    QSignalSpy ready(m_svc.get(), &RecordingService::recordingReadyForTrim);
    m_svc->stop();
    QVERIFY(ready.wait(test::scaledMs(20000)));
}

void TestRecordingService::clickEffect()
{
    // A click 600 ms old: a ring of radius 28 with alpha 110.
    QImage frame(200, 200, QImage::Format_ARGB32_Premultiplied);
    frame.fill(Qt::transparent);
    const QRect region(1000, 500, 200, 200);
    // The click at (1100, 600) in a region starting at (1000, 500) falls on frame point (100,
    // 100). It happened at 1000 and the frame is painted for 1600.
    RecordingService::paintEffects(frame, region, 1.0, 0, 1600, {{QPoint(1100, 600), 1000}}, {});
    const QColor onRing = frame.pixelColor(100 + 28, 100);
    QVERIFY2(qAbs(onRing.alpha() - 110) <= 12, qPrintable(QString::number(onRing.alpha())));
    QCOMPARE(onRing.red(), 255);
    QVERIFY(onRing.green() < 80);
    // Radius 14 is inside the ring and 40 is outside it. Both stay fully transparent, so the
    // effect is a stroke and not a disc.
    QCOMPARE(frame.pixelColor(100 + 14, 100).alpha(), 0);
    QCOMPARE(frame.pixelColor(100 + 40, 100).alpha(), 0);
    QCOMPARE(frame.pixelColor(100, 100 - 28).red(), 255);

    // At ratio 2 with an inset, the same click lands at (p - origin) × 2 - 1.
    QImage big(400, 400, QImage::Format_ARGB32_Premultiplied);
    big.fill(Qt::transparent);
    RecordingService::paintEffects(big, region, 2.0, 1, 1600, {{QPoint(1100, 600), 1000}}, {});
    // The centre is (1100 - 1000) × 2 - 1 = 199, and the radius doubles with the ratio to 56. The
    // inset has to be taken off after the scaling, or the ring sits beside the click.
    QVERIFY(big.pixelColor(199 + 56, 199).alpha() > 60);
    QCOMPARE(big.pixelColor(199, 199).alpha(), 0);

    // Too old or from the future: nothing.
    QImage none(200, 200, QImage::Format_ARGB32_Premultiplied);
    none.fill(Qt::transparent);
    // At time 1600 the first click is 1300 ms old and the second lies 100 ms ahead. The picture is
    // compared with an untouched one, so even a faint trace fails.
    RecordingService::paintEffects(none, region, 1.0, 0, 1600,
                                   {{QPoint(1100, 600), 300}, {QPoint(1100, 600), 1700}}, {});
    QCOMPARE(none, [&] { QImage e(200, 200, QImage::Format_ARGB32_Premultiplied); e.fill(Qt::transparent); return e; }());
}

void TestRecordingService::keyEffects()
{
    const QRect region(0, 0, 600, 200);
    QImage frame(600, 200, QImage::Format_RGB32);
    frame.fill(Qt::white);
    QList<RecordingService::KeyFx> keys;
    // Five keys pressed at the same moment, one more than is shown. The oldest, and the only wide
    // one, is expected to be left out.
    for (const char* k : {"Ctrl+A", "B", "C", "D", "E"})
        keys.append({QString::fromLatin1(k), 1000});
    RecordingService::paintEffects(frame, region, 1.0, 0, 1200, {}, keys);
    // A row through the pills just below their text: four dark runs,
    // centred on the region.
    QFont font;
    font.setPixelSize(18);
    font.setWeight(QFont::Bold);
    // The pill's height follows the text height, so the font here must match the one used for
    // painting, or the edge checks further down move.
    const int h = QFontMetrics(font).height();
    const int y = region.bottom() - 16 - 3;
    QList<QPair<int, int>> pills;
    int start = -1;
    // Collects each run of dark pixels in the row as first and last column. A run is recorded when
    // it ends, so one touching the right border would be missed; the pills are centred and stay
    // clear of it.
    for (int x = 0; x < frame.width(); ++x) {
        const bool dark = frame.pixelColor(x, y).lightness() < 160;
        if (dark && start < 0)
            start = x;
        if (!dark && start >= 0) {
            pills.append({start, x - 1});
            start = -1;
        }
    }
    QCOMPARE(pills.size(), 4);
    const int centre = (pills.first().first + pills.last().second) / 2;
    QVERIFY2(qAbs(centre - (region.left() + region.right()) / 2) <= 2, qPrintable(QString::number(centre)));
    // "Ctrl+A" is not among the last four, so every pill is about one letter wide.
    for (const auto& p : pills)
        QVERIFY(p.second - p.first < 45);
    // Bottom edges 16 above the region's bottom edge.
    const int mid = (pills.first().first + pills.first().second) / 2;
    // Measured from the region's bottom row, a pill ends 16 above it and is h + 12 high, so its
    // top is at h + 28. Each edge is tested 2 pixels to either side, which leaves room for
    // smoothed borders.
    QVERIFY(frame.pixelColor(mid, region.bottom() - h - 28 + 2).lightness() < 160);
    QVERIFY(frame.pixelColor(mid, region.bottom() - h - 28 - 2).lightness() > 240);
    QVERIFY(frame.pixelColor(mid, region.bottom() - 16 - 2).lightness() < 160);
    QVERIFY(frame.pixelColor(mid, region.bottom() - 16 + 2).lightness() > 240);

    // Held 1.5 s, faded out over 0.3 s.
    QImage faded(600, 200, QImage::Format_RGB32);
    faded.fill(Qt::white);
    // The key is 1650 ms old: 1500 held, then 150 of the 300 ms of fading. That is halfway, so the
    // darkest pixel has to lie between the full pill and the white ground.
    RecordingService::paintEffects(faded, region, 1.0, 0, 1000 + 1650, {}, {{QStringLiteral("X"), 1000}});
    const int ty = region.bottom() - 16 - 3;
    int darkest = 255;
    // Searches around the centre column 299, where a single pill is painted, so its exact width
    // does not matter.
    for (int x = 250; x < 350; ++x)
        darkest = qMin(darkest, faded.pixelColor(x, ty).lightness());
    QVERIFY2(darkest > 100 && darkest < 200, qPrintable(QString::number(darkest)));
    QImage gone(600, 200, QImage::Format_RGB32);
    gone.fill(Qt::white);
    // At 1800 ms the fade is complete, and the frame must be identical to a white one, with no
    // nearly transparent remains.
    RecordingService::paintEffects(gone, region, 1.0, 0, 1000 + 1800, {}, {{QStringLiteral("X"), 1000}});
    QImage white(600, 200, QImage::Format_RGB32);
    white.fill(Qt::white);
    QCOMPARE(gone, white);
}

void TestRecordingService::effectsOnRecordedFrames()
{
    // Nothing on this platform fills the lists; filled, the frame step paints them.
    ConfigManager::instance().setRecordingFps(60);
    useCountingGrabber();
    // The click lands 100 ms of recording time before the grab of the second
    // frame, however late that tick comes, so its ring is young and strong.
    RecordingService* svc = m_svc.get();
    auto counting = m_grabberHolder;
    // Runs at the moment between two frames: a frame count of 1 means the first is done and the
    // grab for the second is starting. The flag keeps a second call with the same count from
    // adding another click.
    m_svc->setFrameGrabber([svc, counting, clicked = false](const QPoint& p) mutable {
        if (svc->frameCount() == 1 && !clicked) {
            svc->appendClickEffect({QPoint(200, 200), svc->recordedMs() - 100});
            clicked = true;
        }
        return (*counting)(p);
    });
    QSignalSpy finished(m_svc.get(), &RecordingService::recordingFinished);
    QVERIFY(m_svc->start(QRect(100, 100, 200, 200), out("fx.gif")));
    QTRY_VERIFY_WITH_TIMEOUT(m_svc->frameCount() >= 2, test::scaledMs(30000));
    m_svc->stop();
    QVERIFY(finished.wait(test::scaledMs(20000)));
    const QImage frame = rec::gifFrame(out("fx.gif"), 1, m_dir.path());
    QVERIFY(!frame.isNull());
    // A red ring around the click (frame point (99, 99)), on the grabber's
    // green-yellow of that tick; far from it the grab's own colour.
    int ring = 0;
    // The scan goes from the centre outwards to x = 139, because the radius depends on how old the
    // click was when the frame was painted. One reddish pixel on the way is enough.
    for (int x = 99; x < 140; ++x) {
        const QColor c = frame.pixelColor(x, 99);
        ring += c.red() > 180 && c.green() < 150;
    }
    QVERIFY(ring >= 1);
    QVERIFY(frame.pixelColor(5, 5).green() > 200);
    QVERIFY(frame.pixelColor(99, 99).green() > 200);  // the ring's centre is not filled
}

void TestRecordingService::pauseAndResume()
{
    useCountingGrabber();
    QSignalSpy paused(m_svc.get(), &RecordingService::pauseStateChanged);
    QSignalSpy finished(m_svc.get(), &RecordingService::recordingFinished);
    // Set up before start so that it also notes the first frame, which the comparisons by index at
    // the end rely on.
    const rec::FrameTimes times(*m_svc);
    QVERIFY(m_svc->start(QRect(0, 0, 64, 64), out("pause.gif")));
    QTRY_VERIFY(m_svc->frameCount() >= 3);
    m_svc->pause();
    // The second call finds the recording paused and sends no signal. Resuming twice behaves the
    // same way, so the count goes from 1 to 2.
    m_svc->pause();
    QCOMPARE(paused.count(), 1);
    QVERIFY(m_svc->isPaused());
    const int framesAtPause = m_svc->frameCount();
    const qint64 recAtPause = m_svc->recordedMs();
    // The event loop runs during this wait, so ticks that went on in spite of the pause would
    // raise the frame count. The clock of recording time must stand still as well, apart from a
    // small margin.
    QTest::qWait(1200);
    QCOMPARE(m_svc->frameCount(), framesAtPause);
    QVERIFY(qAbs(m_svc->recordedMs() - recAtPause) < 30);
    m_svc->resume();
    m_svc->resume();
    QCOMPARE(paused.count(), 2);
    QCOMPARE(paused.at(1).first().toBool(), false);
    QTRY_VERIFY(m_svc->frameCount() >= framesAtPause + 3);
    m_svc->pause();
    m_svc->stop();  // while paused: ends normally, no further pause signal
    QCOMPARE(paused.count(), 3);
    QVERIFY(!m_svc->isPaused());
    QVERIFY(finished.wait(test::scaledMs(20000)));
    QCOMPARE(paused.count(), 3);
    // Each frame lasts its own span of recording time (a loaded machine may
    // stretch those), and the pause is in none of them: the span across it
    // is shorter than the wall-clock time by the whole pause.
    const gif::Info info = gif::gifsicleInfo(out("pause.gif"));
    QVERIFY2(info.ok, qPrintable(info.text));
    QCOMPARE(info.frames, m_svc->frameCount());
    QCOMPARE(times.recorded.size(), info.frames);
    for (int i = 1; i < info.frames; ++i) {
        // The same bounds as in frameDelayMs, 1 to 1000 ms. The GIF stores hundredths of a second,
        // so a stored delay may differ from the span by up to 10 ms. The loop starts at 1 because
        // the first frame has no span before it.
        const int span = qBound(1, times.recorded.at(i) - times.recorded.at(i - 1), 1000);
        QVERIFY2(qAbs(info.delaysCs.at(i) * 10 - span) <= 10, qPrintable(info.text));
    }
    // Index framesAtPause is the first frame after the pause and the one before it the last frame
    // ahead of it. The wait was 1200 ms, so the two clocks have to differ by at least 1000 over
    // this pair.
    const qint64 acrossWall = times.wall.at(framesAtPause) - times.wall.at(framesAtPause - 1);
    const qint64 acrossRecorded = times.recorded.at(framesAtPause) - times.recorded.at(framesAtPause - 1);
    QVERIFY2(acrossWall - acrossRecorded >= 1000,
             qPrintable(QStringLiteral("%1 ms of wall clock, %2 ms recorded").arg(acrossWall).arg(acrossRecorded)));
}

void TestRecordingService::audioAnswers()
{
    QSignalSpy level(m_svc.get(), &RecordingService::audioLevel);
    QVERIFY(!m_svc->startInputMonitor(AudioSourceKind::Microphone));
    QVERIFY(!m_svc->startInputMonitor(AudioSourceKind::System));
    // Stopping is allowed when no monitor is running, and it sends no level.
    m_svc->stopInputMonitor();
    QCOMPARE(level.count(), 0);
    // A GIF recording opens no sound at all.
    QSignalSpy degraded(m_svc.get(), &RecordingService::recordingDegraded);
    // The audio setting is "both" from init, and still no degraded signal comes, in contrast to
    // the MP4 case with the same setting.
    QVERIFY(m_svc->start(QRect(0, 0, 64, 64), out("quiet.gif")));
    QVERIFY(!m_svc->startInputMonitor(AudioSourceKind::Microphone));
    m_svc->stop();
    QTRY_VERIFY(!m_svc->isBusy());
    QCOMPARE(degraded.count(), 0);
}

void TestRecordingService::levelFromPeak_data()
{
    QTest::addColumn<int>("peak");
    QTest::addColumn<double>("level");
    // The level is 1 + dB / 60, held between 0 and 1. A peak of 3277 is a tenth of 32767, so -20
    // dB and 1 - 20 / 60 = 0.6667. A peak of 33 is about -59.94 dB and gives 0.001, while 32 is
    // about -60.2 dB and falls to 0. Zero has no logarithm and must give 0 as well.
    QTest::newRow("full") << 32767 << 1.0;
    QTest::newRow("above full") << 40000 << 1.0;
    QTest::newRow("-20 dB") << 3277 << 0.6667;
    QTest::newRow("33") << 33 << 0.001;
    QTest::newRow("below -60 dB") << 32 << 0.0;
    QTest::newRow("zero") << 0 << 0.0;
}

void TestRecordingService::levelFromPeak()
{
    QFETCH(int, peak);
    QFETCH(double, level);
    QVERIFY(qAbs(RecordingService::levelFromPeak(peak) - level) < 0.001);
}

void TestRecordingService::builtInEncoderWithoutGifski()
{
    useCountingGrabber();
    ConfigManager::instance().setRecordingFps(30);
    QSignalSpy ready(m_svc.get(), &RecordingService::recordingReadyForTrim);
    QSignalSpy finished(m_svc.get(), &RecordingService::recordingFinished);
    const rec::FrameTimes times(*m_svc);
    QVERIFY(rec::recordFrames(*m_svc, QRect(10, 10, 120, 80), out("builtin.gif"), 6));
    QVERIFY(!m_svc->usesGifski());
    // Without gifski the frames go straight into the GIF, so there is no frame folder and no
    // trimming step; the ready signal is checked to stay away.
    QVERIFY(m_svc->frameFolder().isEmpty());
    QVERIFY(m_svc->isBusy());  // finishing
    QVERIFY(finished.wait(test::scaledMs(20000)));
    QVERIFY(!m_svc->isBusy());
    QCOMPARE(ready.count(), 0);
    QCOMPARE(finished.first().at(0).toString(), out("builtin.gif"));
    // The second argument is the size of the finished file, so the signal may only come after the
    // file has been written to its end.
    QCOMPARE(finished.first().at(1).toLongLong(), QFileInfo(out("builtin.gif")).size());
    // The rate is the pace the frames really came at.
    QVERIFY(m_svc->lastFps() >= 1 && m_svc->lastFps() <= 60);
    QVERIFY2(qAbs(m_svc->lastFps() - times.pace()) <= 1, qPrintable(QString::number(times.pace())));
    // The duration follows from the rounded rate with whole numbers, not from the clock: 6 frames
    // at 29 per second give 6000 / 29 = 206 ms.
    QCOMPARE(m_svc->lastDurationMs(), 6 * 1000 / m_svc->lastFps());
    const gif::Info info = gif::gifsicleInfo(out("builtin.gif"));
    QVERIFY2(info.ok, qPrintable(info.text));
    QCOMPARE(info.frames, 6);
    QCOMPARE(gif::identifyFrames(out("builtin.gif")), 6);
    // Each frame shows the grab it came from.
    for (int i = 0; i < 6; ++i) {
        const QImage f = rec::gifFrame(out("builtin.gif"), i, m_dir.path());
        const QColor want = rec::CountingGrabber::colourOf(i + 1);  // grab 0 was start's
        // The patch has 6000 pixels and lies well inside the frame. The wide tolerance and the
        // 5000 allow for a GIF palette that does not hit the colour exactly.
        QVERIFY2(countColour(f, QRect(10, 10, 100, 60), want, 64) > 5000, qPrintable(QString::number(i)));
    }
}

void TestRecordingService::gifWriteFailureFailsTheRecording()
{
    // Noise frames on a disk that fills up after a few of them.
    m_svc->setFrameGrabber(noiseGrab);
    ConfigManager::instance().setRecordingFps(30);
    const QString file = out("full.gif");
    QSignalSpy failed(m_svc.get(), &RecordingService::recordingFailed);
    QSignalSpy finished(m_svc.get(), &RecordingService::recordingFinished);
    // By default this signal ends the process when a file grows past the limit. Ignored, the write
    // fails with an error instead, as it does on a full disk.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit lim = old;
    // Only the soft limit is lowered. The hard one is kept, so the old value can be put back
    // without special rights.
    lim.rlim_cur = 150000;
    setrlimit(RLIMIT_FSIZE, &lim);
    const bool recorded = rec::recordFrames(*m_svc, QRect(0, 0, 300, 200), file, 6);
    // Ended at the frame that did not fit, or at the latest at stop.
    const bool ended = !failed.isEmpty() || failed.wait(test::scaledMs(30000));
    // Restored before the first check, because a failing check returns from the function and would
    // leave the limit on every later test in this process. For the same reason both results are
    // kept in variables until now.
    setrlimit(RLIMIT_FSIZE, &old);
    QVERIFY(recorded);
    QVERIFY(ended);
    QCOMPARE(finished.count(), 0);
    const QString reason = failed.first().first().toString();
    QVERIFY2(reason.contains(file), qPrintable(reason));
    // The partly written GIF has to be gone, not left under the name the user chose.
    QVERIFY(!QFileInfo::exists(file));
    QVERIFY(!m_svc->isBusy());
}

void TestRecordingService::findGifskiOrder()
{
    const QString home = test::testHome();
    const QString cargo = home + QStringLiteral("/.cargo/bin");
    QDir(cargo).removeRecursively();
    QCOMPARE(RecordingService::findGifski(), QString());
    // The flag false makes the file without the right to execute it. Under ~/.cargo/bin it is
    // found all the same, while on the PATH, further down, such a file is passed over. The PATH
    // comes first when both have a usable one.
    rec::fakeGifskiFolder(cargo, false);
    QCOMPARE(RecordingService::findGifski(), cargo + QStringLiteral("/gifski"));
    const QString onPath = rec::fakeGifskiFolder(home + QStringLiteral("/onpath"));
    rec::useGifskiFolder(onPath);
    QCOMPARE(RecordingService::findGifski(), onPath + QStringLiteral("/gifski"));
    // Not executable on the PATH: not a program there.
    rec::fakeGifskiFolder(onPath, false);
    QCOMPARE(RecordingService::findGifski(), cargo + QStringLiteral("/gifski"));
    // Removed because a gifski left in ~/.cargo/bin would be found by the later tests that count
    // on having none.
    QDir(cargo).removeRecursively();
    QDir(onPath).removeRecursively();
}

void TestRecordingService::commandLineLength()
{
    // Every word costs its length plus 3, room for two quotes and a space: 15 + 3, 5 + 3 and 2 + 3
    // make 31.
    QCOMPARE(RecordingService::commandLineLength(QStringLiteral("/usr/bin/gifski"),
                                                 {QStringLiteral("--fps"), QStringLiteral("10")}),
             qint64(31));
    // Read before the override so that it can be compared at the end, when an override of 0 has to
    // bring the system's own value back.
    const qint64 limit = RecordingService::commandLineLimit();
    QVERIFY(limit > 32766);  // this system's bound, not a fixed small one
    RecordingService::setCommandLineLimitOverride(500);
    QCOMPARE(RecordingService::commandLineLimit(), qint64(500));
    RecordingService::setCommandLineLimitOverride(0);
    QCOMPARE(RecordingService::commandLineLimit(), limit);
}

void TestRecordingService::frameFolderIsPrivate()
{
    rec::useGifskiFolder(rec::fakeGifskiFolder(test::testHome() + QStringLiteral("/fake")));
    QVERIFY(m_svc->start(QRect(0, 0, 64, 64), out("private.gif")));
    QVERIFY(m_svc->usesGifski());
    const QString folder = m_svc->frameFolder();
    QVERIFY(folder.startsWith(QDir::tempPath() + QStringLiteral("/tessary-rec-")));
    // Frames show the user's screen, so nobody else may read the folder. The mode is checked while
    // recording and again when the frames are ready for trimming.
    QCOMPARE(test::fileMode(folder), 0700);
    QSignalSpy ready(m_svc.get(), &RecordingService::recordingReadyForTrim);
    QTRY_VERIFY(m_svc->frameCount() >= 1);
    m_svc->stop();
    QVERIFY(ready.wait(test::scaledMs(20000)));
    QCOMPARE(ready.first().at(0).toString(), folder);
    QCOMPARE(test::fileMode(folder), 0700);
    QSignalSpy finished(m_svc.get(), &RecordingService::recordingFinished);
    m_svc->exportSegments({});
    QVERIFY(finished.wait(test::scaledMs(30000)));
    // A successful export removes the folder. After a failed one it stays, which
    // gifskiFailuresKeepFrames checks.
    QVERIFY(!QFileInfo::exists(folder));
}

void TestRecordingService::exportSelections_data()
{
    QTest::addColumn<FrameRanges>("ranges");
    QTest::addColumn<QList<int>>("frames");
    QTest::newRow("empty list: every frame") << FrameRanges{} << QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    QTest::newRow("first only") << FrameRanges{{0, 0}} << QList<int>{0};
    // A range that ends before it starts gives its first frame. Numbers outside the recording are
    // pulled into 0 to 9 and not refused, and ranges that overlap are not merged, so frame 1 comes
    // twice in that row.
    QTest::newRow("(5, 2) is frame 5") << FrameRanges{{5, 2}} << QList<int>{5};
    QTest::newRow("(-3, 100) is all") << FrameRanges{{-3, 100}} << QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    QTest::newRow("overlap repeats") << FrameRanges{{0, 1}, {1, 2}} << QList<int>{0, 1, 1, 2};
    QTest::newRow("keep ranges") << FrameRanges{{0, 2}, {6, 6}, {9, 9}} << QList<int>{0, 1, 2, 6, 9};
}

void TestRecordingService::exportSelections()
{
    QFETCH(FrameRanges, ranges);
    QFETCH(QList<int>, frames);
    ConfigManager::instance().setRecordingFps(60);
    useCountingGrabber();
    rec::useGifskiFolder(rec::fakeGifskiFolder(test::testHome() + QStringLiteral("/fake")));
    const QString argsFile = out("args.txt");
    // An earlier row may have left its file here, and its arguments must not be taken for those of
    // this run.
    QFile::remove(argsFile);
    qputenv("FAKE_GIFSKI_ARGS", argsFile.toLocal8Bit());
    QSignalSpy ready(m_svc.get(), &RecordingService::recordingReadyForTrim);
    QSignalSpy finished(m_svc.get(), &RecordingService::recordingFinished);
    QVERIFY(rec::recordFrames(*m_svc, QRect(0, 0, 96, 64), out("sel.gif"), 10));
    QVERIFY(ready.wait(test::scaledMs(20000)));
    QCOMPARE(ready.first().at(1).toInt(), 10);
    const QString folder = ready.first().at(0).toString();
    const int fps = ready.first().at(2).toInt();
    QCOMPARE(ready.first().at(3).toString(), out("sel.gif"));
    QVERIFY(m_svc->isBusy());
    // This row goes through the call for a single range, the others through the one for a list, so
    // both ways into the export are held to the same command line.
    if (ranges.size() == 1 && ranges.first() == RecordingService::FrameRange(0, 0))
        m_svc->exportTrimmed(0, 0);
    else
        m_svc->exportSegments(ranges);
    QVERIFY(finished.wait(test::scaledMs(30000)));
    QVERIFY(!m_svc->isBusy());
    const QStringList args = readLines(argsFile);
    // The program runs inside the frame folder, so the frames can be passed by bare name, without
    // a path in front of each.
    QCOMPARE(args.value(0), folder);  // working folder
    const QStringList expected = QStringList{QStringLiteral("--fps"), QString::number(fps),
                                             QStringLiteral("--quality"), QStringLiteral("90"),
                                             QStringLiteral("--width"), QStringLiteral("96"),
                                             QStringLiteral("--output")};
    QCOMPARE(args.mid(1, expected.size()), expected);
    // gifski writes a temporary file beside the GIF, renamed into place.
    const QString written = args.value(expected.size() + 1);
    QVERIFY2(QRegularExpression(QStringLiteral("^%1/\\.sel\\.gif\\.[0-9a-f]{8}\\.part$")
                                    .arg(QRegularExpression::escape(m_dir.path())))
                 .match(written)
                 .hasMatch(),
             qPrintable(written));
    QVERIFY(!QFileInfo::exists(written));
    QCOMPARE(args.mid(expected.size() + 2), frameNames(frames));
    QCOMPARE(m_svc->lastFps(), fps);
    // Counted over the frames that were exported, repeats included: four frames at 50 per second
    // last 80 ms.
    QCOMPARE(m_svc->lastDurationMs(), int(frames.size() * 1000 / fps));
    QVERIFY(!QFileInfo::exists(folder));
    QCOMPARE(gif::gifsicleInfo(out("sel.gif")).frames > 0, true);

    // The frames went with the export: a second one has nothing.
    QSignalSpy failed(m_svc.get(), &RecordingService::recordingFailed);
    m_svc->exportSegments({});
    // The failure is sent from within the call, so it is counted at once without waiting.
    QCOMPARE(failed.count(), 1);
    QCOMPARE(failed.first().first().toString(), QStringLiteral("无可导出的录制帧"));
}

void TestRecordingService::exportOutcomes()
{
    ConfigManager::instance().setRecordingFps(60);
    useCountingGrabber();
    rec::useGifskiFolder(rec::fakeGifskiFolder(test::testHome() + QStringLiteral("/fake")));
    QSignalSpy ready(m_svc.get(), &RecordingService::recordingReadyForTrim);
    QSignalSpy failed(m_svc.get(), &RecordingService::recordingFailed);

    // Nothing recorded: the folder goes with the failure.
    QVERIFY(m_svc->start(QRect(0, 0, 1, 1), out("none.gif")));
    const QString emptyFolder = m_svc->frameFolder();
    m_svc->stop();
    QVERIFY(failed.wait(test::scaledMs(20000)));
    QCOMPARE(failed.last().first().toString(), QStringLiteral("未录到任何帧"));
    QVERIFY(!QFileInfo::exists(emptyFolder));
    QCOMPARE(ready.count(), 0);

    // Frames that vanished from the folder.
    QVERIFY(rec::recordFrames(*m_svc, QRect(0, 0, 64, 64), out("lost.gif"), 3));
    QVERIFY(ready.wait(test::scaledMs(20000)));
    const QString folder = ready.last().at(0).toString();
    // entryList returns bare names, so the folder has to be put in front of each before it is
    // removed.
    for (const QString& f : QDir(folder).entryList(QDir::Files))
        QFile::remove(folder + QLatin1Char('/') + f);
    m_svc->exportSegments({});
    // The missing files are noticed inside the call. With no frames left there is nothing worth
    // keeping, so the folder goes and the service is idle again.
    QCOMPARE(failed.last().first().toString(), QStringLiteral("录制帧丢失"));
    QVERIFY(!QFileInfo::exists(folder));
    QVERIFY(!m_svc->isBusy());
}

void TestRecordingService::keepRangesThroughRealGifski()
{
    const QString real = rec::realGifskiFolder();
    QVERIFY2(QFileInfo(real + QStringLiteral("/gifski")).isExecutable(), "the real gifski is needed");
    rec::useGifskiFolder(real);
    ConfigManager::instance().setRecordingFps(10);
    // Large frames: gifski keeps their width only when told it.
    useCountingGrabber(QRect(0, 0, 1920, 1080));
    QSignalSpy ready(m_svc.get(), &RecordingService::recordingReadyForTrim);
    QSignalSpy finished(m_svc.get(), &RecordingService::recordingFinished);
    QSignalSpy failed(m_svc.get(), &RecordingService::recordingFailed);
    const rec::FrameTimes times(*m_svc);
    QVERIFY(rec::recordFrames(*m_svc, QRect(0, 0, 1600, 900), out("real.gif"), 10));
    QCOMPARE(m_svc->gifskiPath(), real + QStringLiteral("/gifski"));
    QVERIFY(ready.wait(test::scaledMs(20000)));
    const int fps = ready.first().at(2).toInt();
    // The measured rate: 10 on an idle machine, less when ticks come late.
    QVERIFY2(fps >= 1 && fps <= 11, qPrintable(QString::number(fps)));
    QVERIFY2(qAbs(fps - times.pace()) <= 1, qPrintable(QStringLiteral("%1 vs %2").arg(fps).arg(times.pace())));
    // Three ranges with 3 + 1 + 1 = 5 frames.
    m_svc->exportSegments({{0, 2}, {6, 6}, {9, 9}});
    QVERIFY2(finished.wait(test::scaledMs(60000)), qPrintable(failed.isEmpty() ? QString() : failed.first().first().toString()));
    const gif::Info info = gif::gifsicleInfo(out("real.gif"));
    QVERIFY2(info.ok, qPrintable(info.text));
    QCOMPARE(info.width, QStringLiteral("1600"));
    QCOMPARE(info.height, QStringLiteral("900"));
    // Five distinct frames of 1/fps each (gifski would merge equal ones, so
    // the length is what counts): 0.5 s at 10 fps.
    int total = 0;
    for (int cs : info.delaysCs)
        total += cs;
    // Delays are in hundredths of a second: 5 frames × 100 / fps is 500 / fps, so 50 at 10 frames
    // per second. The margin of 2 covers rounding.
    QVERIFY2(qAbs(total - 500 / fps) <= 2, qPrintable(info.text));
    QCOMPARE(info.frames, 5);
    // The kept frames, in order: grabs 1, 2, 3, 7 and 10 (grab 0 was start's).
    const QList<int> grabs = {1, 2, 3, 7, 10};
    for (int i = 0; i < grabs.size(); ++i) {
        const QImage f = rec::gifFrame(out("real.gif"), i, m_dir.path());
        // The patch holds 10000 pixels. Comparing it with the colour of one particular grab shows
        // which frame was kept, where a frame count alone would accept the wrong five.
        QVERIFY2(countColour(f, QRect(700, 400, 100, 100), rec::CountingGrabber::colourOf(grabs.at(i)), 30) > 9000,
                 qPrintable(QString::number(i)));
    }
    QCOMPARE(m_svc->lastDurationMs(), 5 * 1000 / fps);
    QCOMPARE(gif::identifyFrames(out("real.gif")), 5);
}

void TestRecordingService::gifskiFailuresKeepFrames_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("start");
    QTest::newRow("exit 1 with an error line")
        << QStringLiteral("fail") << QStringLiteral("gifski 失败（exit 1）： error: the frames could not be read (fake)\n");
    // A program that was killed and one that never started share this opening text; only an exit
    // with a code is reported with that code and its error output.
    QTest::newRow("killed by a signal") << QStringLiteral("signal") << QStringLiteral("gifski 没能运行起来：");
    QTest::newRow("cannot start") << QStringLiteral("noexec") << QStringLiteral("gifski 没能运行起来：");
}

void TestRecordingService::gifskiFailuresKeepFrames()
{
    QFETCH(QString, mode);
    QFETCH(QString, start);
    ConfigManager::instance().setRecordingFps(60);
    useCountingGrabber();
    const QString cargo = test::testHome() + QStringLiteral("/.cargo/bin");
    if (mode == QLatin1String("noexec")) {
        // The search accepts this file although it cannot be executed, so the error appears when
        // the export tries to run it and not earlier.
        rec::fakeGifskiFolder(cargo, false);
    } else {
        rec::useGifskiFolder(rec::fakeGifskiFolder(test::testHome() + QStringLiteral("/fake")));
        qputenv("FAKE_GIFSKI_MODE", mode.toLocal8Bit());
    }
    QSignalSpy ready(m_svc.get(), &RecordingService::recordingReadyForTrim);
    QSignalSpy failed(m_svc.get(), &RecordingService::recordingFailed);
    QSignalSpy finished(m_svc.get(), &RecordingService::recordingFinished);
    QVERIFY(rec::recordFrames(*m_svc, QRect(0, 0, 64, 64), out("fail.gif"), 4));
    QVERIFY(ready.wait(test::scaledMs(20000)));
    const QString folder = ready.first().at(0).toString();
    m_svc->exportSegments({});
    QVERIFY(failed.wait(test::scaledMs(30000)));
    // Removed ahead of the comparisons, so that a failing one does not leave this file for later
    // tests to find.
    QDir(cargo).removeRecursively();
    QCOMPARE(failed.count(), 1);
    QCOMPARE(finished.count(), 0);
    const QString reason = failed.first().first().toString();
    QVERIFY2(reason.startsWith(start), qPrintable(reason));
    const QString shown = pathdisplay::forDisplay(folder);
    // The folder lies under the test's home because initTestCase points TMPDIR there, which is why
    // the message can shorten it.
    QVERIFY(shown.startsWith(QStringLiteral("~/")));
    QVERIFY2(reason.endsWith(QStringLiteral("录制帧已保留在：") + shown), qPrintable(reason));
    // The frames stay where the text says.
    QCOMPARE(QDir(folder).entryList({QStringLiteral("frame_*.png")}, QDir::Files).size(), 4);
    QVERIFY(!m_svc->isBusy());
    // gifski's process tells a crash twice (an error, then its end), both
    // before the first is answered; anything queued behind is handled here.
    QCoreApplication::sendPostedEvents();
    QCOMPARE(failed.count(), 1);  // one outcome, also for a crash
    // The service leaves these frames to the user, so the test clears them away itself.
    QDir(folder).removeRecursively();
}

void TestRecordingService::fullDiskEndsTheRecording_data()
{
    QTest::addColumn<bool>("framesFolderFull");
    QTest::newRow("the frames' folder fills up") << true;
    QTest::newRow("the GIF's folder is full") << false;
}

// A full disk under the frames stops the recording at the frame that did
// not fit and says so (not "running" while frames fail, then gifski's
// complaint about the frames it cannot read); one under the GIF fails the
// export. Neither leaves a GIF under the final name, nor changes the file
// that was there, nor leaves a temporary file or the frames behind.
void TestRecordingService::fullDiskEndsTheRecording()
{
    QFETCH(bool, framesFolderFull);
    const QString real = rec::realGifskiFolder();
    QVERIFY2(QFileInfo(real + QStringLiteral("/gifski")).isExecutable(), "the real gifski is needed");
    rec::useGifskiFolder(real);
    test::SmallTmpfs disk;
    if (!disk.mount(framesFolderFull ? 1024 : 64))
        QSKIP("needs a small tmpfs, which only root can mount");
    const QByteArray tmp = qgetenv("TMPDIR");
    // Runs on every way out of the test, a failed check included. It is declared after the disk
    // and so runs before the disk goes, and TMPDIR does not name a vanished folder.
    const auto restore = qScopeGuard([&] { qputenv("TMPDIR", tmp); });
    QString file = out("full.gif");
    if (framesFolderFull) {
        // Set before start, since that is when the recording makes its frame folder. In the other
        // case the frames keep their usual place and only the GIF is aimed at the small disk.
        qputenv("TMPDIR", disk.path().toLocal8Bit());
    } else {
        file = disk.filePath(QStringLiteral("full.gif"));
        QFile old(file);
        QVERIFY(old.open(QIODevice::WriteOnly));
        // Contents that can be recognised again: at the end the file must hold exactly these
        // bytes, so the export may replace it only after a complete write.
        old.write("GIF89a, the user's own");
        old.close();
        disk.fill();
    }
    m_svc->setFrameGrabber(noiseGrab);
    ConfigManager::instance().setRecordingFps(10);
    QSignalSpy failed(m_svc.get(), &RecordingService::recordingFailed);
    QSignalSpy ready(m_svc.get(), &RecordingService::recordingReadyForTrim);
    QSignalSpy finished(m_svc.get(), &RecordingService::recordingFinished);
    QVERIFY(rec::recordFrames(*m_svc, QRect(0, 0, 400, 300), file, 8));
    if (framesFolderFull) {
        // Ended by the full disk, well before the eighth frame.
        QTRY_COMPARE(failed.count(), 1);
        QVERIFY(m_svc->frameCount() < 8);
        QCOMPARE(ready.count(), 0);
        const QString reason = failed.first().first().toString();
        QVERIFY2(reason.startsWith(QStringLiteral("磁盘已满：录制帧写不进临时文件夹 ")), qPrintable(reason));
        // The message has to be about the disk. gifski has not run at this point, and naming it
        // would send the user the wrong way.
        QVERIFY(!reason.contains(QStringLiteral("gifski")));
        QVERIFY(!QFileInfo::exists(file));
        QCOMPARE(disk.files(), QStringList());
        // Neither files nor the frame folder itself may remain on the disk that filled up.
        QVERIFY(QDir(disk.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
    } else {
        QVERIFY(ready.wait(test::scaledMs(30000)));
        m_svc->exportSegments({});
        QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, test::scaledMs(60000));
        QVERIFY2(failed.first().first().toString().startsWith(QStringLiteral("gifski 失败")),
                 qPrintable(failed.first().first().toString()));
        QFile old(file);
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("GIF89a, the user's own"));
        QCOMPARE(disk.files(), QStringList{QStringLiteral("full.gif")});
    }
    QCOMPARE(finished.count(), 0);
    QTRY_VERIFY(!m_svc->isBusy());
}

void TestRecordingService::busyUntilTheLastOutcome()
{
    ConfigManager::instance().setRecordingFps(60);
    useCountingGrabber();
    rec::useGifskiFolder(rec::fakeGifskiFolder(test::testHome() + QStringLiteral("/fake")));
    qputenv("FAKE_GIFSKI_MODE", "hang");
    QSignalSpy ready(m_svc.get(), &RecordingService::recordingReadyForTrim);
    QSignalSpy failed(m_svc.get(), &RecordingService::recordingFailed);
    QSignalSpy started(m_svc.get(), &RecordingService::recordingStarted);

    QVERIFY(m_svc->start(QRect(0, 0, 64, 64), out("busy.gif")));
    QTRY_VERIFY(m_svc->frameCount() >= 3);
    m_svc->stop();
    // Finishing: not recording any more, but busy.
    QVERIFY(!m_svc->isRecording());
    QVERIFY(m_svc->isBusy());
    QVERIFY(!m_svc->start(QRect(0, 0, 64, 64), out("second.gif")));
    QVERIFY(ready.wait(test::scaledMs(20000)));
    const QString folder = ready.first().at(0).toString();
    const int frames = ready.first().at(1).toInt();
    // Awaiting export: still busy, and a new start leaves the frames alone.
    QVERIFY(m_svc->isBusy());
    QVERIFY(!m_svc->start(QRect(0, 0, 64, 64), out("second.gif")));
    QCOMPARE(started.count(), 1);
    // As many files as the ready signal announced: the refused start has neither removed nor
    // overwritten any.
    QCOMPARE(QDir(folder).entryList({QStringLiteral("frame_*.png")}, QDir::Files).size(), frames);
    // Exporting: still busy.
    m_svc->exportSegments({});
    auto* process = m_svc->findChild<QProcess*>();
    QVERIFY(process);
    // Killing a process that has not come up yet would test a failed start instead of an export
    // that ends while running.
    QVERIFY(process->waitForStarted(5000));
    QVERIFY(!m_svc->start(QRect(0, 0, 64, 64), out("second.gif")));
    QVERIFY(m_svc->isBusy());
    // The export's end is the last outcome; busy is already clear when it comes.
    bool busyAtFailure = true;
    connect(m_svc.get(), &RecordingService::recordingFailed, this,
            [&] { busyAtFailure = m_svc->isBusy(); });
    process->kill();
    QVERIFY(failed.wait(test::scaledMs(20000)));
    QVERIFY(!busyAtFailure);
    QVERIFY(QFileInfo(folder).isDir());
    QCOMPARE(QDir(folder).entryList({QStringLiteral("frame_*.png")}, QDir::Files).size(), frames);
    qunsetenv("FAKE_GIFSKI_MODE");
    QVERIFY(m_svc->start(QRect(0, 0, 64, 64), out("second.gif")));
    // The frames kept from the failed export must not be written over, so the new recording needs
    // a folder of its own.
    QVERIFY(m_svc->frameFolder() != folder);
    QTRY_VERIFY(m_svc->frameCount() >= 1);
    m_svc->stop();
    QVERIFY(ready.wait(test::scaledMs(20000)));
    QDir(folder).removeRecursively();
}

void TestRecordingService::pastTheCommandLineBound()
{
    ConfigManager::instance().setRecordingFps(60);
    useCountingGrabber();
    rec::useGifskiFolder(rec::fakeGifskiFolder(test::testHome() + QStringLiteral("/fake")));
    const QString argsFile = out("bound-args.txt");
    QFile::remove(argsFile);
    qputenv("FAKE_GIFSKI_ARGS", argsFile.toLocal8Bit());
    QSignalSpy ready(m_svc.get(), &RecordingService::recordingReadyForTrim);
    QSignalSpy finished(m_svc.get(), &RecordingService::recordingFinished);
    QSignalSpy failed(m_svc.get(), &RecordingService::recordingFailed);
    QVERIFY(rec::recordFrames(*m_svc, QRect(0, 0, 80, 60), out("bound.gif"), 8));
    QVERIFY(ready.wait(test::scaledMs(20000)));
    const QString folder = ready.first().at(0).toString();
    const int fps = ready.first().at(2).toInt();
    // Set after the recording is done, so only the export meets it. The command line for these six
    // frames has to come out longer than 300.
    RecordingService::setCommandLineLimitOverride(300);
    m_svc->exportSegments({{1, 4}, {6, 7}});
    QVERIFY(m_svc->isBusy());
    QVERIFY(finished.wait(test::scaledMs(30000)));
    QCOMPARE(failed.count(), 0);
    QVERIFY(!QFileInfo::exists(argsFile));  // gifski never ran
    QVERIFY(!QFileInfo::exists(folder));
    QVERIFY(!m_svc->isBusy());
    // The ranges hold 4 + 2 frames, and the duration follows the same rule as an export through
    // gifski.
    QCOMPARE(m_svc->lastDurationMs(), 6 * 1000 / fps);
    const gif::Info info = gif::gifsicleInfo(out("bound.gif"));
    QVERIFY2(info.ok, qPrintable(info.text));
    QCOMPARE(info.frames, 6);
    QCOMPARE(info.width, QStringLiteral("80"));
    int total = 0;
    for (int cs : info.delaysCs)
        total += cs;
    // The margin is for the whole file and not for each frame. At 60 frames per second the six
    // last 100 ms together; rounding each 16.7 ms to 2 hundredths would give 120, so rounding
    // errors must not add up.
    QVERIFY2(qAbs(total * 10 - 6 * 1000 / fps) <= 10, qPrintable(info.text));
    // Frame n shows grab n + 1, so frames 1 to 4 and 6 to 7 are grabs 2 to 5 and 7 to 8.
    const QList<int> grabs = {2, 3, 4, 5, 7, 8};
    for (int i = 0; i < grabs.size(); ++i) {
        const QImage f = rec::gifFrame(out("bound.gif"), i, m_dir.path());
        QVERIFY(countColour(f, QRect(10, 10, 60, 40), rec::CountingGrabber::colourOf(grabs.at(i)), 64) > 2000);
    }

    // When the built-in encoder cannot write either, the frames stay and are named.
    QVERIFY(rec::recordFrames(*m_svc, QRect(0, 0, 80, 60), m_dir.filePath(QStringLiteral("gone/x.gif")), 3));
    QVERIFY(ready.wait(test::scaledMs(20000)));
    const QString kept = ready.last().at(0).toString();
    m_svc->exportSegments({});
    QVERIFY(failed.wait(test::scaledMs(30000)));
    const QString reason = failed.first().first().toString();
    QVERIFY2(reason.endsWith(QStringLiteral("录制帧已保留在：") + pathdisplay::forDisplay(kept)), qPrintable(reason));
    QVERIFY(!reason.contains(QLatin1String("Windows")) && !reason.contains(QLatin1String("MP4")));
    QCOMPARE(QDir(kept).entryList({QStringLiteral("frame_*.png")}, QDir::Files).size(), 3);
    QVERIFY(!m_svc->isBusy());
    QDir(kept).removeRecursively();
}

void TestRecordingService::realDesktopRecording()
{
    // An xterm that keeps printing inside the region, and a window that
    // xdotool moves into it; the built-in encoder writes the GIF.
    QProcess xterm;
    // 400 lines with a pause of 0.02 s print for at least 8 seconds, and the random numbers make
    // them differ. The long sleep at the end keeps the window open after the printing.
    xterm.start(QStringLiteral("xterm"),
                {QStringLiteral("-geometry"), QStringLiteral("40x12+100+100"), QStringLiteral("-bg"),
                 QStringLiteral("black"), QStringLiteral("-fg"), QStringLiteral("white"), QStringLiteral("-T"),
                 QStringLiteral("rec-xterm"), QStringLiteral("-e"), QStringLiteral("bash"), QStringLiteral("-c"),
                 QStringLiteral("for i in $(seq 1 400); do echo \"line $i $RANDOM$RANDOM\"; sleep 0.02; done; sleep 60")});
    QVERIFY(xterm.waitForStarted(5000));
    QVERIFY(test::waitForWindowNamed(QStringLiteral("^rec-xterm$")));
    QWidget mover;
    mover.setWindowFlag(Qt::FramelessWindowHint);
    mover.setWindowTitle(QStringLiteral("rec-mover"));
    mover.setAutoFillBackground(true);
    QPalette pal = mover.palette();
    pal.setColor(QPalette::Window, QColor(255, 0, 255));
    mover.setPalette(pal);
    // Starts outside the region, which ends at x = 719 and y = 519, so the first frames cannot
    // contain it.
    mover.setGeometry(1300, 700, 100, 100);
    mover.show();
    QVERIFY(test::waitExposed(&mover));
    test::paintedOnServer(&mover);  // its colour goes along when it is moved

    const QRect region(80, 80, 640, 440);
    QSignalSpy finished(m_svc.get(), &RecordingService::recordingFinished);
    QList<int> frameTimes;  // recording time of each frame taken
    connect(m_svc.get(), &RecordingService::recordingProgress, this, [&](int frames, int t) {
        // A dropped frame reports the old count again, so a time is noted only when the count has
        // grown. The list then matches the frames of the GIF one to one.
        if (frames > frameTimes.size())
            frameTimes.append(t);
    });
    // Frames before the move and after it, however slowly a loaded machine grabs.
    QVERIFY(m_svc->start(region, out("desktop.gif")));
    QTRY_VERIFY_WITH_TIMEOUT(m_svc->frameCount() >= 4, test::scaledMs(60000));
    const QString wid = QString::number(mover.winId());
    QCOMPARE(test::runProgram(QStringLiteral("xdotool"), {QStringLiteral("windowmove"), wid,
                                                          QStringLiteral("560"), QStringLiteral("360")}),
             0);
    // Read after xdotool has returned. Four more frames give the window time to arrive before the
    // last frame, which is the one examined.
    const int framesAtMove = m_svc->frameCount();
    QTRY_VERIFY_WITH_TIMEOUT(m_svc->frameCount() >= framesAtMove + 4, test::scaledMs(60000));
    // Taken before stop, as the length the summed delays are measured against.
    const qint64 lengthMs = m_svc->recordedMs();
    m_svc->stop();
    QVERIFY(finished.wait(test::scaledMs(30000)));
    xterm.kill();
    xterm.waitForFinished(3000);

    const QString file = out("desktop.gif");
    const gif::Info info = gif::gifsicleInfo(file);
    QVERIFY2(info.ok, qPrintable(info.text));
    QCOMPARE(info.width, QStringLiteral("640"));
    QCOMPARE(info.height, QStringLiteral("440"));
    QVERIFY(info.loopForever);
    QCOMPARE(info.frames, m_svc->frameCount());
    QVERIFY(info.frames >= 8);
    QCOMPARE(gif::identifyFrames(file), info.frames);
    int totalCs = 0;
    for (int cs : info.delaysCs)
        totalCs += cs;
    // The summed delays are the recording's length, within one frame: the
    // first frame stands for the interval before it, the time after the last
    // tick is the only part missing. Ticks that came late on a loaded machine
    // (a grab of the whole screen can take long) widen the margin by exactly
    // their lateness; a stall of more than a second between two frames
    // (a sanitizer build grabs that slowly) shows as a second.
    const qint64 lateStart = qMax<qint64>(0, frameTimes.first() - 100);
    const qint64 lateEnd = qMax<qint64>(0, lengthMs - frameTimes.last() - 100);
    qint64 stalls = 0;
    for (int i = 1; i < frameTimes.size(); ++i)
        stalls += qMax(0, frameTimes.at(i) - frameTimes.at(i - 1) - 1000);
    const QString timing = QStringLiteral("delays %1 ms, length %2 ms, first frame at %3, last at %4, stalls %5 ms")
                               .arg(totalCs * 10).arg(lengthMs).arg(frameTimes.first()).arg(frameTimes.last())
                               .arg(stalls);
    QVERIFY2(totalCs * 10 <= lengthMs + 10, qPrintable(timing));
    QVERIFY2(totalCs * 10 >= lengthMs - 100 - 10 - lateStart - lateEnd - stalls, qPrintable(timing));
    // The first frame counts 100 ms and the others their distance to the one before. With frames
    // from 100 to 900 ms and no stall, the sum is 900 - 100 + 100 = 900 ms.
    QVERIFY2(qAbs(totalCs * 10 - (frameTimes.last() - frameTimes.first() + 100 - stalls)) <= 10, qPrintable(timing));

    const QImage first = rec::gifFrame(file, 0, m_dir.path());
    const QImage last = rec::gifFrame(file, info.frames - 1, m_dir.path());
    QCOMPARE(first.size(), QSize(640, 440));
    // The moved window: absent at first, there at the end, where it went.
    const QRect moverInFrame(560 - 80 + 10, 360 - 80 + 10, 60, 60);
    QCOMPARE(countColour(first, moverInFrame, QColor(255, 0, 255), 10), 0);
    QVERIFY(countColour(last, moverInFrame, QColor(255, 0, 255), 10) > 3000);
    // The xterm's text changed; a patch of desktop nobody touched did not.
    const QRect textArea(30, 30, 200, 150);
    int changed = 0;
    for (int y = textArea.top(); y <= textArea.bottom(); ++y)
        for (int x = textArea.left(); x <= textArea.right(); ++x)
            changed += first.pixel(x, y) != last.pixel(x, y);
    QVERIFY2(changed > 200, qPrintable(QString::number(changed)));
    // On the screen this is x 520 to 669 and y 110 to 209, above the place the moved window went
    // to. The comparison is exact, so any drift of colours between frames counts as a fault.
    const QRect still(440, 30, 150, 100);
    for (int y = still.top(); y <= still.bottom(); ++y)
        for (int x = still.left(); x <= still.right(); ++x)
            QCOMPARE(first.pixel(x, y), last.pixel(x, y));
    // giflib decodes it too, to the last frame.
    const QByteArray rgb = gif::gif2rgb(file, out("desktop.rgb"));
    // Raw output has three bytes for each pixel and no header, so the size alone confirms the
    // dimensions.
    QCOMPARE(rgb.size(), 640 * 440 * 3);
    const QImage lastRgb = last.convertToFormat(QImage::Format_RGB888);
    // Compares row 200 as a sample. It begins at byte 200 × 640 × 3 = 384000 of the raw data, and
    // the image has to be in RGB888 first so that its bytes come in the same order.
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(lastRgb.constScanLine(200)), 640 * 3),
             rgb.mid(200 * 640 * 3, 640 * 3));
}

TESSARY_TEST_MAIN(TestRecordingService)
#include "tst_recordingservice.moc"
