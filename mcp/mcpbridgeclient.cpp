/*
 * Sends one request line to the bridge over a local socket and blocks the calling thread, with no
 * event loop, until one reply line comes back. The socket is non-blocking: a send or receive that
 * can't proceed goes to a poll, which ends on readiness, on a time limit or on the cancel token's
 * event descriptor. Connecting, writing and waiting for the reply each have a limit and a clock of
 * their own. Whatever was received is judged in one place, by whether it holds a complete line and
 * whether that line is a JSON object.
 */
#include "mcp/mcpbridgeclient.h"

#include "core/logging.h"
#include "core/usersocket.h"
#include "mcp/mcpprotocol.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace tessary::mcprpc {

CancelToken::CancelToken() : m_fd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

CancelToken::~CancelToken()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void CancelToken::cancel()
{
    // Only the first call gets past this. The flag is set before the descriptor is written, so a
    // thread woken by poll already finds it set.
    if (m_cancelled.exchange(true))
        return;
    if (m_fd >= 0) {
        const quint64 one = 1;
        // Nothing here reads the counter back, so the descriptor stays readable and also wakes
        // waits that begin after the cancel.
        [[maybe_unused]] const ssize_t n = ::write(m_fd, &one, sizeof one);
    }
}

// True when the whole time passed, false when cancelled; zero or less returns at once.
bool CancelToken::sleepFor(int ms) const
{
    if (isCancelled())
        return false;
    pollfd p{m_fd, POLLIN, 0};
    QElapsedTimer t;
    t.start();
    while (!isCancelled()) {
        const qint64 left = ms - t.elapsed();
        if (left <= 0)
            return true;
        // Without an event descriptor the sleep is cut into slices, so a cancel is still noticed
        // within about 50 ms: 120 ms becomes roughly 50, 50 and 20.
        if (m_fd < 0) {
            ::usleep(useconds_t(std::min<qint64>(left, 50) * 1000));
            continue;
        }
        ::poll(&p, 1, int(left));
    }
    return false;
}

BridgeCall readBridgeReply(const QByteArray& received)
{
    BridgeCall out;
    const qsizetype lineEnd = received.indexOf('\n');
    // A missing line feed counts as a timeout whether the wait ran out or the peer closed early.
    // Bytes after the first line feed are ignored.
    if (lineEnd < 0) {
        out.status = BridgeCall::Timeout;
        return out;
    }
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(received.left(lineEnd), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        out.status = BridgeCall::BadReply;
        return out;
    }
    out.status = BridgeCall::Replied;
    out.reply = doc.object();
    return out;
}

QString timeoutText()
{
    return QStringLiteral("[timeout] Tessary 主程序无响应(工具执行超时)");
}

QString badReplyText()
{
    return QStringLiteral("[bad_reply] Tessary 主程序的回复无法解析");
}

