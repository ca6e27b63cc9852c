// The MCP session's JSON-RPC answers (the one tessary-mcp and tessary --mcp
// share) and the sidecar's yield retry, in process: the bridge, the
// catalogue and the sleep are stand-ins, so every rule runs without a socket
// and without waiting.

#include "mcp/mcpprotocol.h"
#include "sidecar/bridgeclient.h"
#include "sidecar/catalogue.h"
#include "mcp/mcprpcsession.h"
#include "sidecar/sidecar.h"
#include "tests/support/testenv.h"

#include <algorithm>

#include <QJsonArray>
#include <QJsonDocument>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QTest>

#include <atomic>
#include <chrono>
#include <thread>
#include <unistd.h>

using namespace tessary;
using namespace tessary::sidecar;
using tessary::mcprpc::CancelToken;
using tessary::mcprpc::RpcSession;
using tessary::mcprpc::badReplyText;
using tessary::mcprpc::forwardToolCall;
using tessary::mcprpc::timeoutText;

namespace {

// The marker is swapped for the URI whose two slashes are split across adjacent string literals,
// which the compiler joins again. The argument is taken by value because replace() edits in place,
// so the caller's text stays as it was. A text without the marker comes back unchanged.
QByteArray withUri(QByteArray text)
{
    return text.replace("@URI@", "tessary:" "//shot/1");
}

QJsonObject obj(const char* json)
{
    // (moc reads raw strings with "//" in them as comments: the URI is filled in.)
    QJsonParseError e;
    // The marker is filled in before parsing, so a test may write @URI@ in what it sends and in
    // what it expects, and both sides carry the same URI.
    const QJsonDocument d = QJsonDocument::fromJson(withUri(json), &e);
    if (e.error != QJsonParseError::NoError || !d.isObject())
        qFatal("bad test JSON: %s", json);
    return d.object();
}

// QJsonObject keeps its keys sorted, so the text does not depend on insertion order. The expected
// strings in the tables must therefore list their keys alphabetically: error, id, jsonrpc, result.
QByteArray compact(const QJsonObject& o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// Filled by captureLog() while it is installed. The list outlives a single test row, so a test has
// to clear it before capturing, or it would also see the lines of the row before.
QStringList g_logLines;
QtMessageHandler g_previousHandler = nullptr;

// Puts the category and one space before the message, so a test can check both with one string.
// The message is also passed to the handler that was installed before, which keeps the test
// framework's own log output working.
void captureLog(QtMsgType type, const QMessageLogContext& ctx, const QString& text)
{
    g_logLines << QString::fromUtf8(ctx.category ? ctx.category : "default") + QLatin1Char(' ') + text;
    if (g_previousHandler)
        g_previousHandler(type, ctx, text);
}

// A session whose outside world is a script: what the bridge answers, what
// the catalogue holds, and a record of what reached them.
struct Harness {
    // Holds one entry for each write of the session, line feed included. The session's callback
    // appends under outMutex. Tests read or clear it directly only once the session is idle, and
    // go through lines() while calls may still run.
    QList<QByteArray> out;
    // The default is the answer for a program that is not running, so a test that wants a resource
    // to succeed must set its own reply first.
    QJsonObject resourceReply = mcpproto::makeError(needGuiText());
    QJsonObject toolReply = obj(R"({"content":[{"type":"text","text":"done"}]})");
    QJsonArray tools;
    QList<QPair<QString, QJsonObject>> toolCalls;
    QList<QPair<QString, QJsonObject>> resourceCalls;  // kind, params

    // Set by a test to hold the tool call until it returns; it gets the
    // call's token.
    std::function<QJsonObject(const QString&, const CancelToken&)> slowTool;
    // Separate from callMutex, so recording a call and writing an answer do not wait for each
    // other. Both are declared before session and so are destroyed after it, while the hooks that
    // lock them may run until the session has ended.
    std::mutex outMutex;
    std::mutex callMutex;
    // Last, so that it ends (and waits for its workers) first.
    RpcSession session;

    // session is the last member, so the others are already built when hooks() runs here. Both the
    // hooks and the output callback keep a pointer to this Harness, which therefore has to stay at
    // its address for as long as the session lives.
    Harness() : session(hooks(), [this](const QByteArray& l) {
        std::lock_guard<std::mutex> lock(outMutex);
        out << l;
    }) {}
    RpcSession::Hooks hooks()
    {
        RpcSession::Hooks h;
        h.toolCall = [this](const QString& n, const QJsonObject& a, const CancelToken& cancel) {
            // Taken before callMutex is locked. Several held calls can then wait at the same time,
            // which the concurrency tests depend on. A call that goes this way is not added to
            // toolCalls.
            if (slowTool)
                return slowTool(n, cancel);
            std::lock_guard<std::mutex> lock(callMutex);
            toolCalls.append({n, a});
            return toolReply;
        };
        h.resource = [this](const QJsonObject& p, const QString& kind, const CancelToken&) {
            std::lock_guard<std::mutex> lock(callMutex);
            resourceCalls.append({kind, p});
            return resourceReply;
        };
        // Reads the member when the hook is called, not when it is set up. A test can therefore
        // assign tools between two requests and see the change in the next answer.
        h.tools = [this] { return tools; };
        h.logInitialize = sidecar::sessionHooks().logInitialize;
        return h;
    }
    // Returns a copy made under the lock, so a test can look at the answers so far while tool
    // calls may still be adding more.
    QList<QByteArray> lines()
    {
        std::lock_guard<std::mutex> lock(outMutex);
        return out;
    }
    // One line in, and what it brought once nothing runs any more.
    void send(const QByteArray& line)
    {
        session.handleLine(line);
        // handleLine() can return while a tool call is still running. Without this wait the answer
        // could arrive after the check, and the unlocked reads of out, toolCalls and resourceCalls
        // in the tests would race with the hooks.
        session.waitIdle();
    }
    // Sends the line and says how what it brought differs from `expected`
    // (that one line, or nothing when it is empty); empty when it matches.
    QString mismatch(const QByteArray& line, const QByteArray& expected)
    {
        out.clear();
        send(line);
        const QList<QByteArray> got = lines();
        // No expected text means no write at all, not an empty line. Otherwise the list holds
        // exactly one entry ending in one line feed, so a missing feed, a second answer or an
        // answer cut into two writes shows up as a mismatch.
        const QList<QByteArray> want =
            expected.isEmpty() ? QList<QByteArray>() : QList<QByteArray>{expected + '\n'};
        return got == want ? QString() : QStringLiteral("got: ") + QString::fromUtf8(got.join("|"));
    }
    // As mismatch(), for a batch: one line holding one array, whose answers
    // may come in any order (a tool call can finish before or after the
    // cheap members beside it).
    QString batchMismatch(const QByteArray& line, const QByteArray& expected)
    {
        // A batch refused as a whole is answered with a single error object, and a batch of
        // notifications with nothing. Order plays no part in either, so both are compared exactly.
        if (!expected.startsWith('['))
            return mismatch(line, expected);
        out.clear();
        send(line);
        const QList<QByteArray> got = lines();
        // Splits an array into the compact texts of its members and sorts them, so two batches
        // compare equal whatever order their answers came in. Each member is wrapped in an array
        // of one because QJsonDocument takes only an array or an object at the top.
        const auto members = [](const QByteArray& text) {
            QList<QByteArray> m;
            for (const QJsonValue& v : QJsonDocument::fromJson(text).array())
                m << QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact);
            std::sort(m.begin(), m.end());
            return m;
        };
        // Parsing would forgive a wrong frame, so the frame is checked on the raw bytes first: one
        // write, one line feed at its end, and an array, not an object.
        const bool oneArray = got.size() == 1 && got[0].endsWith('\n') && got[0].count('\n') == 1 &&
                              got[0].startsWith('[');
        if (oneArray && members(got[0]) == members(expected))
            return QString();
        return QStringLiteral("got: ") + QString::fromUtf8(got.join("|"));
    }
    // The one reply of the line, or an empty object when none was written.
    QJsonObject reply(const QByteArray& line)
    {
        out.clear();
        send(line);
        if (out.isEmpty())
            return {};
        // Only warns, since QVERIFY cannot be used in a function that returns a value. The first
        // entry is still parsed. If it is not an object, the caller gets an empty one and its own
        // comparison fails.
        if (out.size() != 1 || !out[0].endsWith('\n') || out[0].count('\n') != 1)
            qWarning() << "not one line:" << out;
        return QJsonDocument::fromJson(out[0]).object();
    }
};

}  // namespace

