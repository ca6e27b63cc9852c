// The protocol pieces both programs share: prompts and their argument rules,
// the initialize result, the socket path and its folder rule (with the
// "/run/user" root stood elsewhere), the reply wait, and the error result.
#include "core/usersocket.h"
#include "mcp/mcpprotocol.h"
#include "mcp/setup/mcpsetup.h"
#include "tests/support/testenv.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace tessary;

namespace {

// Checks the shared protocol functions by calling them in this process and comparing their JSON or
// text. The tests with tables come in pairs: the "_data" slot adds the rows, and QtTest runs the
// slot of the same name once per row, which fetches its columns by name. The slots share one
// process environment, so a test that changes a variable first makes an EnvGuard, whose destructor
// puts the old state back. promptText and fileMode turn a prompt result and a folder into plain
// values to compare.
struct EnvGuard {
    QByteArray name;
    QByteArray saved;
    // Kept apart from the saved value because qgetenv gives an empty array both for an unset
    // variable and for one set to nothing.
    bool wasSet;
    explicit EnvGuard(const char* n) : name(n), saved(qgetenv(n)), wasSet(qEnvironmentVariableIsSet(n)) {}
    // Runs on early returns too: a failing QCOMPARE or QVERIFY returns from the test function, and
    // the variable still gets its old state back.
    ~EnvGuard()
    {
        if (wasSet)
            qputenv(name.constData(), saved);
        else
            qunsetenv(name.constData());
    }
};

// A missing key or index gives an undefined value, which turns into an empty object, array or
// string along the chain. An empty prompt result therefore yields an empty text, not a crash.
QString promptText(const QJsonObject& got)
{
    return got.value("messages").toArray().at(0).toObject().value("content").toObject().value("text").toString();
}

// Returns -1 when stat fails, which equals no real mode, so a missing folder fails the comparison.
// The mask keeps the nine permission bits and drops the file type: 040700 becomes 0700.
int fileMode(const QString& path)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return int(st.st_mode & 0777);
}

}  // namespace

class TestMcpProto : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void promptsListShape();
    void promptTexts();
    // QtTest takes a slot whose name ends in "_data" as the table for the test of that name and
    // does not run it as a test by itself.
    void archiveCount_data();
    void archiveCount();
    void tutorialSteps_data();
    void tutorialSteps();
    void unknownPromptIsCaseSensitive();
    void initializeVersion_data();
    void initializeVersion();
    void developerInstance();
    void usageTextRules();
    void makeErrorShape();
    void socketFolderRule_data();
    void socketFolderRule();
    void replyWait_data();
    void replyWait();
};

void TestMcpProto::promptsListShape()
{
    const QJsonArray list = mcpproto::promptsList();
    QStringList names;
    for (const QJsonValue& v : list)
        names << v.toObject().value("name").toString();
    // The order is part of the check, and the fixed indices below rely on it: 3 is "make-tutorial"
    // and 4 is "archive-recent".
    QCOMPARE(names, (QStringList{"annotate-active-window", "compare-before-after",
                                 "find-error-on-screen", "make-tutorial", "archive-recent"}));
    // A prompt without arguments must leave the key out; an empty "arguments" array would fail
    // here.
    for (int i = 0; i < 3; ++i)
        QVERIFY(!list.at(i).toObject().contains("arguments"));
    const QJsonArray steps = list.at(3).toObject().value("arguments").toArray();
    const QJsonArray count = list.at(4).toObject().value("arguments").toArray();
    QCOMPARE(steps.size(), 1);
    QCOMPARE(count.size(), 1);
    QCOMPARE(steps.at(0).toObject().value("name").toString(), QStringLiteral("steps"));
    QCOMPARE(count.at(0).toObject().value("name").toString(), QStringLiteral("count"));
    // Compared as a QJsonValue because toBool() would also give false for a missing key. The key
    // has to be present and hold false.
    QCOMPARE(steps.at(0).toObject().value("required"), QJsonValue(false));
    QCOMPARE(count.at(0).toObject().value("required"), QJsonValue(false));
    // The arrows are U+2192.
    QVERIFY(list.at(1).toObject().value("description").toString().contains(QChar(0x2192)));
}

