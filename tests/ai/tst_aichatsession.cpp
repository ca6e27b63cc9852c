// Whole chat turns against the local AI server and the real tool registry:
// a scripted model calls the program's screenshot and history tools over
// several rounds on each protocol, overflows its context once, meets the
// automation gate; the request log shows the tool pairs, the thinned images,
// the shortened history and no tools on Chat Completions. Also the round
// limit, the repetition rule, overflow retries, the trim notice, aborts
// while streaming and while the next round waits, and saved AI pictures as
// sqlite3 and ImageMagick read them.
#include "ai/aiapiservice.h"
#include "ai/aichatsession.h"
#include "core/configmanager.h"
#include "history/storageservice.h"
#include "mcp/mcptooldispatcher.h"
#include "mcp/mcptools_common.h"
#include "mcp/tools/mcptools_families.h"
#include "tests/ai/aiserverfixture.h"
#include "tests/support/eventorder.h"
#include "tests/support/historydb.h"
#include "tests/support/testenv.h"

#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QPainter>
#include <QSignalSpy>
#include <QTimer>

using namespace tessary;
using tessary::test::AiServerFixture;
using tessary::test::sqlite;

namespace {

// One tool call the scripted model makes. A plain aggregate, so a test can write it inline as
// {"A1", "screenshot_fullscreen", QJsonObject()}. The id is what the later request must quote in
// its tool result, which is how toolPairs and resultBlock match the two halves.
struct Call {
    QString id;
    QString name;
    QJsonObject args;
};

// Compact output has no line breaks, and event() depends on that: the whole object must fit on a
// single SSE "data:" line, and indented JSON would spread over several lines.
QByteArray compactBytes(const QJsonObject& o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// Builds one server-sent event. A null name leaves out the "event:" line, which is how chatStream
// sends its chunks; the blank line at the end is what tells the reader that the event is complete.
QByteArray event(const char* name, const QJsonObject& data)
{
    QByteArray out;
    if (name)
        out += "event: " + QByteArray(name) + "\n";
    return out + "data: " + compactBytes(data) + "\n\n";
}

// Builds a complete Messages stream: start, one content block per piece, then the stop reason and
// the end event. The usage numbers are fixed, so tests can add them up per answered request: input
// 100, and a final output count of 10 that stands in place of the 1 in message_start. Four answers
// therefore give 40 output tokens, not 44.
QByteArray anthropicStream(const QString& text, const QList<Call>& calls, const QString& stop)
{
    QByteArray s = event("message_start",
                         QJsonObject{{"type", "message_start"},
                                     {"message", QJsonObject{{"id", "msg"}, {"type", "message"}, {"role", "assistant"},
                                                             {"content", QJsonArray()}, {"model", "scripted-model"},
                                                             {"usage", QJsonObject{{"input_tokens", 100}, {"output_tokens", 1}}}}}});
    // Blocks are numbered without gaps across text and tools. With the text "Let me look." and
    // call A1 the text is block 0 and the call block 1; with empty text there is no text block and
    // the call itself is block 0.
    int index = 0;
    if (!text.isEmpty()) {
        s += event("content_block_start", QJsonObject{{"type", "content_block_start"}, {"index", index},
                                                      {"content_block", QJsonObject{{"type", "text"}, {"text", ""}}}});
        s += event("content_block_delta", QJsonObject{{"type", "content_block_delta"}, {"index", index},
                                                      {"delta", QJsonObject{{"type", "text_delta"}, {"text", text}}}});
        s += event("content_block_stop", QJsonObject{{"type", "content_block_stop"}, {"index", index}});
        ++index;
    }
    for (const Call& c : calls) {
        s += event("content_block_start",
                   QJsonObject{{"type", "content_block_start"}, {"index", index},
                               {"content_block", QJsonObject{{"type", "tool_use"}, {"id", c.id}, {"name", c.name}, {"input", QJsonObject()}}}});
        // The opening event carries an empty input; the arguments follow as a string that itself
        // holds JSON. The session has to join and parse that string before it can run the tool.
        s += event("content_block_delta",
                   QJsonObject{{"type", "content_block_delta"}, {"index", index},
                               {"delta", QJsonObject{{"type", "input_json_delta"}, {"partial_json", QString::fromUtf8(compactBytes(c.args))}}}});
        s += event("content_block_stop", QJsonObject{{"type", "content_block_stop"}, {"index", index}});
        ++index;
    }
    // The stop reason decides what the session does with the calls above it: the same blocks lead
    // to a tool round with "tool_use" and to no tool run at all with "max_tokens".
    s += event("message_delta", QJsonObject{{"type", "message_delta"}, {"delta", QJsonObject{{"stop_reason", stop}}},
                                            {"usage", QJsonObject{{"output_tokens", 10}}}});
    s += event("message_stop", QJsonObject{{"type", "message_stop"}});
    return s;
}

// Builds the same kind of answer as anthropicStream in the Responses shape. There is no stop
// reason to choose here: the stream closes with status "completed" whether or not it holds calls,
// so the calls alone must make the session go on.
QByteArray responsesStream(const QString& text, const QList<Call>& calls)
{
    QByteArray s = event("response.created", QJsonObject{{"type", "response.created"},
                                                         {"response", QJsonObject{{"id", "resp"}, {"status", "in_progress"}}}});
    if (!text.isEmpty())
        s += event("response.output_text.delta", QJsonObject{{"type", "response.output_text.delta"}, {"delta", text}});
    int i = 0;
    for (const Call& c : calls) {
        // The item has its own id, fc_1, fc_2 and so on, apart from the call_id. Results must
        // quote the call_id, so giving the two different values makes a mix-up show in toolPairs.
        const QString fc = QStringLiteral("fc_%1").arg(++i);
        s += event("response.output_item.added",
                   QJsonObject{{"type", "response.output_item.added"},
                               {"item", QJsonObject{{"id", fc}, {"type", "function_call"}, {"arguments", ""}, {"call_id", c.id}, {"name", c.name}}}});
        // The arguments are empty in the "added" event and complete in this one, with no delta
        // events between them, so the session has to take them from the finished item.
        s += event("response.output_item.done",
                   QJsonObject{{"type", "response.output_item.done"},
                               {"item", QJsonObject{{"id", fc}, {"type", "function_call"}, {"arguments", QString::fromUtf8(compactBytes(c.args))},
                                                    {"call_id", c.id}, {"name", c.name}}}});
    }
    s += event("response.completed",
               QJsonObject{{"type", "response.completed"},
                           {"response", QJsonObject{{"id", "resp"}, {"status", "completed"},
                                                    {"usage", QJsonObject{{"input_tokens", 100}, {"output_tokens", 10}}}}}});
    return s;
}

// Builds a Chat Completions stream: unnamed chunks for the text, the finish reason and the usage,
// then the literal [DONE] line. It takes no calls, because the session offers no tools on this
// path.
QByteArray chatStream(const QString& text)
{
    QByteArray s = event(nullptr, QJsonObject{{"choices", QJsonArray{QJsonObject{{"index", 0}, {"delta", QJsonObject{{"content", text}}}}}}});
    s += event(nullptr, QJsonObject{{"choices", QJsonArray{QJsonObject{{"index", 0}, {"delta", QJsonObject()}, {"finish_reason", "stop"}}}}});
    // The usage chunk comes after the finish reason and has an empty choices array, so a reader
    // that takes the first choice of every chunk without checking would trip here.
    s += event(nullptr, QJsonObject{{"choices", QJsonArray()}, {"usage", QJsonObject{{"prompt_tokens", 100}, {"completion_tokens", 10}}}});
    return s + "data: [DONE]\n\n";
}

// Wraps a stream as one scripted answer for the local server. The content type marks it as an
// event stream, unlike overflowAnswer, which is an ordinary error body.
QJsonObject sse(const QByteArray& body)
{
    return QJsonObject{{"body", QString::fromUtf8(body)}, {"headers", QJsonObject{{"Content-Type", "text/event-stream"}}}};
}

// Picks the stream shape by protocol name. Every name other than "anthropic" and "responses" gets
// the Chat Completions shape, and there the calls are dropped; the stop argument has an effect for
// "anthropic" only.
QJsonObject modelAnswer(const QString& protocol, const QString& text, const QList<Call>& calls = {},
                        const QString& stop = QString())
{
    // Without an explicit stop the reason follows from the calls: none gives "end_turn", one or
    // more gives "tool_use". truncatedRunsNoTool passes "max_tokens" to break that link.
    if (protocol == QLatin1String("anthropic"))
        return sse(anthropicStream(text, calls, stop.isEmpty() ? (calls.isEmpty() ? "end_turn" : "tool_use") : stop));
    if (protocol == QLatin1String("responses"))
        return sse(responsesStream(text, calls));
    return sse(chatStream(text));
}

// The refusal for a prompt that is too long: HTTP 400 with the reason in the message text. The
// same body is used on every protocol, so the session must recognise the overflow on each of them
// from this one answer.
QJsonObject overflowAnswer()
{
    return QJsonObject{{"status", 400}, {"length", true},
                       {"body", R"({"type":"error","error":{"type":"invalid_request_error","message":"prompt is too long: 215000 tokens > 200000 maximum"}})"}};
}

// The log keeps each request body as a string, so it has to be parsed again. Text that is not a
// JSON object comes back as an empty object.
QJsonObject bodyOf(const QJsonValue& logEntry)
{
    return QJsonDocument::fromJson(logEntry.toObject().value("body").toString().toUtf8()).object();
}

// Counts the stored AI pictures with sqlite rather than through StorageService, so the check does
// not rest on the code that wrote them. Nothing clears the history between tests, so callers take
// a count before the turn and compare the difference.
int aiRows()
{
    return sqlite(QStringLiteral("SELECT count(*) FROM shots WHERE category = 'ai'")).toInt();
}

// A single opaque colour fills the picture, so reading one pixel of a saved file is enough to tell
// which picture it holds.
QPixmap picture(QRgb color)
{
    QImage img(40, 30, QImage::Format_ARGB32);
    img.fill(color);
    return QPixmap::fromImage(img);
}

// Counts images in the tool results of a request body, in either shape, and
// the placeholders that replaced older ones.
void countToolImages(const QJsonValue& v, int* images, int* placeholders, bool inResult = false)
{
    // An array passes the flag on unchanged: its elements are inside a tool result exactly when
    // the array is.
    if (v.isArray()) {
        for (const QJsonValue& e : v.toArray())
            countToolImages(e, images, placeholders, inResult);
        return;
    }
    if (!v.isObject())
        return;
    const QJsonObject o = v.toObject();
    const QString type = o.value("type").toString();
    // Once set, the flag stays set for everything nested below. An image inside a tool_result
    // counts, while the same image placed directly in a user message does not.
    const bool result = inResult || type == QLatin1String("tool_result") || type == QLatin1String("function_call_output");
    if (result && (type == QLatin1String("image") || type == QLatin1String("input_image")))
        ++*images;
    // Matches the session's own placeholder text exactly, so the count follows if that wording
    // changes. The type is not compared, because it is named differently in the two protocols.
    if (result && o.value("text").toString() == AiChatSession::oldScreenshotPlaceholder())
        ++*placeholders;
    for (auto it = o.begin(); it != o.end(); ++it)
        countToolImages(it.value(), images, placeholders, result);
}

// The ids of tool calls and of tool results in a request body.
void toolPairs(const QJsonObject& body, QStringList* calls, QStringList* results)
{
    // Collects ids in the order they appear and adds to the lists without clearing them. A body
    // has either "messages" or "input"; the missing key reads as an empty array, so one of the two
    // loops does nothing. Messages whose content is a plain string are passed over the same way.
    for (const QJsonValue& m : body.value("messages").toArray()) {
        for (const QJsonValue& b : m.toObject().value("content").toArray()) {
            const QJsonObject block = b.toObject();
            if (block.value("type") == QLatin1String("tool_use"))
                *calls << block.value("id").toString();
            if (block.value("type") == QLatin1String("tool_result"))
                *results << block.value("tool_use_id").toString();
        }
    }
    // In the Responses shape calls and results are items of their own at the top level, and both
    // name the call in call_id, so one key serves for both lists.
    for (const QJsonValue& i : body.value("input").toArray()) {
        const QJsonObject item = i.toObject();
        if (item.value("type") == QLatin1String("function_call"))
            *calls << item.value("call_id").toString();
        if (item.value("type") == QLatin1String("function_call_output"))
            *results << item.value("call_id").toString();
    }
}

// The tool result handed back for one call id (Messages shape).
QJsonObject resultBlock(const QJsonObject& body, const QString& id)
{
    // Returns the first block that answers the given call, searching both body shapes. If there is
    // none the result is an empty object, so a check on its text or on is_error then fails.
    for (const QJsonValue& m : body.value("messages").toArray()) {
        for (const QJsonValue& b : m.toObject().value("content").toArray()) {
            if (b.toObject().value("tool_use_id").toString() == id)
                return b.toObject();
        }
    }
    for (const QJsonValue& i : body.value("input").toArray()) {
        if (i.toObject().value("type") == QLatin1String("function_call_output") && i.toObject().value("call_id").toString() == id)
            return i.toObject();
    }
    return {};
}

// Records every signal of a session that the tests look at. Create it before start(), since a spy
// sees only what is emitted after it is connected. Some tests create a second set for a second
// turn, so that the counts begin at zero again.
struct Spies {
    explicit Spies(AiChatSession* s)
        : rounds(s, &AiChatSession::roundStarted), text(s, &AiChatSession::textDelta),
          started(s, &AiChatSession::toolStarted), finished(s, &AiChatSession::toolFinished),
          images(s, &AiChatSession::toolImageReturned), done(s, &AiChatSession::done), error(s, &AiChatSession::error)
    {
    }
    QSignalSpy rounds, text, started, finished, images, done, error;
    // True once the turn has finished with either signal. A stopped turn emits neither, so the
    // abort tests wait on the record's end value and not on this.
    bool ended() const { return done.count() + error.count() > 0; }
};

}  // namespace

// Each test scripts the server's answers, starts a session, lets the event loop run until the turn
// ends, and then compares three views of it: the signals, the record and the server's request log.
// The server, the configuration, the history and the tool registry are shared by the whole run;
// init() resets only the server and the settings that tests change.
class TestAiChatSession : public QObject {
    Q_OBJECT

private:
    AiServerFixture m_server;

