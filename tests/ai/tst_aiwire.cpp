// The streaming transport against a local server replaying each vendor's
// wire format: framing, split reads, tool calls, usage, in-stream errors,
// cut and stalled bodies, error statuses, retries, huge lines, incremental
// delivery; and the official npm clients on the same streams and requests.
#include "ai/aiapiservice.h"
#include "ai/aiprovider.h"
#include "core/configmanager.h"
#include "tests/ai/aiserverfixture.h"
#include "tests/support/logcatcher.h"
#include "tests/support/testenv.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QLocale>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTcpServer>
#include <QTimer>

#include <memory>

using namespace tessary;
using tessary::test::AiServerFixture;

namespace {

// How long the local server may take to see the connection it was sending
// on closed by the client (Qt's network thread closes it after the abort),
// stretched on a slow build: a flood keeps a loaded machine busy.
const int kClosedWaitMs = test::scaledMs(20000);

// The stall time of the tests that wait for a stall: the time runs from the
// request on, so the local server's first bytes must come within it on a
// loaded machine too (else a stall fires before any text, and says no data
// came at all). A drip of a byte every 100 ms brings some thirty within it.
const int kStallMs = test::scaledMs(3000);

struct WireOutcome {
    QString text;
    int textChunks = 0;
    int finals = 0;
    AiChunk final;
    QStringList errors;
    QStringList overflows;
    quint64 inTokens = 0;
    quint64 outTokens = 0;
    bool chunkAfterFinal = false;
    bool refused = false;  // an error before sendStreaming returned
    bool timedOut = false;
    bool nullReply = false;
};

QString toolsText(const QList<AiToolUse>& uses)
{
    QStringList parts;
    for (const AiToolUse& u : uses)
        parts << u.id + QLatin1Char(':') + u.name + QLatin1Char(':') +
                     QString::fromUtf8(QJsonDocument(u.input).toJson(QJsonDocument::Compact));
    return parts.join(QLatin1Char('|'));
}

AiRequest::Provider providerOf(const QString& protocol)
{
    ConfigManager::instance().setAiUseResponsesApi(protocol == QLatin1String("responses"));
    if (protocol == QLatin1String("anthropic"))
        return AiRequest::Anthropic;
    if (protocol == QLatin1String("custom"))
        return AiRequest::Custom;
    return AiRequest::OpenAI;
}

// Called with each chunk as it arrives (for the tests that act mid-stream).
using ChunkHook = std::function<void(const AiChunk&, QNetworkReply*)>;

WireOutcome run(const AiRequest& request, const ChunkHook& hook = {}, int timeoutMs = 60000)
{
    auto out = std::make_shared<WireOutcome>();
    auto returned = std::make_shared<bool>(false);
    auto reply = std::make_shared<QPointer<QNetworkReply>>();
    AiApiService& svc = AiApiService::instance();
    QEventLoop loop;
    QObject::connect(&svc, &AiApiService::requestFinished, &loop, &QEventLoop::quit);
    AiRequest req = request;
    if (req.onContextOverflow)
        req.onContextOverflow = [out](const QString& t) { out->overflows << t; };
    *reply = svc.sendStreaming(
        req,
        [out, hook, reply](const AiChunk& c) {
            if (out->finals > 0)
                out->chunkAfterFinal = true;
            if (c.done) {
                ++out->finals;
                out->final = c;
            }
            if (!c.text.isEmpty())
                ++out->textChunks;
            out->text += c.text;
            out->inTokens += c.inputTokens;
            out->outTokens += c.outputTokens;
            if (hook)
                hook(c, reply->data());
        },
        [out, returned](const QString& e) {
            out->errors << e;
            if (!*returned)
                out->refused = true;
        });
    *returned = true;
    out->nullReply = reply->isNull();
    if (out->refused)
        return *out;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &loop, [&] {
        out->timedOut = true;
        loop.quit();
    });
    guard.start(test::scaledMs(timeoutMs));
    loop.exec();
    return *out;
}

QJsonObject nodeRun(const QStringList& args, QString* error)
{
    const QString dir = AiServerFixture::nodeDir();
    QByteArray out, err;
    const int code = tessary::test::runProgram(
        QStringLiteral("node"), QStringList{dir + QStringLiteral("/aiclients.mjs")} + args, &out,
        &err, 120000, {}, dir);
    if (code != 0) {
        *error = QStringLiteral("node exited %1: %2").arg(code).arg(QString::fromUtf8(err));
        return {};
    }
    return QJsonDocument::fromJson(out).object();
}

QPixmap testPicture()
{
    QImage img(48, 32, QImage::Format_ARGB32);
    img.fill(QColor(30, 120, 200));
    QPainter p(&img);
    p.fillRect(8, 8, 16, 12, QColor(250, 200, 20));
    p.end();
    return QPixmap::fromImage(img);
}

}  // namespace

class TestAiWire : public QObject {
    Q_OBJECT

private:
    AiServerFixture m_server;

    AiRequest request(const QString& protocol, const QString& text = QStringLiteral("Hello"))
    {
        AiRequest r;
        r.provider = providerOf(protocol);
        r.endpoint = m_server.base() + QStringLiteral("/v1");
        r.apiKey = QStringLiteral("sk-test-key");
        r.model = protocol == QLatin1String("anthropic") ? QStringLiteral("claude-sonnet-4-20250514")
                                                         : QStringLiteral("gpt-4o");
        r.messages.append(AiMessage{AiMessage::User, text, {}});
        return r;
    }

    static QJsonObject fixture(const QString& name, const QString& framing = QStringLiteral("lf"))
    {
        return QJsonObject{{"fixture", name}, {"framing", framing}};
    }

    void requireNode()
    {
        if (AiServerFixture::nodeDir().isEmpty())
            QFAIL("the npm peers are not installed in the build folder (tests/ai/node; the "
                  "ai_npm_peers fixture installs them with npm)");
    }

private slots:
    void initTestCase()
    {
        test::keepCatching();
        QString error;
        QVERIFY2(m_server.start(&error), qPrintable(error));
    }

    void init()
    {
        m_server.reset();
        AiApiService::instance().setStallTimeoutMsForTesting(0);
    }

    void cleanup() { QCOMPARE(AiApiService::instance().activeCount(), 0); }

