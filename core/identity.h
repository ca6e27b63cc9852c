#pragma once

#include <QString>

namespace tessary::identity {

inline constexpr char kOrganizationName[] = "Morvane";
inline constexpr char kOrganizationDomain[] = "org.morvane.tessary";
inline constexpr char kApplicationName[] = "Tessary";
inline constexpr char kVersion[] = "3.1.0";

// True when the path contains, ignoring case, "/build/", "/build-release/",
// "/cmake-build-" or "/out/": a program run from a build folder.
bool looksLikeDevBuildPath(const QString& path);

// The absolute path of the running executable, from /proc/self/exe, so that it
// is right even before any application object exists and whatever folder the
// program was started from. Empty when it cannot be read.
QString executablePath();

// Whether an instance with this TESSARY_DEV value and executable path is a
// developer instance: the variable set and non-empty, or the path rule.
bool resolvesToDevInstance(const QByteArray& devValue, bool devValueSet, const QString& exePath);

// Sets TESSARY_DEV=1 for the process when it is unset or empty and the
// executable lies in a build folder. Returns whether the process is now a
// developer instance.
bool applyDevInstanceRule(const QString& exePath);

// TESSARY_DEV set and non-empty.
bool isDevInstance();

// "Tessary" or "Tessary-Dev"; "Tessary" or "Tessary (Dev)".
QString applicationName();
QString displayName();

// Sets organisation, domain, application name and version on the running
// core application. Both programs call this so they share one data folder.
void applyNames();

}  // namespace tessary::identity