    // Builds a one-question request for the given protocol. It also changes the global
    // configuration, so call it shortly before start(): a later call for another protocol would
    // switch the setting under the first request.
    AiRequest request(const QString& protocol, bool withTools = true)
    {
        // OpenAI stands for two protocols, and this setting picks between them: "responses" turns
        // it on, "chat" turns it off. It is written on every call, so the value from an earlier
        // test cannot carry over.
        ConfigManager::instance().setAiUseResponsesApi(protocol == QLatin1String("responses"));
        AiRequest r;
        r.provider = protocol == QLatin1String("anthropic") ? AiRequest::Anthropic
                     : protocol == QLatin1String("custom")  ? AiRequest::Custom
                                                            : AiRequest::OpenAI;
        r.endpoint = m_server.base() + QStringLiteral("/v1");
        r.apiKey = QStringLiteral("sk-test-key");
        r.useRequestKey = true;
        r.model = QStringLiteral("scripted-model");
        r.maxTokens = 1000;
        r.messages.append(AiMessage{AiMessage::User, QStringLiteral("Take a screenshot and look at it."), {}});
        // The list is the same for all protocols; multiRoundTurn checks that it leaves in the
        // shape each one expects. Without tools the list stays empty, which the session must treat
        // as no tools at all.
        if (withTools)
            r.tools = McpToolDispatcher::instance().toolsListForClaude();
        return r;
    }

