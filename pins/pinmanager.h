#pragma once

// The one registry and factory of pins: creates every pin window with the
// creation defaults of the settings, wires it, hides and shows all pins,
// acts on one pin for the pins page, moves the focus from pin to pin, keeps
// the pins in the history database across restarts (pinsessions.cpp) and
// pins the clipboard's image or the newest history shot (pinsources.cpp).
// GUI thread only; PNG encoding and decoding run on the global thread pool.

#include "core/manager.h"

#include <QList>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QSizeF>
#include <QPointer>
#include <QSet>
#include <QSize>
#include <QString>

#include <optional>

class QTimer;

namespace tessary {

class PinWindow;

struct PinInfo {
    quint64 id = 0;
    QString title;
    QString origin;
    QSize logicalSize;
    double zoom = 1.0;
    QString screenLabel;
    bool hidden = false;
    bool clickThrough = false;
    bool onTop = true;
    bool hasQr = false;
    QPixmap thumbnail;
};

enum class PinAction : int { Locate = 0, Show = 1, Copy = 2, Edit = 3, Close = 4 };

class PinManager : public Manager {
    Q_OBJECT
public:
    // How long after the first change pinsChanged() comes, for all the
    // changes made meanwhile (one signal for a burst of moves).
    static constexpr int kPinsChangedDelayMs = 180;

    explicit PinManager(QObject* parent = nullptr);
    ~PinManager() override;

    void initialize() override {}
    QString name() const override { return QStringLiteral("PinManager"); }

    PinWindow* createPin(const QPixmap& pixmap, const QString& origin = QString(),
                         const QString& title = QString());
    PinWindow* createPinAt(const QPixmap& pixmap, const QPoint& at, const QString& origin = QString(),
                           const QString& title = QString());

    // The creation defaults as plain functions of their inputs. The zoom of
    // the "pin/defaultZoom" text for an image of that logical size on the
    // available area (none: stay at 1.0). The top-left of a W × H window for
    // "pin/defaultPosition" when `count` pins exist already; `at` is the
    // requested point (createPinAt), `cursor` the pointer. The top-left that
    // brings a frame outside the area back to its nearest edge inside.
    static std::optional<double> defaultZoomFor(const QString& setting, const QSizeF& logical,
                                                const QRect& area);
    static QPoint defaultTopLeft(const QString& setting, const QRect& area, const QSize& window,
                                 int count, std::optional<QPoint> at, const QPoint& cursor);
    static QPoint pulledInto(const QRect& frame, const QRect& area);
    // The top-left that puts a restored frame wholly inside the available
    // area nearest to it (the one it overlaps most, else the closest), its
    // top-left corner first when it is larger than that area. No areas: the
    // frame stays.
    static QPoint placedOnScreens(const QRect& frame, const QList<QRect>& areas);

    PinWindow* findPin(quint64 id) const;

    // Where a pin came from: kept as the program's source text (or as the
    // caller's own words) and shown in the interface language in force, so
    // a pin made before a switch of language reads like one made after it.
    static QString originForDisplay(const QString& stored);
    // A clipboard pin's origin, the paste-as-pin keys in place of "%1".
    static const char* const kClipboardOrigin;
    QList<PinWindow*> pins() const;
    int pinCount() const;
    int visibleCount() const;
    int hiddenCount() const;
    int clickThroughCount() const;
    // Raises the shown pins made after `pin` above it, keeping their own
    // order: a pin turned click-through (often raised by the very click that
    // opened its menu) must not cover pins the user can still click.
    void raiseLaterPinsAbove(PinWindow* pin);

    bool applyPinAction(quint64 id, PinAction action);
    void focusNext(PinWindow* current);
    void focusPrev(PinWindow* current);
    QList<PinInfo> listPins(const QSize& thumbnailSize) const;

    // The program is quitting: pins closed from now on keep their saved rows.
    // Every quit path marks this before the event loop ends (the manager also
    // notices Qt's own quit request by itself).
    void beginShutdown();
    bool isShuttingDown() const { return m_shuttingDown; }

    // Sessions.
    int saveLayoutNow();
    int restoreSessions();

    // Pin sources.
    // Pins the clipboard's picture. False without one; `refusal` then says
    // why a picture that was there was not taken (empty when there was none).
    bool pasteFromClipboard(QString* refusal = nullptr);
    // What to tell the user when pasteFromClipboard gave no pin.
    static QString clipboardRefusalText(const QString& refusal);
    bool pinLatestFromHistory();

public Q_SLOTS:
    void hideAll();
    void restoreAll();
    void closeAll(bool clearSessions);
    void notifyPinsChanged();

Q_SIGNALS:
    void editPinRequested(tessary::PinWindow* source);
    void pinsChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyCreationDefaults(PinWindow* pin, std::optional<QPoint> at);
    void wirePin(PinWindow* pin);
    void purgeDead();

    // Sessions (pinsessions.cpp).
    void schedulePersist(PinWindow* pin);
    void persistPin(PinWindow* pin);
    void persistImage(PinWindow* pin);
    void flushDirtyPins();
    void onPinUserClosed(PinWindow* pin);

    QTimer* m_pinsChangedTimer = nullptr;
    bool m_trimAfterChange = false;  // a pin went since the last pinsChanged
    // Held as QObjects: a pin says `destroyed` when it is no PinWindow any
    // more, and QPointer<PinWindow> would cast it to compare (pinOf() casts
    // the live ones).
    QList<QPointer<QObject>> m_pins;
    QList<QPointer<QObject>> m_hiddenByHideAll;
    QSet<PinWindow*> m_dirtyPins;
    QTimer* m_persistTimer = nullptr;
    bool m_shuttingDown = false;
};

}  // namespace tessary
