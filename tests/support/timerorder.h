#pragma once

// Proving that a program timer did not act, by order rather than by a pause:
// Qt fires its timers in the order they fall due, so once a timer of the same
// length started now has fired, every such timer the program started before
// has fired too (and done whatever it does).

#include "tests/support/testbounds.h"

#include <QTest>
#include <QTimer>

namespace tessary::test {

// Returns once a single-shot timer of `ms`, started now, has fired; false if
// it did not within a generous bound. The type is that of the program's timer
// (a coarse one may fire a little late, and a coarse one started after it
// never fires before it).
inline bool timerOfLengthFired(int ms, Qt::TimerType type = Qt::PreciseTimer)
{
    QTimer later;
    later.setSingleShot(true);
    later.setTimerType(type);
    bool fired = false;
    QObject::connect(&later, &QTimer::timeout, [&fired] { fired = true; });
    later.start(ms);
    // Events are handled as they come, not in an event loop of the wait's
    // own: after QCoreApplication::exit every loop started ends at once
    // until the next exec(), as a quitting program's tests find.
    return QTest::qWaitFor([&fired] { return fired; }, scaledMs(ms + 30000));
}

}  // namespace tessary::test
