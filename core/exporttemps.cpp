/*
 * Keeps a list, in the data folder, of temporary export files that are not finished yet, so that a
 * later run can delete what a killed export left. A PendingTemp picks a free name beside the
 * target and lists it, and its destructor deletes the files and takes the name off again. sweep()
 * does the same for whatever names are still on the list. Both go through removeTemp, which checks
 * the form of a name before deleting anything.
 */
#include "core/exporttemps.h"

#include "core/application.h"
#include "core/atomicfile.h"
#include "core/logging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

namespace tessary::exporttemps {

namespace {

// A name beside the target that nothing uses yet, for the file that grows
// until it replaces the target in one rename.
QString siblingTempPath(const QString& target)
{
    const QFileInfo info(target);
    // Draws again until the name is free. A target "shots.zip" gives something like
    // ".shots.zip.part-0012ab34", always eight hex digits, which is the form removeTemp insists
    // on; change both together.
    for (;;) {
        const QString candidate =
            info.absolutePath() + QStringLiteral("/.") + info.fileName() +
            QStringLiteral(".part-%1").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        if (!QFileInfo::exists(candidate))
            return candidate;
    }
}

QString listPath()
{
    return Application::dataPath() + QStringLiteral("/exports-pending");
}

QStringList listed()
{
    QFile list(listPath());
    if (!list.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(list.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void writeListed(const QStringList& temps)
{
    if (temps.isEmpty()) {
        QFile::remove(listPath());
        return;
    }
    atomicfile::writeFile(listPath(), temps.join(QLatin1Char('\n')).toUtf8() + '\n');
}

void removeFile(const QString& path, QList<Removed>* removed)
{
    const QFileInfo info(path);
    // exists() follows links and is false for a dangling one, so the link itself is tested too.
    // Removing a link leaves its target alone, hence the 0 bytes counted for it.
    if (!info.exists() && !info.isSymLink())
        return;
    const qint64 bytes = info.isSymLink() ? 0 : info.size();
    if (QFile::remove(path) && removed)
        removed->append({path, bytes});
}

// Removes a temporary export file with its companions: SQLite's journal,
// log and shared memory, and the ZIP writer's hidden ".part" beside it.
// Anything else listed is left alone; returns whether the name was ours.
bool removeTemp(const QString& temp, QList<Removed>* removed)
{
    static const QRegularExpression sOurs(QStringLiteral("^\\..+\\.part-[0-9a-f]{8}$"));
    const QFileInfo info(temp);
    if (!info.isAbsolute() || !sOurs.match(info.fileName()).hasMatch())
        return false;
    for (const char* suffix : {"", "-journal", "-wal", "-shm"})
        removeFile(temp + QLatin1String(suffix), removed);
    const QDir folder = info.absoluteDir();
    // Hidden is needed because these names start with a dot, and entryList would otherwise skip
    // them.
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        QString target;
        if (atomicfile::isTempName(name, &target) && target == info.fileName())
            removeFile(folder.filePath(name), removed);
    }
    return true;
}

}  // namespace

// The name of a live PendingTemp is on the list as well, so this must run before an export creates
// its own, not during it.
QList<Removed> sweep()
{
    QList<Removed> removed;
    for (const QString& temp : listed()) {
        if (removeTemp(temp, &removed))
            qCInfo(txConfig).noquote() << "export: removed what an interrupted export left:" << temp;
        else
            qCWarning(txConfig).noquote() << "export: list of unfinished exports names a file that is no export's, left alone:" << temp;
    }
    // Refused names are dropped too, so the warning about them doesn't return at every sweep.
    writeListed({});
    return removed;
}

PendingTemp::PendingTemp(const QString& target) : m_path(siblingTempPath(target))
{
    QStringList temps = listed();
    temps << m_path;
    // Only the name is recorded here; no file is created. Listing it first means a kill during the
    // export still finds its entry on the list.
    writeListed(temps);
}

PendingTemp::~PendingTemp()
{
    // Files go before the entry: if the process dies in between, the next sweep merely finds
    // nothing left to delete.
    removeTemp(m_path, nullptr);
    QStringList temps = listed();
    temps.removeAll(m_path);
    writeListed(temps);
}

}  // namespace tessary::exporttemps
