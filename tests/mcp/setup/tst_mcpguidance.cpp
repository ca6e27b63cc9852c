// The usage-rules block: state detection, merging, the recommended body and
// what it promises on this desktop, target discovery, and writes into fixture
// rules files that must keep every byte outside the block (white space at the
// end of the user's text too), read back by markdown-it.

#include "mcp/setup/mcpguidance.h"
#include "mcpsetuptest.h"
#include "tests/support/english.h"
#include "tests/support/smalltmpfs.h"

#include <QRegularExpression>

#include <sys/stat.h>
#include <unistd.h>

using namespace tessary;
using namespace mcpsetuptest;
namespace g = tessary::mcpguidance;

namespace {

// The marker stops before the version and the closing -->, so one search finds a block of any
// version as well as a begin line broken by hand.
const QByteArray kBegin = "<!-- TESSARY:GUIDANCE:BEGIN";
const QByteArray kEnd = "<!-- TESSARY:GUIDANCE:END -->";

// The version every write uses now.
constexpr int kV = g::kBlockVersion;

// Builds a block exactly as a write should leave it, without a line break after the end marker.
// The version is filled in before the body, so a %1 inside the body is not taken for a
// placeholder.
QString block(int version, const QString& body)
{
    return QStringLiteral("<!-- TESSARY:GUIDANCE:BEGIN v%1 -->\n%2\n<!-- TESSARY:GUIDANCE:END -->").arg(version).arg(body);
}

// Where our block sits in written bytes: the last begin marker before the
// first end marker that follows a begin marker.
struct Split {
    // The three parts joined give back the input bytes; ok stays false and the parts stay empty
    // when no begin marker is followed by an end marker.
    QByteArray before, inside, after;
    bool ok = false;
};

// Finds the block independently of the code under test. For "BEGIN a BEGIN b END" the first search
// hits the outer BEGIN, the END after it is taken, and the backward search settles on the inner
// BEGIN, so "BEGIN a " counts as the user's text in before.
Split splitBytes(const QByteArray& bytes)
{
    Split s;
    const int first = bytes.indexOf(kBegin);
    // The search starts behind the first begin marker, so an end marker standing above it is
    // ignored rather than paired with it.
    const int end = first < 0 ? -1 : bytes.indexOf(kEnd, first + kBegin.size());
    if (end < 0)
        return s;
    // The start offset keeps the whole begin marker in front of the end marker. The first begin
    // marker already meets that condition, so this search finds at least that one and start is not
    // negative.
    const int start = bytes.lastIndexOf(kBegin, end - kBegin.size());
    s.before = bytes.left(start);
    s.inside = bytes.mid(start, end + kEnd.size() - start);
    s.after = bytes.mid(end + kEnd.size());
    s.ok = true;
    return s;
}

// Renders the file through the node script and returns its JSON answer. A failed run logs the
// script's error output, and output that is no JSON object gives an empty object, which the caller
// checks for.
QJsonObject markdownIt(const QString& path)
{
    QByteArray out, err;
    const int rc = test::runProgram(QStringLiteral("node"), {QStringLiteral(MCPSETUP_TEST_DIR "/node/mdrender.js"), path},
                                    &out, &err, 30000, {QStringLiteral("NODE_PATH=" MCPSETUP_NODE_MODULES)});
    if (rc != 0)
        qWarning().noquote() << err;
    return QJsonDocument::fromJson(out).object();
}

}  // namespace

// QtTest runs each slot without the _data ending as a test; where a slot of the same name with
// _data exists, it fills a table first and the test runs once per row. The state and merge tests
// work on strings alone, while the apply and discovery tests touch real files.
class TestMcpGuidance : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void detectState_data();
    void detectState();
    void mergeCases_data();
    void mergeCases();
    void markerLinesInBodyRemoved();
    void suggestedBodies();
    void applyFixtures_data();
    void applyFixtures();
    void applyRefusesAndKeeps();
    void applyCreatesAndBacksUp();
    void applyOnFullDiskKeepsFile_data();
    void applyOnFullDiskKeepsFile();
    void discoveryAndAllowedPaths();
};

