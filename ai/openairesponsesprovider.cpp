// The OpenAI Responses protocol with streaming: tools, the tool rounds of the
// turn and an output limit in; text, function calls, usage and the end out.

#include "ai/aiprovider.h"
#include "ai/aiproviderutil.h"
#include "ai/endpointrules.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace tessary {

QString OpenAiResponsesProvider::defaultEndpoint() const
{
    return QStringLiteral("https://api.openai.com/v1/responses");
}

QString OpenAiResponsesProvider::normalizeEndpoint(const QString& endpoint) const
{
    QString base = endpoint.trimmed();
    if (base.isEmpty())
        return defaultEndpoint();
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    if (base.endsWith(QLatin1String("/responses")))
        return base;
    return aiprofile::joinApiPath(base, QStringLiteral("responses"));
}

void OpenAiResponsesProvider::applyAuthHeaders(QNetworkRequest& request, const QString& key) const
{
    aiwire::setBearer(request, key);
}

QByteArray OpenAiResponsesProvider::buildRequestBody(const AiRequest& request) const
{
    QJsonArray input;
    for (const AiMessage& m : request.messages) {
        const bool user = m.role == AiMessage::User;
        // The block type depends on who spoke: the protocol uses "input_text" for the user and
        // "output_text" for what the model wrote.
        QJsonArray content{QJsonObject{{"type", user ? "input_text" : "output_text"},
                                       {"text", m.text}}};
        if (user && !m.image.isNull()) {
            content.append(QJsonObject{
                {"type", "input_image"},
                {"image_url", QStringLiteral("data:image/png;base64,") + pixmapToBase64(m.image)}});
        }
        input.append(QJsonObject{
            {"type", "message"}, {"role", aiwire::roleName(m.role)}, {"content", content}});
    }
    // Added after the messages, so the tool rounds follow the conversation that led to them.
    aiwire::appendRawHistory(input, request.rawHistory);

    // With "store" off the service keeps nothing to refer back to, so each request carries its
    // whole input. Parallel calls are off, which suits parseSseFrame: it tracks one open call with
    // a single currentIndex and partialJson.
    QJsonObject body{
        {"model", aiwire::chooseModel(request, QStringLiteral("gpt-4o"))},
        {"input", input},
        {"stream", true},
        {"store", false},
        {"parallel_tool_calls", false},
        {"max_output_tokens", aiRequestMaxTokens(request)},
    };
    // The system text travels in a member of its own here, not as an input message as in Chat
    // Completions.
    if (!request.system.isEmpty())
        body.insert("instructions", request.system);
    if (!request.tools.isEmpty())
        body.insert("tools", request.tools);
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

namespace {

// Nearly every event of an answer is a text delta in the service's own
// compact form; those are read without building a JSON document. Anything
// else (other members, order, escapes) goes to the full parser, so the
// outcome is the same either way.
std::optional<QString> plainOutputTextDelta(const QByteArray& data)
{
    // The reads run left to right and must follow the member order of the event; the first
    // mismatch ends the chain. The text is returned only once atEnd holds, so a delta from a
    // half-matched event is discarded and read again by the full parser.
    aiwire::CompactEvent e(data);
    QString text;
    if (e.literal(R"({"type":"response.output_text.delta","sequence_number":)") && e.integer() &&
        e.literal(R"(,"item_id":")") && e.plainAscii() && e.literal(R"(,"output_index":)") && e.integer() &&
        e.literal(R"(,"content_index":)") && e.integer() && e.literal(R"(,"delta":")") && e.text(&text) &&
        (e.literal("}") || e.literal(R"(,"logprobs":[]})")) && e.atEnd())
        return text;
    return std::nullopt;
}

}  // namespace

// A tool call passes through three kinds of event: "added" opens an entry in toolUses and points
// currentIndex at it, argument deltas gather in partialJson, and "done" parses the arguments and
// closes the call. The "completed" event then looks at toolUses to choose the stop reason. The
// same context must therefore serve the whole stream, with events in their arriving order.
void OpenAiResponsesProvider::parseSseFrame(const QByteArray& data, AiSseParseContext& context,
                                            const ChunkFn& onChunk, const DoneFn& onDone) const
{
    // A plain text delta ends here; one in another form reaches the matching branch below with the
    // same result.
    if (aiwire::handOnText(plainOutputTextDelta(data), context, onChunk))
        return;
    const std::optional<QJsonObject> event = aiwire::parseEvent(data);
    if (!event)
        return;
    const QString type = event->value(QLatin1String("type")).toString();
    // Events of this family count even when no branch below handles them.
    if (type.startsWith(QLatin1String("response.")) || type == QLatin1String("error"))
        context.sawProtocolEvent = true;
    if (type == QLatin1String("response.output_text.delta")) {
        AiChunk chunk;
        chunk.text = event->value(QLatin1String("delta")).toString();
        if (onChunk)
            onChunk(chunk);
    } else if (type == QLatin1String("response.output_item.added")) {
        const QJsonObject item = event->value(QLatin1String("item")).toObject();
        if (item.value(QLatin1String("type")).toString() == QLatin1String("function_call")) {
            context.toolUses.append(
                AiToolUse{item.value(QLatin1String("call_id")).toString(), item.value(QLatin1String("name")).toString(), {}});
            context.currentIndex = int(context.toolUses.size()) - 1;
            // Text left from an earlier call would otherwise end up in front of this call's
            // arguments.
            context.partialJson.clear();
        } else {
            // With -1, argument deltas are ignored until the next function call opens.
            context.currentIndex = -1;
        }
    } else if (type == QLatin1String("response.function_call_arguments.delta")) {
        if (context.currentIndex >= 0)
            context.partialJson += event->value(QLatin1String("delta")).toString();
    } else if (type == QLatin1String("response.output_item.done")) {
        const QJsonObject item = event->value(QLatin1String("item")).toObject();
        if (item.value(QLatin1String("type")).toString() != QLatin1String("function_call")) {
            context.currentIndex = -1;
            return;
        }
        // The done item's complete arguments win over the collected deltas.
        QString text = item.value(QLatin1String("arguments")).toString();
        // Deltas such as {"a" and :1} have by now joined to {"a":1}. If those are empty too, the
        // call has no arguments and "{}" gives the parser a valid object.
        if (text.isEmpty())
            text = context.partialJson;
        if (text.isEmpty())
            text = QStringLiteral("{}");
        // A "done" without its "added" finds -1 here and is passed over.
        if (context.currentIndex >= 0 && context.currentIndex < context.toolUses.size()) {
            // If parsing fails, the entry stays in toolUses as the "added" event made it, and the
            // call is closed all the same.
            if (const auto args = aiwire::parseArguments(
                    text, "Responses function_call arguments parse failed:")) {
                AiToolUse& use = context.toolUses[context.currentIndex];
                use.input = *args;
                const QString callId = item.value(QLatin1String("call_id")).toString();
                const QString name = item.value(QLatin1String("name")).toString();
                // The done item may replace the id and name from the "added" event, but an empty
                // value must not erase them.
                if (!callId.isEmpty())
                    use.id = callId;
                if (!name.isEmpty())
                    use.name = name;
            }
            context.currentIndex = -1;
            context.partialJson.clear();
        }
    } else if (type == QLatin1String("response.completed")) {
        // The event itself is not asked why the answer ended: one collected call is enough for
        // "tool_use", none gives "end_turn".
        context.stopReason = context.toolUses.isEmpty() ? QStringLiteral("end_turn")
                                                        : QStringLiteral("tool_use");
        const QJsonObject usage = event->value(QLatin1String("response")).toObject().value(QLatin1String("usage")).toObject();
        // This chunk carries only token counts, no text. It goes out before onDone so that the
        // usage is known when the turn ends.
        AiChunk chunk;
        chunk.inputTokens = aiwire::tokenCount(usage.value(QLatin1String("input_tokens")));
        chunk.outputTokens = aiwire::tokenCount(usage.value(QLatin1String("output_tokens")));
        if (onChunk)
            onChunk(chunk);
        if (onDone)
            onDone();
    } else if (type == QLatin1String("response.incomplete")) {
        const QJsonObject response = event->value(QLatin1String("response")).toObject();
        // Only the output limit sets a stop reason here; for another reason the field keeps its
        // earlier value. onDone runs in both cases, since the answer is over though cut short.
        if (response.value(QLatin1String("incomplete_details")).toObject().value(QLatin1String("reason")).toString() ==
            QLatin1String("max_output_tokens")) {
            context.stopReason = QStringLiteral("max_tokens");
        }
        if (onDone)
            onDone();
    } else if (type == QLatin1String("response.failed")) {
        // A failure, not an end: no final chunk, the service's message in the text.
        const QJsonObject response = event->value(QLatin1String("response")).toObject();
        // Here the error sits inside the response object. Message, code and a fixed text are tried
        // in turn, so streamError never ends up empty.
        const QJsonObject error = response.value(QLatin1String("error")).toObject();
        QString message = error.value(QLatin1String("message")).toString();
        if (message.isEmpty())
            message = error.value(QLatin1String("code")).toString();
        if (message.isEmpty())
            message = QStringLiteral("response.failed");
        context.streamError = message;
    } else if (type == QLatin1String("error")) {
        // A failure of the stream itself, outside any response.
        QString message = event->value(QLatin1String("message")).toString();
        // This event has message and code at its top level, unlike "response.failed".
        if (message.isEmpty())
            message = event->value(QLatin1String("code")).toString();
        context.streamError = message.isEmpty() ? QStringLiteral("error") : message;
    }
}

}  // namespace tessary
