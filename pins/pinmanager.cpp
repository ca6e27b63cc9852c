/*
 * Creates the windows of pinned pictures, places them and keeps account of them. A new pin gets
 * its defaults, is shown, listed in m_pins and wired; from then on its own signals lead to saving
 * and to pinsChanged, which a timer gathers into one signal per interval. The lists hold guarded
 * pointers that turn null when a pin dies, so code reads them through pins() or calls purgeDead()
 * first. m_hiddenByHideAll remembers which pins hideAll() hid, for restoreAll() to bring back.
 */
#include "pins/pinmanager.h"

#include "core/configmanager.h"
#include "core/freedmemory.h"
#include "core/hotkeysettings.h"
#include "capture/capturemanager.h"
#include "core/logging.h"
#include "history/storageservice.h"
#include "pins/pinwindow.h"
#include "platform/winquery.h"

#include <QCoreApplication>
#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <limits>
#include <utility>

namespace tessary {

namespace {

// The lists hold only pins; a live entry is one whole.
PinWindow* pinOf(const QPointer<QObject>& p) { return static_cast<PinWindow*>(p.data()); }

}  // namespace

PinManager::PinManager(QObject* parent) : Manager(parent)
{
    // Qt's quit request closes every window before the loop ends; the pins
    // must know by then that they go because the program quits.
    if (QCoreApplication* app = QCoreApplication::instance()) {
        app->installEventFilter(this);
        connect(app, &QCoreApplication::aboutToQuit, this, &PinManager::beginShutdown);
    }
}

// Covers an end in which neither the quit event nor aboutToQuit came to call beginShutdown().
PinManager::~PinManager() { PinWindow::removeDragFiles(); }

// Only looks at the application's quit event and passes it on, so quitting takes its normal
// course.
bool PinManager::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Quit && watched == QCoreApplication::instance())
        beginShutdown();
    return Manager::eventFilter(watched, event);
}

// Both the quit event and aboutToQuit lead here; the flag lets only the first do the work and is
// not reset.
void PinManager::beginShutdown()
{
    if (m_shuttingDown)
        return;
    m_shuttingDown = true;
    PinWindow::removeDragFiles();
}

// Returns nullptr for a null pixmap, so callers must test the result. The order counts: defaults
// come before show(), so the window does not appear and then jump; before the append, so the
// stagger counts only earlier pins; and before wirePin(), so setting up does not trigger the
// change handlers. persistPin() then saves the finished state.
PinWindow* PinManager::createPin(const QPixmap& pixmap, const QString& origin, const QString& title)
{
    if (pixmap.isNull()) {
        qCWarning(txCapture) << "PinManager::createPin · null pixmap";
        return nullptr;
    }
    auto* pin = new PinWindow(pixmap, nullptr);
    pin->setManager(this);
    // QT_TR_NOOP keeps the source text, not its translation; originForDisplay() translates it when
    // shown, so the stored origin does not depend on the interface language.
    pin->setOrigin(origin.isEmpty() ? QString::fromUtf8(QT_TR_NOOP("截图")) : origin, title);
    applyCreationDefaults(pin, std::nullopt);
    pin->show();
    m_pins.append(pin);
    wirePin(pin);
    persistPin(pin);
    notifyPinsChanged();
    qCInfo(txCapture) << "Pin created · total =" << m_pins.size() << "· size =" << pixmap.size();
    return pin;
}

PinWindow* PinManager::createPinAt(const QPixmap& pixmap, const QPoint& at, const QString& origin,
                                   const QString& title)
{
    if (pixmap.isNull()) {
        qCWarning(txCapture) << "PinManager::createPinAt · null pixmap";
        return nullptr;
    }
    auto* pin = new PinWindow(pixmap, nullptr);
    pin->setManager(this);
    pin->setOrigin(origin.isEmpty() ? QString::fromUtf8(QT_TR_NOOP("区域截图")) : origin, title);
    // The point is where the image was; the shadow margin lies around it.
    const QPoint contentAt = at - QPoint(pin->shadowMargin(), pin->shadowMargin());
    pin->move(contentAt);
    // The point is only a fallback: a position setting of cursor, center or a corner overrides it.
    applyCreationDefaults(pin, contentAt);
    pin->show();
    m_pins.append(pin);
    wirePin(pin);
    persistPin(pin);
    notifyPinsChanged();
    qCInfo(txCapture).noquote() << QStringLiteral("Pin created at (%1,%2) · total=%3 · size=%4x%5")
                                       .arg(at.x())
                                       .arg(at.y())
                                       .arg(m_pins.size())
                                       .arg(pixmap.width())
                                       .arg(pixmap.height());
    return pin;
}