// Each _data slot fills the rows for the test of the same name, which runs once per row. Tests
// that need a session or a retry script build their own, so nothing carries over between rows. The
// exception is the pair of log globals, which initializeLogsTheClient() resets itself.
class TestSidecarRpc : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void answers_data();
    void answers();
    void notificationsAreCarriedOutButNeverAnswered();
    void initializeLogsTheClient_data();
    void initializeLogsTheClient();
    void toolsListReadsTheCatalogueEveryTime();
    void toolCallPassesNameAndArguments();
    void resourceReplies_data();
    void resourceReplies();

    void retryTable_data();
    void retryTable();
    void retryOffReturnsTheRefusalUnchanged();
    void cancelEndsTheRetrySleep();

    void batches_data();
    void batches();
    void pingWhileACallWaits();
    void cancelledRequestsGetNoReply();
    void idsComeBackAsWritten_data();
    void idsComeBackAsWritten();
    void rawMembers_data();
    void rawMembers();
    void replyWaitFollowsTheCatalogue_data();
    void replyWaitFollowsTheCatalogue();
    void yieldSwitch_data();
    void yieldSwitch();
    void waitNote_data();
    void waitNote();

    void inputLines_data();
    void inputLines();
};

// The rows run on a session that has seen no initialize. Besides the answers themselves they fix
// when the session stays silent, and which id an error carries when the request's own id could not
// be read.
void TestSidecarRpc::answers_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("expected");  // compact reply; empty: no reply

    const QByteArray notFound = R"("error":{"code":-32601,"message":"Method not found: foo/bar"})";
    QTest::newRow("unknown method, id 1")
        << QByteArray(R"({"jsonrpc":"2.0","id":1,"method":"foo/bar"})")
        << R"({"error":{"code":-32601,"message":"Method not found: foo/bar"},"id":1,"jsonrpc":"2.0"})"_qba;
    QTest::newRow("unknown method, no id") << QByteArray(R"({"jsonrpc":"2.0","method":"foo/bar"})") << QByteArray();
    // A null id counts as no id when the method is unknown, so nothing is written. A known method
    // with a null id is answered, as the ping row further down shows. The two cases must not be
    // merged.
    QTest::newRow("unknown method, id null") << QByteArray(R"({"id":null,"method":"foo/bar"})") << QByteArray();
    // No method is no request: -32600, not a method that was not found.
    QTest::newRow("method not a string")
        << QByteArray(R"({"id":7,"method":42})")
        << R"({"error":{"code":-32600,"message":"Invalid Request: no method"},"id":7,"jsonrpc":"2.0"})"_qba;
    QTest::newRow("no method")
        << QByteArray(R"({"jsonrpc":"2.0","id":7})")
        << R"({"error":{"code":-32600,"message":"Invalid Request: no method"},"id":7,"jsonrpc":"2.0"})"_qba;
    QTest::newRow("no method, no id") << QByteArray(R"({"jsonrpc":"2.0"})") << QByteArray();
    QTest::newRow("method differs in case")
        << QByteArray(R"({"id":7,"method":"Ping"})")
        << R"({"error":{"code":-32601,"message":"Method not found: Ping"},"id":7,"jsonrpc":"2.0"})"_qba;
    QTest::newRow("string id echoed") << QByteArray(R"({"id":"abc","method":"ping"})")
                                      << R"({"id":"abc","jsonrpc":"2.0","result":{}})"_qba;
    QTest::newRow("id 0 counts") << QByteArray(R"({"id":0,"method":"ping"})")
                                 << R"({"id":0,"jsonrpc":"2.0","result":{}})"_qba;
    QTest::newRow("object id echoed") << QByteArray(R"({"id":{"a":[1,"x"]},"method":"ping"})")
                                      << R"({"id":{"a":[1,"x"]},"jsonrpc":"2.0","result":{}})"_qba;
    QTest::newRow("fractional id echoed") << QByteArray(R"({"id":1.5,"method":"ping"})")
                                          << R"({"id":1.5,"jsonrpc":"2.0","result":{}})"_qba;
    QTest::newRow("null id of a known method") << QByteArray(R"({"id":null,"method":"ping"})")
                                               << R"({"id":null,"jsonrpc":"2.0","result":{}})"_qba;
    QTest::newRow("ping without id") << QByteArray(R"({"jsonrpc":"2.0","method":"ping"})") << QByteArray();
    QTest::newRow("initialized notification") << QByteArray(R"({"jsonrpc":"2.0","method":"notifications/initialized"})")
                                              << QByteArray();
    // The method decides here, not the id: this one is a notification by name and gets no answer
    // even when the client gives it an id.
    QTest::newRow("initialized with an id") << QByteArray(R"({"id":3,"method":"notifications/initialized"})")
                                            << QByteArray();
    QTest::newRow("not JSON") << QByteArray("hello {")
                              << R"({"error":{"code":-32700,"message":"Parse error"},"id":null,"jsonrpc":"2.0"})"_qba;
    // The id 1 stands in the text, but a line that does not parse as a whole is answered with a
    // null id.
    QTest::newRow("cut-off object") << QByteArray(R"({"id":1,"method":"ping")")
                                    << R"({"error":{"code":-32700,"message":"Parse error"},"id":null,"jsonrpc":"2.0"})"_qba;
    // Without an initialize that settled on a version with batches, an array is refused as a
    // whole. One error with a null id comes back, and the id 1 inside is not used.
    QTest::newRow("batch") << QByteArray(R"([{"id":1,"method":"ping"}])")
                           << R"({"error":{"code":-32600,"message":"Invalid Request"},"id":null,"jsonrpc":"2.0"})"_qba;
    QTest::newRow("empty batch") << QByteArray("[]")
                                 << R"({"error":{"code":-32600,"message":"Invalid Request"},"id":null,"jsonrpc":"2.0"})"_qba;
    QTest::newRow("number") << QByteArray("5")
                            << R"({"error":{"code":-32600,"message":"Invalid Request"},"id":null,"jsonrpc":"2.0"})"_qba;
    QTest::newRow("string") << QByteArray(R"("ping")")
                            << R"({"error":{"code":-32600,"message":"Invalid Request"},"id":null,"jsonrpc":"2.0"})"_qba;
    // One line holds one message. A second object after the first makes the whole line a parse
    // error, so the first ping is not answered either.
    QTest::newRow("two objects on a line") << QByteArray(R"({"id":1,"method":"ping"}{"id":2,"method":"ping"})")
                                           << R"({"error":{"code":-32700,"message":"Parse error"},"id":null,"jsonrpc":"2.0"})"_qba;
    QTest::newRow("empty line") << QByteArray("") << QByteArray();
    // A line of blanks alone is skipped, where parsing it would give a -32700 error. A client may
    // thus send empty lines between its messages.
    QTest::newRow("blank line") << QByteArray(" \t\r") << QByteArray();
    QTest::newRow("CR LF line") << QByteArray("{\"id\":4,\"method\":\"ping\"}\r")
                                << R"({"id":4,"jsonrpc":"2.0","result":{}})"_qba;
    QTest::newRow("unknown prompt")
        << QByteArray(R"({"id":5,"method":"prompts/get","params":{"name":"nope"}})")
        << R"({"error":{"code":-32602,"message":"Unknown prompt: nope"},"id":5,"jsonrpc":"2.0"})"_qba;
    // Params that are not an object are read as if they held nothing. The name is then empty,
    // which is why the message ends right after the colon and its space.
    QTest::newRow("prompts/get params not an object")
        << QByteArray(R"({"id":5,"method":"prompts/get","params":[1]})")
        << R"({"error":{"code":-32602,"message":"Unknown prompt: "},"id":5,"jsonrpc":"2.0"})"_qba;
    QTest::newRow("tools/list") << QByteArray(R"({"id":6,"method":"tools/list"})")
                                << R"({"id":6,"jsonrpc":"2.0","result":{"tools":[]}})"_qba;
    QTest::newRow("tools/list before initialize, params junk")
        << QByteArray(R"({"id":6,"method":"tools/list","params":"x"})")
        << R"({"id":6,"jsonrpc":"2.0","result":{"tools":[]}})"_qba;
    Q_UNUSED(notFound);
}

