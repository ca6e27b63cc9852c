#pragma once

// Start-up wiring of the update service to what the user sees: the update
// dialog, the toasts, the tray's update row and its two update actions, and
// the automatic check a few seconds after start.

#include <QString>

#include <functional>

class QObject;

namespace tessary {

class TrayService;
class UpdateService;

using UpdateToastFn = std::function<void(const QString& title, const QString& text)>;

// Connects once, for the life of both services. `toast` defaults to a
// 3500 ms ToastNotification without click action.
void connectUpdateNotices(UpdateService& update, TrayService& tray, UpdateToastFn toast = {});

// The automatic check, 5000 ms from now, only when "startup/checkUpdate" is
// on (read once, here). Returns whether it was scheduled.
bool scheduleStartupUpdateCheck(QObject* context, int delayMs = 5000);

}  // namespace tessary
