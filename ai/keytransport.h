#pragma once

// Whether an address may carry an API key. Over plain http anyone on the way
// can read the key, so it travels in the clear only to this machine.

#include <QString>
#include <QUrl>

#include <optional>

namespace tessary::aiprofile {

// "localhost", 127.0.0.0/8 or ::1 (the host as QUrl::host gives it).
bool isLoopbackHost(const QString& host);

// Empty when a key may be sent to `url`; otherwise the sentence that says why
// not, for the user. Only plain http to a host other than this machine is
// refused; callers ask only when they have a key to send.
std::optional<QString> plainHttpKeyRefusal(const QUrl& url);

}  // namespace tessary::aiprofile
