#include "mcp/mcpserver.h"

#include "core/application.h"
#include "core/logging.h"
#include "mcp/mcpbridgeclient.h"
#include "mcp/mcpprotocol.h"
#include "mcp/mcprpcsession.h"
#include "mcp/mcptooldispatcher.h"
#include "mcp/shotresources.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMetaObject>
#include <QProcess>
#include <QSettings>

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

QString needGuiText()
{
    return QStringLiteral(
        "[need_gui] Tessary 主程序未运行 —— 请先打开 Tessary(它会常驻托盘),再重试此操作。"
        "(如需 AI 调用时自动拉起,可在 控制中心 · MCP 接入 勾选\"GUI 未运行时自动拉起\")");
}

// Read anew each time: the user may flip it on the MCP page while we run.
bool autoLaunchAllowed()
{
    const QSettings ini(Application::dataPath() + QStringLiteral("/config.ini"), QSettings::IniFormat);
    return ini.value(QStringLiteral("ai/mcpAutoLaunchGui"), true).toBool();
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

QJsonObject schemaOf(const QJsonArray& tools, const QString& tool)
{
    for (const QJsonValue& v : tools) {
        const QJsonObject t = v.toObject();
        if (t.value(QStringLiteral("name")).toString() == tool)
            return t.value(QStringLiteral("inputSchema")).toObject();
    }
    return {};
}

// One tools/call over the bridge, launching the tray program first when it
// is absent and allowed; runs on a worker of the session.
QJsonObject forwardToolCall(const QString& name, const QJsonObject& arguments, const QJsonArray& tools,
                            const mcprpc::CancelToken& cancel)
{
    qCInfo(txService).noquote() << "MCP · tools/call (forward → GUI bridge) ·" << name;
    const QByteArray line = mcprpc::bridgeRequestLine(name, arguments, QString());
    const int waitMs = mcpproto::replyWaitMs(arguments, schemaOf(tools, name));
    mcprpc::BridgeCall call = mcprpc::callBridge(line, waitMs, &cancel);
    if (call.status == mcprpc::BridgeCall::NoBridge) {
        if (!autoLaunchAllowed())
            return mcpproto::makeError(needGuiText());
        qCInfo(txService).noquote() << "MCP · bridge 未连上,mcpAutoLaunchGui=on → 静默拉起 GUI 主实例…";
        launchTray();
        QElapsedTimer since;
        since.start();
        while (call.status == mcprpc::BridgeCall::NoBridge) {
            if (!cancel.sleepFor(300))
                break;
            call = mcprpc::callBridge(line, waitMs, &cancel);
            if (call.status == mcprpc::BridgeCall::NoBridge && since.elapsed() > 11999)
                return mcpproto::makeError(needGuiText());
        }
    }
    switch (call.status) {
    case mcprpc::BridgeCall::Replied:
        return call.reply;
    case mcprpc::BridgeCall::Timeout:
        return mcpproto::makeError(mcprpc::timeoutText());
    case mcprpc::BridgeCall::BadReply:
        qCWarning(txService) << "MCP · the bridge's reply does not parse";
        return mcpproto::makeError(mcprpc::badReplyText());
    case mcprpc::BridgeCall::NoBridge:
    case mcprpc::BridgeCall::Cancelled:
        break;
    }
    // Cancelled: the session sends nothing for it.
    return mcpproto::makeError(needGuiText());
}

// The shot resources live in this process's history, on the GUI thread.
QJsonObject serveResource(const QJsonObject& params, const QString& kind)
{
    QJsonObject answer;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return mcpproto::makeError(mcprpc::resourceUnavailableText());
    QMetaObject::invokeMethod(
        app, [&] { answer = shotresources::serveRequest(kind, params); }, Qt::BlockingQueuedConnection);
    return answer;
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
    hooks.toolCall = [tools](const QString& name, const QJsonObject& arguments, const mcprpc::CancelToken& cancel) {
        return forwardToolCall(name, arguments, tools, cancel);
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