// Rows pair a text with the state it must give. The first two have the same empty content and
// differ in the exists flag alone, which separates Missing from NoBlock.
void TestMcpGuidance::detectState_data()
{
    QTest::addColumn<QString>("content");
    QTest::addColumn<bool>("exists");
    QTest::addColumn<int>("state");
    QTest::newRow("missing") << QString() << false << int(g::Missing);
    QTest::newRow("empty file") << QString() << true << int(g::NoBlock);
    QTest::newRow("current") << block(kV, QStringLiteral("x")) << true << int(g::Current);
    QTest::newRow("one before") << block(kV - 1, QStringLiteral("x")) << true << int(g::Outdated);
    // The rules of version 4 promised UI elements this desktop does not have.
    QTest::newRow("v4") << block(4, QStringLiteral("x")) << true << int(g::Outdated);
    // The number has to be read whole: taking just the first digit would give 1, which is below
    // the outdated 4.
    QTest::newRow("v10") << block(10, QStringLiteral("x")) << true << int(g::Current);
    // A begin marker without a number still owns its block, so the block is there but counts as
    // outdated, not as absent.
    QTest::newRow("no version")
        << QStringLiteral("<!-- TESSARY:GUIDANCE:BEGIN   \nx\n<!-- TESSARY:GUIDANCE:END -->") << true << int(g::Outdated);
    // 99999999999 does not fit a 32-bit int, whose largest value is 2147483647. The block must
    // then come out as outdated, not as newer than the present one.
    QTest::newRow("huge version")
        << QStringLiteral("<!-- TESSARY:GUIDANCE:BEGIN v99999999999 -->\n<!-- TESSARY:GUIDANCE:END -->") << true
        << int(g::Outdated);
    // A block needs both markers in order; a lone begin marker, or an end marker above the begin
    // marker, makes none.
    QTest::newRow("begin without end") << QStringLiteral("<!-- TESSARY:GUIDANCE:BEGIN v4 -->\nx\n") << true << int(g::NoBlock);
    QTest::newRow("end before begin")
        << QStringLiteral("<!-- TESSARY:GUIDANCE:END -->\n<!-- TESSARY:GUIDANCE:BEGIN v4 -->\n") << true << int(g::NoBlock);
    // The version is read after the begin marker that owns the end marker.
    QTest::newRow("stray begin before a current block")
        << QStringLiteral("<!-- TESSARY:GUIDANCE:BEGIN oops\nmine\n") + block(kV, QStringLiteral("x")) << true
        << int(g::Current);
}

void TestMcpGuidance::detectState()
{
    QFETCH(QString, content);
    QFETCH(bool, exists);
    QFETCH(int, state);
    QCOMPARE(g::detectState(content, exists), state);
}

