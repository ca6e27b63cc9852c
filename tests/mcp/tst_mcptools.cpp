// The shared tool helpers: result builders, argument readers, the image item
// as Python's base64, pngcheck and ImageMagick read it, closest names,
// file-dialog titles, points and target windows over a made-up desktop,
// dialog buttons over made-up elements, and action descriptions.
#include "mcp/actiondescription.h"
#include "mcp/mcptools_common.h"
#include "tests/mcp/mcptest.h"
#include "tests/support/english.h"
#include "tests/support/testenv.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace tessary;
using namespace tessary::mcptest;

// Runs each helper against fixed inputs and compares whole results: JSON objects, full message
// texts, window handles, points. Where a test has a function of the same name ending in _data, Qt
// Test calls that first and then runs the test once per row. Windows come from m_desktop and
// dialog elements from a settable source, so nothing depends on what is really open on the
// machine. Both are shared between tests, and init() resets them before each row. The image test
// also starts python3, pngcheck and identify, which must be installed.
class TestMcpTools : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this slot by name before every test function and again before every data row,
    // so one row cannot inherit another's windows.
    void init();
    void resultBuilders();
    void refusalTest_data();
    void refusalTest();
    void argInt_data();
    void argInt();
    void argBool_data();
    void argBool();
    void schemaHelpers();
    void redactedTyping();
    void imageItemReadByRealPeers_data();
    void imageItemReadByRealPeers();
    void nullPixmapItem();
    void nearestNames_data();
    void nearestNames();
    void fileDialogTitles_data();
    void fileDialogTitles();
    void origins_data();
    void origins();
    void targetWindows_data();
    void targetWindows();
    void targetWindowOutputsUntouchedOnFailure();
    void dialogButtons_data();
    void dialogButtons();
    void dialogButtonsOnThisPlatform();
    void describeAction_data();
    void describeAction();
    void describeActionNeverShowsTypedText();
    // Qt Test pairs a test with its table by name, so the English test needs this slot. Forwarding
    // keeps one table for both languages: a row added to describeAction_data() is checked in both.
    void describeActionInEnglish_data() { describeAction_data(); }
    void describeActionInEnglish();

private:
    FakeDesktop m_desktop;
};

// Leaves no foreground window, no listed windows and no element source. Tests add what they need;
// the "no foreground" rows rely on this empty start.
void TestMcpTools::init()
{
    m_desktop = FakeDesktop();
    m_desktop.install();
    mcptools::setElementSource({});
}

void TestMcpTools::resultBuilders()
{
    const QJsonObject ok = mcptools::mcpOkText(QString());
    // A success carries no "isError" key at all, not even a false one, so the key list is compared
    // and not just the content.
    QCOMPARE(ok.keys(), QStringList{QStringLiteral("content")});
    QCOMPARE(ok.value("content").toArray().size(), 1);
    QCOMPARE(ok.value("content").toArray().first().toObject(),
             json(R"({"type":"text","text":""})"));

    const QJsonObject err = mcptools::mcpError(QStringLiteral("boom"));
    // Comparing whole objects also proves there is no "_denied" here. That key is what separates a
    // refusal from an ordinary error.
    QCOMPARE(err, json(R"({"content":[{"type":"text","text":"boom"}],"isError":true})"));

    const QJsonObject refused = mcptools::mcpRefused(QStringLiteral("no"));
    QCOMPARE(refused,
             json(R"({"content":[{"type":"text","text":"no"}],"isError":true,"_denied":true})"));

    // An empty name adds no key. Further down, an empty name also leaves an earlier one in place,
    // so only a later non-empty name replaces it: "First", then "Second", then "" gives "Second".
    QVERIFY(!mcptools::withActedElement(ok, QString()).contains("_actedElementName"));
    QJsonObject acted = mcptools::withActedElement(ok, QStringLiteral("First"));
    acted = mcptools::withActedElement(acted, QStringLiteral("Second"));
    QCOMPARE(acted.value("_actedElementName").toString(), QStringLiteral("Second"));
    QCOMPARE(QJsonObject(mcptools::withActedElement(acted, QString())).value("_actedElementName").toString(),
             QStringLiteral("Second"));
}

// The verdict rests on the text items in "content": one that starts with "Refused:" or "Yielded:"
// is enough, at any position. The prefix is matched exactly, so other case or a leading space
// fails.
void TestMcpTools::refusalTest_data()
{
    QTest::addColumn<QByteArray>("result");
    QTest::addColumn<bool>("refusal");
    QTest::newRow("second text item") << QByteArray(R"({"content":[{"type":"text","text":"x"},{"type":"text","text":"Refused: no"}],"isError":true})") << true;
    // No "isError" is set in this row, so the text alone must decide.
    QTest::newRow("yielded") << QByteArray(R"({"content":[{"type":"text","text":"Yielded: later"}]})") << true;
    QTest::newRow("lower case") << QByteArray(R"({"content":[{"type":"text","text":"refused: no"}]})") << false;
    QTest::newRow("space first") << QByteArray(R"({"content":[{"type":"text","text":" Refused: no"}]})") << false;
    // Items that are not text objects are passed over: an image, and a bare string that would
    // match if it were read as text.
    QTest::newRow("image skipped") << QByteArray(R"({"content":[{"type":"image","data":"","mimeType":"image/png"},"Refused: not an object"]})") << false;
    QTest::newRow("no content array") << QByteArray(R"({"content":"Refused: x"})") << false;
    // The "_denied" flag is not consulted; with no text there is nothing to recognise.
    QTest::newRow("_denied alone") << QByteArray(R"({"content":[],"_denied":true})") << false;
}

void TestMcpTools::refusalTest()
{
    QFETCH(QByteArray, result);
    QFETCH(bool, refusal);
    QCOMPARE(mcptools::looksLikeRefusal(QJsonDocument::fromJson(result).object()), refusal);
}

