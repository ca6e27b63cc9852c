#include "mcp/mcpbridge.h"

#include "core/application.h"
#include "core/atomicfile.h"
#include "core/logging.h"
#include "core/ownfiles.h"
#include "core/usersocket.h"
#include "mcp/aishot.h"
#include "mcp/mcpbridgelines.h"
#include "mcp/mcpcall.h"
#include "mcp/mcpprotocol.h"
#include "mcp/mcptoolfamilies.h"
#include "mcp/mcptooldispatcher.h"
#include "mcp/mcptools_common.h"
#include "mcp/shotresources.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThreadPool>
#include <QTimer>

#include <sys/socket.h>
#include <sys/stat.h>

namespace tessary {

struct McpBridge::Connection {
    QPointer<QLocalSocket> socket;
    QString peer;
    mcprpc::BridgeLineCutter lines;
    // A line of this connection is being answered; the lines after it wait,
    // so the replies keep the order of the lines.
    bool busy = false;
    // pump() is on the stack for this connection (an answer given at once
    // comes back inside it).
    bool pumping = false;
    // The client left; the socket goes once no line is being answered.
    bool closed = false;
    // The call of a tool that waits for this connection, to cancel when the
    // client leaves.
    std::shared_ptr<mcptools::CallControl> waiting;
    // Restarted by every byte that comes and every reply that goes; a
    // connection with nothing to answer when it fires is dropped.
    QTimer* idle = nullptr;
};

QString McpBridge::busyText()
{
    // The marker stays as it is for clients that look for it; the words
    // follow the interface language, as the tools' refusals do.
    return QStringLiteral("[busy] ") +
           tr("Tessary 同时打开的 MCP 连接已达上限(%1 个),这次请求没有被读取 —— 请稍后重试。").arg(kMaxConnections);
}

McpBridge::McpBridge() : m_savePool(new QThreadPool(this)) {}

McpBridge::~McpBridge() { stop(); }

QString McpBridge::socketName() { return mcpproto::socketName(); }

QString McpBridge::catalogPath() { return Application::dataPath() + QStringLiteral("/mcp-tools.json"); }

QString McpBridge::secondPath() const
{
    return m_paths.size() > 1 ? m_paths.at(1) : QString();
}

void McpBridge::start()
{
    if (!m_servers.isEmpty())
        return;
    QString folderError;
    const QString path = mcpproto::socketName(&folderError);
    if (path.isEmpty()) {
        qCCritical(txService).noquote() << "McpBridge · no private folder for the socket ·" << folderError;
        return;
    }
    if (!listenOn(path, true))
        return;
    // A client started with a stripped environment (no XDG_RUNTIME_DIR)
    // looks in the user's standard folder first: answer there too.
    const QString folder = usersocket::strippedEnvironmentFolder();
    const QString second = folder.isEmpty() ? QString() : folder + QLatin1Char('/') + mcpproto::socketBaseName();
    if (!second.isEmpty() && QFileInfo(second).absoluteFilePath() != QFileInfo(path).absoluteFilePath())
        listenOn(second, false);
    writeToolCatalog();
}

bool McpBridge::listenOn(const QString& path, bool primary)
{
    auto* server = new QLocalServer(this);
    // No socket options: with any of them Qt binds in a temporary folder and
    // renames the socket onto the name, which silently replaces a live
    // bridge's socket. Bound straight, a taken name fails and is probed. The
    // folder is already closed to other users; the socket is narrowed below.
    server->setSocketOptions(QLocalServer::NoOptions);
    if (!server->listen(path)) {
        QLocalSocket probe;
        probe.connectToServer(path, QIODevice::ReadWrite);
        if (probe.waitForConnected(150)) {
            probe.disconnectFromServer();
            qCWarning(txService).noquote()
                << QStringLiteral("McpBridge: 已有活 bridge 占用 %1 — 跳过重复监听").arg(path);
            server->deleteLater();
            return false;
        }
        // Stale: a bridge that died without removing its name. The path lies
        // in one of our private folders, so nothing else can be removed here.
        QLocalServer::removeServer(path);
        if (!server->listen(path)) {
            qCCritical(txService).noquote()
                << QStringLiteral("McpBridge listen FAILED(清陈旧套接字后仍失败)· %1 · %2")
                       .arg(path, server->errorString());
            server->deleteLater();
            return false;
        }
    }
    ::chmod(QFile::encodeName(path).constData(), 0600);
    m_servers << server;
    m_paths << path;
    connect(server, &QLocalServer::newConnection, this, &McpBridge::onNewConnection);
    qCInfo(txService).noquote() << (primary ? QStringLiteral("McpBridge listening · %1")
                                            : QStringLiteral("McpBridge also listening · %1"))
                                       .arg(path);
    return true;
}

void McpBridge::stop()
{
    // Pictures being written finish, and their threads end with them.
    m_savePool->waitForDone();
    for (int i = 0; i < m_servers.size(); ++i) {
        m_servers[i]->close();
        // Only the names this bridge listened on, in our own folders.
        QLocalServer::removeServer(m_paths.at(i));
        m_servers[i]->deleteLater();
    }
    m_servers.clear();
    m_paths.clear();
}

bool McpBridge::writeToolCatalog()
{
    const QString path = catalogPath();
    const QByteArray json =
        QJsonDocument(QJsonObject{{QStringLiteral("tools"), McpToolDispatcher::instance().toolsList()}})
            .toJson(QJsonDocument::Compact);
    // A data file like the others: only in a folder of this user's, never
    // through a link (one in its place is set aside and told at start), and
    // written whole, owner only.
    QString why = ownfiles::ensurePrivateFolder(QFileInfo(path).absolutePath());
    if (why.isEmpty() && !ownfiles::refuseUnlessOwn(path))
        why = ownfiles::fileProblem(path);
    const bool written = why.isEmpty() && atomicfile::writeFile(path, json, &why);
    if (!written) {
        qCWarning(txService).noquote() << QStringLiteral("McpBridge · 写工具目录快照失败 · %1 · %2").arg(path, why);
        return false;
    }
    qCInfo(txService).noquote() << QStringLiteral("McpBridge · 工具目录快照已写 · %1").arg(path);
    return true;
}

qint64 McpBridge::inputBytes() const
{
    qint64 n = 0;
    for (const std::shared_ptr<Connection>& c : m_connections)
        n += c->lines.buffered();
    return n;
}

qint64 McpBridge::outputBytes() const
{
    qint64 n = 0;
    for (const std::shared_ptr<Connection>& c : m_connections) {
        if (c->socket && !c->closed)
            n += c->socket->bytesToWrite();
    }
    return n;
}

void McpBridge::onNewConnection()
{
    auto* server = qobject_cast<QLocalServer*>(sender());
    if (!server)
        return;
    while (QLocalSocket* socket = server->nextPendingConnection()) {
        // The folder is already closed to others; this also holds when it is
        // not (a root-run peer, a folder changed under us).
        if (!usersocket::peerIsSameUser(socket->socketDescriptor())) {
            qCWarning(txService) << "McpBridge · a peer of another user · dropped unread";
            socket->abort();
            socket->deleteLater();
            continue;
        }
        if (m_connections.size() >= kMaxConnections) {
            qCWarning(txService) << "McpBridge · more than" << kMaxConnections
                                 << "connections at once · a new one refused unread";
            refuse(socket);
            continue;
        }
        auto c = std::make_shared<Connection>();
        c->socket = socket;
        // A client that connects and says nothing (or nothing more) must not
        // hold one of the places for good.
        c->idle = new QTimer(socket);
        c->idle->setSingleShot(true);
        c->idle->setInterval(kIdleDropMs);
        connect(c->idle, &QTimer::timeout, this, [this, c] {
            if (!c->busy && !c->closed)
                drop(c, QStringLiteral("idle for %1 ms").arg(kIdleDropMs));
        });
        c->idle->start();
        // Each sidecar process is a caller of its own (its last shot).
        c->peer = QStringLiteral("pid%1").arg(usersocket::peerPid(socket->socketDescriptor()));
        m_connections << c;
        connect(socket, &QLocalSocket::readyRead, this, [this, c] { readFrom(c); });
        // A reader that catches up lets the next line of its connection go.
        connect(socket, &QLocalSocket::bytesWritten, this, [this, c] {
            if (!c->busy)
                pump(c);
        });
        // A socket is never deleted while one of its lines is being answered
        // on the GUI thread: that runs inside its own ready-read notification,
        // which touches the socket again once the tool returns. A tool that
        // waits on a thread of its own is cancelled.
        connect(socket, &QLocalSocket::disconnected, this, [this, c] {
            c->closed = true;
            c->lines.clear();
            if (c->waiting)
                c->waiting->cancel();
            if (!c->busy)
                forget(c);
        });
        if (socket->bytesAvailable() > 0)
            readFrom(c);
    }
}

void McpBridge::refuse(QLocalSocket* socket)
{
    // Closed at once, a socket holding the client's unread request makes the
    // kernel reset the connection, and the client sees that instead of the
    // line. So the line goes out, writing is shut down, and what the client
    // sends is read and thrown away until it hangs up, for a bounded time
    // and for a bounded number of sockets at once (the oldest goes first).
    while (m_lingering.size() >= kMaxLingering) {
        QLocalSocket* oldest = m_lingering.takeFirst();
        oldest->abort();
        oldest->deleteLater();
    }
    reply(socket, mcpproto::makeError(busyText()));
    m_lingering << socket;
    connect(socket, &QObject::destroyed, this, [this, socket] { m_lingering.removeOne(socket); });
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, socket, [socket] { socket->skip(socket->bytesAvailable()); });
    auto shutWriting = [socket] {
        if (socket->bytesToWrite() == 0 && socket->state() == QLocalSocket::ConnectedState)
            ::shutdown(int(socket->socketDescriptor()), SHUT_WR);
    };
    connect(socket, &QLocalSocket::bytesWritten, socket, shutWriting);
    shutWriting();
    QTimer::singleShot(kLingerMs, socket, [socket] {
        socket->abort();
        socket->deleteLater();
    });
    socket->setReadBufferSize(64 * 1024);
    socket->skip(socket->bytesAvailable());
    if (socket->state() == QLocalSocket::UnconnectedState)
        socket->deleteLater();
}

