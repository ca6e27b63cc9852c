// The Anthropic Messages protocol with streaming.

#include "ai/aiprovider.h"
#include "ai/aiproviderutil.h"
#include "ai/endpointrules.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QStringDecoder>

#include <algorithm>
#include <cstring>
#include <optional>

namespace tessary {

namespace {

// Nearly every event of an answer is a text delta in the service's own
// compact form; those are read without building a JSON document. Anything
// else goes to the full parser, so the outcome is the same either way.
std::optional<QString> plainTextDelta(const QByteArray& data)
{
    // The calls consume the data from left to right and stop at the first mismatch, so their order
    // is the exact byte order of the event.
    // {"type":"content_block_delta","index":0,"delta":{"type":"text_delta","text":"Hi"}} yields
    // "Hi"; a space, another key order or an extra member yields nullopt and leaves the event to
    // the full parser.
    aiwire::CompactEvent e(data);
    QString text;
    if (e.literal(R"({"type":"content_block_delta","index":)") && e.integer() &&
        e.literal(R"(,"delta":{"type":"text_delta","text":")") && e.text(&text) && e.literal("}}") && e.atEnd())
        return text;
    return std::nullopt;
}

}  // namespace

QString AnthropicProvider::defaultEndpoint() const
{
    return QStringLiteral("https://api.anthropic.com/v1/messages");
}

// A blank address means the default endpoint; any other goes through joinChatEndpoint with this
// protocol's last path part, "messages".
QString AnthropicProvider::normalizeEndpoint(const QString& endpoint) const
{
    if (endpoint.trimmed().isEmpty())
        return defaultEndpoint();
    return aiprofile::joinChatEndpoint(endpoint, QStringLiteral("messages"));
}

// Without a key the x-api-key header is left out altogether, but the version header is still sent,
// since the Messages API requires it on requests.
void AnthropicProvider::applyAuthHeaders(QNetworkRequest& request, const QString& key) const
{
    if (!key.isEmpty())
        request.setRawHeader("x-api-key", key.toUtf8());
    request.setRawHeader("anthropic-version", "2023-06-01");
}