// Values are raw JSON, so a row that means a string carries its own quotes. -99 is the default
// passed in by argInt() and stands for "not accepted"; no row may use it as a real value.
void TestMcpTools::argInt_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<int>("expected");
    QTest::newRow("spaced string") << QByteArray(R"(" 42 ")") << 42;
    // A number is accepted when it has no fractional part: 3.0 gives 3, while 3.5 below gives the
    // default and is not rounded.
    QTest::newRow("3.0") << QByteArray("3.0") << 3;
    QTest::newRow("2.0") << QByteArray("2") << 2;
    QTest::newRow("3.5") << QByteArray("3.5") << -99;
    QTest::newRow("string 3.5") << QByteArray(R"("3.5")") << -99;
    // Strings must be plain decimal digits with an optional sign. Exponents, hex prefixes, inner
    // spaces and trailing letters all lead to the default, not to a partly read number.
    QTest::newRow("1e3") << QByteArray(R"("1e3")") << -99;
    QTest::newRow("0x10") << QByteArray(R"("0x10")") << -99;
    QTest::newRow("inner space") << QByteArray(R"("4 2")") << -99;
    QTest::newRow("12abc") << QByteArray(R"("12abc")") << -99;
    // One past INT_MAX (2147483647). Both the string and the number form must give the default and
    // not wrap round to a negative value.
    QTest::newRow("2147483648") << QByteArray(R"("2147483648")") << -99;
    QTest::newRow("number 2147483648") << QByteArray("2147483648") << -99;
    // The lowest int is still in range, so a reader that parsed the digits first and negated
    // afterwards would overflow here.
    QTest::newRow("-2147483648") << QByteArray(R"("-2147483648")") << INT_MIN;
    QTest::newRow("-7") << QByteArray(R"("-7")") << -7;
    QTest::newRow("+7") << QByteArray(R"("+7")") << 7;
    QTest::newRow("sign only") << QByteArray(R"("-")") << -99;
    // These are digits in Unicode, but only ASCII digits count.
    QTest::newRow("arabic-indic digits") << QByteArray(R"("٤٢")") << -99;
    QTest::newRow("true") << QByteArray("true") << -99;
    QTest::newRow("null") << QByteArray("null") << -99;
    QTest::newRow("array") << QByteArray("[1]") << -99;
    QTest::newRow("object") << QByteArray(R"({"a":1})") << -99;
}

void TestMcpTools::argInt()
{
    QFETCH(QByteArray, value);
    QFETCH(int, expected);
    const QJsonObject args = QJsonDocument::fromJson("{\"k\":" + value + "}").object();
    // If a row's value were malformed JSON, the document would be null and the arguments empty.
    // Rows that expect the default would then pass without testing anything.
    QVERIFY(args.contains("k"));
    QCOMPARE(mcptools::argInt(args, QStringLiteral("k"), -99), expected);
    // A missing key gives the same default as an unusable value.
    QCOMPARE(mcptools::argInt(QJsonObject(), QStringLiteral("k"), -99), -99);
}

// Three outcomes are needed, so the expected column is an int. Strings are matched without regard
// to case or outer spaces; unknown words such as "on" give the default, not false.
void TestMcpTools::argBool_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<int>("expected");  // 1 true, 0 false, -1 the default
    QTest::newRow("TRUE") << QByteArray(R"("TRUE")") << 1;
    QTest::newRow("spaced Yes") << QByteArray(R"("  Yes ")") << 1;
    QTest::newRow("string 1") << QByteArray(R"("1")") << 1;
    QTest::newRow("No") << QByteArray(R"("No")") << 0;
    QTest::newRow("string 0") << QByteArray(R"("0")") << 0;
    QTest::newRow("on") << QByteArray(R"("on")") << -1;
    QTest::newRow("empty") << QByteArray(R"("")") << -1;
    QTest::newRow("null") << QByteArray("null") << -1;
    // A whole number other than zero is true, negative ones included.
    QTest::newRow("2") << QByteArray("2") << 1;
    QTest::newRow("-1") << QByteArray("-1") << 1;
    QTest::newRow("0") << QByteArray("0") << 0;
    // A fraction, or a number too large for an int such as 1e12, is false whatever the default is.
    // That differs from argInt(), where such values give the default.
    QTest::newRow("0.5") << QByteArray("0.5") << 0;
    QTest::newRow("2.5") << QByteArray("2.5") << 0;
    QTest::newRow("huge") << QByteArray("1e12") << 0;
    QTest::newRow("json false") << QByteArray("false") << 0;
    QTest::newRow("array") << QByteArray("[true]") << -1;
}

void TestMcpTools::argBool()
{
    QFETCH(QByteArray, value);
    QFETCH(int, expected);
    const QJsonObject args = QJsonDocument::fromJson("{\"k\":" + value + "}").object();
    QVERIFY(args.contains("k"));
    // Asked with both defaults, so "the default" is told apart from a value.
    const bool withTrue = mcptools::argBool(args, QStringLiteral("k"), true);
    const bool withFalse = mcptools::argBool(args, QStringLiteral("k"), false);
    // With -1 expected, the answer has to follow the default: true when asked with true, false
    // when asked with false. For 0 and 1 both calls must agree.
    if (expected < 0) {
        QVERIFY(withTrue);
        QVERIFY(!withFalse);
    } else {
        QCOMPARE(withTrue, expected == 1);
        QCOMPARE(withFalse, expected == 1);
    }
}

void TestMcpTools::schemaHelpers()
{
    const QJsonObject schema = mcptools::schemaNoProps();
    QCOMPARE(schema, json(R"({"type":"object","properties":{}})"));
    // A schema without properties must leave "required" out altogether, not give it as an empty
    // list.
    QVERIFY(!schema.contains("required"));
    // "type" is given twice on purpose: the later value wins, so the result says "number" and not
    // "integer".
    const QJsonObject o = mcptools::objType({{"type", QStringLiteral("integer")},
                                             {"default", 3},
                                             {"type", QStringLiteral("number")}});
    QCOMPARE(o, json(R"({"type":"number","default":3})"));
}

