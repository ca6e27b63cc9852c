#pragma once

// The running tray program's door for tool calls from other processes
// (tessary-mcp, and the headless server of a second tessary): one JSON
// request per line on a local socket only this user can reach, one JSON reply
// line each, in order. Tool calls go through the dispatcher as
// "external_mcp"; new pictures they return are saved and the client told
// where. Starting also writes the tool catalogue "mcp-tools.json", from which
// tessary-mcp answers tools/list without a connection. GUI thread only.

#include "core/singleton.h"

#include <QByteArray>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class QLocalServer;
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
    bool isListening() const { return m_server != nullptr; }

    // The bridge socket's full path (mcpproto::socketName).
    static QString socketName();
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
    void readFrom(const QPointer<QLocalSocket>& socket, const std::shared_ptr<Connection>& c);
    // The reply to one trimmed, non-empty line.
    QJsonObject answer(const QByteArray& line, QString* tool, bool* isError);
    QJsonObject answerToolCall(const QString& name, const QJsonObject& arguments);
    void reply(QLocalSocket* socket, const QJsonObject& object);

    QLocalServer* m_server = nullptr;
    QString m_path;
};

}  // namespace tessary
