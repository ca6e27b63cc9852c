#pragma once

// Hands a file or folder to the desktop's default handler. Tests install a
// stand-in so nothing is really launched.

#include <QString>

#include <functional>

class QUrl;

namespace tessary::recording {

bool openWithDesktop(const QUrl& url);
// Empty restores the desktop's handler.
void setDesktopOpener(std::function<bool(const QUrl& url)> opener);

}  // namespace tessary::recording
