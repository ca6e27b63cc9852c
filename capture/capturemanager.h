#pragma once

// The one object every interactive capture passes through. A request freezes
// the screens, opens one capture overlay per screen, waits for the first
// result, closes the others and routes the image by the session's mode: to
// the produced-image handling (watermark, clipboard, file, history, notice),
// to a pin, to Save As, or out through a signal to the feature that asked.
// GUI thread only; the slow half of saving runs on the global thread pool.

#include "core/manager.h"
#include "history/shotrecord.h"
#include "platform/screencaptureservice.h"

#include <QFutureWatcher>
#include <QImage>
#include <QList>
#include <QPixmap>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

namespace tessary {

class CaptureOverlay;
class HistoryManager;

class CaptureManager : public Manager {
    Q_OBJECT
public:
    // Where the pins of tryPinClipboardAtOrigin and pinLastShot say they
    // came from, the paste-as-pin keys in place of "%1" (the pin list reads
    // them back in the user's language).
    static const char* const kPinOriginInPlace;
    static const char* const kPinOriginLastShot;

    enum CaptureMode : int {
        Region = 0,
        Ocr = 1,
        Ai = 2,
        AiAttach = 3,
        Pin = 4,
        Annotate = 5,
        GifRecording = 6,
        ScrollCapture = 7,
    };
    Q_ENUM(CaptureMode)

    // The pin manager lives in a higher library; the program installs what
    // the captures need of it. A hook left empty is simply not called (no
    // hideAll/restoreAll: pins are neither hidden nor restored; no createPin:
    // "PinManager not set").
    struct PinHooks {
        std::function<void()> hideAll;
        std::function<void()> restoreAll;
        std::function<void(const QPixmap& image, const QString& origin, const QString& title)>
            createPin;
        std::function<void(const QPixmap& image, const QPoint& desktopTopLeft,
                           const QString& origin, const QString& title)>
            createPinAt;
        bool canHide() const { return bool(hideAll); }
    };

    // The tray's short message (title, text). Unset: the same 3500 ms toast
    // the tray would show.
    using TrayMessage = std::function<void(const QString& title, const QString& text)>;

    // Where screens come from; empty members mean the screen service.
    // Tests put fixed snapshots or failures here.
    struct Grabbers {
        std::function<QList<ScreenSnapshot>()> allScreens;
        std::function<QPixmap()> fullScreen;
    };

    // The save-file dialog (caption, suggested path, filter) → chosen path or
    // empty. Unset: the platform's dialog without a parent window.
    using SaveFileDialog =
        std::function<QString(const QString& caption, const QString& suggested, const QString& filter)>;

    explicit CaptureManager(PinHooks pins = {}, HistoryManager* history = nullptr,
                            QObject* parent = nullptr);
    ~CaptureManager() override;

    void initialize() override {}
    QString name() const override { return QStringLiteral("CaptureManager"); }

    void setTrayMessage(TrayMessage message) { m_trayMessage = std::move(message); }
    void setGrabbers(Grabbers grabbers) { m_grabbers = std::move(grabbers); }
    void setSaveFileDialog(SaveFileDialog dialog) { m_saveDialog = std::move(dialog); }

    // Set by the gesture handling just before a request: the desktop point of
    // the press that began the selection drag outside the program.
    void setExternalPressPos(const QPoint& desktopPos) { m_externalPressPos = desktopPos; }

    // Read-outs for the program and tests.
    int mode() const { return m_mode; }
    bool isSessionOpen() const { return !m_overlays.isEmpty(); }
    QList<CaptureOverlay*> overlays() const;
    QPixmap lastProduced() const { return m_lastProduced; }
    // The number of the image most recently handed to the produced-image
    // handling (0: none yet). Read while ocrRequested or translateRequested
    // is emitted, it names that capture; producedCommitted reports it again.
    quint64 producedNumber() const { return m_producedNumber; }
    // Automatic saves and Save As writes still running in the background.
    int pendingBackgroundWork() const;
    // Blocks until every background write has ended and has been answered
    // (history committed, outcome shown). Runs at quit and in the destructor,
    // so no task outlives the managers it was started for.
    void finishBackgroundWork();

