#include "mcp/mcpbridge.h"

#include "core/application.h"
#include "core/logging.h"
#include "core/usersocket.h"
#include "mcp/aishot.h"
#include "mcp/mcpprotocol.h"
#include "mcp/mcptoolfamilies.h"
#include "mcp/mcptooldispatcher.h"
#include "mcp/shotresources.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSaveFile>

#include <sys/stat.h>

namespace tessary {

struct McpBridge::Connection {
    QByteArray buffer;
    // Set while a line of this connection is being answered: a tool waiting
    // in a local event loop lets the read handler run again, and that run only
    // buffers, so the replies keep the order of the lines.
    bool busy = false;
    // Dropping the rest of a line that was too long, up to its line feed.
    bool skipping = false;
    // The client left; the socket goes once no line is being answered.
    bool closed = false;
};

McpBridge::McpBridge() = default;

McpBridge::~McpBridge() { stop(); }

QString McpBridge::socketName() { return mcpproto::socketName(); }

QString McpBridge::catalogPath() { return Application::dataPath() + QStringLiteral("/mcp-tools.json"); }

void McpBridge::start()
{
    if (m_server)
        return;
    QString folderError;
    const QString path = mcpproto::socketName(&folderError);
    if (path.isEmpty()) {
        qCCritical(txService).noquote() << "McpBridge · no private folder for the socket ·" << folderError;
        return;
    }
    m_server = new QLocalServer(this);
    // No socket options: with any of them Qt binds in a temporary folder and
    // renames the socket onto the name, which silently replaces a live
    // bridge's socket. Bound straight, a taken name fails and is probed. The
    // folder is already closed to other users; the socket is narrowed below.
    m_server->setSocketOptions(QLocalServer::NoOptions);
    if (!m_server->listen(path)) {
        QLocalSocket probe;
        probe.connectToServer(path, QIODevice::ReadWrite);
        if (probe.waitForConnected(150)) {
            probe.disconnectFromServer();
            qCWarning(txService).noquote()
                << QStringLiteral("McpBridge: 已有活 bridge 占用 %1 — 跳过重复监听").arg(path);
            m_server->deleteLater();
            m_server = nullptr;
            return;
        }
        // Stale: a bridge that died without removing its name. The path lies
        // in our private folder (mcpproto::socketName), so nothing else can be
        // removed here.
        QLocalServer::removeServer(path);
        if (!m_server->listen(path)) {
            qCCritical(txService).noquote()
                << QStringLiteral("McpBridge listen FAILED(清陈旧套接字后仍失败)· %1 · %2")
                       .arg(path, m_server->errorString());
            m_server->deleteLater();
            m_server = nullptr;
            return;
        }
    }
    m_path = path;
    ::chmod(QFile::encodeName(path).constData(), 0600);
    connect(m_server, &QLocalServer::newConnection, this, &McpBridge::onNewConnection);
    qCInfo(txService).noquote() << QStringLiteral("McpBridge listening · %1").arg(path);
    writeToolCatalog();
}

void McpBridge::stop()
{
    if (!m_server)
        return;
    m_server->close();
    // Only the name this bridge listened on, in our own folder.
    if (!m_path.isEmpty())
        QLocalServer::removeServer(m_path);
    m_server->deleteLater();
    m_server = nullptr;
    m_path.clear();
}

bool McpBridge::writeToolCatalog()
{
    const QString path = catalogPath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QByteArray json =
        QJsonDocument(QJsonObject{{QStringLiteral("tools"), McpToolDispatcher::instance().toolsList()}})
            .toJson(QJsonDocument::Compact);
    QSaveFile file(path);
    bool ok = file.open(QIODevice::WriteOnly);
    if (ok) {
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        ok = file.write(json) == json.size() && file.commit();
    }
    if (!ok) {
        qCWarning(txService).noquote() << QStringLiteral("McpBridge · 写工具目录快照失败 · %1").arg(path)
                                       << file.errorString();
        return false;
    }
    qCInfo(txService).noquote() << QStringLiteral("McpBridge · 工具目录快照已写 · %1").arg(path);
    return true;
}

void McpBridge::onNewConnection()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        // The folder is already closed to others; this also holds when it is
        // not (a root-run peer, a folder changed under us).
        if (!usersocket::peerIsSameUser(socket->socketDescriptor())) {
            qCWarning(txService) << "McpBridge · a peer of another user · dropped unread";
            socket->abort();
            socket->deleteLater();
            continue;
        }
        auto c = std::make_shared<Connection>();
        const QPointer<QLocalSocket> guarded(socket);
        connect(socket, &QLocalSocket::readyRead, this, [this, guarded, c] { readFrom(guarded, c); });
        // A socket is never deleted while one of its lines is being answered:
        // that runs inside its own ready-read notification, which touches
        // the socket again once the tool returns. A client that leaves while
        // its tool waits in a local event loop is deleted after the tool ends.
        connect(socket, &QLocalSocket::disconnected, socket, [socket, c] {
            c->closed = true;
            if (!c->busy)
                socket->deleteLater();
        });
        if (socket->bytesAvailable() > 0)
            readFrom(guarded, c);
    }
}

