#pragma once

// What the pin tests share.

#include "tests/support/historydb.h"

#include <QString>

namespace tessary::test {

// The pinned sessions the database holds.
inline int rowCount()
{
    return sqlite(QStringLiteral("select count(*) from pinned_sessions")).toInt();
}

}  // namespace tessary::test
