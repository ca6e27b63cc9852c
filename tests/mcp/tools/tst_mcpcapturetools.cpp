// The capture tools and annotate_image through the dispatcher, in the
// private desktop: regions and the full screen against ImageMagick's
// `import` of the same root window, the composition at scale factor 2 and
// across two monitors with a gap (made with xrandr, read in a child process
// that starts after them), get_screen_info against xrandr, the
// comparison's per-channel rule and its box against ImageMagick's
// difference, and the marks drawn by annotate_image read back with Qt and
// ImageMagick.
#include "core/configmanager.h"
#include "history/storageservice.h"
#include "mcp/tools/mcptools_families.h"
#include "mcp/mcptooldispatcher.h"
#include "mcp/mcptools_common.h"
#include "tests/mcp/mcptest.h"
#include "tests/mcp/tools/toolstest.h"
#include "tests/support/testenv.h"
#include "tests/support/windowwait.h"

#include <QCryptographicHash>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QWidget>

#include <cstdio>

using namespace tessary;
using namespace tessary::mcptest;
using namespace tessary::toolstest;

namespace {

// Coloured 16-pixel blocks: sharp for exact comparisons, smooth enough at
// half scale.
class PatternWindow : public QWidget {
public:
    // Sets up a window whose pixels come from its own paintEvent, so a screen grab can be compared
    // with them exactly.
    PatternWindow()
    {
        // Without a frame, the window's position and that of its contents are the same point, so
        // the coordinates used by the tests refer straight to painted blocks.
        setWindowFlag(Qt::FramelessWindowHint);
        // Tells Qt not to clear the background before painting. This holds only as long as
        // paintEvent covers the whole widget.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    // Fills the widget with blocks whose colour follows from their column and row alone, so a grab
    // that is shifted by even one pixel no longer matches. Block (2, 1), for example, is red 74,
    // green 59, blue 69. The mask wraps values past 255: column 7 gives 259, so red 3. The loops
    // run until a block would start outside the widget, so a partial last row or column is painted
    // too.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        for (int by = 0; by * 16 < height(); ++by) {
            for (int bx = 0; bx * 16 < width(); ++bx)
                p.fillRect(bx * 16, by * 16, 16, 16, QColor((bx * 37) & 255, (by * 59) & 255, ((bx + by) * 23) & 255));
        }
    }
};

// Once the X server shows what the widget draws where it stands: the
// window manager has placed it and the server has painted it.
bool waitOnScreen(QWidget* w)
{
    // Polls until the widget, rendered off screen by grab(), equals the same rectangle read from
    // the root window. Both sides are converted to RGB32, so a different alpha byte or source
    // format cannot make them unequal. Returns false on timeout, for instance when another window
    // stays on top of the widget.
    return QTest::qWaitFor(
        [w] {
            const QImage drawn = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
            const QRect at(w->mapToGlobal(QPoint(0, 0)), w->size());
            const QImage shown = QGuiApplication::primaryScreen()
                                     ->grabWindow(0, at.x(), at.y(), at.width(), at.height())
                                     .toImage()
                                     .convertToFormat(QImage::Format_RGB32);
            return shown == drawn;
        },
        test::windowWaitMs());
}

// Writes the image as a PNG into a directory that lasts until the process ends, and returns its
// path, or an empty string if saving fails. Reusing a name overwrites the earlier file. Callers
// take the directory from the returned path to put ImageMagick's picture beside it.
QString saveTemp(const QImage& image, const QString& name)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(name);
    return image.save(path, "PNG") ? path : QString();
}

// Saves the image under the test home's Pictures folder and enters it in the history, returning
// the id the storage service gives, or -1 if the file cannot be written. The serial number keeps
// file names apart. Format and suffix are separate parameters so that a test can store PNG content
// under another extension.
qint64 storeShot(const QImage& image, const char* format = "PNG", const QString& suffix = QStringLiteral("png"))
{
    static int serial = 0;
    const QString dir = test::testHome() + QStringLiteral("/Pictures");
    QDir().mkpath(dir);
    const QString path = dir + QStringLiteral("/cap-%1.%2").arg(++serial).arg(suffix);
    if (!image.save(path, format))
        return -1;
    return StorageService::instance().insertShot(QPixmap::fromImage(image), path, QStringLiteral("test"),
                                                 QStringLiteral("screenshot"));
}

// The colour is written as a raw ARGB value, so it needs its alpha byte: 0xFFFFFFFF or a qRgb()
// result is opaque, while 0x00FFFFFF would be transparent.
QImage solidImage(int w, int h, QRgb color)
{
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(color);
    return image;
}

// ImageMagick's colour of one pixel, as "r,g,b".
QString magickPixel(const QString& file, int x, int y)
{
    // The first arg() replaces the three %1 marks with x at once, the second does the same for %2
    // and y. The fx channel values run from 0 to 1, hence the factor 255 before cutting to an
    // integer.
    return run(QStringLiteral("convert"),
               {file, QStringLiteral("-format"),
                QStringLiteral("%[fx:int(255*p{%1,%2}.r)],%[fx:int(255*p{%1,%2}.g)],%[fx:int(255*p{%1,%2}.b)]")
                    .arg(x)
                    .arg(y),
                QStringLiteral("info:")});
}

// The child started by the tests below: the program's tools in a fresh Qt
// process that sees the screens as they are now (scale factor, monitors).
// Prints get_screen_info's text and the region's result; writes the PNG.
int regionChild(int argc, char** argv)
{
    // Runs instead of the test suite when the program is started with --region-child. Expects x,
    // y, w and h in argv[2] to argv[5] and the output path in argv[6]. The exit code tells
    // runChild what happened: 0 for a written PNG, 2 for an error from the region tool, 3 for an
    // image that could not be saved.
    QApplication app(argc, argv);
    mcptools::installBuiltinToolFamilies();
    McpToolDispatcher::instance().registerBuiltinTools();
    const QJsonObject args{{"x", QString::fromLatin1(argv[2]).toInt()},
                           {"y", QString::fromLatin1(argv[3]).toInt()},
                           {"w", QString::fromLatin1(argv[4]).toInt()},
                           {"h", QString::fromLatin1(argv[5]).toInt()}};
    const QJsonObject info = call("get_screen_info");
    const QJsonObject r = call("screenshot_region", args);
    // Printed before the region's result is looked at, so the parent gets the screen list even
    // when the region fails.
    std::printf("%s\n", firstText(info).toUtf8().constData());
    if (isError(r)) {
        std::printf("ERROR %s\n", firstText(r).toUtf8().constData());
        return 2;
    }
    return imageOf(r).save(QString::fromLocal8Bit(argv[6]), "PNG") ? 0 : 3;
}

// What one child run left behind. The defaults double as failure values: rc stays -1 until a run
// has set it, image is null if no PNG could be loaded, and screenInfo is empty if the output held
// no JSON.
struct ChildRun {
    int rc = -1;
    QString output;
    QImage image;
    QJsonObject screenInfo;
};