    void streamsOverTheWire_data()
    {
        QTest::addColumn<QString>("protocol");
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QString>("framing");
        QTest::addColumn<int>("splitEvery");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("tools");
        QTest::addColumn<QString>("stop");
        QTest::addColumn<int>("inTokens");
        QTest::addColumn<int>("outTokens");
        QTest::addColumn<QString>("error");  // a part of the error text; empty: none

        const QString hello = QStringLiteral("Hello, 世界!");
        const QString twoTools = QStringLiteral(
            "%1:capture_screen:{\"region\":\"full\",\"scale\":0.5}|%2:list_history:{}");
        for (const char* framing : {"lf", "crlf", "cr"}) {
            for (int split : {0, 1, 5}) {
                const QByteArray tag = QByteArray(framing) + "/split" + QByteArray::number(split);
                QTest::newRow("anthropic text " + tag)
                    << "anthropic" << "anthropic_text.sse" << framing << split << hello << ""
                    << "end_turn" << 25 << 15 << "";
                QTest::newRow("chat text " + tag) << "chat" << "chat_text.sse" << framing << split
                                                  << hello << "" << "end_turn" << 0 << 0 << "";
                QTest::newRow("responses text " + tag)
                    << "responses" << "responses_text.sse" << framing << split << hello << ""
                    << "end_turn" << 37 << 11 << "";
            }
        }
        QTest::newRow("anthropic tools") << "anthropic" << "anthropic_tool.sse" << "crlf" << 3
                                         << "Let me look." << twoTools.arg("toolu_01A", "toolu_01B")
                                         << "tool_use" << 472 << 89 << "";
        QTest::newRow("responses tools") << "responses" << "responses_tool.sse" << "cr" << 3 << ""
                                         << twoTools.arg("call_A", "call_B") << "tool_use" << 210
                                         << 40 << "";
        QTest::newRow("chat length") << "chat" << "chat_length.sse" << "lf" << 0
                                     << "Once upon a time" << "" << "max_tokens" << 0 << 0 << "";
        QTest::newRow("custom uses chat") << "custom" << "chat_text.sse" << "lf" << 0 << hello
                                          << "" << "end_turn" << 0 << 0 << "";
        // A body that ends inside an event was cut off, even when the
        // network layer calls it complete.
        QTest::newRow("anthropic ends inside an event")
            << "anthropic" << "anthropic_truncated.sse" << "lf" << 0 << "Hello" << "" << "" << 25
            << 0 << "连接在一个事件中途断开,回答不完整 (HTTP 200)";
        // A stream of the protocol that stops before its end event was cut
        // off: the text stays, no final chunk, a failure follows.
        QTest::newRow("chat without end marker")
            << "chat" << "chat_nodone.sse" << "lf" << 0 << "No end marker" << "" << "" << 0 << 0
            << "连接在回答完成前关闭,回答不完整 (HTTP 200)";
        // In-stream failures: the received text stays, no final chunk, the
        // service's message in the text.
        QTest::newRow("anthropic error event")
            << "anthropic" << "anthropic_error.sse" << "lf" << 0 << "Partial" << "" << "" << 12
            << 0 << "AI 请求失败 · Overloaded (HTTP 200)";
        QTest::newRow("responses failed")
            << "responses" << "responses_failed.sse" << "crlf" << 0 << "Partial" << "" << "" << 0
            << 0 << "AI 请求失败 · The model failed to generate a response. (HTTP 200)";
        QTest::newRow("chat error object") << "chat" << "chat_error.sse" << "lf" << 0 << "" << ""
                                           << "" << 0 << 0
                                           << "The server had an error while processing";
    }

    void streamsOverTheWire()
    {
        QFETCH(QString, protocol);
        QFETCH(QString, fixture);
        QFETCH(QString, framing);
        QFETCH(int, splitEvery);
        QFETCH(QString, text);
        QFETCH(QString, tools);
        QFETCH(QString, stop);
        QFETCH(int, inTokens);
        QFETCH(int, outTokens);
        QFETCH(QString, error);

        QJsonObject answer = this->fixture(fixture, framing);
        if (splitEvery > 0)
            answer.insert("split_every", splitEvery);
        m_server.script(answer);
        const WireOutcome out = run(request(protocol));
        QVERIFY(!out.timedOut);
        QCOMPARE(out.text, text);
        QCOMPARE(out.inTokens, quint64(inTokens));
        QCOMPARE(out.outTokens, quint64(outTokens));
        QVERIFY(!out.chunkAfterFinal);
        if (error.isEmpty()) {
            QCOMPARE(out.errors, QStringList());
            QCOMPARE(out.finals, 1);
            QCOMPARE(out.final.stopReason, stop);
            QCOMPARE(toolsText(out.final.toolUses), tools);
        } else {
            QCOMPARE(out.finals, 0);
            QCOMPARE(out.errors.size(), 1);
            QVERIFY2(out.errors.first().contains(error), qPrintable(out.errors.first()));
        }
        QCOMPARE(m_server.log().size(), 1);
    }

    // The official clients read the same bytes and get the same text, tool
    // calls and usage (Chat Completions: this adapter reads neither tools nor usage).
    void npmClientsAcceptFixtures_data()
    {
        QTest::addColumn<QString>("protocol");
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<int>("huge");            // letters in place of "@@HUGE@@"
        QTest::addColumn<bool>("quotesService");  // a failure carries the service's message
        for (const char* f : {"anthropic_text", "anthropic_tool", "anthropic_error"})
            QTest::newRow(f) << "anthropic" << QString::fromLatin1(f) + ".sse" << 0 << true;
        for (const char* f : {"chat_text", "chat_length", "chat_nodone", "chat_error"})
            QTest::newRow(f) << "chat" << QString::fromLatin1(f) + ".sse" << 0 << true;
        for (const char* f : {"responses_text", "responses_tool", "responses_failed"})
            QTest::newRow(f) << "responses" << QString::fromLatin1(f) + ".sse" << 0 << true;
        QTest::newRow("anthropic_huge") << "anthropic" << "anthropic_huge.sse" << 1000000 << true;
        QTest::newRow("chat_huge") << "chat" << "chat_huge.sse" << 1000000 << true;
        QTest::newRow("responses_huge") << "responses" << "responses_huge.sse" << 1000000 << true;
        // Both sides see the cut; each words it its own way.
        QTest::newRow("anthropic_truncated") << "anthropic" << "anthropic_truncated.sse" << 0 << false;
    }