    // The file-dialog filter of the image formats this program can write.
    static QString imageSaveFilter();
    // The toast text of a capture whose history entry could not be written.
    static QString notRecordedText(const QString& savedFile, const QString& reason);

public Q_SLOTS:
    void requestRegion();
    void requestRegionForOcr();
    void requestRegionForAi();
    void requestRegionForAiAttach();
    void requestRegionForPin();
    void requestRegionForAnnotate();
    void requestRegionForGifRecording();
    void requestRegionForScrollCapture();
    void requestFullScreen();
    void requestFullScreenForAiAttach();
    void requestDelayed(int seconds);
    void dismissAllOverlays();

    bool hasActiveOverlay() const;
    bool pinCurrentOverlaySelection();
    bool tryPinClipboardAtOrigin();
    bool pinLastShot();
    void pinPixmap(const QPixmap& shot);

    QString savePixmap(const QPixmap& shot, bool saveAs, const QString& sourceLabel, bool announce);
    // A produced image from another feature (scroll capture, a window grab);
    // a note is shown in its toast.
    void publishCapturedPixmap(const QPixmap& shot, const QString& sourceLabel, const QString& note = QString());

Q_SIGNALS:
    void aiRequested(const QPixmap& shot);
    void aiAttachRequested(const QPixmap& shot);
    void ocrRequested(const QPixmap& shot);
    void translateRequested(const QPixmap& shot);
    void uploadRequested(const QPixmap& shot);
    void editRequested(const QPixmap& shot);
    void annotateRequested(const QPixmap& shot);
    void regionPickedForGifRecording(const QRect& desktopRegion, const QString& format);
    // Once the picker that gave the region is off the screen.
    void regionPickedForScrollCapture(const QRect& desktopRegion);
    // A produced image's history row was committed (shotId), or none was
    // made for it (-1).
    void producedCommitted(quint64 number, qint64 shotId);

private Q_SLOTS:
    void onOverlayConfirmed(const QPixmap& shot);
    void onOverlayCopyAndExit(const QPixmap& shot);
    void onOverlayCancelled();
    void onOverlaySaveRequested(const QPixmap& shot);
    void onOverlayPinRequested(const QPixmap& shot);
    void onOverlayPinRequestedAt(const QPixmap& shot, const QPoint& desktopTopLeft);
    void onOverlayAiRequested(const QPixmap& shot);
    void onOverlayOcrRequested(const QPixmap& shot);
    void onOverlayTranslateRequested(const QPixmap& shot);
    void onOverlayUploadRequested(const QPixmap& shot);
    void onOverlayRegionPicked(const QRect& desktopRegion, const QString& format);
    void onOverlayRecordRequested(const QRect& desktopRegion, const QString& format);
    void onOverlayScrollCaptureRequested(const QRect& desktopRegion);

private:
    // Sets the mode and opens a session, unless one is open: a refused
    // request never changes the open session's mode.
    void requestRegionInMode(CaptureMode mode);
    // Every way a session ends: mode 0, overlays closed, hidden pins back;
    // an AI-attachment session not answered by this exit gets an empty
    // answer. Returns the mode the session had.
    int endSession(bool attachAnswered);
    // Empties the session list first, then hides and closes the overlays.
    void closeOverlays();
    void restoreHiddenPins();
    void routeConfirmed(int mode, const QPixmap& shot, bool copyAction);
    void onOverlayDestroyed(QObject* overlay);
    QPixmap grabFullScreenAroundPins();
    // Runs `grab` once our passing windows (toasts, menus, tooltips) are off
    // the screen: at once when none is up, else from the event loop.
    void whenScreenClear(std::function<void()> grab);
    // The open overlays, for a caller that still needs them once endSession
    // has closed them.
    QList<QPointer<QWidget>> overlayWindows() const;
    // Emits regionPickedForScrollCapture once the picker's windows are off
    // the screen.
    void handOverScrollRegion(const QList<QPointer<QWidget>>& picker, const QRect& desktopRegion);
    // The second half of requestRegion: grabs the screens, opens the overlays.
    void openRegionSession();
    void showTrayMessage(const QString& title, const QString& text);
    void emitEmptyAiAttachLater();

