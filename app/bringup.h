#pragma once

namespace tessary {

class SingleInstance;
struct StartupOptions;

// Brings the tray program up once the lock is held and a tray exists:
// managers, services and their wiring, in one fixed order.
void bringUpTray(const StartupOptions& options, SingleInstance& lock);

}  // namespace tessary