// nullopt means "leave the zoom as it is". "fit" only shrinks: on an area of 1920 by 1080, a
// picture of 3000 by 1000 exceeds the 864 allowed in height, and the smaller of 1536/3000 and
// 864/1000 gives 0.512. The std::max keeps a size of 0 from dividing.
std::optional<double> PinManager::defaultZoomFor(const QString& setting, const QSizeF& logical,
                                                 const QRect& area)
{
    if (setting == QLatin1String("fit")) {
        const int w = qRound(logical.width());
        const int h = qRound(logical.height());
        if (w > 0.8 * area.width() || h > 0.8 * area.height())
            return std::min(0.8 * area.width() / std::max(w, 1), 0.8 * area.height() / std::max(h, 1));
        return std::nullopt;
    }
    bool ok = false;
    const int percent = setting.toInt(&ok, 10);
    // "150" gives 1.5. Text that is no number, zero, negative values and 100 all fall through to
    // no change.
    if (ok && percent > 0 && percent != 100)
        return percent / 100.0;
    return std::nullopt;
}

// Works out the window's corner from the setting alone and touches no window, so the result may
// still lie off the area; pulledInto() deals with that.
QPoint PinManager::defaultTopLeft(const QString& setting, const QRect& area, const QSize& window,
                                  int count, std::optional<QPoint> at, const QPoint& cursor)
{
    const int W = window.width();
    const int H = window.height();
    // Staggers successive pins so they do not cover each other exactly: counts 0 to 5 shift by 0
    // to 120 pixels, and the seventh pin starts at 0 again.
    const int c = (std::max(0, count) % 6) * 24;
    const QPoint centred((area.left() + area.right()) / 2 - W / 2 + c,
                         (area.top() + area.bottom()) / 2 - H / 2 + c);
    if (setting == QLatin1String("cursor"))
        return cursor - QPoint(W / 2, H / 2);
    if (setting == QLatin1String("center"))
        return centred;
    // In the corners the stagger runs inward, away from the edges, on top of a fixed gap of 24.
    if (setting == QLatin1String("topRight"))
        return QPoint(area.right() - W - 24 - c, area.top() + 24 + c);
    if (setting == QLatin1String("bottomRight"))
        return QPoint(area.right() - W - 24 - c, area.bottom() - H - 24 - c);
    // Reached for any other setting. A given point is used without the stagger, since it says
    // where the picture belongs.
    return at ? *at : centred;
}

// Any overlap with the area is enough to leave the position alone. Otherwise the window is moved
// just inside: on an area 1920 wide starting at 0, a window 400 wide at x 2000 goes to 1519. The
// outer std::max makes the left and top edges win when the window is larger than the area.
QPoint PinManager::pulledInto(const QRect& f, const QRect& area)
{
    if (f.intersects(area))
        return f.topLeft();
    return QPoint(std::max(area.left(), std::min(f.left(), area.right() - f.width())),
                  std::max(area.top(), std::min(f.top(), area.bottom() - f.height())));
}

// Picks the area that shares most with the window, or the nearest one when none does, and moves
// the window wholly into it. Unlike pulledInto(), a partial overlap is not enough to stay put.
// Without a usable area the position is returned unchanged.
QPoint PinManager::placedOnScreens(const QRect& f, const QList<QRect>& areas)
{
    const QRect* nearest = nullptr;
    qint64 bestOverlap = 0;
    qint64 bestDistance = std::numeric_limits<qint64>::max();
    for (const QRect& a : areas) {
        if (a.isEmpty())
            continue;
        const QRect common = a.intersected(f);
        const qint64 overlap = common.isEmpty() ? 0 : qint64(common.width()) * common.height();
        // The gap on each axis, 0 where the ranges overlap; the sum of squares below is enough for
        // comparing, without a root.
        const qint64 dx = std::max({0, a.left() - f.right(), f.left() - a.right()});
        const qint64 dy = std::max({0, a.top() - f.bottom(), f.top() - a.bottom()});
        const qint64 distance = dx * dx + dy * dy;
        // Distance decides only as long as no overlap has been found; the first area that overlaps
        // beats all nearer-looking ones. On a tie the earlier area stays.
        if (overlap > bestOverlap || (bestOverlap == 0 && overlap == 0 && distance < bestDistance)) {
            nearest = &a;
            bestOverlap = overlap;
            bestDistance = distance;
        }
    }
    if (!nearest)
        return f.topLeft();
    const QRect& a = *nearest;
    // QRect::right() lies one pixel inside the edge, hence the + 1: on an area 1920 wide, a window
    // 400 wide at x 1800 moves to 1520 and ends flush.
    const int x = std::max(a.left(), std::min(f.left(), a.right() + 1 - f.width()));
    const int y = std::max(a.top(), std::min(f.top(), a.bottom() + 1 - f.height()));
    return QPoint(x, y);
}