// Starts this same executable in its child mode, with env added for settings Qt reads only at
// start-up, such as the scale factor. It waits for the end of the run and collects exit code, text
// and picture. A failed run is only logged here; the caller has to check rc.
ChildRun runChild(const QRect& region, const QStringList& env = {})
{
    static QTemporaryDir dir;
    static int serial = 0;
    // A new name per run, so that a child that writes nothing leaves a null image and not the
    // picture of an earlier run.
    const QString png = dir.filePath(QStringLiteral("child-%1.png").arg(++serial));
    QByteArray out;
    QByteArray err;
    ChildRun r;
    r.rc = test::runProgram(QCoreApplication::applicationFilePath(),
                            {QStringLiteral("--region-child"), QString::number(region.x()),
                             QString::number(region.y()), QString::number(region.width()),
                             QString::number(region.height()), png},
                            &out, &err, 30000, env);
    r.output = QString::fromUtf8(out);
    // The JSON starts after the 6 characters of "JSON:\n" and ends at the first closing brace at
    // the start of a line. Nested braces are indented, so they do not match. The + 2 takes in that
    // newline and brace: with json = 40 and end = 300, 256 characters are read from position 46,
    // up to and including position 301. Cutting there keeps a following ERROR line out of the
    // parser.
    const int json = r.output.indexOf(QStringLiteral("JSON:\n"));
    if (json >= 0) {
        const int end = r.output.indexOf(QStringLiteral("\n}"), json);
        r.screenInfo = QJsonDocument::fromJson(r.output.mid(json + 6, end - json - 6 + 2).toUtf8()).object();
    }
    if (r.rc != 0)
        qWarning() << "child" << r.rc << out << err;
    r.image = QImage(png);
    return r;
}

}  // namespace

// Qt Test runs the slots in the order they are declared, with initTestCase first and
// cleanupTestCase last, and feeds each _data slot's rows to the slot of the same name.
// twoMonitorsWithGap has to stay the last test: it moves m_window and splits the monitor, while
// the tests before it count on one 1920x1080 screen and on the window's first place.
class TestMcpCaptureTools : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void regionErrors_data();
    void regionErrors();
    void regionEqualsImport_data();
    void regionEqualsImport();
    void fullscreenEqualsImport();
    void regionAtScaleFactor2();
    void elementNotSupported_data();
    void elementNotSupported();
    void screenInfo();
    void compare_data();
    void compare();
    void compareErrors_data();
    void compareErrors();
    void compareAgainstImageMagick();
    void annotateCounts_data();
    void annotateCounts();
    void annotateRefused_data();
    void annotateRefused();
    void annotateMarks();
    void annotateColours_data();
    void annotateColours();
    void annotateHighlightWidth_data();
    void annotateHighlightWidth();
    void annotateText();
    void annotateExtremeValues();
    void annotateChangesNoHistory();
    void twoMonitorsWithGap();

private:
    // The known picture on the desktop. It stands at (100, 120) with 640x400 pixels until
    // twoMonitorsWithGap moves it.
    PatternWindow m_window;
    // History id of an opaque white 200x160 shot, stored once by initTestCase and shared by the
    // annotation tests. They can share it because annotate_image leaves the stored file as it is,
    // which annotateChangesNoHistory checks.
    qint64 m_white = 0;
};

void TestMcpCaptureTools::initTestCase()
{
    // The handler and the filter rule come before the tools start, so that the service's info
    // messages are enabled and recorded; annotateCounts counts them later.
    g_previousHandler = qInstallMessageHandler(catchMessage);
    QLoggingCategory::setFilterRules(QStringLiteral("tessary.service.info=true"));
    QVERIFY(startTools());
    m_window.setGeometry(100, 120, 640, 400);
    m_window.show();
    QVERIFY(test::waitExposed(&m_window));
    // Let the window manager place it and the server paint it.
    QTRY_VERIFY_WITH_TIMEOUT(m_window.geometry().topLeft() == QPoint(100, 120) || m_window.pos() == QPoint(100, 120),
                             test::windowWaitMs());
    // Being exposed and in place does not yet mean being painted. Without this wait an early grab
    // could catch the window before its blocks are on the screen.
    QVERIFY(waitOnScreen(&m_window));
    m_white = storeShot(solidImage(200, 160, 0xFFFFFFFF));
    QVERIFY(m_white > 0);
}

void TestMcpCaptureTools::cleanupTestCase()
{
    // Monitors defined through xrandr belong to the X server and outlive this process, so they are
    // removed here, after the last test, whether or not twoMonitorsWithGap passed.
    run(QStringLiteral("xrandr"), {QStringLiteral("--delmonitor"), QStringLiteral("TxLeft")}, nullptr);
    run(QStringLiteral("xrandr"), {QStringLiteral("--delmonitor"), QStringLiteral("TxRight")}, nullptr);
}

// The error column holds the beginning of the expected message, since regionErrors compares with
// startsWith. Rows may therefore stop before the part of the text that does not matter to them.
void TestMcpCaptureTools::regionErrors_data()
{
    QTest::addColumn<QByteArray>("arguments");
    QTest::addColumn<QString>("error");
    QTest::newRow("w 0") << QByteArray(R"({"x":0,"y":0,"w":0,"h":10})") << "Invalid region size";
    QTest::newRow("h negative") << QByteArray(R"({"x":0,"y":0,"w":10,"h":-1})") << "Invalid region size";
    // Arguments the schema does not allow are named before anything is grabbed.
    QTest::newRow("no arguments")
        << QByteArray("{}") << "Invalid arguments for screenshot_region: \"x\" is required (an integer) but was not given.";
    QTest::newRow("x missing") << QByteArray(R"({"y":0,"w":10,"h":10})")
                               << "Invalid arguments for screenshot_region: \"x\" is required (an integer)";
    QTest::newRow("x not a number") << QByteArray(R"({"x":"abc","y":0,"w":10,"h":10})")
                                    << "Invalid arguments for screenshot_region: \"x\" must be an integer, got the string \"abc\"";
    QTest::newRow("w fraction") << QByteArray(R"({"x":0,"y":0,"w":10.5,"h":10})")
                                << "Invalid arguments for screenshot_region: \"w\" must be an integer, got the number 10.5";
    // The desktop covers columns 0 to 1919, so x = 1920 is the first column outside it.
    QTest::newRow("right of the desktop") << QByteArray(R"({"x":1920,"y":0,"w":10,"h":10})") << "Region out of bounds";
    // Covers rows -10 to -1 and so ends right above row 0: touching the desktop's edge is not
    // enough to be inside.
    QTest::newRow("above the desktop") << QByteArray(R"({"x":0,"y":-10,"w":10,"h":10})") << "Region out of bounds";
    // Here x + w would be 4294967294, beyond a 32-bit int. The expected answer is the ordinary
    // bounds error, not a region that has wrapped round into the desktop.
    QTest::newRow("far off") << QByteArray(R"({"x":2147483647,"y":2147483647,"w":2147483647,"h":2147483647})")
                             << "Region out of bounds";
}

void TestMcpCaptureTools::regionErrors()
{
    QFETCH(QByteArray, arguments);
    QFETCH(QString, error);
    const QJsonObject r = call("screenshot_region", QJsonDocument::fromJson(arguments).object());
    QVERIFY(isError(r));
    QVERIFY2(firstText(r).startsWith(error), qPrintable(firstText(r)));
}