    // Adds four small tools next to the built-in ones, each with a predictable result. They take
    // any arguments, as the schema lists no properties, and this lets tests vary the arguments
    // freely.
    static void registerTestTools()
    {
        McpToolDispatcher& d = McpToolDispatcher::instance();
        const QJsonObject noProps{{"type", "object"}, {"properties", QJsonObject()}};
        d.registerTool(ToolSpec{QStringLiteral("test_echo"), QStringLiteral("Echo a text."), noProps, ToolTier::ReadOnly,
                                [](const QJsonObject& a) { return mcptools::mcpOkText(a.value("text").toString()); }});
        // The Automation tier is the point of this tool: the gate refuses it before the handler
        // runs, so "clicked" should never appear in these tests.
        d.registerTool(ToolSpec{QStringLiteral("test_click"), QStringLiteral("Click somewhere."), noProps, ToolTier::Automation,
                                [](const QJsonObject&) { return mcptools::mcpOkText(QStringLiteral("clicked")); }});
        // Runs and reports a failure of its own. The step must end as Error with an empty gate, in
        // contrast to test_click, which ends as Denied with the gate named.
        d.registerTool(ToolSpec{QStringLiteral("test_yield"), QStringLiteral("Always yields."), noProps, ToolTier::ReadOnly,
                                [](const QJsonObject&) {
                                    return mcptools::mcpError(QStringLiteral("Yielded: the user is busy."));
                                }});
        d.registerTool(ToolSpec{QStringLiteral("test_two_images"), QStringLiteral("Two pictures."), noProps, ToolTier::ReadOnly,
                                [](const QJsonObject&) {
                                    // Makes one result with two images by taking the image block
                                    // out of a second result and appending it to the first. The
                                    // order matters: picturesOfOneCall expects 0xFF2060A0 in the
                                    // first file and 0xFFA06020 in the second.
                                    QJsonObject r = mcptools::mcpOkImage(picture(0xFF2060A0));
                                    QJsonArray content = r.value("content").toArray();
                                    content.append(mcptools::mcpOkImage(picture(0xFFA06020)).value("content").toArray().at(0));
                                    r.insert("content", content);
                                    return r;
                                }});
    }

private slots:
    void initTestCase()
    {
        // The configuration and the history come first, since the tools work on both; the server
        // starts last. A failed check here makes Qt Test skip the test functions instead of
        // letting each one fail for the same reason.
        ConfigManager::instance().load();
        ConfigManager::instance().save();
        StorageService::instance().initialize();
        QVERIFY(StorageService::instance().isReady());
        mcptools::installBuiltinToolFamilies();
        McpToolDispatcher::instance().registerBuiltinTools();
        registerTestTools();
        // The scripts call these tools by name. Checking the names here separates a missing
        // registration from a fault in the session.
        QVERIFY(McpToolDispatcher::instance().hasTool(QStringLiteral("screenshot_fullscreen")));
        QVERIFY(McpToolDispatcher::instance().hasTool(QStringLiteral("get_shot")));
        QString error;
        QVERIFY2(m_server.start(&error), qPrintable(error));
    }

    void init()
    {
        // Empties the server's script and log, so answers left over from the last test, such as
        // the unused "never" ones, are not served and log sizes count from zero.
        m_server.reset();
        ConfigManager::instance().setMcpKeepAiShotsInHistory(true);
        // budgetTrimNotice activates a profile with a very small context window. Were it left in
        // place, later tests would have their messages trimmed before the first send.
        QVERIFY(ConfigManager::instance().setAiProfiles({}));
    }

    // Waits until the service has no request running. One that was still open could reach the
    // server after the next init() and appear in that test's log.
    void cleanup() { QTRY_COMPARE(AiApiService::instance().activeCount(), 0); }