// Typed text is replaced by its length, counted in UTF-16 units and not in characters.
void TestMcpTools::redactedTyping()
{
    QCOMPARE(mcptools::redactedTyping(QString()), QStringLiteral("0 字"));
    // These four UTF-8 bytes are a single emoji, which QString stores as a surrogate pair, hence
    // 2.
    QCOMPARE(mcptools::redactedTyping(QString::fromUtf8("\xF0\x9F\x98\x80")), QStringLiteral("2 字"));
    QCOMPARE(mcptools::redactedTyping(QString(30, QLatin1Char('x'))), QStringLiteral("30 字"));
}

// The image sent is measured in logical pixels: physical size divided by the device pixel ratio,
// then rounded. At 1.5, 101 / 1.5 = 67.3 gives 67 and 51 / 1.5 = 34.
void TestMcpTools::imageItemReadByRealPeers_data()
{
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    QTest::addColumn<qreal>("ratio");
    QTest::addColumn<QSize>("sent");
    QTest::newRow("101x51 at 1.5") << 101 << 51 << 1.5 << QSize(67, 34);
    QTest::newRow("101x51 at 1") << 101 << 51 << 1.0 << QSize(101, 51);
    // A ratio below 1 must not enlarge the picture: 101 / 0.5 would be 202, yet 101x51 is sent.
    QTest::newRow("101x51 at 0.5") << 101 << 51 << 0.5 << QSize(101, 51);
    QTest::newRow("400x200 at 2") << 400 << 200 << 2.0 << QSize(200, 100);
    // 5 / 2 = 2.5 and 3 / 2 = 1.5: halves go away from zero.
    QTest::newRow("5x3 at 2") << 5 << 3 << 2.0 << QSize(3, 2);
}

// Writes the item's base64 to a file, has Python decode it to a PNG, and lets two independent
// programs judge that PNG. Reading it back with Qt would not show that other software accepts it.
void TestMcpTools::imageItemReadByRealPeers()
{
    QFETCH(int, w);
    QFETCH(int, h);
    QFETCH(qreal, ratio);
    QFETCH(QSize, sent);
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(QColor(30, 120, 200));
    // The temporary painter is destroyed at the end of this statement, so painting has finished
    // before the image is turned into a pixmap. A named painter would still be active on the image
    // at that point.
    QPainter(&image).fillRect(0, 0, w / 2, h, QColor(250, 10, 10));
    QPixmap pixmap = QPixmap::fromImage(image);
    pixmap.setDevicePixelRatio(ratio);

    const QJsonObject item = mcptools::pixmapToImageContent(pixmap);
    QCOMPARE(item.value("type").toString(), QStringLiteral("image"));
    QCOMPARE(item.value("mimeType").toString(), QStringLiteral("image/png"));
    const QString data = item.value("data").toString();
    // Base64 is often wrapped into lines; here it must be one unbroken run.
    QVERIFY(!data.contains(QLatin1Char('\n')));
    QCOMPARE(pixmap.devicePixelRatio(), ratio);  // the caller's pixmap is untouched

    QTemporaryDir dir;
    const QString b64 = dir.filePath("item.b64");
    const QString png = dir.filePath("item.png");
    QFile f(b64);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(data.toLatin1());
    // Closing flushes the buffered text to disk. Without it the Python process could read a short
    // or empty file.
    f.close();
    QByteArray err;
    // validate=True makes Python raise an error on any character outside the base64 alphabet
    // instead of skipping it. The raised error ends the process with a non-zero exit code, which
    // fails the comparison with 0.
    QCOMPARE(test::runProgram(QStringLiteral("python3"),
                              {QStringLiteral("-c"),
                               QStringLiteral("import base64,sys\n"
                                              "raw = open(sys.argv[1], 'rb').read()\n"
                                              "open(sys.argv[2], 'wb').write(base64.b64decode(raw, validate=True))\n"),
                               b64, png},
                              nullptr, &err),
             0);
    QByteArray out;
    // pngcheck verifies the PNG structure and chunk checksums, so a truncated or damaged stream is
    // caught even where a tolerant reader would still open it.
    QCOMPARE(test::runProgram(QStringLiteral("pngcheck"), {png}, &out, &err), 0);
    QVERIFY2(out.startsWith("OK"), out.constData());
    QCOMPARE(test::runProgram(QStringLiteral("identify"), {QStringLiteral("-format"), QStringLiteral("%w %h"), png}, &out),
             0);
    // For the first row identify has to print "67 34". This checks the size stored in the PNG
    // itself, not the one Qt reports for the pixmap.
    QCOMPARE(QString::fromLatin1(out).trimmed(), QStringLiteral("%1 %2").arg(sent.width()).arg(sent.height()));
}

// A null pixmap still gives a well-formed item with empty data, and the result around it is not
// marked as an error.
void TestMcpTools::nullPixmapItem()
{
    const QJsonObject item = mcptools::pixmapToImageContent(QPixmap());
    QCOMPARE(item, json(R"({"type":"image","data":"","mimeType":"image/png"})"));
    const QJsonObject ok = mcptools::mcpOkImage(QPixmap());
    QCOMPARE(ok.keys(), QStringList{QStringLiteral("content")});
}