// The crop column is the requested rectangle cut to the 1920x1080 desktop. It gives both the
// expected image size and the area ImageMagick is asked for.
void TestMcpCaptureTools::regionEqualsImport_data()
{
    QTest::addColumn<QByteArray>("arguments");
    QTest::addColumn<QRect>("crop");
    QTest::newRow("inside") << QByteArray(R"({"x":60,"y":90,"w":500,"h":300})") << QRect(60, 90, 500, 300);
    QTest::newRow("one pixel") << QByteArray(R"({"x":300,"y":300,"w":1,"h":1})") << QRect(300, 300, 1, 1);
    // Columns 1820 to 2019 are cut at 1920, leaving 100, and rows 1000 to 1199 are cut at 1080,
    // leaving 80.
    QTest::newRow("half off the right") << QByteArray(R"({"x":1820,"y":1000,"w":200,"h":200})")
                                        << QRect(1820, 1000, 100, 80);
    // The part left of and above the origin is dropped: -50 + 200 leaves 150 columns and -40 + 200
    // leaves 160 rows, starting at (0, 0).
    QTest::newRow("half off the top left") << QByteArray(R"({"x":-50,"y":-40,"w":200,"h":200})")
                                           << QRect(0, 0, 150, 160);
    // Integers given as text are accepted, even with a leading blank, whereas the "abc" row of
    // regionErrors is refused.
    QTest::newRow("x as a numeric string") << QByteArray(R"({"x":" 110","y":130,"w":"120","h":80})")
                                           << QRect(110, 130, 120, 80);
    QTest::newRow("whole desktop") << QByteArray(R"({"x":0,"y":0,"w":1920,"h":1080})") << QRect(0, 0, 1920, 1080);
}

// Takes the region twice, once through the tool and once through ImageMagick's own reading of the
// root window, and requires the two pictures to match pixel for pixel.
void TestMcpCaptureTools::regionEqualsImport()
{
    QFETCH(QByteArray, arguments);
    QFETCH(QRect, crop);
    const QJsonObject r = call("screenshot_region", QJsonDocument::fromJson(arguments).object());
    QVERIFY2(!isError(r), qPrintable(firstText(r)));
    const QImage image = imageOf(r);
    QCOMPARE(image.size(), crop.size());
    const QString mine = saveTemp(image, QStringLiteral("region.png"));
    const QString theirs = QFileInfo(mine).absolutePath() + QStringLiteral("/import.png");
    // With -q, pngcheck prints nothing for a well-formed file, so an empty output is the passing
    // result.
    QCOMPARE(run(QStringLiteral("pngcheck"), {QStringLiteral("-q"), mine}), QString());
    // The +repage option drops the offset that cropping leaves in the picture, so both files are
    // compared from their own top-left corner.
    run(QStringLiteral("import"),
        {QStringLiteral("-window"), QStringLiteral("root"), QStringLiteral("-crop"),
         QStringLiteral("%1x%2+%3+%4").arg(crop.width()).arg(crop.height()).arg(crop.x()).arg(crop.y()),
         QStringLiteral("+repage"), theirs});
    int rc = -1;
    // The AE metric is the number of pixels that differ, and null: throws the difference picture
    // away. Only the text "0" passes; any other count or an error message is shown on failure.
    const QString ae = run(QStringLiteral("compare"),
                           {QStringLiteral("-metric"), QStringLiteral("AE"), mine, theirs, QStringLiteral("null:")},
                           &rc);
    QVERIFY2(ae == QStringLiteral("0"), qPrintable(ae));
}

void TestMcpCaptureTools::fullscreenEqualsImport()
{
    // Puts the pointer over the coloured blocks of the pattern window, which spans x 100 to 739
    // and y 120 to 519. A pointer drawn into just one of the two pictures would then show up as
    // differing pixels.
    QCursor::setPos(400, 300);
    // The tool takes no notice of an argument it does not know; the call has to succeed all the
    // same.
    const QJsonObject r = call("screenshot_fullscreen", json(R"({"ignored":true})"));
    QVERIFY(!isError(r));
    const QImage image = imageOf(r);
    QCOMPARE(image.size(), QSize(1920, 1080));
    const QString mine = saveTemp(image, QStringLiteral("full.png"));
    const QString theirs = QFileInfo(mine).absolutePath() + QStringLiteral("/full-import.png");
    run(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), theirs});
    int rc = -1;
    const QString ae = run(QStringLiteral("compare"),
                           {QStringLiteral("-metric"), QStringLiteral("AE"), mine, theirs, QStringLiteral("null:")},
                           &rc);
    QVERIFY2(ae == QStringLiteral("0"), qPrintable(ae));
}

// The scale factor is read when the application object is created, so it is set in the environment
// of a child and this process stays at factor 1.
void TestMcpCaptureTools::regionAtScaleFactor2()
{
    // Logical coordinates are half the physical ones; the image has one
    // pixel per logical pixel and shows the physical crop at half size.
    const ChildRun child = runChild(QRect(60, 70, 200, 100), {QStringLiteral("QT_SCALE_FACTOR=2")});
    QCOMPARE(child.rc, 0);
    QCOMPARE(child.image.size(), QSize(200, 100));
    const QJsonArray screens = child.screenInfo.value(QStringLiteral("screens")).toArray();
    QCOMPARE(screens.size(), 1);
    QCOMPARE(screens.first().toObject().value(QStringLiteral("dpr")).toDouble(), 2.0);
    // The 1920 physical pixels of the screen are reported as 960 logical ones.
    QCOMPARE(screens.first().toObject().value(QStringLiteral("w")).toInt(), 960);
    const QString mine = saveTemp(child.image, QStringLiteral("scaled.png"));
    const QString theirs = QFileInfo(mine).absolutePath() + QStringLiteral("/scaled-import.png");
    // The logical region (60, 70) 200x100 doubled is 400x200 at (120, 140), which lies wholly
    // within the pattern window. The exclamation mark forces exactly 200x100 after resizing,
    // whatever the aspect ratio.
    run(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), QStringLiteral("-crop"),
                                   QStringLiteral("400x200+120+140"), QStringLiteral("+repage"),
                                   QStringLiteral("-resize"), QStringLiteral("200x100!"), theirs});
    int rc = -1;
    // Block edges blur differently in the two scalers; the blocks agree.
    const QString ae = run(QStringLiteral("compare"),
                           {QStringLiteral("-metric"), QStringLiteral("AE"), QStringLiteral("-fuzz"),
                            QStringLiteral("12%"), mine, theirs, QStringLiteral("null:")},
                           &rc);
    // Allows fewer than 1000 of the 20000 pixels to differ by more than the fuzz. The 16-pixel
    // blocks are 8 pixels wide at half size, so a wrong offset or scale would go well past that.
    QVERIFY2(ae.toDouble() < 200 * 100 * 0.05, qPrintable(ae));
}

// A missing id, an id of the wrong type and a string id get the same answer, so the lack of
// support is reported ahead of any complaint about the arguments.
void TestMcpCaptureTools::elementNotSupported_data()
{
    QTest::addColumn<QByteArray>("arguments");
    QTest::addColumn<QString>("error");
    // Whatever the arguments: this desktop has no UI elements to crop to.
    const QString unsupported = QStringLiteral("screenshot_element is not supported on this desktop: Tessary cannot "
                                               "read the UI elements");
    QTest::newRow("missing") << QByteArray("{}") << unsupported;
    QTest::newRow("number") << QByteArray(R"({"id":12})") << unsupported;
    QTest::newRow("an id") << QByteArray(R"({"id":" e:42 "})") << unsupported;
}