    // Three tool rounds, an overflow and the final answer, on the two
    // protocols that carry tools.
    void multiRoundTurn_data()
    {
        QTest::addColumn<QString>("protocol");
        QTest::newRow("anthropic") << "anthropic";
        QTest::newRow("responses") << "responses";
    }
    // Five requests make four rounds. Request 1 gets call A1, request 2 gets B1, B2 and B3,
    // request 3 gets the overflow, request 4 repeats that round shortened and gets C1, and request
    // 5 gets the final text.
    void multiRoundTurn()
    {
        QFETCH(QString, protocol);
        const int rowsBefore = aiRows();
        AiChatSession session;
        Spies spies(&session);
        QList<qint64> newShots;
        QStringList files;
        qint64 looked = -1;
        QString lookedPath;
        // Only the first answer can be scripted up front, because call B2 needs the id of the
        // picture that A1 produces. This handler learns the id while round one's tool is being
        // handled, which is before the request that needs the next answer goes out.
        connect(&session, &AiChatSession::toolImageReturned, this,
                [&](const QString& tool, qint64 id, const QString& path) {
                    // get_shot reports its picture through the same signal. It is kept apart
                    // because it shows an existing shot again; counted with the rest, it would
                    // make three new pictures instead of two.
                    if (tool == QLatin1String("get_shot")) {
                        looked = id;
                        lookedPath = path;
                        return;
                    }
                    newShots << id;
                    files << path;
                    // C1 takes a second screenshot and comes through here too. The size check
                    // keeps the remaining answers from being scripted a second time.
                    if (newShots.size() == 1) {
                        // The model asks for the shot it was just given, by id.
                        m_server.script(QJsonArray{
                            modelAnswer(protocol, QStringLiteral("Listing."),
                                        {{"B1", "list_recent_shots", QJsonObject{{"limit", 3}}},
                                         {"B2", "get_shot", QJsonObject{{"id", id}}},
                                         {"B3", "test_click", QJsonObject{{"x", 5}, {"y", 5}}}}),
                            overflowAnswer(),
                            modelAnswer(protocol, QString(), {{"C1", "screenshot_fullscreen", QJsonObject()}}),
                            modelAnswer(protocol, QStringLiteral("All done."))});
                    }
                });
        m_server.script(modelAnswer(protocol, QStringLiteral("Let me look."),
                                    {{"A1", "screenshot_fullscreen", QJsonObject()}}));
        session.start(request(protocol));
        // Runs the event loop while waiting, which the session and the requests need to make
        // progress. On a timeout the macro fails and leaves the function, so the checks below see
        // a finished turn only.
        QTRY_VERIFY_WITH_TIMEOUT(spies.ended(), test::scaledMs(30000));
        QCOMPARE(spies.error.count(), 0);
        QCOMPARE(spies.done.count(), 1);

        const AiTurnRecord& rec = session.record();
        QCOMPARE(rec.end, AiTurnEnd::Completed);
        QCOMPARE(rec.model, QStringLiteral("scripted-model"));
        QCOMPARE(rec.rounds.size(), 4);  // the overflow retry repeats round 3
        QCOMPARE(spies.rounds.count(), 4);
        QCOMPARE(rec.rounds.at(0).text, QStringLiteral("Let me look."));
        QCOMPARE(rec.rounds.at(0).steps.size(), 1);
        QCOMPARE(rec.rounds.at(0).steps.at(0).state, AiToolStep::State::Ok);
        const QList<AiToolStep> r2 = rec.rounds.at(1).steps;
        QCOMPARE(r2.size(), 3);
        QCOMPARE(r2.at(0).state, AiToolStep::State::Ok);
        QCOMPARE(r2.at(1).state, AiToolStep::State::Ok);
        QCOMPARE(r2.at(2).name, QStringLiteral("test_click"));
        // The refused call still gets a step of its own, and it counts like the others: 1 + 3 + 1
        // gives the five tools below, and the started and finished signals are emitted for it too.
        QCOMPARE(r2.at(2).state, AiToolStep::State::Denied);
        QCOMPARE(r2.at(2).gate, QStringLiteral("automation"));
        QCOMPARE(rec.answerText(), QStringLiteral("All done."));
        QCOMPARE(rec.toolCount(), 5);
        QCOMPARE(spies.started.count(), 5);
        QCOMPARE(spies.finished.count(), 5);
        QCOMPARE(rec.inputTokens, 400u);   // four answered requests, 100 each
        QCOMPARE(rec.outputTokens, 40u);
        // The second argument of done() is the input token total, the same figure as in the
        // record.
        QCOMPARE(spies.done.at(0).at(1).toInt(), 400);

        // Two new pictures: two files, two "ai" rows, the step's shots; the
        // looked-at shot is reported as itself and adds nothing.
        QCOMPARE(newShots.size(), 2);
        QVERIFY(newShots.at(0) > 0 && newShots.at(1) > newShots.at(0));
        QCOMPARE(rec.rounds.at(0).steps.at(0).shots, QList<qint64>{newShots.at(0)});
        // The step of B2 lists the shot that A1 made, so one id appears under two rounds although
        // it was stored once.
        QCOMPARE(r2.at(1).shots, QList<qint64>{newShots.at(0)});
        QCOMPARE(looked, newShots.at(0));
        QCOMPARE(lookedPath, files.at(0));
        QCOMPARE(aiRows(), rowsBefore + 2);
        // Reads each saved file with ImageMagick, so the format is confirmed by a program outside
        // Qt and not by the file name.
        for (const QString& f : files) {
            QByteArray out;
            QCOMPARE(test::runProgram(QStringLiteral("identify"), {f}, &out), 0);
            QVERIFY2(out.contains(" PNG "), out.constData());
        }

        const QJsonArray log = m_server.log();
        QCOMPARE(log.size(), 5);
        // Log entry 0 is the opening request and 1 carries the result of A1. Entry 2 holds the
        // results of B1 to B3 and was refused as too long; 3 is its shortened repeat, and 4
        // carries the result of C1.
        const QJsonObject b2 = bodyOf(log.at(1)), b3 = bodyOf(log.at(2)), b4 = bodyOf(log.at(3)), b5 = bodyOf(log.at(4));
        // Tools in the protocol's own shape.
        const QJsonObject firstTool = bodyOf(log.at(0)).value("tools").toArray().at(0).toObject();
        if (protocol == QLatin1String("responses")) {
            QCOMPARE(firstTool.value("type").toString(), QStringLiteral("function"));
            QVERIFY(firstTool.value("parameters").isObject());
        } else {
            QVERIFY(firstTool.contains("input_schema"));
        }
        // Every call has its result, with the same id.
        QStringList calls, results;
        // Comparing the lists in order also fixes the sequence: results go back in the order of
        // their calls.
        toolPairs(b3, &calls, &results);
        QCOMPARE(calls, (QStringList{"A1", "B1", "B2", "B3"}));
        QCOMPARE(results, calls);
        // Only the newest picture goes back; the older one is a placeholder.
        int images = 0, placeholders = 0;
        // Two results in this body hold a picture, A1 and B2, and they show the same shot. They
        // still count as two: the one from A1 is replaced and the one from B2 stays.
        countToolImages(b3, &images, &placeholders);
        QCOMPARE(images, 1);
        QCOMPARE(placeholders, 1);
        // The refusal reaches the model as an error with its text.
        const QJsonObject refusal = resultBlock(b3, "B3");
        const QString refusalText = QString::fromUtf8(compactBytes(refusal));
        // The gate has two reasons to refuse, automation switched off for AI or simply not armed.
        // Which one applies depends on the configuration, so either text will do.
        QVERIFY2(refusalText.contains("Automation is not armed") || refusalText.contains("automation via AI is disabled"),
                 qPrintable(refusalText));
        if (protocol == QLatin1String("anthropic"))
            QCOMPARE(refusal.value("is_error").toBool(), true);
        // After the overflow the same round goes again, shortened.
        const QString listKey = protocol == QLatin1String("responses") ? "input" : "messages";
        QVERIFY(b4.value(listKey).toArray().size() < b3.value(listKey).toArray().size());
        calls.clear();
        results.clear();
        toolPairs(b4, &calls, &results);
        // Trimming must remove a call and its result together, as a half left alone would make the
        // request invalid for the provider. B3 missing shows that round two was dropped and not
        // merely thinned.
        QCOMPARE(calls, results);
        QVERIFY(!calls.contains("B3"));
        // The lists still hold what the retry contained. That does not blur the check, because C1
        // was first issued in the answer to that retry and so can only come from this last body.
        toolPairs(b5, &calls, &results);
        QVERIFY(calls.contains("C1") && results.contains("C1"));
        // What was trimmed for the retry stays out of the following request as well; the session
        // does not go back to the full history.
        QVERIFY(!QJsonDocument(b5).toJson().contains("Let me look"));
        // The trim notice was shown to the user once and never sent.
        QVERIFY(spies.done.at(0).at(0).toString().contains(QStringLiteral("条消息，模型看不到它们了")));
        QVERIFY(!log.at(4).toObject().value("body").toString().contains(QStringLiteral("模型看不到它们了")));

        // The stored form reads back to the same record.
        const std::optional<AiTurnRecord> back = AiTurnRecord::fromJsonString(rec.toJsonString());
        // On a failed check the macro returns from the test, so the dereferences below are reached
        // only with a value present.
        QVERIFY(back.has_value());
        QCOMPARE(*back, rec);
        QCOMPARE(back->toJsonString(), rec.toJsonString());
        QByteArray a, b;
        // jq sorts the keys and prints one line, giving a second opinion on the JSON from outside
        // Qt. The text is passed as the argument $0 and printed with %s, so the shell does not
        // interpret quotes, dollar signs or backslashes in it.
        QCOMPARE(test::runProgram(QStringLiteral("bash"), {QStringLiteral("-c"), QStringLiteral("printf %s \"$0\" | jq -cS ."), rec.toJsonString()}, &a), 0);
        QCOMPARE(test::runProgram(QStringLiteral("bash"), {QStringLiteral("-c"), QStringLiteral("printf %s \"$0\" | jq -cS ."), back->toJsonString()}, &b), 0);
        // Two empty outputs would compare equal, so this makes sure there was something to
        // compare.
        QVERIFY(!a.trimmed().isEmpty());
        QCOMPARE(a, b);
        QCOMPARE(QJsonDocument::fromJson(a).object().value("rounds").toArray().size(), 4);
    }

