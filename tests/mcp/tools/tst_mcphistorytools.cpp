// The history tools through the dispatcher, on a real history database read
// back with sqlite3: listing and searching with their clamps and excerpts,
// the full-text operators taken as plain words, lookups by id whatever the
// shot's age, delete of a missing id failing without touching anything, the
// delete gate, OCR text and its hint, pin requests and the clipboard as
// xclip and ImageMagick read it. Also the declarations of the history and
// capture families and their schemas through ajv.
#include "core/configmanager.h"
#include "history/storageservice.h"
#include "mcp/tools/mcptools_families.h"
#include "mcp/mcptooldispatcher.h"
#include "mcp/mcptools_common.h"
#include "tests/mcp/mcptest.h"
#include "tests/mcp/tools/toolstest.h"
#include "tests/support/testenv.h"

#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QPainter>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtEndian>

#include <sys/stat.h>

using namespace tessary;
using namespace tessary::mcptest;
using namespace tessary::toolstest;

namespace {

// The picture follows from the size and seed alone, so a test can build the expected image again
// instead of keeping the first one; oldShotsAreFound does this with 31, 17 and 1. With seed 1 the
// pixel at (2, 3) gets red 2 * 7 + 1 = 15, green 3 * 5 + 3 = 18 and blue 2 ^ 3 = 1. The mask with
// 255 lets larger values wrap round.
QImage patternImage(int w, int h, int seed)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb((x * 7 + seed) & 255, (y * 5 + seed * 3) & 255, (x ^ y) & 255));
    }
    return image;
}

// A shot as a capture leaves it: the user's file in the save folder and
// its row.
qint64 addShot(int w, int h, int seed, QString* pathOut = nullptr)
{
    // Counts on through the whole process, across tests and data rows, so the files are
    // shot-1.png, shot-2.png and so on, and no shot overwrites the file of an earlier one.
    static int serial = 0;
    const QString dir = test::testHome() + QStringLiteral("/Pictures");
    QDir().mkpath(dir);
    const QString path = dir + QStringLiteral("/shot-%1.png").arg(++serial);
    const QImage image = patternImage(w, h, seed);
    // A file that cannot be written gives -1 with no row inserted and pathOut left as it was.
    // Callers that depend on the shot check for an id above 0.
    if (!image.save(path))
        return -1;
    if (pathOut)
        *pathOut = path;
    // The store gets both the pixels and the path of the saved file. It also keeps a copy of its
    // own, so a shot has two files: movedFile and deleteRemovesRowKeepsUserFile tell them apart.
    return StorageService::instance().insertShot(QPixmap::fromImage(image), path, QStringLiteral("test"),
                                                 QStringLiteral("screenshot"));
}

// The CRC-32 of a PNG chunk (type and data).
quint32 pngCrc(const QByteArray& bytes)
{
    // PNG wants the register to start as all ones and the result to be inverted at the end. Each
    // byte is worked in bit by bit from the low end, which needs no table and is quick enough for
    // the few bytes hashed here.
    quint32 c = 0xFFFFFFFFu;
    for (const char byte : bytes) {
        // char may be signed, so the cast keeps a byte such as 0x9c from being sign-extended and
        // flipping the upper 24 bits of the register.
        c ^= quint8(byte);
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    }
    return c ^ 0xFFFFFFFFu;
}

int listedRows(const QString& text)
{
    // Looks for the line feed together with the row's indent. The first row is found through the
    // line feed that ends the header, and an excerpt line does not count because it starts with
    // four spaces and "ocr:".
    return int(text.count(QStringLiteral("\n  id=")));
}

// A shot's id with an annotation, for the tools that read its picture.
QJsonObject shotArgs(qint64 id)
{
    // Only annotate_image needs the mark. Sending the same arguments to the other tools lets
    // expectShotFileUnreadable run one loop over all of them.
    return {{"id", id}, {"annotations", QJsonArray{QJsonObject{{"type", "line"}, {"x", 1}, {"y", 1}, {"w", 3}}}}};
}

// Each tool that reads the shot's picture answers that its file cannot be
// read (and why, when given), with no picture.
void expectShotFileUnreadable(qint64 id, const QString& path, const QString& why = QString())
{
    // The QVERIFY macros leave only this function when they fail, not the test that called it.
    // Callers therefore look at QTest::currentTestFailed() before they go on.
    for (const char* tool : {"get_shot", "copy_shot_to_clipboard", "annotate_image"}) {
        const QJsonObject r = call(tool, shotArgs(id));
        QVERIFY2(isError(r), tool);
        // The opening bracket is part of the expected text, so the message must name the user's
        // full path and follow it directly with a reason, even where the caller does not say
        // which.
        QVERIFY2(firstText(r).startsWith(QStringLiteral("Cannot read shot file: ") + path + QStringLiteral(" (")),
                 qPrintable(firstText(r)));
        if (!why.isEmpty())
            QVERIFY2(firstText(r).contains(why), qPrintable(firstText(r)));
        QVERIFY(imageOf(r).isNull());
    }
}

}  // namespace

// The slots run in the order they are declared and share one database, one dispatcher and one set
// of settings. emptyHistory has to come first: it needs a store without shots and then fills it
// with the rows that the list, search and old-shot tests count on. Tests that need exact hits
// delete their own shots again, and tests that turn a setting off turn it back on before they
// check anything. A slot run alone finds neither the bulk rows nor m_oldest.
class TestMcpHistoryTools : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void emptyHistory();
    void declarations_data();
    void declarations();
    void schemasThroughAjv();
    void listClamps_data();
    void listClamps();
    void listLines();
    void searchLimits_data();
    void searchLimits();
    void searchOperatorsAreWords_data();
    void searchOperatorsAreWords();
    void searchExcerpt_data();
    void searchExcerpt();
    void idLookups_data();
    void idLookups();
    void oldShotsAreFound();
    void movedFile();
    void fileNoPicture_data();
    void fileNoPicture();
    void ocrText();
    void countMatchesSqlite();
    void deleteMissingIdFails();
    void deleteRemovesRowKeepsUserFile();
    void deleteGate();
    void pinWithoutGui();
    void pinRequest();
    void clipboardThroughXclip();

