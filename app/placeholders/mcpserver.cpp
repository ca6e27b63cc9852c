#include "app/placeholders/mcpserver.h"

#include "core/logging.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <cstdio>

namespace tessary {

McpServer::~McpServer() { stop(); }

void McpServer::start()
{
    if (m_reader)
        return;
    qCInfo(txService) << "placeholder · McpServer::start (no tools are served yet)";
    m_reader = QThread::create([] {
        char buffer[4096];
        while (std::fgets(buffer, sizeof buffer, stdin)) {
        }
        if (QCoreApplication* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(app, &QCoreApplication::quit, Qt::QueuedConnection);
    });
    m_reader->start();
}

void McpServer::stop()
{
    // The reader may sit in a blocking read: never delete it while it runs.
    if (m_reader && m_reader->isFinished())
        delete m_reader;
    m_reader = nullptr;
}

}  // namespace tessary