// The prompts are fetched with no arguments, so the texts that carry a number are checked here
// with their default in place.
void TestMcpProto::promptTexts()
{
    // Every prompt names the tools the client must call, in back-quotes.
    const QList<QPair<QString, QStringList>> expected = {
        {"annotate-active-window",
         {"`screenshot_active_window`", "`annotate_image`", "`copy_shot_to_clipboard`",
          "标注图已在剪贴板,可以 Ctrl+V 贴出来"}},
        {"compare-before-after",
         {"`screenshot_fullscreen`", "`list_recent_shots`", "`get_shot`", "`annotate_image`",
          "基线已截 (id=N),请操作完后回复 OK", "**不要跳过等待步骤**"}},
        {"find-error-on-screen",
         {"`screenshot_fullscreen`", "`get_shot_ocr_text`", "\"Error:\"", "\"Exception\""}},
        {"make-tutorial",
         {"`screenshot_active_window`", "`annotate_image`", "**严禁**自己截图凑数"}},
        {"archive-recent", {"`list_recent_shots`", "`get_shot_ocr_text`", "`delete_shot`"}},
    };
    for (const auto& [name, fragments] : expected) {
        // Starts as false, so the check after the call shows that promptGet set it for a known
        // name.
        bool found = false;
        const QJsonObject got = mcpproto::promptGet(name, {}, &found);
        QVERIFY(found);
        QCOMPARE(got.value("messages").toArray().size(), 1);
        QCOMPARE(got.value("messages").toArray().at(0).toObject().value("role").toString(),
                 QStringLiteral("user"));
        const QString text = promptText(got);
        for (const QString& f : fragments)
            QVERIFY2(text.contains(f), qPrintable(name + ": " + f));
        // A "%1" left over would mean that a template went out without its number filled in.
        QVERIFY(!text.contains("%1"));
    }
    // The deletion switch is recognised by the dispatcher's real refusal text.
    const QString archive = promptText(mcpproto::promptGet("archive-recent", {}));
    QVERIFY(archive.contains("via AI is disabled"));
    QVERIFY(!archive.contains("[denied]"));
}

// The argument counts as text holding a whole number from 5 to 200, with blanks around it ignored.
// The other rows all fall back to 30; out-of-range values are not moved to the nearest edge, so
// "201" gives 30 and not 200.
void TestMcpProto::archiveCount_data()
{
    QTest::addColumn<QJsonValue>("count");
    QTest::addColumn<int>("expected");
    QTest::newRow("50") << QJsonValue("50") << 50;
    QTest::newRow("blanks") << QJsonValue("  50 \t") << 50;
    QTest::newRow("low edge") << QJsonValue("5") << 5;
    QTest::newRow("high edge") << QJsonValue("200") << 200;
    QTest::newRow("4") << QJsonValue("4") << 30;
    QTest::newRow("201") << QJsonValue("201") << 30;
    QTest::newRow("abc") << QJsonValue("abc") << 30;
    QTest::newRow("empty") << QJsonValue("") << 30;
    // Undefined is this table's sign for leaving the argument out; the test then passes an empty
    // object.
    QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << 30;
    // A JSON number is not taken, even one within the range: 50 as a number gives 30, while "50"
    // as text gives 50.
    QTest::newRow("number") << QJsonValue(50) << 30;
    // Larger than 2147483647, the greatest 32-bit signed value. It must end at the default and not
    // at some wrapped number.
    QTest::newRow("beyond 32 bits") << QJsonValue("99999999999") << 30;
    // Read as decimal: an octal reading of "050" would give 40.
    QTest::newRow("leading zero") << QJsonValue("050") << 50;
}

void TestMcpProto::archiveCount()
{
    QFETCH(QJsonValue, count);
    QFETCH(int, expected);
    QJsonObject args;
    if (!count.isUndefined())
        args.insert("count", count);
    const QString text = promptText(mcpproto::promptGet("archive-recent", args));
    const QString n = QString::number(expected);
    // Every "%1" took the number: it appears in the list step twice.
    QVERIFY2(text.contains("count = " + n), qPrintable(text.left(80)));
    // Here the number has fixed text on both sides, so a longer number that merely begins with the
    // same digits cannot match.
    QVERIFY(text.contains("最近 " + n + " 张"));
    QVERIFY(!text.contains("%1"));
}

// The range is 2 to 10 with both edges included, and whatever lies outside it gives 5.
void TestMcpProto::tutorialSteps_data()
{
    QTest::addColumn<QString>("steps");
    QTest::addColumn<int>("expected");
    QTest::newRow("2") << "2" << 2;
    QTest::newRow("10") << "10" << 10;
    QTest::newRow("1") << "1" << 5;
    QTest::newRow("11") << "11" << 5;
    // This is 2^32 + 2. Cut down to 32 bits it would become 2, which lies within the range, so the
    // expected 5 shows that the value is not truncated before the range check.
    QTest::newRow("beyond 32 bits") << "4294967298" << 5;
    QTest::newRow("minus") << "-3" << 5;
}