// Each row gives the text before, the body and the exact text after. The rows cover both ways of
// merging: appending behind the user's text and replacing a block already there.
void TestMcpGuidance::mergeCases_data()
{
    QTest::addColumn<QString>("existing");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("merged");
    // Expected block for most rows; it has no line break at its end, so rows that append add one
    // and the replacing rows do not.
    const QString b = block(kV, QStringLiteral("B"));
    QTest::newRow("empty") << QString() << QStringLiteral("B") << b + QLatin1Char('\n');
    // The user's text stays as it is, white space at its end too; what is
    // added is a line break where there is none and one empty line.
    QTest::newRow("white space only") << QStringLiteral(" \n\n\t") << QStringLiteral("B")
                                      << QStringLiteral(" \n\n\t\n") + b + QLatin1Char('\n');
    // The last line holds nothing but spaces and is closed by a line break, so it already serves
    // as the empty line and nothing is added before the block.
    QTest::newRow("text and blank lines") << QStringLiteral("abc\n\n   \n") << QStringLiteral("B")
                                          << QStringLiteral("abc\n\n   \n") + b + QLatin1Char('\n');
    QTest::newRow("no line break at the end") << QStringLiteral("abc  ") << QStringLiteral("B")
                                              << QStringLiteral("abc  \n\n") + b + QLatin1Char('\n');
    QTest::newRow("trailing spaces on the last line") << QStringLiteral("abc\t \n") << QStringLiteral("B")
                                                      << QStringLiteral("abc\t \n\n") + b + QLatin1Char('\n');
    QTest::newRow("an empty line already") << QStringLiteral("abc\n\n") << QStringLiteral("B")
                                           << QStringLiteral("abc\n\n") + b + QLatin1Char('\n');
    // Text directly behind the end marker stays on the same line, and a replacement adds no line
    // break at the end of the file. An older version 3 block comes out with the present version.
    QTest::newRow("replace in place")
        << QStringLiteral("x\n") + block(3, QStringLiteral("old")) + QStringLiteral(" same line\ny")
        << QStringLiteral("B") << QStringLiteral("x\n") + b + QStringLiteral(" same line\ny");
    QTest::newRow("body trimmed") << QString() << QStringLiteral("\n\n  B  \n\n") << b + QLatin1Char('\n');
    // Replacing from the first begin marker would delete the line "mine"; the replaced part starts
    // at the begin marker nearest to the end marker.
    QTest::newRow("stray begin keeps the text above")
        << QStringLiteral("<!-- TESSARY:GUIDANCE:BEGIN by hand\nmine\n") + block(3, QStringLiteral("old")) + QStringLiteral("\nz\n")
        << QStringLiteral("B")
        << QStringLiteral("<!-- TESSARY:GUIDANCE:BEGIN by hand\nmine\n") + b + QStringLiteral("\nz\n");
    // Without an end marker there is nothing to replace, so a block is appended. On the second
    // merge the old begin marker stands above a complete block and must again be left alone.
    QTest::newRow("begin only: appended")
        << QStringLiteral("a <!-- TESSARY:GUIDANCE:BEGIN v4 -->\n") << QStringLiteral("B")
        << QStringLiteral("a <!-- TESSARY:GUIDANCE:BEGIN v4 -->\n\n") + b + QLatin1Char('\n');
    // The added line breaks and those inside the block both follow the file: "b " gets one CRLF to
    // close its line and one for the empty line.
    QTest::newRow("CRLF file without a final line break")
        << QStringLiteral("a\r\nb ") << QStringLiteral("B")
        << QStringLiteral("a\r\nb \r\n\r\n") + QString(b).replace(QStringLiteral("\n"), QStringLiteral("\r\n"))
               + QStringLiteral("\r\n");
    // A carriage return closing the user's text and our line break after it
    // are no CRLF file: written again, the block stays as it is.
    QTest::newRow("lone carriage return at the end")
        << QStringLiteral("a\r") << QStringLiteral("B") << QStringLiteral("a\r\n\n") + b + QLatin1Char('\n');
    // The line break inside the body is converted too, so B and C end up on CRLF lines like the
    // markers.
    QTest::newRow("CRLF file gets a CRLF block")
        << QStringLiteral("a\r\nb\r\n") << QStringLiteral("B\nC")
        << QStringLiteral("a\r\nb\r\n\r\n<!-- TESSARY:GUIDANCE:BEGIN v%1 -->\r\nB\r\nC\r\n<!-- TESSARY:GUIDANCE:END -->\r\n").arg(kV);
}

// The expected text goes in again as existing text, so every row also covers finding and replacing
// a block that was just written. If that failed, each further write would make the file grow.
void TestMcpGuidance::mergeCases()
{
    QFETCH(QString, existing);
    QFETCH(QString, body);
    QFETCH(QString, merged);
    QCOMPARE(g::merge(existing, body), merged);
    // Merging again with the same body changes nothing.
    QCOMPARE(g::merge(merged, body), merged);
}