// Everything is measured against the screen under the cursor, or the primary one, or a fixed area
// when there is no screen. Zoom is applied before the placement, which reads the window's size.
void PinManager::applyCreationDefaults(PinWindow* pin, std::optional<QPoint> at)
{
    const ConfigManager& cfg = ConfigManager::instance();
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 720);

    if (const auto zoom = defaultZoomFor(cfg.pinDefaultZoom(), pin->logicalImageSize(), area))
        pin->setZoom(*zoom);
    const int opacity = cfg.pinDefaultOpacity();
    // 85 becomes 0.85; at 100 or more the window's opacity is not touched.
    if (opacity <= 99)
        pin->setOpacityLevel(opacity / 100.0);

    const QPoint topLeft = defaultTopLeft(cfg.pinDefaultPosition(), area, pin->size(),
                                          int(m_pins.size()), at, QCursor::pos());
    pin->move(pulledInto(QRect(topLeft, pin->size()), area));

    if (cfg.pinDefaultClickThrough())
        pin->setClickThrough(true);
}

void PinManager::wirePin(PinWindow* pin)
{
    // A change of state is saved through schedulePersist(), while a new image goes through
    // persistImage() on its own path.
    connect(pin, &PinWindow::stateChanged, this, [this, pin] {
        schedulePersist(pin);
        notifyPinsChanged();
    });
    connect(pin, &PinWindow::imageChanged, this, [this, pin] { persistImage(pin); });
    connect(pin, &PinWindow::userClosed, this, [this, pin] { onPinUserClosed(pin); });
    connect(pin, &PinWindow::editRequested, this, &PinManager::editPinRequested);
    // By the time `destroyed` comes, the object is no PinWindow any more:
    // the pin's address serves as the key, and nothing is cast.
    connect(pin, &QObject::destroyed, this, [this, pin](QObject* gone) {
        // Taken out first, so no later save can reach for a pin that is gone.
        m_dirtyPins.remove(pin);
        // The guarded pointer may already have been cleared when this runs, so null entries and
        // the pin's address are both removed.
        m_pins.removeIf([gone](const QPointer<QObject>& p) { return p.isNull() || p.data() == gone; });
        m_trimAfterChange = true;
        notifyPinsChanged();
    });
}

void PinManager::notifyPinsChanged()
{
    if (!m_pinsChangedTimer) {
        m_pinsChangedTimer = new QTimer(this);
        m_pinsChangedTimer->setSingleShot(true);
        m_pinsChangedTimer->setInterval(kPinsChangedDelayMs);
        connect(m_pinsChangedTimer, &QTimer::timeout, this, [this] {
            Q_EMIT pinsChanged();
            // A closed pin's picture, window and menus, and what the pins
            // page made for it (it follows this signal), go back to the
            // system, not only to the allocator: one trim once all of it is
            // freed, rather than one before the page has let go.
            if (std::exchange(m_trimAfterChange, false))
                returnFreedMemorySoon();
        });
    }
    // A running timer is not restarted: a long series of changes, such as a drag, still yields a
    // signal after each interval instead of pushing it back until the end.
    if (!m_pinsChangedTimer->isActive())
        m_pinsChangedTimer->start();
}

// Needed wherever positions in the lists count, since a dead entry would still take up a place.
void PinManager::purgeDead()
{
    m_pins.removeIf([](const QPointer<QObject>& p) { return p.isNull(); });
    m_hiddenByHideAll.removeIf([](const QPointer<QObject>& p) { return p.isNull(); });
}

// Returns a list of its own, so callers can hide or close pins while walking it. The plain
// pointers hold only as long as the pins live; do not keep them.
QList<PinWindow*> PinManager::pins() const
{
    QList<PinWindow*> out;
    for (const QPointer<QObject>& p : m_pins) {
        if (p)
            out << pinOf(p);
    }
    return out;
}

int PinManager::pinCount() const { return int(pins().size()); }

int PinManager::visibleCount() const
{
    int n = 0;
    for (PinWindow* p : pins())
        n += p->isVisible() ? 1 : 0;
    return n;
}

int PinManager::hiddenCount() const
{
    int n = 0;
    for (PinWindow* p : pins())
        n += p->isVisible() ? 0 : 1;
    return n;
}

