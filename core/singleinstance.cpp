/*
 * Keeps one tray process per user through a local socket: the process that listens on it is the
 * running instance, and a later start connects, writes one line and reads one line back.
 * tryAcquire probes first and listens only when nobody takes the request, and it probes again
 * after a failed listen because another start may have won meanwhile. On the listening side every
 * connection gets a bounded reader tied to one shared budget, and readFrom settles at most one
 * message from it: checked, answered, then emitted as a signal. waitForPreviousExit uses the same
 * socket merely to see whether something still accepts connections.
 */
#include "core/singleinstance.h"

#include "core/identity.h"
#include "core/logging.h"
#include "core/usersocket.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <QTimer>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tessary {

namespace {

// Set on a socket once its one message is settled. readFrom and the idle timer both look at it, so
// later bytes or a late timeout change nothing.
constexpr char kDoneProperty[] = "tvMessageDone";
// A peer that connects and sends nothing (the exit poller does exactly that)
// is dropped after this long, so it can never hold a connection open.
constexpr int kIdleDropMs = 5000;
// How long a second start waits for the running instance's answer, and the
// most of it that is read.
constexpr qint64 kAnswerWaitMs = 2000;
constexpr qint64 kMaxAnswerBytes = 4096;

// The reader of one connection, a child of its socket, so both go together.
class MessageReader : public QObject {
public:
    MessageReader(ConnectionBudget& budget, QObject* socket)
        : QObject(socket), reader(budget, SingleInstance::kMaxMessageBytes)
    {
    }
    BoundedLineReader reader;
};

}  // namespace

bool localPeerIsSameUser(const QLocalSocket* socket)
{
    return usersocket::peerIsSameUser(socket->socketDescriptor());
}

SingleInstance::SingleInstance(QObject* parent) : QObject(parent) {}

// m_server is also a child of this object, but the base class deletes children after the members,
// m_budget among them, are gone. Deleting it here takes its sockets and their readers down while
// the budget still exists.
SingleInstance::~SingleInstance()
{
    // The connections' readers hold the budget: they go first.
    delete m_server;
}

QString SingleInstance::socketName()
{
    QString name = QStringLiteral("Tessary.SingleInstance.v1");
    if (identity::isDevInstance())
        name += QStringLiteral(".dev");
    return name;
}

QString SingleInstance::socketFolder(QString* error)
{
    // The same folder as the MCP bridge's socket, so both locks follow one rule.
    return usersocket::socketFolder(error);
}

QString SingleInstance::socketPath()
{
    const QString folder = socketFolder();
    if (folder.isEmpty())
        return {};
    return folder + QLatin1Char('/') + socketName();
}

// True means a running instance was reached, even if it refused, in which case the reason is left
// in m_handOffRefusal. False lets the caller go on and try to listen.
bool SingleInstance::probe(const QString& command)
{
    const QString path = socketPath();
    if (path.isEmpty())
        return false;
    // A socket file with no listener behind it gives a refused connection, not a missing server,
    // so it goes through all four attempts, about 4 x 120 = 480 ms of pauses.
    for (int attempt = 0; attempt < 4; ++attempt) {
        QLocalSocket socket;
        socket.connectToServer(path, QIODevice::ReadWrite);
        if (socket.waitForConnected(250)) {
            // Checked before the write, so the command is not handed to another user's process.
            if (!localPeerIsSameUser(&socket)) {
                qCWarning(txCore) << "SingleInstance · the socket's owner is another user · ignored";
                socket.abort();
                return false;
            }
            socket.write(command.toUtf8() + '\n');
            socket.flush();
            socket.waitForBytesWritten(250);
            // The running instance says whether it takes the request; one of
            // an older version closes without a word, which counts as taken.
            QByteArray reply;
            QElapsedTimer waited;
            waited.start();
            // The wait gets only what is left of the limit, so an answer that comes in pieces
            // shares one 2000 ms: a first piece after 500 ms leaves 1500 for the rest.
            while (!reply.contains('\n') && socket.state() == QLocalSocket::ConnectedState &&
                   waited.elapsed() < kAnswerWaitMs) {
                if (socket.bytesAvailable() > 0 || socket.waitForReadyRead(int(kAnswerWaitMs - waited.elapsed())))
                    reply += socket.read(kMaxAnswerBytes - reply.size());
                if (reply.size() >= kMaxAnswerBytes)
                    break;
            }
            // The loop also stops when the peer closes, and its last bytes may still sit in the
            // socket's buffer then.
            reply += socket.read(kMaxAnswerBytes - reply.size());
            socket.disconnectFromServer();
            if (socket.state() != QLocalSocket::UnconnectedState)
                socket.waitForDisconnected(250);
            const QString answer = QString::fromUtf8(reply.left(reply.indexOf('\n'))).trimmed();
            if (answer.startsWith(QLatin1String("refused"))) {
                // Seven is the length of "refused"; trimming takes the space after it. A bare
                // "refused" keeps that word as its reason, because an empty one would read as no
                // refusal.
                m_handOffRefusal = answer.mid(7).trimmed();
                if (m_handOffRefusal.isEmpty())
                    m_handOffRefusal = QStringLiteral("refused");
                qCWarning(txCore).noquote() << "Already running · command refused:" << command << "·" << m_handOffRefusal;
                return true;
            }
            qCInfo(txCore).noquote() << "Already running · forwarded command:" << command;
            return true;
        }
        const auto err = socket.error();
        if (err == QLocalSocket::ServerNotFoundError)
            return false;
        qCInfo(txCore).noquote() << QStringLiteral("SingleInstance probe attempt %1 failed (%2) · retrying")
                                        .arg(attempt)
                                        .arg(int(err));
        QThread::msleep(120);
    }
    return false;
}

