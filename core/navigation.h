#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace tessary {

// Process-wide navigation between windows. Each is empty until the tray
// bring-up installs it, once; callers test that one is set before calling it.
extern std::function<void(int tab)> g_openSettingsPage;
extern std::function<void(const QString& pageKey)> g_openHubAtPage;
extern std::function<void()> g_toggleHistoryPage;
extern std::function<void(qint64 workflowId)> g_revealWorkflow;
extern std::function<void(const QString& path, int startMs)> g_openVideoPlayer;
extern std::function<void()> g_attachAiToHub;
extern std::function<void()> g_detachAiFromHub;
extern std::function<void()> g_openEmptyAiChat;

namespace main {
extern std::function<void(QWidget* parent)> sPickAndOpenImage;
extern std::function<void(const QStringList& paths, int index)> sOpenPlaylistInViewer;
}  // namespace main

}  // namespace tessary
