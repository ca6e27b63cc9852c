#pragma once

// Where this user's local sockets live (the single-instance lock and the MCP
// bridge), and who is on the other end of one. Qt Core only: tessary-mcp
// computes the same path as tessary.

#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace tessary::usersocket {

// A real folder (not a link), owned by this user and closed to everyone else.
bool folderIsPrivate(const QString& path, QString* why = nullptr);

// The folder for our sockets, first fit wins:
//  1. $XDG_RUNTIME_DIR when it is private;
//  2. "/run/user/<uid>" when it is private: MCP clients often start servers
//     with a stripped environment, and both ends must still meet;
//  3. "<temp>/tessary-<uid>", made 0700 and checked after, so a folder
//     another account made first under that name is refused.
// Empty (and the reason in `error`) when none of them is safe.
QString socketFolder(QString* error = nullptr);

// folder + "/" + name; empty when there is no safe folder.
QString socketPath(const QString& name, QString* error = nullptr);

// The folder that a process of this user started without XDG_RUNTIME_DIR
// picks (steps 2 and 3 above). A server whose own folder differs listens
// there too, so that clients started with a stripped environment meet it.
QString strippedEnvironmentFolder(QString* error = nullptr);

// Where a client looks for the socket `name`: in XDG_RUNTIME_DIR alone when
// that is usable, else in the private folders of steps 2 and 3, in order
// (only looked at, never made).
QStringList socketCandidates(const QString& name);

// True when the peer of the connected Unix socket `fd` runs as this user.
bool peerIsSameUser(qintptr fd);
// The process id of that peer, 0 when it cannot be read.
qint64 peerPid(qintptr fd);

namespace detail {
// Tests stand the "/run/user" root somewhere else. Empty restores it.
void setRunUserRoot(const QString& root);
}  // namespace detail

}  // namespace tessary::usersocket