void TestSidecarRpc::answers()
{
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, expected);
    // A new Harness for each row, so no negotiated version or earlier answer can influence the
    // next one.
    Harness h;
    const QString mismatch = h.mismatch(line, expected);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
}

void TestSidecarRpc::notificationsAreCarriedOutButNeverAnswered()
{
    Harness h;
    h.send(R"({"method":"tools/call","params":{"name":"pin_shot","arguments":{"id":3}}})");
    h.send(withUri(R"({"method":"resources/read","params":{"uri":"@URI@"}})"));
    h.send(R"({"method":"initialize","params":{}})");
    QVERIFY(h.out.isEmpty());
    QCOMPARE(h.toolCalls.size(), 1);
    QCOMPARE(h.toolCalls[0].first, QStringLiteral("pin_shot"));
    QCOMPARE(h.resourceCalls.size(), 1);
}

void TestSidecarRpc::initializeLogsTheClient_data()
{
    QTest::addColumn<QByteArray>("params");
    QTest::addColumn<QString>("protocol");  // answered
    QTest::addColumn<QString>("logLine");
    // The client names its capabilities as roots, sampling, elicitation, and the log lists them
    // sorted and without their contents. The expected text starts with the logging category,
    // because captureLog() puts it there.
    QTest::newRow("full")
        << QByteArray(R"({"protocolVersion":"2025-06-18","clientInfo":{"name":"claude-code","version":"2.1.3"},
                          "capabilities":{"roots":{"listChanged":true},"sampling":{},"elicitation":{}}})")
        << "2025-06-18"
        << "tessary.core MCP sidecar · client=claude-code v2.1.3 · protocol=2025-06-18 · "
           "capabilities=[elicitation, roots, sampling]";
    // With no version asked, the answer is 2024-11-05 while the log says (none). The log shows
    // what the client sent, the reply shows what was settled, so the two may differ.
    QTest::newRow("nothing") << QByteArray("{}") << "2024-11-05"
                             << "tessary.core MCP sidecar · client=(unknown) v? · protocol=(none) · capabilities=[]";
    // The \n is a JSON escape, so the client's name holds a true line feed once parsed. It must
    // become a space in the log, or the rest of the name would read as a log entry of its own. The
    // unknown version x is answered with 2025-06-18.
    QTest::newRow("line breaks in the name stay on one line")
        << QByteArray(R"({"protocolVersion":"x","clientInfo":{"name":"a\nI [tessary.core] fake","version":"1"}})")
        << "2025-06-18" << "tessary.core MCP sidecar · client=a I [tessary.core] fake v1 · protocol=x · capabilities=[]";
}

void TestSidecarRpc::initializeLogsTheClient()
{
    QFETCH(QByteArray, params);
    QFETCH(QString, protocol);
    QFETCH(QString, logLine);
    Harness h;
    g_logLines.clear();
    // The handler is in place for this one request only and is put back before the first QCOMPARE.
    // A failing QCOMPARE returns from the function at once, and the handler would otherwise stay
    // installed for the tests that follow.
    g_previousHandler = qInstallMessageHandler(captureLog);
    const QJsonObject r = h.reply(R"({"id":1,"method":"initialize","params":)" + params + "}");
    qInstallMessageHandler(g_previousHandler);
    const QJsonObject result = r.value(QStringLiteral("result")).toObject();
    QCOMPARE(result.value(QStringLiteral("protocolVersion")).toString(), protocol);
    QCOMPARE(result, mcpproto::initializeResult(protocol));
    // Compares the whole list, so a second message logged during the request would fail the test
    // just as a wrong text would.
    QCOMPARE(g_logLines, QStringList{logLine});
    // A second initialize is answered alike: nothing is remembered.
    QCOMPARE(h.reply(R"({"id":2,"method":"initialize","params":)" + params + "}").value("result").toObject(), result);
}

void TestSidecarRpc::toolsListReadsTheCatalogueEveryTime()
{
    Harness h;
    QCOMPARE(h.reply(R"({"id":1,"method":"tools/list"})").value("result").toObject(), obj(R"({"tools":[]})"));
    // The second tool has an unknown member and lacks a description and a schema. It must still
    // come back as it is, since the session passes catalogue entries on without checking or
    // trimming them.
    h.tools = QJsonArray{obj(R"({"name":"a","description":"d","inputSchema":{"type":"object"}})"),
                         obj(R"({"name":"b","weird":true})")};
    const QJsonObject expected{{QStringLiteral("tools"), h.tools}};
    QCOMPARE(h.reply(R"({"id":2,"method":"tools/list"})").value("result").toObject(), expected);
}

void TestSidecarRpc::toolCallPassesNameAndArguments()
{
    Harness h;
    QCOMPARE(h.reply(R"({"id":1,"method":"tools/call","params":{"name":"get_shot","arguments":{"id":4}}})")
                 .value("result")
                 .toObject(),
             h.toolReply);
    // A name that is not a string arrives as an empty string, and arguments that are not an object
    // as an empty object. The call still reaches the tool hook, as does the next one without any
    // params, so refusing it is left to whoever answers the call.
    h.reply(R"({"id":2,"method":"tools/call","params":{"name":7,"arguments":[1]}})");
    h.reply(R"({"id":3,"method":"tools/call"})");
    QCOMPARE(h.toolCalls.size(), 3);
    QCOMPARE(h.toolCalls[0].second, obj(R"({"id":4})"));
    QCOMPARE(h.toolCalls[1].first, QString());
    QCOMPARE(h.toolCalls[1].second, QJsonObject());
    QCOMPARE(h.toolCalls[2].first, QString());
    // A tool error is a result, not a JSON-RPC error.
    h.toolReply = mcpproto::makeError(needGuiText());
    const QJsonObject r = h.reply(R"({"id":4,"method":"tools/call","params":{"name":"x"}})");
    QVERIFY(!r.contains("error"));
    QCOMPARE(r.value("result").toObject(), mcpproto::makeError(needGuiText()));
}

