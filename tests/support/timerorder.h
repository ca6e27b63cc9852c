#pragma once

// Proving that a program timer did not act, by order rather than by a pause:
// Qt fires its timers in the order they fall due, so once a timer of the same
// length started now has fired, every such timer the program started before
// has fired too (and done whatever it does).

#include "tests/support/testbounds.h"

#include <QSignalSpy>
#include <QTimer>

namespace tessary::test {

// Returns once a single-shot precise timer of `ms`, started now, has fired;
// false if it did not within a generous bound.
inline bool timerOfLengthFired(int ms)
{
    QTimer later;
    later.setSingleShot(true);
    later.setTimerType(Qt::PreciseTimer);
    QSignalSpy fired(&later, &QTimer::timeout);
    later.start(ms);
    return fired.wait(scaledMs(ms + 30000));
}

}  // namespace tessary::test
