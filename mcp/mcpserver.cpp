#include "mcp/mcpserver.h"

#include "core/logging.h"
#include "mcp/mcpforward.h"
#include "mcp/mcpprotocol.h"
#include "mcp/mcprpcsession.h"
#include "mcp/mcptooldispatcher.h"
#include "mcp/shotresources.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QProcess>

#include <cerrno>
#include <unistd.h>

namespace tessary {

namespace {

McpServer::Writer g_writer = nullptr;

void writeStdout(const QByteArray& line)
{
    // One message at a time, written whole even when stdout is a pipe.
    const char* p = line.constData();
    qsizetype left = line.size();
    while (left > 0) {
        const ssize_t n = ::write(STDOUT_FILENO, p, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        p += n;
        left -= n;
    }
}

// Read anew each time: the user may flip it on the MCP page while we run.
// The same reader and default as the gates (an unreadable file: off).
bool autoLaunchAllowed()
{
    QCoreApplication* app = QCoreApplication::instance();
    bool allowed = false;
    if (!app)
        return false;
    QMetaObject::invokeMethod(
        app,
        [&] {
            allowed = McpToolDispatcher::configFileTrustworthy()
                      && McpToolDispatcher::readConfigBool(
                          "ai/mcpAutoLaunchGui",
                          McpToolDispatcher::configDefault("ai/mcpAutoLaunchGui") == QLatin1String("true"));
        },
        Qt::BlockingQueuedConnection);
    return allowed;
}

void launchTray()
{
    QProcess process;
    process.setProgram(QCoreApplication::applicationFilePath());
    process.setArguments({QStringLiteral("--ensure-running")});
    // This process may run on the offscreen platform (no display named); a
    // tray program there would be invisible, so it picks its own platform.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (env.value(QStringLiteral("QT_QPA_PLATFORM")) == QLatin1String("offscreen"))
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    process.setProcessEnvironment(env);
    // The tray must not hold the MCP client's pipes: the client waits for
    // them to close when we exit.
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.startDetached();
}

// The headless server's choices: it starts the tray program when it is
// absent and the user allows it, and answers a yield refusal as it came.
mcprpc::Forwarding forwarding(const QJsonArray& tools)
{
    mcprpc::Forwarding how;
    how.catalogue = [tools] { return tools; };
    how.mayLaunch = &autoLaunchAllowed;
    how.launch = &launchTray;
    return how;
}

// The shot resources live in this process's history, on the GUI thread.
QJsonObject serveResource(const QJsonObject& params, const QString& kind)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return mcpproto::makeError(mcprpc::resourceUnavailableText());
    shotresources::Pending pending;
    QMetaObject::invokeMethod(
        app, [&] { pending = shotresources::startRequest(kind, params); }, Qt::BlockingQueuedConnection);
    // The shot's picture is read here, beside the GUI thread.
    return shotresources::finishRead(pending);
}

}  // namespace

McpServer::McpServer() = default;

McpServer::~McpServer()
{
    stop();
}

void McpServer::setWriterForTests(Writer writer) { g_writer = writer; }

void McpServer::start()
{
    if (m_running.exchange(true))
        return;
    McpToolDispatcher::instance().registerBuiltinTools();
    m_tools = McpToolDispatcher::instance().toolsList();
    const QJsonArray tools = m_tools;
    mcprpc::RpcSession::Hooks hooks;
    hooks.tools = [tools] { return tools; };
    hooks.toolCall = [how = forwarding(tools)](const QString& name, const QJsonObject& arguments,
                                               const mcprpc::CancelToken& cancel) {
        qCInfo(txService).noquote() << "MCP · tools/call (forward → GUI bridge) ·" << name;
        return mcprpc::forwardToolCall(name, arguments, how, &cancel);
    };
    hooks.resource = [](const QJsonObject& params, const QString& kind, const mcprpc::CancelToken&) {
        return serveResource(params, kind);
    };
    hooks.logInitialize = [](const QString& text) { qCInfo(txService).noquote() << "MCP ·" << text; };
    m_session = std::make_shared<mcprpc::RpcSession>(std::move(hooks), [](const QByteArray& line) {
        (g_writer ? g_writer : writeStdout)(line);
    });
    m_reader = std::thread([this, session = m_session] {
        session->run(STDIN_FILENO);
        m_running = false;
        if (QCoreApplication* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(app, &QCoreApplication::quit, Qt::QueuedConnection);
    });
}

void McpServer::stop()
{
    m_running = false;
    if (m_reader.joinable())
        m_reader.detach();
}

}  // namespace tessary
