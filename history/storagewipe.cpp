#include "history/storagewipe.h"

#include "history/storagedb.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>
#include <climits>

namespace tessary::storagewipe {

namespace {

bool isSqlitesOwn(const QString& name)
{
    return name.startsWith(QLatin1String("sqlite_"));
}

// SQLite before 3.37 has no table_list: the shadow tables of a virtual table
// are those named after it with an underscore.
QStringList tablesFromMaster(QSqlDatabase& db)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'table' ORDER BY rowid")))
        return {};
    QStringList all;
    QStringList virtuals;
    while (q.next()) {
        const QString name = q.value(0).toString();
        all << name;
        if (q.value(1).toString().startsWith(QLatin1String("CREATE VIRTUAL TABLE"), Qt::CaseInsensitive))
            virtuals << name;
    }
    QStringList tables;
    for (const QString& name : std::as_const(all)) {
        if (isSqlitesOwn(name))
            continue;
        const bool shadow = std::any_of(virtuals.cbegin(), virtuals.cend(), [&name](const QString& v) {
            return name != v && name.startsWith(v + QLatin1Char('_'));
        });
        if (!shadow)
            tables << name;
    }
    return tables;
}

}  // namespace

QStringList userTables()
{
    QSqlDatabase db = storagedb::db();
    if (!db.isOpen())
        return {};
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("PRAGMA main.table_list")))
        return tablesFromMaster(db);
    QStringList tables;
    while (q.next()) {
        const QString name = q.value(QStringLiteral("name")).toString();
        const QString type = q.value(QStringLiteral("type")).toString();
        if ((type == QLatin1String("table") || type == QLatin1String("virtual")) && !isSqlitesOwn(name))
            tables << name;
    }
    // table_list lists in no set order; the schema's order reads better in logs.
    const QStringList ordered = tablesFromMaster(db);
    QStringList out;
    for (const QString& name : ordered)
        if (tables.contains(name))
            out << name;
    for (const QString& name : std::as_const(tables))
        if (!out.contains(name))
            out << name;
    return out;
}

WipeResult wipeAll()
{
    WipeResult result;
    QSqlDatabase db = storagedb::db();
    if (!db.isOpen()) {
        result.error = QStringLiteral("database not open");
        return result;
    }
    const QStringList tables = userTables();
    QSqlError error;
    result.emptied = storagedb::runWrite(
        "wipe",
        [&tables](QSqlError* failure) {
            QSqlDatabase d = storagedb::db();
            QSqlQuery q(d);
            // The tables go in any order; the references between them are
            // checked once, at the commit, when every one is empty.
            if (!q.exec(QStringLiteral("PRAGMA defer_foreign_keys = ON"))) {
                *failure = q.lastError();
                return false;
            }
            for (const QString& table : tables) {
                // The names come from the file's own schema, quoted as identifiers.
                QString quoted = table;
                quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
                if (!q.exec(QStringLiteral("DELETE FROM \"%1\"").arg(quoted))) {
                    *failure = q.lastError();
                    return false;
                }
            }
            q.exec(QStringLiteral("DELETE FROM sqlite_sequence"));  // absent in a file without AUTOINCREMENT
            return true;
        },
        &error);
    if (!result.emptied) {
        result.error = error.text();
        return result;
    }
    // Deleted rows linger in free pages until the file is rebuilt, and the
    // write-ahead log still holds the old pages until it is copied back and
    // emptied.
    QSqlQuery vacuum(db);
    result.compacted = vacuum.exec(QStringLiteral("VACUUM")) &&
                       vacuum.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    if (!result.compacted)
        result.error = vacuum.lastError().text();
    return result;
}

int trimCount(int capacity)
{
    QSqlDatabase db = storagedb::db();
    if (!db.isOpen())
        return 0;
    // The rows the trimming chooses from: the non-favourites.
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM shots WHERE pinned = 0")) || !q.next())
        return 0;
    const qint64 excess = q.value(0).toLongLong() - qMax(0, capacity);
    return excess > 0 ? int(qMin<qint64>(excess, INT_MAX)) : 0;
}

}  // namespace tessary::storagewipe