private:
    // Set once by emptyHistory, then read by oldShotsAreFound and pinWithoutGui. It stays 0, which
    // is no shot's id, if emptyHistory has not run.
    qint64 m_oldest = 0;
};

void TestMcpHistoryTools::initTestCase()
{
    // Installed before anything else, so that whatever the set-up below logs goes through
    // catchMessage as well.
    g_previousHandler = qInstallMessageHandler(catchMessage);
    ConfigManager::instance().load();
    // Room for more than the thousand newest shots.
    ConfigManager::instance().setHistoryCapacity(5000);
    StorageService::instance().initialize();
    // A failure in initTestCase makes QtTest skip the other slots, so a store that did not open is
    // reported once here and not by every test in turn.
    QVERIFY(StorageService::instance().isReady());
    mcptools::installBuiltinToolFamilies();
    McpToolDispatcher::instance().registerBuiltinTools();
}

void TestMcpHistoryTools::emptyHistory()
{
    // An empty history still gets the header line, with a count of 0 and no rows beneath it.
    QCOMPARE(firstText(call("list_recent_shots")), QStringLiteral("0 recent shots:\n"));
    QCOMPARE(firstText(call("count_shots")), QStringLiteral("Total shots in history: 0"));
    QCOMPARE(firstText(call("search_shots", json(R"({"keyword":"anything"})"))), QStringLiteral("0 hits for \"anything\":\n"));

    // Fill the store for what follows: the oldest shot first, then more
    // than the newest thousand on top of it.
    m_oldest = addShot(31, 17, 1);
    QVERIFY(m_oldest > 0);
    QVERIFY(StorageService::instance().setOcrText(m_oldest, QStringLiteral("the very first shot")));
    // The thousand newer rows are copies of a real one, made by sqlite3 in
    // one statement (through the store one by one they take half a minute).
    QVERIFY(addShot(2, 2, 2) > 0);
    // The columns copied as they are. The id is left out so that SQLite hands out a new one, and
    // filename because each copy gets its own.
    const QString columns = QStringLiteral("path, width, height, size_bytes, format, sha256, ocr_text, created_at, "
                                           "pinned, category");
    // The recursion starts at 1 and adds a row while i is below 1004, so n holds 1 to 1004. The
    // subquery picks the 2 x 2 shot, which has the highest id at this point, and the join with n
    // repeats it 1004 times as bulk-1.png to bulk-1004.png. A single arg() fills both places
    // marked %1.
    sqlite(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1004) "
                          "INSERT INTO shots(filename, %1) SELECT 'bulk-' || i || '.png', %1 FROM shots, n "
                          "WHERE shots.id = (SELECT max(id) FROM shots) ORDER BY i")
               .arg(columns));
    // Searchable by their names, as the store would index them.
    sqlite(QStringLiteral("INSERT INTO shot_search(rowid, filename, ocr_text) SELECT id, filename, '' FROM shots "
                          "WHERE filename LIKE 'bulk-%'"));
    // The oldest shot, the 2 x 2 one and 1004 copies make 1006. The store is asked as well, since
    // the copies were written behind its back and its own count has to include them.
    QCOMPARE(sqlite(QStringLiteral("SELECT count(*) FROM shots")), QStringLiteral("1006"));
    QCOMPARE(StorageService::instance().totalCount(), 1006);
}

void TestMcpHistoryTools::declarations_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("tier");
    QTest::addColumn<bool>("captures");
    QTest::addColumn<QByteArray>("schema");
    const QByteArray id = R"({"type":"object","required":["id"],"properties":{"id":{"type":"integer"}}})";
    const QByteArray none = R"({"type":"object","properties":{}})";
    // listClamps drives these same numbers: 10 rows when count is missing, 100 rows at the
    // maximum, and a refusal for 0 and for 1000. A change to the bounds has to be made in both
    // tables.
    QTest::newRow("list_recent_shots")
        << "list_recent_shots" << 0 << false
        << QByteArray(R"({"type":"object","properties":{"count":{"type":"integer","default":10,"minimum":1,"maximum":100}}})");
    QTest::newRow("get_shot") << "get_shot" << 0 << false << id;
    QTest::newRow("search_shots")
        << "search_shots" << 0 << false
        << QByteArray(R"({"type":"object","required":["keyword"],"properties":{"keyword":{"type":"string"},"limit":{"type":"integer","default":20,"minimum":1,"maximum":200}}})");
    QTest::newRow("delete_shot") << "delete_shot" << 1 << false << id;
    QTest::newRow("count_shots") << "count_shots" << 0 << false << none;
    QTest::newRow("get_shot_ocr_text") << "get_shot_ocr_text" << 0 << false << id;
    QTest::newRow("pin_shot") << "pin_shot" << 1 << false << id;
    QTest::newRow("copy_shot_to_clipboard") << "copy_shot_to_clipboard" << 1 << false << id;
    QTest::newRow("screenshot_fullscreen") << "screenshot_fullscreen" << 0 << true << none;
    QTest::newRow("screenshot_region")
        << "screenshot_region" << 0 << true
        << QByteArray(R"({"type":"object","required":["x","y","w","h"],"properties":{"x":{"type":"integer"},"y":{"type":"integer"},"w":{"type":"integer"},"h":{"type":"integer"}}})");
    QTest::newRow("get_screen_info") << "get_screen_info" << 0 << false << none;
    QTest::newRow("compare_screenshots")
        << "compare_screenshots" << 0 << true
        << QByteArray(R"({"type":"object","required":["before_id","after_id"],"properties":{"before_id":{"type":"integer","description":"History id of the BEFORE shot"},"after_id":{"type":"integer","description":"History id of the AFTER shot"}}})");
    // The raw strings use the delimiter j because a description in them ends with a closing
    // bracket followed by a quote, which would end a plain raw string in the middle of the schema.
    // The adjacent pieces join into one literal.
    QTest::newRow("annotate_image")
        << "annotate_image" << 1 << false
        << QByteArray(R"j({"type":"object","required":["id","annotations"],"properties":{)j"
                      R"j("id":{"type":"integer","description":"History shot id (from list_recent_shots / search_shots)"},)j"
                      R"j("annotations":{"type":"array","minItems":1,"items":{"type":"object","required":["type","x","y"],"properties":{)j"
                      R"j("type":{"type":"string","enum":["rect","ellipse","arrow","line","highlight","text"]},)j"
                      R"j("x":{"type":"integer"},"y":{"type":"integer"},)j"
                      R"j("w":{"type":"integer","description":"for rect: width; for arrow: end-x relative; for text: ignored"},)j"
                      R"j("h":{"type":"integer","description":"for rect: height; for arrow: end-y relative; for text: ignored"},)j"
                      R"j("text":{"type":"string","description":"required when type=text"},)j"
                      R"j("color":{"type":"string","description":"hex like '#FF3B30', default red"},)j"
                      R"j("thickness":{"type":"integer","default":3},"fontPx":{"type":"integer","default":18}}}}}})j");
}

