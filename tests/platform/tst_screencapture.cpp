// Screen grabbing checked against ImageMagick's "import -window root" of the
// same display, the snapshot fields (also at QT_SCALE_FACTOR=2) and the
// multi-monitor diagnostic log.
#include "platform/screencaptureservice.h"
#include "platform/winquery.h"
#include "platform/x11shmgrab.h"
#include "tests/platform/platformtest.h"
#include "tests/support/testenv.h"
#include "tests/support/windowwait.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>
#include <QTemporaryDir>
#include <QScopeGuard>
#include <QWidget>

using namespace tessary;
using tessary::test::runPumping;
using tessary::test::runText;

namespace {

// Something with many distinct pixels to compare.
class PatternWidget : public QWidget {
protected:
    // Gradient and squares depend only on the widget's size, so each repaint gives the same
    // pixels. Grabs taken at different moments by different routes can therefore be compared
    // exactly.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        QLinearGradient g(0, 0, width(), height());
        g.setColorAt(0, QColor(250, 20, 40));
        g.setColorAt(0.5, QColor(20, 200, 90));
        g.setColorAt(1, QColor(30, 40, 230));
        p.fillRect(rect(), g);
        // The modulo keeps each square's corner inside the widget, and the colour sums stay within
        // 0 to 255. At 500x320 the last one, i = 39, starts at x = 507 % 500 = 7 and y = 1131 %
        // 320 = 171, with colour (234, 21, 117).
        for (int i = 0; i < 40; ++i)
            p.fillRect(i * 13 % width(), i * 29 % height(), 7, 5, QColor(i * 6, 255 - i * 6, i * 3));
    }
};

// Runs import as a separate program and hands back its picture of the root window in device
// pixels. Extra options go before the output name, which has to stay last. A failed run gives a
// null image, which callers must tell apart from a real picture.
QImage importRoot(const QStringList& extra = {})
{
    QTemporaryDir dir;
    const QString out = dir.filePath("root.png");
    QStringList args{"-window", "root"};
    args += extra;
    args << out;
    if (runPumping("import", args) != 0)
        return QImage();
    // The PNG is loaded completely here, before the temporary folder is deleted on return. An
    // unreadable file also ends as a null image.
    return QImage(out).convertToFormat(QImage::Format_ARGB32);
}

// Brings a grabbed pixmap to the same 32-bit format as importRoot() and drops its ratio to 1, so
// the comparisons and crops deal in device pixels whatever the scale factor.
QImage rgb(const QPixmap& pm)
{
    QImage img = pm.toImage().convertToFormat(QImage::Format_ARGB32);
    img.setDevicePixelRatio(1.0);
    return img;
}

// Pixel values only (import's PNG carries a colour space, ours none). Empty when equal, else the number of differing pixels and the first one.
QString difference(const QImage& a, const QImage& b)
{
    // Checked first because the loop reads both images with a's bounds. Two null images have equal
    // sizes and count as equal, so a caller that needs a real picture has to check for null or for
    // the size itself.
    if (a.size() != b.size())
        return QStringLiteral("sizes differ");
    int count = 0;
    QString first;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            // The values compared include the alpha byte, which is why callers convert both sides
            // to the same format first.
            if (a.pixel(x, y) != b.pixel(x, y)) {
                // Rows are scanned from the top and left to right, so the pixel reported is the
                // topmost differing one. Its two values are printed as hexadecimal ARGB.
                if (count++ == 0)
                    first = QStringLiteral("(%1,%2) %3 vs %4").arg(x).arg(y).arg(a.pixel(x, y), 8, 16).arg(b.pixel(x, y), 8, 16);
            }
        }
    }
    return count ? QStringLiteral("%1 pixels differ, first %2").arg(count).arg(first) : QString();
}

// Factor from Qt's logical coordinates to device pixels, read afresh on each call. It needs a
// running application with a primary screen.
qreal ratio()
{
    return QGuiApplication::primaryScreen()->devicePixelRatio();
}

}  // namespace

