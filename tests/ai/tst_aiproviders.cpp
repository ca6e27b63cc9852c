// The three wire adapters as pure code: URLs, headers, bodies, event
// handling with tool-call assembly; the adapter choice and the output limit.
#include "ai/aiprovider.h"
#include "core/configmanager.h"
#include "tests/support/testenv.h"

#include <QBuffer>
#include <QImage>
#include <QJsonDocument>

using namespace tessary;

namespace {

// Any name other than "anthropic" and "chat" gives the Responses adapter, so a mistyped name in a
// data row silently tests that one.
std::unique_ptr<IAiProvider> adapter(const QString& name)
{
    if (name == QLatin1String("anthropic"))
        return std::make_unique<AnthropicProvider>();
    if (name == QLatin1String("chat"))
        return std::make_unique<OpenAiChatProvider>();
    return std::make_unique<OpenAiResponsesProvider>();
}

// Parses the serialized bytes again, so the tests compare JSON values and not formatting. Bytes
// that are not a JSON object come back as an empty object, which makes value comparisons fail but
// lets a bare "does not contain" check pass.
QJsonObject bodyOf(const IAiProvider& p, const AiRequest& r)
{
    return QJsonDocument::fromJson(p.buildRequestBody(r)).object();
}

QPixmap picture()
{
    // Unequal sides let the size check in pictureEncoding notice swapped width and height. The
    // pixel buffer starts uninitialized, so the fill below is needed for repeatable PNG data.
    QImage img(4, 3, QImage::Format_RGB32);
    img.fill(Qt::red);
    return QPixmap::fromImage(img);
}

// What one replay leaves behind: the chunks in arrival order, how often the done callback ran, and
// the parse state. done is a counter rather than a flag because some streams signal their end
// twice.
struct Feed {
    QList<AiChunk> chunks;
    int done = 0;
    AiSseParseContext ctx;
    QString text() const
    {
        QString t;
        for (const AiChunk& c : chunks)
            t += c.text;
        return t;
    }
};

// Feeds event data lines (one JSON text each) to an adapter.
Feed feed(const IAiProvider& p, const QStringList& events)
{
    // One context serves the whole replay. Tool calls are assembled across events, so a fresh
    // context per event would lose the call that later argument fragments belong to.
    Feed f;
    for (const QString& e : events)
        p.parseSseFrame(e.toUtf8(), f.ctx, [&](const AiChunk& c) { f.chunks << c; },
                        [&] { ++f.done; });
    return f;
}

// Flattens the assembled calls into one comparable string, such as t1:a:{}|t2:b:{"n":2}. No calls
// give an empty string. QJsonObject keeps its keys sorted, so the order in which arguments arrived
// does not matter.
QString tools(const AiSseParseContext& ctx)
{
    QStringList parts;
    for (const AiToolUse& u : ctx.toolUses)
        parts << u.id + QLatin1Char(':') + u.name + QLatin1Char(':') +
                     QString::fromUtf8(QJsonDocument(u.input).toJson(QJsonDocument::Compact));
    return parts.join(QLatin1Char('|'));
}

// Installs one profile and makes it active in the ConfigManager singleton. The profile stays in
// place after the calling test, so a test that depends on it has to call this first. An empty
// optional stands for a profile whose output limit is unknown.
void setMaxOutput(std::optional<quint32> maxOutput)
{
    AiProfile p;
    p.id = QStringLiteral("p1");
    p.name = QStringLiteral("test");
    p.preset = QStringLiteral("openai_compatible_custom");
    p.provider = QStringLiteral("custom");
    p.endpoint = QStringLiteral("https://llm.example.com/v1");
    // The last row of modelChoice_data expects this exact model name, so change both together.
    p.model = QStringLiteral("m1");
    p.userMaxOutput = maxOutput;
    ConfigManager::instance().setAiProfiles({p});
    ConfigManager::instance().setActiveAiProfileId(p.id);
}

}  // namespace

