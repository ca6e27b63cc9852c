#pragma once

// What the user sees of a scroll capture between asking for it and getting
// the long image: the region picker (through the capture manager), then a
// dimming mask per screen, a live preview beside the region and the control
// panel, the hints and toasts, and the hand-over of the finished image to the
// capture manager as a "scroll" capture. Start-up installs it once with the
// capture manager; the tray menu and the hub call requestScrollCapture().

#include "capture/scrollcaptureservice.h"
#include "core/singleton.h"

#include <QElapsedTimer>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QRect>
#include <QTimer>

#include <functional>

namespace tessary {

class CaptureManager;
class ScrollCaptureHud;
class ScrollCaptureMaskOverlay;
class ScrollCapturePreview;

class ScrollCaptureSession : public QObject, public Singleton<ScrollCaptureSession> {
    Q_OBJECT
public:
    // Session hotkeys; this platform's hotkey service refuses them.
    enum HotkeyId { FinishHotkey = 1050, CancelHotkey = 1051, UndoHotkey = 1052 };

    // Before a grab our own widgets would cover, they are hidden and the grab
    // waits until the X server has them off the screen and the region holds
    // still without their pictures in it: looked at this often, at most this
    // many times and this long (a region that never holds still, a video,
    // is taken as it is then).
    static constexpr int kSettlePollMs = 20;
    static constexpr int kSettleMaxLooks = 100;
    static constexpr int kSettleMaxMs = 4000;

    ScrollCaptureSession();
    ~ScrollCaptureSession() override;

    // Connects the picked-region signal (queued, the capture manager as
    // context). Installing again replaces the capture manager.
    void install(CaptureManager* capture);
    // The tray's and the hub's request: the region picker, or a toast when a
    // scroll capture runs already.
    void requestScrollCapture();

    // A session runs, or waits for its first frame.
    bool isRunning() const;
    ScrollCaptureHud* hud() const;
    ScrollCapturePreview* preview() const;
    QList<ScrollCaptureMaskOverlay*> masks() const;
    // The line the result's toast gets when the stitching stopped short of
    // the end (empty otherwise): why, and where the image ends.
    static QString endingNote(const ScrollCaptureService::Ending& ending);

private:
    void onRegionPicked(const QRect& region);
    // The masks, the preview and the panel of a session just started.
    void showSession(const QRect& region);
    void onCaptureClicked();
    void onFinishClicked();
    void onCancelClicked();
    void onUndoClicked();
    void onHotkey(int id);
    void onFinished(const QPixmap& result);
    void onCancelled();
    void teardown();
    // The masks over the screens go, and the session's keys with them.
    void closeMasks();
    void destroyWidgets();
    // Whether the panel or the preview would show up inside the grabbed region.
    bool widgetsCoverRegion() const;
    void setWidgetsVisible(bool visible);
    // Runs `then` once the hidden widgets are off the screen and the region
    // holds still (or the bounds are reached); not at all when the session
    // ended or began anew meanwhile.
    void whenUncovered(std::function<void()> then);
    void lookAgain();

    QPointer<CaptureManager> m_capture;
    QMetaObject::Connection m_pickedConnection;
    QPointer<ScrollCaptureHud> m_hud;
    QList<QPointer<ScrollCaptureMaskOverlay>> m_masks;
    QPointer<ScrollCapturePreview> m_preview;
    QRect m_region;
    quint64 m_generation = 0;
    bool m_grabPending = false;
    bool m_finishPending = false;
    // The wait for the widgets to be off the screen.
    struct Covering {
        quint64 window = 0;
        QRect inImage;   // where it lay in the region's picture, in pixels
        QImage picture;  // what it showed there
    };
    QTimer* m_settleTimer = nullptr;
    QElapsedTimer m_settleClock;
    int m_settleLooks = 0;
    QImage m_settleLast;
    QList<Covering> m_coverings;
    std::function<void()> m_afterSettle;
    quint64 m_settleGeneration = 0;
};

}  // namespace tessary
