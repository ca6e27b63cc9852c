#pragma once

// The client end of the bridge, shared by tessary-mcp and the headless
// server: one request line and one reply line over a connection of its own,
// on a plain Unix socket that any thread can use. A call can be cancelled
// from another thread: the wait ends at once and the connection closes,
// which tells the bridge to stop the tool's wait too.

#include "mcp/mcpbridgelines.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <atomic>

namespace tessary::mcprpc {

// Set once, from any thread; whoever waits on it wakes at once.
class CancelToken {
public:
    CancelToken();
    ~CancelToken();
    CancelToken(const CancelToken&) = delete;
    CancelToken& operator=(const CancelToken&) = delete;

    void cancel();
    bool isCancelled() const { return m_cancelled.load(); }
    // Readable once cancelled; for poll().
    int fd() const { return m_fd; }
    // Sleeps ms unless cancelled first; false when cancelled.
    bool sleepFor(int ms) const;

private:
    std::atomic_bool m_cancelled{false};
    int m_fd = -1;
};

struct BridgeCall {
    enum Status {
        Replied,    // `reply` holds the first reply line's object
        NoBridge,   // nobody listens, or the listener is another user
        Timeout,    // no whole line within the wait
        BadReply,   // the line is not a JSON object
        Cancelled,
    };
    Status status = NoBridge;
    QJsonObject reply;
};

// What the bytes received from the bridge make of a call: the object of
// the text before the first line feed; without one, a time-out.
BridgeCall readBridgeReply(const QByteArray& received);

// Connects (within mcpproto::kConnectMs) to the bridge of this user, trying
// each private socket folder in turn, writes `requestLine` (within
// kWriteMs) and waits up to replyWaitMs for the reply. `cancel` may be null.
BridgeCall callBridge(const QByteArray& requestLine, int replyWaitMs, const CancelToken* cancel);

// The texts both clients give for a call that did not get its reply.
QString timeoutText();
QString badReplyText();

}  // namespace tessary::mcprpc