QByteArray AnthropicProvider::buildRequestBody(const AiRequest& request) const
{
    QJsonArray messages;
    for (const AiMessage& m : request.messages) {
        // Pictures are sent for user messages only. One attached to another role is ignored, and
        // if that message has no text either, it is skipped below.
        const bool withImage = m.role == AiMessage::User && !m.image.isNull();
        // The service refuses empty text blocks: one beside a picture is left
        // out, and a message with neither text nor picture is not sent at all.
        if (!withImage && m.text.isEmpty())
            continue;
        QJsonArray content;
        // The picture goes in before the text of the same message. The media type states PNG, so
        // it must stay in step with the encoding pixmapToBase64 produces.
        if (withImage) {
            content.append(QJsonObject{
                {"type", "image"},
                {"source", QJsonObject{{"type", "base64"},
                                       {"media_type", "image/png"},
                                       {"data", pixmapToBase64(m.image)}}}});
        }
        if (!m.text.isEmpty())
            content.append(QJsonObject{{"type", "text"}, {"text", m.text}});
        messages.append(QJsonObject{{"role", aiwire::roleName(m.role)}, {"content", content}});
    }
    // Raw history joins the same array after the plain messages, so its entries come later in the
    // conversation the model sees.
    aiwire::appendRawHistory(messages, request.rawHistory);

    // max_tokens is a required field of this protocol, so it is always set. parseSseFrame depends
    // on "stream", as it reads events and not one whole answer.
    QJsonObject body{
        {"model", aiwire::chooseModel(request, QStringLiteral("claude-sonnet-4-20250514"))},
        {"max_tokens", aiRequestMaxTokens(request)},
        {"stream", true},
        {"messages", messages},
    };
    // The system prompt is a top-level field here and not a message with its own role. Like the
    // tools, it is left out when empty.
    if (!request.system.isEmpty())
        body.insert("system", request.system);
    if (!request.tools.isEmpty())
        body.insert("tools", request.tools);
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

// Handles one event per call. The provider itself stays const: whatever must last from one event
// to the next, such as the open tool call, its partial JSON, the stop reason and any error, lives
// in the context, so each stream needs its own.
void AnthropicProvider::parseSseFrame(const QByteArray& data, AiSseParseContext& context,
                                      const ChunkFn& onChunk, const DoneFn& onDone) const
{
    // Takes the short way for plain text; an event handed on here must not reach the branches
    // below, or its text would be reported twice.
    if (aiwire::handOnText(plainTextDelta(data), context, onChunk))
        return;
    const std::optional<QJsonObject> event = aiwire::parseEvent(data);
    if (!event)
        return;
    const QString type = event->value(QLatin1String("type")).toString();
    static const QLatin1String kKinds[] = {
        QLatin1String("message_start"), QLatin1String("content_block_start"),
        QLatin1String("content_block_delta"), QLatin1String("content_block_stop"),
        QLatin1String("message_delta"), QLatin1String("message_stop"),
        QLatin1String("ping"), QLatin1String("error")};
    // Kinds without a branch below, such as ping, still count as proof that the service speaks
    // this protocol. An unknown type leaves the flag as it was.
    if (std::find(std::begin(kKinds), std::end(kKinds), type) != std::end(kKinds))
        context.sawProtocolEvent = true;
    if (type == QLatin1String("content_block_start")) {
        const QJsonObject block = event->value(QLatin1String("content_block")).toObject();
        if (block.value(QLatin1String("type")).toString() == QLatin1String("tool_use")) {
            // The call is recorded at once with empty input, which content_block_stop fills in.
            // currentIndex is its place in toolUses, not the index the event carries, so this
            // relies on one block ending before the next starts.
            context.toolUses.append(
                AiToolUse{block.value(QLatin1String("id")).toString(), block.value(QLatin1String("name")).toString(), {}});
            context.currentIndex = int(context.toolUses.size()) - 1;
            context.partialJson.clear();
        } else {
            // A text or other block closes the tool slot, so stray input_json_delta events are not
            // added to an earlier call.
            context.currentIndex = -1;
        }
    } else if (type == QLatin1String("content_block_delta")) {
        const QJsonObject delta = event->value(QLatin1String("delta")).toObject();
        const QString deltaType = delta.value(QLatin1String("type")).toString();
        if (deltaType == QLatin1String("text_delta")) {
            AiChunk chunk;
            chunk.text = delta.value(QLatin1String("text")).toString();
            if (onChunk)
                onChunk(chunk);
        } else if (deltaType == QLatin1String("input_json_delta") && context.currentIndex >= 0) {
            // The pieces are fragments and need not be valid JSON alone: {"a" followed by :1} only
            // parses once joined, so parsing waits for the block's end.
            context.partialJson += delta.value(QLatin1String("partial_json")).toString();
        }
    } else if (type == QLatin1String("content_block_stop")) {
        if (context.currentIndex >= 0 && context.currentIndex < context.toolUses.size()) {
            // A tool without arguments may send no fragments at all; "{}" stands in so that
            // parsing yields an empty object and not a failure.
            const QString text =
                context.partialJson.isEmpty() ? QStringLiteral("{}") : context.partialJson;
            // If parsing fails, the call stays in toolUses with its input still empty.
            if (const auto input =
                    aiwire::parseArguments(text, "tool_use input JSON parse failed:")) {
                context.toolUses[context.currentIndex].input = *input;
            }
            // Closing the slot makes a later stop event, such as that of a text block, do nothing
            // here.
            context.currentIndex = -1;
            context.partialJson.clear();
        }
    } else if (type == QLatin1String("message_start")) {
        // The input figure comes here; the closing delta repeats it on some
        // services and not on others, so only one of them counts.
        const QJsonObject usage = event->value(QLatin1String("message")).toObject().value(QLatin1String("usage")).toObject();
        const quint32 input = aiwire::tokenCount(usage.value(QLatin1String("input_tokens")));
        // A figure of 0 does not count as seen, so the closing delta may still supply it. With 25
        // here and 25 again at the end, 25 is reported once.
        if (input > 0) {
            context.inputTokensSeen = true;
            AiChunk chunk;
            chunk.inputTokens = input;
            if (onChunk)
                onChunk(chunk);
        }
    } else if (type == QLatin1String("message_delta")) {
        const QString stop = event->value(QLatin1String("delta")).toObject().value(QLatin1String("stop_reason")).toString();
        // An absent or null reason must not wipe out one that came earlier.
        if (!stop.isEmpty())
            context.stopReason = stop;
        const QJsonObject usage = event->value(QLatin1String("usage")).toObject();
        AiChunk chunk;
        if (!context.inputTokensSeen)
            chunk.inputTokens = aiwire::tokenCount(usage.value(QLatin1String("input_tokens")));
        chunk.outputTokens = aiwire::tokenCount(usage.value(QLatin1String("output_tokens")));
        if (onChunk)
            onChunk(chunk);
    } else if (type == QLatin1String("message_stop")) {
        // Completion is signalled here and not at message_delta, which still carries the stop
        // reason and the usage.
        if (onDone)
            onDone();
    } else if (type == QLatin1String("error")) {
        const QJsonObject error = event->value(QLatin1String("error")).toObject();
        QString message = error.value(QLatin1String("message")).toString();
        if (message.isEmpty())
            message = error.value(QLatin1String("type")).toString();
        if (message.isEmpty())
            message = QStringLiteral("error");
        // The error is only noted in the context; onDone is not called. The fallbacks from message
        // to type to "error" make sure the text is not empty, so a test for emptiness can tell
        // that an error came.
        context.streamError = message;
    }
}

}  // namespace tessary
