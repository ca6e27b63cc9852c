#include "pins/pinchain.h"

#include "capture/capturemanager.h"
#include "pins/pinmanager.h"
#include "ui/toastnotification.h"

#include <QCoreApplication>

namespace tessary {

bool runPinChain(CaptureManager& capture, PinManager& pins)
{
    if (capture.hasActiveOverlay())
        return capture.pinCurrentOverlaySelection();
    if (capture.tryPinClipboardAtOrigin() || pins.pasteFromClipboard() || capture.pinLastShot() ||
        pins.pinLatestFromHistory())
        return true;
    // No global hotkey reaches the program here, so the text names no key.
    ToastNotification::notify(QCoreApplication::translate("tessary::PinManager", "Tessary · 钉图"),
                              QCoreApplication::translate("tessary::PinManager",
                                                          "还没有任何截图记录，先截一张再钉图吧"),
                              3500);
    return false;
}

}  // namespace tessary