    void npmClientsAcceptFixtures()
    {
        QFETCH(QString, protocol);
        QFETCH(QString, fixture);
        QFETCH(int, huge);
        QFETCH(bool, quotesService);
        requireNode();

        QJsonObject answer = this->fixture(fixture, QStringLiteral("crlf"));
        if (huge > 0)
            answer.insert("huge", huge);
        m_server.script(answer);
        QString error;
        const QJsonObject peer = nodeRun({"stream", protocol, m_server.base()}, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        m_server.script(answer);
        const WireOutcome ours = run(request(protocol));

        QCOMPARE(ours.text, peer.value("text").toString());
        const QString peerError = peer.value("error").toString();
        if (!peerError.isEmpty()) {
            QCOMPARE(ours.errors.size(), 1);
            QCOMPARE(ours.finals, 0);
            if (quotesService)
                QVERIFY2(ours.errors.first().contains(peerError), qPrintable(ours.errors.first()));
            return;
        }
        QVERIFY(quotesService);
        if (protocol == QLatin1String("chat")) {
            // Only the text and the finish reason are read on this protocol.
            if (ours.text.isEmpty())
                return;
            const QString finish = peer.value("stopReason").toString();
            QCOMPARE(ours.final.stopReason,
                     finish == QLatin1String("length")
                         ? QStringLiteral("max_tokens")
                         : (finish.isEmpty() ? QString() : QStringLiteral("end_turn")));
            return;
        }
        QCOMPARE(ours.errors, QStringList());
        QCOMPARE(ours.inTokens, quint64(peer.value("inputTokens").toInt()));
        QCOMPARE(ours.outTokens, quint64(peer.value("outputTokens").toInt()));
        QList<AiToolUse> peerTools;
        for (const QJsonValue& v : peer.value("toolUses").toArray()) {
            const QJsonObject o = v.toObject();
            peerTools.append(AiToolUse{o.value("id").toString(), o.value("name").toString(),
                                       o.value("input").toObject()});
        }
        QCOMPARE(toolsText(ours.final.toolUses), toolsText(peerTools));
    }

    // One conversation with system text, a picture, tools and an earlier tool
    // round: our body against the official client's, member by member, apart
    // from what this program deliberately leaves out.
    void requestBodiesMatchOfficialClients_data()
    {
        QTest::addColumn<QString>("protocol");
        QTest::addColumn<QString>("fixture");
        QTest::newRow("anthropic") << "anthropic" << "anthropic_text.sse";
        QTest::newRow("chat") << "chat" << "chat_text.sse";
        QTest::newRow("responses") << "responses" << "responses_text.sse";
    }

    void requestBodiesMatchOfficialClients()
    {
        QFETCH(QString, protocol);
        QFETCH(QString, fixture);
        requireNode();

        const QString picture = pixmapToBase64(testPicture());
        const QString system = QStringLiteral("You are Tessary's assistant.");
        const QJsonObject schema{{"type", "object"},
                                 {"properties", QJsonObject{{"region", QJsonObject{{"type", "string"}}}}}};
        const QJsonObject toolInput{{"region", "full"}};
        const QString toolResult = QStringLiteral("captured 1920x1080");
        const QJsonObject conversation{
            {"model", protocol == QLatin1String("anthropic") ? "claude-sonnet-4-20250514" : "gpt-4o"},
            {"maxTokens", 1000},
            {"system", system},
            {"messages",
             QJsonArray{QJsonObject{{"role", "user"}, {"text", "Describe"}, {"imageBase64", picture}},
                        QJsonObject{{"role", "assistant"}, {"text", "A blue window."}},
                        QJsonObject{{"role", "user"}, {"text", "Capture the screen"}}}},
            {"tools", QJsonArray{QJsonObject{{"name", "capture_screen"},
                                             {"description", "Capture the screen"},
                                             {"schema", schema}}}},
            {"toolRound", QJsonObject{{"id", "call_1"}, {"name", "capture_screen"},
                                      {"input", toolInput}, {"result", toolResult}}},
        };
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("conversation.json")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(conversation).toJson());
        file.close();

        m_server.script(this->fixture(fixture));
        QString error;
        const QJsonObject peerResult =
            nodeRun({"request", protocol, m_server.base(), file.fileName()}, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QVERIFY2(peerResult.value("error").toString().isEmpty(),
                 qPrintable(peerResult.value("error").toString()));

        // The same conversation as a caller of ours builds it: tools and the
        // tool round in the protocol's own shape.
        AiRequest r = request(protocol, QStringLiteral("Describe"));
        r.messages.first().image = testPicture();
        r.messages.append(AiMessage{AiMessage::Assistant, QStringLiteral("A blue window."), {}});
        r.messages.append(AiMessage{AiMessage::User, QStringLiteral("Capture the screen"), {}});
        r.system = system;
        r.maxTokens = 1000;
        if (protocol == QLatin1String("anthropic")) {
            r.tools = QJsonArray{QJsonObject{{"name", "capture_screen"},
                                             {"description", "Capture the screen"},
                                             {"input_schema", schema}}};
            r.rawHistory = QJsonArray{
                QJsonObject{{"role", "assistant"},
                            {"content", QJsonArray{QJsonObject{{"type", "tool_use"},
                                                               {"id", "call_1"},
                                                               {"name", "capture_screen"},
                                                               {"input", toolInput}}}}},
                QJsonObject{{"role", "user"},
                            {"content", QJsonArray{QJsonObject{{"type", "tool_result"},
                                                               {"tool_use_id", "call_1"},
                                                               {"content", toolResult}}}}}};
        } else {
            r.tools = QJsonArray{QJsonObject{{"type", "function"},
                                             {"name", "capture_screen"},
                                             {"description", "Capture the screen"},
                                             {"parameters", schema}}};
            r.rawHistory = QJsonArray{
                QJsonObject{{"type", "function_call"},
                            {"call_id", "call_1"},
                            {"name", "capture_screen"},
                            {"arguments", QString::fromUtf8(QJsonDocument(toolInput).toJson(
                                              QJsonDocument::Compact))}},
                QJsonObject{{"type", "function_call_output"},
                            {"call_id", "call_1"},
                            {"output", toolResult}}};
        }
        m_server.script(this->fixture(fixture));
        const WireOutcome ours = run(r);
        QCOMPARE(ours.errors, QStringList());

        const QJsonArray log = m_server.log();
        QCOMPARE(log.size(), 2);
        const QJsonObject peerReq = log.at(0).toObject();
        const QJsonObject ourReq = log.at(1).toObject();
        QCOMPARE(ourReq.value("path").toString(), peerReq.value("path").toString());
        QJsonObject peerBody =
            QJsonDocument::fromJson(peerReq.value("body").toString().toUtf8()).object();
        const QJsonObject ourBody =
            QJsonDocument::fromJson(ourReq.value("body").toString().toUtf8()).object();
        if (protocol == QLatin1String("chat")) {
            // Chat Completions is the plain protocol here: no tools, no output
            // limit and no tool rounds are sent.
            peerBody.remove("tools");
            peerBody.remove("max_tokens");
            QJsonArray messages;
            for (const QJsonValue& m : peerBody.value("messages").toArray()) {
                const QJsonObject o = m.toObject();
                if (o.value("role") != QLatin1String("tool") && !o.contains("tool_calls"))
                    messages.append(o);
            }
            peerBody.insert("messages", messages);
        }
        for (const QString& key : peerBody.keys() + ourBody.keys())
            QVERIFY2(peerBody.value(key) == ourBody.value(key),
                     qPrintable(QStringLiteral("member %1 differs:\nours  %2\ntheirs %3")
                                    .arg(key,
                                         QString::fromUtf8(QJsonDocument(QJsonObject{{key, ourBody.value(key)}}).toJson(QJsonDocument::Compact)).left(600),
                                         QString::fromUtf8(QJsonDocument(QJsonObject{{key, peerBody.value(key)}}).toJson(QJsonDocument::Compact)).left(600))));

        const QJsonObject peerHeaders = peerReq.value("headers").toObject();
        const QJsonObject ourHeaders = ourReq.value("headers").toObject();
        const auto showPeer = [&] {
            return qPrintable(QString::fromUtf8(QJsonDocument(peerHeaders).toJson(QJsonDocument::Compact)));
        };
        QVERIFY2(ourHeaders.value("content-type") == peerHeaders.value("content-type"), showPeer());
        if (protocol == QLatin1String("anthropic")) {
            // The same key; this program sends it as "x-api-key" with the
            // version 2023-06-01, newer clients may use a bearer token and a
            // later version.
            const QString peerKey = peerHeaders.contains("x-api-key")
                                        ? peerHeaders.value("x-api-key").toString()
                                        : peerHeaders.value("authorization").toString().mid(7);
            QCOMPARE(ourHeaders.value("x-api-key").toString(), peerKey);
            QCOMPARE(ourHeaders.value("anthropic-version").toString(), QStringLiteral("2023-06-01"));
            QVERIFY2(!peerHeaders.value("anthropic-version").toString().isEmpty(), showPeer());
        } else {
            QVERIFY2(ourHeaders.value("authorization") == peerHeaders.value("authorization"), showPeer());
        }
        QCOMPARE(ourHeaders.value("accept").toString(), QStringLiteral("text/event-stream"));
    }

    // Text reaches the caller while the rest of the answer is still held back.
    void deliversIncrementally_data()
    {
        QTest::addColumn<QString>("protocol");
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QString>("firstEventEnd");  // the hold sits right after this
        QTest::newRow("anthropic") << "anthropic" << "anthropic_text.sse" << "\"Hello\"}}\n\n";
        QTest::newRow("chat") << "chat" << "chat_text.sse" << "\"Hello\"},\"logprobs\":null,\"finish_reason\":null}]}\n\n";
        QTest::newRow("responses") << "responses" << "responses_text.sse" << "\"Hello\",\"logprobs\":[]}\n\n";
    }

    void deliversIncrementally()
    {
        QFETCH(QString, protocol);
        QFETCH(QString, fixture);
        QFETCH(QString, firstEventEnd);
        QFile f(AiServerFixture::fixturesDir() + QLatin1Char('/') + fixture);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        const qsizetype at = bytes.indexOf(firstEventEnd.toUtf8());
        QVERIFY(at > 0);
        QJsonObject answer = this->fixture(fixture);
        answer.insert("hold_at", int(at + firstEventEnd.toUtf8().size()));
        m_server.script(answer);

        bool sawHeldText = false;
        const WireOutcome out = run(request(protocol), [&](const AiChunk& c, QNetworkReply*) {
            if (c.text == QLatin1String("Hello")) {
                // The server holds everything after this event until told.
                sawHeldText = true;
                m_server.release();
            }
        });
        QVERIFY(sawHeldText);
        QCOMPARE(out.text, QStringLiteral("Hello, 世界!"));
        QCOMPARE(out.finals, 1);
    }

    // A body that breaks off, and one that stalls, after some text: the text
    // stays delivered and one failure text follows, without a retry.
    void brokenBodiesFailAfterText_data()
    {
        QTest::addColumn<QString>("protocol");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("error");
        for (const char* p : {"anthropic", "chat", "responses"}) {
            QTest::newRow(QByteArray(p) + " cut") << p << "cut_at" << "AI 请求失败 · ";
            QTest::newRow(QByteArray(p) + " stall") << p << "stall_at" << "超时";
        }
    }

    void brokenBodiesFailAfterText()
    {
        QFETCH(QString, protocol);
        QFETCH(QString, mode);
        QFETCH(QString, error);
        const QString name = protocol == QLatin1String("anthropic") ? QStringLiteral("anthropic_text.sse")
                             : protocol == QLatin1String("chat")    ? QStringLiteral("chat_text.sse")
                                                                    : QStringLiteral("responses_text.sse");
        QFile f(AiServerFixture::fixturesDir() + QLatin1Char('/') + name);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        // Just past the "Hello" event, then a little into the next one.
        const qsizetype at = bytes.indexOf("\n\n", bytes.indexOf("\"Hello\"")) + 2 + 20;
        QJsonObject answer = fixture(name);
        answer.insert(mode, int(at));
        answer.insert("stall_s", 60);
        m_server.script(answer);
        AiApiService::instance().setStallTimeoutMsForTesting(kStallMs);
        const WireOutcome out = run(request(protocol));
        QCOMPARE(out.text, QStringLiteral("Hello"));
        QCOMPARE(out.finals, 0);
        QCOMPARE(out.errors.size(), 1);
        QVERIFY2(out.errors.first().contains(error), qPrintable(out.errors.first()));
        QCOMPARE(m_server.log().size(), 1);
    }

    // A server (or a proxy) that ends the body cleanly after three deltas,
    // before the protocol's end event: chunked, with a length, or by
    // closing the connection. The three deltas stay delivered, no final
    // chunk comes, one failure text names the cut, and the log says so.
    void cutOffStreamsFail_data()
    {
        QTest::addColumn<QString>("protocol");
        QTest::addColumn<QString>("ending");
        for (const char* p : {"anthropic", "chat", "responses"}) {
            for (const char* e : {"chunked", "length", "close_delimited"})
                QTest::newRow(QByteArray(p) + " " + e) << p << e;
        }
    }

    void cutOffStreamsFail()
    {
        QFETCH(QString, protocol);
        QFETCH(QString, ending);
        const QString name = protocol + QStringLiteral("_long.sse");
        QFile f(AiServerFixture::fixturesDir() + QLatin1Char('/') + name);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        const QByteArray marker = protocol == QLatin1String("anthropic") ? "\"text_delta\""
                                  : protocol == QLatin1String("chat")    ? "\"delta\":{\"content\":\""
                                                                         : "\"delta\":\"";
        qsizetype at = -1;
        for (int i = 0; i < 3; ++i)
            at = bytes.indexOf(marker, at + 1);
        QVERIFY(at > 0);
        at = bytes.indexOf("\n\n", at) + 2;
        QJsonObject answer = fixture(name);
        answer.insert("end_at", int(at));
        if (ending == QLatin1String("length"))
            answer.insert("length", true);
        if (ending == QLatin1String("close_delimited"))
            answer.insert("close_delimited", true);
        m_server.script(answer);
        test::g_messages.clear();
        const WireOutcome out = run(request(protocol));
        QVERIFY(!out.timedOut);
        QCOMPARE(out.text, QStringLiteral("The stream breaks "));
        QCOMPARE(out.finals, 0);
        QCOMPARE(out.errors.size(), 1);
        QVERIFY2(out.errors.first().startsWith(
                     QStringLiteral("AI 请求失败 · 连接在回答完成前关闭,回答不完整 (HTTP 200)")),
                 qPrintable(out.errors.first()));
        QCOMPARE(test::g_messages.filter(QStringLiteral("closed before the answer's end event")).size(), 1);
        QCOMPARE(m_server.log().size(), 1);  // not sent again: text had arrived
    }

    // The whole stream, and one that ends after Anthropic's closing delta
    // (the stop reason is known) without its last event, both complete.
    void endedStreamsComplete_data()
    {
        QTest::addColumn<QString>("protocol");
        QTest::addColumn<QByteArray>("endBefore");  // the body ends before this; empty: whole
        QTest::newRow("anthropic whole") << "anthropic" << QByteArray();
        QTest::newRow("chat whole") << "chat" << QByteArray();
        QTest::newRow("responses whole") << "responses" << QByteArray();
        QTest::newRow("anthropic without message_stop") << "anthropic" << QByteArray("event: message_stop");
        QTest::newRow("chat without [DONE]") << "chat" << QByteArray("data: [DONE]");
    }

    void endedStreamsComplete()
    {
        QFETCH(QString, protocol);
        QFETCH(QByteArray, endBefore);
        const QString name = protocol + QStringLiteral("_long.sse");
        QJsonObject answer = fixture(name);
        if (!endBefore.isEmpty()) {
            QFile f(AiServerFixture::fixturesDir() + QLatin1Char('/') + name);
            QVERIFY(f.open(QIODevice::ReadOnly));
            answer.insert("end_at", int(f.readAll().indexOf(endBefore)));
        }
        m_server.script(answer);
        const WireOutcome out = run(request(protocol));
        QCOMPARE(out.errors, QStringList());
        QCOMPARE(out.text, QStringLiteral("The stream breaks off right here."));
        QCOMPARE(out.finals, 1);
        QCOMPARE(out.final.stopReason, QStringLiteral("end_turn"));
    }

    // What is not a stream of the request's protocol at all is said to be
    // that, with what came, and neither the key nor the model is blamed.
    void malformedStreamsAreNamed_data()
    {
        QTest::addColumn<QString>("protocol");
        QTest::addColumn<QJsonObject>("answer");
        auto fixtureAnswer = [](const char* name) {
            return QJsonObject{{"fixture", name}, {"framing", "lf"}};
        };
        QTest::newRow("chat stream to the anthropic reader") << "anthropic" << fixtureAnswer("chat_text.sse");
        QTest::newRow("anthropic stream to the responses reader") << "responses" << fixtureAnswer("anthropic_text.sse");
        QTest::newRow("responses stream to the chat reader") << "chat" << fixtureAnswer("responses_text.sse");
        QTest::newRow("plain text") << "chat"
                                    << QJsonObject{{"body", "upstream busy, try later"}, {"length", true}};
        QTest::newRow("json that is no event") << "anthropic"
                                               << QJsonObject{{"body", R"({"ok":true})"}, {"length", true}};
        QTest::newRow("empty body") << "responses" << QJsonObject{{"no_body", true}};
    }

    void malformedStreamsAreNamed()
    {
        QFETCH(QString, protocol);
        QFETCH(QJsonObject, answer);
        m_server.script(answer);
        const WireOutcome out = run(request(protocol));
        QCOMPARE(out.finals, 0);
        QCOMPARE(out.errors.size(), 1);
        const QString e = out.errors.first();
        QVERIFY2(e.startsWith(QStringLiteral("AI 服务的回答不是预期的流式格式 (HTTP 200, endpoint=")), qPrintable(e));
        QVERIFY2(!e.contains(QStringLiteral("Vision")) && !e.contains(QStringLiteral("余额")), qPrintable(e));
        if (answer.contains("body"))
            QVERIFY2(e.contains(answer.value("body").toString()), qPrintable(e));
    }

    // Error statuses with a body fail at once with the body in the text; the
    // 400 model hint only for 400.
    void errorBodiesFailAtOnce_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("hint");
        QTest::newRow("429") << 429 << R"({"error":{"type":"rate_limit_error","message":"Slow down"}})" << false;
        QTest::newRow("500") << 500 << R"({"error":{"message":"Internal boom %2"}})" << false;
        QTest::newRow("400 model") << 400 << R"({"error":{"message":"The model `gpt-9` does not exist"}})" << true;
        QTest::newRow("404 model") << 404 << R"({"error":{"message":"The model `gpt-9` does not exist"}})" << false;
    }

