// The real tessary-mcp through pipes: what reaches standard output, the
// folders it creates, and its forwarding against a scripted bridge on the
// socket path tessary would listen on; tessary --mcp beside it where the two
// must forward alike.

#include "mcp/mcpprotocol.h"
#include "tests/sidecar/sidecartest.h"
#include "tests/support/testbounds.h"
#include "tests/support/testenv.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>

#include <thread>

using namespace tessary;
using namespace tessary::test;

namespace {

// Text that does not parse, or that holds something other than an object, comes out as an empty
// object without complaint. An expected literal must therefore be valid JSON, or a comparison
// against it would be with {}.
QJsonObject obj(const QByteArray& json)
{
    return QJsonDocument::fromJson(json).object();
}

// The newline is part of the wire format, since one line is one message. Cases that need a reply
// without it hand raw bytes to step() instead.
QByteArray line(const QJsonObject& o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n';
}

// The socket name follows TESSARY_DEV as this process has it at the moment of the call, so the
// variable is set just around the lookup. It is unset on return whichever path was asked for; a
// test that wants a developer sidecar passes the variable to the child instead.
QString bridgePath(bool dev = false)
{
    if (dev)
        qputenv("TESSARY_DEV", "1");
    const QString path = mcpproto::socketName();
    qunsetenv("TESSARY_DEV");
    return path;
}

// XDG_DATA_HOME is read at each call, so the result is right for children that inherit this
// process's value. A test that gives its child another data home has to build the path itself.
QString dataFolder(bool dev = false)
{
    return QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME")) +
           (dev ? QStringLiteral("/Morvane/Tessary-Dev") : QStringLiteral("/Morvane/Tessary"));
}

// Replaces the whole catalogue. The file is flushed and closed when `f` goes out of scope, so a
// sidecar asked after the return reads complete JSON. A failed QVERIFY here leaves just this
// helper: the test is marked failed, but the caller runs on.
void writeCatalogue(const QString& folder, const QJsonArray& tools)
{
    QDir().mkpath(folder);
    QFile f(folder + QStringLiteral("/mcp-tools.json"));
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(QJsonDocument(QJsonObject{{QStringLiteral("tools"), tools}}).toJson(QJsonDocument::Compact));
}

// Builds the refusal the bridge sends while the user is typing; the sidecar decides from
// retry_after_ms whether to wait and ask again.
QJsonObject typingRefusal(const QJsonValue& retryAfter)
{
    QJsonObject r = mcpproto::makeError(QStringLiteral("Yielded: the user is typing"));
    // Only an undefined value leaves the key out. A default QJsonValue() is null, which counts as
    // a value and is written as an explicit null.
    if (!retryAfter.isUndefined())
        r.insert(QStringLiteral("retry_after_ms"), retryAfter);
    return r;
}

// The sidecar puts its NOTE about waiting behind the tool's own content, so the note is looked for
// in the last item. A result without content gives an empty string.
QString lastText(const QJsonObject& result)
{
    return result.value("content").toArray().last().toObject().value("text").toString();
}

// For results whose first item matters: the bracketed tag of an error, or the scripted text that
// tells which bridge answered.
QString firstText(const QJsonObject& result)
{
    return result.value("content").toArray().first().toObject().value("text").toString();
}

}  // namespace

// The tests start real processes that meet at fixed places, namely the two socket paths and the
// data folders under XDG_DATA_HOME. They depend on running one after another, with init() clearing
// leftovers in between. A slot ending in _data supplies the rows for the slot of the same name.
class TestSidecarPipes : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void linksNoGuiLibrary();
    void onlyProtocolOnStandardOutput();
    void everyLineParsesForPython();
    void firstRunCreatesPrivateFolders();
    void noProgramAnswersAtOnce();
    void catalogueIsReadAtEveryList();

    void scriptedBridge_data();
    void scriptedBridge();
    void kindOnlyForResourceRequests();
    void resourcesWithUnusableReplies();
    void anotherUsersListenerIsRefused();
    void slowReplyWithinTheDeclaredTimeout();
    void bothServersGiveUpAlike();
    void developerInstanceMeetsOnlyItsOwn();
    void instructionsInTheInterfaceLanguage_data();
    void instructionsInTheInterfaceLanguage();
};

// Qt Test calls this before each test function and before each data row. Without it a catalogue or
// a language setting from one case would leak into the next: the "no settings file" row, for one,
// runs right after a row that wrote config.ini. The developer folder's catalogue stays, and the
// test that uses it overwrites it first.
void TestSidecarPipes::init()
{
    QFile::remove(bridgePath());
    QFile::remove(bridgePath(true));
    QFile::remove(dataFolder() + QStringLiteral("/mcp-tools.json"));
    QFile::remove(dataFolder() + QStringLiteral("/config.ini"));
}

