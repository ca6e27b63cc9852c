#pragma once

#include "core/boundedlines.h"

#include <QObject>
#include <QString>

#include <functional>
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
    // Set after tryAcquire answered false when the running instance refused
    // the request: its reason, for the caller to tell and exit non-zero.
    QString handOffRefusal() const { return m_handOffRefusal; }

    // The running instance answers each request with "ok" or "refused " and
    // a reason; a check installed here may refuse one it would not carry out
    // (empty: taken). Peers of older versions answer nothing, which counts
    // as taken.
    using MessageCheck = std::function<QString(const QString& command)>;
    void setMessageCheck(MessageCheck check) { m_check = std::move(check); }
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
    // Answers the peer, then lets it go.
    void answer(QLocalSocket* socket, const QString& refusal);
    void warnRefused(const QString& what);

    ConnectionBudget m_budget{kMaxConnections, kMaxBufferedBytes};
    QLocalServer* m_server = nullptr;
    bool m_owner = false;
    QString m_handOffRefusal;
    MessageCheck m_check;
    LogRate m_refusalLog;
};

// True when the peer of a connected local socket runs as this user.
bool localPeerIsSameUser(const QLocalSocket* socket);

}  // namespace tessary