// Qt Test runs the private slots in declaration order and feeds a slot from the one with the same
// name plus _data, once per row. The slots share the ConfigManager singleton, so settings made in
// one remain visible to the next.
class TestAiProviders : public QObject {
    Q_OBJECT
private slots:
    // The Responses setting decides for OpenAI alone. Custom stays on the chat adapter even while
    // the setting is on, which is why it is checked before the setting is switched back.
    void makeProviderFollowsTheSetting()
    {
        ConfigManager& c = ConfigManager::instance();
        c.setAiUseResponsesApi(false);
        QVERIFY(dynamic_cast<OpenAiChatProvider*>(makeProvider(AiRequest::OpenAI).get()));
        c.setAiUseResponsesApi(true);
        QVERIFY(dynamic_cast<OpenAiResponsesProvider*>(makeProvider(AiRequest::OpenAI).get()));
        QVERIFY(dynamic_cast<OpenAiChatProvider*>(makeProvider(AiRequest::Custom).get()));
        QVERIFY(dynamic_cast<AnthropicProvider*>(makeProvider(AiRequest::Anthropic).get()));
        // A provider value outside the three named ones falls back to the Anthropic adapter
        // instead of giving a null pointer.
        QVERIFY(dynamic_cast<AnthropicProvider*>(makeProvider(AiRequest::Provider(7)).get()));
        // Puts the shared setting back to off for the slots that run later.
        c.setAiUseResponsesApi(false);
        QCOMPARE(AiRequest::providerFromId("openai"), AiRequest::OpenAI);
        QCOMPARE(AiRequest::providerFromId("custom"), AiRequest::Custom);
        QCOMPARE(AiRequest::providerFromId("anthropic"), AiRequest::Anthropic);
    }

    // The rows pin one rule: a positive request is used as it stands, otherwise the limit is the
    // smaller of the profile's maximum and 2048, or 2048 when the maximum is unknown. A profile
    // with 1000 gives 1000, one with 4096 gives 2048.
    void maxTokens_data()
    {
        QTest::addColumn<int>("requested");
        // The signed 64-bit type holds the full quint32 range and still leaves room for the -1
        // marker.
        QTest::addColumn<qint64>("profileMax");  // -1: unknown
        QTest::addColumn<int>("expected");
        QTest::newRow("profile 1000") << 0 << qint64(1000) << 1000;
        // The three rows from here sit just below, on and above the 2048 cap, where a wrong
        // comparison would show.
        QTest::newRow("profile 2047") << 0 << qint64(2047) << 2047;
        QTest::newRow("profile 2048") << 0 << qint64(2048) << 2048;
        QTest::newRow("profile 4096") << 0 << qint64(4096) << 2048;
        QTest::newRow("unknown") << 0 << qint64(-1) << 2048;
        // An explicit request is not clamped: 100000 passes both the 2048 cap and the profile's
        // 1000.
        QTest::newRow("request 100000") << 100000 << qint64(1000) << 100000;
        // Zero and negative requests both mean "not set", so -5 falls through to the profile's
        // 1000.
        QTest::newRow("negative request") << -5 << qint64(1000) << 1000;
    }

    void maxTokens()
    {
        QFETCH(int, requested);
        QFETCH(qint64, profileMax);
        QFETCH(int, expected);
        setMaxOutput(profileMax < 0 ? std::nullopt : std::optional<quint32>(quint32(profileMax)));
        AiRequest r;
        r.maxTokens = requested;
        QCOMPARE(aiRequestMaxTokens(r), expected);
        // The two adapters that send a limit send exactly this one.
        QCOMPARE(bodyOf(AnthropicProvider(), r).value("max_tokens").toInt(), expected);
        QCOMPARE(bodyOf(OpenAiResponsesProvider(), r).value("max_output_tokens").toInt(), expected);
        // The chat body leaves the limit out even in the row that requests 100000.
        QVERIFY(!bodyOf(OpenAiChatProvider(), r).contains("max_tokens"));
    }

    void pictureEncoding()
    {
        // A null pixmap encodes to an empty string, so no PNG data is produced for a missing
        // picture.
        QCOMPARE(pixmapToBase64(QPixmap()), QString());
        const QByteArray png = QByteArray::fromBase64(pixmapToBase64(picture()).toLatin1());
        // These eight bytes are the PNG signature, which proves the format before the decoder is
        // asked.
        QVERIFY(png.startsWith("\x89PNG\r\n\x1a\n"));
        QImage back;
        QVERIFY(back.loadFromData(png, "PNG"));
        QCOMPARE(back.size(), QSize(4, 3));
        // PNG is lossless, so the colour can be compared exactly.
        QCOMPARE(back.pixelColor(0, 0), QColor(Qt::red));
    }

