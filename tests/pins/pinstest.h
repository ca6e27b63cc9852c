#pragma once

// What the pin tests share.

#include "tests/support/historydb.h"

#include <QCoreApplication>
#include <QEvent>
#include <QString>
#include <QThreadPool>

namespace tessary::test {

// The pinned sessions the database holds.
inline int rowCount()
{
    return sqlite(QStringLiteral("select count(*) from pinned_sessions")).toInt();
}

// Hands over what is queued so far: posted events, then the deletions asked
// for (a closed pin goes by deleteLater). Whatever the program queued before
// is done when it returns.
inline void deliverPosted()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Every encoding and decoding started so far has ended on the pool and its
// result has been handed to the main thread (a pin's first row, a restore).
inline void settlePool()
{
    QThreadPool::globalInstance()->waitForDone();
    deliverPosted();
}

}  // namespace tessary::test
