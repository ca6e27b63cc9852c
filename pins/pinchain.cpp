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
    QString refusal;
    if (capture.tryPinClipboardAtOrigin() || pins.pasteFromClipboard(&refusal))
        return true;
    // A picture on the clipboard that could not be taken is said, not
    // passed over for another one.
    if (!refusal.isEmpty()) {
        ToastNotification::notify(QCoreApplication::translate("tessary::PinManager", "Tessary · 钉图"),
                                  PinManager::clipboardRefusalText(refusal), 8000);
        return false;
    }
    if (capture.pinLastShot() || pins.pinLatestFromHistory())
        return true;
    // No global hotkey reaches the program here, so the text names no key.
    ToastNotification::notify(QCoreApplication::translate("tessary::PinManager", "Tessary · 钉图"),
                              QCoreApplication::translate("tessary::PinManager",
                                                          "还没有任何截图记录，先截一张再钉图吧"),
                              3500);
    return false;
}

}  // namespace tessary
