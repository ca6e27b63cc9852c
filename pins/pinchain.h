#pragma once

// The "pin" action of the paste-as-pin hotkey and the pins page: the open
// capture's selection in place, else the clipboard's image (in place when it
// is still the last capture), else the last capture in place, else the
// newest history shot; a toast when there is nothing to pin.

namespace tessary {

class CaptureManager;
class PinManager;

// Returns whether something was pinned (or an open selection was handed to
// its overlay).
bool runPinChain(CaptureManager& capture, PinManager& pins);

}  // namespace tessary
