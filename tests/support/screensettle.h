#pragma once

class QWidget;

namespace tessary::test {

// Returns once the X server has handled every request this program sent so
// far (windows closed, moved, shown, pictures put), by one round trip on the
// application's own connection.
void syncWithServer();

// Repaints `w` at once and returns when the X server holds what it painted,
// together with whatever this program sent before: a grab by another client
// (import, xwd) or by the program then sees the screen as drawn, not what a
// window closed a moment ago left behind.
void paintedOnServer(QWidget* w);

}  // namespace tessary::test