void TestMcpCaptureTools::elementNotSupported()
{
    QFETCH(QByteArray, arguments);
    QFETCH(QString, error);
    const QJsonObject r = call("screenshot_element", QJsonDocument::fromJson(arguments).object());
    QVERIFY(isError(r));
    QVERIFY2(firstText(r).startsWith(error), qPrintable(firstText(r)));
}

void TestMcpCaptureTools::screenInfo()
{
    QCursor::setPos(123, 45);
    // The X server moves the pointer on its own time, so the position is polled before the tool is
    // asked for it.
    QTRY_COMPARE_WITH_TIMEOUT(QCursor::pos(), QPoint(123, 45), test::windowWaitMs());
    const QJsonObject r = call("get_screen_info");
    QVERIFY(!isError(r));
    const QString text = firstText(r);
    const QString head = QStringLiteral("1 screen(s). Cursor at (123,45). JSON:\n");
    QVERIFY2(text.startsWith(head), qPrintable(text));
    // Checks the layout as well as the value: the object is printed indented, with its keys four
    // spaces in. The way runChild finds the closing brace depends on that.
    QVERIFY2(text.contains(QStringLiteral("\n    \"cursorX\": 123,")), qPrintable(text));
    // Whatever follows the heading must be one JSON document. With stray text after it, parsing
    // would fail and give an empty object, and the checks below would see zeros.
    const QJsonObject info = QJsonDocument::fromJson(text.mid(head.size()).toUtf8()).object();
    QCOMPARE(info.value("screenCount").toInt(), 1);
    QCOMPARE(info.value("cursorY").toInt(), 45);
    const QJsonObject screen = info.value("screens").toArray().first().toObject();
    QCOMPARE(screen.value("name").toString(), QGuiApplication::primaryScreen()->name());
    QCOMPARE(QRect(screen.value("x").toInt(), screen.value("y").toInt(), screen.value("w").toInt(),
                   screen.value("h").toInt()),
             QRect(0, 0, 1920, 1080));
    QCOMPARE(screen.value("dpr").toDouble(), 1.0);
    QCOMPARE(screen.value("isPrimary").toBool(), true);
}

// The rows pin down when a pixel counts as changed: a difference of 24 in a colour channel does
// not, 25 in a single channel does, and alpha is not looked at. The after image is brought to the
// size of the before image first, so regions are in the before image's pixels.
void TestMcpCaptureTools::compare_data()
{
    QTest::addColumn<QImage>("before");
    QTest::addColumn<QImage>("after");
    QTest::addColumn<QString>("verdict");
    const QImage grey = solidImage(200, 100, qRgb(100, 100, 100));
    QImage by24 = grey;
    // From grey 100 the channels go to 124, 76 and 124: 24 up or down in all three at once, and
    // still no change. The channels are judged one by one, not by their sum.
    by24.setPixel(10, 10, qRgb(124, 76, 124));
    QTest::newRow("24 in every channel") << grey << by24
                                         << "IDENTICAL \u2014 no visible change between the two shots.";
    QImage alpha = grey;
    alpha.setPixel(5, 5, qRgba(100, 100, 100, 0));
    QTest::newRow("alpha only") << grey << alpha << "IDENTICAL \u2014 no visible change between the two shots.";
    // One pixel in a million is 0.0001 percent and prints as 0.00%. The verdict is still CHANGED,
    // so it rests on the pixels found and not on the rounded figure.
    const QImage large = solidImage(1000, 1000, qRgb(10, 20, 30));
    QImage blue25 = large;
    blue25.setPixel(7, 3, qRgb(10, 20, 55));
    QTest::newRow("25 in blue alone")
        << large << blue25
        << "CHANGED: 0.00% of pixels differ. Changed region (x=7,y=3 1x1) within the 1000x1000 image (image pixel coords).";
    QImage block = grey;
    // The temporary painter ends with this statement, so the image is finished and free to be
    // copied on the next line. The block is 10 x 5 = 50 of 20000 pixels, which is 0.25%.
    QPainter(&block).fillRect(QRect(20, 30, 10, 5), Qt::red);
    QImage spread = block;
    // Adds one far pixel: 51 of 20000 is 0.255%, printed as 0.26%. The box is a single one around
    // both places, from (20, 30) to (199, 99), hence 180x70.
    spread.setPixel(199, 99, qRgb(0, 0, 0));
    QTest::newRow("block")
        << grey << block
        << "CHANGED: 0.25% of pixels differ. Changed region (x=20,y=30 10x5) within the 200x100 image (image pixel coords).";
    QTest::newRow("block and corner")
        << grey << spread
        << "CHANGED: 0.26% of pixels differ. Changed region (x=20,y=30 180x70) within the 200x100 image (image pixel coords).";
    QTest::newRow("after of another size, scaled")
        << solidImage(100, 50, qRgb(0, 0, 200)) << solidImage(300, 150, qRgb(0, 0, 200))
        << "IDENTICAL \u2014 no visible change between the two shots.";
    // The upper 50 of 100 rows are white. Scaled to the 100x50 before image these become 25 rows,
    // half of its pixels.
    QImage bigChanged = solidImage(200, 100, qRgb(0, 0, 200));
    QPainter(&bigChanged).fillRect(QRect(0, 0, 200, 50), Qt::white);
    QTest::newRow("after of another size, changed")
        << solidImage(100, 50, qRgb(0, 0, 200)) << bigChanged
        << "CHANGED: 50.00% of pixels differ. Changed region (x=0,y=0 100x25) within the 100x50 image (image pixel coords).";
}

// Stores both images as new shots and compares the whole answer, ids included, so the wording and
// the order of before and after are fixed too.
void TestMcpCaptureTools::compare()
{
    QFETCH(QImage, before);
    QFETCH(QImage, after);
    QFETCH(QString, verdict);
    const qint64 a = storeShot(before);
    const qint64 b = storeShot(after);
    const QJsonObject r = call("compare_screenshots", QJsonObject{{"before_id", a}, {"after_id", b}});
    QVERIFY(!isError(r));
    QCOMPARE(firstText(r), QStringLiteral("Compared shot #%1 (before) vs #%2 (after): %3").arg(a).arg(b).arg(verdict));
}

// WHITE and GONE stand for ids that compareErrors fills in at run time. The arguments are
// therefore kept as text and become valid JSON only after the replacement. In the row with words,
// the quoted "WHITE" turns into a numeric string, and the complaint is about before_id.
void TestMcpCaptureTools::compareErrors_data()
{
    QTest::addColumn<QString>("arguments");
    QTest::addColumn<QString>("error");
    QTest::newRow("neither exists") << R"({"before_id":987654,"after_id":987655})" << "before_id not found: 987654";
    QTest::newRow("after missing") << R"({"before_id":WHITE,"after_id":987655})" << "after_id not found: 987655";
    QTest::newRow("ids as words")
        << R"({"before_id":"first","after_id":"WHITE"})"
        << "Invalid arguments for compare_screenshots: \"before_id\" must be an integer, got the string \"first\"";
    QTest::newRow("file gone") << R"({"before_id":WHITE,"after_id":GONE})" << "Cannot read shot file(s): ";
}