// A body line holding a marker is dropped whole, including other text on it such as the "x" here.
// An end marker left in the body would close the block early.
void TestMcpGuidance::markerLinesInBodyRemoved()
{
    const QString body = QStringLiteral("keep 1\n<!-- TESSARY:GUIDANCE:END -->\nkeep 2\nx <!-- TESSARY:GUIDANCE:BEGIN v9 -->\nkeep 3");
    const QString merged = g::merge(QStringLiteral("user\n"), body);
    QCOMPARE(merged, QStringLiteral("user\n\n") + block(kV, QStringLiteral("keep 1\nkeep 2\nkeep 3")) + QLatin1Char('\n'));
    // Replacing afterwards shows that the block has a single end: with the body's own end marker
    // still inside, "keep 2" and "keep 3" would stay behind as user text.
    QCOMPARE(g::merge(merged, QStringLiteral("new")), QStringLiteral("user\n\n") + block(kV, QStringLiteral("new")) + QLatin1Char('\n'));
}

void TestMcpGuidance::suggestedBodies()
{
    ProgramFolder program;  // an installed build: entry "tessary"
    // Checked first because the tool names expected below contain this entry name, which depends
    // on the program path set by the object above.
    QCOMPARE(mcpsetup::serverEntryName(), QStringLiteral("tessary"));
    QVERIFY(g::suggestedBody(g::Kind::ClaudeCode).contains(QStringLiteral("`mcp__tessary__`")));
    QVERIFY(g::suggestedBody(g::Kind::Codex).contains(QStringLiteral("`tessary_click`")));
    QVERIFY(g::suggestedBody(g::Kind::Cursor).contains(QStringLiteral(".cursor/rules/")));
    for (g::Kind kind : {g::Kind::ClaudeCode, g::Kind::Codex, g::Kind::Cursor}) {
        const QString body = g::suggestedBody(kind);
        // A %1 still in the text would mean that a placeholder of the template was not filled in.
        QVERIFY(!body.contains(QStringLiteral("%1")));
        QVERIFY(body.startsWith(QStringLiteral("# Tessary 截图与桌面操作 · AI 使用规则")));
        // With (?m) the ^ matches at every line start, so this counts second-level headings; "###"
        // does not match because a space must follow the two signs.
        QCOMPARE(body.count(QRegularExpression(QStringLiteral("(?m)^## "))), 3);
        // What does not work here is said, and what to use instead; no
        // tool this desktop lacks is named.
        QVERIFY(body.contains(QStringLiteral("Linux / X11")));
        for (const char* tool : {"`find_ocr_text`", "`click_ocr_text`", "`screenshot_active_window`",
                                 "origin: \"active_window\"", "`wait_for_ui_idle`"})
            QVERIFY2(body.contains(QLatin1String(tool)), tool);
        for (const char* absent : {"list_ui_elements", "click_element_by_id", "get_element_state", "background_",
                                   "UI Automation", "UIA", "type_text", "能用元素"})
            QVERIFY2(!body.contains(QLatin1String(absent)), absent);
        // The body must come without markers, since merging adds them itself and drops body lines
        // that contain one.
        QVERIFY(!body.contains(g::blockBegin()));
    }
    // The English interface writes the English rules, intro filled in.
    test::English texts;
    QVERIFY(texts.ok());
    // Fetched before end() is called, so the text is built while the English interface is in
    // force; the checks that follow work on this copy.
    const QString english = g::suggestedBody(g::Kind::Codex);
    texts.end();
    QVERIFY2(english.startsWith(QStringLiteral("# Tessary Screen & Desktop Control · AI Usage Rules")), qPrintable(english.left(80)));
    QVERIFY(english.contains(QStringLiteral("Tool names look like `tessary_click`")));
    QCOMPARE(english.count(QRegularExpression(QStringLiteral("(?m)^## "))), 3);
    QVERIFY2(english.contains(QStringLiteral("## Rule one: find it first, never guess coordinates")), qPrintable(english));
    for (const char* absent : {"list_ui_elements", "click_element_by_id", "get_element_state", "background_",
                               "UI Automation", "if an element is available"})
        QVERIFY2(!english.contains(QLatin1String(absent)), absent);
}

