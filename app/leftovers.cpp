#include "app/leftovers.h"

#include "core/application.h"
#include "core/atomicfile.h"
#include "core/configmanager.h"
#include "core/displayformats.h"
#include "core/exporttemps.h"
#include "core/logging.h"
#include "core/ownfiles.h"
#include "core/pathdisplay.h"
#include "history/storageservice.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRegularExpression>

#include <sys/stat.h>
#include <unistd.h>

namespace tessary::leftovers {

namespace {

// A recording's frame folder that nothing has written to for this long
// belongs to no running recording (one writes several frames a second).
constexpr qint64 kIdleFrameFolderSecs = 10 * 60;
// A temporary file lives for the moments of one write; one this old is no
// write's of another process that is running now.
constexpr qint64 kIdleTempSecs = 60;

// The files of the data folder whose writers go through a temporary file of
// Qt's ("<name>.XXXXXX") and a lock file ("<name>.lock").
const char* const kDataFiles[] = {"config.ini",      "ai-secrets.ini", "upload-secrets.ini", "network-secrets.ini",
                                  "mcp-tools.json",  "exports-pending", ".device_fingerprint"};

enum class Kind {
    QtTemp,        // "<one of kDataFiles>.XXXXXX"
    StaleLock,     // "<one of kDataFiles>.lock" whose process is gone
    WholeTemp,     // a writer's hidden ".<name>.<8 hex>.part" (atomicfile.h)
    CopyTemp,      // "<copy>.png.XXXXXX" of the history's copies
    EmptyCopy,     // a history copy reserved but never written, no entry names it
    FrameFolder,   // "tessary-rec-XXXXXX" of a recording that never finished
};

struct Place {
    QString (*folder)();
    Kind kind;
    bool usersFolder;
    bool subfolders;  // its direct subfolders too
};

QString dataFolder() { return Application::dataPath(); }
QString copyFolder() { return Application::dataPath() + QStringLiteral("/thumbnails"); }
QString saveFolder() { return ConfigManager::instance().effectiveSaveDir(); }
QString tempFolder() { return QDir::tempPath(); }

// Where the clean-up looks and what it takes there; nothing else is touched.
const Place kPlaces[] = {
    {dataFolder, Kind::QtTemp, false, false},
    {dataFolder, Kind::StaleLock, false, false},
    {dataFolder, Kind::WholeTemp, false, false},
    {copyFolder, Kind::CopyTemp, false, false},
    {copyFolder, Kind::WholeTemp, false, false},
    {copyFolder, Kind::EmptyCopy, false, false},
    {saveFolder, Kind::WholeTemp, true, true},
    {tempFolder, Kind::FrameFolder, true, false},
};

bool isDataFile(const QString& name)
{
    for (const char* f : kDataFiles) {
        if (name == QLatin1String(f))
            return true;
    }
    return false;
}

bool ownedByMe(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && st.st_uid == ::getuid();
}

bool matches(Kind kind, const QFileInfo& entry)
{
    static const QRegularExpression sQtTemp(QStringLiteral("^(.+)\\.[A-Za-z0-9]{6}$"));
    static const QRegularExpression sFrameFolder(QStringLiteral("^tessary-rec-[A-Za-z0-9]{6}$"));
    const QString name = entry.fileName();
    switch (kind) {
    case Kind::QtTemp: {
        const QRegularExpressionMatch m = sQtTemp.match(name);
        return entry.isFile() && !entry.isSymLink() && m.hasMatch() && isDataFile(m.captured(1));
    }
    case Kind::StaleLock:
        return entry.isFile() && name.endsWith(QLatin1String(".lock")) && isDataFile(name.chopped(5));
    case Kind::WholeTemp:
        return entry.isFile() && !entry.isSymLink() && atomicfile::isTempName(name);
    case Kind::CopyTemp: {
        const QRegularExpressionMatch m = sQtTemp.match(name);
        return entry.isFile() && !entry.isSymLink() && m.hasMatch() &&
               m.captured(1).endsWith(QLatin1String(".png"), Qt::CaseInsensitive);
    }
    case Kind::EmptyCopy:
        return entry.isFile() && !entry.isSymLink() && entry.size() == 0 &&
               !StorageService::instance().hasEntryForCopy(name);
    case Kind::FrameFolder:
        return entry.isDir() && !entry.isSymLink() && sFrameFolder.match(name).hasMatch();
    }
    return false;
}

// A frame folder holds frames and nothing else, and no frame is recent.
bool isIdleFrameFolder(const QString& path, qint64* bytes)
{
    const QDateTime now = QDateTime::currentDateTime();
    QFileInfo self(path);
    if (self.lastModified().secsTo(now) < kIdleFrameFolderSecs)
        return false;
    *bytes = 0;
    for (const QFileInfo& f : QDir(path).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        if (!f.isFile() || f.isSymLink() || f.lastModified().secsTo(now) < kIdleFrameFolderSecs)
            return false;
        *bytes += f.size();
    }
    return true;
}

void take(const Place& place, const QFileInfo& entry, QList<Removed>* removed)
{
    const QString path = entry.absoluteFilePath();
    if (!ownedByMe(path))
        return;
    if (place.kind != Kind::StaleLock && place.kind != Kind::FrameFolder &&
        entry.lastModified().secsTo(QDateTime::currentDateTime()) < kIdleTempSecs)
        return;
    qint64 bytes = entry.isFile() ? entry.size() : 0;
    bool gone = false;
    switch (place.kind) {
    case Kind::StaleLock: {
        // Qt's own test: the process that wrote it is gone. Taking the lock
        // removes the stale file; a lock another process holds stays.
        QLockFile lock(path);
        lock.setStaleLockTime(0);
        if (lock.tryLock(0)) {
            lock.unlock();
            gone = !QFileInfo::exists(path);
        }
        break;
    }
    case Kind::FrameFolder:
        gone = isIdleFrameFolder(path, &bytes) && QDir(path).removeRecursively();
        break;
    default:
        gone = QFile::remove(path);
        break;
    }
    if (!gone)
        return;
    qCInfo(txCore).noquote() << "Leftovers · removed what an interrupted write left:" << path << "·" << bytes << "bytes";
    removed->append({path, bytes, place.usersFolder});
}

void sweepFolder(const Place& place, const QString& folder, QList<Removed>* removed)
{
    const QDir dir(folder);
    const QFileInfoList entries =
        dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        if (matches(place.kind, entry))
            take(place, entry, removed);
    }
}

void tellUser(const QList<Removed>& removed)
{
    QStringList paths;
    qint64 bytes = 0;
    for (const Removed& r : removed) {
        if (!r.inUsersFolder)
            continue;
        paths << r.path;
        bytes += r.bytes;
    }
    if (paths.isEmpty())
        return;
    ownfiles::addNotice([paths, bytes] {
        QStringList shown;
        for (const QString& p : paths.mid(0, 3))
            shown << pathdisplay::forDisplay(p);
        if (paths.size() > 3)
            shown << QStringLiteral("…");
        return QCoreApplication::translate("tessary::Leftovers",
                                           "上次中断的写入（导出、录屏或保存）留下的 %n 个临时文件已删掉，共 %1：%2",
                                           nullptr, int(paths.size()))
            .arg(bytesize::forDisplay(bytes),
                 shown.join(QCoreApplication::translate("tessary::Leftovers", "，", "between the files of a list")));
    });
}

}  // namespace

QList<Removed> sweep()
{
    QList<Removed> removed;
    for (const Place& place : kPlaces) {
        const QString folder = place.folder();
        if (folder.isEmpty() || !QFileInfo(folder).isDir())
            continue;
        sweepFolder(place, folder, &removed);
        if (place.subfolders) {
            for (const QFileInfo& sub : QDir(folder).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)) {
                if (!sub.isSymLink())
                    sweepFolder(place, sub.absoluteFilePath(), &removed);
            }
        }
    }
    for (const exporttemps::Removed& r : exporttemps::sweep())
        removed.append({r.path, r.bytes, true});
    tellUser(removed);
    return removed;
}

}  // namespace tessary::leftovers
