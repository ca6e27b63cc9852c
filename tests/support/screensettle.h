#pragma once

#include <QRect>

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

// Whether no other client holds the pointer: a window manager moving or
// resizing a window grabs it, and a press then goes to the manager. (Grabs it
// for a moment on the application's connection and lets go at once.)
bool pointerUngrabbed();

// Where the window is on the screen as the X server has it, with the frame
// the window manager puts around it (its _NET_FRAME_EXTENTS), in the
// program's logical pixels: what the user sees of it, whatever Qt believes.
// A null rectangle when the window is not mapped or there is no X server.
QRect placedFrame(const QWidget* w);

}  // namespace tessary::test