// begin-only.md is listed with the files without a block, as a begin marker with no end marker
// does not count as one; stray-begin.md does hold a complete block.
void TestMcpGuidance::applyFixtures_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<bool>("replaces");  // holds a block already
    for (const char* f : {"empty.md", "user-only.md", "bom.md", "begin-only.md"})
        QTest::newRow(f) << QString::fromLatin1(f) << false;
    for (const char* f : {"current.md", "v3.md", "stray-begin.md", "crlf.md"})
        QTest::newRow(f) << QString::fromLatin1(f) << true;
}

// Works on a copy of each fixture: writes the recommended rules, compares the bytes around the
// block, has the result rendered as Markdown, then writes a second time.
void TestMcpGuidance::applyFixtures()
{
    QFETCH(QString, fixture);
    QFETCH(bool, replaces);
    ProgramFolder program;
    const QByteArray original = readFile(QStringLiteral(MCPSETUP_TEST_DIR "/rules/") + fixture);
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/CLAUDE.md");
    QVERIFY(writeFile(path, original));
    // Owner read and write plus group read make 0640, checked after the write. A file replaced by
    // a new one would lose this mode unless it is carried over.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);

    QString error;
    // Starts as true so that the empty fixture, where no backup is due, shows that apply really
    // sets it to false.
    bool backedUp = true;
    QVERIFY2(g::apply(path, g::suggestedBody(g::Kind::ClaudeCode), &error, &backedUp), qPrintable(error));
    QCOMPARE(backedUp, !original.isEmpty());
    if (!original.isEmpty())
        QCOMPARE(readFile(g::backupPathFor(path)), original);
    else
        QVERIFY(!QFile::exists(g::backupPathFor(path)));
    QCOMPARE(test::fileMode(path), 0640);

    const QByteArray written = readFile(path);
    const Split now = splitBytes(written);
    QVERIFY(now.ok);
    if (replaces) {
        const Split was = splitBytes(original);
        QVERIFY(was.ok);
        // Compared as bytes, so a changed line ending, a lost byte order mark or trimmed white
        // space outside the block would fail here.
        QCOMPARE(now.before, was.before);
        QCOMPARE(now.after, was.after);
    } else {
        // Appended after the user's bytes as they are, white space at the
        // end included, with an empty line before the block.
        const QByteArray sep = original.contains("\r\n") ? "\r\n" : "\n";
        // The separator is whatever follows the original bytes: nothing, one line break or two,
        // depending on how the user's text ends.
        QVERIFY(now.before.startsWith(original));
        const QByteArray added = now.before.mid(original.size());
        QVERIFY2(added.isEmpty() || added == sep || added == sep + sep, added.toHex().constData());
        if (!original.isEmpty()) {
            const QList<QByteArray> lines = now.before.split('\n');
            // For "abc\n\n" the split gives "abc", "" and "". The last part shows that the block
            // starts on its own line, the one before it that an empty line precedes it; trimming
            // lets a "\r" or spaces pass as empty.
            QVERIFY(lines.size() >= 3 && lines.constLast().isEmpty() && lines.at(lines.size() - 2).trimmed().isEmpty());
        }
        QCOMPARE(now.after, sep);
        if (original.startsWith("\xEF\xBB\xBF"))
            QVERIFY(written.startsWith("\xEF\xBB\xBF#"));
    }
    // In a CRLF file the number of "\n" must equal the number of "\r\n"; one bare line feed inside
    // the block would make the first count larger.
    if (original.contains("\r\n"))
        QVERIFY(!now.inside.contains(QByteArray("\n")) || now.inside.count("\n") == now.inside.count("\r\n"));
    QCOMPARE(g::detectState(QString::fromUtf8(written), true), int(g::Current));

    const QJsonObject md = markdownIt(path);
    QVERIFY(!md.isEmpty());
    QStringList comments;
    for (const QJsonValue& c : md.value(QStringLiteral("comments")).toArray())
        comments << c.toString();
    const QString begin = QStringLiteral("<!-- TESSARY:GUIDANCE:BEGIN v%1 -->").arg(kV);
    QVERIFY2(comments.contains(begin), qPrintable(comments.join(QLatin1Char('|'))));
    // In CommonMark, text behind --> on the same line still belongs to the HTML block, so an entry
    // that starts with the end marker and goes on is accepted too.
    QVERIFY2(comments.contains(QStringLiteral("<!-- TESSARY:GUIDANCE:END -->"))
                 || std::any_of(comments.begin(), comments.end(),
                                [](const QString& c) { return c.startsWith(QStringLiteral("<!-- TESSARY:GUIDANCE:END -->")); }),
             qPrintable(comments.join(QLatin1Char('|'))));
    QVERIFY(md.value(QStringLiteral("html")).toString().contains(begin));
    const QJsonArray h1 = md.value(QStringLiteral("h1")).toArray();
    // The user's text can have first-level headings of its own, so any of them may be the title of
    // the rules, not just the first.
    bool titled = false;
    for (const QJsonValue& h : h1)
        titled = titled || h.toString().startsWith(QStringLiteral("Tessary 截图与桌面操作 · AI 使用规则"));
    QVERIFY(titled);
    int ours = 0;
    // Counts the headings of the rules by how they begin and passes over the user's own. All three
    // must be rendered as headings, which they would not be if a comment had swallowed them.
    for (const QJsonValue& h : md.value(QStringLiteral("h2")).toArray())
        ours += h.toString().startsWith(QStringLiteral("何时主动用")) || h.toString().startsWith(QStringLiteral("铁律"));
    QCOMPARE(ours, 3);

    // A second write keeps the first write's text as the backup.
    QVERIFY(g::apply(path, QStringLiteral("second"), &error, &backedUp));
    QVERIFY(backedUp);
    QCOMPARE(readFile(g::backupPathFor(path)), written);
    const Split again = splitBytes(readFile(path));
    // Nothing may pile up around the block: the separator added by the first write is now part of
    // the text before it and must not be added again.
    QCOMPARE(again.before, now.before);
    QCOMPARE(again.after, now.after);
}

