#pragma once

// Qt's own connection to the X server, for the few questions Qt has no call
// for. Asked on Qt's connection, an answer comes after every request Qt sent
// before it.

struct xcb_connection_t;
typedef struct _XDisplay Display;

namespace tessary::qtx11 {

// Qt's xcb connection; null when the program does not run on an X server
// (another platform, no GUI application) or the connection has broken.
xcb_connection_t* connection();

// Qt's Xlib display on the same connection; null when the program does not
// run on an X server.
Display* display();

}  // namespace tessary::qtx11
