#pragma once

// Whether a window of this program is off the screen, asked of the X server
// on Qt's own connection: the answer comes after every request Qt sent
// before (its unmap among them), so it is the server's word on the hide.

#include <QtGlobal>

#include <optional>

namespace tessary::x11mapstate {

// True once the window is unmapped and so is the window manager's frame
// around it (or it has none); false while any of it may still be on the
// screen; nothing when the program does not run on an X server.
std::optional<bool> offScreen(quint64 window);

}  // namespace tessary::x11mapstate