// Candidates match by containment or by close spelling, and come back best first, trimmed, without
// duplicates and at most "max" of them.
void TestMcpTools::nearestNames_data()
{
    QTest::addColumn<QStringList>("candidates");
    QTest::addColumn<QString>("query");
    QTest::addColumn<int>("max");
    QTest::addColumn<QStringList>("expected");
    // "Settings" is one missing letter away from the query and comes before the looser "Setup",
    // although "Setup" is listed first. "Terminal" is too far off to appear.
    QTest::newRow("settngs") << QStringList{"Terminal", "Setup", "Settings"} << "settngs" << 3
                             << QStringList{"Settings", "Setup"};
    QTest::newRow("twice listed once") << QStringList{"Settings", " Settings ", "Settings"}
                                       << "settngs" << 3 << QStringList{"Settings"};
    QTest::newRow("max 0") << QStringList{"Settings"} << "settings" << 0 << QStringList{};
    // A query of only spaces must match nothing; an empty string is contained in every name and
    // would otherwise match them all.
    QTest::newRow("blank query") << QStringList{"Settings"} << "  " << 3 << QStringList{};
    // With spaces and case dropped the name reads "mycodeeditor", which contains "codeed". The
    // result keeps the original spelling.
    QTest::newRow("contains, spaces and case ignored")
        << QStringList{"My Code Editor", "Other"} << "codeed" << 3 << QStringList{"My Code Editor"};
    QTest::newRow("query contains candidate")
        << QStringList{"Files", "x"} << "Files - Home" << 3 << QStringList{"Files"};
    // Containment also works the other way round, as in the "Files" row above, but two letters
    // inside an eight-letter query are too little to count.
    QTest::newRow("short candidate inside a long query is no match")
        << QStringList{"ab"} << "abcdefgh" << 3 << QStringList{};
    // All three contain the query and rank equally, so list order decides and max 2 cuts off the
    // third, even though it equals the query exactly.
    QTest::newRow("stable among equals")
        << QStringList{"beta editor", "alpha editor", "editor"} << "editor" << 2
        << QStringList{"beta editor", "alpha editor"};
    // "y" is only one replacement away from "x", but for a single-letter query that would let
    // every one-letter name through.
    QTest::newRow("one-unit query matches only containment")
        << QStringList{"x-term", "y"} << "x" << 3 << QStringList{"x-term"};
}

void TestMcpTools::nearestNames()
{
    QFETCH(QStringList, candidates);
    QFETCH(QString, query);
    QFETCH(int, max);
    QFETCH(QStringList, expected);
    QCOMPARE(uia::nearestNames(candidates, query, max), expected);
}

// A title counts when, trimmed and in any case, it starts with a dialog word that is not directly
// followed by a letter or digit, and is at most 16 UTF-16 units long.
void TestMcpTools::fileDialogTitles_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("isDialog");
    QTest::newRow("Save As...") << "Save As..." << true;
    QTest::newRow("打开 -") << "打开 -" << true;
    QTest::newRow("save as, spaced") << "  save as  " << true;
    QTest::newRow("保存") << "保存" << true;
    // The dialog word runs on into a longer word here, so it is no match. The same goes for
    // "Save1" and for the Chinese title meaning "saved successfully" below.
    QTest::newRow("Opener") << "Opener" << false;
    QTest::newRow("Save1") << "Save1" << false;
    QTest::newRow("保存成功") << "保存成功" << false;
    QTest::newRow("long Save title") << "Save the whales!" << true;  // 16 units
    QTest::newRow("17 units Save") << "Save the whales!!" << false;
    QTest::newRow("empty") << "   " << false;
}

void TestMcpTools::fileDialogTitles()
{
    QFETCH(QString, title);
    QFETCH(bool, isDialog);
    QCOMPARE(mcptools::looksLikeFileDialogTitle(title), isDialog);
}

// Each row goes through both resolvers, because they differ on purpose-built inputs. With the
// foreground at (100, 50), window-relative 5,6 becomes 105,56, while desktop-relative 5,6 stays
// 5,6.
void TestMcpTools::origins_data()
{
    QTest::addColumn<QByteArray>("args");
    QTest::addColumn<QString>("defaultOrigin");
    QTest::addColumn<bool>("foreground");
    QTest::addColumn<QString>("offsetResult");  // resolveOrigin: "x,y" or the error
    QTest::addColumn<QString>("pointResult");   // resolveLogicalPoint: "x,y" or the error
    // The foreground window sits at (100, 50), 400x300.
    QTest::newRow("click, no origin") << QByteArray(R"({"x":5,"y":6})") << "desktop" << true << "5,6" << "5,6";
    QTest::newRow("element_from_point, no origin")
        << QByteArray(R"({"x":5,"y":6})") << "active_window" << true << "105,56" << "105,56";
    QTest::newRow("mixed case") << QByteArray(R"({"x":5,"y":6,"origin":"Active_Window"})") << "desktop" << true
                                << "105,56" << "105,56";
    QTest::newRow("window") << QByteArray(R"({"x":1,"y":1,"origin":"window"})") << "desktop" << true << "101,51"
                            << "101,51";
    // The two part ways on an unknown origin: resolveOrigin() leaves the point as it is, while
    // resolveLogicalPoint() treats it as window-relative and shifts it.
    QTest::newRow("screen") << QByteArray(R"({"x":5,"y":6,"origin":"screen"})") << "desktop" << true << "5,6"
                            << "105,56";
    // The origin is not trimmed, so " desktop" is just another unknown name and gives the same
    // split.
    QTest::newRow("spaced desktop") << QByteArray(R"({"x":5,"y":6,"origin":" desktop"})") << "desktop" << true
                                    << "5,6" << "105,56";
    // An origin that is not a string is ignored and the default origin applies, here
    // active_window.
    QTest::newRow("origin not a string") << QByteArray(R"({"x":5,"y":6,"origin":3})") << "active_window" << true
                                         << "105,56" << "105,56";
    QTest::newRow("no foreground")
        << QByteArray(R"({"x":5,"y":6,"origin":"active_window"})") << "desktop" << false
        << "origin=active_window but no foreground window available"
        << "origin=active_window but no foreground window";
    // The mere presence of "title_contains" makes resolveLogicalPoint() look for a target window,
    // and an empty title without hwnd names none. resolveOrigin() does not look at that key and
    // uses the foreground window.
    QTest::newRow("empty title_contains, no hwnd")
        << QByteArray(R"({"x":5,"y":6,"origin":"active_window","title_contains":""})") << "desktop" << true
        << "105,56"
        << "Provide either 'hwnd' (from list_visible_windows) or 'title_contains' (a substring of the window title).";
    // "editor" finds window 8 at (20, 30), so the point is 5 + 20, 6 + 30 = 25,36. resolveOrigin()
    // still measures from the foreground window.
    QTest::newRow("named window") << QByteArray(R"({"x":5,"y":6,"origin":"active_window","title_contains":"editor"})")
                                  << "desktop" << true << "105,56" << "25,36";
}