// Lifts every visible pin with a higher id than this one above it, while keeping their order among
// themselves. With C, A, B listed from the top, the raises run B, A, C, so C ends on top again.
void PinManager::raiseLaterPinsAbove(PinWindow* pin)
{
    if (!pin)
        return;
    QList<PinWindow*> later;
    for (PinWindow* p : pins()) {
        if (p != pin && p->pinId() > pin->pinId() && p->isVisible())
            later.append(p);
    }
    if (later.isEmpty())
        return;
    // Bottom first, as they lie now; the window manager's list is read once.
    QList<quint64> topmostFirst;
    for (const winquery::WindowInfo& w : winquery::listVisibleWindowsTopmostFirst())
        topmostFirst.append(w.hwnd);
    // A window missing from the list gets -1, sorts last and is therefore raised last, to the very
    // top.
    auto depth = [&topmostFirst](PinWindow* p) { return topmostFirst.indexOf(quint64(p->winId())); };
    std::stable_sort(later.begin(), later.end(),
                     [&depth](PinWindow* a, PinWindow* b) { return depth(a) > depth(b); });
    for (PinWindow* p : later)
        p->raise();
}

int PinManager::clickThroughCount() const
{
    int n = 0;
    for (PinWindow* p : pins())
        n += p->isClickThrough() ? 1 : 0;
    return n;
}

// Tries the origins that carry a variable part first, as their stored text matches no translation
// entry whole: "历史 #42" is looked up as "历史 #%1" and gets its 42 back. Fixed origins go to the
// plain lookup at the end.
QString PinManager::originForDisplay(const QString& stored)
{
    // A history pin carries the record's number after its source text.
    static const QRegularExpression history(QStringLiteral("^历史 #(\\d+)$"));
    if (const QRegularExpressionMatch m = history.match(stored); m.hasMatch())
        return tr("历史 #%1").arg(m.captured(1));
    // The pins of the paste-as-pin keys name the keys they were made with;
    // the text that says more is tried first.
    for (const char* source : {CaptureManager::kPinOriginInPlace, CaptureManager::kPinOriginLastShot, kClipboardOrigin}) {
        // simplified() removes the stray blanks that remain when the text for the keys is empty.
        if (const std::optional<QString> keys = hotkeysettings::keysIn(stored, source))
            return tr(source).arg(*keys).simplified();
    }
    // Not one of ours (an MCP client's words): the lookup gives it back as it is.
    return QCoreApplication::translate("tessary::PinManager", stored.toUtf8().constData());
}

// Answers nullptr for 0 and for the id of a pin that is gone, so an id kept by a caller may
// outlive its pin.
PinWindow* PinManager::findPin(quint64 id) const
{
    if (id == 0)
        return nullptr;
    for (PinWindow* p : pins()) {
        if (p->pinId() == id)
            return p;
    }
    return nullptr;
}

void PinManager::hideAll()
{
    // Pins hidden by an earlier call stay on the list, so one "show all"
    // after two "hide all" brings every pin back.
    purgeDead();
    int recorded = 0;
    for (PinWindow* p : pins()) {
        // A pin already hidden by other means is not recorded here, so restoreAll() will not show
        // it.
        if (!p->isVisible())
            continue;
        if (!m_hiddenByHideAll.contains(p))
            m_hiddenByHideAll.append(p);
        p->hide();
        ++recorded;
    }
    if (recorded == 0)
        return;
    qCDebug(txCapture) << "Pins hidden temporarily ·" << recorded;
    notifyPinsChanged();
}

// Shows only what hideAll() recorded, then ends click-through on every live pin, also on those
// that were never hidden, so that all of them take the mouse again.
void PinManager::restoreAll()
{
    for (const QPointer<QObject>& p : std::as_const(m_hiddenByHideAll)) {
        if (p)
            pinOf(p)->show();
    }
    m_hiddenByHideAll.clear();
    notifyPinsChanged();
    for (PinWindow* p : pins()) {
        if (p->isClickThrough())
            p->setClickThrough(false);
    }
}

void PinManager::closeAll(bool clearSessions)
{
    // Taken before anything closes, because the destruction of a pin removes its entry from
    // m_pins.
    const QList<PinWindow*> live = pins();
    if (clearSessions) {
        StorageService::instance().clearPinSessions();
        // The stored rows are gone, so each pin forgets its row number before it closes and cannot
        // refer to a deleted row.
        for (PinWindow* p : live)
            p->setSessionRowId(-1);
    }
    for (PinWindow* p : live)
        p->close();
    m_pins.clear();
    notifyPinsChanged();
}