// Failures are treated differently by method. A list that cannot be had becomes an empty list, so
// the client sees no error, while a failed read becomes error -32002.
void TestSidecarRpc::resourceReplies_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QJsonObject>("bridge");
    QTest::addColumn<QByteArray>("expected");  // "result" or "error" member, compact
    const QJsonObject listed = obj(R"({"resources":[{"uri":"@URI@","name":"a.png"}]})");
    const QJsonObject read = obj(R"({"contents":[{"uri":"@URI@","mimeType":"image/png","blob":"AA=="}]})");
    QTest::newRow("list passed on") << "resources/list"_qba << listed << compact(listed);
    QTest::newRow("list without program") << "resources/list"_qba << mcpproto::makeError(needGuiText())
                                          << R"({"resources":[]})"_qba;
    QTest::newRow("list bad reply") << "resources/list"_qba << mcpproto::makeError(badReplyText())
                                    << R"({"resources":[]})"_qba;
    QTest::newRow("list of an unknown shape") << "resources/list"_qba << obj(R"({"x":1})") << R"({"resources":[]})"_qba;
    QTest::newRow("read passed on") << "resources/read"_qba << read << compact(read);
    // A refusal the program words itself, in __error__, reaches the client with its own text. The
    // rows below it share one fixed message instead, whether the program is absent, too slow or
    // sends something unreadable.
    QTest::newRow("read refused by the program")
        << "resources/read"_qba << obj(R"({"__error__":"Shot not found: 9"})")
        << R"({"code":-32002,"message":"Shot not found: 9"})"_qba;
    QTest::newRow("read without program")
        << "resources/read"_qba << mcpproto::makeError(needGuiText())
        << R"({"code":-32002,"message":"Cannot read resource — Tessary 主程序未运行或无响应"})"_qba;
    QTest::newRow("read timed out")
        << "resources/read"_qba << mcpproto::makeError(timeoutText())
        << R"({"code":-32002,"message":"Cannot read resource — Tessary 主程序未运行或无响应"})"_qba;
    QTest::newRow("read bad reply")
        << "resources/read"_qba << mcpproto::makeError(badReplyText())
        << R"({"code":-32002,"message":"Cannot read resource — Tessary 主程序未运行或无响应"})"_qba;
}

void TestSidecarRpc::resourceReplies()
{
    QFETCH(QByteArray, method);
    QFETCH(QJsonObject, bridge);
    QFETCH(QByteArray, expected);
    Harness h;
    h.resourceReply = bridge;
    const QJsonObject r =
        h.reply(withUri(R"({"id":9,"method":")" + method + R"(","params":{"uri":"@URI@","limit":5}})"));
    // A reply carries either error or result, so one expected column serves both. The rows tell
    // them apart by content: an error has code and message.
    const QJsonValue part = r.contains("error") ? r.value("error") : r.value("result");
    QCOMPARE(compact(part.toObject()), expected);
    QCOMPARE(r.value("id"), QJsonValue(9));
    QCOMPARE(h.resourceCalls.size(), 1);
    QCOMPARE(h.resourceCalls[0].first, QString::fromLatin1(method));
    // The whole params object goes over, not a picked part.
    QCOMPARE(h.resourceCalls[0].second, obj(R"({"uri":"@URI@","limit":5})"));
}

// --- the yield retry -----------------------------------------------------

namespace {

// Builds a refusal with the given delay. Only an undefined value leaves retry_after_ms out. A
// default-built QJsonValue is null, not undefined, so it goes in as a JSON null.
QJsonObject mouseRefusal(const QJsonValue& retryAfter)
{
    QJsonObject r = mcpproto::makeError(QStringLiteral("Yielded: the user is using the mouse"));
    if (!retryAfter.isUndefined())
        r.insert(QStringLiteral("retry_after_ms"), retryAfter);
    return r;
}

// Two content items, so the tests can tell that a note is added after the last item and that the
// tool's own items keep their order.
const QJsonObject kSuccess = obj(R"({"content":[{"type":"text","text":"clicked"},{"type":"text","text":"2"}]})");

// Stands in for the bridge and the clock of forwardToolCall(). Each send and each sleep is written
// down and returns at once, so a row that would wait almost eight seconds finishes without
// waiting.
struct Script {
    QList<QJsonObject> replies;  // the last one repeats
    int sent = 0;
    QList<int> replyWaits;
    QList<int> sleeps;
    // Zero means that the client never cancels. With 1, the token is cancelled inside the first
    // sleep, just as a cancellation arriving during the wait would do.
    int cancelAfterSleeps = 0;  // the client cancels during that sleep
    // The returned functions point back to this Script, so it has to outlive the forwardToolCall()
    // that uses them. The catalogue is copied into its function and needs no such care.
    mcprpc::Forwarding seams(bool retry, const QJsonArray& catalogue = {})
    {
        mcprpc::Forwarding s;
        s.call = [this](const QByteArray&, int wait, const CancelToken*) {
            replyWaits << wait;
            mcprpc::BridgeCall c;
            c.status = mcprpc::BridgeCall::Replied;
            // The index stops at the last reply: with one reply in the list, sends 1 to 4 all read
            // index 0. The list must hold at least one reply, since an empty one would give index
            // -1.
            c.reply = replies[std::min<int>(sent++, replies.size() - 1)];
            return c;
        };
        s.sleep = [this](int ms, const CancelToken* cancel) {
            sleeps << ms;
            // The seam hands over a const token, and the cast lets the script play the client that
            // cancels it. This is allowed because the token in cancelEndsTheRetrySleep() is not
            // itself declared const.
            if (cancelAfterSleeps > 0 && sleeps.size() >= cancelAfterSleeps && cancel)
                const_cast<CancelToken*>(cancel)->cancel();
            // True means the sleep ran to its end, false that it was cut short by a cancellation.
            // CancelToken::sleepFor() reports the same way in cancelledRequestsGetNoReply().
            return !(cancel && cancel->isCancelled());
        };
        s.retryAfterYield = retry;
        s.catalogue = [catalogue] { return catalogue; };
        return s;
    }
};

}  // namespace