// The tests share one pattern window and one X display, and Qt Test runs them in the order
// declared here. A test that changes the monitors or the shared memory switch must put them back,
// because later ones count on a single 1920x1080 screen.
class TestScreenCapture : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void wholeScreenEqualsImport();
    void sharedMemoryEqualsPlainGrab();
    void twoMonitors();
    void fullScreenOrder_data();
    void fullScreenOrder();
    void rectangleEqualsCrop();
    void snapshotFields();
    void screenContainingPoint();
    void captureWindowAnswersFlat();
    void windowRectsInDevicePixels();
    void diagnosticLog_data();
    void diagnosticLog();

private:
    // Has no parent widget, so this class owns it: made in initTestCase() and deleted in
    // cleanupTestCase().
    PatternWidget* m_pattern = nullptr;
};

void TestScreenCapture::initTestCase()
{
    QVERIFY(QGuiApplication::primaryScreen());
    m_pattern = new PatternWidget;
    m_pattern->setWindowTitle("capture-pattern");
    // Logical units. At scale factor 2 the window reaches to 1080x760 device pixels and still fits
    // on the 1920x1080 screen.
    m_pattern->setGeometry(40, 60, 500, 320);
    m_pattern->show();
    // The grabs read what the server shows, so no test may start before the window is on screen.
    QVERIFY(test::waitExposed(m_pattern));
}

void TestScreenCapture::cleanupTestCase()
{
    // Also runs when initTestCase() failed; the pointer may then still be null, which delete
    // accepts.
    delete m_pattern;
}

void TestScreenCapture::wholeScreenEqualsImport()
{
    const QList<ScreenSnapshot> snaps = ScreenCaptureService::instance().grabAllScreens(false);
    QCOMPARE(snaps.size(), 1);
    const QImage ours = rgb(snaps.first().pixmap);
    const QImage theirs = importRoot();
    QVERIFY(!theirs.isNull());
    // Device pixels, so the expected size is the same at scale factor 2.
    QCOMPARE(ours.size(), QSize(1920, 1080));
    QCOMPARE(ours.size(), theirs.size());
    QVERIFY2(difference(ours, theirs).isEmpty(), qPrintable(difference(ours, theirs)));
    QVERIFY(difference(rgb(ScreenCaptureService::instance().captureFullScreen()), theirs).isEmpty());
    // The headless capture's own way, without Qt's connection, gives the same.
    const QImage direct = ScreenCaptureService::captureFullScreenWithoutGui();
    QVERIFY2(!direct.isNull(), "RandR 1.5 and MIT-SHM are there, but the direct capture answered nothing");
    QVERIFY(difference(direct.convertToFormat(QImage::Format_ARGB32), theirs).isEmpty());
    // The pattern is really on it (not two blank screens compared).
    const QPoint inside = m_pattern->mapToGlobal(QPoint(250, 160)) * ratio();
    // The point is the middle of the 500x320 window, where the gradient is (20, 200, 90) and no
    // square lies. Its grey value is about 120, while a black screen would give 0.
    QVERIFY(qGray(ours.pixel(inside)) > 30);
}

// The server's shared memory is used where it is offered (Xvfb offers it)
// and gives the very pixels of the plain GetImage, for the whole screen and
// for a part of it.
void TestScreenCapture::sharedMemoryEqualsPlainGrab()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect part(3, 7, 613, 401);
    const QImage sharedPart = x11shm::grabRoot(part);
    QVERIFY2(!sharedPart.isNull(), "the server offers MIT-SHM, but it was not used");
    // grabRoot() takes device pixels, hence the multiplication: 960x540 logical at ratio 2 asks
    // for 1920x1080.
    const QImage shared = x11shm::grabRoot(QRect(QPoint(0, 0), screen->size() * ratio()));
    QVERIFY(!shared.isNull());
    QCOMPARE(shared.format(), QImage::Format_RGB32);
    QVERIFY(shared.pixel(0, 0) >> 24 == 0xff);

    // The switch stays off for later grabs until it is set again. The plain picture must be taken
    // in between, and the null answer from grabRoot() shows that shared memory was really out of
    // use.
    x11shm::setAllowed(false);
    const QImage plain = rgb(ScreenCaptureService::instance().grabAllScreens(false).value(0).pixmap);
    QVERIFY(x11shm::grabRoot(part).isNull());
    x11shm::setAllowed(true);
    const QImage ours = rgb(ScreenCaptureService::instance().grabAllScreens(false).value(0).pixmap);
    QCOMPARE(plain.size(), shared.size());
    const QImage sharedArgb = shared.convertToFormat(QImage::Format_ARGB32);
    QVERIFY2(difference(sharedArgb, plain).isEmpty(), qPrintable(difference(sharedArgb, plain)));
    QVERIFY2(difference(ours, plain).isEmpty(), qPrintable(difference(ours, plain)));
    // The crop uses the same device rectangle that was given to grabRoot(), so a wrong offset or
    // row length in the partial grab would show up as differing pixels.
    const QImage plainPart = plain.copy(part);
    const QImage sharedPartArgb = sharedPart.convertToFormat(QImage::Format_ARGB32);
    QVERIFY2(difference(sharedPartArgb, plainPart).isEmpty(), qPrintable(difference(sharedPartArgb, plainPart)));
    // Outside the root window there is nothing to read: the plain path answers.
    QVERIFY(x11shm::grabRoot(QRect(1900, 0, 40, 40)).isNull());
}

