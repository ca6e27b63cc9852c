#pragma once

// The program's icon in the system tray, its context menu, and the tray
// message (a toast) through which many parts tell the user something short.
// It decides nothing itself: every row emits a request signal that start-up
// answers, and other parts push the recording, update and background-mode
// states into it.

#include "core/singleton.h"
#include "shell/updateservice.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

class QAction;
class QActionGroup;
class QMenu;
class QSystemTrayIcon;
class QWidget;

namespace tessary {

class TrayService : public QObject, public Singleton<TrayService> {
    Q_OBJECT
public:
    // Dynamic property of a row: its IconFactory::Kind as an int.
    static constexpr const char* kIconKindProp = "tvTrayIconKind";

    TrayService();
    ~TrayService() override;

    void initialize();
    // A toast of 3500 ms; works without a tray icon too.
    void showMessage(const QString& title, const QString& text);
    void setRecordingActive(bool active);
    void setUpdatePhase(UpdateService::Phase phase, int pct);
    void setBackgroundMode(bool on);
    // While a workflow replays, a row at the top of the menu stops it; an
    // empty name removes the row.
    void setReplayActive(const QString& workflowName);

    // The eleven configurable hotkeys in table order, and why a hotkey has
    // no tray row (a null text when it has one, or the id is unknown).
    static QStringList declaredHotkeyIds();
    static QString hotkeyRowSkipReason(const QString& id);
    // Where the action of a hotkey id is reached when the key is not: empty
    // where the tray menu has its row, else a clause naming the place.
    static QString reachWithoutTrayRow(int hotkeyId);
    // Hotkeys that must have a tray row but got none.
    QStringList missingHotkeyRows() const;

    QString menuStyleSheet() const;

    // Whether the icon's picture is on the screen: after its first paint in
    // the tray host where this process draws it (the host shows a grey slot
    // until then), at once where the host draws it itself or there is no
    // tray, and in any case kIconShownWaitMs after initialize(). Work that
    // can wait (the hub's preparation) waits for iconShown(), so the first
    // turns of the event loop paint the icon.
    static constexpr int kIconShownWaitMs = 5000;
    bool isIconShown() const { return m_iconShown; }

    // For tests and probes.
    QMenu* menu() const { return m_menu; }
    QSystemTrayIcon* trayIcon() const { return m_trayIcon; }
    UpdateService::Phase updatePhase() const { return m_updatePhase; }

Q_SIGNALS:
    void captureRegionRequested();
    void captureFullscreenRequested();
    void captureDelayedRequested(int seconds);
    void recordingRequested();
    void scrollCaptureRequested();
    void screenAnnotateRequested();
    void controlCenterRequested();
    void openHistoryRequested();
    void openSaveDirRequested();
    void aiChatRequested();
    void openWorkflowsRequested();
    void pasteAsPinRequested();
    void hideAllPinsRequested();
    void showAllPinsRequested();
    void clearAllPinsRequested();
    void quickOcrRequested();
    void quickAiRequested();
    void quickAnnotateRequested();
    void settingsRequested();
    void aboutRequested();
    void cheatsheetRequested();
    void checkUpdateRequested();
    void restartUpdateRequested();
    void restartAsAdminRequested();
    void stopBackgroundModeRequested();
    void stopReplayRequested();
    void quitRequested();
    // Once, when isIconShown() becomes true.
    void iconShown();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watchIconPaint(const QList<QWidget*>& before);
    void markIconShown();
    void buildMenu();
    // A new interface language: the menu and the tooltip are built again.
    void rebuildForLanguage();
    void updateBaseTooltip();
    void buildThemeMenu(QMenu* menu);
    void syncThemeMenuCheckedState();
    void updateGlobalMouseRowText();
    void askCustomDelay();
    void releaseWidgets();
    QIcon idleIcon() const;

    // Hotkey rows (trayhotkeyrows.cpp).
    QAction* addMenuRow(QMenu* menu, const QString& text, const char* hotkeyId);

    // Look (traymenulook.cpp).
    void applyMenuStyle();
    void applyMenuIcons();

    QSystemTrayIcon* m_trayIcon = nullptr;
    QMenu* m_menu = nullptr;
    QActionGroup* m_themeGroup = nullptr;
    QAction* m_themeLight = nullptr;
    QAction* m_themeDark = nullptr;
    QAction* m_themeAuto = nullptr;
    QAction* m_globalMouseRow = nullptr;
    QAction* m_updateRow = nullptr;
    UpdateService::Phase m_updatePhase = UpdateService::Idle;
    QAction* m_backgroundSeparator = nullptr;
    QAction* m_backgroundStatusRow = nullptr;
    QAction* m_stopBackgroundRow = nullptr;
    QAction* m_stopReplayRow = nullptr;
    QAction* m_stopReplaySeparator = nullptr;
    bool m_backgroundMode = false;
    QString m_replayName;
    QString m_baseTooltip;
    bool m_recording = false;
    QStringList m_menuHotkeyIds;
    // Qt's window of the icon in the host and its native window, while watched.
    QPointer<QWidget> m_iconWidget;
    QPointer<QObject> m_iconWindow;
    bool m_iconPainted = false;
    bool m_iconShown = false;
};

}  // namespace tessary