// A sleep lasts 100 ms longer than the delay in the refusal. A retry happens only if that sleep
// still fits into what is left of the budget, so the number of sends is one more than the number
// of sleeps.
void TestSidecarRpc::retryTable_data()
{
    QTest::addColumn<QList<QJsonObject>>("replies");
    QTest::addColumn<int>("sends");
    QTest::addColumn<QList<int>>("sleeps");
    QTest::addColumn<QString>("note");  // empty: the last reply comes back exactly as sent

    const QString errNote = QStringLiteral(
        "NOTE — already auto-waited %1 ms for the user to stop and they are still active. Do not retry in a "
        "tight loop; keep observing with read-only tools or ask the user.");
    const QString okNote =
        QStringLiteral("NOTE — the user was interacting, so this call auto-waited %1 ms before running.");

    // Three sleeps of 2600 ms make 7800 ms. A fourth would bring the sum to 10400, over the
    // budget, so the fourth refusal is final and gets the note.
    QTest::newRow("always refuse 2500") << QList<QJsonObject>{mouseRefusal(2500)} << 4 << QList<int>{2600, 2600, 2600}
                                        << errNote.arg(7800);
    // The first sleep takes 4100 ms. A second would make 8200, just over the budget, so only one
    // retry takes place.
    QTest::newRow("refuse 4000 twice") << QList<QJsonObject>{mouseRefusal(4000)} << 2 << QList<int>{4100}
                                       << errNote.arg(4100);
    QTest::newRow("refuse 2500, then success") << QList<QJsonObject>{mouseRefusal(2500), kSuccess} << 2
                                               << QList<int>{2600} << okNote.arg(2600);
    // The smallest usable delay gives sleeps of 101 ms. 79 of them make 7979 ms and the next would
    // make 8080, so the call is sent 80 times. No separate limit on the number of attempts may cut
    // this short.
    QTest::newRow("refuse 1 always") << QList<QJsonObject>{mouseRefusal(1)} << 80 << QList<int>(79, 101)
                                     << errNote.arg(7979);
    QTest::newRow("3800 fits twice, 3900 not a third time")
        << QList<QJsonObject>{mouseRefusal(3800), mouseRefusal(3800), mouseRefusal(3800)} << 3 << QList<int>{3900, 3900}
        << errNote.arg(7800);
    // Two sleeps of 4000 ms use 8000 ms, and the second is still allowed, so the limit itself
    // counts as within the budget. After that even a delay of 1, a sleep of 101 ms, no longer
    // fits.
    QTest::newRow("budget exactly met") << QList<QJsonObject>{mouseRefusal(3900), mouseRefusal(3900), mouseRefusal(1)} << 3
                                        << QList<int>{4000, 4000} << errNote.arg(8000);
    // The 200 ms already spent are still reported, although the loop ends because of an unusable
    // delay and not because the budget ran out.
    QTest::newRow("a later refusal without delay ends it")
        << QList<QJsonObject>{mouseRefusal(100), mouseRefusal(QJsonValue())} << 2 << QList<int>{200} << errNote.arg(200);
    // From here on come delays that cause no retry: zero, above 4000, fractional, negative or not
    // a number. The refusal must then come back untouched, which the empty note column stands for.
    QTest::newRow("delay 0") << QList<QJsonObject>{mouseRefusal(0)} << 1 << QList<int>{} << QString();
    QTest::newRow("delay 4001") << QList<QJsonObject>{mouseRefusal(4001)} << 1 << QList<int>{} << QString();
    QTest::newRow("delay 2500.5") << QList<QJsonObject>{mouseRefusal(2500.5)} << 1 << QList<int>{} << QString();
    QTest::newRow("delay -5") << QList<QJsonObject>{mouseRefusal(-5)} << 1 << QList<int>{} << QString();
    QTest::newRow("delay as a string") << QList<QJsonObject>{mouseRefusal(QStringLiteral("2500"))} << 1 << QList<int>{}
                                       << QString();
    QTest::newRow("delay true") << QList<QJsonObject>{mouseRefusal(true)} << 1 << QList<int>{} << QString();
    QTest::newRow("no delay") << QList<QJsonObject>{mouseRefusal(QJsonValue())} << 1 << QList<int>{} << QString();
    QJsonObject okWithDelay = kSuccess;
    okWithDelay.insert(QStringLiteral("retry_after_ms"), 2500);
    QTest::newRow("success with a delay is not retried") << QList<QJsonObject>{okWithDelay} << 1 << QList<int>{}
                                                         << QString();
    // mouseRefusal() has set isError already, and this insert replaces it with the string "true".
    // Only a boolean true marks a result as an error, so the delay is ignored.
    QJsonObject stringError = mouseRefusal(2500);
    stringError.insert(QStringLiteral("isError"), QStringLiteral("true"));
    QTest::newRow("isError not a boolean") << QList<QJsonObject>{stringError} << 1 << QList<int>{} << QString();
    QJsonObject anyError = mcpproto::makeError(QStringLiteral("Refused: something else"));
    anyError.insert(QStringLiteral("retry_after_ms"), 300);
    QTest::newRow("any error with a delay is retried") << QList<QJsonObject>{anyError, kSuccess} << 2
                                                       << QList<int>{400} << okNote.arg(400);
    QTest::newRow("need_gui is never retried") << QList<QJsonObject>{mcpproto::makeError(needGuiText())} << 1
                                               << QList<int>{} << QString();
}

void TestSidecarRpc::retryTable()
{
    QFETCH(QList<QJsonObject>, replies);
    QFETCH(int, sends);
    QFETCH(QList<int>, sleeps);
    QFETCH(QString, note);
    Script script{replies};
    const QJsonObject result = forwardToolCall(QStringLiteral("click"), obj(R"({"x":1})"), script.seams(true));
    QCOMPARE(script.sent, sends);
    QCOMPARE(script.sleeps, sleeps);
    int total = 0;
    for (int s : sleeps)
        total += s;
    // Checks the rows against the constant itself. If the budget is lowered, the table fails here
    // even where its sums were adjusted by hand.
    QVERIFY(total <= mcprpc::kRetryBudgetMs);
    // Finds the reply to the last send by the same rule as Script. After 80 sends of a single
    // reply the index is min(79, 0) = 0; after two sends of a refusal and a success it is 1.
    const QJsonObject last = replies[std::min<int>(sends - 1, replies.size() - 1)];
    if (note.isEmpty()) {
        QCOMPARE(compact(result), compact(last));
        return;
    }
    // The note is appended after the tool's own items; nothing else changes.
    QJsonObject withoutNote = result;
    QJsonArray content = result.value("content").toArray();
    const QJsonObject noteItem{{QStringLiteral("type"), QStringLiteral("text")}, {QStringLiteral("text"), note}};
    QCOMPARE(content.last().toObject(), noteItem);
    content.removeLast();
    withoutNote.insert(QStringLiteral("content"), content);
    QCOMPARE(compact(withoutNote), compact(last));
}

void TestSidecarRpc::retryOffReturnsTheRefusalUnchanged()
{
    // The success waits behind the refusal, so an unwanted second send would show in the result as
    // well as in the count.
    Script script{{mouseRefusal(2500), kSuccess}};
    const QJsonObject result = forwardToolCall(QStringLiteral("click"), {}, script.seams(false));
    QCOMPARE(script.sent, 1);
    QVERIFY(script.sleeps.isEmpty());
    QCOMPARE(compact(result), compact(mouseRefusal(2500)));
}

void TestSidecarRpc::cancelEndsTheRetrySleep()
{
    Script script{{mouseRefusal(2500)}};
    // The budget alone would allow three retries of this refusal, so a single send can only come
    // from the cancellation.
    script.cancelAfterSleeps = 1;
    CancelToken cancel;
    forwardToolCall(QStringLiteral("click"), {}, script.seams(true), &cancel);
    // Cancelled during the first sleep: no second attempt reaches the program.
    QCOMPARE(script.sent, 1);
    QCOMPARE(script.sleeps, QList<int>{2600});
}

// --- the session: batches, concurrency, cancellation, ids ------------------