// ldd also lists what the libraries themselves pull in, so an unwanted library fails the test even
// when it arrives through another dependency.
void TestSidecarPipes::linksNoGuiLibrary()
{
    QByteArray libs;
    QCOMPARE(runProgram(QStringLiteral("ldd"), {sidecarExe()}, &libs), 0);
    // Proves that ldd really listed the libraries; with empty output the checks for absence below
    // would pass for nothing.
    QVERIFY(libs.contains("libQt6Core"));
    for (const char* unwanted : {"libQt6Network", "libQt6Gui", "libQt6Widgets", "libQt6Sql", "libX11", "libsecret"})
        QVERIFY2(!libs.contains(unwanted), unwanted);
}

// Sends nine lines of mixed quality in one go and compares the answers by position. Three of them
// must stay unanswered: the ping without an id, the blank line and the notification.
void TestSidecarPipes::onlyProtocolOnStandardOutput()
{
    QByteArray in;
    in += "this is not json\n";
    in += R"([{"jsonrpc":"2.0","id":1,"method":"ping"}])" "\n";
    in += rpc(1, QStringLiteral("ping"));
    in += R"({"jsonrpc":"2.0","method":"ping"})" "\n";
    in += "\n";
    in += R"({"jsonrpc":"2.0","method":"notifications/initialized"})" "\n";
    in += rpc(2, QStringLiteral("initialize"),
              obj(R"({"protocolVersion":"2025-06-18","clientInfo":{"name":"pipes","version":"9"},"capabilities":{"roots":{}}})"));
    in += R"({"jsonrpc":"2.0","id":"s","method":"nope"})" "\n";
    // The last line has no "\n" and is still answered.
    in += R"({"jsonrpc":"2.0","id":3,"method":"tools/list"})";

    const SidecarRun r = runSidecar(in);
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(r.allLinesParse, r.out.constData());
    // Nine lines in, six replies out: parse error, refused batch, ping, initialize, unknown
    // method, tools/list. The batch is refused as a whole, so the ping inside it gets no reply of
    // its own.
    QCOMPARE(r.replies.size(), 6);
    QCOMPARE(r.replies[0], obj(R"({"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":"Parse error"}})"));
    QCOMPARE(r.replies[1], obj(R"({"jsonrpc":"2.0","id":null,"error":{"code":-32600,"message":"Invalid Request"}})"));
    QCOMPARE(r.replies[2], obj(R"({"jsonrpc":"2.0","id":1,"result":{}})"));
    // Checked field by field because the result also carries the long instructions text, which has
    // a test of its own.
    QCOMPARE(r.replies[3].value("id"), QJsonValue(2));
    QCOMPARE(r.replies[3].value("result").toObject().value("protocolVersion").toString(), QStringLiteral("2025-06-18"));
    QCOMPARE(r.replies[3].value("result").toObject().value("serverInfo").toObject().value("name").toString(),
             QStringLiteral("tessary"));
    QCOMPARE(r.replies[4], obj(R"({"jsonrpc":"2.0","id":"s","error":{"code":-32601,"message":"Method not found: nope"}})"));
    // init() removed the catalogue, and a missing file gives an empty list rather than an error.
    QCOMPARE(r.replies[5], obj(R"({"jsonrpc":"2.0","id":3,"result":{"tools":[]}})"));
    // Log lines went to standard error, and only the two the sidecar writes.
    QVERIFY(r.err.contains("Logger initialized"));
    QVERIFY(r.err.contains("MCP sidecar · client=pipes v9 · protocol=2025-06-18 · capabilities=[roots]"));
    // Pins standard error to exactly two lines, so a stray library warning or a new log line at
    // startup fails here too.
    QCOMPARE(r.err.count('\n'), 2);
    QVERIFY(!r.out.contains("Logger"));
}

