/*
 * Decides whether files and folders may be used as this user's own, and closes folders and append
 * files to others. The checks return a Problem that holds only facts; Problem::text() turns it
 * into words when asked. refuseUnlessOwn() acts on fileCheck() by renaming what fails and queueing
 * a notice, while openOwnFileForAppend() opens first and then judges the descriptor. Notices wait
 * in one unlocked list until takeNotices() empties it.
 */
#include "core/ownfiles.h"

#include "core/logging.h"
#include "core/pathdisplay.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace tessary::ownfiles {

namespace {

QString trText(const char* text)
{
    return QCoreApplication::translate("tessary::OwnFiles", text);
}

QList<std::function<QString()>>& notices()
{
    static QList<std::function<QString()>> sLines;
    return sLines;
}

// readlink() writes no terminating zero, so the string is built from the returned length. Empty on
// failure, for which text() has wording without a target.
QString linkTarget(const QByteArray& native)
{
    char buffer[PATH_MAX];
    const ssize_t n = ::readlink(native.constData(), buffer, sizeof buffer - 1);
    return n > 0 ? QFile::decodeName(QByteArray(buffer, int(n))) : QString();
}

// A missing path becomes a kind with translated words; any other error keeps the system's own text
// in detail.
Problem systemProblem(int err)
{
    return {err == ENOENT ? Problem::Missing : Problem::System, QString::fromLocal8Bit(std::strerror(err))};
}

// Compares with the real user id, so even root gets OtherOwner for a file of uid 1000.
Problem ownerProblem(const struct stat& st)
{
    if (st.st_uid != ::getuid())
        return {Problem::OtherOwner, {}, uint(st.st_uid)};
    return {};
}

}  // namespace

QString Problem::text() const
{
    switch (kind) {
    case None:
        return {};
    case Missing:
        return trText(QT_TRANSLATE_NOOP("tessary::OwnFiles", "不存在"));
    case Link:
        return detail.isEmpty() ? trText(QT_TRANSLATE_NOOP("tessary::OwnFiles", "是一个符号链接"))
                                : trText(QT_TRANSLATE_NOOP("tessary::OwnFiles", "是指向 %1 的符号链接"))
                                      .arg(pathdisplay::forDisplay(detail));
    case NotRegular:
        return trText(QT_TRANSLATE_NOOP("tessary::OwnFiles", "不是普通文件"));
    case NotFolder:
        return trText(QT_TRANSLATE_NOOP("tessary::OwnFiles", "不是文件夹"));
    case OtherOwner:
        return trText(QT_TRANSLATE_NOOP("tessary::OwnFiles", "属于另一个用户（uid %1）")).arg(uid);
    // The mode is shown in octal, as chmod takes it: 0755 is stored as 493 and printed as 755.
    case OpenToOthers:
        return trText(QT_TRANSLATE_NOOP("tessary::OwnFiles", "其他用户也能打开（权限 %1）")).arg(QString::number(mode, 8));
    case System:
        return detail;
    }
    return detail;
}

Problem fileCheck(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    // Absence is fine here, since the file may yet be created; folderCheck() instead reports it as
    // Missing.
    if (::lstat(native.constData(), &st) != 0)
        return errno == ENOENT ? Problem{} : systemProblem(errno);
    if (S_ISLNK(st.st_mode))
        return {Problem::Link, linkTarget(native)};
    if (!S_ISREG(st.st_mode))
        return {Problem::NotRegular, {}};
    return ownerProblem(st);
}

Problem folderCheck(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    if (::lstat(native.constData(), &st) != 0)
        return systemProblem(errno);
    // A link is judged by the folder it leads to: the user may keep the data
    // on another disk, but never in a folder of someone else's.
    if (S_ISLNK(st.st_mode) && ::stat(native.constData(), &st) != 0)
        return {Problem::Link, linkTarget(native)};
    // For a link, stat() has replaced st with the target's data, so type, owner and mode from here
    // on are the target's. A dangling link has already returned.
    if (!S_ISDIR(st.st_mode))
        return {Problem::NotFolder, {}};
    if (Problem owner = ownerProblem(st); !owner.isEmpty())
        return owner;
    // Any group or other bit counts: 0750 & 0077 leaves 050 and is reported, 0700 passes.
    if (st.st_mode & 0077)
        return {Problem::OpenToOthers, {}, 0, int(st.st_mode & 0777)};
    return {};
}

