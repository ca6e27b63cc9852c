#pragma once

// The tool dispatcher's hooks into the running tray program: the background
// desktop, OCR, the action overlay and the pause display of user presence.

#include "platform/hiddendesktopservice.h"

namespace tessary {

class AiActionOverlay;

// Fills the background and OCR hooks, creates the action overlay (no parent;
// deleted after about-to-quit) with its hooks, and routes the presence
// signals to it. Called once by the tray bring-up; returns the overlay.
AiActionOverlay* wireMcpHooks();

// The background click's button: 1 (right) and 2 (middle) are kept, any
// other number is the left button.
vdesk::MouseButton backgroundMouseButton(int button);

// The overlay hook the dispatcher calls before a tool that grabs the screen:
// when the overlay was showing, it returns once the window is off the screen,
// and, with a compositing manager, after one more composited frame.
void hideOverlayForCapture(AiActionOverlay* overlay);

}  // namespace tessary