    // Chat Completions and Custom get no tools and one note; an overflow retry
    // does not repeat it; an empty owner list means no note.
    void chatCompletionsPath_data()
    {
        QTest::addColumn<QString>("protocol");
        QTest::addColumn<bool>("withTools");
        QTest::newRow("openai chat") << "chat" << true;
        QTest::newRow("custom") << "custom" << true;
        QTest::newRow("no owner tools") << "chat" << false;
    }
    void chatCompletionsPath()
    {
        QFETCH(QString, protocol);
        QFETCH(bool, withTools);
        AiChatSession session;
        Spies spies(&session);
        // The overflow comes first so that the note has a chance to appear twice: once for the
        // first attempt and once for the retry.
        m_server.script(QJsonArray{overflowAnswer(), modelAnswer("chat", QStringLiteral("Plain answer."))});
        AiRequest r = request(protocol, withTools);
        // Older messages give the retry something to trim. They are prepended in reverse, so the
        // final order is earlier question, earlier answer, current question.
        r.messages.prepend(AiMessage{AiMessage::Assistant, QStringLiteral("Earlier answer."), {}});
        r.messages.prepend(AiMessage{AiMessage::User, QStringLiteral("Earlier question."), {}});
        session.start(r);
        QTRY_VERIFY_WITH_TIMEOUT(spies.ended(), test::scaledMs(30000));
        QCOMPARE(spies.done.count(), 1);
        const QString text = spies.done.at(0).at(0).toString();
        QCOMPARE(text.count(QStringLiteral("Chat Completions 路径")), withTools ? 1 : 0);
        // Checked at the end of the text only, because the session's own notices stand before the
        // model's answer.
        QVERIFY(text.endsWith(QStringLiteral("Plain answer.")));
        const QJsonArray log = m_server.log();
        QCOMPARE(log.size(), 2);
        for (const QJsonValue& e : log) {
            QVERIFY(e.toObject().value("path").toString().endsWith("/chat/completions"));
            QVERIFY(!bodyOf(e).contains("tools"));
            QVERIFY(!e.toObject().value("body").toString().contains(QStringLiteral("Chat Completions 路径")));
        }
        // The retry belongs to the same round, so two requests leave one round in the record.
        QCOMPARE(session.record().rounds.size(), 1);
    }

    void emptyToolListSendsNone_data()
    {
        QTest::addColumn<QString>("protocol");
        QTest::newRow("anthropic") << "anthropic";
        QTest::newRow("responses") << "responses";
    }
    void emptyToolListSendsNone()
    {
        QFETCH(QString, protocol);
        AiChatSession session;
        Spies spies(&session);
        m_server.script(modelAnswer(protocol, QStringLiteral("Hi.")));
        session.start(request(protocol, false));
        QTRY_VERIFY_WITH_TIMEOUT(spies.ended(), test::scaledMs(30000));
        // An exact comparison, so any note about missing tools put before the answer would fail
        // it.
        QCOMPARE(spies.done.at(0).at(0).toString(), QStringLiteral("Hi."));
        QVERIFY(!bodyOf(m_server.log().at(0)).contains("tools"));
    }