void TestMcpTools::origins()
{
    QFETCH(QByteArray, args);
    QFETCH(QString, defaultOrigin);
    QFETCH(bool, foreground);
    QFETCH(QString, offsetResult);
    QFETCH(QString, pointResult);
    // Without this assignment the foreground stays empty as init() left it. The window list below
    // is filled either way, so the failing row fails for lack of a foreground window and not for
    // lack of windows.
    if (foreground)
        m_desktop.foreground = window(7, QStringLiteral("Front"), QRect(100, 50, 400, 300));
    m_desktop.windows = {window(7, QStringLiteral("Front"), QRect(100, 50, 400, 300)),
                         window(8, QStringLiteral("My Editor"), QRect(20, 30, 200, 100))};
    const QJsonObject a = QJsonDocument::fromJson(args).object();

    // resolveOrigin() shifts x and y in place, so they have to be read from the arguments first.
    int x = mcptools::argInt(a, QStringLiteral("x"), 0);
    int y = mcptools::argInt(a, QStringLiteral("y"), 0);
    QString error;
    const bool offsetOk = mcptools::resolveOrigin(a, x, y, &error, defaultOrigin);
    QCOMPARE(offsetOk ? QStringLiteral("%1,%2").arg(x).arg(y) : error, offsetResult);

    // A value that no row expects, which shows below that a failed call leaves the caller's point
    // alone.
    QPoint p(-1, -1);
    error.clear();
    const bool pointOk = mcptools::resolveLogicalPoint(a, &p, &error, defaultOrigin);
    QCOMPARE(pointOk ? QStringLiteral("%1,%2").arg(p.x()).arg(p.y()) : error, pointResult);
    if (!pointOk)
        QCOMPARE(p, QPoint(-1, -1));
}

// The windows are listed in targetWindows(): 11 "Saves", 22 "My Code Editor", 33 "code — Terminal"
// and 44 with a long repeated title. Message texts are compared in full, so a change of wording
// has to be made here too.
void TestMcpTools::targetWindows_data()
{
    QTest::addColumn<QByteArray>("args");
    QTest::addColumn<quint64>("found");  // 0: fails
    QTest::addColumn<QString>("text");   // the note on success, the error on failure
    QTest::newRow("digit string") << QByteArray(R"({"hwnd":"22"})") << quint64(22) << QString();
    QTest::newRow("number") << QByteArray(R"({"hwnd":22})") << quint64(22) << QString();
    // 0 means that no handle was given. It is not a stale handle, so the title is used without a
    // recovery note.
    QTest::newRow("hwnd 0 with title, no note") << QByteArray(R"({"hwnd":0,"title_contains":"terminal"})")
                                                << quint64(33) << QString();
    QTest::newRow("valid hwnd wins over title") << QByteArray(R"({"hwnd":22,"title_contains":"terminal"})")
                                                << quint64(22) << QString();
    // Both 22 and 33 contain "code" once the query is trimmed and case is ignored. The first in
    // list order wins.
    QTest::newRow("first listed match") << QByteArray(R"({"title_contains":"  code "})") << quint64(22) << QString();
    // 999 is not listed, so the title is tried and finds 33. The note has to name both handles,
    // since the caller would otherwise go on using the old one.
    QTest::newRow("stale recovered")
        << QByteArray(R"({"hwnd":999,"title_contains":"TERMINAL"})") << quint64(33)
        << QStringLiteral("\n\nNOTE — stale handle recovered: hwnd 999 no longer exists (the window was closed or "
                          "recreated, e.g. by a hot reload), so the target was re-resolved by title to hwnd 33. USE "
                          "33 FROM NOW ON; the old handle will keep failing.");
    QTest::newRow("stale, no title")
        << QByteArray(R"({"hwnd":999})") << quint64(0)
        << QStringLiteral("hwnd 999 is not a valid window on screen (closed, minimised or hidden, or recreated by a hot-reload). Call "
                          "list_visible_windows to get a current hwnd. TIP: pass 'title_contains' alongside 'hwnd' "
                          "and this tool will re-resolve by title automatically when the handle goes stale — worth "
                          "doing whenever the app restarts often (dev servers, hot reload).");
    QTest::newRow("stale, title matches nothing")
        << QByteArray(R"({"hwnd":999,"title_contains":"Save As"})") << quint64(0)
        << QStringLiteral("hwnd 999 is stale AND no current window's title contains \"Save As\". The app may have "
                          "exited. Call list_visible_windows to see what is actually open.");
    // "12x" is not a whole number and 5 is not a string, so both count as absent. The message is
    // the one for missing arguments, not the one for a stale handle.
    QTest::newRow("nothing to go by") << QByteArray(R"({"hwnd":"12x","title_contains":5})") << quint64(0)
                                      << QStringLiteral("Provide either 'hwnd' (from list_visible_windows) or "
                                                        "'title_contains' (a substring of the window title).");
    QTest::newRow("no match, closest; no file-dialog tool here to hint at")
        << QByteArray(R"({"title_contains":"save as"})") << quint64(0)
        << QStringLiteral("No window on screen whose title contains \"save as\" (minimised and hidden windows are not on screen). Call list_visible_windows to see available "
                          "titles. Closest open windows: \"Saves\".");
    QTest::newRow("保存, no hint here")
        << QByteArray(R"({"title_contains":"保存"})") << quint64(0)
        << QStringLiteral("No window on screen whose title contains \"保存\" (minimised and hidden windows are not on screen). Call list_visible_windows to see available "
                          "titles.");
    QTest::newRow("long Save query, no hint")
        << QByteArray(R"({"title_contains":"Save everything!!"})") << quint64(0)
        << QStringLiteral("No window on screen whose title contains \"Save everything!!\" (minimised and hidden windows are not on screen). Call list_visible_windows to see "
                          "available titles.");
    // The title reads "Quarterl report", so "Quarterly" is not contained in it and only comes up
    // as a near match. It is 16 units repeated 5 times, 80 in all, and the message shows the first
    // 60.
    QTest::newRow("closest cut to 60")
        << QByteArray(R"({"title_contains":"Quarterly"})") << quint64(0)
        << QStringLiteral("No window on screen whose title contains \"Quarterly\" (minimised and hidden windows are not on screen). Call list_visible_windows to see available "
                          "titles. Closest open windows: \"%1\".")
               .arg(QStringLiteral("Quarterl report ").repeated(5).left(60));
    // The query holds what QString::arg() takes for placeholders. It must come out unchanged, so
    // building the message must not run a later arg() over text that already contains the query.
    QTest::newRow("placeholder in the query stays")
        << QByteArray(R"({"title_contains":"%2%1"})") << quint64(0)
        << QStringLiteral("No window on screen whose title contains \"%2%1\" (minimised and hidden windows are not on screen). Call list_visible_windows to see available titles.");
}

