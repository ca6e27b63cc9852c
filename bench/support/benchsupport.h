#pragma once

// What the benchmarks share: medians and timed runs, and a private home so a
// benchmark never reads or writes a real user's data. Qt Core only, so the
// benchmarks build without the test suite.

#include <QList>
#include <QString>

#include <functional>
#include <vector>

namespace tessary::bench {

// The median: the middle value, or the mean of the two middle values of an
// even count; 0 for none.
double median(std::vector<double> values);
double median(const QList<double>& values);

// Runs `work` `runs` times (each after `before`, untimed) and returns the
// median wall time in milliseconds.
double medianMs(int runs, const std::function<void()>& work, const std::function<void()>& before = {});

// Handles events until `done` holds or `timeoutMs` have passed; whether it
// holds.
bool waitUntil(const std::function<bool()>& done, int timeoutMs);

// A field of /proc/self/status in KiB ("VmRSS:", "VmHWM:"); -1 when absent.
long statusKb(const char* key);
// Starts the peak resident size (VmHWM) again from the current size.
void resetPeakMemory();

// Points HOME and the XDG folders at a new temporary folder, before any
// application object exists; returns it. Removed at exit unless
// TESSARY_KEEP_TEST_HOME is set.
QString isolateUserFolders();

// The private home of this process (after isolateUserFolders).
QString home();

}  // namespace tessary::bench