void TestMcpCaptureTools::compareErrors()
{
    QFETCH(QString, arguments);
    QFETCH(QString, error);
    // Makes a shot that is still in the history while its file is gone, which is a different
    // failure from an id that was never stored.
    const qint64 gone = storeShot(solidImage(4, 4, 0xFF000000));
    QVERIFY(QFile::remove(StorageService::instance().findShot(gone).path));
    arguments.replace(QStringLiteral("WHITE"), QString::number(m_white)).replace(QStringLiteral("GONE"), QString::number(gone));
    const QJsonObject r = call("compare_screenshots", QJsonDocument::fromJson(arguments.toUtf8()).object());
    QVERIFY(isError(r));
    QVERIFY2(firstText(r).startsWith(error), qPrintable(firstText(r)));
}

// Checks the reported box twice: it must contain the area ImageMagick finds, and it must lie close
// to the area that follows from the two window positions.
void TestMcpCaptureTools::compareAgainstImageMagick()
{
    // Two screenshots around a window move, stored as the bridge would.
    const QRect area(0, 0, 1200, 800);
    const QJsonObject regionArgs{{"x", area.x()}, {"y", area.y()}, {"w", area.width()}, {"h", area.height()}};
    QWidget box;
    box.setWindowFlag(Qt::FramelessWindowHint);
    box.setStyleSheet(QStringLiteral("background: #20c040;"));
    // Stands to the right of the pattern window, which ends at x = 739, in the first place and in
    // the second, so the blocks do not change between the two shots.
    box.setGeometry(820, 500, 150, 90);
    box.show();
    QVERIFY(test::waitExposed(&box));
    QVERIFY(waitOnScreen(&box));
    const QImage first = imageOf(call("screenshot_region", regionArgs));
    box.move(860, 540);
    QTRY_COMPARE_WITH_TIMEOUT(box.pos(), QPoint(860, 540), test::windowWaitMs());
    // The new position alone is not enough: the second shot must be taken after the box has been
    // painted there.
    QVERIFY(waitOnScreen(&box));
    const QImage second = imageOf(call("screenshot_region", regionArgs));
    QVERIFY(!first.isNull() && !second.isNull());
    // PNG bytes under a ".jpg" name: the format comes from the content.
    const qint64 a = storeShot(first);
    const qint64 b = storeShot(second, "PNG", QStringLiteral("jpg"));
    const QString text = firstText(call("compare_screenshots", QJsonObject{{"before_id", a}, {"after_id", b}}));
    static const QRegularExpression boxRe(QStringLiteral("Changed region \\(x=(\\d+),y=(\\d+) (\\d+)x(\\d+)\\)"));
    const QRegularExpressionMatch m = boxRe.match(text);
    QVERIFY2(m.hasMatch(), qPrintable(text));
    const QRect ours(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(), m.captured(4).toInt());

    const QString fa = saveTemp(first, QStringLiteral("before.png"));
    const QString fb = saveTemp(second, QStringLiteral("after.png"));
    // Takes the difference of the two pictures, turns small differences black and trims the black
    // border, so the printed geometry is the changed area. Ten percent of 255 is 25.5, close to
    // the tool's own limit. The two rules are not the same, so the tool's box only has to contain
    // this one.
    const QString info = run(QStringLiteral("convert"),
                             {fa, fb, QStringLiteral("-compose"), QStringLiteral("difference"),
                              QStringLiteral("-composite"), QStringLiteral("-threshold"), QStringLiteral("10%"),
                              QStringLiteral("-trim"), QStringLiteral("info:-")});
    // The info line gives the trimmed size first, then the canvas size, then the offset. That is
    // why the rectangle below is built from groups 3 and 4 before 1 and 2.
    static const QRegularExpression trimRe(QStringLiteral(" (\\d+)x(\\d+) \\d+x\\d+\\+(\\d+)\\+(\\d+) "));
    const QRegularExpressionMatch t = trimRe.match(info);
    QVERIFY2(t.hasMatch(), qPrintable(info));
    const QRect theirs(t.captured(3).toInt(), t.captured(4).toInt(), t.captured(1).toInt(), t.captured(2).toInt());
    QVERIFY2(ours.contains(theirs), qPrintable(text + QStringLiteral(" vs ") + info));
    // Roughly the union of the box's two places.
    QVERIFY2(ours.contains(QRect(822, 502, 186, 126)) && QRect(810, 490, 210, 150).contains(ours),
             qPrintable(text));
    QVERIFY(firstText(call("compare_screenshots", QJsonObject{{"before_id", b}, {"after_id", b}}))
                .endsWith(QStringLiteral("IDENTICAL \u2014 no visible change between the two shots.")));
}

// The unchanged column says whether the picture must still be plain white. Arrows and lines
// without length are counted although they leave no ink, whereas rectangles and ellipses without
// an area are left out, as the rows of annotateRefused show.
void TestMcpCaptureTools::annotateCounts_data()
{
    QTest::addColumn<QByteArray>("annotations");
    QTest::addColumn<QString>("counts");
    QTest::addColumn<bool>("unchanged");
    QTest::newRow("degenerate arrow and line count, draw nothing")
        << QByteArray(R"([{"type":"arrow","x":50,"y":50},{"type":"line","x":60,"y":60,"w":0,"h":0}])")
        << "0 rect / 0 ellipse / 1 arrow / 1 line / 0 highlight / 0 text" << true;
    // For arrows and lines w and h are a direction, so negative values are valid: the arrow runs
    // from (10, 100) to (60, 80), the line from (120, 100) to (70, 130).
    QTest::newRow("one of each")
        << QByteArray(R"([{"type":"rect","x":10,"y":10,"w":40,"h":30},{"type":"ellipse","x":60,"y":10,"w":40,"h":30},)"
                      R"({"type":"arrow","x":10,"y":100,"w":50,"h":-20},{"type":"line","x":120,"y":100,"w":-50,"h":30},)"
                      R"({"type":"highlight","x":10,"y":140,"w":100},{"type":"text","x":110,"y":50,"text":"Hi"}])")
        << "1 rect / 1 ellipse / 1 arrow / 1 line / 1 highlight / 1 text" << false;
}

void TestMcpCaptureTools::annotateCounts()
{
    QFETCH(QByteArray, annotations);
    QFETCH(QString, counts);
    QFETCH(bool, unchanged);
    QJsonObject args{{"id", m_white}};
    if (!annotations.isEmpty()) {
        const QJsonDocument doc = QJsonDocument::fromJson(annotations);
        args.insert(QStringLiteral("annotations"), doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object()));
    }
    // Drops what earlier calls logged, so the count at the end concerns this call alone.
    g_messages.clear();
    const QJsonObject r = call("annotate_image", args);
    QVERIFY(!isError(r));
    QCOMPARE(r.value("content").toArray().size(), 2);
    QCOMPARE(lastText(r), QStringLiteral("Annotated shot id=%1 · ").arg(m_white) + counts);
    const QImage image = imageOf(r);
    QCOMPARE(image.size(), QSize(200, 160));
    QCOMPARE(image.convertToFormat(QImage::Format_ARGB32) == solidImage(200, 160, 0xFFFFFFFF), unchanged);
    // Derives the expected log text from the counts. Removing the lower-case letters and slashes
    // from "0 rect / 0 ellipse / 1 arrow / 1 line / 0 highlight / 0 text" and joining the blanks
    // leaves "0 0 1 1 0 0".
    QString numbers = counts;
    numbers.remove(QRegularExpression(QStringLiteral("[a-z/]"))).replace(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral(" "));
    QCOMPARE(countMessages(QStringLiteral("MCP annotate_image · id = %1 · applied rect/ellipse/arrow/line/highlight/text = %2")
                               .arg(m_white)
                               .arg(numbers.trimmed())),
             1);
}

