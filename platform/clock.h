#pragma once

// The wall clock of the platform services that count time (automation arming,
// user presence). Tests install their own source so they never sleep.

#include <QtGlobal>

#include <functional>

namespace tessary::clock {

// Milliseconds since the Unix epoch.
qint64 nowMs();
// Whole seconds since the Unix epoch.
qint64 nowSecs();

// Replaces the time source; an empty function restores the system clock.
void setSource(std::function<qint64()> msSinceEpoch);

}  // namespace tessary::clock
