#pragma once

// The recording flow of the program: the one entry a person starts a
// recording through (requestRecording: the screen under the pointer, a
// window from a menu, or a region from the capture overlay), the one routine
// that starts every recording (beginRecording), and the handlers of the
// service's signals: the indicator, the tray's recording state, the trim
// hand-off, the finish actions with the history row, the toasts and the
// duration limit of recordings an AI client started.
//
// The tray, the capture manager and the hub sit above this library; the
// program installs what the flow needs of them as hooks.

#include "core/singleton.h"
#include "recording/recordingindicator.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QRect>
#include <QString>

#include <functional>

#include <QMenu>

namespace tessary {



class RecordingFlow : public QObject, public Singleton<RecordingFlow> {
    Q_OBJECT
public:
    using Range = QPair<int, int>;

    struct Hooks {
        // Context of the service connections (the tray); the flow itself when unset.
        QObject* context = nullptr;
        std::function<void(bool active)> setTrayRecording;
        // Opens the capture overlay as a region picker for recording.
        std::function<void()> requestRegionPick;
        // The style sheet of the window menu.
        std::function<QString()> menuStyleSheet;
    };

    // What the trim step decided: the frames to keep (empty: all) and
    // whether the user asked for the clipboard.
    struct TrimChoice {
        QList<Range> keep;
        bool copy = false;
    };
    using TrimRunner = std::function<TrimChoice(const QString& framesDir, int frameCount, int fps)>;

    RecordingFlow();
    ~RecordingFlow() override;

    void install(Hooks hooks);
    // Replaces the modal trim dialog (tests); empty restores it.
    void setTrimRunner(TrimRunner runner) { m_trimRunner = std::move(runner); }

    void requestRecording(const QString& scope = QString());
    void beginRecording(const QRect& rect, const QString& format, bool fromMcp, int maxSeconds);
    void finishRecording(const QString& path, qint64 fileSize);

    // The size rule of the window scope, in the window's own pixels.
    static bool windowSizeAllowed(const QRect& rect);
    // Menu text of a window title: its first 60 characters.
    static QString windowMenuText(const QString& title);
    // Whether the trim-progress series toasts `percent` after `lastShown`.
    static bool trimProgressToasts(int percent, int lastShown);

    // State, for the MCP hooks and tests.
    RecordingIndicator* indicator() const { return m_indicator; }
    int generation() const { return m_generation; }
    bool fromMcp() const { return m_fromMcp; }
    qint64 lastShotId() const { return m_lastShotId; }
    bool copyRequested() const { return m_copyRequested; }
    QMenu* windowMenu() const { return m_windowMenu; }
    bool trimDialogOpen() const { return m_inTrim; }
    QString lastOutputPath() const { return m_lastOutputPath; }

    static QString alreadyRecordingText();

Q_SIGNALS:
    // After the trim step handed its choice to the export.
    void trimHandedOff(int frameCount);

private:
    void ensureIndicator();
    void finishExportAtQuit();
    void onReadyForTrim(const QString& framesDir, int frameCount, int fps, const QString& outPath);
    void onFailed(const QString& reason);
    void onTrimProgress(int percent);
    void chooseWindow(quint64 handle);
    void openWindowMenu();
    void recordScreenUnderPointer();
    QObject* context() const;

    Hooks m_hooks;
    TrimRunner m_trimRunner;
    QPointer<RecordingIndicator> m_indicator;
    QPointer<QMenu> m_windowMenu;
    int m_generation = 0;
    bool m_fromMcp = false;
    qint64 m_lastShotId = 0;
    bool m_copyRequested = false;
    int m_lastShown = -1;
    bool m_inTrim = false;
    bool m_quitHooked = false;
    QString m_lastOutputPath;
};

}  // namespace tessary
