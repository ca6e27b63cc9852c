#pragma once

// Bounds on waits for a build that runs slower than a plain one: built with
// the sanitizers every program takes several times as long for the same work
// (and for its exit, where the leak check scans the heap), so a bound a test
// waits on stretches by the same factor as CTest's limit per test.

namespace tessary::test {

// 1 for a plain build; the CTest timeout factor for a sanitizer build.
int slowFactor();

// A bound in milliseconds, stretched by slowFactor().
inline int scaledMs(int ms) { return ms * slowFactor(); }

// How long a window may take to be shown (exposed, active) on a loaded
// machine, against Qt Test's 5 s; the wait ends as soon as it is.
constexpr int kWindowWaitMs = 30000;

// How long a test may wait for what comes within a moment on an idle machine
// (a timer's end, a local peer's answer, a signal, a blink) when two busy
// cores may keep the test from running for seconds; the wait ends as soon as
// it comes. A wait for something NOT to happen keeps its own short figure.
inline int eventWaitMs() { return scaledMs(30000); }

// What a build keeps resident of memory the program has already freed, for
// a bound on resident memory: 0 for a plain build; AddressSanitizer holds
// freed blocks back from reuse to catch a use after free (its quarantine,
// 256 MiB unless ASAN_OPTIONS sets quarantine_size_mb).
long long freedHeldBytes();

}  // namespace tessary::test