void McpBridge::forget(const std::shared_ptr<Connection>& c)
{
    m_connections.removeOne(c);
    if (c->socket)
        c->socket->deleteLater();
}

void McpBridge::drop(const std::shared_ptr<Connection>& c, const QString& why)
{
    qCWarning(txService).noquote() << "McpBridge · connection dropped ·" << why;
    c->closed = true;
    c->lines.clear();
    if (c->waiting)
        c->waiting->cancel();
    if (c->socket)
        c->socket->abort();
    if (!c->busy)
        forget(c);
}

void McpBridge::enforceBudget()
{
    // The connection holding the most goes first: a client that sends
    // without end, or never reads what it asked for.
    while (inputBytes() > kMaxInputBytes) {
        std::shared_ptr<Connection> worst;
        for (const std::shared_ptr<Connection>& c : m_connections) {
            if (!worst || c->lines.buffered() > worst->lines.buffered())
                worst = c;
        }
        drop(worst, QStringLiteral("unanswered input past %1 bytes for all connections").arg(kMaxInputBytes));
    }
    while (outputBytes() > kMaxOutputBytes) {
        std::shared_ptr<Connection> worst;
        for (const std::shared_ptr<Connection>& c : m_connections) {
            if (c->socket && !c->closed && (!worst || c->socket->bytesToWrite() > worst->socket->bytesToWrite()))
                worst = c;
        }
        if (!worst)
            break;
        drop(worst, QStringLiteral("replies unread past %1 bytes for all connections").arg(kMaxOutputBytes));
    }
}