    // The rows cover four forms of input: blank takes the adapter's default, a base address gets
    // the path appended, a full address is kept without doubling the path, and surrounding blanks
    // and a trailing slash are removed.
    void endpoints_data()
    {
        QTest::addColumn<QString>("adapter");
        QTest::addColumn<QString>("configured");
        QTest::addColumn<QString>("url");
        QTest::newRow("anthropic default") << "anthropic" << "  " << "https://api.anthropic.com/v1/messages";
        // The Anthropic base carries no version part and the adapter adds /v1/messages. The
        // OpenAI-style bases below already end in /v1 and get just the last part of the path.
        QTest::newRow("anthropic base") << "anthropic" << "https://api.anthropic.com" << "https://api.anthropic.com/v1/messages";
        QTest::newRow("chat default") << "chat" << "" << "https://api.openai.com/v1/chat/completions";
        QTest::newRow("chat base") << "chat" << "https://llm.example.com/v1" << "https://llm.example.com/v1/chat/completions";
        QTest::newRow("chat full") << "chat" << "https://llm.example.com/v1/chat/completions" << "https://llm.example.com/v1/chat/completions";
        QTest::newRow("responses default") << "responses" << "" << "https://api.openai.com/v1/responses";
        QTest::newRow("responses full slash") << "responses" << " https://x.example/v1/responses/ " << "https://x.example/v1/responses";
        QTest::newRow("responses base") << "responses" << "https://x.example/v1" << "https://x.example/v1/responses";
    }

    void endpoints()
    {
        QFETCH(QString, adapter);
        QFETCH(QString, configured);
        QFETCH(QString, url);
        // The fetched string named adapter hides the helper function of the same name, hence the
        // leading colons here and in the other data-driven tests.
        QCOMPARE(::adapter(adapter)->normalizeEndpoint(configured), url);
    }

    // The expected text lists the headers as name=value, sorted and joined with semicolons. Write
    // a new row in that sorted order, or it fails although the headers are right.
    void authHeaders_data()
    {
        QTest::addColumn<QString>("adapter");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("headers");
        QTest::newRow("anthropic key") << "anthropic" << "k-1" << "anthropic-version=2023-06-01;x-api-key=k-1";
        // Without a key the key header is left out rather than sent empty, while the version
        // header is still sent.
        QTest::newRow("anthropic none") << "anthropic" << "" << "anthropic-version=2023-06-01";
        QTest::newRow("chat key") << "chat" << "k-2" << "Authorization=Bearer k-2";
        QTest::newRow("chat none") << "chat" << "" << "";
        QTest::newRow("responses key") << "responses" << "k-3" << "Authorization=Bearer k-3";
    }

    void authHeaders()
    {
        QFETCH(QString, adapter);
        QFETCH(QString, key);
        QFETCH(QString, headers);
        QNetworkRequest req;
        ::adapter(adapter)->applyAuthHeaders(req, key);
        QStringList got;
        // Collecting the full header list also catches a header that should not be there, which
        // looking up the expected names would miss.
        for (const QByteArray& h : req.rawHeaderList())
            got << QString::fromUtf8(h + '=' + req.rawHeader(h));
        got.sort();
        QCOMPARE(got.join(QLatin1Char(';')), headers);
    }

    // Empty and blank are different cases. An empty model takes the active profile's, a model of
    // blanks takes the adapter's built-in default, and any other text is sent untrimmed.
    void modelChoice_data()
    {
        QTest::addColumn<QString>("adapter");
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("sent");
        QTest::newRow("anthropic blank") << "anthropic" << "   " << "claude-sonnet-4-20250514";
        QTest::newRow("chat blank") << "chat" << " " << "gpt-4o";
        QTest::newRow("responses blank") << "responses" << "\t" << "gpt-4o";
        QTest::newRow("kept with blanks") << "chat" << " my-model " << " my-model ";
        QTest::newRow("empty takes the profile's") << "anthropic" << "" << "m1";
    }

    void modelChoice()
    {
        QFETCH(QString, adapter);
        QFETCH(QString, model);
        QFETCH(QString, sent);
        // Makes the profile with model m1 active. The output limit has no bearing on this test, so
        // it is left unknown.
        setMaxOutput(std::nullopt);
        AiRequest r;
        r.model = model;
        QCOMPARE(bodyOf(*::adapter(adapter), r).value("model").toString(), sent);
    }

