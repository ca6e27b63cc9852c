#include "mcp/mcpserver.h"

#include "core/application.h"
#include "core/logging.h"
#include "core/usersocket.h"
#include "mcp/mcpprotocol.h"
#include "mcp/mcptooldispatcher.h"
#include "mcp/shotresources.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QLocalSocket>
#include <QMetaObject>
#include <QProcess>
#include <QSettings>
#include <QThread>

#include <memory>

#include <cerrno>
#include <cstdio>
#include <unistd.h>

namespace tessary {

namespace {

McpServer::Writer g_writer = nullptr;

void writeStdout(const QByteArray& line)
{
    // One write per message keeps lines whole even when stdout is a pipe.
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

// A connection to the bridge within 300 ms whose other end runs as this
// user; null otherwise.
std::unique_ptr<QLocalSocket> connectBridge()
{
    QString why;
    const QString path = mcpproto::socketName(&why);
    if (path.isEmpty()) {
        qCWarning(txService).noquote() << "MCP · no private folder for the bridge socket ·" << why;
        return nullptr;
    }
    auto socket = std::make_unique<QLocalSocket>();
    socket->connectToServer(path, QIODevice::ReadWrite);
    if (!socket->waitForConnected(mcpproto::kConnectMs))
        return nullptr;
    if (!usersocket::peerIsSameUser(socket->socketDescriptor())) {
        qCWarning(txService) << "MCP · the bridge socket is held by another user · not used";
        socket->abort();
        return nullptr;
    }
    return socket;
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

QJsonObject schemaOf(const QString& tool)
{
    for (const QJsonValue& v : McpToolDispatcher::instance().toolsList()) {
        const QJsonObject t = v.toObject();
        if (t.value(QStringLiteral("name")).toString() == tool)
            return t.value(QStringLiteral("inputSchema")).toObject();
    }
    return {};
}

bool hasId(const QJsonObject& request)
{
    const QJsonValue id = request.value(QStringLiteral("id"));
    return !id.isUndefined() && !id.isNull();
}

}  // namespace

McpServer::McpServer() = default;

McpServer::~McpServer() { stop(); }

void McpServer::setWriterForTests(Writer writer) { g_writer = writer; }

void McpServer::start()
{
    if (m_running.exchange(true))
        return;
    McpToolDispatcher::instance().registerBuiltinTools();
    connect(this, &McpServer::requestReceived, this, &McpServer::handleRequest, Qt::QueuedConnection);
    connect(this, &McpServer::lineRejected, this,
            [this](int code, const QString& message) { sendError(QJsonValue::Null, code, message); },
            Qt::QueuedConnection);
    m_reader = std::thread([this] { readLoop(); });
}

void McpServer::stop()
{
    m_running = false;
    if (m_reader.joinable())
        m_reader.detach();
}

void McpServer::readLoop()
{
    QByteArray buffer;
    bool skipping = false;
    char chunk[65536];
    auto handleLine = [this](QByteArray line) {
        line = line.trimmed();
        if (line.isEmpty())
            return;
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(line, &error);
        if (error.error != QJsonParseError::NoError) {
            qCWarning(txService).noquote() << "MCP · invalid JSON line:" << error.errorString();
            Q_EMIT lineRejected(-32700, QStringLiteral("Parse error: %1").arg(error.errorString()));
            return;
        }
        Q_EMIT requestReceived(doc);
    };
    while (m_running) {
        const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        buffer.append(chunk, n);
        for (;;) {
            const qsizetype lf = buffer.indexOf('\n');
            if (skipping) {
                if (lf < 0) {
                    buffer.clear();
                    break;
                }
                buffer.remove(0, lf + 1);
                skipping = false;
                continue;
            }
            if (lf < 0) {
                if (buffer.size() > mcpproto::kMaxLineBytes) {
                    qCWarning(txService) << "MCP · a line over" << mcpproto::kMaxLineBytes << "bytes · skipped";
                    Q_EMIT lineRejected(-32600, QStringLiteral("Invalid Request: line too long"));
                    buffer.clear();
                    skipping = true;
                }
                break;
            }
            const QByteArray line = buffer.left(lf);
            buffer.remove(0, lf + 1);
            handleLine(line);
        }
    }
    // A last line without its line feed still counts.
    if (!skipping && !buffer.isEmpty())
        handleLine(buffer);
    m_running = false;
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, &QCoreApplication::quit, Qt::QueuedConnection);
}

void McpServer::sendResponse(const QJsonValue& id, const QJsonObject& result)
{
    QJsonObject message{{QStringLiteral("jsonrpc"), QStringLiteral("2.0")}, {QStringLiteral("result"), result}};
    if (!id.isUndefined())
        message.insert(QStringLiteral("id"), id);
    const QByteArray line = QJsonDocument(message).toJson(QJsonDocument::Compact) + '\n';
    (g_writer ? g_writer : writeStdout)(line);
}

void McpServer::sendError(const QJsonValue& id, int code, const QString& text)
{
    QJsonObject message{
        {QStringLiteral("jsonrpc"), QStringLiteral("2.0")},
        {QStringLiteral("error"),
         QJsonObject{{QStringLiteral("code"), code}, {QStringLiteral("message"), text}}}};
    if (!id.isUndefined())
        message.insert(QStringLiteral("id"), id);
    const QByteArray line = QJsonDocument(message).toJson(QJsonDocument::Compact) + '\n';
    (g_writer ? g_writer : writeStdout)(line);
}

void McpServer::handleRequest(const QJsonDocument& doc)
{
    if (!doc.isObject()) {
        sendError(QJsonValue::Null, -32600, QStringLiteral("Invalid Request: not a JSON object"));
        return;
    }
    const QJsonObject request = doc.object();
    const QString method = request.value(QStringLiteral("method")).toString();
    qCDebug(txService).noquote() << "MCP · request method =" << method;
    // A notification (no id, or a null one) is never answered, whatever its
    // method, and starts nothing: no tool runs that nobody hears back from.
    if (!hasId(request))
        return;
    const QJsonValue id = request.value(QStringLiteral("id"));
    if (method == QLatin1String("initialize"))
        handleInitialize(request);
    else if (method == QLatin1String("ping"))
        sendResponse(id, QJsonObject());
    else if (method == QLatin1String("tools/list"))
        handleToolsList(request);
    else if (method == QLatin1String("tools/call"))
        handleToolsCall(request);
    else if (method == QLatin1String("resources/list") || method == QLatin1String("resources/read"))
        handleResources(request, method);
    else if (method == QLatin1String("prompts/list"))
        handlePromptsList(request);
    else if (method == QLatin1String("prompts/get"))
        handlePromptsGet(request);
    else
        sendError(id, -32601, QStringLiteral("Method not found: %1").arg(method));
}

void McpServer::handleInitialize(const QJsonObject& request)
{
    const QJsonObject params = request.value(QStringLiteral("params")).toObject();
    const QString version = params.value(QStringLiteral("protocolVersion")).toString();
    m_clientCapabilities = params.value(QStringLiteral("capabilities")).toObject();
    m_clientInfo = params.value(QStringLiteral("clientInfo")).toObject();
    const QString name = m_clientInfo.value(QStringLiteral("name")).toString();
    const QString clientVersion = m_clientInfo.value(QStringLiteral("version")).toString();
    qCInfo(txService).noquote() << QStringLiteral("MCP · client=%1 v%2 · protocol=%3 · capabilities=[%4]")
                                       .arg(name.isEmpty() ? QStringLiteral("(unknown)") : name,
                                            clientVersion.isEmpty() ? QStringLiteral("?") : clientVersion,
                                            version.isEmpty() ? QStringLiteral("(none)") : version,
                                            m_clientCapabilities.keys().join(QStringLiteral(", ")));
    sendResponse(request.value(QStringLiteral("id")), mcpproto::initializeResult(version));
}

void McpServer::handleToolsList(const QJsonObject& request)
{
    sendResponse(request.value(QStringLiteral("id")),
                 QJsonObject{{QStringLiteral("tools"), McpToolDispatcher::instance().toolsList()}});
}

void McpServer::handlePromptsList(const QJsonObject& request)
{
    sendResponse(request.value(QStringLiteral("id")),
                 QJsonObject{{QStringLiteral("prompts"), mcpproto::promptsList()}});
}

void McpServer::handlePromptsGet(const QJsonObject& request)
{
    const QJsonObject params = request.value(QStringLiteral("params")).toObject();
    const QString name = params.value(QStringLiteral("name")).toString();
    qCInfo(txService).noquote() << "MCP · prompts/get ·" << name;
    bool found = false;
    const QJsonObject prompt =
        mcpproto::promptGet(name, params.value(QStringLiteral("arguments")).toObject(), &found);
    if (found)
        sendResponse(request.value(QStringLiteral("id")), prompt);
    else
        sendError(request.value(QStringLiteral("id")), -32602, QStringLiteral("Unknown prompt: %1").arg(name));
}

void McpServer::handleResources(const QJsonObject& request, const QString& kind)
{
    const QJsonObject params = request.value(QStringLiteral("params")).toObject();
    const QJsonObject answer = shotresources::serveRequest(kind, params);
    if (answer.contains(QStringLiteral("__error__")))
        sendError(request.value(QStringLiteral("id")), -32002, answer.value(QStringLiteral("__error__")).toString());
    else
        sendResponse(request.value(QStringLiteral("id")), answer);
}

void McpServer::handleToolsCall(const QJsonObject& request)
{
    const QJsonValue id = request.value(QStringLiteral("id"));
    const QJsonObject params = request.value(QStringLiteral("params")).toObject();
    const QString name = params.value(QStringLiteral("name")).toString();
    const QJsonObject arguments = params.value(QStringLiteral("arguments")).toObject();
    qCInfo(txService).noquote() << "MCP · tools/call (forward → GUI bridge) ·" << name;

    auto finish = [&](const QJsonObject& result) { sendResponse(id, result); };

    std::unique_ptr<QLocalSocket> socket = connectBridge();
    if (!socket) {
        if (!autoLaunchAllowed())
            return finish(mcpproto::makeError(needGuiText()));
        qCInfo(txService).noquote() << "MCP · bridge 未连上,mcpAutoLaunchGui=on → 静默拉起 GUI 主实例…";
        launchTray();
        QElapsedTimer since;
        since.start();
        while (!socket) {
            QThread::msleep(300);
            socket = connectBridge();
            if (!socket && since.elapsed() > 11999)
                return finish(mcpproto::makeError(needGuiText()));
        }
    }

    const QByteArray line =
        QJsonDocument(QJsonObject{{QStringLiteral("name"), name}, {QStringLiteral("arguments"), arguments}})
            .toJson(QJsonDocument::Compact) +
        '\n';
    socket->write(line);
    socket->flush();
    socket->waitForBytesWritten(mcpproto::kWriteMs);

    const int waitMs = mcpproto::replyWaitMs(arguments, schemaOf(name));
    QByteArray collected;
    QElapsedTimer timer;
    timer.start();
    while (!collected.contains('\n')) {
        if (timer.elapsed() > waitMs - 1)
            break;
        const int left = std::max(50, int(waitMs - timer.elapsed()));
        if (!socket->waitForReadyRead(left) && socket->bytesAvailable() == 0)
            break;
        collected += socket->readAll();
    }
    collected += socket->readAll();
    socket->disconnectFromServer();

    const qsizetype lf = collected.indexOf('\n');
    if (lf < 0)
        return finish(mcpproto::makeError(QStringLiteral("[timeout] Tessary 主程序无响应(工具执行超时)")));
    QJsonParseError error;
    const QJsonDocument reply = QJsonDocument::fromJson(collected.left(lf), &error);
    if (error.error != QJsonParseError::NoError || !reply.isObject()) {
        qCWarning(txService) << "MCP · the bridge's reply does not parse ·" << error.errorString();
        return finish(mcpproto::makeError(QStringLiteral("[bad_reply] Tessary 主程序的回复无法解析")));
    }
    finish(reply.object());
}

}  // namespace tessary