// False means only that no live pin has this id; whether the action itself succeeded is not
// reported. After Close the pointer must not be used again, and nothing below the switch does.
bool PinManager::applyPinAction(quint64 id, PinAction action)
{
    PinWindow* pin = findPin(id);
    if (!pin)
        return false;
    switch (action) {
    case PinAction::Locate: {
        if (!pin->isVisible())
            pin->show();
        // The pin is visible again, so it no longer belongs among those that restoreAll() has to
        // show.
        m_hiddenByHideAll.removeAll(QPointer<QObject>(pin));
        if (pin->isClickThrough())
            pin->setClickThrough(false);
        QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
        if (!screen)
            screen = QGuiApplication::primaryScreen();
        if (screen) {
            const QPoint centre = screen->availableGeometry().center();
            const QRect f = pin->frameGeometry();
            // Centres by the frame on the screen under the cursor, so a pin lost on another screen
            // or off the desktop comes to where the user is.
            pin->move(centre - QPoint(f.width() / 2, f.height() / 2));
        }
        pin->raise();
        pin->activateWindow();
        break;
    }
    case PinAction::Show:
        if (!pin->isVisible())
            pin->show();
        m_hiddenByHideAll.removeAll(QPointer<QObject>(pin));
        pin->raise();
        break;
    case PinAction::Copy: pin->copyToClipboard(); break;
    case PinAction::Edit: Q_EMIT editPinRequested(pin); break;
    case PinAction::Close: pin->close(); break;
    }
    notifyPinsChanged();
    return true;
}

void PinManager::focusNext(PinWindow* current)
{
    purgeDead();
    if (m_pins.isEmpty())
        return;
    const qsizetype i = m_pins.indexOf(QPointer<QObject>(current));
    // Wraps around: with three pins, index 2 leads to 0. A current pin that is null or not listed
    // gives -1 and starts at the first.
    const qsizetype next = i < 0 ? 0 : (i + 1) % m_pins.size();
    if (PinWindow* p = pinOf(m_pins.at(next))) {
        p->raise();
        p->activateWindow();
        p->setFocus(Qt::OtherFocusReason);
    }
}

void PinManager::focusPrev(PinWindow* current)
{
    purgeDead();
    if (m_pins.isEmpty())
        return;
    const qsizetype i = m_pins.indexOf(QPointer<QObject>(current));
    // Both the first pin and an unlisted one lead to the last.
    const qsizetype prev = i <= 0 ? m_pins.size() - 1 : i - 1;
    if (PinWindow* p = pinOf(m_pins.at(prev))) {
        p->raise();
        p->activateWindow();
        p->setFocus(Qt::OtherFocusReason);
    }
}

// Copies each live pin's state into plain values, so the result stays usable after a pin closes. A
// thumbnail size without positive width and height skips the pictures.
QList<PinInfo> PinManager::listPins(const QSize& thumbnailSize) const
{
    QList<PinInfo> out;
    const QList<QScreen*> screens = QGuiApplication::screens();
    for (PinWindow* p : pins()) {
        PinInfo info;
        info.id = p->pinId();
        // Read without unpacking an idle pin's picture.
        const QSizeF logical = p->logicalImageSize();
        info.logicalSize = QSize(qRound(logical.width()), qRound(logical.height()));
        info.title = p->title().isEmpty()
                         ? tr("未命名钉图 %1 × %2").arg(info.logicalSize.width()).arg(info.logicalSize.height())
                         : p->title();
        info.origin = originForDisplay(p->origin());
        info.zoom = p->zoom();
        // A pin lying across two screens belongs to the one under its centre; when the centre is
        // off every screen, the primary one is named.
        QScreen* screen = QGuiApplication::screenAt(p->frameGeometry().center());
        if (!screen)
            screen = QGuiApplication::primaryScreen();
        if (screen) {
            const qsizetype index = screens.indexOf(screen);
            const QRect g = screen->geometry();
            info.screenLabel = tr("屏幕 %1(%2 × %3)").arg(index < 0 ? 1 : index + 1).arg(g.width()).arg(g.height());
            // The margin over 1 keeps rounding in the ratio from adding a scale; a ratio of 1.5
            // appends " @150%".
            if (screen->devicePixelRatio() > 1.01)
                info.screenLabel += QStringLiteral(" @%1%").arg(qRound(screen->devicePixelRatio() * 100));
        } else {
            info.screenLabel = tr("未知屏幕");
        }
        info.hidden = !p->isVisible();
        info.clickThrough = p->isClickThrough();
        info.onTop = p->isAlwaysOnTop();
        info.hasQr = false;
        if (thumbnailSize.width() > 0 && thumbnailSize.height() > 0)
            info.thumbnail = p->thumbnail(thumbnailSize);
        out << info;
    }
    return out;
}

}  // namespace tessary