void McpBridge::readFrom(const QPointer<QLocalSocket>& socket, const std::shared_ptr<Connection>& c)
{
    if (!socket)
        return;
    c->buffer += socket->readAll();
    if (c->busy)
        return;
    c->busy = true;
    for (;;) {
        if (!socket)
            return;  // gone while a tool ran; its handler and buffer go with it
        if (c->closed) {
            c->buffer.clear();  // nobody left to answer
            break;
        }
        if (socket->bytesAvailable() > 0)
            c->buffer += socket->readAll();
        if (c->skipping) {
            const qsizetype lf = c->buffer.indexOf('\n');
            if (lf < 0) {
                c->buffer.clear();
                break;
            }
            c->buffer.remove(0, lf + 1);
            c->skipping = false;
            continue;
        }
        const qsizetype lf = c->buffer.indexOf('\n');
        if (lf < 0 && c->buffer.size() <= mcpproto::kMaxLineBytes)
            break;
        QString tool;
        bool isError = false;
        QJsonObject object;
        if (lf < 0 || lf > mcpproto::kMaxLineBytes) {
            // Too long to be a request: one error, then skip to its line feed.
            if (lf < 0) {
                c->buffer.clear();
                c->skipping = true;
            } else {
                c->buffer.remove(0, lf + 1);
            }
            tool = QStringLiteral("error");
            isError = true;
            const QString message = QStringLiteral("Request line too long (over %1 bytes); skipped.")
                                        .arg(mcpproto::kMaxLineBytes);
            McpToolDispatcher::instance().audit(QStringLiteral("external_mcp"), tool, QJsonObject(), message,
                                                QStringLiteral("error"), QJsonObject());
            object = mcpproto::makeError(message);
        } else {
            const QByteArray line = c->buffer.left(lf).trimmed();
            c->buffer.remove(0, lf + 1);
            if (line.isEmpty())
                continue;
            // Each sidecar process is a caller of its own (its last shot).
            const mcptools::PeerScope peer(
                QStringLiteral("pid%1").arg(usersocket::peerPid(socket->socketDescriptor())));
            object = answer(line, &tool, &isError);
        }
        if (!socket)
            return;
        if (!c->closed)
            reply(socket, object);  // else the write is lost, as the client chose
        Q_EMIT requestHandled(tool, isError);
    }
    c->busy = false;
    if (c->closed)
        socket->deleteLater();
}

QJsonObject McpBridge::answer(const QByteArray& line, QString* tool, bool* isError)
{
    // Not JSON, or not an object: a call of a tool with no name, which the
    // dispatcher answers as not registered.
    const QJsonObject request = QJsonDocument::fromJson(line).object();
    const QString name = request.value(QStringLiteral("name")).toString();
    const QJsonObject arguments = request.value(QStringLiteral("arguments")).toObject();
    const QString kind = request.value(QStringLiteral("kind")).toString();
    if (!kind.isEmpty()) {
        const QJsonObject reply = shotresources::serveRequest(kind, arguments);
        *tool = kind;
        *isError = reply.contains(QStringLiteral("__error__"));
        return reply;
    }
    QJsonObject result = answerToolCall(name, arguments);
    *tool = name;
    *isError = result.value(QStringLiteral("isError")).toBool(false);
    return result;
}

QJsonObject McpBridge::answerToolCall(const QString& name, const QJsonObject& arguments)
{
    QJsonObject result = McpToolDispatcher::instance().dispatch(QStringLiteral("external_mcp"), name, arguments);
    if (!aishot::producesNewImage(name))
        return result;
    const QList<aishot::Persisted> saved = aishot::persistResultImages(result);
    if (saved.isEmpty())
        return result;
    QJsonArray content = result.value(QStringLiteral("content")).toArray();
    for (const aishot::Persisted& p : saved) {
        const QString note = aishot::noteFor(p);
        content.append(QJsonObject{{QStringLiteral("type"), QStringLiteral("text")},
                                   {QStringLiteral("text"), note}});
    }
    result.insert(QStringLiteral("content"), content);
    return result;
}

void McpBridge::reply(QLocalSocket* socket, const QJsonObject& object)
{
    socket->write(QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n');
    socket->flush();
}

}  // namespace tessary