// True does not prove that the lock is held: with no private folder, or when listening fails for
// good, the process runs on without a socket and isOwner() stays false.
bool SingleInstance::tryAcquire(const QString& command)
{
    if (probe(command))
        return false;
    QString folderError;
    const QString folder = socketFolder(&folderError);
    if (folder.isEmpty()) {
        qCWarning(txCore) << "SingleInstance · no private folder for the socket ·" << folderError;
        return true;
    }
    const QString path = folder + QLatin1Char('/') + socketName();
    m_server = new QLocalServer(this);
    // Has to be set before listen(), which creates the socket file with these access rights.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    bool listening = m_server->listen(path);
    if (!listening) {
        // A failed listen may mean that another start began listening after the first probe.
        // Asking again hands the request to it, and keeps the removal below from deleting the
        // socket of a live instance.
        if (probe(command))
            return false;
        // Left behind by an instance that died without closing it.
        QLocalServer::removeServer(path);
        listening = m_server->listen(path);
    }
    if (!listening) {
        // The same race once more: another start may have taken the path between the removal and
        // the second listen.
        if (probe(command))
            return false;
        qCWarning(txCore) << "QLocalServer listen failed (after stale cleanup):" << m_server->errorString();
        return true;
    }
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::onNewConnection);
    m_owner = true;
    qCInfo(txCore) << "Single instance owner · listening" << socketName();
    return true;
}

void SingleInstance::onNewConnection()
{
    // One signal may stand for several waiting connections, so the queue is emptied each time.
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        if (!localPeerIsSameUser(socket)) {
            warnRefused(QStringLiteral("connection from another user refused"));
            socket->abort();
            socket->deleteLater();
            continue;
        }
        auto* holder = new MessageReader(m_budget, socket);
        if (!holder->reader.admitted()) {
            warnRefused(QStringLiteral("%1 connections open already · a new one refused").arg(kMaxConnections));
            // The deletion is hooked up before answer(), which may close the socket and raise
            // disconnected right away.
            socket->setProperty(kDoneProperty, true);
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            answer(socket, tr("同时发来的请求太多"));
            continue;
        }
        // Bytes not taken yet stay within one message in the socket too.
        socket->setReadBufferSize(kMaxMessageBytes + 1);
        connect(socket, &QLocalSocket::readyRead, this,
                [this, socket, holder] { readFrom(socket, holder->reader, false); });
        // The last read takes a message that ended without a line feed. The socket is the sender
        // of this signal, so it is deleted later, not here.
        connect(socket, &QLocalSocket::disconnected, this, [this, socket, holder] {
            readFrom(socket, holder->reader, true);
            socket->deleteLater();
        });
        // The time runs from the connection, not from the last byte. With the socket as context,
        // the timer dies with it.
        QTimer::singleShot(kIdleDropMs, socket, [socket] {
            if (!socket->property(kDoneProperty).toBool())
                socket->abort();
        });
        // Bytes that came before readyRead was connected may bring no further signal.
        if (socket->bytesAvailable() > 0)
            readFrom(socket, holder->reader, false);
    }
}