// Marks that cannot be drawn get an error, and no picture: the stored shot
// again would be saved once more as a new one.
void TestMcpCaptureTools::annotateRefused_data()
{
    QTest::addColumn<QByteArray>("annotations");
    QTest::addColumn<QString>("error");
    const QString invalid = QStringLiteral("Invalid arguments for annotate_image: ");
    // The %1 is filled with the id of the white shot in annotateRefused. The argument errors have
    // no such mark and pass through arg() with their text unchanged.
    const QString nothing = QStringLiteral("Nothing was drawn on shot id=%1, so no new picture was made");
    // An empty byte array makes annotateRefused leave the key out altogether, which differs from
    // passing an empty list.
    QTest::newRow("missing list") << QByteArray() << invalid + "\"annotations\" is required (an array)";
    QTest::newRow("not an array") << QByteArray(R"({"type":"rect"})")
                                  << invalid + "\"annotations\" must be an array, got an object";
    QTest::newRow("empty list") << QByteArray("[]") << invalid + "\"annotations\" must hold at least 1 item(s), got 0";
    // The index in the message counts from 0, so the faulty second item is annotations[1]. The
    // valid rectangle before it does not save the call.
    QTest::newRow("an item no object") << QByteArray(R"([{"type":"rect","x":1,"y":1,"w":9,"h":9},"rect"])")
                                       << invalid + "\"annotations[1]\" must be an object, got the string \"rect\"";
    QTest::newRow("an item without a place") << QByteArray(R"([{"type":"rect","w":9,"h":9}])")
                                             << invalid + "\"annotations[0].x\" is required (an integer)";
    QTest::newRow("an unknown kind") << QByteArray(R"([{"type":"star","x":1,"y":1}])")
                                     << invalid + "\"annotations[0].type\" must be one of \"rect\", \"ellipse\"";
    QTest::newRow("a colour no string") << QByteArray(R"([{"type":"line","x":1,"y":1,"w":9,"color":42}])")
                                        << invalid + "\"annotations[0].color\" must be a string, got the number 42";
    // These marks satisfy the schema but have no area. They are passed over, and since nothing is
    // left to draw the whole call becomes an error.
    QTest::newRow("rect w 0, negative h, ellipse w 0")
        << QByteArray(R"([{"type":"rect","x":5,"y":5,"w":0,"h":9},{"type":"rect","x":5,"y":5,"w":9,"h":-3},)"
                      R"({"type":"ellipse","x":5,"y":5,"w":0,"h":9},{"type":"ellipse","x":5,"y":5,"w":-4,"h":-4}])")
        << nothing;
    QTest::newRow("text without text") << QByteArray(R"([{"type":"text","x":1,"y":1},{"type":"text","x":1,"y":1,"text":""}])")
                                       << nothing;
}

void TestMcpCaptureTools::annotateRefused()
{
    QFETCH(QByteArray, annotations);
    QFETCH(QString, error);
    QJsonObject args{{"id", m_white}};
    if (!annotations.isEmpty()) {
        const QJsonDocument doc = QJsonDocument::fromJson(annotations);
        args.insert(QStringLiteral("annotations"), doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object()));
    }
    // Taken before the call, so that the comparison at the end shows that a refused request adds
    // no shot to the history.
    const int count = StorageService::instance().totalCount();
    const QJsonObject r = call("annotate_image", args);
    QVERIFY(isError(r));
    QVERIFY2(firstText(r).startsWith(error.arg(m_white)), qPrintable(firstText(r)));
    QVERIFY(imageOf(r).isNull());
    QCOMPARE(StorageService::instance().totalCount(), count);
}

void TestMcpCaptureTools::annotateMarks()
{
    // One mark of each kind, then read back where each was asked for.
    const QJsonArray marks = QJsonDocument::fromJson(QByteArray(
        R"([{"type":"rect","x":10,"y":10,"w":40,"h":30,"color":"#0000FF"},)"
        R"({"type":"ellipse","x":60,"y":10,"w":40,"h":30,"color":"#00FF00","thickness":4},)"
        R"({"type":"arrow","x":10,"y":100,"w":60,"h":0,"color":"#FF00FF"},)"
        R"({"type":"line","x":120,"y":70,"w":0,"h":60,"color":"#000000","thickness":5},)"
        R"({"type":"highlight","x":10,"y":140,"w":100,"h":0},)"
        R"({"type":"text","x":140,"y":10,"text":"Hi","fontPx":30,"color":"black"}])")).array();
    const QJsonObject r = call("annotate_image", QJsonObject{{"id", m_white}, {"annotations", marks}});
    QVERIFY(!isError(r));
    const QImage image = imageOf(r).convertToFormat(QImage::Format_RGB32);
    // The picture is in RGB32 by now, so the file holds plain colours and ImageMagick's reading is
    // not affected by alpha.
    const QString file = saveTemp(image, QStringLiteral("marks.png"));
    QCOMPARE(run(QStringLiteral("identify"), {QStringLiteral("-format"), QStringLiteral("%wx%h"), file}),
             QStringLiteral("200x160"));
    // Rectangle outline on its left edge, inside stays white.
    QCOMPARE(magickPixel(file, 10, 25), QStringLiteral("0,0,255"));
    QCOMPARE(magickPixel(file, 30, 25), QStringLiteral("255,255,255"));
    // Ellipse: leftmost point of its outline, not its centre.
    QCOMPARE(image.pixel(61, 25), qRgb(0, 255, 0));
    QCOMPARE(image.pixel(80, 25), qRgb(255, 255, 255));
    // Arrow shaft and its head, tip at (70, 100).
    QCOMPARE(image.pixel(30, 100), qRgb(255, 0, 255));
    QCOMPARE(image.pixel(63, 102), qRgb(255, 0, 255));
    QCOMPARE(image.pixel(30, 104), qRgb(255, 255, 255));
    // Line of width 5 down x = 120.
    QCOMPARE(image.pixel(120, 100), qRgb(0, 0, 0));
    // Five pixels centred on x = 120 reach about two to either side, so x = 126 must still be
    // white.
    QCOMPARE(image.pixel(126, 100), qRgb(255, 255, 255));
    // Highlight: yellow multiplied at alpha 120 onto white.
    const QColor h = image.pixelColor(60, 140);
    // The yellow is (255, 235, 59). At alpha 120 over white, green becomes 255 - 20 * 120 / 255,
    // about 246, and blue 255 - 196 * 120 / 255, about 163. The small tolerances allow for
    // rounding in the blend.
    QVERIFY2(h.red() == 255 && qAbs(h.green() - 246) <= 2 && qAbs(h.blue() - 163) <= 3, qPrintable(h.name()));
    // Text ink somewhere inside its line box.
    bool ink = false;
    for (int y = 10; y < 45 && !ink; ++y) {
        for (int x = 140; x < 200 && !ink; ++x)
            ink = qGray(image.pixel(x, y)) < 80;
    }
    QVERIFY(ink);
}