// Two monitors on one X screen (xrandr's monitors over Xvfb's one output):
// each snapshot holds its own monitor's pixels, the same as the plain grab
// and as import's crop of the root; the full-screen capture takes the one
// under the cursor.
void TestScreenCapture::twoMonitors()
{
    // The sed command keeps the last word of each line that has a space, and tail takes the last
    // of these. A line ending in "1920/508x1080/286+0+0  screen" gives "screen", the output name
    // that xrandr needs below.
    const QString output = runText("sh", {"-c", "xrandr --listmonitors | sed -n 's/.* //p' | tail -1"});
    QVERIFY(!output.isEmpty());
    // The format is width/millimetres x height/millimetres + x + y. The left monitor takes the
    // real output and the right one has none. Their widths, 1200 and 720, add up to the root's
    // 1920, so together they cover it without overlap.
    QCOMPARE(runPumping("xrandr", {"--setmonitor", "TxLeft", "1200/318x1080/286+0+0", output}), 0);
    QCOMPARE(runPumping("xrandr", {"--setmonitor", "TxRight", "720/191x1080/286+1200+0", "none"}), 0);
    // Qt learns of new monitors through events from the server, so the screen list changes only
    // some time after xrandr has returned.
    QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::screens().size(), 2, test::scaledMs(20000));
    // Runs on every later exit, including the early return of a failed check, and waits until Qt
    // is back to one screen so that the next test finds the usual layout.
    const auto restore = qScopeGuard([&] {
        runPumping("xrandr", {"--delmonitor", "TxRight"});
        runPumping("xrandr", {"--delmonitor", "TxLeft"});
        QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::screens().size(), 1, test::scaledMs(20000));
    });

    const QList<ScreenSnapshot> shared = ScreenCaptureService::instance().grabAllScreens(false);
    // Both lists are taken under the same monitor layout, so they can be compared entry by entry.
    // The switch goes back on before the cursor checks.
    x11shm::setAllowed(false);
    const QList<ScreenSnapshot> plain = ScreenCaptureService::instance().grabAllScreens(false);
    x11shm::setAllowed(true);
    const QImage root = importRoot();
    QCOMPARE(shared.size(), 2);
    QCOMPARE(plain.size(), 2);
    // Fixed device rectangles for cropping import's picture, in the order left, right. The
    // snapshots are expected in that same order.
    const QRect device[2] = {QRect(0, 0, 1200, 1080), QRect(1200, 0, 720, 1080)};
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(shared[i].geometry, plain[i].geometry);
        QCOMPARE(shared[i].physicalRect, plain[i].physicalRect);
        QCOMPARE(shared[i].pixmap.devicePixelRatio(), plain[i].pixmap.devicePixelRatio());
        const QImage a = rgb(shared[i].pixmap), b = rgb(plain[i].pixmap);
        QVERIFY2(difference(a, b).isEmpty(), qPrintable(difference(a, b)));
        const QImage c = root.copy(device[i]);
        QVERIFY2(difference(a, c).isEmpty(), qPrintable(difference(a, c)));
    }

    // The full-screen capture takes the monitor under the cursor, in Qt's
    // way and in the headless capture's own.
    for (int i : {1, 0}) {
        const QRect g = shared[i].geometry;
        // The second monitor comes first, so a capture that simply took the first screen would
        // fail at once. The position is logical, like the geometry, and the wait makes sure the
        // cursor has arrived before the capture looks for it.
        QCursor::setPos(g.center());
        QTRY_VERIFY_WITH_TIMEOUT(g.contains(QCursor::pos()), test::windowWaitMs());
        const QImage full = rgb(ScreenCaptureService::instance().captureFullScreen());
        QVERIFY(difference(full, rgb(shared[i].pixmap)).isEmpty());
        const QImage direct = ScreenCaptureService::captureFullScreenWithoutGui().convertToFormat(QImage::Format_ARGB32);
        QVERIFY2(difference(direct, full).isEmpty(), qPrintable(difference(direct, full)));
    }
    const QRect right = shared[1].geometry;
    // The point lies just inside the right monitor, for instance (1205, 5) at ratio 1, so the
    // answer must be that monitor's geometry and pixels.
    const ScreenGrab g = ScreenCaptureService::instance().grabScreenContaining(right.topLeft() + QPoint(5, 5), true);
    QCOMPARE(g.geometry, right);
    QVERIFY(difference(g.image.convertToFormat(QImage::Format_ARGB32), rgb(shared[1].pixmap)).isEmpty());
    QCursor::setPos(5, 5);
}

