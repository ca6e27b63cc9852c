#pragma once

// Waits for a window to be shown, bounded for a loaded machine: Qt Test's own
// 5 s is too short for a window manager sharing two busy cores. Each returns
// as soon as the window is there, so a quick machine waits no longer.
// A test that checks a window does NOT appear keeps its own short wait.

class QWidget;
class QWindow;

namespace tessary::test {

// The bound itself, scaledMs(kWindowWaitMs), for a QTRY_*_WITH_TIMEOUT or a
// QSignalSpy::wait on what goes through the window manager, the X server or
// a program the test started.
int windowWaitMs();

// Exposed (mapped and drawable) within scaledMs(kWindowWaitMs).
bool waitExposed(QWidget* w);
bool waitExposed(QWindow* w);

// Made the active window within scaledMs(kWindowWaitMs).
bool waitActive(QWidget* w);
bool waitActive(QWindow* w);

}  // namespace tessary::test