void TestSidecarPipes::everyLineParsesForPython()
{
    // Python's json as a second reader of everything we write, garbage in.
    QByteArray in = "\x01\x02\n{\n[1,2]\n\"x\"\n{\"id\":1}\n" + rpc(2, QStringLiteral("prompts/list")) +
                    rpc(3, QStringLiteral("prompts/get"), obj(R"({"name":"no such"})")) +
                    toolCall(4, QStringLiteral("list_recent_shots")) + "{\"id\":5,\"method\":\"ping\"}";
    const SidecarRun r = runSidecar(in);
    QCOMPARE(r.exitCode, 0);
    QByteArray checked;
    // The script checks that the output ends in a newline (the last piece after splitting is
    // empty) and that each line before it is a JSON object, then prints how many there were. A
    // failed assert makes Python exit non-zero, which shows up in rc.
    const int rc = runProgram(QStringLiteral("python3"),
                              {QStringLiteral("-c"),
                               QStringLiteral("import json,sys\n"
                                              "lines=open(sys.argv[1],'rb').read().split(b'\\n')\n"
                                              "assert lines[-1]==b''\n"
                                              "for l in lines[:-1]: assert isinstance(json.loads(l),dict), l\n"
                                              "print(len(lines)-1)"),
                               [&] {
                                   // Runs while the argument list is being built, so the file is
                                   // written and closed before Python starts. The lambda returns
                                   // the path that becomes sys.argv[1].
                                   const QString p = testHome() + QStringLiteral("/out.jsonl");
                                   QFile f(p);
                                   f.open(QIODevice::WriteOnly);
                                   f.write(r.out);
                                   return p;
                               }()},
                              &checked);
    QCOMPARE(rc, 0);
    // \x01\x02, "{", [1,2], "x", {"id":1} (no method), prompts/list, prompts/get, tools/call, ping
    QCOMPARE(checked.trimmed(), QByteArray("9"));
    // Replies 0 to 2 answer the control bytes, the lone brace and the array. Reply 3 answers the
    // bare string "x": it is valid JSON but no request, hence -32600 and not the parse error
    // -32700.
    QCOMPARE(r.replies[3].value("error").toObject().value("code").toInt(), -32600);
    QCOMPARE(r.replies[4].value("error").toObject().value("code").toInt(), -32600);
    QCOMPARE(r.replies[4].value("error").toObject().value("message").toString(), QStringLiteral("Invalid Request: no method"));
    // The number of prompts the server offers; adding or removing one means changing this line.
    QCOMPARE(r.replies[5].value("result").toObject().value("prompts").toArray().size(), 5);
    QCOMPARE(r.replies[6].value("error").toObject().value("code").toInt(), -32602);
}

// Points the child at a data home of its own, where nothing has been made yet, and sends nothing
// but a ping. The folders must therefore appear without any tool call or catalogue.
void TestSidecarPipes::firstRunCreatesPrivateFolders()
{
    const QString base = testHome() + QStringLiteral("/fresh-data");
    const SidecarRun r = runSidecar(rpc(1, QStringLiteral("ping")), {QStringLiteral("XDG_DATA_HOME=") + base});
    QCOMPARE(r.exitCode, 0);
    const QString data = base + QStringLiteral("/Morvane/Tessary");
    QCOMPARE(fileMode(data), 0700);
    QCOMPARE(fileMode(data + QStringLiteral("/logs")), 0700);
    // One run leaves one log file. Its name is not fixed here, so it is taken from the listing for
    // the mode check.
    const QStringList logs = QDir(data + QStringLiteral("/logs")).entryList(QDir::Files);
    QCOMPARE(logs.size(), 1);
    QCOMPARE(fileMode(data + QStringLiteral("/logs/") + logs[0]), 0600);
}

// With no listener the three request kinds fail differently: a tool call returns a normal result
// marked as an error, resources/list succeeds with an empty list, and resources/read returns a
// JSON-RPC error. Replies are looked up by id because they leave in the order they finish.
void TestSidecarPipes::noProgramAnswersAtOnce()
{
    const SidecarRun r = runSidecar(toolCall(1, QStringLiteral("list_recent_shots")) +
                                    rpc(2, QStringLiteral("resources/list")) +
                                    rpc(3, QStringLiteral("resources/read"), obj(R"({"uri":"x"})")));
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.replies.size(), 3);
    const QJsonObject call = r.reply(1).value("result").toObject();
    QCOMPARE(call, mcpproto::makeError(QStringLiteral(
                       "[need_gui] Tessary 主程序未运行 —— 请先打开 Tessary(它会常驻托盘),再重试此操作。")));
    QCOMPARE(r.reply(2).value("result").toObject(), obj(R"({"resources":[]})"));
    QCOMPARE(r.reply(3).value("error").toObject(),
             obj(R"({"code":-32002,"message":"Cannot read resource — Tessary 主程序未运行或无响应"})"));
    // Nothing listens, so nothing is waited for (no retries, no time-out).
    QVERIFY2(r.elapsedMs < test::scaledMs(20000), qPrintable(QString::number(r.elapsedMs)));
}