    // Pictures of one call, saved in the same second, never overwrite each
    // other; with the history switch off they are files only.
    void picturesOfOneCall_data()
    {
        QTest::addColumn<bool>("keepInHistory");
        QTest::newRow("kept in history") << true;
        QTest::newRow("files only") << false;
    }
    void picturesOfOneCall()
    {
        QFETCH(bool, keepInHistory);
        ConfigManager::instance().setMcpKeepAiShotsInHistory(keepInHistory);
        const int rowsBefore = aiRows();
        AiChatSession session;
        Spies spies(&session);
        // Two calls in a single round: one returns both pictures, the other fails. The failure
        // must not disturb the pictures or keep the round from going back to the model.
        m_server.script(QJsonArray{modelAnswer("anthropic", QString(), {{"P1", "test_two_images", {}}, {"P2", "test_yield", {}}}),
                                   modelAnswer("anthropic", QStringLiteral("Seen."))});
        session.start(request("anthropic"));
        QTRY_VERIFY_WITH_TIMEOUT(spies.ended(), test::scaledMs(30000));
        QCOMPARE(spies.images.count(), 2);
        // The signal's arguments are the tool name, the history id and the file path, in that
        // order.
        const QString a = spies.images.at(0).at(2).toString(), b = spies.images.at(1).at(2).toString();
        QVERIFY(a != b);
        QVERIFY(QFileInfo::exists(a) && QFileInfo::exists(b));
        QVERIFY(QFileInfo(a).fileName().startsWith("Tessary_AI_"));
        // PNG is lossless, so the exact colour can be compared. Seeing both colours in the right
        // files shows that neither picture replaced the other and that they were saved in the
        // order of the result.
        QCOMPARE(QImage(a).pixel(0, 0), 0xFF2060A0u);
        QCOMPARE(QImage(b).pixel(0, 0), 0xFFA06020u);
        const AiToolStep images = session.record().rounds.at(0).steps.at(0);
        const AiToolStep yielded = session.record().rounds.at(0).steps.at(1);
        if (keepInHistory) {
            QCOMPARE(images.shots.size(), 2);
            QCOMPARE(spies.images.at(0).at(1).toLongLong(), images.shots.at(0));
            QCOMPARE(aiRows(), rowsBefore + 2);
        } else {
            QVERIFY(images.shots.isEmpty());
            // With no history row there is no id to give, and -1 says so. The path is still valid,
            // as the checks above have already shown for both rows of data.
            QCOMPARE(spies.images.at(0).at(1).toLongLong(), qint64(-1));
            QCOMPARE(spies.images.at(1).at(1).toLongLong(), qint64(-1));
            QCOMPARE(aiRows(), rowsBefore);
        }
        // The step's text keeps one marker per image, not the image data, so the record stays
        // small however large the pictures are.
        QCOMPARE(images.result, QStringLiteral("[image/png]\n[image/png]"));
        QCOMPARE(yielded.state, AiToolStep::State::Error);
        QVERIFY(yielded.gate.isEmpty());
        QCOMPARE(resultBlock(bodyOf(m_server.log().at(1)), "P2").value("is_error").toBool(), true);
    }

    // The call arrives whole, with valid arguments, but the stop reason says the answer was cut at
    // the token limit. The session must then run nothing and send nothing more, since it cannot
    // tell whether further calls were lost.
    void truncatedRunsNoTool()
    {
        AiChatSession session;
        Spies spies(&session);
        m_server.script(modelAnswer("anthropic", QStringLiteral("Cut"), {{"T1", "test_echo", QJsonObject{{"text", "x"}}}},
                                    QStringLiteral("max_tokens")));
        session.start(request("anthropic"));
        QTRY_VERIFY_WITH_TIMEOUT(spies.ended(), test::scaledMs(30000));
        QCOMPARE(session.record().end, AiTurnEnd::Truncated);
        QCOMPARE(spies.started.count(), 0);
        QCOMPARE(m_server.log().size(), 1);
    }

    // A stream that the server ends before the protocol's end event: the
    // turn fails with the cut named, the text that came stays in the record
    // for the card to show, and nothing is sent again on its own.
    void cutOffAnswerFailsTheTurn_data()
    {
        QTest::addColumn<QString>("protocol");
        QTest::addColumn<QByteArray>("endBefore");
        QTest::newRow("anthropic") << "anthropic" << QByteArray("event: message_delta");
        QTest::newRow("responses") << "responses" << QByteArray("event: response.completed");
        // Objects built with QJsonObject are written with their keys in alphabetical order, so
        // "delta" comes before "finish_reason" and "index", and this marker relies on it. It
        // cannot match the first chunk, whose delta holds the text and is not empty.
        QTest::newRow("chat") << "chat" << QByteArray("data: {\"choices\":[{\"delta\":{},\"finish_reason\"");
    }

    void cutOffAnswerFailsTheTurn()
    {
        QFETCH(QString, protocol);
        QFETCH(QByteArray, endBefore);
        const QString text = QStringLiteral("Half of the answer");
        // Takes a complete answer and cuts it just before the marker, so the text has been
        // delivered but the closing events have not. The HTTP response itself still ends normally;
        // only the protocol shows that something is missing.
        QJsonObject answer = modelAnswer(protocol, text);
        const QByteArray body = answer.value("body").toString().toUtf8();
        const qsizetype at = body.indexOf(endBefore);
        // The position must be above zero. A marker that is not found gives -1, which would leave
        // the body whole and test nothing, and zero would leave no text at all.
        QVERIFY2(at > 0, body.constData());
        answer.insert("body", QString::fromUtf8(body.left(at)));
        m_server.script(answer);
        AiChatSession session;
        Spies spies(&session);
        session.start(request(protocol, false));
        QTRY_VERIFY_WITH_TIMEOUT(spies.ended(), test::scaledMs(30000));
        QCOMPARE(spies.done.count(), 0);
        QCOMPARE(spies.error.count(), 1);
        QVERIFY2(spies.error.at(0).at(0).toString().contains(QStringLiteral("连接在回答完成前关闭")),
                 qPrintable(spies.error.at(0).at(0).toString()));
        QCOMPARE(session.record().end, AiTurnEnd::Error);
        QCOMPARE(session.record().answerText().trimmed(), text);
        // One request only: unlike an overflow, a cut stream does not lead to a retry.
        QCOMPARE(m_server.log().size(), 1);
    }