    void errorBodiesFailAtOnce()
    {
        QFETCH(int, status);
        QFETCH(QString, body);
        QFETCH(bool, hint);
        m_server.script(QJsonObject{{"status", status}, {"body", body}, {"length", true}});
        const WireOutcome out = run(request(QStringLiteral("chat")));
        QCOMPARE(out.errors.size(), 1);
        const QString e = out.errors.first();
        QVERIFY2(e.startsWith(QStringLiteral("AI 请求失败 · ")), qPrintable(e));
        QVERIFY2(e.contains(QStringLiteral("(HTTP %1)\n").arg(status) + body), qPrintable(e));
        QCOMPARE(e.contains(QStringLiteral("提示:聊天模型可能未设置")), hint);
        QCOMPARE(m_server.log().size(), 1);
    }

    void emptyServerErrorIsRetriedWithBackOff()
    {
        QSignalSpy started(&AiApiService::instance(), &AiApiService::requestStarted);
        QSignalSpy finished(&AiApiService::instance(), &AiApiService::requestFinished);
        m_server.script(QJsonObject{{"status", 503}, {"no_body", true}, {"repeat", 4}});
        const WireOutcome out = run(request(QStringLiteral("anthropic")), {}, 30000);
        QCOMPARE(out.errors.size(), 1);
        QVERIFY2(out.errors.first().contains(QStringLiteral("(HTTP 503)")),
                 qPrintable(out.errors.first()));
        const QJsonArray log = m_server.log();
        QCOMPARE(log.size(), 4);
        const double gaps[] = {1.0, 2.0, 4.0};
        for (int i = 1; i < 4; ++i) {
            const double gap = log.at(i).toObject().value("t").toDouble() -
                               log.at(i - 1).toObject().value("t").toDouble();
            QVERIFY2(gap >= gaps[i - 1] - 0.01, qPrintable(QString::number(gap)));
        }
        QCOMPARE(started.size(), 1);
        QCOMPARE(finished.size(), 1);
    }