void TestSidecarRpc::batches_data()
{
    QTest::addColumn<QString>("version");  // asked in initialize; empty: none
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("expected");  // the one line written; empty: none

    // One error object, not an array holding one. A refused batch is answered as a single bad
    // request, which is also why batchMismatch() compares it exactly.
    const QByteArray invalid = R"({"error":{"code":-32600,"message":"Invalid Request"},"id":null,"jsonrpc":"2.0"})";
    const QByteArray two = R"([{"id":1,"method":"ping"},{"id":"b","method":"ping"}])";
    QTest::newRow("before initialize") << "" << two << invalid;
    QTest::newRow("2024-11-05 has none") << "2024-11-05" << two << invalid;
    QTest::newRow("2025-06-18 has none") << "2025-06-18" << two << invalid;
    QTest::newRow("an unknown version gets the latest, without batches") << "2099-01-01" << two << invalid;
    // Of the versions in this table, only 2025-03-26 has batches. The answers come back as one
    // array on one line, not as a line for each member.
    QTest::newRow("2025-03-26: one array back")
        << "2025-03-26" << two
        << R"([{"id":1,"jsonrpc":"2.0","result":{}},{"id":"b","jsonrpc":"2.0","result":{}}])"_qba;
    QTest::newRow("2025-03-26: empty batch") << "2025-03-26" << "[]"_qba << invalid;
    // Neither member has an id, so there is nothing to answer. The session must write nothing at
    // all here, not an empty array.
    QTest::newRow("2025-03-26: notifications only") << "2025-03-26"
                                                   << R"([{"method":"notifications/initialized"},{"method":"ping"}])"_qba
                                                   << QByteArray();
    // The bad member costs only itself. It gets its own error with a null id, and the ping beside
    // it is answered as usual.
    QTest::newRow("2025-03-26: a member that is no object")
        << "2025-03-26" << R"([5,{"id":2,"method":"ping"}])"_qba
        << R"([{"error":{"code":-32600,"message":"Invalid Request"},"id":null,"jsonrpc":"2.0"},{"id":2,"jsonrpc":"2.0","result":{}}])"_qba;
    QTest::newRow("2025-03-26: tool calls and housekeeping together")
        << "2025-03-26" << R"([{"id":1,"method":"tools/call","params":{"name":"a"}},{"id":2,"method":"no/such"}])"_qba
        << R"([{"error":{"code":-32601,"message":"Method not found: no/such"},"id":2,"jsonrpc":"2.0"},{"id":1,"jsonrpc":"2.0","result":{"content":[{"text":"done","type":"text"}]}}])"_qba;
    QTest::newRow("2025-03-26: initialize cannot be batched")
        << "2025-03-26" << R"([{"id":1,"method":"initialize","params":{"protocolVersion":"2024-11-05"}}])"_qba
        << R"([{"error":{"code":-32600,"message":"Invalid Request: initialize cannot be part of a batch"},"id":1,"jsonrpc":"2.0"}])"_qba;
}

void TestSidecarRpc::batches()
{
    QFETCH(QString, version);
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, expected);
    Harness h;
    if (!version.isEmpty()) {
        const QJsonObject r = h.reply(R"({"id":0,"method":"initialize","params":{"protocolVersion":")" +
                                      version.toUtf8() + R"("}})");
        // Confirms the version that was settled before the batch is sent. If the negotiation
        // changed, the row would fail here and not with a puzzling batch answer.
        QCOMPARE(r.value("result").toObject().value("protocolVersion").toString(),
                 mcpproto::negotiatedProtocolVersion(version));
    }
    const QString mismatch = h.batchMismatch(line, expected);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    if (expected.isEmpty())
        return;
    // A later initialize on another version takes batches away again.
    if (version == QLatin1String("2025-03-26")) {
        h.reply(R"({"id":9,"method":"initialize","params":{"protocolVersion":"2025-06-18"}})");
        // reply() can read this answer as an object only because the refusal is a single object.
        // An array would give an empty one, and its code of 0 would fail the comparison.
        QCOMPARE(h.reply(R"([{"id":1,"method":"ping"}])").value("error").toObject().value("code").toInt(),
                 mcprpc::kInvalidRequest);
    }
}

void TestSidecarRpc::pingWhileACallWaits()
{
    Harness h;
    std::atomic_bool release{false};
    std::atomic_int started{0};
    h.slowTool = [&](const QString& name, const CancelToken&) {
        ++started;
        while (!release)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return QJsonObject{{QStringLiteral("content"), QJsonArray{QJsonObject{{QStringLiteral("type"), QStringLiteral("text")},
                                                                             {QStringLiteral("text"), name}}}}};
    };
    // Goes to the session directly, since send() would wait for the call to end, and it ends only
    // when this same thread sets release further down.
    h.session.handleLine(R"({"id":1,"method":"tools/call","params":{"name":"long"}})");
    h.session.handleLine(R"({"id":2,"method":"tools/call","params":{"name":"cheap"}})");
    QTRY_COMPARE(started.load(), 2);  // both run at once
    // Answered at once, while both calls still run.
    h.session.handleLine(R"({"id":3,"method":"ping"})");
    // Exactly one line so far: neither call may have answered yet, and the ping must not have
    // queued up behind them. The answer is there as soon as handleLine() returns, so no polling is
    // needed.
    QCOMPARE(h.lines(), QList<QByteArray>{R"({"id":3,"jsonrpc":"2.0","result":{}})"_qba + '\n'});
    release = true;
    h.session.waitIdle();
    QCOMPARE(h.lines().size(), 3);
    QStringList ids;
    for (const QByteArray& l : h.lines())
        ids << QString::number(QJsonDocument::fromJson(l).object().value("id").toInt());
    // The two calls are set free together and may finish in either order, so only the set of ids
    // is checked.
    ids.sort();
    QCOMPARE(ids, (QStringList{"1", "2", "3"}));
}

void TestSidecarRpc::cancelledRequestsGetNoReply()
{
    Harness h;
    std::atomic_int waiting{0};
    std::atomic_int woken{0};
    // Each call waits until cancelled (a long tool wait), or 20 s.
    h.slowTool = [&](const QString&, const CancelToken& cancel) {
        ++waiting;
        // sleepFor() returns false when the token is cancelled, so woken counts the calls that
        // were truly interrupted and not those that ran out their 20 s.
        if (!cancel.sleepFor(20000))
            ++woken;
        return mcpproto::makeError(QStringLiteral("late"));
    };
    QElapsedTimer t;
    t.start();
    // More calls than workers: the last ones wait in the queue.
    for (int i = 1; i <= mcprpc::kWorkers + 2; ++i)
        h.session.handleLine(R"({"id":)" + QByteArray::number(i) + R"(,"method":"tools/call","params":{"name":"w"}})");
    // Waits until every worker is taken, so that the two remaining calls are known to be in the
    // queue when the cancellations begin.
    QTRY_COMPARE(waiting.load(), mcprpc::kWorkers);
    // The queued ones first, so that no worker set free takes one up.
    for (int i = mcprpc::kWorkers + 2; i >= 1; --i)
        h.session.handleLine(R"({"method":"notifications/cancelled","params":{"requestId":)" + QByteArray::number(i) +
                             R"(,"reason":"user"}})");
    h.session.waitIdle();
    QVERIFY2(t.elapsed() < test::scaledMs(15000), "cancelling ends the waits (of 20 s)");
    // Together with the next check this shows that each running call was woken and that neither
    // queued one was ever started, since waiting has not grown beyond the number of workers.
    QCOMPARE(woken.load(), mcprpc::kWorkers);
    // Queued ones never ran.
    QCOMPARE(waiting.load(), mcprpc::kWorkers);
    QVERIFY2(h.lines().isEmpty(), h.lines().value(0).constData());

    // A cancellation of something unknown, finished or never asked changes nothing.
    h.slowTool = nullptr;
    h.send(R"({"method":"notifications/cancelled","params":{"requestId":"nope"}})");
    h.send(R"({"method":"notifications/cancelled","params":{}})");
    // An ordinary call still gets its answer after the stray cancellations, so they neither raise
    // an error of their own nor leave something behind that swallows a later reply.
    QCOMPARE(h.reply(R"({"id":5,"method":"tools/call","params":{"name":"x"}})").value("id").toInt(), 5);
    // A string id is cancelled by the same string, 7 by 7.0.
    std::atomic_int sleepers{0};
    h.slowTool = [&](const QString&, const CancelToken& cancel) {
        ++sleepers;
        cancel.sleepFor(20000);
        return mcpproto::makeError(QStringLiteral("late"));
    };
    h.out.clear();
    h.session.handleLine(R"({"id":"s1","method":"tools/call","params":{"name":"w"}})");
    h.session.handleLine(R"({"id":7,"method":"tools/call","params":{"name":"w"}})");
    // Both calls have to be running before they are cancelled, so that this part tests waking a
    // call by its id and not removing it from the queue.
    QTRY_COMPARE(sleepers.load(), 2);
    h.session.handleLine(R"({"method":"notifications/cancelled","params":{"requestId":"s1"}})");
    // The id was sent as 7 and is cancelled as 7.0. Ids are matched by value here, although a
    // reply gives them back in the exact spelling of the request.
    h.session.handleLine(R"({"method":"notifications/cancelled","params":{"requestId":7.0}})");
    h.session.waitIdle();
    QVERIFY(h.lines().isEmpty());
}