    // The fifth identical round ends the turn after its tools ran; one
    // different round in between starts the count again.
    void repetitionRule_data()
    {
        QTest::addColumn<QString>("pattern");  // one letter a round; "F" the final answer
        QTest::addColumn<int>("requests");
        QTest::addColumn<int>("end");
        QTest::newRow("five the same") << "AAAAAA" << 5 << int(AiTurnEnd::Stuck);
        QTest::newRow("reset in between") << "AAAABAAAAF" << 10 << int(AiTurnEnd::Completed);
        QTest::newRow("same call, other result") << "AAAACAAAAF" << 10 << int(AiTurnEnd::Completed);
    }
    void repetitionRule()
    {
        QFETCH(QString, pattern);
        QFETCH(int, requests);
        QFETCH(int, end);
        QJsonArray answers;
        int n = 0;
        for (QChar c : pattern) {
            // Every call gets a new id, R1, R2 and so on, as from a real model. The rule must
            // therefore compare rounds without their ids, or no two would ever count as the same.
            const QString id = QStringLiteral("R%1").arg(++n);
            if (c == QLatin1Char('F'))
                answers.append(modelAnswer("anthropic", QStringLiteral("Fine.")));
            else if (c == QLatin1Char('C'))
                answers.append(modelAnswer("anthropic", QString(), {{id, "test_yield", QJsonObject{{"text", "same"}}}}));
            else
                answers.append(modelAnswer("anthropic", QString(),
                                           {{id, "test_echo", QJsonObject{{"text", c == QLatin1Char('A') ? "same" : "other"}}}}));
        }
        m_server.script(answers);
        AiChatSession session;
        Spies spies(&session);
        session.start(request("anthropic"));
        QTRY_VERIFY_WITH_TIMEOUT(spies.ended(), test::scaledMs(30000));
        QCOMPARE(int(session.record().end), end);
        QCOMPARE(spies.done.count(), 1);
        // Six answers are scripted for "AAAAAA" but only five are fetched. In "AAAABAAAAF" the
        // longest run of equal rounds is four, on each side of the B, so all ten are used.
        QCOMPARE(m_server.log().size(), requests);
        if (end == int(AiTurnEnd::Stuck))
            QCOMPARE(session.record().toolCount(), 5);
    }

    void roundLimit()
    {
        QJsonArray answers;
        // Each round echoes a different number, which keeps the repetition rule from ending the
        // turn at round five. One answer more than the limit is scripted, so a session that went
        // on would be seen to ask for it.
        for (int i = 1; i <= 81; ++i)
            answers.append(modelAnswer("anthropic", QString(), {{QStringLiteral("L%1").arg(i), "test_echo", QJsonObject{{"text", QString::number(i)}}}}));
        m_server.script(answers);
        AiChatSession session;
        Spies spies(&session);
        session.start(request("anthropic"));
        QTRY_VERIFY_WITH_TIMEOUT(spies.ended(), 120000);
        QCOMPARE(session.record().end, AiTurnEnd::LoopLimit);
        // The eightieth answer is still received and recorded, but its call is not run, as its
        // result could no longer be sent. That gives 80 rounds and 79 tools. The turn ends with
        // done, not with an error.
        QCOMPARE(m_server.log().size(), 80);
        QCOMPARE(session.record().toolCount(), 79);
        QCOMPARE(session.record().rounds.size(), 80);
        QCOMPARE(spies.done.count(), 1);
    }

    // Three trimmed retries; the fourth overflow ends the turn with its text.
    void fourthOverflowFails()
    {
        AiRequest r = request("anthropic");
        r.messages.clear();
        // Sixteen messages of 300 characters, alternating from the user's side, leave enough to
        // drop at each of the three retries. Each has its own letter, so no two are alike.
        for (int i = 0; i < 16; ++i)
            r.messages.append(AiMessage{i % 2 ? AiMessage::Assistant : AiMessage::User, QString(300, QLatin1Char('a' + i)), {}});
        // The fifth answer must stay unused. If a fourth retry were sent it would succeed, and the
        // turn would end with done instead of an error.
        m_server.script(QJsonArray{overflowAnswer(), overflowAnswer(), overflowAnswer(), overflowAnswer(),
                                   modelAnswer("anthropic", QStringLiteral("never"))});
        AiChatSession session;
        Spies spies(&session);
        session.start(r);
        QTRY_VERIFY_WITH_TIMEOUT(spies.ended(), test::scaledMs(30000));
        QCOMPARE(spies.error.count(), 1);
        QVERIFY(spies.error.at(0).at(0).toString().contains("prompt is too long"));
        QCOMPARE(session.record().end, AiTurnEnd::Error);
        // All four requests are attempts at the same round, so one round is recorded and one start
        // is signalled.
        QCOMPARE(session.record().rounds.size(), 1);
        QCOMPARE(spies.rounds.count(), 1);
        const QJsonArray log = m_server.log();
        QCOMPARE(log.size(), 4);
        // Each retry must be strictly shorter than the one before; sending the same body again
        // could only overflow again.
        for (int i = 1; i < 4; ++i)
            QVERIFY(bodyOf(log.at(i)).value("messages").toArray().size() < bodyOf(log.at(i - 1)).value("messages").toArray().size());
    }

    // The budget before the send trims a long conversation; the notice comes
    // once, with the first streamed piece, also after a retry trimmed more.
    void budgetTrimNotice()
    {
        AiProfile p;
        p.id = QStringLiteral("p1");
        p.name = QStringLiteral("local");
        p.preset = aiprofile::kCustomPresetKey;
        p.provider = QStringLiteral("anthropic");
        p.endpoint = m_server.base();
        p.model = QStringLiteral("scripted-model");
        // The sum is 9792. The 1000 matches the maxTokens that request() sets, so raising that
        // value there would shrink the budget here and change what is trimmed.
        p.userContextWindow = 8192 + 1000 + 600;  // budget 600 with 1000 reserved
        QVERIFY(ConfigManager::instance().setAiProfiles({p}));
        // The window size belongs to the active profile, so the profile has to be stored and made
        // active before the session starts.
        QVERIFY(ConfigManager::instance().setActiveAiProfileId(p.id));
        AiRequest r = request("anthropic");
        r.messages.clear();
        for (int i = 0; i < 12; ++i)
            r.messages.append(AiMessage{i % 2 ? AiMessage::Assistant : AiMessage::User, QString(200, QLatin1Char('a' + i)), {}});
        m_server.script(QJsonArray{overflowAnswer(), modelAnswer("anthropic", QStringLiteral("Short now."))});
        AiChatSession session;
        Spies spies(&session);
        session.start(r);
        QTRY_VERIFY_WITH_TIMEOUT(spies.ended(), test::scaledMs(30000));
        QCOMPARE(spies.done.count(), 1);
        const QJsonArray log = m_server.log();
        QCOMPARE(log.size(), 2);
        const int first = int(bodyOf(log.at(0)).value("messages").toArray().size());
        const int second = int(bodyOf(log.at(1)).value("messages").toArray().size());
        // The first comparison shows trimming before anything was sent, the second shows the
        // overflow trimming further. The exact counts are left open, since they depend on how the
        // session estimates size.
        QVERIFY2(first < 12 && second < first, qPrintable(QStringLiteral("%1 %2").arg(first).arg(second)));
        QCOMPARE(spies.text.count(), 2);
        const QString notice = spies.text.at(0).at(0).toString();
        // The number covers both trims together, counted from the original 12. If the retry
        // carried 4 messages the notice says 8, which is why it cannot be shown before an answer
        // has begun to stream.
        QVERIFY2(notice.contains(QStringLiteral("省略了较早的 %1 条消息").arg(12 - second)), qPrintable(notice));
        QCOMPARE(spies.text.at(1).at(0).toString(), QStringLiteral("Short now."));
        // Shown before the answer, kept apart from what the model wrote.
        QCOMPARE(session.record().rounds.at(0).text, QStringLiteral("Short now."));
        // The notice is stored apart from the text, so the record can show it to the user and
        // still give back only the model's own words.
        QCOMPARE(session.record().rounds.at(0).note, notice);
        QCOMPARE(session.record().rounds.at(0).shownText(), notice + QStringLiteral("Short now."));
        QCOMPARE(session.record().modelText(), QStringLiteral("Short now."));
    }