void TestMcpTools::targetWindows()
{
    QFETCH(QByteArray, args);
    QFETCH(quint64, found);
    QFETCH(QString, text);
    m_desktop.windows = {window(11, QStringLiteral("Saves"), QRect(0, 0, 10, 10)),
                         window(22, QStringLiteral("My Code Editor"), QRect(0, 0, 10, 10)),
                         window(33, QStringLiteral("code — Terminal"), QRect(0, 0, 10, 10)),
                         window(44, QStringLiteral("Quarterl report ").repeated(5), QRect(0, 0, 10, 10))};
    const QJsonObject a = QJsonDocument::fromJson(args).object();
    // Guards against a row with malformed JSON, which would turn into empty arguments and test the
    // wrong case.
    QVERIFY(!a.isEmpty());
    winquery::WindowInfo w;
    QString error;
    QString note;
    const bool ok = mcptools::resolveTargetWindow(a, &w, &error, &note);
    // 0 in the table stands for failure, so a row cannot expect success with a handle of 0.
    QCOMPARE(ok, found != 0);
    if (ok) {
        QCOMPARE(w.hwnd, found);
        QCOMPARE(note, text);
        QVERIFY(error.isEmpty());
    } else {
        QCOMPARE(error, text);
        QVERIFY(note.isEmpty());
    }
}

// A caller may pass a window that is already filled in: only success may overwrite it. The error
// and note pointers are optional and may be null.
void TestMcpTools::targetWindowOutputsUntouchedOnFailure()
{
    m_desktop.windows = {window(22, QStringLiteral("Editor"), QRect(0, 0, 10, 10))};
    winquery::WindowInfo w = window(5, QStringLiteral("keep"), QRect(1, 2, 3, 4));
    QVERIFY(!mcptools::resolveTargetWindow(json(R"({"title_contains":"zzz"})"), &w, nullptr, nullptr));
    QCOMPARE(w.hwnd, quint64(5));
    QCOMPARE(w.title, QStringLiteral("keep"));
    // Without error and note texts the recovery still works.
    QVERIFY(mcptools::resolveTargetWindow(json(R"({"hwnd":7,"title_contains":"edit"})"), &w, nullptr, nullptr));
    QCOMPARE(w.hwnd, quint64(22));
}

namespace {

// Builds an element from the four fields these tests set; the others keep their defaults.
uia::UiElement element(const QString& id, const QString& name, const QString& type, const QRect& rect)
{
    uia::UiElement e;
    e.id = id;
    e.name = name;
    e.controlType = type;
    e.rect = rect;
    return e;
}

}  // namespace

// Expected behaviour: elements are walked from last to first, once for exact names without regard
// to case, then once for names that merely contain a caption. Only button types are pressed, and
// the walk stops at the first press that succeeds.
void TestMcpTools::dialogButtons_data()
{
    using Elements = QList<uia::UiElement>;
    QTest::addColumn<Elements>("elements");
    QTest::addColumn<QStringList>("captions");
    QTest::addColumn<QStringList>("failing");  // ids whose press fails
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("pressed");     // name returned
    QTest::addColumn<QStringList>("attempts");  // ids tried, in order

    const QRect combo(100, 100, 200, 30);
    // The button at (280, 105), 16x16, lies inside the combo box, which spans x 100 to 299 and y
    // 100 to 129. It is taken for the drop-down arrow, so it is neither counted nor pressed,
    // although its name matches.
    QTest::newRow("combo arrow hidden")
        << Elements{element("c", "Choose", "ComboBox", combo), element("a", "Open", "Button", QRect(280, 105, 16, 16))}
        << QStringList{"Open"} << QStringList{} << 0 << QString() << QStringList{};
    // A button the same size as the combo box is not its arrow and has to stay.
    QTest::newRow("button as large as the combo stays")
        << Elements{element("c", "Choose", "ComboBox", combo), element("a", "Open", "Button", combo)}
        << QStringList{"Open"} << QStringList{} << 1 << "Open" << QStringList{"a"};
    // Both names match exactly, and the last one listed is pressed. The returned name is the
    // element's own "ok", not the caption "OK" that was asked for.
    QTest::newRow("later exact match first")
        << Elements{element("1", "OK", "Button", QRect(0, 0, 10, 10)), element("2", "ok", "SplitButton", QRect(20, 0, 10, 10))}
        << QStringList{"OK"} << QStringList{} << 2 << "ok" << QStringList{"2"};
    // "OK to all" comes later in the list but only contains the caption. The exact pass runs over
    // all elements first, so "OK" is pressed.
    QTest::newRow("exact pass before loose")
        << Elements{element("1", "OK", "Button", QRect(0, 0, 10, 10)), element("2", "OK to all", "Button", QRect(20, 0, 10, 10))}
        << QStringList{"OK", "Cancel"} << QStringList{} << 2 << "OK" << QStringList{"1"};
    // The text element named "OK" matches exactly but is no button, so the loose pass finds "OK to
    // all".
    QTest::newRow("only loose match")
        << Elements{element("2", "OK to all", "Button", QRect(20, 0, 10, 10)), element("3", "OK", "Text", QRect(0, 0, 5, 5))}
        << QStringList{"OK", "Cancel"} << QStringList{} << 1 << "OK to all" << QStringList{"2"};
    // An element without a usable rectangle cannot be placed inside a combo box, so it is kept.
    QTest::newRow("invalid rectangle still counts")
        << Elements{element("c", "Choose", "ComboBox", combo), element("b", "Close", "Button", QRect())}
        << QStringList{"close"} << QStringList{} << 1 << "Close" << QStringList{"b"};
    // An exact name also contains the caption, so the loose pass tries the same button a second
    // time. With both presses failing, the result is empty.
    QTest::newRow("failed press tried again loosely")
        << Elements{element("1", "Save", "Button", QRect(0, 0, 10, 10))}
        << QStringList{"Save"} << QStringList{"1"} << 1 << QString() << QStringList{"1", "1"};
    QTest::newRow("failed press, next one tried")
        << Elements{element("1", "Yes", "Button", QRect(0, 0, 10, 10)), element("2", "Yes", "Button", QRect(20, 0, 10, 10))}
        << QStringList{"yes"} << QStringList{"2"} << 2 << "Yes" << QStringList{"2", "1"};
    // Every name contains the empty string, so both buttons count and the last of them, "B", is
    // pressed. The edit field after it is still skipped.
    QTest::newRow("empty caption matches every button loosely")
        << Elements{element("1", "A", "Button", QRect(0, 0, 10, 10)), element("2", "B", "Button", QRect(20, 0, 10, 10)),
                    element("3", "C", "Edit", QRect(40, 0, 10, 10))}
        << QStringList{"zzz", ""} << QStringList{} << 2 << "B" << QStringList{"2"};
}

