#pragma once

// The hub's assembly and wiring: openHub builds the hub at its first opening,
// puts the other areas' pages into it, answers its requests and those of its
// pages, keeps the Start page and the status texts current, and installs the
// three navigation hooks. Also the tray rows that do more than call one
// service, the window-capture picker and the pins-page actions.

#include "shell/controlcenter.h"

#include <QDateTime>
#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QString>

#include <functional>

class QMenu;
class QWidget;

namespace tessary {

class CaptureManager;
class CheatsheetDialog;
class HistoryPanel;
class McpPanel;
class PinManager;
class PinsPanel;
class RecordPanel;
class SandboxPanel;
class SettingsPanel;
class WorkflowPanel;
struct ShotRecord;

namespace winquery {
struct WindowInfo;
}

// Filled by the record page's wiring: the page reloads its options.
extern std::function<void()> g_syncRecordPanelFromConfig;

namespace main {
// Empty until the first assembly; empty again when the hub is gone.
extern QPointer<ControlCenter> hubGuard;
extern QPointer<HistoryPanel> hubHistoryPanel;
extern QPointer<WorkflowPanel> hubWorkflowPanel;
extern QPointer<McpPanel> hubMcpPanel;
extern QPointer<SandboxPanel> hubSandboxPanel;
extern QPointer<PinsPanel> hubPinsPanel;
extern QPointer<RecordPanel> hubRecordPanel;
extern QPointer<SettingsPanel> hubSettingsPanel;
extern QPointer<CheatsheetDialog> cheatGuard;
}  // namespace main

// What the hub wiring is handed once at start-up. Routines left empty make
// their requests no-ops.
struct HubServices {
    CaptureManager* capture = nullptr;
    PinManager* pins = nullptr;
    std::function<void()> scrollCaptureStart;
    std::function<void()> screenAnnotateToggle;
    std::function<void()> requestRecording;  // the configured scope
};

// Stores the services, answers the tray rows that belong to the hub and its
// actions (control centre, about, cheat sheet, administrator restart,
// background mode) and installs g_openHubAtPage, g_openSettingsPage and
// g_toggleHistoryPage. Call once, before anything opens the hub.
void wireHub(const HubServices& services);

// Builds the hub when there is none, refreshes its texts, brings it up.
void openHub();
// Builds the hub in idle time, one slice per turn of the event loop: the
// frame at once, so that its first opening only shows it; from a moment
// after it has been opened, the pages, one at a time, each attached and
// then built a part per slice. A page shown meanwhile (an opening on it, a
// click) is finished at once. Start-up calls it once the tray is up.
void prepareHubInIdle();
// True while the prepared frame waits for its first opening before the pages.
bool hubWaitsForFirstOpening();
// Whether idle time still has parts of the hub to build.
bool hubIsPreparing();
// Refills the Start page; nothing without a hub.
void refreshStartPage();
// Refills the pins page; nothing without the page or the pin manager.
void refreshPinsPage();
// The window-capture pop-up next to the pointer (owned by parent).
void showWindowCapturePicker(QWidget* parent);
// Shows the one cheat sheet, creating it at the first request.
void showCheatsheet();

namespace hubtext {
// The Start page's age of a shot taken `seconds` ago.
QString age(qint64 seconds);
// "quit" → Quit, "ask" → Ask (exact), anything else → MinimizeToTray.
ControlCenter::CloseAction closeAction(const QString& setting);
// The recording card's detail: MP4 and sound only where this build records them.
QString recordingDetail(bool mp4Chosen, bool mp4Supported, bool audioSupported, bool gifskiFound,
                        bool openTrim);
// r of t global hotkeys registered.
QString hotkeySummary(int registered, int total);
// One recent card, with its thumbnail when one is kept already (the Start
// page decodes the others off the GUI thread and keeps them).
ControlCenter::RecentItem recentItem(const ShotRecord& shot, const QDateTime& now);
// The file a card's thumbnail comes from: the shot's own file, or the
// history's copy for a video or a file that is gone.
QString recentThumbSource(const ShotRecord& shot);
// A card's thumbnail, covering the card: only a regular file within the
// picture bounds. Safe on any thread.
QImage decodeRecentThumb(const QString& source);
// Keeps a decoded thumbnail (a null one for a file that gave none) for the
// cards that show it next. GUI thread.
void keepRecentThumb(const QString& source, const QImage& thumb);
}  // namespace hubtext

namespace hubdetail {
// Tests replace the desktop's window list, the window grab and the
// confirmation boxes; empty functions restore the real ones.
void setWindowSource(std::function<QList<winquery::WindowInfo>()> list,
                     std::function<QPixmap(quint64)> capture);
using Confirm = std::function<bool(QWidget* parent, const QString& title, const QString& text,
                                   const QString& yes, const QString& no)>;
void setConfirm(Confirm confirm);
// The filter, the entries and the overflow line, rebuilt for a filter text.
void rebuildWindowMenu(QMenu* menu, const QString& filter);
}  // namespace hubdetail

}  // namespace tessary