namespace {

// Closes the socket on every way out.
struct Fd {
    int fd = -1;
    ~Fd()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

enum class Wait { Ready, TimedOut, Cancelled, Failed };

// Waits for `events` on fd until the deadline of `timer`, or the token.
Wait waitFor(int fd, short events, const QElapsedTimer& timer, qint64 limitMs, const CancelToken* cancel)
{
    // The limit counts from the timer's start, not from this call: with a limit of 30000 ms and
    // 12000 already gone, 18000 remain.
    for (;;) {
        if (cancel && cancel->isCancelled())
            return Wait::Cancelled;
        const qint64 left = limitMs - timer.elapsed();
        if (left <= 0)
            return Wait::TimedOut;
        pollfd p[2] = {{fd, events, 0}, {cancel ? cancel->fd() : -1, POLLIN, 0}};
        const int n = ::poll(p, cancel && cancel->fd() >= 0 ? 2 : 1, int(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return Wait::Failed;
        }
        // The top of the loop decides between cancelled and timed out.
        if (n == 0)
            continue;
        if (p[1].revents)
            return Wait::Cancelled;
        // A hang-up or error counts as ready, so that the caller's next send or recv reports it.
        if (p[0].revents & (events | POLLHUP | POLLERR))
            return Wait::Ready;
    }
}

// A connection to the socket at path, or -1 when nobody listens there.
int connectTo(const QString& path, const QElapsedTimer& timer, const CancelToken* cancel)
{
    const QByteArray native = QFile::encodeName(path);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // An exact fit is refused too, which leaves room for the terminating zero.
    if (size_t(native.size()) >= sizeof addr.sun_path)
        return -1;
    std::memcpy(addr.sun_path, native.constData(), size_t(native.size()));
    Fd s{::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0)};
    if (s.fd < 0)
        return -1;
    for (;;) {
        if (::connect(s.fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0)
            break;
        if (errno == EINTR)
            continue;
        // A full backlog: the bridge is busy, not absent; try again briefly.
        if (errno != EAGAIN)
            return -1;
        if (timer.elapsed() >= mcpproto::kConnectMs || (cancel && cancel->isCancelled()))
            return -1;
        ::usleep(5000);
    }
    const int fd = s.fd;
    // Ownership passes to the caller; otherwise the destructor would close the descriptor being
    // returned.
    s.fd = -1;
    return fd;
}

}  // namespace

BridgeCall callBridge(const QByteArray& requestLine, int replyWaitMs, const CancelToken* cancel)
{
    BridgeCall out;
    QElapsedTimer connectTimer;
    connectTimer.start();
    Fd s;
    QString path;
    // The candidates share one connect clock, but each gets at least one attempt unless an earlier
    // one connects.
    for (const QString& candidate : usersocket::socketCandidates(mcpproto::socketBaseName())) {
        s.fd = connectTo(candidate, connectTimer, cancel);
        if (s.fd >= 0) {
            path = candidate;
            break;
        }
    }
    if (cancel && cancel->isCancelled()) {
        out.status = BridgeCall::Cancelled;
        return out;
    }
    if (s.fd < 0)
        return out;
    // Our folders are private, but a listener of another account must never
    // see our arguments nor have its reply taken for the program's.
    if (!usersocket::peerIsSameUser(s.fd)) {
        qCWarning(txService).noquote() << "MCP · the bridge socket" << path
                                       << "is served by another user · not used";
        return out;
    }

    // A failed write shows up as a missing reply.
    QElapsedTimer writeTimer;
    writeTimer.start();
    qsizetype sent = 0;
    while (sent < requestLine.size()) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error instead of a SIGPIPE that
        // could end the process.
        const ssize_t n = ::send(s.fd, requestLine.constData() + sent, size_t(requestLine.size() - sent),
                                 MSG_NOSIGNAL);
        if (n > 0) {
            sent += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN)
            break;
        const Wait w = waitFor(s.fd, POLLOUT, writeTimer, mcpproto::kWriteMs, cancel);
        if (w == Wait::Cancelled) {
            out.status = BridgeCall::Cancelled;
            return out;
        }
        // Reading still follows, so a line the bridge sent before it stopped taking input, such as
        // its busy answer, is not lost.
        if (w != Wait::Ready)
            break;
    }

    QByteArray buffer;
    QElapsedTimer timer;
    timer.start();
    char chunk[65536];
    for (;;) {
        const ssize_t n = ::recv(s.fd, chunk, sizeof chunk, 0);
        if (n > 0) {
            const qsizetype from = buffer.size();
            buffer.append(chunk, n);
            // Image results run to megabytes: look in the new bytes only.
            if (buffer.indexOf('\n', from) >= 0)
                break;
            continue;
        }
        if (n == 0)
            break;  // closed before a whole line
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN)
            break;
        const Wait w = waitFor(s.fd, POLLIN, timer, replyWaitMs, cancel);
        if (w == Wait::Cancelled) {
            out.status = BridgeCall::Cancelled;
            return out;
        }
        if (w != Wait::Ready)
            break;
    }
    return readBridgeReply(buffer);
}

}  // namespace tessary::mcprpc