void TestSidecarPipes::catalogueIsReadAtEveryList()
{
    // One sidecar, the file changing between two lists: a pipe held open.
    QProcess p;
    // Started directly because runSidecar() closes the input after one batch, while here the same
    // process must see the file change between requests.
    p.start(sidecarExe(), {});
    QVERIFY(p.waitForStarted());
    // Sends one request and waits for one whole line; the loop is needed because a read may bring
    // just part of it. After 10 s of silence it returns {}, which differs from {"tools":[]} and so
    // fails the comparison. It relies on having one request open at a time.
    auto list = [&](int id) {
        p.write(rpc(id, QStringLiteral("tools/list")));
        while (!p.canReadLine())
            if (!p.waitForReadyRead(10000))
                return QJsonObject();
        return obj(p.readLine()).value("result").toObject();
    };
    QCOMPARE(list(1), obj(R"({"tools":[]})"));
    const QJsonArray tools{obj(R"({"name":"a","description":"A","inputSchema":{"type":"object"}})")};
    writeCatalogue(dataFolder(), tools);
    // The same process now reports the file written a moment ago, so the first, empty answer was
    // not kept.
    QCOMPARE(list(2), QJsonObject({{QStringLiteral("tools"), tools}}));
    QFile f(dataFolder() + QStringLiteral("/mcp-tools.json"));
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Broken JSON, as a reader could find in a half-written file: the list must come back empty
    // and the sidecar must go on serving.
    f.write("{\"tools\": not json");
    f.close();
    QCOMPARE(list(3), obj(R"({"tools":[]})"));
    writeCatalogue(dataFolder(), {});
    QFile g(dataFolder() + QStringLiteral("/mcp-tools.json"));
    QVERIFY(g.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Valid JSON this time, but "tools" is an object where an array is expected; it counts as no
    // tools.
    g.write(R"({"tools":{"a":1}})");
    g.close();
    QCOMPARE(list(4), obj(R"({"tools":[]})"));
    // End of input is the signal to quit, and it must lead to a clean exit with code 0.
    p.closeWriteChannel();
    QVERIFY(p.waitForFinished());
    QCOMPARE(p.exitCode(), 0);
}

void TestSidecarPipes::scriptedBridge_data()
{
    QTest::addColumn<QJsonArray>("script");
    QTest::addColumn<QStringList>("env");
    QTest::addColumn<int>("requests");
    QTest::addColumn<QByteArray>("exact");  // the result, compact; empty: see note/text
    QTest::addColumn<QString>("note");      // the last content item
    QTest::addColumn<bool>("isError");
    QTest::addColumn<int>("minMs");         // at least this long in all

    // %1 is the sum of all waits made for the call, not the length of the last one.
    const QString errNote = QStringLiteral(
        "NOTE — already auto-waited %1 ms for the user to stop and they are still active. Do not retry in a "
        "tight loop; keep observing with read-only tools or ask the user.");
    const QString okNote =
        QStringLiteral("NOTE — the user was interacting, so this call auto-waited %1 ms before running.");
    const QJsonObject ok = obj(R"({"content":[{"type":"text","text":"typed"}]})");
    auto strip = [](QByteArray l) { return l.trimmed(); };

    // Each wait is the refusal's delay plus 100 ms. Three waits of 2600 ms make 7800, with four
    // requests in all; after that the sidecar gives up and adds its note to the last refusal.
    QTest::newRow("always refuse 2500") << QJsonArray{step(line(typingRefusal(2500)))} << QStringList() << 4
                                        << QByteArray() << errNote.arg(7800) << true << 7800;
    // One wait of 4100 ms, then the second refusal is final: another wait would bring the total to
    // 8200 ms. Against the 7800 ms of the row above, this shows that the total is capped and not
    // the number of tries.
    QTest::newRow("refuse 4000 twice") << QJsonArray{step(line(typingRefusal(4000)))} << QStringList() << 2
                                       << QByteArray() << errNote.arg(4100) << true << 4100;
    // One wait of 2500 + 100 ms, then the successful result with the note added behind its text.
    QTest::newRow("refuse 2500, then success") << QJsonArray{step(line(typingRefusal(2500))), step(line(ok))}
                                               << QStringList() << 2 << QByteArray() << okNote.arg(2600) << false
                                               << 2600;
    // Delays the sidecar does not act on: zero, just above the 4000 it still accepts, a fraction,
    // a string and null. The refusal then passes through unchanged after a single request, with no
    // note added.
    for (const auto& [name, value] : {std::pair<const char*, QJsonValue>{"delay 0", 0},
                                      {"delay 4001", 4001},
                                      {"delay 2500.5", 2500.5},
                                      {"delay as a string", QStringLiteral("2500")},
                                      {"no delay", QJsonValue()}}) {
        QTest::newRow(name) << QJsonArray{step(line(typingRefusal(value)))} << QStringList() << 1
                            << strip(line(typingRefusal(value))) << QString() << true << 0;
    }
    // "0" turns waiting off, so the refusal comes back as it is and the success scripted second is
    // never fetched. The next two rows show that an empty value and "no" leave it on; there one
    // wait of 100 + 100 ms gives the 200 in the note.
    QTest::newRow("retry switched off") << QJsonArray{step(line(typingRefusal(2500))), step(line(ok))}
                                        << QStringList{QStringLiteral("TESSARY_MCP_YIELD_RETRY=0")} << 1
                                        << strip(line(typingRefusal(2500))) << QString() << true << 0;
    QTest::newRow("retry switch empty is on") << QJsonArray{step(line(typingRefusal(100))), step(line(ok))}
                                              << QStringList{QStringLiteral("TESSARY_MCP_YIELD_RETRY=")} << 2
                                              << QByteArray() << okNote.arg(200) << false << 200;
    QTest::newRow("retry switch 'no' is on") << QJsonArray{step(line(typingRefusal(100))), step(line(ok))}
                                             << QStringList{QStringLiteral("TESSARY_MCP_YIELD_RETRY=no")} << 2
                                             << QByteArray() << okNote.arg(200) << false << 200;
    // Reading stops at the first newline and the second line is dropped. The expected bytes have
    // "text" before "type" because QJsonObject keeps its keys sorted.
    QTest::newRow("two lines in one reply")
        << QJsonArray{step(R"({"content":[{"type":"text","text":"first"}]})" "\n" R"({"content":[]})" "\n")}
        << QStringList() << 1 << QByteArray(R"({"content":[{"text":"first","type":"text"}]})") << QString() << false
        << 0;
    QTest::newRow("reply arriving in pieces")
        << QJsonArray{QJsonObject{{"reply", R"({"content":[{"type":"text","text":"slow"}]})" "\n"}, {"delay_ms", 300}}}
        << QStringList() << 1 << QByteArray(R"({"content":[{"text":"slow","type":"text"}]})") << QString() << false
        << 300;
    // The JSON is complete but its newline never comes, so the line does not count as a reply. A
    // closed connection gives the time-out message, as in the next row where nothing is sent at
    // all.
    QTest::newRow("close before the line ends") << QJsonArray{step(R"({"content":[]})")} << QStringList() << 1
                                                << QByteArray() << QStringLiteral("[timeout] Tessary 主程序无响应(工具执行超时)")
                                                << true << 0;
    QTest::newRow("close without a word") << QJsonArray{step("")} << QStringList() << 1 << QByteArray()
                                          << QStringLiteral("[timeout] Tessary 主程序无响应(工具执行超时)") << true << 0;
    // A finished line that is not a JSON object is a different error from no reply: [bad_reply],
    // not [timeout]. The array in the next row parses and is still refused.
    QTest::newRow("not JSON") << QJsonArray{step("Unknown tool: x\n")} << QStringList() << 1 << QByteArray()
                              << QStringLiteral("[bad_reply] Tessary 主程序的回复无法解析") << true << 0;
    QTest::newRow("an array") << QJsonArray{step("[{\"content\":[]}]\n")} << QStringList() << 1 << QByteArray()
                              << QStringLiteral("[bad_reply] Tessary 主程序的回复无法解析") << true << 0;
    // An object is passed on whatever it holds; the sidecar adds neither content nor isError.
    QTest::newRow("an empty object passes") << QJsonArray{step("{}\n")} << QStringList() << 1 << QByteArray("{}")
                                            << QString() << false << 0;
}

// Runs one row: a tool call followed by a ping, against a bridge playing the row's script. The
// input closes right after both lines, so the sidecar also has to finish a waiting call before it
// quits.
void TestSidecarPipes::scriptedBridge()
{
    QFETCH(QJsonArray, script);
    QFETCH(QStringList, env);
    QFETCH(int, requests);
    QFETCH(QByteArray, exact);
    QFETCH(QString, note);
    QFETCH(bool, isError);
    QFETCH(int, minMs);
    ScriptedBridge bridge;
    QVERIFY(bridge.start(bridgePath(), script));
    const QJsonObject args = obj(R"({"text":"hello","target":{"title":"x"}})");
    const SidecarRun r = runSidecar(toolCall(1, QStringLiteral("type_text"), args) + rpc(2, QStringLiteral("ping")), env);
    QCOMPARE(r.exitCode, 0);
    QVERIFY(r.allLinesParse);
    QCOMPARE(r.replies.size(), 2);
    // The ping is answered at once, while the call still waits.
    if (minMs > 0)
        QCOMPARE(r.position(2), 0);
    const QJsonObject result = r.reply(1).value("result").toObject();
    const QList<QByteArray> sent = bridge.requests();
    // The bridge logs one entry per connection, so this count is the number of tries. Each retry
    // must repeat the name and arguments unchanged, which the loop below checks as whole objects.
    QCOMPARE(sent.size(), requests);
    for (const QByteArray& s : sent)
        QCOMPARE(obj(s), (QJsonObject{{"name", "type_text"}, {"arguments", args}}));
    if (!exact.isEmpty())
        QCOMPARE(QJsonDocument(result).toJson(QJsonDocument::Compact), exact);
    else
        QCOMPARE(lastText(result), note);
    QCOMPARE(result.value("isError").toBool(), isError);
    // The lower bound shows that the waits in the note really took place; the upper one catches
    // extra waiting.
    QVERIFY2(r.elapsedMs >= minMs, qPrintable(QString::number(r.elapsedMs)));
    QVERIFY2(r.elapsedMs < minMs + test::scaledMs(20000), qPrintable(QString::number(r.elapsedMs)));
}

void TestSidecarPipes::kindOnlyForResourceRequests()
{
    ScriptedBridge bridge;
    // One reply serves all four requests, since it carries the fields of a tool result, a resource
    // list and a resource read together.
    QVERIFY(bridge.start(bridgePath(), {step(R"({"resources":[],"contents":[],"content":[]})" "\n")}));
    const SidecarRun r = runSidecar(toolCall(1, QStringLiteral("get_shot"), obj(R"({"id":3})")) +
                                    rpc(2, QStringLiteral("resources/list"), obj(R"({"limit":5,"cursor":"x"})")) +
                                    rpc(3, QStringLiteral("resources/read"), obj(R"({"uri":"tessary:shot/3"})")) +
                                    rpc(4, QStringLiteral("resources/list")));
    QCOMPARE(r.replies.size(), 4);
    // The four run side by side, so they reach the bridge in any order.
    const QList<QByteArray> sent = bridge.requests();
    QCOMPARE(sent.size(), 4);
    // Resource requests travel with an empty name and a "kind", while a tool call has no such key.
    // A request without params still sends "arguments" as {}.
    QList<QJsonObject> expected{obj(R"({"name":"get_shot","arguments":{"id":3}})"),
                                obj(R"({"name":"","arguments":{"limit":5,"cursor":"x"},"kind":"resources/list"})"),
                                obj(R"({"name":"","arguments":{"uri":"tessary:shot/3"},"kind":"resources/read"})"),
                                obj(R"({"name":"","arguments":{},"kind":"resources/list"})")};
    for (const QByteArray& s : sent) {
        // Removing each match makes this a comparison regardless of order: a request sent twice
        // would find its entry already gone. With the count of four checked above, nothing can be
        // missing either.
        QVERIFY2(expected.removeOne(obj(s)), s.constData());
        if (s.contains("get_shot"))
            QVERIFY(!s.contains("kind"));
    }
    // Each is one compact line.
    for (const QByteArray& s : sent)
        QCOMPARE(s, QJsonDocument(obj(s)).toJson(QJsonDocument::Compact));
}

// The same unreadable line, three outcomes: the list turns empty, the read becomes an error, and
// the tool call names the bad reply.
void TestSidecarPipes::resourcesWithUnusableReplies()
{
    ScriptedBridge bridge;
    QVERIFY(bridge.start(bridgePath(), {step("<html>\n")}));
    const SidecarRun r = runSidecar(rpc(1, QStringLiteral("resources/list")) +
                                    rpc(2, QStringLiteral("resources/read"), obj(R"({"uri":"tessary:shot/1"})")) +
                                    toolCall(3, QStringLiteral("list_recent_shots")));
    QCOMPARE(r.replies.size(), 3);
    QCOMPARE(r.reply(1).value("result").toObject(), obj(R"({"resources":[]})"));
    QCOMPARE(r.reply(2).value("error").toObject().value("code").toInt(), -32002);
    QCOMPARE(r.reply(3).value("result").toObject(),
             mcpproto::makeError(QStringLiteral("[bad_reply] Tessary 主程序的回复无法解析")));
}

void TestSidecarPipes::anotherUsersListenerIsRefused()
{
    // Bound as us, listening as "nobody": the file is ours, the listener not.
    ScriptedBridge bridge;
    QVERIFY(bridge.start(bridgePath(), {step(R"({"content":[{"type":"text","text":"stolen"}]})" "\n")}, 65534));
    // Both requests carry arguments, so anything sent before the listener's owner is checked would
    // show up in the bridge's log.
    const SidecarRun r = runSidecar(toolCall(1, QStringLiteral("type_text"), obj(R"({"text":"secret"})")) +
                                    rpc(2, QStringLiteral("resources/read"), obj(R"({"uri":"tessary:shot/1"})")));
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.replies.size(), 2);
    // The client gets the same tag as when nothing is running; left(10) is the length of
    // "[need_gui]".
    QCOMPARE(firstText(r.reply(1).value("result").toObject()).left(10), QStringLiteral("[need_gui]"));
    QCOMPARE(r.reply(2).value("error").toObject().value("code").toInt(), -32002);
    // It was reached (so the refusal is ours, not a failed connect) but read nothing.
    QTRY_COMPARE(bridge.requests().size(), 2);
    // A connection on which nothing arrived is logged as an empty string, not left out. That is
    // why two entries can be counted and each still be empty.
    for (const QByteArray& s : bridge.requests())
        QCOMPARE(s, QByteArray());
    // The reason is given on standard error alone, as standard output may carry nothing but
    // protocol.
    QVERIFY(r.err.contains("is served by another user"));
    QVERIFY(!r.out.contains("another user"));
}