    void anthropicBody()
    {
        AiRequest r;
        r.model = QStringLiteral("m");
        r.maxTokens = 300;
        // Each message stands for one case: text with a picture, an assistant with a picture, a
        // picture alone, an empty assistant message, and a role value outside the usual ones.
        r.messages = {AiMessage{AiMessage::User, QStringLiteral("Describe"), picture()},
                      AiMessage{AiMessage::Assistant, QStringLiteral("Seen"), picture()},
                      AiMessage{AiMessage::User, QString(), picture()},
                      AiMessage{AiMessage::Assistant, QString(), {}},
                      AiMessage{AiMessage::Role(5), QStringLiteral("other role"), {}}};
        // Raw history entries that are not objects are skipped. Objects are appended unchanged
        // after the normal messages.
        r.rawHistory = QJsonArray{QStringLiteral("not an object"), QJsonObject{{"role", "user"}}};
        QJsonObject b = bodyOf(AnthropicProvider(), r);
        QCOMPARE(b.value("stream"), QJsonValue(true));
        // An empty system text or tool list leaves the key out of the body altogether, instead of
        // sending an empty value.
        QVERIFY(!b.contains("system"));
        QVERIFY(!b.contains("tools"));
        const QJsonArray m = b.value("messages").toArray();
        // Five messages less the empty one, plus the one object from the raw history, make five.
        QCOMPARE(m.size(), 5);  // the empty assistant message is not sent
        const QJsonArray first = m.at(0).toObject().value("content").toArray();
        QCOMPARE(first.size(), 2);
        // The picture comes before the text in the content array. The chat and Responses adapters
        // use the opposite order.
        QCOMPARE(first.at(0).toObject().value("type").toString(), QStringLiteral("image"));
        QCOMPARE(first.at(0).toObject().value("source").toObject().value("media_type").toString(),
                 QStringLiteral("image/png"));
        QCOMPARE(first.at(0).toObject().value("source").toObject().value("data").toString(),
                 pixmapToBase64(picture()));
        // The extra parentheses keep the commas inside the braces from being read as separate
        // macro arguments.
        QCOMPARE(first.at(1).toObject(), (QJsonObject{{"type", "text"}, {"text", "Describe"}}));
        // An assistant's picture is never sent.
        QCOMPARE(m.at(1).toObject(),
                 (QJsonObject{{"role", "assistant"},
                              {"content", QJsonArray{QJsonObject{{"type", "text"}, {"text", "Seen"}}}}}));
        // A picture without text: no empty text block.
        const QJsonArray third = m.at(2).toObject().value("content").toArray();
        QCOMPARE(third.size(), 1);
        QCOMPARE(third.at(0).toObject().value("type").toString(), QStringLiteral("image"));
        // Every role but User is sent as the assistant.
        QCOMPARE(m.at(3).toObject(),
                 (QJsonObject{{"role", "assistant"},
                              {"content", QJsonArray{QJsonObject{{"type", "text"}, {"text", "other role"}}}}}));
        // The raw entry arrives without any added content member, and as the last message.
        QCOMPARE(m.at(4).toObject(), (QJsonObject{{"role", "user"}}));

        r.system = QStringLiteral("sys");
        r.tools = QJsonArray{QJsonObject{{"name", "t"}}};
        b = bodyOf(AnthropicProvider(), r);
        QCOMPARE(b.value("system").toString(), QStringLiteral("sys"));
        QCOMPARE(b.value("tools").toArray(), r.tools);
    }

    void chatBody()
    {
        AiRequest r;
        r.model = QStringLiteral("m");
        r.maxTokens = 50;
        r.system = QStringLiteral("sys");
        // Tools, raw history and the output limit are filled in on purpose, to show that this
        // adapter leaves them out of the body.
        r.tools = QJsonArray{QJsonObject{{"type", "function"}}};
        r.rawHistory = QJsonArray{QJsonObject{{"role", "tool"}}};
        r.messages = {AiMessage{AiMessage::User, QString(), picture()},
                      AiMessage{AiMessage::Assistant, QStringLiteral("a"), picture()}};
        const QJsonObject b = bodyOf(OpenAiChatProvider(), r);
        // keys() returns a sorted list, so this one comparison proves that there are no further
        // members such as tools or a token limit.
        QCOMPARE(b.keys(), (QStringList{"messages", "model", "stream"}));
        const QJsonArray m = b.value("messages").toArray();
        // The system text becomes the first message, followed by the two normal ones. The raw
        // history entry would have made it four.
        QCOMPARE(m.size(), 3);
        QCOMPARE(m.at(0).toObject(), (QJsonObject{{"role", "system"}, {"content", "sys"}}));
        const QJsonArray user = m.at(1).toObject().value("content").toArray();
        QCOMPARE(user.size(), 2);
        // Unlike the Anthropic body, a picture without text still gets an empty text part in front
        // of it.
        QCOMPARE(user.at(0).toObject(), (QJsonObject{{"type", "text"}, {"text", ""}}));
        QCOMPARE(user.at(1).toObject().value("image_url").toObject().value("url").toString(),
                 QStringLiteral("data:image/png;base64,") + pixmapToBase64(picture()));
        // One part means that the assistant's picture was dropped and its text kept.
        QCOMPARE(m.at(2).toObject().value("content").toArray().size(), 1);

        // With the system text gone its message disappears too, so the count falls from three to
        // two.
        r.system.clear();
        QCOMPARE(bodyOf(OpenAiChatProvider(), r).value("messages").toArray().size(), 2);
    }

