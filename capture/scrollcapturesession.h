#pragma once

// What the user sees of a scroll capture between asking for it and getting
// the long image: the region picker (through the capture manager), then a
// dimming mask per screen, a live preview beside the region and the control
// panel, the hints and toasts, and the hand-over of the finished image to the
// capture manager as a "scroll" capture. Start-up installs it once with the
// capture manager; the tray menu and the hub call requestScrollCapture().

#include "capture/scrollcaptureservice.h"
#include "core/singleton.h"

#include <QList>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QRect>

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

    // How long our own widgets stay hidden before a grab they would cover,
    // so their unmap and the repaint of the window below have landed.
    static constexpr int kSettleMs = 150;

    ScrollCaptureSession();
    ~ScrollCaptureSession() override;

    // Connects the picked-region signal (queued, the capture manager as
    // context). Installing again replaces the capture manager.
    void install(CaptureManager* capture);
    // The tray's and the hub's request: the region picker, or a toast when a
    // scroll capture runs already.
    void requestScrollCapture();

    bool isRunning() const;
    ScrollCaptureHud* hud() const;
    ScrollCapturePreview* preview() const;
    QList<ScrollCaptureMaskOverlay*> masks() const;
    // The line the result's toast gets when the stitching stopped short of
    // the end (empty otherwise): why, and where the image ends.
    static QString endingNote(const ScrollCaptureService::Ending& ending);

private:
    void onRegionPicked(const QRect& region);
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

    QPointer<CaptureManager> m_capture;
    QMetaObject::Connection m_pickedConnection;
    QPointer<ScrollCaptureHud> m_hud;
    QList<QPointer<ScrollCaptureMaskOverlay>> m_masks;
    QPointer<ScrollCapturePreview> m_preview;
    QRect m_region;
    quint64 m_generation = 0;
    bool m_grabPending = false;
    bool m_finishPending = false;
};

}  // namespace tessary
