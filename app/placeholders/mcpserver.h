#pragma once
// Stand-in until the MCP server exists: reads standard input to its end on a
// thread of its own and then ends the event loop, answering nothing.

#include "core/singleton.h"

#include <QObject>
#include <QThread>

namespace tessary {

class McpServer : public QObject, public Singleton<McpServer> {
    Q_OBJECT
public:
    ~McpServer() override;
    void start();
    void stop();

private:
    QThread* m_reader = nullptr;
};

}  // namespace tessary
