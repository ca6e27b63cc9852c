// Screen grabbing checked against ImageMagick's "import -window root" of the
// same display, the snapshot fields (also at QT_SCALE_FACTOR=2) and the
// multi-monitor diagnostic log.
#include "platform/screencaptureservice.h"
#include "platform/winquery.h"
#include "tests/platform/platformtest.h"
#include "tests/support/testenv.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>
#include <QTemporaryDir>
#include <QWidget>

using namespace tessary;
using tessary::test::runPumping;

namespace {

// Something with many distinct pixels to compare.
class PatternWidget : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        QLinearGradient g(0, 0, width(), height());
        g.setColorAt(0, QColor(250, 20, 40));
        g.setColorAt(0.5, QColor(20, 200, 90));
        g.setColorAt(1, QColor(30, 40, 230));
        p.fillRect(rect(), g);
        for (int i = 0; i < 40; ++i)
            p.fillRect(i * 13 % width(), i * 29 % height(), 7, 5, QColor(i * 6, 255 - i * 6, i * 3));
    }
};

QImage importRoot(const QStringList& extra = {})
{
    QTemporaryDir dir;
    const QString out = dir.filePath("root.png");
    QStringList args{"-window", "root"};
    args += extra;
    args << out;
    if (runPumping("import", args) != 0)
        return QImage();
    return QImage(out).convertToFormat(QImage::Format_ARGB32);
}

QImage rgb(const QPixmap& pm)
{
    QImage img = pm.toImage().convertToFormat(QImage::Format_ARGB32);
    img.setDevicePixelRatio(1.0);
    return img;
}

// Pixel values only (import's PNG carries a colour space, ours none). Empty when equal, else the number of differing pixels and the first one.
QString difference(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return QStringLiteral("sizes differ");
    int count = 0;
    QString first;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (a.pixel(x, y) != b.pixel(x, y)) {
                if (count++ == 0)
                    first = QStringLiteral("(%1,%2) %3 vs %4").arg(x).arg(y).arg(a.pixel(x, y), 8, 16).arg(b.pixel(x, y), 8, 16);
            }
        }
    }
    return count ? QStringLiteral("%1 pixels differ, first %2").arg(count).arg(first) : QString();
}

qreal ratio()
{
    return QGuiApplication::primaryScreen()->devicePixelRatio();
}

}  // namespace

class TestScreenCapture : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void wholeScreenEqualsImport();
    void rectangleEqualsCrop();
    void snapshotFields();
    void screenContainingPoint();
    void captureWindowAnswersFlat();
    void windowRectsInDevicePixels();
    void diagnosticLog_data();
    void diagnosticLog();

private:
    PatternWidget* m_pattern = nullptr;
};

void TestScreenCapture::initTestCase()
{
    QVERIFY(QGuiApplication::primaryScreen());
    m_pattern = new PatternWidget;
    m_pattern->setWindowTitle("capture-pattern");
    m_pattern->setGeometry(40, 60, 500, 320);
    m_pattern->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_pattern));
}

void TestScreenCapture::cleanupTestCase()
{
    delete m_pattern;
}

void TestScreenCapture::wholeScreenEqualsImport()
{
    const QList<ScreenSnapshot> snaps = ScreenCaptureService::instance().grabAllScreens(false);
    QCOMPARE(snaps.size(), 1);
    const QImage ours = rgb(snaps.first().pixmap);
    const QImage theirs = importRoot();
    QVERIFY(!theirs.isNull());
    QCOMPARE(ours.size(), QSize(1920, 1080));
    QCOMPARE(ours.size(), theirs.size());
    QVERIFY2(difference(ours, theirs).isEmpty(), qPrintable(difference(ours, theirs)));
    QVERIFY(difference(rgb(ScreenCaptureService::instance().captureFullScreen()), theirs).isEmpty());
    // The pattern is really on it (not two blank screens compared).
    const QPoint inside = m_pattern->mapToGlobal(QPoint(250, 160)) * ratio();
    QVERIFY(qGray(ours.pixel(inside)) > 30);
}

void TestScreenCapture::rectangleEqualsCrop()
{
    const QRect logical(37, 53, 411, 299);
    const qreal r = ratio();
    const QRect device(qRound(logical.x() * r), qRound(logical.y() * r), qRound(logical.width() * r),
                       qRound(logical.height() * r));
    const QImage ours = rgb(ScreenCaptureService::instance().grabRect(logical));
    const QImage theirs = importRoot({"-crop", QStringLiteral("%1x%2+%3+%4")
                                                   .arg(device.width())
                                                   .arg(device.height())
                                                   .arg(device.x())
                                                   .arg(device.y()),
                                      "+repage"});
    QCOMPARE(ours.size(), device.size());
    QVERIFY2(difference(ours, theirs).isEmpty(), qPrintable(difference(ours, theirs)));
}

void TestScreenCapture::snapshotFields()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    const QList<ScreenSnapshot> snaps = ScreenCaptureService::instance().grabAllScreens(true);
    QCOMPARE(snaps.size(), 1);
    const ScreenSnapshot& s = snaps.first();
    QCOMPARE(s.geometry, screen->geometry());
    QCOMPARE(s.screenGeometry, screen->geometry());
    // The ratio comes from the grabbed image: 1920 device pixels over the
    // screen's logical width.
    QCOMPARE(s.pixmap.devicePixelRatio(), 1920.0 / screen->geometry().width());
    QCOMPARE(s.physicalRect, QRect(0, 0, 1920, 1080));
    if (qEnvironmentVariableIntValue("QT_SCALE_FACTOR") == 2) {
        QCOMPARE(s.geometry, QRect(0, 0, 960, 540));
        QCOMPARE(s.pixmap.devicePixelRatio(), 2.0);
    }
}