// A colour that cannot be parsed and one that is not given end in the same default red (255, 59,
// 48). Neither is an error, unlike a colour that is not a string, which annotateRefused covers.
void TestMcpCaptureTools::annotateColours_data()
{
    QTest::addColumn<QJsonValue>("color");
    QTest::addColumn<QRgb>("expected");
    QTest::newRow("three hex digits") << QJsonValue("#00F") << qRgb(0, 0, 255);
    QTest::newRow("six hex digits") << QJsonValue("#12AB34") << qRgb(0x12, 0xAB, 0x34);
    // The SVG keyword means (0, 128, 0), not the full green (0, 255, 0) that Qt::green stands for.
    QTest::newRow("SVG keyword") << QJsonValue("green") << qRgb(0, 128, 0);
    QTest::newRow("unparsable") << QJsonValue("nonsense") << qRgb(0xFF, 0x3B, 0x30);
    QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << qRgb(0xFF, 0x3B, 0x30);
}

void TestMcpCaptureTools::annotateColours()
{
    QFETCH(QJsonValue, color);
    QFETCH(QRgb, expected);
    QJsonObject item{{"type", "line"}, {"x", 20}, {"y", 80}, {"w", 150}, {"h", 0}, {"thickness", 6}};
    // An undefined value stands for "no colour given", so the key is left out and the tool's
    // default applies.
    if (!color.isUndefined())
        item.insert(QStringLiteral("color"), color);
    const QJsonObject r = call("annotate_image", QJsonObject{{"id", m_white}, {"annotations", QJsonArray{item}}});
    // Setting the alpha byte makes the comparison one of colour only, whatever format the picture
    // came back in.
    QCOMPARE(imageOf(r).pixel(90, 80) | 0xFF000000, expected);
}

// halfWidth is the distance from the stroke's centre line to its edge: 8 for a stroke 16 pixels
// wide, 4 for one of 8 pixels with thickness 2. Without a colour the ink is yellow, but an
// unparsable colour gives the red of the other marks, not the yellow.
void TestMcpCaptureTools::annotateHighlightWidth_data()
{
    QTest::addColumn<QJsonObject>("extra");
    QTest::addColumn<int>("halfWidth");
    QTest::addColumn<QRgb>("ink");
    QTest::newRow("defaults") << QJsonObject() << 8 << qRgb(0xFF, 0xEB, 0x3B);
    QTest::newRow("thickness 2") << QJsonObject{{"thickness", 2}} << 4 << qRgb(0xFF, 0xEB, 0x3B);
    QTest::newRow("unparsable colour") << QJsonObject{{"color", "nope"}} << 8 << qRgb(0xFF, 0x3B, 0x30);
}

void TestMcpCaptureTools::annotateHighlightWidth()
{
    QFETCH(QJsonObject, extra);
    QFETCH(int, halfWidth);
    QFETCH(QRgb, ink);
    QJsonObject item{{"type", "highlight"}, {"x", 20}, {"y", 80}, {"w", 150}, {"h", 0}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        item.insert(it.key(), it.value());
    const QImage image =
        imageOf(call("annotate_image", QJsonObject{{"id", m_white}, {"annotations", QJsonArray{item}}}))
            .convertToFormat(QImage::Format_RGB32);
    // Multiply at alpha 120 over white: 255 - (255 - c) * 120 / 255 per channel.
    auto tinted = [](int c) { return 255 - (255 - c) * 120 / 255; };
    const QColor centre = image.pixelColor(90, 80);
    QVERIFY2(qAbs(centre.red() - tinted(qRed(ink))) <= 2 && qAbs(centre.green() - tinted(qGreen(ink))) <= 2 &&
                 qAbs(centre.blue() - tinted(qBlue(ink))) <= 2,
             qPrintable(centre.name()));
    // Probes two pixels inside and two pixels outside the expected edge, which leaves room for a
    // softened border. With halfWidth 8 these are rows 86 and 90, with 4 they are rows 82 and 86,
    // so row 86 must be tinted in one case and white in the other.
    QVERIFY(image.pixel(90, 80 + halfWidth - 2) != qRgb(255, 255, 255));
    QCOMPARE(image.pixel(90, 80 + halfWidth + 2), qRgb(255, 255, 255));
}

void TestMcpCaptureTools::annotateText()
{
    // Draws one black text mark on the white shot and returns the picture. Keys in extra replace
    // those of the base item, so a caller can change even the text itself.
    auto ink = [this](const QJsonObject& extra) {
        QJsonObject item{{"type", "text"}, {"x", 10}, {"y", 20}, {"text", "Hg"}, {"color", "#000"}};
        for (auto it = extra.begin(); it != extra.end(); ++it)
            item.insert(it.key(), it.value());
        const QImage image =
            imageOf(call("annotate_image", QJsonObject{{"id", m_white}, {"annotations", QJsonArray{item}}}))
                .convertToFormat(QImage::Format_RGB32);
        return image;
    };
    // Finds the smallest rectangle around the dark pixels. It starts as a null rectangle, which
    // united() ignores, so the first dark pixel alone defines it; with no ink it stays invalid.
    // The limit of 160 skips the faint outer pixels of smoothed glyphs.
    auto inkBox = [](const QImage& image) {
        QRect box;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (qGray(image.pixel(x, y)) < 160)
                    box = box.united(QRect(x, y, 1, 1));
            }
        }
        return box;
    };
    const QImage plain = ink({});
    // The weight follows the tool's own width, never "thickness".
    QCOMPARE(ink({{"thickness", 10}}), plain);
    const QImage big = ink({{"fontPx", 40}});
    const QRect small = inkBox(plain);
    const QRect large = inkBox(big);
    QVERIFY(small.isValid() && large.isValid());
    // Compares the two heights with each other and not with fixed numbers, since the exact ink
    // height depends on the font in use.
    QVERIFY2(large.height() > small.height() * 3 / 2, qPrintable(QStringLiteral("%1 vs %2").arg(large.height()).arg(small.height())));
    // Top-left at (x, y): ink starts at or just right of / below it.
    QVERIFY(large.left() >= 10 && large.left() < 16);
    QVERIFY(large.top() >= 20 && large.top() < 30);
    // The baseline is one ascent below y: H's foot sits there.
    QFont font(QStringLiteral("Segoe UI"));
    // The same pixel size as in the marks below, so that the ascent measured here is comparable
    // with the drawn text.
    font.setPixelSize(40);
    const int baseline = 20 + QFontMetrics(font).ascent();
    // An H has no part below the baseline, unlike the g in "Hg", so its lowest ink row is the one
    // just above it. bottom() is that row itself, hence the + 1. One pixel of deviation is allowed
    // for rounding.
    QVERIFY2(qAbs(inkBox(ink({{"fontPx", 40}, {"text", "H"}})).bottom() + 1 - baseline) <= 1,
             qPrintable(QString::number(baseline)));
}

