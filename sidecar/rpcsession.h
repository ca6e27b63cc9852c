#pragma once

// The sidecar's JSON-RPC side: one request line in, at most one reply line
// out, answered in order. Housekeeping is answered here; tool calls and
// resource requests go to the running program through the hooks.

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <functional>
#include <optional>

namespace tessary::sidecar {

// JSON-RPC error codes we send.
inline constexpr int kParseError = -32700;
inline constexpr int kInvalidRequest = -32600;
inline constexpr int kMethodNotFound = -32601;
inline constexpr int kInvalidParams = -32602;
inline constexpr int kResourceError = -32002;

QString resourceUnavailableText();

class RpcSession {
public:
    struct Hooks {
        // "tools/call": default forwardToolCall.
        std::function<QJsonObject(const QString& name, const QJsonObject& arguments)> toolCall;
        // Resource requests: default forwardToGuiBridge with an empty name.
        std::function<QJsonObject(const QJsonObject& params, const QString& kind)> resource;
        // "tools/list": default the data folder's catalogue, read each time.
        std::function<QJsonArray()> tools;
    };
    static Hooks realHooks();

    // `out` receives each reply as one line, "\n" included.
    RpcSession(Hooks hooks, std::function<void(const QByteArray&)> out);

    // Handles one input line (without its "\n"); writes at most one reply.
    void handleLine(const QByteArray& line);

    void writeLine(const QJsonObject& object);
    // An absent id (a notification) leaves the member out.
    void sendResult(const std::optional<QJsonValue>& id, const QJsonObject& result);
    void sendError(const std::optional<QJsonValue>& id, int code, const QString& message);

private:
    void handleRequest(const QString& method, const std::optional<QJsonValue>& id,
                       const QJsonObject& params);

    Hooks m_hooks;
    std::function<void(const QByteArray&)> m_out;
};

}  // namespace tessary::sidecar