// Covers two refusals, which must leave the file as it was and report no backup, and then a write
// through a symbolic link.
void TestMcpGuidance::applyRefusesAndKeeps()
{
    QTemporaryDir dir;
    // Not UTF-8: refused, file and backup untouched.
    const QByteArray latin1 = readFile(QStringLiteral(MCPSETUP_TEST_DIR "/rules/latin1.md"));
    const QString bad = dir.path() + QStringLiteral("/AGENTS.md");
    QVERIFY(writeFile(bad, latin1));
    QString error;
    bool backedUp = true;
    QVERIFY(!g::apply(bad, QStringLiteral("x"), &error, &backedUp));
    QVERIFY(!backedUp);
    // The message has to name the encoding, so that the user learns why the file was refused.
    QVERIFY2(error.contains(QStringLiteral("UTF-8")), qPrintable(error));
    QCOMPARE(readFile(bad), latin1);
    QVERIFY(!QFile::exists(g::backupPathFor(bad)));
    QCOMPARE(g::detectState(QString(), true), int(g::NoBlock));

    // A backup that cannot be written stops the write.
    const QString path = dir.path() + QStringLiteral("/CLAUDE.md");
    QVERIFY(writeFile(path, "mine\n"));
    // The folder inside keeps it from being empty, so a plain remove cannot clear the way. Unlike
    // missing write permission, this obstacle also holds when the tests run as root.
    QVERIFY(QDir().mkpath(g::backupPathFor(path) + QStringLiteral("/occupied")));  // a folder where the backup goes
    QVERIFY(!g::apply(path, QStringLiteral("x"), &error, &backedUp));
    QVERIFY(!backedUp);
    QVERIFY2(error.startsWith(QStringLiteral("备份失败")), qPrintable(error));
    QCOMPARE(readFile(path), QByteArray("mine\n"));

    // A symbolic link is written through; the link stays a link.
    const QString real = dir.path() + QStringLiteral("/real/rules.md");
    QVERIFY(writeFile(real, "linked\n"));
    ::chmod(QFile::encodeName(real).constData(), 0600);
    const QString link = dir.path() + QStringLiteral("/LINK.md");
    QVERIFY(QFile::link(real, link));
    QVERIFY(g::apply(link, QStringLiteral("x"), &error, &backedUp));
    QVERIFY(QFileInfo(link).isSymLink());
    QVERIFY(readFile(real).startsWith(QStringLiteral("linked\n\n<!-- TESSARY:GUIDANCE:BEGIN v%1 -->").arg(kV).toUtf8()));
    QCOMPARE(test::fileMode(real), 0600);
    // The backup is looked up by the path given to apply, the link's, and holds the text of the
    // file it points to.
    QCOMPARE(readFile(g::backupPathFor(link)), QByteArray("linked\n"));
}