    // No bytes at all within the stall time counts as a time-out: retried.
    void silentAttemptIsRetriedAsTimeout()
    {
        // Far below the silent attempt's silence.
        AiApiService::instance().setStallTimeoutMsForTesting(kStallMs);
        m_server.script(QJsonArray{QJsonObject{{"fixture", "anthropic_text.sse"}, {"stall_at", 0},
                                               {"stall_s", 60}},
                                   fixture(QStringLiteral("anthropic_text.sse"))});
        const WireOutcome out = run(request(QStringLiteral("anthropic")));
        QCOMPARE(out.errors, QStringList());
        QCOMPARE(out.text, QStringLiteral("Hello, 世界!"));
        QCOMPARE(m_server.log().size(), 2);
    }

    void overflowGoesToItsCallback_data()
    {
        QTest::addColumn<bool>("withCallback");
        QTest::newRow("callback") << true;
        QTest::newRow("no callback") << false;
    }

    void overflowGoesToItsCallback()
    {
        QFETCH(bool, withCallback);
        m_server.script(QJsonObject{
            {"status", 400},
            {"length", true},
            {"body", R"({"type":"error","error":{"type":"invalid_request_error","message":"prompt is too long: 210000 tokens > 200000 maximum"}})"}});
        AiRequest r = request(QStringLiteral("anthropic"));
        if (withCallback)
            r.onContextOverflow = [](const QString&) {};
        const WireOutcome out = run(r);
        QCOMPARE(out.overflows.size(), withCallback ? 1 : 0);
        QCOMPARE(out.errors.size(), withCallback ? 0 : 1);
        const QString text = withCallback ? out.overflows.first() : out.errors.first();
        QVERIFY2(text.contains(QStringLiteral("prompt is too long")), qPrintable(text));
        QCOMPARE(m_server.log().size(), 1);
    }

    // A line within the answer's limit is parsed whole; an answer past it
    // fails saying so, and an event past the event limit fails too.
    void hugeLines_data()
    {
        QTest::addColumn<QString>("protocol");
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("why");
        const int mib = 1024 * 1024;
        QTest::newRow("anthropic 3 MiB") << "anthropic" << "anthropic_huge.sse" << 3 * mib << true << "";
        QTest::newRow("chat 3 MiB") << "chat" << "chat_huge.sse" << 3 * mib << true << "";
        QTest::newRow("responses 3 MiB") << "responses" << "responses_huge.sse" << 3 * mib << true << "";
        QTest::newRow("anthropic 5 MiB") << "anthropic" << "anthropic_huge.sse" << 5 * mib << false
                                         << "个字符的上限";
        QTest::newRow("chat 16 MiB") << "chat" << "chat_huge.sse" << 16 * mib << false << "个字符的上限";
        QTest::newRow("anthropic 33 MiB") << "anthropic" << "anthropic_huge.sse" << 33 * mib << false
                                          << "32 MiB";
    }

    void hugeLines()
    {
        QFETCH(QString, protocol);
        QFETCH(QString, fixture);
        QFETCH(int, size);
        QFETCH(bool, ok);
        QFETCH(QString, why);
        QJsonObject answer = this->fixture(fixture);
        answer.insert("huge", size);
        answer.insert("split_every", 65536);
        m_server.script(answer);
        const WireOutcome out = run(request(protocol));
        if (ok) {
            QCOMPARE(out.errors, QStringList());
            QCOMPARE(out.text.size(), size + 3);
            QVERIFY(out.text.endsWith(QLatin1String("xxxend")));
            QCOMPARE(out.finals, 1);
        } else {
            QCOMPARE(out.errors.size(), 1);
            QVERIFY2(out.errors.first().contains(why), qPrintable(out.errors.first()));
            QCOMPARE(out.finals, 0);
        }
    }

    void webPageNamesTheUrlWithoutSecrets()
    {
        m_server.script(QJsonObject{{"fixture", "html_page.html"},
                                    {"headers", QJsonObject{{"Content-Type", "text/html"}}}});
        AiRequest r = request(QStringLiteral("chat"));
        r.endpoint = QStringLiteral("http://user:pw-secret@127.0.0.1:%1/v1?token=q-secret#")
                         .arg(m_server.port());
        const WireOutcome out = run(r);
        QCOMPARE(out.errors.size(), 1);
        const QString e = out.errors.first();
        QVERIFY2(e.startsWith(QStringLiteral("AI endpoint 配错了 — 返回的是网页 HTML 而非 API 响应。")), qPrintable(e));
        QVERIFY2(e.contains(QStringLiteral("127.0.0.1:%1/v1").arg(m_server.port())), qPrintable(e));
        QVERIFY2(!e.contains(QLatin1String("secret")), qPrintable(e));
    }

