#pragma once

// The one application-wide proxy of the program: none, the system's
// configuration, or a manual HTTP or SOCKS5 proxy with optional credentials.

#include "core/configmanager.h"

#include <QNetworkProxy>
#include <QString>

namespace tessary::NetworkProxy {

// apply() with the stored settings and password.
void applyFromConfig();
// Sets Qt's application proxy (and its use of the system configuration) and logs it.
void apply(const ConfigManager::NetworkProxySettings& settings, const QString& password);
// The proxy of the manual mode; no proxy when host or port are incomplete.
// Credentials only when a user name is set.
QNetworkProxy manualProxy(const ConfigManager::NetworkProxySettings& settings,
                          const QString& password);
// One line for the log; never carries the password (nor the user name).
QString describe(const ConfigManager::NetworkProxySettings& settings);

}  // namespace tessary::NetworkProxy