void TestSidecarPipes::slowReplyWithinTheDeclaredTimeout()
{
    // One tool that declares a timeout, one that does not; both answered after
    // 45 s. Two sidecars side by side, so the wait is paid once.
    writeCatalogue(dataFolder(),
                   {obj(R"({"name":"workflow_run","description":"","inputSchema":{"type":"object","properties":{
                        "timeout_ms":{"type":"integer","default":120000,"minimum":1000,"maximum":600000}}}})"),
                    obj(R"({"name":"click","description":"","inputSchema":{"type":"object","properties":{}}})")});
    ScriptedBridge bridge;
    // The single step repeats, so both sidecars get this reply 45 s after asking. That lies past
    // the plain 30 s limit and within the 60 s passed in timeout_ms.
    QVERIFY(bridge.start(bridgePath(), {step(R"({"content":[{"type":"text","text":"finished"}]})" "\n", 45000)}));
    SidecarRun slow, plain;
    // Each thread writes its own SidecarRun, and neither is read before join(). The 90 s allowed
    // per run leaves the sidecar time to reach its own limit before runServer() would kill it.
    std::thread a([&] {
        slow = runSidecar(toolCall(1, QStringLiteral("workflow_run"), obj(R"({"name":"w","timeout_ms":60000})")),
                          {}, 90000);
    });
    std::thread b([&] { plain = runSidecar(toolCall(1, QStringLiteral("click"), obj(R"({"timeout_ms":60000})")), {}, 90000); });
    a.join();
    b.join();
    // Checked before indexing: a run that had to be killed comes back with no replies.
    QCOMPARE(slow.replies.size(), 1);
    QCOMPARE(slow.replies[0].value("result").toObject(), obj(R"({"content":[{"type":"text","text":"finished"}]})"));
    QVERIFY(slow.elapsedMs >= 45000);
    QCOMPARE(plain.replies.size(), 1);
    QCOMPARE(firstText(plain.replies[0].value("result").toObject()),
             QStringLiteral("[timeout] Tessary 主程序无响应(工具执行超时)"));
    // Its own 30 s limit, not the 60 s asked for: it ends before the slow call's 45 s.
    QVERIFY2(plain.elapsedMs >= 30000 && plain.elapsedMs < slow.elapsedMs,
             qPrintable(QStringLiteral("%1 against %2").arg(plain.elapsedMs).arg(slow.elapsedMs)));
}

