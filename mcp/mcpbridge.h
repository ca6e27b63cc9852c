#pragma once

// The running tray program's door for tool calls from other processes
// (tessary-mcp, and the headless server of a second tessary): one JSON
// request per line on a local socket only this user can reach, one JSON reply
// line each, in order per connection. Tool calls go through the dispatcher as
// "external_mcp"; new pictures they return are saved and the client told
// where. A tool that waits runs beside the GUI thread, so other connections
// are answered meanwhile; a client that hangs up cancels its wait. Bytes
// held for all connections together are bounded, and so is their number.
// Starting also writes the tool catalogue "mcp-tools.json", from which
// tessary-mcp answers tools/list without a connection. GUI thread only.

#include "core/singleton.h"

#include <QByteArray>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QList>

#include <memory>

class QLocalServer;
class QThreadPool;
class QLocalSocket;

namespace tessary {

class McpBridge : public QObject, public Singleton<McpBridge> {
    Q_OBJECT
public:
    McpBridge();
    ~McpBridge() override;

    // Listens and writes the catalogue; nothing when already listening, and
    // nothing but a warning when another live bridge holds the name.
    void start();
    // Closes the server and removes the socket name; nothing when not
    // listening.
    void stop();
    bool isListening() const { return !m_servers.isEmpty(); }

    // Connections open at once, and bytes held for all of them together:
    // unanswered request bytes, and reply bytes not yet taken by the
    // clients. Past these a connection is refused or dropped.
    static constexpr int kMaxConnections = 32;
    static constexpr qint64 kMaxInputBytes = 64LL * 1024 * 1024;
    static constexpr qint64 kMaxOutputBytes = 128LL * 1024 * 1024;
    // A connection whose client leaves this much of the replies unread gets
    // no further line answered until it reads.
    static constexpr qint64 kMaxUnreadPerConnection = 4LL * 1024 * 1024;

    // Refused connections kept open after their "[busy]" line, so the
    // client reads it: how many at once, and for how long at most.
    static constexpr int kMaxLingering = 64;
    static constexpr int kLingerMs = 2000;
    // A connection with nothing to answer and nothing coming for this long
    // is dropped, as on the single-instance socket.
    static constexpr int kIdleDropMs = 5000;

    int connectionCount() const { return int(m_connections.size()); }
    int lingeringCount() const { return int(m_lingering.size()); }
    qint64 inputBytes() const;
    qint64 outputBytes() const;

    // The line a client gets when every connection is taken: "[busy] " and
    // why, in the interface language.
    static QString busyText();
    // The bridge socket's full path (mcpproto::socketName).
    static QString socketName();
    // Where it also listens for clients started without XDG_RUNTIME_DIR
    // (empty when that is the same folder).
    QString secondPath() const;
    // Data folder + "/mcp-tools.json".
    static QString catalogPath();
    // {"tools": [...]} as compact JSON without a final line feed, replaced
    // whole (never left half-written), readable by this user only.
    bool writeToolCatalog();

Q_SIGNALS:
    // After each reply line is written: the tool, or the kind of a resource
    // request ("error" for a line too long to read).
    void requestHandled(const QString& tool, bool isError);

private Q_SLOTS:
    void onNewConnection();

private:
    struct Connection;
    bool listenOn(const QString& path, bool primary);
    // Moves what the socket holds into the connection's buffer; false when
    // nothing came or the connection was dropped for it.
    bool takeAvailable(const std::shared_ptr<Connection>& c);
    void readFrom(const std::shared_ptr<Connection>& c);
    // Answers the buffered lines of one connection, one at a time.
    void pump(const std::shared_ptr<Connection>& c);
    // Answers one trimmed, non-empty line: at once, or when a tool that waits
    // ends (finishLine).
    void answer(const std::shared_ptr<Connection>& c, const QByteArray& line);
    void finishLine(const std::shared_ptr<Connection>& c, const QJsonObject& reply, const QString& tool,
                    bool isError);
    // Saves the new pictures of a tool's result, then answers the line.
    void withSavedImages(const std::shared_ptr<Connection>& c, const QString& name, const QJsonObject& result);
    void reply(QLocalSocket* socket, const QJsonObject& object);
    // Drops connections until the bytes held fit the budget again.
    void enforceBudget();
    void drop(const std::shared_ptr<Connection>& c, const QString& why);
    void forget(const std::shared_ptr<Connection>& c);
    // Answers "[busy]" and closes without resetting the connection.
    void refuse(QLocalSocket* socket);

    QList<QLocalServer*> m_servers;
    QStringList m_paths;
    QList<std::shared_ptr<Connection>> m_connections;
    QList<QLocalSocket*> m_lingering;
    // Writes the pictures of tool results to their files.
    QThreadPool* m_savePool = nullptr;
};

}  // namespace tessary
