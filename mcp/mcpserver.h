#pragma once

// tessary itself as an MCP server over standard input and output ("--mcp",
// "--mcp-server"), speaking the same session as tessary-mcp (mcprpcsession).
// It answers initialize, ping, the prompts and the tool list itself, serves
// the shot resources from this process's history on the GUI thread, and
// forwards every tools/call over the bridge to the running tray program,
// starting that first when it is absent and the user allows it. A reader
// thread reads standard input; requests that wait run beside it.

#include "core/singleton.h"

#include <QByteArray>
#include <QJsonArray>
#include <QObject>

#include <atomic>
#include <memory>
#include <thread>

namespace tessary {

namespace mcprpc {
class RpcSession;
}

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

private:
    std::thread m_reader;
    std::atomic_bool m_running{false};
    // The catalogue, taken on the GUI thread at start: the registry does not
    // change afterwards, and the reader answers tools/list from it.
    QJsonArray m_tools;
    std::shared_ptr<mcprpc::RpcSession> m_session;
};

}  // namespace tessary