void TestSidecarRpc::idsComeBackAsWritten_data()
{
    QTest::addColumn<QByteArray>("id");
    for (const char* id : {"9223372036854775807", "-9223372036854775808", "18446744073709551615",
                           "123456789012345678901234567890", "1.0", "1e3", "-0", "0", "\"a\\u0062\"",
                           "\"with \\\"quotes\\\" and } ]\"", "{\"k\":[1,{\"id\":2}]}", "[1, 2]", "null"})
        QTest::newRow(id) << QByteArray(id);
}

void TestSidecarRpc::idsComeBackAsWritten()
{
    QFETCH(QByteArray, id);
    Harness h;
    // Blanks around it, a params member before and after, and an "id" inside
    // params, must not confuse which text is the id.
    for (const QByteArray& method : {"ping"_qba, "tools/call"_qba}) {
        h.out.clear();
        // The wrong candidates are 99 inside params and 3 inside the array x. Only the id at the
        // top level counts, and the blanks on both sides of it do not belong to its text.
        h.send(R"({"params":{"id":99,"name":"t"}, "id" :  )" + id + R"( ,"method":")" + method + R"(","x":[{"id":3}]})");
        QCOMPARE(h.out.size(), 1);
        // Only the start of the line is compared, as raw bytes, since parsing it would hide a
        // changed spelling. The rest differs between ping and a tool call.
        QVERIFY2(h.out[0].startsWith("{\"id\":" + id + ",\"jsonrpc\":\"2.0\""), h.out[0].constData());
    }
}

void TestSidecarRpc::rawMembers_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("id");
    QTest::newRow("plain") << R"({"id":5})"_qba << "5"_qba;
    QTest::newRow("blanks") << " { \"a\" : 1 ,\t\"id\"\n:\r 7 } "_qba << "7"_qba;
    QTest::newRow("nested id ignored") << R"({"p":{"id":1},"q":[{"id":2}],"id":"x"})"_qba << "\"x\""_qba;
    QTest::newRow("braces in strings") << R"({"s":"}{\"id\":1","id":[1,"]"]})"_qba << "[1,\"]\"]"_qba;
    QTest::newRow("escaped key") << R"({"\u0069d":3})"_qba << "3"_qba;
    // Of two members with the same key the last one counts, and the scanner has to keep to that
    // rule.
    QTest::newRow("last of two") << R"({"id":1,"id":2})"_qba << "2"_qba;
    QTest::newRow("absent") << R"({"idx":1})"_qba << QByteArray();
    QTest::newRow("not an object") << R"([{"id":1}])"_qba << QByteArray();
}

void TestSidecarRpc::rawMembers()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, id);
    QCOMPARE(mcprpc::detail::rawMember(text, "id"), id);
    // The comma and the bracket inside the string, and those of the nested array, must not end an
    // element. Blanks around an element are cut off, while its inside stays as written.
    QCOMPARE(mcprpc::detail::rawElements(R"( [ 1 , "a,]" ,{"b":[2,3]}, null ] )"),
             (QList<QByteArray>{"1", "\"a,]\"", "{\"b\":[2,3]}", "null"}));
    QCOMPARE(mcprpc::detail::rawElements("[]"), QList<QByteArray>{});
}

// The expected wait is the tool's timeout plus 15000 ms, and at least 30000. So 60000 gives 75000,
// while 1000 would give 16000 and is raised to 30000. The timeout comes from the call, or else
// from the default in the catalogue.
void TestSidecarRpc::replyWaitFollowsTheCatalogue_data()
{
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QJsonObject>("arguments");
    QTest::addColumn<int>("wait");
    QTest::newRow("declared default") << "workflow_run" << QJsonObject() << 75000;
    QTest::newRow("call's own timeout") << "workflow_run" << obj(R"({"timeout_ms":60000})") << 75000;
    QTest::newRow("call's timeout below the floor") << "workflow_run" << obj(R"({"timeout_ms":1000})") << 30000;
    // The timeout is first held to the catalogue's maximum of 600000, then the 15000 are added.
    // The recording_stop row shows the same limit applied to a default: 500000 becomes 120000, and
    // the wait 135000.
    QTest::newRow("call's timeout above the maximum") << "workflow_run" << obj(R"({"timeout_ms":9000000})") << 615000;
    QTest::newRow("call's timeout as a string") << "workflow_run" << obj(R"({"timeout_ms":"90000"})") << 105000;
    QTest::newRow("default above the maximum") << "recording_stop" << QJsonObject() << 135000;
    // The catalogue entry for click does not declare timeout_ms, so the value in the call is
    // ignored and the floor of 30000 applies.
    QTest::newRow("tool without the property") << "click" << obj(R"({"timeout_ms":90000})") << 30000;
    QTest::newRow("tool not in the catalogue") << "nope" << QJsonObject() << 30000;
}

void TestSidecarRpc::replyWaitFollowsTheCatalogue()
{
    QFETCH(QString, tool);
    QFETCH(QJsonObject, arguments);
    QFETCH(int, wait);
    const QJsonArray catalogue{
        obj(R"({"name":"workflow_run","inputSchema":{"type":"object","properties":{
               "name":{"type":"string"},"timeout_ms":{"type":"integer","default":60000,"maximum":600000}}}})"),
        obj(R"({"name":"recording_stop","inputSchema":{"type":"object","properties":{
               "timeout_ms":{"type":"integer","default":500000,"maximum":120000}}}})"),
        obj(R"({"name":"click","inputSchema":{"type":"object","properties":{"x":{"type":"number"}}}})"),
    };
    // The only reply is a success, so there is one send and the list holds exactly one wait.
    Script script{{kSuccess}};
    forwardToolCall(tool, arguments, script.seams(true, catalogue));
    QCOMPARE(script.replyWaits, QList<int>{wait});
}

// Only a value of exactly "0" turns the retry off. Unset, empty and lookalikes such as "00" or "
// 0" leave it on, so the value must be neither trimmed nor read as a number.
void TestSidecarRpc::yieldSwitch_data()
{
    QTest::addColumn<bool>("set");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<bool>("on");
    QTest::newRow("unset") << false << QByteArray() << true;
    QTest::newRow("empty") << true << QByteArray("") << true;
    QTest::newRow("0") << true << QByteArray("0") << false;
    QTest::newRow("00") << true << QByteArray("00") << true;
    QTest::newRow("0 with a space") << true << QByteArray(" 0") << true;
    QTest::newRow("false") << true << QByteArray("false") << true;
    QTest::newRow("1") << true << QByteArray("1") << true;
}

