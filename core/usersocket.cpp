/*
 * Picks the folder that holds this user's local sockets and tells who is on the other end of one.
 * Candidate folders all pass through folderIsPrivate, so the listening and the connecting side
 * judge them alike. socketFolder serves the listener and may create the temporary folder, while
 * socketCandidates serves the client and creates nothing. Both must keep the same order and the
 * same folder names, or the two ends no longer meet.
 */
#include "core/usersocket.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tessary::usersocket {

namespace {

QString& runUserRootOverride()
{
    static QString root;
    return root;
}

QString runUserRoot()
{
    const QString& o = runUserRootOverride();
    return o.isEmpty() ? QStringLiteral("/run/user") : o;
}

}  // namespace

bool folderIsPrivate(const QString& path, QString* why)
{
    auto fail = [why](const char* text) {
        if (why)
            *why = QString::fromLatin1(text);
        return false;
    };
    if (path.isEmpty() || !QDir::isAbsolutePath(path))
        return fail("not an absolute path");
    struct stat st;
    // lstat does not follow links, so a link to a folder fails the folder test below.
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return fail("missing");
    if (!S_ISDIR(st.st_mode))
        return fail("not a folder");
    if (st.st_uid != ::getuid())
        return fail("owned by another user");
    // The mask covers the group and other bits: 0700 passes, while 0750 leaves 0050 and is
    // refused.
    if (st.st_mode & 0077)
        return fail("open to other users");
    return true;
}

QString strippedEnvironmentFolder(QString* error)
{
    QStringList refused;
    QString why;
    const QString runUser = runUserRoot() + QLatin1Char('/') + QString::number(::getuid());
    if (folderIsPrivate(runUser, &why))
        return runUser;
    refused << QStringLiteral("%1: %2").arg(runUser, why);

    // The result of mkdir is not looked at, since it also fails when the folder exists from an
    // earlier run. The check after it judges whatever stands there.
    const QString folder =
        QDir::tempPath() + QStringLiteral("/tessary-") + QString::number(::getuid());
    ::mkdir(QFile::encodeName(folder).constData(), 0700);
    if (folderIsPrivate(folder, &why))
        return folder;
    refused << QStringLiteral("%1: %2").arg(folder, why);
    if (error)
        *error = refused.join(QStringLiteral("; "));
    return {};
}

QString socketFolder(QString* error)
{
    QString why;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty()) {
        if (folderIsPrivate(runtime, &why))
            return QDir::cleanPath(runtime);
    }
    QString rest;
    const QString folder = strippedEnvironmentFolder(&rest);
    // The error is written only when no folder fits; a rejected XDG_RUNTIME_DIR alone goes
    // unreported if a later choice works.
    if (folder.isEmpty() && error) {
        *error = runtime.isEmpty() ? rest : QStringLiteral("%1: %2; %3").arg(runtime, why, rest);
    }
    return folder;
}

QStringList socketCandidates(const QString& name)
{
    QStringList folders;
    // With a usable runtime folder, that one alone, as the server picks it:
    // a client never reaches a server of another session of this user.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && folderIsPrivate(runtime))
        return {QDir::cleanPath(runtime) + QLatin1Char('/') + name};
    const QString runUser = runUserRoot() + QLatin1Char('/') + QString::number(::getuid());
    if (folderIsPrivate(runUser))
        folders << runUser;
    // Only looked at, never made: a client has nothing to put there.
    const QString temp = QDir::tempPath() + QStringLiteral("/tessary-") + QString::number(::getuid());
    if (folderIsPrivate(temp))
        folders << temp;
    // The list stays empty when neither folder is private, so callers need to cope with no path at
    // all.
    QStringList paths;
    for (const QString& f : folders) {
        const QString p = f + QLatin1Char('/') + name;
        if (!paths.contains(p))
            paths << p;
    }
    return paths;
}

QString socketPath(const QString& name, QString* error)
{
    const QString folder = socketFolder(error);
    if (folder.isEmpty())
        return {};
    return folder + QLatin1Char('/') + name;
}

bool peerIsSameUser(qintptr fd)
{
    if (fd < 0)
        return false;
    struct ucred cred;
    socklen_t len = sizeof cred;
    // The kernel supplies these credentials, not the peer's own messages. When they cannot be
    // read, the peer counts as another user.
    if (::getsockopt(int(fd), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0)
        return false;
    return cred.uid == ::getuid();
}

qint64 peerPid(qintptr fd)
{
    if (fd < 0)
        return 0;
    struct ucred cred;
    socklen_t len = sizeof cred;
    if (::getsockopt(int(fd), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0)
        return 0;
    // The id was recorded when the connection was set up, so that process may have ended since.
    return qint64(cred.pid);
}

namespace detail {
void setRunUserRoot(const QString& root) { runUserRootOverride() = root; }
}  // namespace detail

}  // namespace tessary::usersocket
