#pragma once

// What the pin tests share.

#include "tests/support/eventorder.h"
#include "tests/support/historydb.h"

#include <QString>
#include <QThreadPool>

namespace tessary::test {

// The pinned sessions the database holds.
inline int rowCount()
{
    return sqlite(QStringLiteral("select count(*) from pinned_sessions")).toInt();
}

// Every encoding and decoding started so far has ended on the pool and its
// result has been handed to the main thread (a pin's first row, a restore).
// False when what was handed on did not arrive in time.
inline bool settlePool()
{
    QThreadPool::globalInstance()->waitForDone();
    return deliverPosted();
}

}  // namespace tessary::test