// tessary-mcp and tessary --mcp forward a call the same way: against a
// bridge that never answers, a tool that declares no time-out gets the plain
// limit in both, whatever timeout_ms the call passes. Run side by side, so
// the wait is paid once.
void TestSidecarPipes::bothServersGiveUpAlike()
{
    writeCatalogue(dataFolder(),
                   {obj(R"({"name":"count_shots","description":"","inputSchema":{"type":"object","properties":{}}})")});
    ScriptedBridge bridge;
    // The answer is scheduled for 90 s, later than either limit in question, so both servers must
    // give up by themselves.
    QVERIFY(bridge.start(bridgePath(), {step(R"({"content":[{"type":"text","text":"too late"}]})" "\n", 90000)}));
    const QByteArray input = toolCall(1, QStringLiteral("count_shots"), obj(R"({"timeout_ms":50000})"));
    SidecarRun sidecar, headless;
    std::thread a([&] { sidecar = runSidecar(input, {}, 120000); });
    std::thread b([&] {
        // The offscreen platform lets the main program start on a machine without a display.
        headless = runServer(QStringLiteral(TESSARY_EXE), {QStringLiteral("--mcp")}, input,
                             {QStringLiteral("QT_QPA_PLATFORM=offscreen")}, 120000);
    });
    a.join();
    b.join();
    for (const SidecarRun* r : {&sidecar, &headless}) {
        QCOMPARE(r->replies.size(), 1);
        QCOMPARE(firstText(r->replies[0].value("result").toObject()),
                 QStringLiteral("[timeout] Tessary 主程序无响应(工具执行超时)"));
        // Not before the plain limit, and nowhere near the 65 s that
        // timeout_ms plus the margin would make.
        QVERIFY2(r->elapsedMs >= mcpproto::kReplyFloorMs, qPrintable(QString::number(r->elapsedMs)));
        QVERIFY2(r->elapsedMs < mcpproto::kReplyFloorMs + scaledMs(15000), qPrintable(QString::number(r->elapsedMs)));
    }
    // One request from each server: a time-out is not followed by a second try.
    QCOMPARE(bridge.requests().size(), 2);
}