void TestSidecarRpc::yieldSwitch()
{
    QFETCH(bool, set);
    QFETCH(QByteArray, value);
    QFETCH(bool, on);
    QCOMPARE(yieldRetryFromValue(set, value), on);
}

// Nothing waited means nothing added. Otherwise isError picks the text: an error says the user is
// still active, a success says the call ran after a wait.
void TestSidecarRpc::waitNote_data()
{
    QTest::addColumn<QJsonObject>("result");
    QTest::addColumn<int>("waited");
    QTest::addColumn<QJsonObject>("expected");
    const QJsonObject ok = obj(R"({"content":[{"type":"text","text":"a"}]})");
    QTest::newRow("no wait") << ok << 0 << ok;
    QTest::newRow("negative") << ok << -3 << ok;
    QTest::newRow("success")
        << ok << 1
        << obj(R"({"content":[{"type":"text","text":"a"},{"type":"text","text":"NOTE — the user was interacting, so this call auto-waited 1 ms before running."}]})");
    // A result without content gets a new array holding just the note, and its other members stay.
    // The wait of 105 ms is what a delay of 5 leads to, with the 100 ms added to each sleep.
    QTest::newRow("no content")
        << obj(R"({"isError":true,"retry_after_ms":5})") << 105
        << obj(R"({"isError":true,"retry_after_ms":5,"content":[{"type":"text","text":"NOTE — already auto-waited 105 ms for the user to stop and they are still active. Do not retry in a tight loop; keep observing with read-only tools or ask the user."}]})");
    // Content that is not an array cannot take another item, so the note replaces it and the text
    // x is gone from the result.
    QTest::newRow("content not an array")
        << obj(R"({"content":"x"})") << 2600
        << obj(R"({"content":[{"type":"text","text":"NOTE — the user was interacting, so this call auto-waited 2600 ms before running."}]})");
}

void TestSidecarRpc::waitNote()
{
    QFETCH(QJsonObject, result);
    QFETCH(int, waited);
    QFETCH(QJsonObject, expected);
    QCOMPARE(mcprpc::withAutoWaitNote(result, waited), expected);
}

// The input as the session reads it from a pipe, written in pieces of the
// given size: cut into lines whatever the pieces, and a line over the limit
// refused however it arrives (also when its line feed comes in the read that
// takes it over the limit).
void TestSidecarRpc::inputLines_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("piece");
    QTest::addColumn<QStringList>("replies");  // id and result or error code

    // The first line ends in CR LF, an empty line and one of blanks follow, and the last ping has
    // no line feed. The end of the input must complete that last line, or its answer would be
    // missing.
    const QByteArray pings = "{\"id\":1,\"method\":\"ping\"}\r\n\n   \n{\"id\":2,\"method\":\"ping\"}";
    // Pieces of one byte spread each line over many writes, while 1 << 20 puts the whole input
    // into one write, several lines at once. Both must give the same replies.
    for (const int piece : {1, 5, 1 << 20})
        QTest::addRow("pings, blank lines, no last line feed, pieces of %d", piece)
            << pings << piece << QStringList{"1 result", "2 result"};

    const QByteArray start = "{\"id\":9,\"method\":\"ping\",\"pad\":\"";
    const QByteArray end = "\"}";
    // Builds a ping of exactly the given size, not counting a line feed. The start takes 31 bytes
    // and the end 2, so a size of 100 gets 67 bytes of padding.
    const auto padded = [&](qsizetype size) {
        return start + QByteArray(size - start.size() - end.size(), 'x') + end;
    };
    // Its first line feed ends the long line before it. The ping after that shows that the session
    // finds the start of the next line again once a line has been refused.
    const QByteArray next = "\n{\"id\":3,\"method\":\"ping\"}\n";
    for (const int piece : {4096, 1 << 20, 1 << 25}) {
        QTest::addRow("a line at the limit, pieces of %d", piece)
            << padded(mcpproto::kMaxLineBytes) + next << piece << QStringList{"9 result", "3 result"};
        // The id at the line's head is read, so the client hears which
        // request failed.
        QTest::addRow("a line one byte over, pieces of %d", piece)
            << padded(mcpproto::kMaxLineBytes + 1) + next << piece
            << QStringList{"9 -32600", "3 result"};
    }
    // The long line is refused at the end of the input although no line feed ever comes. The
    // brackets around 1 << 20 are needed, as it would otherwise be streamed into the row as two
    // values.
    QTest::newRow("a last line over the limit without its line feed")
        << "{\"id\":1,\"method\":\"ping\"}\n" + padded(mcpproto::kMaxLineBytes + 1) << (1 << 20)
        << QStringList{"1 result", "9 -32600"};
    // An id that comes only after the padding is not seen: null.
    const QByteArray late = "{\"method\":\"ping\",\"pad\":\"" + QByteArray(mcpproto::kMaxLineBytes, 'x') + "\",\"id\":5}";
    QTest::newRow("an id past the line's head") << late + next << (1 << 20) << QStringList{"null -32600", "3 result"};
}

void TestSidecarRpc::inputLines()
{
    QFETCH(QByteArray, input);
    QFETCH(int, piece);
    QFETCH(QStringList, replies);
    int fds[2];
    QVERIFY(::pipe(fds) == 0);
    // The input is written from a second thread because a pipe holds only a limited amount.
    // Writing it all before run() starts reading would block for good on the long lines.
    std::thread writer([&] {
        for (qsizetype at = 0; at < input.size(); at += piece) {
            const QByteArray part = input.mid(at, piece);
            // write() may take fewer bytes than it was offered, so the rest of the piece is sent
            // in further calls until none is left.
            for (qsizetype done = 0; done < part.size();) {
                const ssize_t n = ::write(fds[1], part.constData() + done, size_t(part.size() - done));
                if (n <= 0)
                    break;
                done += n;
            }
        }
        ::close(fds[1]);
    });
    Harness h;
    // Reads on this thread until the writer closes its end, which is what marks the end of the
    // input. The read end is closed only after the join, so the writer never faces a pipe without
    // a reader.
    h.session.run(fds[0]);
    writer.join();
    ::close(fds[0]);
    QStringList got;
    for (const QByteArray& line : h.lines()) {
        // A failure shows only the first 200 bytes, so an unexpectedly long line does not flood
        // the test log.
        QVERIFY2(line.endsWith('\n') && line.count('\n') == 1, line.left(200).constData());
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        // The id may be a number or null, and QJsonDocument writes neither on its own. It is
        // wrapped in an array and the brackets are cut off again: [9] becomes 9 and [null] becomes
        // null.
        const QByteArray id = QJsonDocument(QJsonArray{o.value(QStringLiteral("id"))}).toJson(QJsonDocument::Compact);
        got << QString::fromUtf8(id.mid(1, id.size() - 2)) + QLatin1Char(' ') +
                   (o.contains(QStringLiteral("result"))
                        ? QStringLiteral("result")
                        : QString::number(o.value(QStringLiteral("error")).toObject().value(QStringLiteral("code")).toInt()));
    }
    // The order is compared too, so the refusal of a long line has to come before the answer to
    // the ping that follows it.
    QCOMPARE(got, replies);
}

TESSARY_TEST_MAIN(TestSidecarRpc)
#include "tst_sidecarrpc.moc"