void TestMcpCaptureTools::annotateExtremeValues()
{
    // Sizes far past any image: clamped widths and font sizes, end points
    // without overflow; the call comes back with every mark counted.
    const QJsonArray marks = QJsonDocument::fromJson(QByteArray(
        R"([{"type":"rect","x":-2147483648,"y":-2147483648,"w":2147483647,"h":2147483647,"thickness":2147483647},)"
        R"({"type":"ellipse","x":2147483647,"y":2147483647,"w":2147483647,"h":2147483647,"thickness":2000000000},)"
        R"({"type":"arrow","x":100,"y":80,"w":2147483647,"h":-2147483648,"thickness":2147483647},)"
        R"({"type":"line","x":0,"y":0,"w":2147483647,"h":2147483647,"thickness":-5},)"
        R"({"type":"highlight","x":0,"y":0,"w":2147483647,"h":1,"thickness":2147483647},)"
        R"({"type":"text","x":0,"y":0,"text":"big","fontPx":2147483647,"thickness":2147483647},)"
        R"({"type":"text","x":0,"y":0,"text":"tiny","fontPx":-4}])")).array();
    const QJsonObject r = call("annotate_image", QJsonObject{{"id", m_white}, {"annotations", marks}});
    QVERIFY(!isError(r));
    // The ellipse placed beyond any pixel of the shot and the text with a negative font size are
    // counted like the others. An arrow's end point of 100 + 2147483647 no longer fits a 32-bit
    // int, yet the call must still return a picture of the shot's own size.
    QCOMPARE(lastText(r), QStringLiteral("Annotated shot id=%1 · 1 rect / 1 ellipse / 1 arrow / 1 line / 1 highlight / 2 text")
                              .arg(m_white));
    QCOMPARE(imageOf(r).size(), QSize(200, 160));
}

// Draws a valid mark, then checks that no shot was added and that the stored file still has the
// same hash: the annotated picture exists only in the answer.
void TestMcpCaptureTools::annotateChangesNoHistory()
{
    const QString path = StorageService::instance().findShot(m_white).path;
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray before = QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
    f.close();
    const int count = StorageService::instance().totalCount();
    const QJsonObject r = call("annotate_image",
                               QJsonObject{{"id", m_white},
                                           {"annotations", QJsonArray{QJsonObject{
                                                               {"type", "rect"}, {"x", 0}, {"y", 0}, {"w", 50}, {"h", 50}}}}});
    QVERIFY(!isError(r));
    QCOMPARE(StorageService::instance().totalCount(), count);
    // The file was closed before the call and is opened again here, so the second hash covers what
    // is on the disk after it.
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256), before);
}

void TestMcpCaptureTools::twoMonitorsWithGap()
{
    // Two monitors on the one X screen, 160 pixels apart; the root window
    // still has pixels in the gap, which no monitor shows.
    int rc = -1;
    const QString version = run(QStringLiteral("xrandr"), {QStringLiteral("--version")}, &rc);
    QVERIFY2(rc == 0, qPrintable(QStringLiteral("xrandr is needed (x11-xserver-utils): ") + version));
    // The pattern window will span the gap.
    m_window.move(850, 150);
    QTRY_COMPARE_WITH_TIMEOUT(m_window.pos(), QPoint(850, 150), test::windowWaitMs());
    // The child grabs whatever the X server holds, so the blocks must be painted in their new
    // place before it starts.
    QVERIFY(waitOnScreen(&m_window));
    QString noOutput;
    const QString monitors = splitMonitorsWithGap(QStringLiteral("Tx"), &noOutput);
    QVERIFY2(!monitors.isEmpty(), qPrintable(noOutput));
    QVERIFY2(monitors.startsWith(QStringLiteral("Monitors: 2")), qPrintable(monitors));

    // Columns 900 to 1199 take in the end of the left monitor, the whole gap from 960 to 1119 and
    // the start of the right monitor. The pattern window, now at x 850 to 1489 and y 150 to 549,
    // lies behind the entire region.
    const ChildRun child = runChild(QRect(900, 200, 300, 100));
    QCOMPARE(child.rc, 0);
    QCOMPARE(child.image.size(), QSize(300, 100));
    // get_screen_info as xrandr lists the monitors.
    const QJsonArray screens = child.screenInfo.value(QStringLiteral("screens")).toArray();
    QCOMPARE(screens.size(), 2);
    QCOMPARE(reportedScreens(screens), listedMonitors(monitors));
    QCOMPARE(child.screenInfo.value(QStringLiteral("screenCount")).toInt(), 2);

    // Columns 0-59 of the image are the left monitor, 60-219 the gap
    // (black), 220-299 the right monitor: both as import sees the root.
    const QString mine = saveTemp(child.image, QStringLiteral("gap.png"));
    const QString theirs = QFileInfo(mine).absolutePath() + QStringLiteral("/gap-import.png");
    run(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), QStringLiteral("-crop"),
                                   QStringLiteral("300x100+900+200"), QStringLiteral("+repage"), theirs});
    // Both pictures are brought to RGB32, whose pixels read back with full alpha, so they can be
    // compared with each other and with qRgb() values directly.
    const QImage root = QImage(theirs).convertToFormat(QImage::Format_RGB32);
    const QImage got = child.image.convertToFormat(QImage::Format_RGB32);
    int gapNonBlack = 0;
    int rootGapNonBlack = 0;
    int monitorDiffers = 0;
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 300; ++x) {
            // In image columns the gap starts at 960 - 900 = 60 and ends before 1120 - 900 = 220.
            const bool gap = x >= 60 && x < 220;
            if (gap) {
                gapNonBlack += got.pixel(x, y) != qRgb(0, 0, 0);
                rootGapNonBlack += root.pixel(x, y) != qRgb(0, 0, 0);
            } else {
                monitorDiffers += got.pixel(x, y) != root.pixel(x, y);
            }
        }
    }
    QCOMPARE(gapNonBlack, 0);
    QVERIFY(rootGapNonBlack > 1000);  // the gap really had something to hide
    // Outside the gap the match must be exact, which also shows that the two monitors' parts were
    // put at the right offsets.
    QCOMPARE(monitorDiffers, 0);
    // A region wholly inside the gap is still inside the desktop's bounds:
    // black, not an error.
    const ChildRun inGap = runChild(QRect(1000, 300, 50, 50));
    QCOMPARE(inGap.rc, 0);
    // The lambda is called on the spot to build the expected picture, a 50x50 image filled with
    // black.
    QCOMPARE(inGap.image.convertToFormat(QImage::Format_RGB32), [] {
        QImage black(50, 50, QImage::Format_RGB32);
        black.fill(Qt::black);
        return black;
    }());
}

// One executable serves two purposes: the test suite, and the child process that runChild starts.
TESSARY_TEST_ENTRY(argc, argv)
{
    // Seven arguments are the program name, the flag, four numbers and the output path. The check
    // comes first because Qt Test would not know the flag, and because regionChild creates its own
    // QApplication, of which a process may have only one.
    if (argc >= 7 && qstrcmp(argv[1], "--region-child") == 0)
        return regionChild(argc, argv);
    tessary::test::isolateUserFolders();
    QApplication app(argc, argv);
    // Makes Qt assume 96 dots per inch whatever the X server reports, so fonts sized in points
    // come out the same on different machines.
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestMcpCaptureTools tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_mcpcapturetools.moc"