    void secretsStayOutOfErrorTexts()
    {
        m_server.script(QJsonObject{{"status", 502}, {"body", "bad gateway"}, {"length", true}});
        AiRequest r = request(QStringLiteral("anthropic"));
        r.endpoint = QStringLiteral("http://user:pw-secret@127.0.0.1:%1/v1/messages?key=q-secret#")
                         .arg(m_server.port());
        test::g_messages.clear();
        const WireOutcome out = run(r);
        QVERIFY(!test::g_messages.isEmpty());
        QCOMPARE(test::g_messages.filter(QStringLiteral("secret")), QStringList());
        QCOMPARE(out.errors.size(), 1);
        QVERIFY2(!out.errors.first().contains(QLatin1String("secret")), qPrintable(out.errors.first()));
        QVERIFY2(out.errors.first().contains(QLatin1String("bad gateway")), qPrintable(out.errors.first()));
    }

    void redirectIsNotFollowed()
    {
        m_server.script(QJsonObject{{"status", 307},
                                    {"no_body", true},
                                    {"headers", QJsonObject{{"Location", m_server.base() + "/elsewhere"}}}});
        const WireOutcome out = run(request(QStringLiteral("anthropic")));
        QCOMPARE(out.errors.size(), 1);
        QVERIFY2(out.errors.first().contains(QLatin1String("HTTP 307")), qPrintable(out.errors.first()));
        QCOMPARE(m_server.log().size(), 1);
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("useRequestKey");
        QTest::addColumn<bool>("allowEmpty");
        QTest::addColumn<QString>("error");  // empty: the request goes out
        QTest::newRow("no key") << "" << "" << false << false << "未配置 API Key — 请打开设置 · AI 填入";
        QTest::newRow("key over plain http") << "http://ai.example.com/v1" << "sk-1" << true << false
                                             << "API Key 不会经明文 http 发往 ai.example.com —— 请改用 https";
        QTest::newRow("empty key allowed") << "LOCAL" << "" << true << true << "";
        QTest::newRow("loopback http") << "LOCAL" << "sk-1" << false << false << "";
    }

    void refusals()
    {
        QFETCH(QString, endpoint);
        QFETCH(QString, key);
        QFETCH(bool, useRequestKey);
        QFETCH(bool, allowEmpty);
        QFETCH(QString, error);
        QSignalSpy started(&AiApiService::instance(), &AiApiService::requestStarted);
        m_server.script(fixture(QStringLiteral("anthropic_text.sse")));
        AiRequest r = request(QStringLiteral("anthropic"));
        r.endpoint = endpoint == QLatin1String("LOCAL") ? m_server.base() : endpoint;
        r.apiKey = key;
        r.useRequestKey = useRequestKey;
        r.allowEmptyKey = allowEmpty;
        const WireOutcome out = run(r);
        if (!error.isEmpty()) {
            QVERIFY(out.refused);
            QVERIFY(out.nullReply);
            QCOMPARE(out.errors, QStringList{error});
            QCOMPARE(started.size(), 0);
            return;
        }
        QCOMPARE(out.errors, QStringList());
        const QJsonObject headers = m_server.log().at(0).toObject().value("headers").toObject();
        QCOMPARE(headers.contains("x-api-key"), !key.isEmpty());
        QCOMPARE(headers.value("anthropic-version").toString(), QStringLiteral("2023-06-01"));
    }

    // What a request leaves empty comes from the active profile: key,
    // endpoint and model; and hasApiKey follows the stored key.
    void activeProfileFillsTheRequest()
    {
        ConfigManager& config = ConfigManager::instance();
        QVERIFY(!AiApiService::instance().hasApiKey());
        AiProfile p;
        p.id = QStringLiteral("wire");
        p.name = QStringLiteral("wire test");
        p.preset = QStringLiteral("openai_compatible_custom");
        p.provider = QStringLiteral("custom");
        p.endpoint = m_server.base() + QStringLiteral("/v1");
        p.model = QStringLiteral("profile-model");
        QVERIFY(config.setAiProfiles({p}));
        QVERIFY(config.setActiveAiProfileId(p.id));
        config.setAiProfileKey(p.id, QStringLiteral("sk-profile"));
        QVERIFY(AiApiService::instance().hasApiKey());

        m_server.script(fixture(QStringLiteral("chat_text.sse")));
        AiRequest r;
        r.provider = AiRequest::providerFromId(config.aiProvider());
        r.messages.append(AiMessage{AiMessage::User, QStringLiteral("Hi"), {}});
        const WireOutcome out = run(r);
        QCOMPARE(out.errors, QStringList());
        const QJsonObject logged = m_server.log().at(0).toObject();
        QCOMPARE(logged.value("path").toString(), QStringLiteral("/v1/chat/completions"));
        QCOMPARE(logged.value("headers").toObject().value("authorization").toString(),
                 QStringLiteral("Bearer sk-profile"));
        QCOMPARE(QJsonDocument::fromJson(logged.value("body").toString().toUtf8())
                     .object()
                     .value("model")
                     .toString(),
                 QStringLiteral("profile-model"));

        config.setAiProfileKey(p.id, QString());
        QVERIFY(config.setAiProfiles({}));
        QVERIFY(!AiApiService::instance().hasApiKey());
    }

    // A caller's own abort is a cancel: one failure text, never retried.
    void abortIsNotRetried()
    {
        QJsonObject answer = fixture(QStringLiteral("anthropic_text.sse"));
        answer.insert("hold_at", 0);
        m_server.script(answer);
        AiRequest r = request(QStringLiteral("anthropic"));
        QPointer<QNetworkReply> reply;
        auto out = std::make_shared<WireOutcome>();
        QEventLoop loop;
        connect(&AiApiService::instance(), &AiApiService::requestFinished, &loop, &QEventLoop::quit);
        reply = AiApiService::instance().sendStreaming(
            r, [out](const AiChunk& c) { out->text += c.text; },
            [out](const QString& e) { out->errors << e; });
        QVERIFY(reply);
        QTRY_COMPARE(m_server.log().size(), 1);
        test::g_messages.clear();
        reply->abort();
        bool finished = false;
        connect(&AiApiService::instance(), &AiApiService::requestFinished, &loop,
                [&finished] { finished = true; });
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        loop.exec();
        // A retried request would not have finished.
        QVERIFY(finished);
        QCOMPARE(out->errors.size(), 1);
        QVERIFY(out->errors.first().startsWith(QStringLiteral("AI 请求失败 · ")));
        QCOMPARE(test::g_messages.filter(QStringLiteral("指数退避")), QStringList());
        QCOMPARE(m_server.log().size(), 1);
        m_server.release();
    }