bool makeFoldersPrivate(const QString& path)
{
    const QString clean = QDir::cleanPath(QDir(path).absolutePath());
    QStringList missing;
    QString at = clean;
    struct stat st {};
    // Climbs to the nearest ancestor that exists, prepending so that parents come first: with only
    // /home/u present, /home/u/a/b gives a, then a/b, the order mkdir() needs.
    while (!at.isEmpty() && at != QLatin1String("/") &&
           ::lstat(QFile::encodeName(at).constData(), &st) != 0 && errno == ENOENT) {
        missing.prepend(at);
        at = QFileInfo(at).path();
    }
    for (const QString& folder : std::as_const(missing)) {
        // 0700 at the create: the umask can only take bits away from it.
        if (::mkdir(QFile::encodeName(folder).constData(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    return true;
}

Problem ensurePrivateFolderCheck(const QString& path)
{
    if (!makeFoldersPrivate(path))
        return systemProblem(errno);
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    // stat() and chmod() both follow links, so a linked folder is closed at its target. The result
    // of chmod() is not needed: folderCheck() reads the mode again and reports a folder still
    // open.
    if (::stat(native.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
        (st.st_mode & 0077))
        ::chmod(native.constData(), 0700);
    return folderCheck(path);
}

bool refuseUnlessOwn(const QString& path)
{
    const Problem problem = fileCheck(path);
    if (problem.isEmpty())
        return true;
    // A folder in the file's place is no one's file to read through: it is
    // left where it is, and the write that meets it fails and says so.
    struct stat self {};
    if (::lstat(QFile::encodeName(path).constData(), &self) == 0 && S_ISDIR(self.st_mode))
        return false;
    const QString stem = path + QStringLiteral(".refused-") +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString aside = stem;
    struct stat st {};
    // The stamp counts whole seconds and rename() replaces an existing file, so a taken name is
    // followed by "-2", "-3" and so on.
    for (int n = 2; ::lstat(QFile::encodeName(aside).constData(), &st) == 0 && n < 1000; ++n)
        aside = QStringLiteral("%1-%2").arg(stem).arg(n);
    // rename(2) moves a link as the link: what it points at is not touched.
    const bool moved =
        ::rename(QFile::encodeName(path).constData(), QFile::encodeName(aside).constData()) == 0;
    const QString name = QFileInfo(path).fileName();
    if (moved) {
        qCWarning(txCore).noquote() << "Own file" << path << "not used ·" << problem.text() << "· renamed to" << aside;
        // Captured by value because the line is composed later, in takeNotices(). The
        // three-argument arg() fills all places in one pass, so a "%1" inside a file name is not
        // replaced.
        addNotice([name, problem, aside] {
            return trText(QT_TRANSLATE_NOOP("tessary::OwnFiles", "%1 %2，Tessary 没有读写它，已改名为 %3。"))
                .arg(name, problem.text(), pathdisplay::forDisplay(aside));
        });
    } else {
        qCWarning(txCore).noquote() << "Own file" << path << "not used ·" << problem.text()
                                    << "· and could not be renamed:" << std::strerror(errno);
        addNotice([path, problem] {
            return trText(QT_TRANSLATE_NOOP("tessary::OwnFiles", "%1 %2，Tessary 没有读写它。"))
                .arg(pathdisplay::forDisplay(path), problem.text());
        });
    }
    return moved;
}

// Type and owner are read from the open descriptor, so the file judged is the one written to, even
// if the path is changed meanwhile.
int openOwnFileForAppend(const QString& path, QString* error)
{
    auto fail = [error](const Problem& why) {
        if (error)
            *error = why.text();
        return -1;
    };
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(),
                          O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0600);
    if (fd < 0) {
        // Saved first, as the readlink() in linkTarget() can overwrite errno.
        const int err = errno;
        return fail(err == ELOOP ? Problem{Problem::Link, linkTarget(native)} : systemProblem(err));
    }
    struct stat st {};
    Problem problem;
    if (::fstat(fd, &st) != 0)
        problem = systemProblem(errno);
    else if (!S_ISREG(st.st_mode))
        problem = {Problem::NotRegular, {}};
    else
        problem = ownerProblem(st);
    if (!problem.isEmpty()) {
        ::close(fd);
        return fail(problem);
    }
    // The mode given to open() applies only to a new file; an existing 0644 one is narrowed here.
    if ((st.st_mode & 0777) != 0600)
        ::fchmod(fd, 0600);
    // O_NONBLOCK served the open, which could otherwise wait on a FIFO. Only that bit is cleared,
    // so O_APPEND stays.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

void addNotice(std::function<QString()> line)
{
    notices() << std::move(line);
}

QStringList takeNotices()
{
    QStringList lines;
    // The shared list is emptied before the lines are composed, so a notice added meanwhile waits
    // for the next call.
    for (const auto& compose : std::exchange(notices(), {})) {
        const QString line = compose();
        if (!line.isEmpty() && !lines.contains(line))
            lines << line;
    }
    return lines;
}

}  // namespace tessary::ownfiles