void TestMcpHistoryTools::declarations()
{
    QFETCH(QString, name);
    QFETCH(int, tier);
    QFETCH(bool, captures);
    QFETCH(QByteArray, schema);
    const QJsonArray tools = McpToolDispatcher::instance().toolsList();
    QJsonObject tool;
    for (const QJsonValue& v : tools) {
        if (v.toObject().value(QStringLiteral("name")).toString() == name)
            tool = v.toObject();
    }
    // A name that is not in the list leaves tool empty, so a missing tool is reported by name here
    // and not as a schema that differs.
    QVERIFY2(!tool.isEmpty(), qPrintable(name));
    const QJsonObject expected = QJsonDocument::fromJson(schema).object();
    // A slip in the table's JSON would parse to an empty object, and that would equal the schema
    // of a tool that declares none. This check keeps the comparison below from passing that way.
    QVERIFY(!expected.isEmpty());
    QCOMPARE(tool.value(QStringLiteral("inputSchema")).toObject(), expected);
    QVERIFY(!tool.value(QStringLiteral("description")).toString().isEmpty());
    // The "required" lists keep their order (a JSON comparison would too).
    QCOMPARE(tool.value(QStringLiteral("inputSchema")).toObject().value(QStringLiteral("required")),
             expected.value(QStringLiteral("required")));

    // The flags show in how the dispatcher treats the call: while
    // screenshots are off, exactly the capturing tools are refused; while
    // automation is off, none of them is (none is tier 2).
    writeRawKey(QStringLiteral("ai/mcpAllowScreenshot"), false);
    writeRawKey(QStringLiteral("ai/mcpAllowAutomation"), false);
    // The call is a real one, and delete_shot is among the tools, so the arguments must name
    // nothing: SQLite numbers the rows upwards from 1 and no shot has the id -7.
    const QJsonObject r = call(qPrintable(name), json(R"({"id":-7,"before_id":-7,"after_id":-7,"w":0})"));
    // Both settings are turned back on before the first check. A failing check returns at once,
    // and the tests that follow would then run with screenshots and automation still off.
    writeRawKey(QStringLiteral("ai/mcpAllowScreenshot"), true);
    writeRawKey(QStringLiteral("ai/mcpAllowAutomation"), true);
    // Compared both ways: the three tools marked as capturing must be refused, and the others,
    // get_screen_info among them, must not be.
    QCOMPARE(firstText(r).startsWith(QStringLiteral("Screenshot via AI is disabled by the user.")), captures);
    QVERIFY(!firstText(r).startsWith(QStringLiteral("Mouse/keyboard automation")));
    QVERIFY(tier < 2);
}

void TestMcpHistoryTools::schemasThroughAjv()
{
    // The thirteen listed tools of these families as a catalogue of their
    // own (screenshot_element needs UI elements this desktop does not have).
    static const QStringList mine = {
        "list_recent_shots", "get_shot", "search_shots", "delete_shot", "count_shots",
        "get_shot_ocr_text", "pin_shot", "copy_shot_to_clipboard", "screenshot_fullscreen",
        "screenshot_region", "get_screen_info", "compare_screenshots", "annotate_image"};
    QJsonArray catalogue;
    QStringList order;
    for (const QJsonValue& v : McpToolDispatcher::instance().toolsList()) {
        const QString name = v.toObject().value(QStringLiteral("name")).toString();
        if (mine.contains(name)) {
            catalogue.append(v);
            order << name;
        }
    }
    // The loop keeps the dispatcher's own sequence, so this one comparison catches a missing tool,
    // a tool listed twice and a changed order.
    QCOMPARE(order, mine);
    const mcptest::SchemaCheck run = mcptest::checkSchemas(catalogue);
    QVERIFY2(run.exitCode == 0, qPrintable(run.output));
    // The number of tools is checked besides the exit code, so a run that looked at fewer than the
    // thirteen does not pass for having found no faults.
    QVERIFY2(run.output.endsWith(QStringLiteral("13 tools checked, 0 faults")), qPrintable(run.output));
}