// A first write creates the missing parent folders and leaves no backup, as there was no text to
// keep; the body is trimmed as it is in a merge.
void TestMcpGuidance::applyCreatesAndBacksUp()
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/deep/er/CLAUDE.md");
    QString error;
    bool backedUp = true;
    QVERIFY2(g::apply(path, QStringLiteral("\n  body  \n"), &error, &backedUp), qPrintable(error));
    QVERIFY(!backedUp);
    QCOMPARE(readFile(path), (block(kV, QStringLiteral("body")) + QLatin1Char('\n')).toUtf8());
    QVERIFY(!QFile::exists(g::backupPathFor(path)));

    // A folder that cannot be made.
    QVERIFY(writeFile(dir.path() + QStringLiteral("/file"), "x"));
    QVERIFY(!g::apply(dir.path() + QStringLiteral("/file/sub/CLAUDE.md"), QStringLiteral("b"), &error));
    QVERIFY2(error.startsWith(QStringLiteral("创建目录失败")), qPrintable(error));
}

// The message shows which step met the full disk: with text to keep, the backup comes first and
// fails, so nothing is written; with no file there is no backup and the write itself fails.
void TestMcpGuidance::applyOnFullDiskKeepsFile_data()
{
    QTest::addColumn<QByteArray>("before");  // empty: no rules file yet
    QTest::addColumn<QString>("reason");
    QTest::newRow("the user's rules") << QByteArray("mine\n") << QStringLiteral("备份失败，未写入： 磁盘已满");
    QTest::newRow("no file yet") << QByteArray() << QStringLiteral("写入失败： 磁盘已满");
}

// A disk with no room left: the rules file stays as it was (or absent), and
// no backup or temporary file is left half-written.
void TestMcpGuidance::applyOnFullDiskKeepsFile()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, reason);
    if (::geteuid() != 0)
        QSKIP("a small file system of its own needs root to mount");
    test::SmallTmpfs disk;
    QVERIFY(disk.mount(64));
    const QString path = disk.filePath(QStringLiteral("CLAUDE.md"));
    // The user's file has to be in place before the disk is filled, or there would be no room for
    // it either.
    if (!before.isEmpty())
        QVERIFY(writeFile(path, before));
    disk.fill();
    QString error;
    bool backedUp = true;
    QVERIFY(!g::apply(path, g::suggestedBody(g::Kind::ClaudeCode), &error, &backedUp));
    QVERIFY(!backedUp);
    QCOMPARE(error, reason);
    // Needed beside the content check, because readFile gives empty bytes for an absent file as
    // well as for an empty one.
    QCOMPARE(QFile::exists(path), !before.isEmpty());
    QCOMPARE(readFile(path), before);
    // Lists the whole disk, so a leftover backup or temporary file of any name makes this fail.
    QCOMPARE(disk.files(), before.isEmpty() ? QStringList() : QStringList{QStringLiteral("CLAUDE.md")});
}