void TestSidecarPipes::developerInstanceMeetsOnlyItsOwn()
{
    const QJsonArray normalTools{obj(R"({"name":"normal","description":"","inputSchema":{}})")};
    const QJsonArray devTools{obj(R"({"name":"dev","description":"","inputSchema":{}})")};
    // Both instances get a catalogue and a listener at the same time, so a mix-up shows as the
    // wrong answer and not merely as a missing one.
    writeCatalogue(dataFolder(false), normalTools);
    writeCatalogue(dataFolder(true), devTools);
    QVERIFY(bridgePath(true) != bridgePath(false));
    QVERIFY(bridgePath(true).endsWith(QStringLiteral("/Tessary.McpBridge.v1.dev")));
    ScriptedBridge normal, dev;
    QVERIFY(normal.start(bridgePath(false), {step(R"({"content":[{"type":"text","text":"normal"}]})" "\n")}));
    QVERIFY(dev.start(bridgePath(true), {step(R"({"content":[{"type":"text","text":"dev"}]})" "\n")}));

    const QByteArray in = rpc(1, QStringLiteral("tools/list")) + toolCall(2, QStringLiteral("dev")) +
                          rpc(3, QStringLiteral("initialize"));
    const SidecarRun r = runSidecar(in, {QStringLiteral("TESSARY_DEV=1")});
    QCOMPARE(r.replies.size(), 3);
    QCOMPARE(r.reply(1).value("result").toObject(), QJsonObject({{QStringLiteral("tools"), devTools}}));
    QCOMPARE(firstText(r.reply(2).value("result").toObject()), QStringLiteral("dev"));
    QCOMPARE(r.reply(3).value("result").toObject().value("serverInfo").toObject().value("build").toString(),
             QStringLiteral("dev"));
    // The logs grow over both runs. After this first one the counts are 1 and 0; after the second
    // they must be 1 and 1, so the developer bridge saw nothing new.
    QCOMPARE(dev.requests().size(), 1);
    QCOMPARE(normal.requests().size(), 0);
    QVERIFY(r.err.contains("/Morvane/Tessary-Dev/logs/"));

    // And the other way round: an installed copy without the variable.
    const SidecarRun n = runSidecar(in, {QStringLiteral("TESSARY_DEV")});
    QCOMPARE(n.reply(1).value("result").toObject(), QJsonObject({{QStringLiteral("tools"), normalTools}}));
    QCOMPARE(firstText(n.reply(2).value("result").toObject()), QStringLiteral("normal"));
    QCOMPARE(dev.requests().size(), 1);
    QCOMPARE(normal.requests().size(), 1);
}