void TestMcpHistoryTools::listClamps_data()
{
    QTest::addColumn<QByteArray>("arguments");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("error");  // empty: the list comes
    const QString invalid = QStringLiteral("Invalid arguments for list_recent_shots: \"count\" must be ");
    QTest::newRow("missing") << QByteArray("{}") << 10 << QString();
    QTest::newRow("three") << QByteArray(R"({"count":3})") << 3 << QString();
    // A string that holds a whole number is taken as that number, while the word further down is
    // refused.
    QTest::newRow("numeric string") << QByteArray(R"({"count":"3"})") << 3 << QString();
    QTest::newRow("the maximum") << QByteArray(R"({"count":100})") << 100 << QString();
    // A count out of range is refused with the bound and the value named. It is not moved to the
    // nearest bound: 0 does not become 1, and 1000 does not become 100.
    QTest::newRow("zero") << QByteArray(R"({"count":0})") << 0 << invalid + "at least 1, got 0";
    QTest::newRow("negative") << QByteArray(R"({"count":-5})") << 0 << invalid + "at least 1, got -5";
    QTest::newRow("fraction") << QByteArray(R"({"count":2.5})") << 0 << invalid + "an integer, got the number 2.5";
    QTest::newRow("a word") << QByteArray(R"({"count":"three"})") << 0 << invalid + "an integer, got the string";
    QTest::newRow("above maximum") << QByteArray(R"({"count":1000})") << 0 << invalid + "at most 100, got 1000";
    // The expected text stops after the bound. As the test compares only the start of the message,
    // how a number of this size is printed stays open.
    QTest::newRow("far out of range") << QByteArray(R"({"count":1e300})") << 0 << invalid + "at most 100";
}

void TestMcpHistoryTools::listClamps()
{
    QFETCH(QByteArray, arguments);
    QFETCH(int, rows);
    QFETCH(QString, error);
    const QJsonObject r = call("list_recent_shots", QJsonDocument::fromJson(arguments).object());
    if (!error.isEmpty()) {
        QVERIFY(isError(r));
        QVERIFY2(firstText(r).startsWith(error), qPrintable(firstText(r)));
        return;
    }
    QVERIFY(!isError(r));
    const QString text = firstText(r);
    QVERIFY2(text.startsWith(QStringLiteral("%1 recent shots:\n").arg(rows)), qPrintable(text.left(40)));
    // The number in the header and the rows really listed are checked apart, so neither can be off
    // without the test seeing it.
    QCOMPARE(listedRows(text), rows);
}

void TestMcpHistoryTools::listLines()
{
    // Added just before the call, so it is the newest shot and must be the first row. The size 40
    // x 30 belongs to no earlier shot of this file.
    const qint64 id = addShot(40, 30, 77);
    const ShotRecord r = StorageService::instance().findShot(id);
    const QString text = firstText(call("list_recent_shots", json(R"({"count":2})")));
    const QString first = QStringLiteral("  id=%1 \u00b7 %2 \u00b7 40\u00d730 \u00b7 %3 bytes \u00b7 %4\n")
                              .arg(id)
                              .arg(r.createdAt.toString(Qt::ISODate))
                              .arg(r.sizeBytes)
                              .arg(r.filename);
    // Only the header and the first row are compared; the second row is whatever was newest before
    // this shot.
    QVERIFY2(text.startsWith(QStringLiteral("2 recent shots:\n") + first), qPrintable(text));
    // The time as sqlite3 reads the row, to the second.
    const QString stored = sqlite(QStringLiteral("SELECT created_at FROM shots WHERE id = %1").arg(id));
    // The first 19 characters are the date (10), one separator (1) and the time to the second (8).
    // Cutting there drops fractions of a second, and the space becomes a T to match Qt's ISO form.
    QVERIFY2(stored.left(19).replace(QLatin1Char(' '), QLatin1Char('T')) == r.createdAt.toString(Qt::ISODate),
             qPrintable(stored));
}

void TestMcpHistoryTools::searchLimits_data()
{
    QTest::addColumn<QByteArray>("arguments");
    QTest::addColumn<QString>("header");
    // Serves twice: it is the number of rows expected and the number put in place of #N in the
    // header. A value of -1 marks a call that must fail.
    QTest::addColumn<int>("rows");
    const QString invalid = QStringLiteral("Invalid arguments for search_shots: ");
    // No search at all is no search: the whole history is list_recent_shots.
    QTest::newRow("no keyword") << QByteArray("{}") << invalid + "\"keyword\" is required (a string)" << -1;
    QTest::newRow("empty keyword") << QByteArray(R"({"keyword":""})") << "\"keyword\" is empty" << -1;
    // Blanks alone count as empty, although a keyword with other characters in it keeps its outer
    // blanks, as the untrimmed row below shows.
    QTest::newRow("blank keyword") << QByteArray(R"({"keyword":"  "})") << "\"keyword\" is empty" << -1;
    // More than a thousand names match, yet the header says 20: it counts the rows returned, not
    // all the matches in the history.
    QTest::newRow("default limit") << QByteArray(R"({"keyword":"bulk"})") << "#N hits for \"bulk\":\n" << 20;
    QTest::newRow("limit 0") << QByteArray(R"({"keyword":"bulk","limit":0})")
                             << invalid + "\"limit\" must be at least 1, got 0" << -1;
    QTest::newRow("limit 500") << QByteArray(R"({"keyword":"bulk","limit":500})")
                               << invalid + "\"limit\" must be at most 200, got 500" << -1;
    QTest::newRow("limit 200") << QByteArray(R"({"keyword":"bulk","limit":200})") << "#N hits for \"bulk\":\n" << 200;
    QTest::newRow("limit as string") << QByteArray(R"({"keyword":"bulk","limit":"5"})")
                                     << "#N hits for \"bulk\":\n" << 5;
    // The hit is the oldest shot, whose text is "the very first shot". The outer blanks do not
    // hinder the search, and the header repeats them as given.
    QTest::newRow("keyword kept untrimmed")
        << QByteArray(R"({"keyword":"  very first  "})") << "#N hits for \"  very first  \":\n" << 1;
    // The keyword has to come back as typed, with neither the count nor anything else filled into
    // it. This is also why the table marks the count with #N: an arg() on the header would replace
    // the %1 of the keyword too. No hits is still a success, with 0 rows.
    QTest::newRow("placeholder in keyword")
        << QByteArray(R"({"keyword":"%1 %2"})") << "#N hits for \"%1 %2\":\n" << 0;
}

