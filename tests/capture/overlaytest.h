#pragma once

// What the capture overlay's tests share: a desktop without windows to snap
// to, a flat grey screen, and mouse input sent straight to the overlay (which
// need not be shown: it may be larger than the test screen).

#include "capture/captureoverlay.h"
#include "platform/screencaptureservice.h"

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QList>
#include <QMouseEvent>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QSize>

namespace tessary::test {

// The desktop most overlay tests use.
constexpr int kW = 800;
constexpr int kH = 600;

// No windows under the overlay while this lives.
struct NoWindows {
    NoWindows() { CaptureOverlay::setWindowSource([] { return QList<ScreenCaptureService::VisibleWindow>{}; }); }
    ~NoWindows() { CaptureOverlay::setWindowSource({}); }
};

// One screen showing the whole desktop at the display ratio dpr; `paint`
// makes its picture from the screen's size in device pixels.
template <typename Paint>
ScreenSnapshot snapshotOf(const QRect& desktop, qreal dpr, Paint paint)
{
    ScreenSnapshot s;
    s.geometry = desktop;
    s.screenGeometry = desktop;
    const int pw = qRound(desktop.width() * dpr);
    const int ph = qRound(desktop.height() * dpr);
    s.physicalRect = QRect(qRound(desktop.x() * dpr), qRound(desktop.y() * dpr), pw, ph);
    s.pixmap = paint(QSize(pw, ph));
    return s;
}

// A flat grey screen: anything drawn on it shows by colour.
inline ScreenSnapshot flatSnapshot(const QRect& desktop, qreal dpr = 1.0, const QColor& fill = QColor(90, 90, 90))
{
    return snapshotOf(desktop, dpr, [&](const QSize& size) {
        QImage img(size, QImage::Format_RGB32);
        img.fill(fill);
        QPixmap pm = QPixmap::fromImage(img);
        pm.setDevicePixelRatio(dpr);
        return pm;
    });
}

// A mouse event at pt: the left button presses and releases, a move carries
// the buttons held.
inline void mouse(CaptureOverlay& o, QEvent::Type type, const QPoint& pt, Qt::MouseButtons buttons,
                  Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QMouseEvent ev(type, QPointF(pt), o.mapToGlobal(QPointF(pt)),
                   type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, mods);
    QApplication::sendEvent(&o, &ev);
}

inline void hover(CaptureOverlay& o, const QPoint& pt)
{
    mouse(o, QEvent::MouseMove, pt, Qt::NoButton);
}

// A left-button drag from `from` to `to` by way of the midpoint.
inline void drag(CaptureOverlay& o, const QPoint& from, const QPoint& to, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    mouse(o, QEvent::MouseButtonPress, from, Qt::LeftButton, mods);
    mouse(o, QEvent::MouseMove, (from + to) / 2, Qt::LeftButton, mods);
    mouse(o, QEvent::MouseMove, to, Qt::LeftButton, mods);
    mouse(o, QEvent::MouseButtonRelease, to, Qt::NoButton, mods);
}

}  // namespace tessary::test
