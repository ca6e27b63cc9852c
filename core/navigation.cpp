/*
 * Holds the hooks through which code opens windows without knowing their classes. Calling one that
 * is still empty throws std::bad_function_call, hence the test before each call.
 */
#include "core/navigation.h"

namespace tessary {

std::function<void(int)> g_openSettingsPage;
std::function<void(const QString&)> g_openHubAtPage;
std::function<void()> g_toggleHistoryPage;
std::function<void(qint64)> g_revealWorkflow;
std::function<void(const QString&, int)> g_openVideoPlayer;
std::function<void()> g_attachAiToHub;
std::function<void()> g_detachAiFromHub;
std::function<void()> g_openEmptyAiChat;

namespace main {
std::function<void(QWidget*)> sPickAndOpenImage;
std::function<void(const QStringList&, int)> sOpenPlaylistInViewer;
}  // namespace main

}  // namespace tessary