void TestMcpHistoryTools::searchLimits()
{
    QFETCH(QByteArray, arguments);
    QFETCH(QString, header);
    QFETCH(int, rows);
    const QJsonObject r = call("search_shots", QJsonDocument::fromJson(arguments).object());
    const QString text = firstText(r);
    QVERIFY2(text.startsWith(header.replace(QStringLiteral("#N"), QString::number(rows))), qPrintable(text.left(60)));
    // A refusal must be flagged as an error and not merely worded as one, and a search without
    // hits must not be flagged.
    QCOMPARE(isError(r), rows < 0);
    if (rows >= 0)
        QCOMPARE(listedRows(text), rows);
}

void TestMcpHistoryTools::searchOperatorsAreWords_data()
{
    QTest::addColumn<QString>("ocr");
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<bool>("found");
    // Each would be an operator, a column filter or a syntax error to the
    // full-text index if it reached it unquoted.
    QTest::newRow("NOT") << "tick NOT xylo here" << "NOT xylo" << true;
    QTest::newRow("column filter") << "see name:foozle now" << "name:foozle" << true;
    QTest::newRow("lone quote") << "he said \"hi\" there" << "\"" << true;
    QTest::newRow("asterisk inside") << "abqq marker" << "a*bqq" << true;
    // Goes with the row above: the same keyword finds abqq but not axyzbqq, so the star neither
    // prevents the match nor stands for further characters.
    QTest::newRow("asterisk is no wildcard") << "axyzbqq marker" << "a*bqq" << false;
    // None of these words is in the text, so no hit is right. That the query ran at all is shown
    // by the message count in the test.
    QTest::newRow("AND OR NEAR") << "plain words only" << "AND OR NEAR(" << false;
    // Read as an exclusion, the minus would drop this very text, because it contains "thing".
    QTest::newRow("parenthesis and minus") << "quux-thing" << "(quux -thing" << true;
}

void TestMcpHistoryTools::searchOperatorsAreWords()
{
    QFETCH(QString, ocr);
    QFETCH(QString, keyword);
    QFETCH(bool, found);
    const qint64 id = addShot(3, 3, 5);
    QVERIFY(StorageService::instance().setOcrText(id, ocr));
    g_messages.clear();
    // 200 is the highest limit the tool accepts, which leaves the most room for this shot among
    // other hits.
    const QJsonObject r = call("search_shots", QJsonObject{{"keyword", keyword}, {"limit", 200}});
    QVERIFY(!isError(r));
    const QString text = firstText(r);
    // The space after the id matters: without it, id 12 would also be found in the row of id 123.
    QCOMPARE(text.contains(QStringLiteral("  id=%1 ").arg(id)), found);
    // A query that failed in the store could look like a search without hits, and the rows that
    // expect none would accept it. The log tells the two apart.
    QCOMPARE(countMessages(QStringLiteral("listShots failed")), 0);
    QVERIFY(StorageService::instance().deleteShot(id));
}

void TestMcpHistoryTools::searchExcerpt_data()
{
    QTest::addColumn<QString>("ocr");
    QTest::addColumn<QString>("line");
    // "exq80 " has 6 code units, and 74 more make exactly 80, the longest text shown whole.
    const QString eighty = QStringLiteral("exq80 ") + QString(74, QLatin1Char('a'));
    QTest::newRow("80 code units") << eighty << QStringLiteral("    ocr: ") + eighty + QLatin1Char('\n');
    // With 81 units the first 80 stay and the ellipsis is added after them, so the cut excerpt is
    // 81 units long.
    QTest::newRow("81 code units") << eighty + QLatin1Char('b')
                                   << QStringLiteral("    ocr: ") + eighty + QStringLiteral("\u2026\n");
    // Line feeds become spaces, the last one too, so an excerpt stays on one line and cannot look
    // like another row. The tab is kept.
    QTest::newRow("line feeds") << QStringLiteral("exq80\nsecond\tline\n")
                                << QStringLiteral("    ocr: exq80 second\tline \n");
    // A character outside the BMP counts as two code units.
    const QString wide = QStringLiteral("exq80 ") + QString(73, QLatin1Char('c'));
    // 79 units come before the character and its two halves make 81, so the cut at 80 falls
    // between them: the high half 0xD83D stays in front of the ellipsis and the low half goes.
    QTest::newRow("surrogate pair at the cut") << wide + QStringLiteral("\U0001F600")
                                               << QStringLiteral("    ocr: ") + wide + QChar(0xD83D)
                                                      + QStringLiteral("\u2026\n");
}

void TestMcpHistoryTools::searchExcerpt()
{
    QFETCH(QString, ocr);
    QFETCH(QString, line);
    const qint64 id = addShot(4, 4, 9);
    QVERIFY(StorageService::instance().setOcrText(id, ocr));
    const ShotRecord r = StorageService::instance().findShot(id);
    const QString text = firstText(call("search_shots", json(R"({"keyword":"exq80"})")));
    const QString row = QStringLiteral("  id=%1 \u00b7 %2 \u00b7 4\u00d74 \u00b7 %3\n")
                            .arg(id)
                            .arg(r.createdAt.toString(Qt::ISODate))
                            .arg(r.filename);
    // The whole answer is compared, so there must be exactly one hit. Unlike a row of
    // list_recent_shots, a search row has no size in bytes.
    QCOMPARE(text, QStringLiteral("1 hits for \"exq80\":\n") + row + line);
    // The next data row searches for the same word and expects a single hit, so this shot has to
    // be gone by then.
    QVERIFY(StorageService::instance().deleteShot(id));
}