// The expected order lists indexes into the screens column, not rectangles.
void TestScreenCapture::fullScreenOrder_data()
{
    using Rects = QList<QRect>;
    using Order = QList<int>;
    QTest::addColumn<Rects>("screens");
    QTest::addColumn<QRect>("primary");
    QTest::addColumn<QPoint>("cursor");
    QTest::addColumn<Order>("order");
    const QRect left(0, 0, 1920, 1080), right(1920, 0, 1280, 1024);
    // The second screen covers x from 1920 to 3199, so 2000 falls in it and index 1 leads. The
    // other screen follows as the fallback.
    QTest::newRow("cursor on the second") << Rects{left, right} << left << QPoint(2000, 10) << Order{1, 0};
    QTest::newRow("cursor on the first") << Rects{left, right} << left << QPoint(10, 10) << Order{0, 1};
    // The list is reversed here, so the primary is index 1 and must move ahead of index 0.
    QTest::newRow("cursor on none: the primary") << Rects{right, left} << left << QPoint(-50, -50) << Order{1, 0};
    QTest::newRow("no primary: list order") << Rects{right, left} << QRect() << QPoint(-50, -50) << Order{0, 1};
    // Indexes 0 and 2 both hold (5, 5) and come first in list order. The primary, index 1, follows
    // only after them, and no index appears twice.
    QTest::newRow("two holding the cursor, each once")
        << Rects{left, right, left} << right << QPoint(5, 5) << Order{0, 2, 1};
}

// Which screen the full-screen capture takes, and which next when a grab
// fails: one rule for Qt's screens and for the headless capture's monitors.
void TestScreenCapture::fullScreenOrder()
{
    QFETCH(QList<QRect>, screens);
    QFETCH(QRect, primary);
    QFETCH(QPoint, cursor);
    QFETCH(QList<int>, order);
    // Works on plain rectangles, so layouts that the test display does not have can be checked
    // without grabbing anything.
    QCOMPARE(ScreenCaptureService::fullScreenOrder(screens, primary, cursor), order);
}

void TestScreenCapture::rectangleEqualsCrop()
{
    const QRect logical(37, 53, 411, 299);
    const qreal r = ratio();
    // Each value is rounded on its own. At ratio 2 the rectangle becomes 822x598 at (74, 106); at
    // ratio 1 it stays as it is.
    const QRect device(qRound(logical.x() * r), qRound(logical.y() * r), qRound(logical.width() * r),
                       qRound(logical.height() * r));
    const QImage ours = rgb(ScreenCaptureService::instance().grabRect(logical));
    // At ratio 1 the option reads "411x299+37+53". The +repage drops the canvas offset that a crop
    // otherwise keeps.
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
    // The checks above compare the service with Qt's own screen. These fixed numbers also prove
    // that the scale factor took effect: 1920 / 2 = 960 and 1080 / 2 = 540.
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
    // Starts as Good so that the Flat expected below can only come from the call.
    FrameConfidence c = FrameConfidence::Good;
    // Has to be announced before the call, and each announcement covers one message, hence the
    // second one below. The test also fails if the warning never comes.
    QTest::ignoreMessage(QtWarningMsg, "captureWindow not implemented on this platform");
    QVERIFY(ScreenCaptureService::instance().captureWindow(m_pattern->winId(), &c, FramePolicy::ForComparison).isNull());
    QCOMPARE(c, FrameConfidence::Flat);
    QTest::ignoreMessage(QtWarningMsg, "captureWindow not implemented on this platform");
    // The confidence pointer is optional; null must be accepted.
    QVERIFY(ScreenCaptureService::instance().captureWindow(m_pattern->winId(), nullptr, FramePolicy::ForDisplay).isNull());
}

