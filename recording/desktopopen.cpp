/*
 * Opens a URL through the installed replacement if there is one, otherwise through
 * QDesktopServices; the replacement is process-wide and has no lock.
 */
#include "recording/desktopopen.h"

#include <QDesktopServices>
#include <QUrl>

namespace tessary::recording {

namespace {
std::function<bool(const QUrl&)> g_opener;
}

bool openWithDesktop(const QUrl& url)
{
    if (g_opener)
        return g_opener(url);
    return QDesktopServices::openUrl(url);
}

void setDesktopOpener(std::function<bool(const QUrl& url)> opener)
{
    g_opener = std::move(opener);
}

}  // namespace tessary::recording