void TestMcpHistoryTools::idLookups_data()
{
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QByteArray>("arguments");
    QTest::addColumn<QString>("error");
    const char* tools[] = {"get_shot", "get_shot_ocr_text", "copy_shot_to_clipboard", "annotate_image"};
    // A mark for annotate_image; the others ignore it.
    const QByteArray mark = R"("annotations":[{"type":"rect","x":1,"y":1,"w":2,"h":2}])";
    // Six kinds of id for each of the four tools. The first three must fail as arguments, the last
    // three must pass as integers and fail only in the lookup.
    for (const char* tool : tools) {
        const QString invalid = QStringLiteral("Invalid arguments for %1: \"id\" ").arg(QLatin1String(tool));
        QTest::addRow("%s missing id", tool) << tool << "{" + mark + "}" << invalid + "is required (an integer)";
        QTest::addRow("%s id as a word", tool) << tool << R"({"id":"one",)" + mark + "}"
                                               << invalid + "must be an integer, got the string \"one\"";
        QTest::addRow("%s fraction", tool) << tool << R"({"id":12.5,)" + mark + "}"
                                           << invalid + "must be an integer, got the number 12.5";
        QTest::addRow("%s unknown", tool) << tool << R"({"id":987654321,)" + mark + "}"
                                          << "Shot not found: id=987654321";
        // The leading blank does not spoil the number: the call gets as far as the lookup, and the
        // message shows the id without the blank.
        QTest::addRow("%s unknown as a numeric string", tool) << tool << R"({"id":" 987654321",)" + mark + "}"
                                                              << "Shot not found: id=987654321";
        // 9007199254740993 is 2^53 + 1, the first whole number a double cannot hold. Had the id
        // passed through a double on its way, the message would end in 992.
        QTest::addRow("%s 64-bit", tool) << tool << R"({"id":9007199254740993,)" + mark + "}"
                                         << "Shot not found: id=9007199254740993";
    }
}

void TestMcpHistoryTools::idLookups()
{
    QFETCH(QString, tool);
    QFETCH(QByteArray, arguments);
    QFETCH(QString, error);
    const QJsonObject r = call(qPrintable(tool), QJsonDocument::fromJson(arguments).object());
    QVERIFY(isError(r));
    QVERIFY2(firstText(r).startsWith(error), qPrintable(firstText(r)));
}

void TestMcpHistoryTools::oldShotsAreFound()
{
    // More than a thousand shots are newer than this one.
    QVERIFY(sqlite(QStringLiteral("SELECT count(*) FROM shots WHERE id > %1").arg(m_oldest)).toInt() > 1000);
    const QJsonObject args{{"id", m_oldest}};
    const QJsonObject got = call("get_shot", args);
    QVERIFY(!isError(got));
    QCOMPARE(imageOf(got).size(), QSize(31, 17));
    // QImage takes images of different formats as unequal, and the decoded PNG need not come back
    // as RGB32, so it is converted first. PNG loses nothing, so every pixel must then match.
    QCOMPARE(imageOf(got).convertToFormat(QImage::Format_RGB32), patternImage(31, 17, 1));
    QCOMPARE(firstText(call("get_shot_ocr_text", args)), QStringLiteral("the very first shot"));
    const QJsonObject annotated =
        call("annotate_image", QJsonObject{{"id", m_oldest},
                                           {"annotations", QJsonArray{QJsonObject{{"type", "line"}, {"x", 1}, {"y", 1}, {"w", 5}}}}});
    QVERIFY(!isError(annotated));
    QCOMPARE(imageOf(annotated).size(), QSize(31, 17));
    // The same id on both sides gives a known answer, IDENTICAL, while both lookups still have to
    // reach back past the thousand newer shots.
    const QJsonObject compared =
        call("compare_screenshots", QJsonObject{{"before_id", m_oldest}, {"after_id", m_oldest}});
    QCOMPARE(firstText(compared), QStringLiteral("Compared shot #%1 (before) vs #%1 (after): IDENTICAL \u2014 no "
                                                 "visible change between the two shots.")
                                      .arg(m_oldest));
}

void TestMcpHistoryTools::movedFile()
{
    QString path;
    const qint64 id = addShot(5, 5, 3, &path);
    QVERIFY(StorageService::instance().setOcrText(id, QStringLiteral("still here")));
    // Only the user's file goes away; the row and the store's own copy stay, so the errors that
    // follow come from this file alone.
    QVERIFY(QFile::rename(path, path + QStringLiteral(".moved")));
    // The store's internal copy is no stand-in for the user's file.
    QVERIFY(QFile::exists(StorageService::internalCopyPath(StorageService::instance().findShot(id).filename)));
    expectShotFileUnreadable(id, path);
    // A check that failed in the helper has ended only the helper, so the test has to stop itself
    // here.
    if (QTest::currentTestFailed())
        return;
    // The text comes from the row, so this tool still answers although the picture cannot be read.
    QCOMPARE(firstText(call("get_shot_ocr_text", shotArgs(id))), QStringLiteral("still here"));
}

// A shot whose file became something no picture can be read from: the tools
// answer why at once, never waiting on the file (a FIFO would block an open
// until someone writes to it) and never decoding past the editor's bound.
void TestMcpHistoryTools::fileNoPicture_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("why");
    // An empty reason leaves the words in the brackets unchecked; only the start of the message
    // with the path is compared.
    QTest::newRow("a FIFO") << "fifo" << QString();
    QTest::newRow("a folder") << "folder" << QString();
    // A PNG whose header claims 20000 x 20000 pixels: 400 megapixels.
    QTest::newRow("too many pixels") << "huge" << "20000 × 20000";
}

