#pragma once

// The files the program keeps for this user (settings, history, logs,
// secrets) are read and rewritten only when they are this user's own: a
// regular file owned by the user, not a symbolic link (which would have the
// program read another's file, or write into one, with the user's rights),
// not a FIFO or a device. What fails is not used: it is set aside under a
// new name in its folder, nothing is read through it or written into it, and
// the reason is kept for the start-up notice. Qt Core only.

#include <QString>
#include <QStringList>

#include <functional>

namespace tessary::ownfiles {

// What is wrong with a file or folder, kept as facts so that the words are
// chosen when they are shown (the language is set after the first checks).
struct Problem {
    enum Kind { None, Missing, Link, NotRegular, NotFolder, OtherOwner, OpenToOthers, System };
    Kind kind = None;
    QString detail;  // the link's target, or the system's text
    uint uid = 0;
    int mode = 0;
    bool isEmpty() const { return kind == None; }
    QString text() const;
};

// None when `path` does not exist or is a regular file of this user (by
// lstat: a link is a link, wherever it points).
Problem fileCheck(const QString& path);
inline QString fileProblem(const QString& path) { return fileCheck(path).text(); }

// None when `path` is a folder of this user, closed to everyone else; a
// link counts as the folder it leads to.
Problem folderCheck(const QString& path);
inline QString folderProblem(const QString& path) { return folderCheck(path).text(); }

// Makes `path` a folder of this user that is closed to others: missing
// folders (parents too) are made owner-only, whatever the umask; an existing
// folder of this user open to others is closed (also one a link leads to).
// Empty on success, else why the folder cannot be used (it is not this
// user's, or not a folder).
Problem ensurePrivateFolderCheck(const QString& path);
inline QString ensurePrivateFolder(const QString& path) { return ensurePrivateFolderCheck(path).text(); }

// Makes the missing folders of `path` (parents too) owner-only, whatever the
// umask; existing ones are left as they are. False when one cannot be made.
bool makeFoldersPrivate(const QString& path);

// Checks `path` with fileProblem; a file that fails is renamed to
// "<name>.refused-<stamp>" beside it (a link is renamed as the link, never
// followed), and a line saying so goes to the start-up notice. True when the
// path is free to use now (missing, or this user's regular file). A folder
// in the file's place is left alone (false): nothing reads through it, and
// a write meets it and fails.
bool refuseUnlessOwn(const QString& path);

// Opens `path` for appending, creating it owner-only; never through a link,
// never a FIFO (non-blocking), and only a regular file of this user. The
// descriptor, or -1 with the reason in `error`.
int openOwnFileForAppend(const QString& path, QString* error = nullptr);

// Lines for the start-up notice: what was set aside or refused, each made
// in the user's words when it is taken. takeNotices() hands them over once.
// Start-up runs on the GUI thread, and so do these.
void addNotice(std::function<QString()> line);
QStringList takeNotices();

}  // namespace tessary::ownfiles
