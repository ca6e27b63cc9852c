// The OpenAI Chat Completions protocol with streaming: text and pictures in,
// text deltas and the finish reason out.

#include "ai/aiprovider.h"
#include "ai/aiproviderutil.h"
#include "ai/endpointrules.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace tessary {

QString OpenAiChatProvider::defaultEndpoint() const
{
    return QStringLiteral("https://api.openai.com/v1/chat/completions");
}

QString OpenAiChatProvider::normalizeEndpoint(const QString& endpoint) const
{
    if (endpoint.trimmed().isEmpty())
        return defaultEndpoint();
    return aiprofile::joinChatEndpoint(endpoint, QStringLiteral("chat/completions"));
}

void OpenAiChatProvider::applyAuthHeaders(QNetworkRequest& request, const QString& key) const
{
    aiwire::setBearer(request, key);
}

QByteArray OpenAiChatProvider::buildRequestBody(const AiRequest& request) const
{
    QJsonArray messages;
    // This protocol takes the system text as the first message; an empty one is left out.
    if (!request.system.isEmpty())
        messages.append(QJsonObject{{"role", "system"}, {"content", request.system}});
    for (const AiMessage& m : request.messages) {
        // Content is a list of blocks even for text alone, so that a picture can be appended to
        // it. Pictures on messages of other roles are not sent.
        QJsonArray content{QJsonObject{{"type", "text"}, {"text", m.text}}};
        if (m.role == AiMessage::User && !m.image.isNull()) {
            content.append(QJsonObject{
                {"type", "image_url"},
                {"image_url",
                 QJsonObject{{"url", QStringLiteral("data:image/png;base64,") +
                                         pixmapToBase64(m.image)}}}});
        }
        messages.append(QJsonObject{{"role", aiwire::roleName(m.role)}, {"content", content}});
    }
    const QJsonObject body{
        {"model", aiwire::chooseModel(request, QStringLiteral("gpt-4o"))},
        {"stream", true},
        {"messages", messages},
    };
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

// Handles the data of one event and leaves in context what must outlast it: the protocol flag, the
// error and the stop reason. Either callback may be empty. onDone can run for the finish reason
// and again for "[DONE]".
void OpenAiChatProvider::parseSseFrame(const QByteArray& data, AiSseParseContext& context,
                                       const ChunkFn& onChunk, const DoneFn& onDone) const
{
    // The end mark is not JSON, so it has to be caught before parseEvent.
    if (data == "[DONE]") {
        context.sawProtocolEvent = true;
        if (onDone)
            onDone();
        return;
    }
    const std::optional<QJsonObject> event = aiwire::parseEvent(data);
    if (!event)
        return;
    const QJsonValue choicesValue = event->value(QLatin1String("choices"));
    if (choicesValue.isArray())
        context.sawProtocolEvent = true;
    // Services report a failure inside the stream as an error object in
    // place of the chunk.
    const QJsonValue error = event->value(QLatin1String("error"));
    // The message, then the type, then a fixed word: streamError is never set to an empty text.
    // onDone is not called on this path.
    if (!choicesValue.isArray() && error.isObject()) {
        QString message = error.toObject().value(QLatin1String("message")).toString();
        if (message.isEmpty())
            message = error.toObject().value(QLatin1String("type")).toString();
        context.streamError = message.isEmpty() ? QStringLiteral("error") : message;
        return;
    }
    const QJsonArray choices = choicesValue.toArray();
    // An empty list has still counted as a protocol event above; first() below needs at least one
    // element.
    if (choices.isEmpty())
        return;
    const QJsonObject choice = choices.first().toObject();
    const QString text = choice.value(QLatin1String("delta")).toObject().value(QLatin1String("content")).toString();
    // Text goes out before the finish reason is looked at, so an event that carries both loses
    // nothing.
    if (!text.isEmpty()) {
        AiChunk chunk;
        chunk.text = text;
        if (onChunk)
            onChunk(chunk);
    }
    // A choice ends only with a finish reason; the events before it carry
    // "finish_reason": null or leave it out.
    const QJsonValue finish = choice.value(QLatin1String("finish_reason"));
    if (finish.isUndefined() || finish.isNull())
        return;
    // "length" becomes "max_tokens" and every other reason "end_turn", the same words the
    // Responses provider stores.
    context.stopReason = finish.toString() == QLatin1String("length") ? QStringLiteral("max_tokens")
                                                                      : QStringLiteral("end_turn");
    if (onDone)
        onDone();
}

}  // namespace tessary