    // The service outlives the application object, and no event reaches the
    // network's own thread after it: a request still running at the quit
    // ends with the event loop, without a callback, and takes the network
    // with it; a request after that gets a network of its own.
    void quitTakesTheRunningRequest()
    {
        QJsonObject answer = fixture(QStringLiteral("anthropic_text.sse"));
        answer.insert("hold_at", 0);
        m_server.script(answer);
        AiApiService& service = AiApiService::instance();
        QSignalSpy finished(&service, &AiApiService::requestFinished);
        auto out = std::make_shared<WireOutcome>();
        QVERIFY(service.sendStreaming(
            request(QStringLiteral("anthropic")), [out](const AiChunk& c) { out->text += c.text; },
            [out](const QString& e) { out->errors << e; }));
        QTRY_COMPARE(m_server.log().size(), 1);
        QCOMPARE(service.findChildren<QNetworkReply*>().size(), 1);
        test::runAndQuitEventLoop();
        QCOMPARE(service.findChildren<QNetworkReply*>().size(), 0);
        QCOMPARE(service.findChildren<QNetworkAccessManager*>().size(), 0);
        QCOMPARE(service.activeCount(), 0);
        QCOMPARE(finished.size(), 1);
        QCOMPARE(out->errors, QStringList());
        QCOMPARE(out->text, QString());
        m_server.release();

        m_server.script(fixture(QStringLiteral("anthropic_text.sse")));
        const WireOutcome again = run(request(QStringLiteral("anthropic")));
        QCOMPARE(again.errors, QStringList());
        QCOMPARE(again.text, QStringLiteral("Hello, 世界!"));
    }

    // ---- a service that does not behave ----