    void responsesBody()
    {
        AiRequest r;
        r.model = QStringLiteral("m");
        r.maxTokens = 64;
        // The assistant message has a picture but no text. It is still sent, with an empty text
        // part and without the picture, whereas the Anthropic adapter drops an assistant message
        // that has nothing to send.
        r.messages = {AiMessage{AiMessage::User, QStringLiteral("u"), picture()},
                      AiMessage{AiMessage::Assistant, QString(), picture()}};
        r.rawHistory = QJsonArray{42, QJsonObject{{"type", "function_call_output"}}};
        QJsonObject b = bodyOf(OpenAiResponsesProvider(), r);
        QCOMPARE(b.value("stream"), QJsonValue(true));
        QCOMPARE(b.value("store"), QJsonValue(false));
        QCOMPARE(b.value("parallel_tool_calls"), QJsonValue(false));
        QCOMPARE(b.value("max_output_tokens").toInt(), 64);
        QVERIFY(!b.contains("instructions"));
        QVERIFY(!b.contains("tools"));
        const QJsonArray in = b.value("input").toArray();
        // Two messages plus the raw object make three, since the number 42 in the raw history is
        // skipped.
        QCOMPARE(in.size(), 3);
        const QJsonArray user = in.at(0).toObject().value("content").toArray();
        QCOMPARE(user.at(0).toObject(), (QJsonObject{{"type", "input_text"}, {"text", "u"}}));
        QCOMPARE(user.at(1).toObject().value("image_url").toString(),
                 QStringLiteral("data:image/png;base64,") + pixmapToBase64(picture()));
        QCOMPARE(in.at(1).toObject(),
                 (QJsonObject{{"type", "message"},
                              {"role", "assistant"},
                              {"content", QJsonArray{QJsonObject{{"type", "output_text"}, {"text", ""}}}}}));
        QCOMPARE(in.at(2).toObject(), (QJsonObject{{"type", "function_call_output"}}));
        r.system = QStringLiteral("be brief");
        r.tools = QJsonArray{QJsonObject{{"type", "function"}, {"name", "t"}}};
        b = bodyOf(OpenAiResponsesProvider(), r);
        // Here the system text travels as a top-level member and not as an entry of the input
        // array.
        QCOMPARE(b.value("instructions").toString(), QStringLiteral("be brief"));
        QCOMPARE(b.value("tools").toArray(), r.tools);
    }