void TestScreenCapture::windowRectsInDevicePixels()
{
    const auto windows = ScreenCaptureService::instance().listVisibleWindows();
    const auto rects = ScreenCaptureService::instance().listVisibleWindowRects();
    QCOMPARE(rects.size(), windows.size());
    bool found = false;
    for (int i = 0; i < windows.size(); ++i) {
        // The two lists come from separate calls and are matched by index, so both must keep the
        // same order.
        QCOMPARE(rects[i], windows[i].rect);
        if (windows[i].handle == m_pattern->winId()) {
            found = true;
            // Qt's size is logical and the listed rectangle is in device pixels: 500x320 becomes
            // 1000x640 at ratio 2.
            QCOMPARE(windows[i].rect.size(), m_pattern->size() * ratio());
            QCOMPARE(windows[i].rect, winquery::windowInfo(m_pattern->winId()).rect);
        }
    }
    // Without this, an empty list or one lacking the pattern window would pass the loop unnoticed.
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
    // The first variable sends the child into the short branch of the entry point below. HOME
    // points to the temporary folder, so each case starts without a log and leaves nothing behind.
    QStringList env{"TESSARY_DIAG_CHILD=1", "HOME=" + home.path()};
    if (!value.isNull())
        env << "TESSARY_MULTIMON_DIAG=" + value;
    else
        env << "TESSARY_MULTIMON_DIAG=";
    // Starts this same test program again; the child must end with 0.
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
    // The header begins with a line break, so the first piece of the split is empty and the header
    // itself is at index 1.
    QCOMPARE(lines[0], QString());
    QVERIFY2(lines[1].startsWith("========== ") && lines[1].contains(" tessary startup (pid=")
                 && lines[1].endsWith(") logPath=" + log + " =========="),
             qPrintable(lines[1]));
    QVERIFY(lines[2].endsWith(" first line"));
    QVERIFY(lines[2].contains(QRegularExpression(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3})")));
    QVERIFY(lines[3].endsWith(" ==== Qt sees 1 screen(s) ===="));
    // The plain 1920x1080 and dpr=1 hold even when the tests run at scale factor 2, because the
    // child removes that variable before it creates its application.
    QVERIFY2(lines[4].contains(" QScreen name=") && lines[4].contains(" geometry=(0,0 1920x1080) dpr=1 logDpi="),
             qPrintable(lines[4]));
    QVERIFY(lines[5].endsWith(" second line"));
    // The child makes three logging calls, yet the header may be written only for the first.
    QCOMPARE(lines.filter("tessary startup").size(), 1);
}

TESSARY_TEST_ENTRY(argc, argv)
{
    // Comes before the display set-up, so a child neither starts another X server nor runs the
    // tests again.
    if (qEnvironmentVariableIsSet("TESSARY_DIAG_CHILD")) {
        // Must happen before the application object exists, since Qt reads the factor while
        // starting up.
        qunsetenv("QT_SCALE_FACTOR");
        QGuiApplication app(argc, argv);
        ScreenCaptureService::instance().appendDiagLog("first line");
        ScreenCaptureService::instance().dumpScreensToLog();
        ScreenCaptureService::instance().appendDiagLog("second line");
        return 0;
    }
    tessary::test::isolateUserFolders();
    // Declared before the application, so it is destroyed after it and the server outlives Qt's
    // connection. It must also be started first, because QApplication connects to the display in
    // its constructor.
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
