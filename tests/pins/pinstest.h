#pragma once

// What the pin tests share: the history database read through sqlite3.

#include "history/storageservice.h"
#include "tests/support/testenv.h"

#include <QString>

namespace tessary::test {

inline QString sqlite(const QString& sql)
{
    QByteArray out;
    runProgram(QStringLiteral("sqlite3"), {StorageService::instance().dbPath(), sql}, &out);
    return QString::fromUtf8(out).trimmed();
}

// The pinned sessions the database holds.
inline int rowCount()
{
    return sqlite(QStringLiteral("select count(*) from pinned_sessions")).toInt();
}

}  // namespace tessary::test
