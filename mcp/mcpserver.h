#pragma once

// tessary itself as an MCP server over standard input and output ("--mcp",
// "--mcp-server"): JSON-RPC 2.0, one message per line. It answers initialize,
// ping, the prompts, the tool list and the shot resources itself and forwards
// every tools/call over the bridge to the running tray program, starting that
// first when it is absent and the user allows it. A reader thread only reads
// and parses; the GUI thread handles every request and alone writes stdout.

#include "core/singleton.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QString>

#include <atomic>
#include <thread>

namespace tessary {

class McpServer : public QObject, public Singleton<McpServer> {
    Q_OBJECT
public:
    McpServer();
    ~McpServer() override;

    void start();
    // Never waits for the reader: it may sit in a blocking read.
    void stop();

    // Where replies go; standard output unless a test hands a writer.
    using Writer = void (*)(const QByteArray& line);
    static void setWriterForTests(Writer writer);

public Q_SLOTS:
    void handleRequest(const QJsonDocument& doc);

Q_SIGNALS:
    void requestReceived(const QJsonDocument& doc);
    // A line that did not parse (the parser's text) or was too long.
    void lineRejected(int code, const QString& message);

private:
    void sendResponse(const QJsonValue& id, const QJsonObject& result);
    void sendError(const QJsonValue& id, int code, const QString& message);
    void handleInitialize(const QJsonObject& request);
    void handleToolsList(const QJsonObject& request);
    void handleToolsCall(const QJsonObject& request);
    void handlePromptsList(const QJsonObject& request);
    void handlePromptsGet(const QJsonObject& request);
    void handleResources(const QJsonObject& request, const QString& kind);
    void readLoop();

    std::thread m_reader;
    std::atomic_bool m_running{false};
    QJsonObject m_clientCapabilities;
    QJsonObject m_clientInfo;
};

}  // namespace tessary