    // Event tables: adapter, the data of each event, then the text, tool calls
    // ("id:name:input|..."), stop reason, token sums, done calls and failure.
    void events_data()
    {
        QTest::addColumn<QString>("adapter");
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("tools");
        QTest::addColumn<QString>("stop");
        QTest::addColumn<int>("inTokens");
        QTest::addColumn<int>("outTokens");
        QTest::addColumn<int>("done");
        QTest::addColumn<QString>("streamError");

        // arg(0) fills the lowest marker, %1, and the following two-argument arg() fills %2 and %3
        // in one pass.
        const QString toolStart = R"({"type":"content_block_start","index":%1,"content_block":{"type":"tool_use","id":"%2","name":"%3","input":{}}})";
        const QString textStart = R"({"type":"content_block_start","index":0,"content_block":{"type":"text","text":""}})";
        // The index is fixed at 1 although the calls below start at 0 or 2. The fragments are
        // still collected, so assembly follows the currently open call and not the index in the
        // delta.
        const QString jsonDelta = R"({"type":"content_block_delta","index":1,"delta":{"type":"input_json_delta","partial_json":"%1"}})";
        const QString stop = R"({"type":"content_block_stop","index":0})";
        // The fragments split the member name itself: {"reg and ion": "full"} parse as neither
        // half alone, so parsing has to wait for the block's stop. The backslashes are JSON
        // escapes inside partial_json.
        QTest::newRow("anthropic split member")
            << "anthropic"
            << QStringList{toolStart.arg(0).arg("t1", "grab"), jsonDelta.arg(R"({\"reg)"),
                           jsonDelta.arg(R"(ion\": \"full\"})"), stop,
                           R"({"type":"message_delta","delta":{"stop_reason":"tool_use"},"usage":{"output_tokens":9}})",
                           R"({"type":"message_stop"})"}
            << "" << R"(t1:grab:{"region":"full"})" << "tool_use" << 0 << 9 << 1 << "";
        QTest::newRow("anthropic no arguments")
            << "anthropic" << QStringList{toolStart.arg(0).arg("t1", "list"), stop}
            << "" << "t1:list:{}" << "" << 0 << 0 << 0 << "";
        // Arguments have to be a JSON object. The array [1,2] is replaced by an empty object and
        // the call itself is kept.
        QTest::newRow("anthropic bad arguments")
            << "anthropic"
            << QStringList{toolStart.arg(0).arg("t1", "x"), jsonDelta.arg("[1,2]"), stop}
            << "" << "t1:x:{}" << "" << 0 << 0 << 0 << "";
        // The fragment with "late" arrives while a text block is open. It must reach neither t1,
        // which is finished, nor t2, which has not started.
        QTest::newRow("anthropic text block closes the call")
            << "anthropic"
            << QStringList{toolStart.arg(0).arg("t1", "a"), stop, textStart,
                           jsonDelta.arg(R"({\"late\":1})"), stop, toolStart.arg(2).arg("t2", "b"),
                           jsonDelta.arg(R"({\"n\":2})"), stop}
            << "" << R"(t1:a:{}|t2:b:{"n":2})" << "" << 0 << 0 << 0 << "";
        // The final usage repeats the input count and gives a running output total. The chunks
        // must therefore add up to 30 and 5, not to 60 and 6.
        QTest::newRow("anthropic usage counted once")
            << "anthropic"
            << QStringList{R"({"type":"message_start","message":{"usage":{"input_tokens":30,"output_tokens":1}}})",
                           R"({"type":"content_block_delta","index":0,"delta":{"type":"text_delta","text":"Hi"}})",
                           R"({"type":"message_delta","delta":{"stop_reason":"end_turn"},"usage":{"input_tokens":30,"output_tokens":5}})"}
            << "Hi" << "" << "end_turn" << 30 << 5 << 0 << "";
        // When the start event carries no counts, the final event supplies both, so input tokens
        // cannot be taken from the start alone.
        QTest::newRow("anthropic input only at the end")
            << "anthropic"
            << QStringList{R"({"type":"message_start","message":{"usage":{}}})",
                           R"({"type":"message_delta","delta":{},"usage":{"input_tokens":12,"output_tokens":4}})"}
            << "" << "" << "" << 12 << 4 << 0 << "";
        QTest::newRow("anthropic delta without usage")
            << "anthropic" << QStringList{R"({"type":"message_delta","delta":{"stop_reason":"max_tokens"}})"}
            << "" << "" << "max_tokens" << 0 << 0 << 0 << "";
        // Text deltas, also the ones the full parser must read or refuse.
        const QString textDelta = R"({"type":"content_block_delta","index":%1,"delta":{"type":"text_delta","text":"%2"}})";
        // Two events add no text because they are invalid JSON: the index 01 and the surplus
        // closing brace. The raw tab inside a string is accepted, and so is the event with its
        // members in another order.
        QTest::newRow("anthropic text deltas")
            << "anthropic"
            << QStringList{textDelta.arg("0", "plain 世界 "), textDelta.arg("12", R"(\"q\" \u4e16\n)"),
                           textDelta.arg("0", ""), textDelta.arg("01", "leading zero"),
                           textDelta.arg("0", "tab\there"), textDelta.arg("0", "extra") + "}",
                           R"({"index":0,"type":"content_block_delta","delta":{"text":"reordered","type":"text_delta"}})"}
            << "plain 世界 \"q\" 世\ntab\therereordered" << "" << "" << 0 << 0 << 0 << "";
        // A delta that begins with U+FEFF keeps it, as the JSON parser does.
        QTest::newRow("anthropic text delta with a leading byte-order mark")
            << "anthropic" << QStringList{textDelta.arg("0", QString(QChar(0xFEFF)) + "mark")}
            << QString(QChar(0xFEFF)) + "mark" << "" << "" << 0 << 0 << 0 << "";
        // A ping and a line that is not JSON are passed over without ending the replay. The error
        // event sets the error text and does not call done.
        QTest::newRow("anthropic error event")
            << "anthropic"
            << QStringList{R"({"type":"ping"})", "not json",
                           R"({"type":"error","error":{"type":"overloaded_error","message":"Overloaded"}})"}
            << "" << "" << "" << 0 << 0 << 0 << "Overloaded";

        const QString chatDelta = R"({"choices":[{"index":0,"delta":{"content":"%1"},"finish_reason":null}]})";
        QTest::newRow("chat done marker")
            << "chat" << QStringList{R"({"choices":[{"delta":{"role":"assistant","content":""},"finish_reason":null}]})",
                                     chatDelta.arg("a"), chatDelta.arg("b"), "[DONE]"}
            << "ab" << "" << "" << 0 << 0 << 1 << "";
        QTest::newRow("chat missing finish reason is not an end")
            << "chat" << QStringList{R"({"choices":[{"delta":{"content":"a"}}]})"}
            << "a" << "" << "" << 0 << 0 << 0 << "";
        // done runs twice here, once for the finish reason and once for the [DONE] marker, so a
        // receiver has to tolerate the second call. The reason "length" is translated to
        // "max_tokens".
        QTest::newRow("chat length")
            << "chat" << QStringList{R"({"choices":[{"delta":{"content":"a"},"finish_reason":"length"}]})", "[DONE]"}
            << "a" << "" << "max_tokens" << 0 << 0 << 2 << "";
        QTest::newRow("chat tool_calls is end_turn")
            << "chat" << QStringList{R"({"choices":[{"delta":{},"finish_reason":"tool_calls"}]})"}
            << "" << "" << "end_turn" << 0 << 0 << 1 << "";
        // The second choice is ignored completely: neither its text nor its "stop" has any effect,
        // so done stays at 0.
        QTest::newRow("chat first choice only")
            << "chat" << QStringList{R"({"choices":[{"delta":{"content":"one"},"finish_reason":null},{"delta":{"content":"two"},"finish_reason":"stop"}]})"}
            << "one" << "" << "" << 0 << 0 << 0 << "";
        // A failure reported inside the stream is the request's error text.
        QTest::newRow("chat error object")
            << "chat" << QStringList{R"({"error":{"message":"boom"}})"} << "" << "" << "" << 0 << 0 << 0 << "boom";

        // Text deltas of the Responses protocol, in the service's compact
        // form and in the forms only the full parser reads or refuses.
        const QString outDelta = R"({"type":"response.output_text.delta","sequence_number":%1,"item_id":"%2",)"
                                 R"("output_index":0,"content_index":0,"delta":"%3"%4})";
        // The event with sequence number 04 is invalid JSON and adds nothing. The "extra" event
        // does count here, because its addition is a well-formed member placed before the closing
        // brace.
        QTest::newRow("responses text deltas")
            << "responses"
            << QStringList{outDelta.arg("1", "msg_1", "plain 世界 ", R"(,"logprobs":[])"),
                           outDelta.arg("2", "msg_1", R"(\"q\" \u4e16\n)", ""),
                           outDelta.arg("3", "msg_1", "", ""), outDelta.arg("04", "msg_1", "leading zero", ""),
                           outDelta.arg("5", "msg_1", "tab\there", ""),
                           outDelta.arg("6", "msg_1", "extra", R"(,"obfuscation":"x")"),
                           outDelta.arg("7", "msg_é", "id not ascii ", ""),
                           outDelta.arg("8", "msg_1", QString(QChar(0xFEFF)) + "mark", ""),
                           R"({"delta":"reordered","type":"response.output_text.delta"})"}
            << "plain 世界 \"q\" 世\ntab\thereextraid not ascii " + QString(QChar(0xFEFF)) + "markreordered" << ""
            << "" << 0 << 0 << 0 << "";
        const QString added = R"({"type":"response.output_item.added","item":{"type":"function_call","call_id":"%1","name":"%2","arguments":""}})";
        const QString argDelta = R"({"type":"response.function_call_arguments.delta","delta":"%1"})";
        const QString itemDone = R"({"type":"response.output_item.done","item":{"type":"function_call","call_id":"%1","name":"%2","arguments":"%3"}})";
        // The closing item has empty id, name and arguments, so the values gathered from the
        // opening item and the deltas must survive. The stop reason becomes tool_use because a
        // call was assembled.
        QTest::newRow("responses deltas only")
            << "responses"
            << QStringList{added.arg("c1", "grab"), argDelta.arg(R"({\"a\":)"), argDelta.arg("1}"),
                           itemDone.arg("", "", ""),
                           R"({"type":"response.completed","response":{"usage":{"input_tokens":7,"output_tokens":3}}})"}
            << "" << R"(c1:grab:{"a":1})" << "tool_use" << 7 << 3 << 1 << "";
        // Non-empty values in the closing item replace the gathered ones: c1 becomes c9, grab
        // becomes grab2 and the argument 1 becomes 2. The second call gets no arguments from
        // either source and ends with an empty object.
        QTest::newRow("responses done arguments win")
            << "responses"
            << QStringList{added.arg("c1", "grab"), argDelta.arg(R"({\"a\":1})"),
                           itemDone.arg("c9", "grab2", R"({\"a\":2})"), added.arg("c2", "list"),
                           itemDone.arg("c2", "list", ""), R"({"type":"response.completed","response":{}})"}
            << "" << R"(c9:grab2:{"a":2}|c2:list:{})" << "tool_use" << 0 << 0 << 1 << "";
        // No closing item comes for c1, so the message item has to close it. The argument delta
        // after that belongs to no call and is dropped.
        QTest::newRow("responses message item closes the call")
            << "responses"
            << QStringList{added.arg("c1", "a"),
                           R"({"type":"response.output_item.added","item":{"type":"message"}})",
                           argDelta.arg(R"({\"x\":1})"),
                           R"({"type":"response.output_text.delta","delta":"hi"})",
                           R"({"type":"response.completed","response":{}})"}
            << "hi" << "c1:a:{}" << "tool_use" << 0 << 0 << 1 << "";
        QTest::newRow("responses incomplete")
            << "responses"
            << QStringList{R"({"type":"response.output_text.delta","delta":"x"})",
                           R"({"type":"response.incomplete","response":{"incomplete_details":{"reason":"max_output_tokens"}}})"}
            << "x" << "" << "max_tokens" << 0 << 0 << 1 << "";
        // An unrecognized reason leaves the stop reason empty, yet the stream still counts as
        // ended.
        QTest::newRow("responses incomplete other reason")
            << "responses" << QStringList{R"({"type":"response.incomplete","response":{"incomplete_details":{"reason":"content_filter"}}})"}
            << "" << "" << "" << 0 << 0 << 1 << "";
        // The message sits at the top level of this event, while the failed response below nests
        // it under response.error. Both end up in the same error field, without a done call.
        QTest::newRow("responses error event")
            << "responses" << QStringList{R"({"type":"error","code":"server_error","message":"overloaded"})"}
            << "" << "" << "" << 0 << 0 << 0 << "overloaded";
        QTest::newRow("responses failed")
            << "responses"
            << QStringList{R"({"type":"response.output_text.delta","delta":"x"})",
                           R"({"type":"response.failed","response":{"error":{"code":"server_error","message":"it broke"}}})"}
            << "x" << "" << "" << 0 << 0 << 0 << "it broke";
    }

