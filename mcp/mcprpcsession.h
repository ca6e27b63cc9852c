#pragma once

// One MCP session over JSON-RPC 2.0, one message per line, as tessary-mcp and
// the headless server of tessary both speak it: version negotiation, the
// housekeeping answered at once (initialize, ping, prompts, tool list),
// tool calls and resource requests run by a few workers beside it so that a
// ping or a cheap call is answered while a long one waits, cancellation of a
// running request, and JSON-RPC batches for the one version that has them.
// Request ids go back byte for byte as the client wrote them.
//
// Lines come from one reading thread; replies may leave in any order, each
// written whole by the writer under a lock.

#include "mcp/mcpbridgeclient.h"
#include "mcp/mcpbridgelines.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace tessary::mcprpc {

// JSON-RPC error codes we send.
inline constexpr int kParseError = -32700;
inline constexpr int kInvalidRequest = -32600;
inline constexpr int kMethodNotFound = -32601;
inline constexpr int kInvalidParams = -32602;
inline constexpr int kResourceError = -32002;

// Requests that may run at once; more wait their turn.
inline constexpr int kWorkers = 8;

QString resourceUnavailableText();

class RpcSession {
public:
    struct Hooks {
        // "tools/list", answered at once.
        std::function<QJsonArray()> tools;
        // "tools/call", on a worker; the result object. A cancelled call's
        // result is dropped, whatever it is.
        std::function<QJsonObject(const QString& name, const QJsonObject& arguments,
                                  const CancelToken& cancel)>
            toolCall;
        // "resources/list" and "resources/read" (the kind), on a worker: the
        // bridge's reply ("resources", "__error__"), or a tool error result
        // when the program could not be reached.
        std::function<QJsonObject(const QJsonObject& params, const QString& kind,
                                  const CancelToken& cancel)>
            resource;
        // The client's line for the log: "client=… v… · protocol=… ·
        // capabilities=[…]", on one line whatever the client sent.
        std::function<void(const QString& text)> logInitialize;
    };
    // Receives each reply as one line, "\n" included.
    using Writer = std::function<void(const QByteArray& line)>;

    RpcSession(Hooks hooks, Writer out, int workers = kWorkers);
    // Waits for what still runs.
    ~RpcSession();
    RpcSession(const RpcSession&) = delete;
    RpcSession& operator=(const RpcSession&) = delete;

    // One input line without its "\n"; from one thread only.
    void handleLine(const QByteArray& line);
    // Input bytes in the pieces they were read in, from one thread only:
    // each whole line is handled; a line longer than mcpproto::kMaxLineBytes
    // is answered with one error and skipped up to its "\n".
    void feed(const QByteArray& bytes);
    // The input ended: a last line without its "\n" is still handled; then
    // waits until idle.
    void finish();
    // Feeds what fd holds until its end, then finish().
    void run(int fd);
    // Returns once no request runs or waits.
    void waitIdle();

    // What the last "initialize" agreed on (empty before one).
    QString negotiatedVersion() const;

    // Where the answer to one message goes.
    struct Sink;

private:
    struct Job;
    class BatchSink;

    void handleMessage(const QJsonValue& message, const QByteArray& raw, const std::shared_ptr<Sink>& sink,
                       bool inBatch);
    void enqueue(std::shared_ptr<Job> job);
    void cancel(const QJsonValue& requestId);
    void workerLoop();
    QByteArray runJob(Job& job);
    void write(const QByteArray& line);

    Hooks m_hooks;
    Writer m_out;
    // The input's lines, cut as the bridge cuts its connections'.
    BridgeLineCutter m_input;
    const int m_workerCount;

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<std::shared_ptr<Job>> m_queue;
    std::vector<std::shared_ptr<Job>> m_running;
    std::vector<std::thread> m_workers;
    bool m_stopping = false;
    QString m_version;

    std::mutex m_writeMutex;
};

namespace detail {
// The raw text of the member `key` of a JSON object's text, as written;
// empty when it is absent or the text is no object.
QByteArray rawMember(const QByteArray& objectText, const QByteArray& key);
// The raw text of each element of a JSON array's text; empty when the text
// is no array.
QList<QByteArray> rawElements(const QByteArray& arrayText);
}  // namespace detail

}  // namespace tessary::mcprpc
