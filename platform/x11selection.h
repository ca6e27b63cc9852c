#pragma once

// Who owns the clipboard selection, asked of the X server itself: Qt keeps
// its own copy of what it set and reports holding the clipboard even when
// the server refused the set, so only the server can tell.

#include <optional>

namespace tessary::x11selection {

// True when one of this client's windows owns CLIPBOARD on the X server,
// false when another client (or none) does; nothing when the program does
// not run on an X server.
std::optional<bool> ownsClipboard();

}  // namespace tessary::x11selection
