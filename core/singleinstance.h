#pragma once

#include "core/boundedlines.h"

#include <QObject>
#include <QString>

#include <optional>

class QLocalServer;
class QLocalSocket;

namespace tessary {

// The tray instance's lock: a local socket only this user can reach. The first
// start listens; every later start hands its request over as one text message
// and exits.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    // Longest message accepted; anything longer is refused unread.
    static constexpr int kMaxMessageBytes = 64 * 1024;
    // Connections open at once, and the bytes all of them may hold together
    // before their line ends; a peer past either is dropped.
    static constexpr int kMaxConnections = 32;
    static constexpr qsizetype kMaxBufferedBytes = 512 * 1024;

    explicit SingleInstance(QObject* parent = nullptr);
    ~SingleInstance() override;

    // False when a running instance took `command` (the caller exits); true
    // when this process may run as the tray instance, lock held or not.
    bool tryAcquire(const QString& command);
    bool isOwner() const { return m_owner; }
    // Waits until no instance answers, at most `ms`; true when it is gone.
    bool waitForPreviousExit(int ms);

    // The text of one received message: trimmed, and none when it is empty
    // or not valid UTF-8.
    static std::optional<QString> messageText(const QByteArray& message);

    // "Tessary.SingleInstance.v1" (".dev" appended for a developer instance).
    static QString socketName();
    // Where the socket lives: usersocket::socketFolder ($XDG_RUNTIME_DIR or
    // /run/user/<uid> when private, else a checked per-user temporary
    // folder). Empty when none is safe.
    static QString socketFolder(QString* error = nullptr);
    static QString socketPath();

    // What the open connections hold now.
    const ConnectionBudget& budget() const { return m_budget; }

Q_SIGNALS:
    void messageReceived(const QString& command);

private Q_SLOTS:
    void onNewConnection();

private:
    bool probe(const QString& command);
    void readFrom(QLocalSocket* socket, BoundedLineReader& reader, bool finished);

    ConnectionBudget m_budget{kMaxConnections, kMaxBufferedBytes};
    QLocalServer* m_server = nullptr;
    bool m_owner = false;
};

// True when the peer of a connected local socket runs as this user.
bool localPeerIsSameUser(const QLocalSocket* socket);

}  // namespace tessary