void TestMcpHistoryTools::fileNoPicture()
{
    QFETCH(QString, kind);
    QFETCH(QString, why);
    QString path;
    const qint64 id = addShot(9, 9, 5, &path);
    QVERIFY(id > 0);
    // mkfifo and mkpath both fail when a file already has the name, so the saved picture has to go
    // first.
    QVERIFY(QFile::remove(path));
    if (kind == QLatin1String("fifo")) {
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (kind == QLatin1String("folder")) {
        QVERIFY(QDir().mkpath(path));
    } else {
        // Signature, IHDR (1-bit grey), a data chunk cut short, IEND.
        QByteArray ihdr("IHDR");
        // The 13 bytes of an IHDR: width and height with four bytes each, then bit depth, colour
        // type, compression, filter and interlace. Byte 8 is the bit depth; the four after it stay
        // 0, which makes the picture grey and not interlaced.
        QByteArray fields(13, '\0');
        qToBigEndian<quint32>(20000, fields.data());
        qToBigEndian<quint32>(20000, fields.data() + 4);
        fields[8] = 1;
        ihdr += fields;
        QByteArray png("\x89PNG\r\n\x1a\n", 8);
        QByteArray length(4, '\0');
        qToBigEndian<quint32>(13, length.data());
        QByteArray crc(4, '\0');
        qToBigEndian<quint32>(pngCrc(ihdr), crc.data());
        // A chunk is its length, its type with the data, and the CRC. The length counts the data
        // alone, 13 here, while the CRC covers the type as well, 17 bytes in all.
        png += length + ihdr + crc;
        // The start of a data chunk, where a reader learns the size.
        const QByteArray idat = QByteArray("IDAT") + QByteArray("\x78\x9c", 2);
        qToBigEndian<quint32>(2, length.data());
        qToBigEndian<quint32>(pngCrc(idat), crc.data());
        // IEND has no data, so it starts with a length of four zero bytes. The size 12 must be
        // given, since a plain C string would end at the first of them and nothing would be added.
        png += length + idat + crc + QByteArray("\0\0\0\0IEND\xae\x42\x60\x82", 12);
        // The file object lives only in this block, so it is flushed and closed at the end of it,
        // before a tool opens the path.
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(png);
    }
    expectShotFileUnreadable(id, path, why);
    if (QTest::currentTestFailed())
        return;
    // compare_screenshots takes two ids and words its error differently, which is why the helper
    // leaves it out.
    const QJsonObject compared = call("compare_screenshots", QJsonObject{{"before_id", id}, {"after_id", id}});
    QVERIFY2(firstText(compared).startsWith(QStringLiteral("Cannot read shot file(s): ")), qPrintable(firstText(compared)));
    // QFile::remove does not take away a folder, but it does remove a FIFO like any other file.
    if (kind == QLatin1String("folder"))
        QVERIFY(QDir(path).removeRecursively());
    else
        QVERIFY(QFile::remove(path));
}

void TestMcpHistoryTools::ocrText()
{
    const qint64 id = addShot(6, 6, 4);
    const QJsonObject args{{"id", id}};
    // No text stored, and no OCR engine in this process to read it with.
    const QJsonObject hint = call("get_shot_ocr_text", args);
    QVERIFY(isError(hint));
    QCOMPARE(firstText(hint),
             QStringLiteral("No OCR text is stored for shot id=%1, and text cannot be recognised here: OCR runs in the "
                            "Tessary tray program, which this server is not. Start Tessary and call again.")
                 .arg(id));
    // Blanks at both ends, line feeds, a %1 and characters beyond ASCII: each would show if the
    // text were trimmed, joined, used as a format or put through a narrower encoding. It must come
    // back exactly as stored.
    const QString stored = QStringLiteral("  line one\nline two  \n%1 \u4e2d\u6587");
    QVERIFY(StorageService::instance().setOcrText(id, stored));
    QCOMPARE(firstText(call("get_shot_ocr_text", args)), stored);
}

void TestMcpHistoryTools::countMatchesSqlite()
{
    QCOMPARE(firstText(call("count_shots")),
             QStringLiteral("Total shots in history: ") + sqlite(QStringLiteral("SELECT count(*) FROM shots")));
}

void TestMcpHistoryTools::deleteMissingIdFails()
{
    StorageService& s = StorageService::instance();
    const QString before = sqlite(QStringLiteral("SELECT count(*) FROM shots"));
    // Only the folder of this path is used, so the name x need not belong to a shot. The list of
    // files is taken before the calls and compared again after them.
    const QStringList copies = QDir(QFileInfo(StorageService::internalCopyPath(QStringLiteral("x"))).path())
                                   .entryList(QDir::Files);
    QSignalSpy changed(&s, &StorageService::historyChanged);
    g_messages.clear();
    const QJsonObject r = call("delete_shot", json(R"({"id":987654321})"));
    QVERIFY(isError(r));
    QCOMPARE(firstText(r), QStringLiteral("Failed to delete shot id=987654321 (not found?)"));
    // An id that is no number names no shot: nothing is looked up, let alone deleted.
    const QJsonObject word = call("delete_shot", json(R"({"id":"five"})"));
    QVERIFY(isError(word));
    QVERIFY2(firstText(word).startsWith(QStringLiteral("Invalid arguments for delete_shot: \"id\" must be an integer")),
             qPrintable(firstText(word)));
    // Neither call may tell listeners of a change, and an id that is not there is an answer to the
    // caller, not a failure of the store worth logging.
    QCOMPARE(changed.count(), 0);
    QCOMPARE(countMessages(QStringLiteral("deleteShot failed")), 0);
    QCOMPARE(sqlite(QStringLiteral("SELECT count(*) FROM shots")), before);
    QCOMPARE(QDir(QFileInfo(StorageService::internalCopyPath(QStringLiteral("x"))).path()).entryList(QDir::Files),
             copies);
    // Audited as a failed call, not as a success.
    QCOMPARE(sqlite(QStringLiteral("SELECT verdict FROM mcp_audit WHERE tool = 'delete_shot' ORDER BY id DESC "
                                   "LIMIT 2")),
             QStringLiteral("error\nerror"));
}

void TestMcpHistoryTools::deleteRemovesRowKeepsUserFile()
{
    QString path;
    const qint64 id = addShot(7, 7, 8, &path);
    // Asked for before the delete, because the name of the copy comes from the row and the row is
    // gone afterwards.
    const QString copy = StorageService::internalCopyPath(StorageService::instance().findShot(id).filename);
    QVERIFY(QFile::exists(copy));
    // Created after addShot, so that only signals from the delete are counted.
    QSignalSpy changed(&StorageService::instance(), &StorageService::historyChanged);
    const QJsonObject r = call("delete_shot", QJsonObject{{"id", id}});
    QVERIFY(!isError(r));
    QCOMPARE(firstText(r), QStringLiteral("Deleted shot id=%1").arg(id));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(sqlite(QStringLiteral("SELECT count(*) FROM shots WHERE id = %1").arg(id)), QStringLiteral("0"));
    QVERIFY(!QFile::exists(copy));
    QVERIFY(QFile::exists(path));
    // The second time there is nothing left to delete.
    QVERIFY(isError(call("delete_shot", QJsonObject{{"id", id}})));
}

void TestMcpHistoryTools::deleteGate()
{
    const qint64 id = addShot(8, 8, 2);
    const QString before = sqlite(QStringLiteral("SELECT count(*) FROM shots"));
    writeRawKey(QStringLiteral("ai/mcpAllowDelete"), false);
    const QJsonObject r = call("delete_shot", QJsonObject{{"id", id}});
    // Turned on again before the checks, so that a failing one cannot leave deletion off for the
    // tests that follow.
    writeRawKey(QStringLiteral("ai/mcpAllowDelete"), true);
    QVERIFY(isError(r));
    QVERIFY2(!firstText(r).startsWith(QStringLiteral("Deleted")), qPrintable(firstText(r)));
    QCOMPARE(sqlite(QStringLiteral("SELECT count(*) FROM shots")), before);
    // One string holds the caller, the tool and the verdict of the newest entry. A gated call is
    // recorded as denied, which sets it apart from the error verdict of a delete that found
    // nothing.
    QCOMPARE(sqlite(QStringLiteral("SELECT source || ' · ' || tool || ' · ' || verdict FROM mcp_audit ORDER BY id "
                                   "DESC LIMIT 1")),
             QStringLiteral("external_mcp · delete_shot · denied"));
}

void TestMcpHistoryTools::pinWithoutGui()
{
    McpToolDispatcher& d = McpToolDispatcher::instance();
    // The rest holds only while nothing is connected to the pin signal. pinRequest connects a
    // receiver of its own, and that one ends with its test.
    QVERIFY(!d.pinShotConnected());
    const QString gui = QStringLiteral("pin_shot requires the Tessary GUI to be running (this MCP server runs "
                                       "headless and cannot create desktop pins by itself).");
    // An existing id and an unknown one must get the same answer, so the missing GUI is reported
    // before the shot is looked up.
    for (const QJsonObject& args : {QJsonObject{{"id", m_oldest}}, json(R"({"id":987654321})")}) {
        const QJsonObject r = call("pin_shot", args);
        QVERIFY(isError(r));
        QCOMPARE(firstText(r), gui);
    }
}

void TestMcpHistoryTools::pinRequest()
{
    McpToolDispatcher& d = McpToolDispatcher::instance();
    // The context object of the connection below: when it is destroyed at the end of the test, Qt
    // drops the connection, and the lambda cannot run later on a list that is gone.
    QObject receiver;
    QList<QPair<qint64, QSize>> pins;
    connect(&d, &McpToolDispatcher::pinShotRequested, &receiver,
            [&pins](qint64 id, const QPixmap& pixmap) { pins.append({id, pixmap.size()}); });
    QVERIFY(d.pinShotConnected());
    const qint64 id = addShot(23, 11, 6);
    const QJsonObject r = call("pin_shot", QJsonObject{{"id", id}});
    QCOMPARE(firstText(r), QStringLiteral("Pinned shot id=%1 (23x11) to desktop").arg(id));
    // Delivered before the handler went on.
    QCOMPARE(pins.size(), 1);
    QCOMPARE(pins.first().first, id);
    QCOMPARE(pins.first().second, QSize(23, 11));
    // With a receiver connected, the unknown id now gets the lookup's error and not the one about
    // the GUI, and no second request goes out.
    QCOMPARE(firstText(call("pin_shot", json(R"({"id":987654321})"))), QStringLiteral("Shot not found: id=987654321"));
    QCOMPARE(pins.size(), 1);
}

void TestMcpHistoryTools::clipboardThroughXclip()
{
    const qint64 id = addShot(37, 19, 12);
    const QJsonObject r = call("copy_shot_to_clipboard", QJsonObject{{"id", id}});
    QCOMPARE(firstText(r), QStringLiteral("Copied shot id=%1 (37x19) to clipboard").arg(id));
    // xclip asks this process for the selection, so the event loop runs
    // while it reads.
    QProcess xclip;
    QProcess identify;
    // Joins xclip's output to the input of identify, as a shell pipe would. It has to be set
    // before either process starts.
    xclip.setStandardOutputProcess(&identify);
    identify.start(QStringLiteral("identify"), {QStringLiteral("-format"), QStringLiteral("%m %wx%h"), QStringLiteral("-")});
    xclip.start(QStringLiteral("xclip"),
                {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-t"),
                 QStringLiteral("image/png"), QStringLiteral("-o")});
    // identify is the last in the pipe and ends when its input does, so it is the one to wait for.
    // QTRY keeps the event loop turning between its checks; a blocking wait would leave xclip's
    // request for the picture unanswered.
    QTRY_VERIFY_WITH_TIMEOUT(identify.state() == QProcess::NotRunning, test::scaledMs(15000));
    QCOMPARE(xclip.exitCode(), 0);
    // If identify could not start, the wait ends as well, but its output is empty and this
    // comparison fails.
    QCOMPARE(QString::fromUtf8(identify.readAllStandardOutput()).trimmed(), QStringLiteral("PNG 37x19"));
}

TESSARY_TEST_MAIN(TestMcpHistoryTools)
#include "tst_mcphistorytools.moc"