void TestMcpTools::dialogButtons()
{
    using Elements = QList<uia::UiElement>;
    QFETCH(Elements, elements);
    QFETCH(QStringList, captions);
    QFETCH(QStringList, failing);
    QFETCH(int, count);
    QFETCH(QString, pressed);
    QFETCH(QStringList, attempts);
    QStringList tried;
    // Zeros, so that the checks below prove the source was really asked, with this window and this
    // limit.
    quint64 askedHwnd = 0;
    int askedLimit = 0;
    mcptools::ElementSource source;
    // The lambdas hold references to this function's locals, so they may be called only while it
    // runs. init() replaces the source before the next row.
    source.list = [&](quint64 hwnd, int max) {
        askedHwnd = hwnd;
        askedLimit = max;
        return elements;
    };
    source.invoke = [&](const QString& id) {
        tried << id;
        return !failing.contains(id);
    };
    mcptools::setElementSource(source);
    QCOMPARE(mcptools::countButtonsByNames(77, captions), count);
    QCOMPARE(askedHwnd, quint64(77));
    QCOMPARE(askedLimit, 300);
    // Counting must not press anything; this has to be checked before invokeButtonByNames() adds
    // to the list.
    QVERIFY(tried.isEmpty());
    // The order of attempts is compared as well as the name, because two walks could end on the
    // same button after pressing different ones first.
    QCOMPARE(mcptools::invokeButtonByNames(77, captions), pressed);
    QCOMPARE(tried, attempts);
}

// Without an element source there are no buttons, so even the empty caption, which matches any
// button, counts 0. The returned name is null and not just empty.
void TestMcpTools::dialogButtonsOnThisPlatform()
{
    mcptools::setElementSource({});
    QCOMPARE(mcptools::countButtonsByNames(1, {QStringLiteral("OK"), QString()}), 0);
    QVERIFY(mcptools::invokeButtonByNames(1, {QStringLiteral("OK"), QString()}).isNull());
    // The filter yields the rectangles of combo boxes. It leaves out invalid ones, and the type
    // name is case sensitive, so only the first of the three remains.
    QCOMPARE(mcptools::dialogButtonFilter({element("c", "x", "ComboBox", QRect(0, 0, 5, 5)),
                                           element("d", "x", "ComboBox", QRect()),
                                           element("e", "x", "combobox", QRect(0, 0, 5, 5))}),
             QList<QRect>{QRect(0, 0, 5, 5)});
}