    void events()
    {
        QFETCH(QString, adapter);
        QFETCH(QStringList, events);
        QFETCH(QString, text);
        QFETCH(QString, tools);
        QFETCH(QString, stop);
        QFETCH(int, inTokens);
        QFETCH(int, outTokens);
        QFETCH(int, done);
        QFETCH(QString, streamError);
        const Feed f = feed(*::adapter(adapter), events);
        QCOMPARE(f.text(), text);
        QCOMPARE(::tools(f.ctx), tools);
        QCOMPARE(f.ctx.stopReason, stop);
        // Usage may be spread over several chunks, each holding an increment, so the sums are
        // compared and not the last chunk.
        quint64 in = 0, out = 0;
        for (const AiChunk& c : f.chunks) {
            // The adapters report the end through the done callback alone and leave the chunk's
            // own flag unset.
            QVERIFY(!c.done);
            in += c.inputTokens;
            out += c.outputTokens;
        }
        QCOMPARE(in, quint64(inTokens));
        QCOMPARE(out, quint64(outTokens));
        QCOMPARE(f.done, done);
        QCOMPARE(f.ctx.streamError, streamError);
        // -1 means that no call is open any more. A new row therefore has to close each call it
        // starts, or it fails here even with the right text and tools.
        QCOMPARE(f.ctx.currentIndex, -1);
    }
};

// The class with Q_OBJECT lives in a .cpp file, so the moc output has to be included below, after
// the class definition. Without it the meta-object code is missing at link time.
TESSARY_TEST_MAIN(TestAiProviders)
#include "tst_aiproviders.moc"