void TestMcpProto::tutorialSteps()
{
    QFETCH(QString, steps);
    QFETCH(int, expected);
    const QString text = promptText(mcpproto::promptGet("make-tutorial", {{"steps", steps}}));
    QVERIFY(text.startsWith(QStringLiteral("我们做一份 %1 步的操作教程。").arg(expected)));
    QVERIFY(text.contains(QStringLiteral("做 %1 次").arg(expected)));
}

void TestMcpProto::unknownPromptIsCaseSensitive()
{
    // Starts as true so that the check below proves promptGet cleared it for a name that differs
    // in case alone.
    bool found = true;
    QVERIFY(mcpproto::promptGet("Archive-Recent", {}, &found).isEmpty());
    QVERIFY(!found);
    // The found pointer is optional, and an empty name is treated as unknown.
    QVERIFY(mcpproto::promptGet("", {}, nullptr).isEmpty());
}

void TestMcpProto::initializeVersion_data()
{
    QTest::addColumn<QString>("asked");
    QTest::addColumn<QString>("answered");
    // A version we speak is answered as asked; anything else gets our latest,
    // which the client may then refuse.
    QTest::newRow("2024-11-05") << "2024-11-05" << "2024-11-05";
    QTest::newRow("2025-03-26") << "2025-03-26" << "2025-03-26";
    QTest::newRow("2025-06-18") << "2025-06-18" << "2025-06-18";
    QTest::newRow("newer than ours") << "2025-11-25" << "2025-06-18";
    // An older unknown version gets the latest one as well, not the nearest or the oldest that is
    // spoken.
    QTest::newRow("older than ours") << "2024-10-07" << "2025-06-18";
    QTest::newRow("far past") << "1999-01-01" << "2025-06-18";
    QTest::newRow("nonsense") << "not-a-version" << "2025-06-18";
    // A client that names no version is answered with the oldest of the three, unlike one that
    // names an unknown version.
    QTest::newRow("none named") << "" << "2024-11-05";
    // The match is exact and the blank is not trimmed. The answer looks like the request without
    // its blank because the latest version is also the fallback.
    QTest::newRow("differs in a blank") << "2025-06-18 " << "2025-06-18";
}

void TestMcpProto::initializeVersion()
{
    QFETCH(QString, asked);
    QFETCH(QString, answered);
    const QJsonObject r = mcpproto::initializeResult(asked);
    QCOMPARE(r.value("protocolVersion").toString(), answered);
    // The result object and the separate function must agree, since other code can ask for the
    // negotiated version without building the whole result.
    QCOMPARE(mcpproto::negotiatedProtocolVersion(asked), answered);
    // Batches belong to exactly one of the versions.
    QCOMPARE(mcpproto::protocolHasBatches(answered), answered == QLatin1String("2025-03-26"));
    const QJsonObject caps = r.value("capabilities").toObject();
    // As QJsonValue comparisons these also demand that the keys are present; a missing capability
    // would be undefined and fail.
    QCOMPARE(caps.value("tools").toObject().value("listChanged"), QJsonValue(false));
    QCOMPARE(caps.value("prompts").toObject().value("listChanged"), QJsonValue(false));
    QCOMPARE(caps.value("resources").toObject().value("subscribe"), QJsonValue(false));
    // A fixed literal, so a change of the server's version has to be made here too.
    QCOMPARE(r.value("serverInfo").toObject().value("version").toString(), QStringLiteral("0.8.2"));
}