void TestSidecarPipes::instructionsInTheInterfaceLanguage_data()
{
    // What config.ini holds ("" = no file); the start of the instructions and
    // a label of the MCP page as the interface shows it.
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("head");
    QTest::addColumn<QStringList>("labels");
    const QString english = QStringLiteral("# Tessary MCP — screenshots, annotation and history");
    const QString chinese = QStringLiteral("# Tessary MCP — 用户本机的截屏 + 标注 + 历史助手");
    QTest::newRow("English") << "en_US" << english
                             << QStringList{"the \"MCP access\" page", "click \"Arm now\"",
                                            "\"Always allow (no time limit)\""};
    QTest::newRow("Chinese") << "zh_CN" << chinese << QStringList{"「MCP 接入」页", "「立即授权」"};
    // Without a settings file the instructions are in Chinese, the same as for zh_CN.
    QTest::newRow("no settings file") << "" << chinese << QStringList{"「MCP 接入」页"};
}

void TestSidecarPipes::instructionsInTheInterfaceLanguage()
{
    QFETCH(QString, language);
    QFETCH(QString, head);
    QFETCH(QStringList, labels);
    // The row with an empty language writes nothing and relies on init() having removed
    // config.ini. In the other rows the file is closed at the end of this block, before either
    // server starts.
    if (!language.isEmpty()) {
        QDir().mkpath(dataFolder());
        QFile ini(dataFolder() + QStringLiteral("/config.ini"));
        QVERIFY(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ini.write("[ui]\nlanguage=" + language.toLatin1() + "\n");
    }
    const QByteArray in = rpc(1, QStringLiteral("initialize"));
    // The sidecar and the headless server say the same.
    const SidecarRun sidecar = runSidecar(in);
    const SidecarRun headless = runServer(QStringLiteral(TESSARY_EXE), {QStringLiteral("--mcp")}, in,
                                          {QStringLiteral("QT_QPA_PLATFORM=offscreen")});
    // Both servers go through the same checks, so a text changed in one and not in the other fails
    // here.
    for (const SidecarRun* r : {&sidecar, &headless}) {
        QCOMPARE(r->replies.size(), 1);
        const QString text = r->reply(1).value("result").toObject().value("instructions").toString();
        QVERIFY2(text.startsWith(head), qPrintable(text.left(80)));
        for (const QString& label : labels)
            QVERIFY2(text.contains(label), qPrintable(label));
        // In English, no Chinese word is left for the model to repeat.
        if (language == QLatin1String("en_US")) {
            // The range spans the CJK radicals, punctuation, kana and main ideographs. The dash in
            // the English heading, U+2014, lies below it and passes; a left-over corner bracket,
            // U+300C, would fail.
            for (const QChar c : text)
                QVERIFY2(c.unicode() < 0x2e80 || c.unicode() > 0x9fff, qPrintable(QString(c)));
        }
    }
}

TESSARY_TEST_MAIN(TestSidecarPipes)
#include "tst_sidecarpipes.moc"
