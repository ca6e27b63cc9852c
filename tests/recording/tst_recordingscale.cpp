// Recording on a screen of device-pixel ratio 2 (QT_SCALE_FACTOR=2): frames
// are in physical pixels, twice the region's logical size, through the
// built-in encoder and through the real gifski; the width cap applies to
// physical pixels.
#include "core/configmanager.h"
#include "recording/recordingservice.h"
#include "tests/recording/gifpeers.h"
#include "tests/recording/recordingtest.h"
#include "tests/support/screensettle.h"
#include "tests/support/testenv.h"
#include "tests/support/windowwait.h"

#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWidget>

using namespace tessary;
namespace gif = tessary::test::gif;
namespace rec = tessary::test::rec;

class TestRecordingScale : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void builtInFramesArePhysical();
    void gifskiFramesArePhysical();
    void widthCapInPhysicalPixels();

private:
    QTemporaryDir m_dir;
    // Stays on the screen for the whole run, since the tests that read pixels expect its two
    // colours in their frames.
    std::unique_ptr<QWidget> m_target;
};

void TestRecordingScale::initTestCase()
{
    ConfigManager::instance().load();
    rec::originalPath();
    // Every size below assumes this ratio. If the scale factor did not take effect, the run stops
    // here instead of failing later on sizes.
    QCOMPARE(QGuiApplication::primaryScreen()->devicePixelRatio(), 2.0);
    // Two colours side by side at a known logical place inside the region.
    m_target = std::make_unique<QWidget>();
    m_target->setWindowFlag(Qt::FramelessWindowHint);
    m_target->setAutoFillBackground(true);
    QPalette pal = m_target->palette();
    pal.setColor(QPalette::Window, QColor(0, 0, 255));
    m_target->setPalette(pal);
    auto* left = new QWidget(m_target.get());
    left->setAutoFillBackground(true);
    QPalette lp = left->palette();
    lp.setColor(QPalette::Window, QColor(255, 0, 0));
    left->setPalette(lp);
    // Covers the left half of the 100×50 window, so logical x 0 to 49 is red and 50 to 99 stays
    // blue.
    left->setGeometry(0, 0, 50, 50);
    m_target->setGeometry(150, 150, 100, 50);
    m_target->show();
    QVERIFY(test::waitExposed(m_target.get()));
    test::paintedOnServer(m_target.get());  // the grabs see it drawn
}

void TestRecordingScale::init()
{
    // An empty folder leaves no gifski to find, so a test gets the built-in encoder unless it
    // names a folder itself. The width cap of 0 below means no cap.
    rec::useGifskiFolder(QString());
    ConfigManager::instance().setRecordingFps(20);
    ConfigManager::instance().setGifMaxWidth(0);
}

void TestRecordingScale::builtInFramesArePhysical()
{
    RecordingService svc;
    QSignalSpy finished(&svc, &RecordingService::recordingFinished);
    const QString file = m_dir.filePath(QStringLiteral("scaled.gif"));
    QVERIFY(rec::recordFrames(svc, QRect(100, 100, 300, 200), file, 4));
    QCOMPARE(svc.encodeSize(), QSize(600, 400));
    QVERIFY(finished.wait(test::windowWaitMs()));
    const gif::Info info = gif::gifsicleInfo(file);
    QVERIFY2(info.ok, qPrintable(info.text));
    QCOMPARE(info.width, QStringLiteral("600"));
    QCOMPARE(info.height, QStringLiteral("400"));
    QCOMPARE(info.frames, 4);
    // The window at logical (150, 150) 100×50 is at physical (100, 100) 200×100 in the frame.
    const QImage f = rec::gifFrame(file, 3, m_dir.path());
    QCOMPARE(f.size(), QSize(600, 400));
    // The red half covers physical x 100 to 199 and the blue half 200 to 299, both on rows 100 to
    // 199. The two points after these lie 10 pixels past the bottom and right edges, so a window
    // drawn at a wrong scale is noticed.
    QCOMPARE(f.pixelColor(150, 150), QColor(255, 0, 0));
    QCOMPARE(f.pixelColor(250, 150), QColor(0, 0, 255));
    QVERIFY(f.pixelColor(150, 210) != QColor(255, 0, 0));
    QVERIFY(f.pixelColor(310, 150) != QColor(0, 0, 255));
}

void TestRecordingScale::gifskiFramesArePhysical()
{
    const QString real = rec::realGifskiFolder();
    // Fails instead of skipping, so a machine without the program cannot pass this test unnoticed.
    QVERIFY2(QFileInfo(real + QStringLiteral("/gifski")).isExecutable(), "the real gifski is needed");
    rec::useGifskiFolder(real);
    RecordingService svc;
    QSignalSpy ready(&svc, &RecordingService::recordingReadyForTrim);
    QSignalSpy finished(&svc, &RecordingService::recordingFinished);
    QSignalSpy failed(&svc, &RecordingService::recordingFailed);
    const QString file = m_dir.filePath(QStringLiteral("scaled-gifski.gif"));
    QVERIFY(rec::recordFrames(svc, QRect(100, 100, 300, 200), file, 4));
    QVERIFY(ready.wait(test::windowWaitMs()));
    // The first argument is the folder of PNG frames. Checking one of them shows that the frames
    // are already physical before gifski gets them.
    QCOMPARE(QImage(ready.first().at(0).toString() + QStringLiteral("/frame_000000.png")).size(), QSize(600, 400));
    // With gifski the recording waits for this call and writes no GIF by itself. An empty list
    // stands for every frame.
    svc.exportSegments({});
    QVERIFY2(finished.wait(test::scaledMs(60000)), qPrintable(failed.isEmpty() ? QString() : failed.first().first().toString()));
    const gif::Info info = gif::gifsicleInfo(file);
    QVERIFY2(info.ok, qPrintable(info.text));
    QCOMPARE(info.width, QStringLiteral("600"));
    QCOMPARE(info.height, QStringLiteral("400"));
    const QImage f = rec::gifFrame(file, 0, m_dir.path());
    // gifski chooses its own palette, so red is accepted within a margin, where the built-in
    // encoder's colours are compared exactly.
    const QColor red = f.pixelColor(150, 150);
    QVERIFY2(red.red() > 230 && red.green() < 30 && red.blue() < 30, qPrintable(red.name()));
}

void TestRecordingScale::widthCapInPhysicalPixels()
{
    // The cap lies between the logical width 300 and the physical width 600. Applied to physical
    // pixels it gives 480 and 400 × 480 / 600 = 320; compared with the logical width it would
    // change nothing and isDownscaled would be false.
    ConfigManager::instance().setGifMaxWidth(480);
    RecordingService svc;
    QSignalSpy finished(&svc, &RecordingService::recordingFinished);
    const QString file = m_dir.filePath(QStringLiteral("capped.gif"));
    QVERIFY(rec::recordFrames(svc, QRect(100, 100, 300, 200), file, 2));
    QCOMPARE(svc.encodeSize(), QSize(480, 320));
    QVERIFY(svc.isDownscaled());
    QVERIFY(finished.wait(test::windowWaitMs()));
    const gif::Info info = gif::gifsicleInfo(file);
    QCOMPARE(info.width, QStringLiteral("480"));
    QCOMPARE(info.height, QStringLiteral("320"));
}

TESSARY_TEST_ENTRY(argc, argv)
{
    tessary::test::isolateUserFolders();
    // Qt reads this variable while the application object is built, so it has to be set first.
    qputenv("QT_SCALE_FACTOR", "2");
    QApplication app(argc, argv);
    TestRecordingScale tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}
#include "tst_recordingscale.moc"
