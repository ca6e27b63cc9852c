#pragma once

// The bridge's line protocol without its socket: what the running program
// cuts out of a connection's bytes and reads as a request, and what a client
// reads out of the reply bytes. One compact JSON object per line each way.

#include "mcp/mcpprotocol.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

namespace tessary::mcprpc {

// Cuts one connection's bytes into request lines, white space trimmed and
// blank lines left out. A line longer than the limit comes out once as
// TooLong and is dropped, unread, up to its line feed.
class BridgeLineCutter {
public:
    enum class Next { Line, TooLong, More };

    explicit BridgeLineCutter(qsizetype maxLineBytes = mcpproto::kMaxLineBytes) : m_max(maxLineBytes) {}

    void append(const QByteArray& bytes);
    // The next line into *line, or TooLong, or More when no whole line is
    // buffered (a partial one waits for its line feed).
    Next next(QByteArray* line);
    // Bytes held for lines not yet taken.
    qsizetype buffered() const { return m_buffer.size(); }
    // The first bytes (at most kHeadBytes) of the line last answered
    // TooLong, enough to read what the line starts with (its id).
    static constexpr qsizetype kHeadBytes = 64 * 1024;
    const QByteArray& droppedHead() const { return m_droppedHead; }
    // The input ended: the partial line still held, trimmed (empty when
    // there is none, or while the rest of a line too long is dropped).
    QByteArray takeRest();
    // The connection ended: nothing more is held.
    void clear();

private:
    QByteArray m_buffer;
    qsizetype m_max;
    // Dropping the rest of a line that was too long, up to its line feed.
    bool m_skipping = false;
    // How much of the buffer is known to hold no line feed: a long line
    // arriving in many pieces is searched once, not again at every piece.
    qsizetype m_scanned = 0;
    QByteArray m_droppedHead;
};

struct BridgeRequest {
    QString name;           // the tool, when kind is empty
    QJsonObject arguments;  // missing or not an object: empty
    QString kind;           // empty for a tool call, else "resources/list", ...
};

// One request line. Not JSON, or not an object: a call of a tool with no
// name, which the dispatcher answers as not registered.
BridgeRequest parseBridgeRequest(const QByteArray& line);

// The request line a client writes: {"name", "arguments", "kind" when not
// empty}, "\n".
QByteArray bridgeRequestLine(const QString& name, const QJsonObject& arguments, const QString& kind);
// The reply line the bridge writes.
QByteArray bridgeReplyLine(const QJsonObject& reply);

}  // namespace tessary::mcprpc
