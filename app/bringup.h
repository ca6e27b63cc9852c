#pragma once

#include "platform/hotkeytable.h"

#include <QStringList>

namespace tessary {

class SingleInstance;
struct StartupOptions;

// Brings the tray program up once the lock is held and a tray exists:
// managers, services and their wiring, in one fixed order. Returns the list
// of hotkeys whose registration failed; it lives until the event loop ends.
QStringList bringUpTray(const StartupOptions& options, SingleInstance& lock);

// The start-up notice, as title and text: the failed hotkeys when there are
// any, otherwise (unless the start was silent) the "started" notice. An empty
// title means nothing is shown.
struct StartupNotice {
    QString title;
    QString text;
};
StartupNotice startupNotice(const QList<HotkeyFailure>& failedHotkeys, bool silent, int restoredPins,
                            const QString& captureHotkey);

}  // namespace tessary