void TestScreenCapture::screenContainingPoint()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    ScreenGrab g = ScreenCaptureService::instance().grabScreenContaining(QPoint(5, 5), false);
    QCOMPARE(g.geometry, screen->geometry());
    QCOMPARE(g.image.size(), QSize(1920, 1080));
    QCOMPARE(g.devicePixelRatio, 1920.0 / screen->geometry().width());

    // The far-right bottom edge pixel still belongs to the screen.
    g = ScreenCaptureService::instance().grabScreenContaining(screen->geometry().bottomRight(), false);
    QVERIFY(!g.image.isNull());

    // A point on no screen: the primary screen's geometry, but no snapshot
    // holds the point, so no image and ratio 1.
    g = ScreenCaptureService::instance().grabScreenContaining(QPoint(-5000, -5000), false);
    QCOMPARE(g.geometry, screen->geometry());
    QVERIFY(g.image.isNull());
    QCOMPARE(g.devicePixelRatio, 1.0);
}

void TestScreenCapture::captureWindowAnswersFlat()
{
    FrameConfidence c = FrameConfidence::Good;
    QTest::ignoreMessage(QtWarningMsg, "captureWindow not implemented on this platform");
    QVERIFY(ScreenCaptureService::instance().captureWindow(m_pattern->winId(), &c, FramePolicy::ForComparison).isNull());
    QCOMPARE(c, FrameConfidence::Flat);
    QTest::ignoreMessage(QtWarningMsg, "captureWindow not implemented on this platform");
    QVERIFY(ScreenCaptureService::instance().captureWindow(m_pattern->winId(), nullptr, FramePolicy::ForDisplay).isNull());
}

void TestScreenCapture::windowRectsInDevicePixels()
{
    const auto windows = ScreenCaptureService::instance().listVisibleWindows();
    const auto rects = ScreenCaptureService::instance().listVisibleWindowRects();
    QCOMPARE(rects.size(), windows.size());
    bool found = false;
    for (int i = 0; i < windows.size(); ++i) {
        QCOMPARE(rects[i], windows[i].rect);
        if (windows[i].handle == m_pattern->winId()) {
            found = true;
            QCOMPARE(windows[i].rect.size(), m_pattern->size() * ratio());
            QCOMPARE(windows[i].rect, winquery::windowInfo(m_pattern->winId()).rect);
        }
    }
    QVERIFY(found);
}

void TestScreenCapture::diagnosticLog_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("written");
    QTest::newRow("unset") << QString() << false;
    QTest::newRow("zero") << QStringLiteral("0") << false;
    QTest::newRow("not a number") << QStringLiteral("yes") << false;
    QTest::newRow("one") << QStringLiteral("1") << true;
    QTest::newRow("seven") << QStringLiteral("7") << true;
}

void TestScreenCapture::diagnosticLog()
{
    QFETCH(QString, value);
    QFETCH(bool, written);
    // The switch is read once per process, so each case is a fresh child.
    QTemporaryDir home;
    QStringList env{"TESSARY_DIAG_CHILD=1", "HOME=" + home.path()};
    if (!value.isNull())
        env << "TESSARY_MULTIMON_DIAG=" + value;
    else
        env << "TESSARY_MULTIMON_DIAG=";
    QCOMPARE(runPumping(QCoreApplication::applicationFilePath(), {}, nullptr, 60000, env), 0);
    const QString log = home.filePath("tessary-multimon.log");
    QCOMPARE(QFile::exists(log), written);
    if (!written)
        return;
    QFile f(log);
    QVERIFY(f.open(QIODevice::ReadOnly | QIODevice::Text));
    const QStringList lines = QString::fromUtf8(f.readAll()).split('\n');
    // "\n========== <time> tessary startup (pid=N) logPath=<path> ==========" once.
    QVERIFY(lines.size() >= 5);
    QCOMPARE(lines[0], QString());
    QVERIFY2(lines[1].startsWith("========== ") && lines[1].contains(" tessary startup (pid=")
                 && lines[1].endsWith(") logPath=" + log + " =========="),
             qPrintable(lines[1]));
    QVERIFY(lines[2].endsWith(" first line"));
    QVERIFY(lines[2].contains(QRegularExpression(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3})")));
    QVERIFY(lines[3].endsWith(" ==== Qt sees 1 screen(s) ===="));
    QVERIFY2(lines[4].contains(" QScreen name=") && lines[4].contains(" geometry=(0,0 1920x1080) dpr=1 logDpi="),
             qPrintable(lines[4]));
    QVERIFY(lines[5].endsWith(" second line"));
    QCOMPARE(lines.filter("tessary startup").size(), 1);
}

TESSARY_TEST_ENTRY(argc, argv)
{
    if (qEnvironmentVariableIsSet("TESSARY_DIAG_CHILD")) {
        qunsetenv("QT_SCALE_FACTOR");
        QGuiApplication app(argc, argv);
        ScreenCaptureService::instance().appendDiagLog("first line");
        ScreenCaptureService::instance().dumpScreensToLog();
        ScreenCaptureService::instance().appendDiagLog("second line");
        return 0;
    }
    tessary::test::isolateUserFolders();
    tessary::test::PrivateDisplay display;
    if (!display.start(false)) {
        std::fprintf(stderr, "could not start a private X server\n");
        return 1;
    }
    QApplication app(argc, argv);
    TestScreenCapture tc;
    return QTest::qExec(&tc, argc, argv);
}
#include "tst_screencapture.moc"