    // Stopping: while the answer streams, before the round's tools run, and
    // while the next round waits. Each ends "stopped" without a signal and
    // without another request.
    void abortTurn_data()
    {
        QTest::addColumn<QString>("when");
        QTest::newRow("while streaming") << "streaming";
        QTest::newRow("before the tools") << "tools";
        QTest::newRow("while the next round waits") << "next";
    }
    void abortTurn()
    {
        QFETCH(QString, when);
        AiChatSession session;
        Spies spies(&session);
        QJsonObject first = modelAnswer("anthropic", QStringLiteral("Working"), {{"S1", "test_echo", QJsonObject{{"text", "x"}}}});
        // The offset is counted in UTF-8 bytes and points at the first content_block_stop, right
        // after the text. The server holds the rest until release(), so the tool call has not
        // arrived when the abort comes.
        if (when == QLatin1String("streaming")) {
            const QByteArray body = first.value("body").toString().toUtf8();
            first.insert("hold_at", int(body.indexOf("content_block_stop")));
        }
        m_server.script(QJsonArray{first, modelAnswer("anthropic", QStringLiteral("never"))});
        // Kept so that the abort handler can be removed again before the second turn.
        QMetaObject::Connection c;
        // The three handlers stop the turn at different depths: inside the signal for the first
        // text, between the end of the answer and its tools, and inside the signal for a finished
        // tool, when the next request has not gone out yet.
        if (when == QLatin1String("streaming"))
            c = connect(&session, &AiChatSession::textDelta, this, [&] { session.abort(); });
        else if (when == QLatin1String("tools"))
            // The small answer arrives in one read: a timer queued at its text
            // fires after the final chunk has queued the tools, before they run.
            c = connect(&session, &AiChatSession::textDelta, this,
                        [&] { QTimer::singleShot(0, &session, [&] { session.abort(); }); });
        else
            c = connect(&session, &AiChatSession::toolFinished, this, [&] { session.abort(); });
        session.start(request("anthropic"));
        // Waits on the record, since a stopped turn emits neither done nor error and
        // Spies::ended() would stay false.
        QTRY_COMPARE(session.record().end, AiTurnEnd::Stopped);
        // Without this the text or tool signal of the second turn below would abort that turn as
        // well.
        disconnect(c);
        m_server.release();
        QTRY_COMPARE(AiApiService::instance().activeCount(), 0);
        // A send that should not happen would be queued by now (the next
        // round goes out from a zero-delay timer); it would start a request.
        QSignalSpy laterRequests(&AiApiService::instance(), &AiApiService::requestStarted);
        // Runs what is queued in the event loop. Only after that does a count of zero mean that no
        // request was waiting to go out.
        QVERIFY(test::deliverPosted());
        QCOMPARE(laterRequests.count(), 0);
        QCOMPARE(m_server.log().size(), 1);
        QCOMPARE(spies.done.count(), 0);
        QCOMPARE(spies.error.count(), 0);
        // In the "next" case the tool had already run when the abort came; in the other two it
        // must not have started.
        QCOMPARE(spies.started.count(), when == QLatin1String("next") ? 1 : 0);
        QCOMPARE(session.record().end, AiTurnEnd::Stopped);
        session.abort();  // after the end: nothing changes
        QCOMPARE(session.record().end, AiTurnEnd::Stopped);

        // A new start begins a fresh record.
        m_server.reset();
        m_server.script(modelAnswer("anthropic", QStringLiteral("Again.")));
        // A second set of spies counts the new turn alone, as the first may already hold signals
        // from the stopped one.
        Spies again(&session);
        session.start(request("anthropic"));
        QTRY_VERIFY_WITH_TIMEOUT(again.ended(), test::scaledMs(30000));
        // A whole answer later, still no request but the new turn's.
        QCOMPARE(laterRequests.count(), 1);
        QCOMPARE(session.record().end, AiTurnEnd::Completed);
        QCOMPARE(session.record().rounds.size(), 1);
        QCOMPARE(again.done.at(0).at(0).toString(), QStringLiteral("Again."));
    }

    // A session that goes away mid-stream stops its turn; what the cancelled
    // request reports afterwards reaches nobody.
    void destroyedWhileStreaming()
    {
        QJsonObject first = modelAnswer("anthropic", QStringLiteral("Working"), {{"D1", "test_echo", QJsonObject{{"text", "x"}}}});
        // The same hold as in abortTurn: the text gets through and the rest waits, so the request
        // is certain to be open when the session is deleted.
        first.insert("hold_at", int(first.value("body").toString().toUtf8().indexOf("content_block_stop")));
        m_server.script(QJsonArray{first, modelAnswer("anthropic", QStringLiteral("never"))});
        // Created on the heap so that the test can choose the moment of its destruction.
        auto* session = new AiChatSession;
        QSignalSpy text(session, &AiChatSession::textDelta);
        session->start(request("anthropic"));
        // Waiting for the text proves that the answer is streaming. Deleting earlier might only
        // cancel a request that had not reached the server.
        QTRY_COMPARE(text.count(), 1);
        delete session;
        m_server.release();
        // The service outlives the session, so the cancelled request has to leave its count even
        // though its owner is gone. The single log entry then shows that no tool round followed.
        QTRY_COMPARE(AiApiService::instance().activeCount(), 0);
        QCOMPARE(m_server.log().size(), 1);
    }
};

// The test class is declared in this source file and not in a header, so the moc output has to be
// included here, after the class, for its signals and slots to link.
TESSARY_TEST_MAIN(TestAiChatSession)
#include "tst_aichatsession.moc"
