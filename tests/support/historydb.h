#pragma once

// The history database as sqlite3 reads it: a check that goes past the
// program's own queries. For the tests whose program links the history.

#include "history/storageservice.h"
#include "tests/support/testenv.h"

#include <QDebug>
#include <QString>

namespace tessary::test {

// sqlite3's answer to one statement on the database, trimmed; a failure is
// warned of. Like the program, it waits for a write lock another connection
// still holds (one a test has just told to commit may take a while on a busy
// machine) rather than failing at once.
inline QString sqlite(const QString& sql)
{
    QByteArray out;
    QByteArray err;
    const QString wait = QStringLiteral(".timeout %1").arg(scaledMs(20000));
    const int rc = runProgram(QStringLiteral("sqlite3"),
                              {QStringLiteral("-cmd"), wait, StorageService::instance().dbPath(), sql}, &out, &err,
                              scaledMs(60000));
    if (rc != 0)
        qWarning() << "sqlite3 failed" << rc << err;
    return QString::fromUtf8(out).trimmed();
}

}  // namespace tessary::test