// Creates instance folders in the home folder and checks which rules files are offered for each
// client, in what order and state, and which paths are accepted for writing.
void TestMcpGuidance::discoveryAndAllowedPaths()
{
    ProgramFolder program;  // installed build
    const QString home = QDir::homePath();
    // Instance 10 is created before 2, yet 2 is expected first below: the order is by number,
    // while sorting by name would put 10 ahead. The dev and "other" folders must not show up in an
    // installed build.
    for (const char* d : {".claude-instance-10", ".claude-instance-2", ".claude-dev-instance-1", ".claude-other",
                          ".codex-instance-3"})
        QVERIFY(QDir().mkpath(home + QLatin1Char('/') + QLatin1String(d)));
    QVERIFY(writeFile(home + QStringLiteral("/.claude-instance-2/CLAUDE.md"), block(3, QStringLiteral("x")).toUtf8()));

    const QList<g::Target> claude = g::discoverTargets(g::Kind::ClaudeCode);
    QCOMPARE(claude.size(), 3);
    QCOMPARE(claude[0].path, home + QStringLiteral("/.claude/CLAUDE.md"));
    QVERIFY(claude[0].preselected);
    // The global rules file is offered and preselected even though it does not exist yet.
    QCOMPARE(claude[0].state, int(g::Missing));
    QCOMPARE(claude[0].label, QStringLiteral("本地生产环境（全局）"));
    QCOMPARE(claude[1].label, QStringLiteral("实例 2"));
    QCOMPARE(claude[1].state, int(g::Outdated));
    QVERIFY(!claude[1].content.isEmpty());
    QCOMPARE(claude[2].label, QStringLiteral("实例 10"));
    QVERIFY(!claude[2].preselected);

    const QList<g::Target> codex = g::discoverTargets(g::Kind::Codex);
    QCOMPARE(codex.size(), 2);
    QCOMPARE(codex[0].path, home + QStringLiteral("/.codex/AGENTS.md"));
    QCOMPARE(codex[1].path, home + QStringLiteral("/.codex-instance-3/AGENTS.md"));
    // Cursor has no rules file to offer here, which is also why a path is refused for it below.
    QVERIFY(g::discoverTargets(g::Kind::Cursor).isEmpty());

    // A path is accepted just for the client it was discovered for. The folder .claude-other
    // exists, but its file is no target and is refused.
    QVERIFY(g::isAllowedPath(g::Kind::ClaudeCode, claude[2].path));
    QVERIFY(!g::isAllowedPath(g::Kind::ClaudeCode, codex[0].path));
    QVERIFY(!g::isAllowedPath(g::Kind::Codex, claude[0].path));
    QVERIFY(!g::isAllowedPath(g::Kind::Cursor, claude[0].path));
    QVERIFY(!g::isAllowedPath(g::Kind::ClaudeCode, home + QStringLiteral("/.claude-other/CLAUDE.md")));

    // A developer build lists only its own instance folders.
    qputenv("TESSARY_DEV", "1");
    const QList<g::Target> dev = g::discoverTargets(g::Kind::ClaudeCode);
    // Unset before the checks, because a failing QCOMPARE leaves the function at once and the
    // variable would stay set for whatever runs afterwards.
    qunsetenv("TESSARY_DEV");
    QCOMPARE(dev.size(), 2);
    QCOMPARE(dev[0].path, home + QStringLiteral("/.claude-dev/CLAUDE.md"));
    QCOMPARE(dev[0].label, QStringLiteral("开发环境（默认）"));
    QCOMPARE(dev[1].label, QStringLiteral("开发实例 1"));
}

TESSARY_TEST_MAIN(TestMcpGuidance)
#include "tst_mcpguidance.moc"