    // Produced-image handling (capturemanager_produced.cpp). The result of
    // one automatic save's background half:
    struct PostProcessResult {
        bool saved = false;
        QString error;
        PreparedShot prepared;
    };
    // What the GUI thread needs to tell the user once that half has run.
    struct ProducedNotice {
        QString savePath;      // reserved file; empty when not saving or no name was free
        bool wantSave = false;
        QString reserveError;  // why no name could be reserved
        bool announce = false;
        bool copied = false;
        QString title;
        QSize size;
        quint64 number = 0;    // this manager's number of this image
    };
    void handleProducedPixmap(const QPixmap& pixmap, const char* sourceLabel, bool announce,
                              bool forceCopy = false, const QString& note = QString());
    struct PendingProduce {
        QFutureWatcher<PostProcessResult>* watcher = nullptr;
        ProducedNotice notice;
    };
    void finishProduced(QFutureWatcher<PostProcessResult>* watcher);

    // Save As (capturemanager_saveas.cpp).
    struct SaveImageResult {
        bool ok = false;
        QString path;
        QString error;
    };
    struct PendingSaveAs {
        QFutureWatcher<SaveImageResult>* watcher = nullptr;
        QPixmap shot;  // kept until the write has succeeded
    };
    void startSaveAs(const QPixmap& shot);
    void finishSaveAs(QFutureWatcher<SaveImageResult>* watcher);
    QString askSaveFileName(const QString& suggested);

    // A finished watcher's entry, taken out of its pending list, and its
    // result; the watcher is let go. None when finishBackgroundWork has
    // answered it already.
    template <class Pending, class Result>
    std::optional<std::pair<Pending, Result>> takeFinished(QList<Pending>& pending, QFutureWatcher<Result>* watcher)
    {
        for (int i = 0; i < pending.size(); ++i) {
            if (pending.at(i).watcher != watcher)
                continue;
            std::pair<Pending, Result> done{pending.takeAt(i), watcher->result()};
            watcher->disconnect(this);
            watcher->deleteLater();
            return done;
        }
        return std::nullopt;
    }

    void rememberLastCapture(const QPixmap& pixmap, const QPoint& desktopTopLeft);

    int m_mode = Region;
    // Held as QObjects: an overlay says `destroyed` when it is no
    // CaptureOverlay any more, and QPointer<CaptureOverlay> would cast it.
    QList<QPointer<QObject>> m_overlays;
    PinHooks m_pins;
    QPointer<HistoryManager> m_historyManager;
    QPoint m_externalPressPos;
    QPixmap m_lastProduced;
    quint64 m_producedNumber = 0;
    QImage m_lastCaptureImage;
    QPoint m_lastCapturePos;
    bool m_hasLastCapture = false;
    // Pins this manager hid for the open session; every end brings them back.
    bool m_pinsHidden = false;
    // requestRegion is between its gate and its last overlay.
    bool m_opening = false;
    // endSession is hiding and closing the overlays; it processes events, so
    // a request can land here. Such a request is kept (its mode, or -1 for a
    // plain requestRegion) and runs once the teardown is over.
    bool m_tearingDown = false;
    bool m_requestWaiting = false;
    int m_waitingMode = -1;
    // Queues the request kept during a teardown; true when it was kept.
    bool deferDuringTeardown(int mode);
    void runWaitingRequest();
    TrayMessage m_trayMessage;
    Grabbers m_grabbers;
    SaveFileDialog m_saveDialog;
    // Watchers are children of this manager; an entry leaves the list when
    // its outcome has been handled.
    QList<PendingProduce> m_produceWatchers;
    QList<PendingSaveAs> m_saveWatchers;
};

}  // namespace tessary
