#pragma once

// Asking the desktop to keep one of our windows out of screen grabs. X11 has
// no such request, so this does nothing here; callers that must keep a
// window out of a grab hide it around the grab instead.

class QWidget;

namespace tessary::platform {

void setExcludedFromCapture(QWidget* widget, bool exclude);

}  // namespace tessary::platform