    // Retry-After as seconds or an HTTP date, read against a fixed clock.
    void retryAfterValues_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<qint64>("ms");  // -1: not a wait
        QTest::newRow("seconds") << QByteArray("7") << qint64(7000);
        QTest::newRow("zero") << QByteArray("0") << qint64(0);
        QTest::newRow("spaces") << QByteArray(" 12 ") << qint64(12000);
        QTest::newRow("IMF-fixdate") << QByteArray("Sun, 06 Nov 1994 08:49:40 GMT") << qint64(3000);
        QTest::newRow("RFC 850") << QByteArray("Sunday, 06-Nov-94 08:49:47 GMT") << qint64(10000);
        QTest::newRow("asctime") << QByteArray("Sun Nov  6 08:49:38 1994") << qint64(1000);
        QTest::newRow("date past") << QByteArray("Sun, 06 Nov 1994 08:40:00 GMT") << qint64(0);
        QTest::newRow("endless digits") << QByteArray("99999999999999999999999") << qint64(999999999000);
        QTest::newRow("negative") << QByteArray("-3") << qint64(-1);
        QTest::newRow("fraction") << QByteArray("1.5") << qint64(-1);
        QTest::newRow("words") << QByteArray("soon") << qint64(-1);
        QTest::newRow("empty") << QByteArray("") << qint64(-1);
    }
    void retryAfterValues()
    {
        QFETCH(QByteArray, value);
        QFETCH(qint64, ms);
        const QDateTime now(QDate(1994, 11, 6), QTime(8, 49, 37), Qt::UTC);
        const std::optional<qint64> got = AiApiService::retryAfterMs(value, now);
        QCOMPARE(got.value_or(-1), ms);
    }

    // A busy service that names its wait (with a body, as real ones answer)
    // is asked again after that wait, and the caller hears of the wait; one
    // that names a wait past the budget fails at once and says why.
    void retryAfterIsHonoured_data()
    {
        QTest::addColumn<QString>("retryAfter");  // "+N": an HTTP date N seconds ahead
        QTest::addColumn<int>("status");
        QTest::addColumn<double>("gap");          // seconds; < 0: no retry
        QTest::newRow("429 seconds") << "2" << 429 << 2.0;
        QTest::newRow("503 date") << "+3" << 503 << 2.0;
        QTest::newRow("429 past the budget") << "120" << 429 << -1.0;
    }
    void retryAfterIsHonoured()
    {
        QFETCH(QString, retryAfter);
        QFETCH(int, status);
        QFETCH(double, gap);
        QString header = retryAfter;
        if (retryAfter.startsWith(QLatin1Char('+')))
            header = QLocale::c().toString(QDateTime::currentDateTimeUtc().addSecs(retryAfter.mid(1).toInt()),
                                           QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'"));
        m_server.script(QJsonArray{
            QJsonObject{{"status", status},
                        {"length", true},
                        {"headers", QJsonObject{{"Retry-After", header}}},
                        {"body", R"({"type":"error","error":{"type":"rate_limit_error","message":"Slow down"}})"}},
            fixture(QStringLiteral("anthropic_text.sse"))});
        AiRequest r = request(QStringLiteral("anthropic"));
        QList<QList<int>> waits;
        r.onRetryWait = [&waits](int ms, int httpStatus, bool asked) { waits.append({ms, httpStatus, int(asked)}); };
        const WireOutcome out = run(r, {}, 30000);
        if (gap < 0) {
            QCOMPARE(out.errors.size(), 1);
            QVERIFY2(out.errors.first().contains(QStringLiteral("服务要求 120 秒后再试")), qPrintable(out.errors.first()));
            QVERIFY2(out.errors.first().contains(QStringLiteral("60 秒")), qPrintable(out.errors.first()));
            QCOMPARE(waits.size(), 0);
            QCOMPARE(m_server.log().size(), 1);
            return;
        }
        QCOMPARE(out.errors, QStringList());
        QCOMPARE(out.text, QStringLiteral("Hello, 世界!"));
        QCOMPARE(waits.size(), 1);
        QVERIFY2(waits.at(0).at(0) >= int(gap * 1000) - 1000, qPrintable(QString::number(waits.at(0).at(0))));
        QCOMPARE(waits.at(0).at(1), status);
        QCOMPARE(waits.at(0).at(2), 1);
        const QJsonArray log = m_server.log();
        QCOMPARE(log.size(), 2);
        const double waited = log.at(1).toObject().value("t").toDouble() - log.at(0).toObject().value("t").toDouble();
        QVERIFY2(waited >= gap - 0.01, qPrintable(QString::number(waited)));
    }

    // An event that is not UTF-8 ends the answer as a failure that says so,
    // never as a finished answer with a piece missing.
    void undecodableEventFails_data()
    {
        QTest::addColumn<QString>("protocol");
        QTest::addColumn<QByteArray>("body");
        const QByteArray bad = "\xff\xfe\xc3(";
        QTest::newRow("anthropic")
            << "anthropic"
            << QByteArray("event: message_start\ndata: {\"type\":\"message_start\",\"message\":{\"usage\":{\"input_tokens\":3}}}\n\n"
                          "event: content_block_delta\ndata: {\"type\":\"content_block_delta\",\"index\":0,\"delta\":{\"type\":\"text_delta\",\"text\":\"Hello\"}}\n\n"
                          "event: content_block_delta\ndata: {\"type\":\"content_block_delta\",\"index\":0,\"delta\":{\"type\":\"text_delta\",\"text\":\"")
                   + bad + QByteArray("\"}}\n\n"
                                     "event: content_block_delta\ndata: {\"type\":\"content_block_delta\",\"index\":0,\"delta\":{\"type\":\"text_delta\",\"text\":\" world\"}}\n\n"
                                     "event: message_delta\ndata: {\"type\":\"message_delta\",\"delta\":{\"stop_reason\":\"end_turn\"},\"usage\":{\"output_tokens\":2}}\n\n"
                                     "event: message_stop\ndata: {\"type\":\"message_stop\"}\n\n");
        QTest::newRow("chat")
            << "chat"
            << QByteArray("data: {\"choices\":[{\"delta\":{\"content\":\"Hello\"}}]}\n\n"
                          "data: {\"choices\":[{\"delta\":{\"content\":\"") + bad + QByteArray("\"}}]}\n\n"
                          "data: {\"choices\":[{\"delta\":{\"content\":\" world\"},\"finish_reason\":\"stop\"}]}\n\n"
                          "data: [DONE]\n\n");
    }
    void undecodableEventFails()
    {
        QFETCH(QString, protocol);
        QFETCH(QByteArray, body);
        m_server.script(QJsonObject{{"body_b64", QString::fromLatin1(body.toBase64())},
                                    {"headers", QJsonObject{{"Content-Type", "text/event-stream"}}}});
        AiRequest r = request(protocol);
        QList<AiFailure> failures;
        r.onFailure = [&failures](const AiFailure& f) { failures << f; };
        const WireOutcome out = run(r);
        QCOMPARE(out.text, QStringLiteral("Hello"));
        QCOMPARE(out.finals, 0);
        QCOMPARE(failures.size(), 1);
        QVERIFY2(failures.first().headline.contains(QStringLiteral("UTF-8")), qPrintable(failures.first().headline));
        // The event as it came is there for a closer look.
        QVERIFY2(failures.first().detail.contains(QChar(0xFFFD)), qPrintable(failures.first().detail));
    }

    // A failure comes in its parts: the headline, the service's own words
    // out of its answer, and that answer behind them.
    void failureInParts()
    {
        const QString body = R"({"error":{"type":"invalid_request_error","message":"The model `gpt-9` does not exist"}})";
        m_server.script(QJsonObject{{"status", 400}, {"body", body}, {"length", true}});
        AiRequest r = request(QStringLiteral("chat"));
        QList<AiFailure> failures;
        r.onFailure = [&failures](const AiFailure& f) { failures << f; };
        const WireOutcome out = run(r);
        QCOMPARE(out.errors, QStringList());
        QCOMPARE(failures.size(), 1);
        const AiFailure& f = failures.first();
        QVERIFY2(f.headline.startsWith(QStringLiteral("AI 请求失败 · ")) && f.headline.endsWith(QStringLiteral("(HTTP 400)")),
                 qPrintable(f.headline));
        QVERIFY(!f.headline.contains(QLatin1Char('\n')));
        QCOMPARE(f.message, QStringLiteral("The model `gpt-9` does not exist"));
        QCOMPARE(f.detail, body);
        QVERIFY(f.hint.startsWith(QStringLiteral("提示:")));
        QVERIFY(f.text.startsWith(f.headline + QLatin1Char('\n') + body));
    }

    // A caller that drops the reply as soon as its answer is whole has not
    // failed: no failure text, nothing logged as one.
    void dropAfterSuccessIsNoFailure()
    {
        m_server.script(fixture(QStringLiteral("anthropic_text.sse")));
        test::g_messages.clear();
        const WireOutcome out = run(request(QStringLiteral("anthropic")), [](const AiChunk& c, QNetworkReply* reply) {
            if (c.done && reply)
                reply->abort();
        });
        QCOMPARE(out.finals, 1);
        QCOMPARE(out.errors, QStringList());
        QCOMPARE(test::g_messages.filter(QStringLiteral("AI request failed")), QStringList());
    }

    // A service that drips a byte at a time never completes a line: that is
    // a stall, however steadily the bytes come.
    void drippingStreamStalls()
    {
        QJsonObject answer = fixture(QStringLiteral("anthropic_text.sse"));
        answer.insert("trickle_ms", 100);
        m_server.script(answer);
        AiApiService::instance().setStallTimeoutMsForTesting(kStallMs);
        const WireOutcome out = run(request(QStringLiteral("anthropic")), {}, 60000);
        QVERIFY(!out.timedOut);
        QCOMPARE(out.errors.size(), 1);
        QVERIFY2(out.errors.first().contains(QStringLiteral("没有收到新的内容")), qPrintable(out.errors.first()));
        QTRY_VERIFY_WITH_TIMEOUT(m_server.log().at(0).toObject().value("closed").toBool(), kClosedWaitMs);
    }

    // Lines that keep coming do not keep an answer going past its deadline.
    void deadlineEndsALongAnswer()
    {
        QJsonObject answer = fixture(QStringLiteral("anthropic_long.sse"));
        answer.insert("split_every", 40);
        answer.insert("delay_ms", 100);
        m_server.script(answer);
        AiApiService::instance().setReplyDeadlineMsForTesting(1500);
        QElapsedTimer clock;
        clock.start();
        const WireOutcome out = run(request(QStringLiteral("anthropic")), {}, 60000);
        AiApiService::instance().setReplyDeadlineMsForTesting(0);
        QVERIFY(!out.timedOut);
        QCOMPARE(out.finals, 0);
        QCOMPARE(out.errors.size(), 1);
        QVERIFY2(out.errors.first().contains(QStringLiteral("还没有结束")), qPrintable(out.errors.first()));
        QVERIFY(clock.elapsed() >= 1500);
        QTRY_VERIFY_WITH_TIMEOUT(m_server.log().at(0).toObject().value("closed").toBool(), kClosedWaitMs);
    }

    // A 1 GiB answer of ordinary text events stops at the answer's limit,
    // with memory that stays far below what the service sent.
    void floodStopsAtTheLimit()
    {
        m_server.script(QJsonObject{{"flood", QJsonObject{{"text", "flood "}, {"bytes", 1024.0 * 1024 * 1024}}}});
        const qint64 before = test::residentBytes();
        qint64 peak = before;
        QTimer sampler;
        connect(&sampler, &QTimer::timeout, this, [&peak] { peak = std::max(peak, test::residentBytes()); });
        sampler.start(20);
        const WireOutcome out = run(request(QStringLiteral("anthropic")), {}, 300000);
        sampler.stop();
        // The figure for a look at a run, not a check of it.
        qInfo("flood: resident memory grew by %lld MiB at most", (peak - before) >> 20);
        QVERIFY(!out.timedOut);
        QCOMPARE(out.errors.size(), 1);
        // It ends at the answer's limit, however busy the machine: the
        // network layer reads no further ahead than the read buffer from the
        // first byte of the answer on, so the guard on bytes waiting unread
        // never has cause to stop it.
        QVERIFY2(out.errors.first().contains(QStringLiteral("个字符的上限")), qPrintable(out.errors.first()));
        QVERIFY(out.text.size() >= AiApiService::kMaxReplyChars);
        QVERIFY(out.text.size() < AiApiService::kMaxReplyChars + 100);
        // The text kept (8 MiB as UTF-16) and little else (besides what a
        // sanitizer build holds of the freed buffers the flood went through).
        QVERIFY2(peak - before < qint64(160) * 1024 * 1024 + test::freedHeldBytes(),
                 qPrintable(QStringLiteral("%1 MiB").arg((peak - before) >> 20)));
        QTRY_VERIFY_WITH_TIMEOUT(m_server.log().at(0).toObject().value("closed").toBool(), kClosedWaitMs);
    }

    void noRetryFailsAtOnceOnRefusedConnection()
    {
        AiRequest r = request(QStringLiteral("chat"));
        // A port that was free a moment ago: nobody listens there.
        int port = 0;
        {
            QTcpServer s;
            QVERIFY(s.listen(QHostAddress::LocalHost, 0));
            port = s.serverPort();
        }
        r.endpoint = QStringLiteral("http://127.0.0.1:%1/v1").arg(port);
        r.noRetry = true;
        test::g_messages.clear();
        const WireOutcome out = run(r);
        QCOMPARE(out.errors.size(), 1);
        QVERIFY2(out.errors.first().contains(QLatin1String("(HTTP 0)")), qPrintable(out.errors.first()));
        QCOMPARE(test::g_messages.filter(QStringLiteral("AI request · provider =")).size(), 1);
        QCOMPARE(test::g_messages.filter(QStringLiteral("指数退避")).size(), 0);
    }
};

TESSARY_TEST_MAIN(TestAiWire)
#include "tst_aiwire.moc"
