/*
 * Turns a line of input into a JSON-RPC reply. handleLine parses it and rejects malformed input,
 * handleRequest picks the answer by method name, and sendResult or sendError builds the reply that
 * writeLine passes to the output function. The hooks are called synchronously, so a slow one holds
 * up the next line. Apart from the hooks and the output function nothing is kept between lines, so
 * no method depends on an earlier initialize.
 */
#include "sidecar/rpcsession.h"

#include "core/logging.h"
#include "mcp/mcpprotocol.h"
#include "sidecar/bridgeclient.h"
#include "sidecar/catalogue.h"

#include <QJsonDocument>
#include <QStringList>

namespace tessary::sidecar {

namespace {

// Client-supplied text in our one log line stays on that line.
QString oneLine(const QString& text)
{
    QString s = text;
    for (QChar& c : s) {
        // Line feeds, tabs and escapes are in this category: "a\nb" becomes "a b", the length
        // unchanged.
        if (c.category() == QChar::Other_Control)
            c = QLatin1Char(' ');
    }
    return s;
}

void logInitialize(const QJsonObject& params)
{
    const QJsonObject client = params.value(QStringLiteral("clientInfo")).toObject();
    const QString protocol = params.value(QStringLiteral("protocolVersion")).toString();
    const QStringList caps = params.value(QStringLiteral("capabilities")).toObject().keys();
    // The four-argument arg fills its places in one pass, so a "%2" inside a client's name is not
    // taken for a place.
    qCInfo(txCore).noquote()
        << QStringLiteral("MCP sidecar · client=%1 v%2 · protocol=%3 · capabilities=[%4]")
               .arg(oneLine(client.value(QStringLiteral("name")).toString(QStringLiteral("(unknown)"))),
                    oneLine(client.value(QStringLiteral("version")).toString(QStringLiteral("?"))),
                    protocol.isEmpty() ? QStringLiteral("(none)") : oneLine(protocol),
                    oneLine(caps.join(QStringLiteral(", "))));
}

}  // namespace

QString resourceUnavailableText()
{
    return QStringLiteral("Cannot read resource — Tessary 主程序未运行或无响应");
}

RpcSession::Hooks RpcSession::realHooks()
{
    Hooks h;
    h.toolCall = [](const QString& name, const QJsonObject& arguments) {
        return forwardToolCall(name, arguments);
    };
    h.resource = [](const QJsonObject& params, const QString& kind) {
        return forwardToGuiBridge(QString(), params, kind);
    };
    h.tools = [] { return readCatalogueTools(cataloguePath()); };
    return h;
}

// Neither the three hooks nor the output function is tested before it is called, and an empty
// std::function throws, so the caller must set them.
RpcSession::RpcSession(Hooks hooks, std::function<void(const QByteArray&)> out)
    : m_hooks(std::move(hooks)), m_out(std::move(out))
{
}

void RpcSession::writeLine(const QJsonObject& object)
{
    // Compact JSON has no line breaks of its own and one inside a string is written as an escape,
    // so the added "\n" is the only one and ends the message.
    m_out(QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n');
}

void RpcSession::sendResult(const std::optional<QJsonValue>& id, const QJsonObject& result)
{
    QJsonObject reply{{QStringLiteral("jsonrpc"), QStringLiteral("2.0")},
                      {QStringLiteral("result"), result}};
    // A present id is echoed with its own JSON type, null included; the replies to malformed input
    // rely on that.
    if (id)
        reply.insert(QStringLiteral("id"), *id);
    writeLine(reply);
}

void RpcSession::sendError(const std::optional<QJsonValue>& id, int code, const QString& message)
{
    QJsonObject reply{{QStringLiteral("jsonrpc"), QStringLiteral("2.0")},
                      {QStringLiteral("error"),
                       QJsonObject{{QStringLiteral("code"), code}, {QStringLiteral("message"), message}}}};
    if (id)
        reply.insert(QStringLiteral("id"), *id);
    writeLine(reply);
}

void RpcSession::handleLine(const QByteArray& rawLine)
{
    // Trimming also takes off a "\r" before the line end. A blank line gets no reply, not a parse
    // error.
    const QByteArray line = rawLine.trimmed();
    if (line.isEmpty())
        return;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(line, &error);
    if (error.error != QJsonParseError::NoError) {
        // A lone number, string or literal is JSON too, only not a request;
        // the document type cannot hold one, so wrap it to tell the two apart.
        QJsonParseError wrapped;
        // Example: 42 fails as a document but [42] parses, so the reply is Invalid Request; {"a":
        // fails both ways and gives Parse error. No id could be read in either case, so the reply
        // carries null.
        QJsonDocument::fromJson('[' + line + ']', &wrapped);
        if (wrapped.error == QJsonParseError::NoError)
            sendError(QJsonValue(QJsonValue::Null), kInvalidRequest, QStringLiteral("Invalid Request"));
        else
            sendError(QJsonValue(QJsonValue::Null), kParseError, QStringLiteral("Parse error"));
        return;
    }
    if (!doc.isObject()) {
        // Batches are not part of what MCP clients send us.
        sendError(QJsonValue(QJsonValue::Null), kInvalidRequest, QStringLiteral("Invalid Request"));
        return;
    }
    const QJsonObject message = doc.object();
    std::optional<QJsonValue> id;
    // Presence is tested, not the value: a message with "id": null still counts as having an id,
    // one without the member is a notification.
    if (message.contains(QStringLiteral("id")))
        id = message.value(QStringLiteral("id"));
    // Missing or wrongly typed members read as an empty string or object, so a message with an id
    // but no method ends as Method not found.
    const QString method = message.value(QStringLiteral("method")).toString();
    const QJsonObject params = message.value(QStringLiteral("params")).toObject();
    handleRequest(method, id, params);
}

void RpcSession::handleRequest(const QString& method, const std::optional<QJsonValue>& id,
                               const QJsonObject& params)
{
    // A notification is never answered, whatever its method; it is still
    // carried out, as JSON-RPC asks.
    const bool answer = id.has_value();
    auto result = [&](const QJsonObject& r) {
        if (answer)
            sendResult(id, r);
    };
    auto fail = [&](int code, const QString& text) {
        if (answer)
            sendError(id, code, text);
    };

    if (method == QLatin1String("initialize")) {
        logInitialize(params);
        result(mcpproto::initializeResult(params.value(QStringLiteral("protocolVersion")).toString()));
    } else if (method == QLatin1String("notifications/initialized")) {
        return;
    } else if (method == QLatin1String("ping")) {
        result(QJsonObject());
    } else if (method == QLatin1String("tools/list")) {
        result(QJsonObject{{QStringLiteral("tools"), m_hooks.tools()}});
    } else if (method == QLatin1String("tools/call")) {
        result(m_hooks.toolCall(params.value(QStringLiteral("name")).toString(),
                                params.value(QStringLiteral("arguments")).toObject()));
    } else if (method == QLatin1String("resources/list")) {
        const QJsonObject reply = m_hooks.resource(params, QStringLiteral("resources/list"));
        // A reply without "resources", an error included, becomes an empty list, so the client
        // sees no failure here; resources/read does report errors.
        if (reply.contains(QStringLiteral("resources")))
            result(reply);
        else
            result(QJsonObject{{QStringLiteral("resources"), QJsonArray()}});
    } else if (method == QLatin1String("resources/read")) {
        const QJsonObject reply = m_hooks.resource(params, QStringLiteral("resources/read"));
        // Errors come in two shapes: "__error__" brings its own text and is tested first, so that
        // text wins; "isError" is answered with the fixed one.
        if (reply.contains(QStringLiteral("__error__")))
            fail(kResourceError, reply.value(QStringLiteral("__error__")).toString());
        else if (reply.contains(QStringLiteral("isError")))
            fail(kResourceError, resourceUnavailableText());
        else
            result(reply);
    } else if (method == QLatin1String("prompts/list")) {
        result(QJsonObject{{QStringLiteral("prompts"), mcpproto::promptsList()}});
    } else if (method == QLatin1String("prompts/get")) {
        const QString name = params.value(QStringLiteral("name")).toString();
        bool found = false;
        const QJsonObject prompt =
            mcpproto::promptGet(name, params.value(QStringLiteral("arguments")).toObject(), &found);
        // The flag decides, not the returned object, so an unknown name is told apart from a
        // prompt with little in it.
        if (found)
            result(prompt);
        else
            fail(kInvalidParams, QStringLiteral("Unknown prompt: ") + name);
    } else if (id && !id->isNull()) {
        sendError(id, kMethodNotFound, QStringLiteral("Method not found: ") + method);
    }
}

}  // namespace tessary::sidecar