// The variable changes halfway through and the answers must change with it, so the names have to
// be worked out at the time of the call and not kept from the first one.
void TestMcpProto::developerInstance()
{
    EnvGuard dev("TESSARY_DEV");
    qputenv("TESSARY_DEV", "1");
    QVERIFY(mcpproto::socketBaseName() == QStringLiteral("Tessary.McpBridge.v1.dev"));
    // The end of the path is enough here, as the folder depends on the machine; socketFolderRule
    // covers that part.
    QVERIFY(mcpproto::socketName().endsWith("/Tessary.McpBridge.v1.dev"));
    QJsonObject r = mcpproto::initializeResult({});
    QCOMPARE(r.value("serverInfo").toObject().value("build").toString(), QStringLiteral("dev"));
    QCOMPARE(r.value("serverInfo").toObject().value("name").toString(), QStringLiteral("tessary-dev"));
    QVERIFY(r.value("instructions").toString().startsWith("**注意:你正连接的是 Tessary 开发实例**"));
    // The developer notice stands before the ordinary instructions, with a blank line between
    // them, and does not replace them.
    QVERIFY(r.value("instructions").toString().contains("\n\n# Tessary MCP"));

    // Set but empty: the production world; the entry name still follows the
    // folder the program runs from.
    qputenv("TESSARY_DEV", "");
    QCOMPARE(mcpproto::socketBaseName(), QStringLiteral("Tessary.McpBridge.v1"));
    QVERIFY(mcpproto::socketName().endsWith("/Tessary.McpBridge.v1"));
    r = mcpproto::initializeResult({});
    QCOMPARE(r.value("serverInfo").toObject().value("build").toString(), QStringLiteral("prod"));
    QCOMPARE(r.value("serverInfo").toObject().value("name").toString(), mcpsetup::serverEntryName());
    QVERIFY(r.value("instructions").toString().startsWith("# Tessary MCP — 用户本机的截屏 + 标注 + 历史助手"));
}

// The text is checked by fragments, so its wording may change freely around them. The quoted
// refusals must stay letter for letter, as a client compares them with what a tool returned.
void TestMcpProto::usageTextRules()
{
    const QString usage = mcpproto::usageText();
    // Every failure fragment the client can meet is explained.
    for (const char* f : {"via AI is disabled", "Automation is not armed", "Refused:", "[need_gui]",
                          "[timeout]"})
        QVERIFY2(usage.contains(QLatin1String(f)), f);
    // Automation: a time-limited grant or the always-allow switch, revoked on the page.
    QVERIFY(usage.contains("限时授权"));
    QVERIFY(usage.contains("「始终允许（不限时）」"));
    QVERIFY(usage.contains("撤销"));
    // Nothing this build does not do.
    for (const char* f : {"Ctrl+Alt+Esc", "Yielded", "retry_after_ms", "Automation rejected", "敏感"})
        QVERIFY2(!usage.contains(QString::fromUtf8(f)), f);
    QVERIFY(usage.contains("`mcpAllowRecording`"));
    QVERIFY(!usage.endsWith('\n'));
}

void TestMcpProto::makeErrorShape()
{
    const QJsonObject e = mcpproto::makeError("boom");
    QCOMPARE(e.value("isError"), QJsonValue(true));
    QCOMPARE(e.value("content").toArray().size(), 1);
    QCOMPARE(e.value("content").toArray().at(0).toObject(),
             (QJsonObject{{"type", "text"}, {"text", "boom"}}));
    // Two keys in all, "isError" and "content", so a field added to the error result would be
    // noticed here.
    QCOMPARE(e.size(), 2);
}

void TestMcpProto::socketFolderRule_data()
{
    // Which folders exist and how they are set: runtime ("" = unset), the
    // run-user folder (mode, -1 = absent); the winner.
    QTest::addColumn<int>("runtimeMode");  // -1 unset, -2 set to a missing folder
    QTest::addColumn<int>("runUserMode");
    QTest::addColumn<QString>("winner");
    // The rows give the order of choice: the runtime folder if its mode is 0700, then the run-user
    // folder under the same condition, then a folder of the program's own under TMPDIR.
    QTest::newRow("private runtime") << 0700 << 0700 << "runtime";
    QTest::newRow("open runtime, run-user private") << 0755 << 0700 << "runuser";
    QTest::newRow("no runtime, run-user private") << -1 << 0700 << "runuser";
    QTest::newRow("missing runtime, run-user private") << -2 << 0700 << "runuser";
    // Access for the group is enough to pass a folder over; 0750 is refused just like 0755 and
    // 0777 in the other rows.
    QTest::newRow("no runtime, run-user open") << -1 << 0750 << "temp";
    QTest::newRow("no runtime, no run-user") << -1 << -1 << "temp";
    QTest::newRow("open runtime, no run-user") << 0777 << -1 << "temp";
}