bool McpBridge::takeAvailable(const std::shared_ptr<Connection>& c)
{
    if (!c->socket || c->closed || c->socket->bytesAvailable() <= 0)
        return false;
    c->idle->start();
    c->lines.append(c->socket->readAll());
    enforceBudget();
    return !c->closed;
}

void McpBridge::readFrom(const std::shared_ptr<Connection>& c)
{
    takeAvailable(c);
    if (!c->closed)
        pump(c);
}

void McpBridge::pump(const std::shared_ptr<Connection>& c)
{
    if (c->pumping)
        return;
    c->pumping = true;
    while (!c->busy && !c->closed && c->socket) {
        // A client that does not read its replies gets no more until it does.
        if (c->socket->bytesToWrite() > kMaxUnreadPerConnection)
            break;
        // Bytes that came while a line was answered inside their own
        // ready-read notification, which Qt does not send again meanwhile.
        QByteArray line;
        mcprpc::BridgeLineCutter::Next next = c->lines.next(&line);
        if (next == mcprpc::BridgeLineCutter::Next::More && takeAvailable(c))
            next = c->lines.next(&line);
        if (c->closed || next == mcprpc::BridgeLineCutter::Next::More)
            break;
        if (next == mcprpc::BridgeLineCutter::Next::TooLong) {
            // Too long to be a request: one error; the rest of it is skipped.
            const QString message = QStringLiteral("Request line too long (over %1 bytes); skipped.")
                                        .arg(mcpproto::kMaxLineBytes);
            McpToolDispatcher::instance().audit(QStringLiteral("external_mcp"), QStringLiteral("error"),
                                                QJsonObject(), message, QStringLiteral("error"), QJsonObject());
            c->busy = true;
            finishLine(c, mcpproto::makeError(message), QStringLiteral("error"), true);
            continue;
        }
        c->busy = true;
        answer(c, line);
    }
    c->pumping = false;
    if (c->closed && !c->busy && m_connections.contains(c))
        forget(c);
}