// An empty QPoint, which is (0, 0), stands for "no point". Rows with show false expect empty texts
// too.
void TestMcpTools::describeAction_data()
{
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QByteArray>("args");
    QTest::addColumn<bool>("show");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("detail");
    QTest::addColumn<QPoint>("point");
    QTest::newRow("background_click") << "background_click" << QByteArray(R"({"x":1,"y":2})") << false << "" << ""
                                      << QPoint();
    QTest::newRow("workflow_run") << "workflow_run" << QByteArray("{}") << false << "" << "" << QPoint();
    // A double click takes precedence over the button: the title says double click although the
    // right button is set.
    QTest::newRow("double right") << "click" << QByteArray(R"({"double":true,"button":"right","x":5,"y":6})") << true
                                  << "双击" << "" << QPoint(5, 6);
    QTest::newRow("right") << "click" << QByteArray(R"({"button":"right","x":5,"y":6})") << true << "右键点击" << ""
                           << QPoint(5, 6);
    QTest::newRow("middle") << "click" << QByteArray(R"({"button":"middle"})") << true << "点击" << "" << QPoint();
    // The button name is case sensitive, so "Right" gets the plain click title, as "middle" does.
    QTest::newRow("Right") << "click" << QByteArray(R"({"button":"Right"})") << true << "点击" << "" << QPoint();
    // Both coordinates are needed; x alone gives no point.
    QTest::newRow("x without y") << "click" << QByteArray(R"({"x":5})") << true << "点击" << "" << QPoint();
    // A real click at the desktop's corner gives the same value as no point, so this row cannot
    // tell the two apart.
    QTest::newRow("desktop 0,0") << "click" << QByteArray(R"({"x":0,"y":0})") << true << "点击" << "" << QPoint();
    // The origin cannot be resolved because init() left no foreground window. The action is still
    // shown, only without a point.
    QTest::newRow("window origin, no foreground")
        << "click" << QByteArray(R"({"x":5,"y":6,"origin":"active_window"})") << true << "点击" << "" << QPoint();
    // The point is where the drag starts, and "7" shows that coordinates may be given as strings.
    QTest::newRow("drag start") << "drag" << QByteArray(R"({"x":"7","y":8,"to_x":100})") << true << "拖拽" << ""
                                << QPoint(7, 8);
    QTest::newRow("type_text") << "type_text" << QByteArray(R"({"text":"abcdefghijklmnopqrstuvwxyz1234"})") << true
                               << "输入" << "30 字" << QPoint();
    QTest::newRow("type_into_element")
        << "type_into_element" << QByteArray(R"({"id":"el_3","text":"secret"})") << true << "输入" << "6 字" << QPoint();
    QTest::newRow("press_key chord") << "press_key" << QByteArray(R"({"key":"s","modifiers":["ctrl","shift"]})")
                                     << true << "按键" << "ctrl+shift+s" << QPoint();
    QTest::newRow("press_key plain") << "press_key" << QByteArray(R"({"key":"s"})") << true << "按键" << "s" << QPoint();
    // Modifiers count only as an array; a plain string is ignored and the key appears alone.
    QTest::newRow("press_key modifiers string")
        << "press_key" << QByteArray(R"({"key":"s","modifiers":"ctrl"})") << true << "按键" << "s" << QPoint();
    // A missing index is shown as -1 and does not hide the action.
    QTest::newRow("click_mark without index") << "click_mark" << QByteArray("{}") << true << "点击" << "el_-1"
                                              << QPoint();
    // "yes" is read as true, so raw accepts the same words as argBool() and changes the title.
    QTest::newRow("click_element_by_id raw") << "click_element_by_id" << QByteArray(R"({"id":"el_9","raw":"yes"})")
                                             << true << "像素点击" << "el_9" << QPoint();
    QTest::newRow("scroll_element_into_view without id")
        << "scroll_element_into_view" << QByteArray("{}") << true << "滚动到可见" << "" << QPoint();
    // A long target is cut at the end with no ellipsis, so the start of the path stays visible.
    QTest::newRow("launch_app cut") << "launch_app" << QByteArray(R"({"target":"/usr/bin/aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"})")
                                    << true << "启动" << "/usr/bin/aaaaaaaaaaaaaaa" << QPoint();
    QTest::newRow("window_control") << "window_control" << QByteArray(R"({"action":"maximize"})") << true << "窗口"
                                    << "maximize" << QPoint();
    QTest::newRow("click_ocr_text") << "click_ocr_text" << QByteArray(R"({"text":"OK"})") << true << "点击文字(OCR)"
                                    << "OK" << QPoint();
}

void TestMcpTools::describeAction()
{
    QFETCH(QString, tool);
    QFETCH(QByteArray, args);
    QFETCH(bool, show);
    QFETCH(QString, title);
    QFETCH(QString, detail);
    QFETCH(QPoint, point);
    const mcptools::ActionDescription d =
        mcptools::describeAction(tool, QJsonDocument::fromJson(args).object());
    QCOMPARE(d.show, show);
    QCOMPARE(d.title, title);
    QCOMPARE(d.detail, detail);
    QCOMPARE(d.point, point);
    QVERIFY(!d.rect.isValid());  // the UI-element layer answers nothing here
}

void TestMcpTools::describeActionNeverShowsTypedText()
{
    m_desktop.foreground = window(7, QStringLiteral("Front"), QRect(100, 50, 400, 300));
    const mcptools::ActionDescription click =
        mcptools::describeAction(QStringLiteral("click"), json(R"({"x":5,"y":6,"origin":"window"})"));
    // Relative 5,6 plus the window's corner (100, 50) gives 105,56, so the overlay marks the place
    // on the desktop.
    QCOMPARE(click.point, QPoint(105, 56));
    for (const char* tool : {"type_text", "type_into_element"}) {
        // The secret is put in the id as well, so a detail that fell back to showing the id would
        // be caught too. "hunter2 is my password" has 22 units, and that count is all that may
        // appear.
        const mcptools::ActionDescription d = mcptools::describeAction(
            QLatin1String(tool), json(R"({"id":"hunter2","text":"hunter2 is my password"})"));
        QVERIFY(!d.detail.contains(QStringLiteral("hunter")));
        QCOMPARE(d.detail, QStringLiteral("22 字"));
    }
}

// The overlay is read by the user: in English its titles and the stand-in
// for typed text are English, and the rest (names, keys) stays as given.
void TestMcpTools::describeActionInEnglish()
{
    QFETCH(QString, tool);
    QFETCH(QByteArray, args);
    QFETCH(bool, show);
    QFETCH(QString, detail);
    // Has to exist before describeAction() is called, since the texts are made during that call.
    // The check on ok() keeps a failed switch to English from showing up as a puzzling text
    // mismatch.
    test::English english;
    QVERIFY(english.ok());
    const mcptools::ActionDescription d = mcptools::describeAction(tool, QJsonDocument::fromJson(args).object());
    QCOMPARE(d.show, show);
    const QRegularExpression han(QStringLiteral("\\p{Han}"));
    QVERIFY2(!d.title.contains(han), qPrintable(d.title));
    QVERIFY2(!d.detail.contains(han), qPrintable(d.detail));
    // An action has a title exactly when it is shown; an empty translation would fail here.
    QCOMPARE(d.title.isEmpty(), !show);
    // Details with a Chinese count word, such as "30 字", read differently in English and are only
    // checked for leftover Chinese. Names, keys and paths must equal the table's text.
    if (!detail.contains(han))
        QCOMPARE(d.detail, detail);
    QVERIFY(!mcptools::actionFailedNote(true).contains(han));
    QVERIFY(!mcptools::actionFailedNote(false).contains(han));
}

// The class uses Q_OBJECT inside a .cpp file, so the file that moc generates for it has to be
// included at the end. Without it the meta-object is undefined when linking.
TESSARY_TEST_MAIN(TestMcpTools)
#include "tst_mcptools.moc"