void TestMcpProto::socketFolderRule()
{
    QFETCH(int, runtimeMode);
    QFETCH(int, runUserMode);
    QFETCH(QString, winner);
    // Both guards come before the first change, so they save the values the test program was
    // started with.
    EnvGuard rt("XDG_RUNTIME_DIR");
    EnvGuard tmpdir("TMPDIR");
    QTemporaryDir root;
    const QString runtime = root.path() + "/runtime";
    const QString runUserRoot = root.path() + "/run-user";
    // Takes the place of "/run/user/<uid>": the root is replaced, and the folder named after the
    // user id is still looked for inside it.
    const QString runUser = runUserRoot + "/" + QString::number(::getuid());
    const QString temp = root.path() + "/tmp";
    // The parent folder is made here, but not the "tessary-<uid>" folder inside it. In the "temp"
    // rows socketFolder has to create that one itself.
    QDir().mkpath(temp);
    if (runtimeMode >= 0) {
        // The mode is set by a chmod of its own, because the mode of a newly made folder also
        // depends on the umask.
        QDir().mkpath(runtime);
        ::chmod(QFile::encodeName(runtime).constData(), mode_t(runtimeMode));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    } else if (runtimeMode == -2) {
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime + "-gone"));
    } else {
        qunsetenv("XDG_RUNTIME_DIR");
    }
    if (runUserMode >= 0) {
        QDir().mkpath(runUser);
        ::chmod(QFile::encodeName(runUser).constData(), mode_t(runUserMode));
    }
    qputenv("TMPDIR", QFile::encodeName(temp));
    usersocket::detail::setRunUserRoot(runUserRoot);
    const QString folder = usersocket::socketFolder();
    const QString path = mcpproto::socketName();
    // Put back before the comparisons: a failing QCOMPARE returns at once and would leave the
    // replaced root to later calls.
    usersocket::detail::setRunUserRoot({});

    // With uid 1000, the row "no runtime, run-user open" expects "<root>/tmp/tessary-1000".
    const QString expected = winner == "runtime" ? runtime
                             : winner == "runuser" ? runUser
                                                   : temp + "/tessary-" + QString::number(::getuid());
    QCOMPARE(folder, expected);
    // Holds for whichever folder wins, including the one created during the call.
    QCOMPARE(fileMode(folder), 0700);
    QCOMPARE(path, expected + "/" + mcpproto::socketBaseName());
}

void TestMcpProto::replyWait_data()
{
    // The schema of a tool that takes a timeout. In the rows that use it the wait is the timeout
    // plus 15000, and no row expects less than 30000.
    const QJsonObject stopSchema{
        {"type", "object"},
        {"properties", QJsonObject{{"timeout_ms", QJsonObject{{"type", "integer"},
                                                             {"default", 60000},
                                                             {"maximum", 120000}}}}}};
    QTest::addColumn<QJsonObject>("arguments");
    QTest::addColumn<QJsonObject>("schema");
    QTest::addColumn<int>("expected");
    QTest::newRow("unknown tool") << QJsonObject() << QJsonObject() << 30000;
    QTest::newRow("small timeout") << QJsonObject{{"timeout_ms", 5000}} << QJsonObject() << 30000;
    const QJsonObject countSchema{{"type", "object"}, {"properties", QJsonObject()}};
    // The argument counts only if the schema declares it: 50000 would otherwise give 65000.
    QTest::newRow("not declared") << QJsonObject{{"timeout_ms", 50000}} << countSchema << 30000;
    QTest::newRow("given") << QJsonObject{{"timeout_ms", 40000}} << stopSchema << 55000;
    // With no argument the declared default is used: 60000 + 15000 = 75000.
    QTest::newRow("declared default") << QJsonObject() << stopSchema << 75000;
    QTest::newRow("numeric text") << QJsonObject{{"timeout_ms", " 90000"}} << stopSchema << 105000;
    // Text that is not a plain number is dropped, and the default of 60000 takes its place.
    // Reading just the leading 90 would give another result.
    QTest::newRow("text is not numeric") << QJsonObject{{"timeout_ms", "90 s"}} << stopSchema << 75000;
    // The cap comes before the sum, 120000 + 15000 = 135000, so a value far beyond the range of
    // int cannot overflow.
    QTest::newRow("capped at maximum") << QJsonObject{{"timeout_ms", 1e12}} << stopSchema << 135000;
    QTest::newRow("negative") << QJsonObject{{"timeout_ms", -9}} << stopSchema << 30000;
}

void TestMcpProto::replyWait()
{
    QFETCH(QJsonObject, arguments);
    QFETCH(QJsonObject, schema);
    QFETCH(int, expected);
    QCOMPARE(mcpproto::replyWaitMs(arguments, schema), expected);
}

TESSARY_TEST_MAIN_CORE(TestMcpProto)
#include "tst_mcpproto.moc"