void McpBridge::answer(const std::shared_ptr<Connection>& c, const QByteArray& line)
{
    // Not JSON, or not an object: a call of a tool with no name, which the
    // dispatcher answers as not registered.
    const mcprpc::BridgeRequest request = mcprpc::parseBridgeRequest(line);
    const QString name = request.name;
    const QJsonObject& arguments = request.arguments;
    const QString kind = request.kind;
    if (!kind.isEmpty()) {
        const shotresources::Pending pending = shotresources::startRequest(kind, arguments);
        if (pending.shotId <= 0) {
            finishLine(c, pending.answer, kind, pending.answer.contains(QStringLiteral("__error__")));
            return;
        }
        // The shot's file may be large: read and encoded off the GUI thread.
        QPointer<McpBridge> self(this);
        m_savePool->start([self, c, kind, pending] {
            const QJsonObject reply = shotresources::finishRead(pending);
            QMetaObject::invokeMethod(
                self.data(),
                [self, c, kind, reply] {
                    if (self)
                        self->finishLine(c, reply, kind, reply.contains(QStringLiteral("__error__")));
                },
                Qt::QueuedConnection);
        });
        return;
    }
    const mcptools::PeerScope peer(c->peer);
    c->waiting = std::make_shared<mcptools::CallControl>();
    QPointer<McpBridge> self(this);
    McpToolDispatcher::instance().dispatchAsync(
        QStringLiteral("external_mcp"), name, arguments, c->waiting,
        [self, c, name](const QJsonObject& dispatched) {
            if (!self)
                return;
            c->waiting.reset();
            self->withSavedImages(c, name, dispatched);
        });
}

void McpBridge::finishLine(const std::shared_ptr<Connection>& c, const QJsonObject& object, const QString& tool,
                           bool isError)
{
    if (!c->closed && c->socket) {
        reply(c->socket, object);  // else the write is lost, as the client chose
        c->idle->start();
    }
    Q_EMIT requestHandled(tool, isError);
    c->busy = false;
    if (c->closed) {
        if (!c->pumping)
            forget(c);
        return;
    }
    enforceBudget();
    if (!c->closed && !c->pumping)
        pump(c);
}

void McpBridge::withSavedImages(const std::shared_ptr<Connection>& c, const QString& name, const QJsonObject& result)
{
    const bool isError = result.value(QStringLiteral("isError")).toBool(false);
    if (c->closed || isError || !aishot::producesNewImage(name) || !mcptools::hasImageItem(result)) {
        finishLine(c, result, name, isError);
        return;
    }
    // The files are written off the GUI thread from the bytes the tool
    // encoded; only the history rows are recorded here.
    const aishot::Destination to = aishot::destination();
    QPointer<McpBridge> self(this);
    m_savePool->start([self, c, name, result, to] {
        const QList<aishot::Written> written = aishot::writeResultImages(result, to);
        QMetaObject::invokeMethod(
            self.data(),
            [self, c, name, result, written] {
                if (self)
                    self->finishLine(c, aishot::withNotes(result, aishot::commit(written)), name, false);
            },
            Qt::QueuedConnection);
    });
}

void McpBridge::reply(QLocalSocket* socket, const QJsonObject& object)
{
    socket->write(mcprpc::bridgeReplyLine(object));
    socket->flush();
}

}  // namespace tessary