void SingleInstance::readFrom(QLocalSocket* socket, BoundedLineReader& reader, bool finished)
{
    // One message per connection, framed by its line feed or by the end of the
    // connection: a long "edit:" path that arrives in two reads is still one
    // message.
    if (socket->property(kDoneProperty).toBool()) {
        // Bytes after the settled message are read and thrown away. On a disconnect the device may
        // already be closed, hence the test.
        if (socket->isOpen())
            socket->readAll();
        return;
    }
    QByteArray message;
    switch (reader.next(*socket, &message)) {
    case BoundedLineReader::Next::Line:
        break;
    case BoundedLineReader::Next::More:
        if (!finished)
            return;
        // This can be empty, as with the connections of waitForPreviousExit. The message then
        // counts as refused, but with the peer gone nothing is sent, logged or emitted.
        message = reader.takeRest();
        break;
    case BoundedLineReader::Next::TooLong:
        warnRefused(QStringLiteral("message over %1 bytes refused").arg(kMaxMessageBytes));
        socket->setProperty(kDoneProperty, true);
        answer(socket, tr("请求超过了 %1 字节的上限").arg(kMaxMessageBytes));
        return;
    case BoundedLineReader::Next::OverBudget:
        warnRefused(QStringLiteral("open connections hold %1 bytes unfinished · this one refused")
                        .arg(m_budget.bufferedBytes()));
        socket->setProperty(kDoneProperty, true);
        answer(socket, tr("同时发来的请求太多"));
        return;
    }
    // Marked before answering: closing the socket can raise disconnected at once, which enters
    // this method again, and the mark stops that second call at the top.
    socket->setProperty(kDoneProperty, true);
    reader.clear();
    const std::optional<QString> text = messageText(message);
    QString refusal;
    if (!text)
        refusal = message.trimmed().isEmpty() ? tr("请求是空的") : tr("请求不是有效的 UTF-8 文本");
    else if (m_check)
        refusal = m_check(*text);
    // One message per connection: a peer that stays on holds no place.
    if (!finished)
        answer(socket, refusal);
    if (!refusal.isEmpty()) {
        if (text)
            warnRefused(QStringLiteral("request refused · %1 · %2").arg(*text, refusal));
        return;
    }
    // Comes after the answer, so the peer does not wait for the work itself. The text is present
    // here, since a missing one has set a refusal above.
    Q_EMIT messageReceived(*text);
}

// Writes the line that probe() parses. disconnectFromServer still sends pending bytes before
// closing, which abort() would drop.
void SingleInstance::answer(QLocalSocket* socket, const QString& refusal)
{
    if (socket->state() == QLocalSocket::ConnectedState) {
        socket->write(refusal.isEmpty() ? QByteArray("ok\n") : "refused " + refusal.toUtf8() + '\n');
        socket->flush();
    }
    socket->disconnectFromServer();
}

void SingleInstance::warnRefused(const QString& what)
{
    int held = 0;
    if (!m_refusalLog.allow(&held))
        return;
    if (held > 0)
        qCWarning(txCore).noquote() << "SingleInstance ·" << what << QStringLiteral("· %1 more refused since the last line").arg(held);
    else
        qCWarning(txCore).noquote() << "SingleInstance ·" << what;
}

std::optional<QString> SingleInstance::messageText(const QByteArray& message)
{
    const QString text = QString::fromUtf8(message).trimmed();
    if (text.isEmpty())
        return std::nullopt;
    // fromUtf8 puts this character in place of invalid bytes, so finding it marks bad input. A
    // message that truly contains it is refused too.
    if (text.contains(QChar::ReplacementCharacter))
        return std::nullopt;
    return text;
}

// Each round connects and closes without sending, and one failed connection counts as gone. The
// limit is tested between rounds, so a call can overrun it by about one round, and zero or less
// gives false without a try.
bool SingleInstance::waitForPreviousExit(int ms)
{
    QElapsedTimer clock;
    clock.start();
    const QString path = socketPath();
    while (clock.elapsed() < ms) {
        QLocalSocket socket;
        socket.connectToServer(path);
        if (!socket.waitForConnected(100)) {
            qCInfo(txCore) << "waitForPreviousExit · previous instance gone after" << clock.elapsed() << "ms";
            return true;
        }
        socket.disconnectFromServer();
        QThread::msleep(80);
    }
    qCWarning(txCore) << "waitForPreviousExit · timed out, previous instance still alive";
    return false;
}

}  // namespace tessary
