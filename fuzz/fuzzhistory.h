#pragma once

// The history database as a target's inputs find it: taken once as it
// stands (rows and the store's internal copies), and put back exactly so
// before every input, whatever the last one did to it. SQLite's own backup
// copies the pages through the store's open connection, which then reads
// the database as it was; a few hundred microseconds where emptying and
// refilling it takes milliseconds.

#include "fuzz/fuzzsupport.h"
#include "history/storagedb.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QString>
#include <QVariant>

#include <sqlite3.h>

namespace tessary::fuzz {

class HistorySnapshot {
public:
    // Takes the database and the internal-copy folder as they are now.
    void take()
    {
        if (!m_copy && sqlite3_open(":memory:", &m_copy) != SQLITE_OK)
            fail("no database for the history's copy");
        copy(connection(), m_copy);
        m_files.clear();
        const QDir folder(storagedb::thumbDir());
        for (const QString& name : folder.entryList(QDir::Files)) {
            QFile f(folder.filePath(name));
            if (!f.open(QIODevice::ReadOnly))
                fail("cannot read an internal copy");
            m_files.insert(name, f.readAll());
        }
    }

    // Puts both back as they were taken.
    void restore()
    {
        copy(m_copy, connection());
        QDir folder(storagedb::thumbDir());
        folder.mkpath(QStringLiteral("."));
        for (const QString& name : folder.entryList(QDir::Files)) {
            if (!m_files.contains(name))
                folder.remove(name);
        }
        for (auto it = m_files.cbegin(); it != m_files.cend(); ++it) {
            const QString path = folder.filePath(it.key());
            if (QFileInfo(path).size() == it.value().size())
                continue;
            QFile f(path);
            if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(it.value()) != it.value().size())
                fail("cannot put an internal copy back");
        }
    }

    // The store's own connection.
    static sqlite3* connection()
    {
        const QVariant handle = storagedb::db().driver()->handle();
        if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
            fail("the history is not an SQLite connection");
        sqlite3* db = *static_cast<sqlite3* const*>(handle.constData());
        if (!db)
            fail("the history's connection is closed");
        return db;
    }

private:
    static void copy(sqlite3* from, sqlite3* to)
    {
        sqlite3_backup* backup = sqlite3_backup_init(to, "main", from, "main");
        if (!backup)
            fail("the history's backup did not start");
        const int step = sqlite3_backup_step(backup, -1);
        if (sqlite3_backup_finish(backup) != SQLITE_OK || step != SQLITE_DONE) {
            std::fprintf(stderr, "backup: %s\n", sqlite3_errmsg(to));
            fail("the history's backup failed");
        }
    }

    sqlite3* m_copy = nullptr;
    QHash<QString, QByteArray> m_files;
};

}  // namespace tessary::fuzz
