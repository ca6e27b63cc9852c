#pragma once

// What lies under the pointer of a capture overlay before any selection: the
// visible windows and the screens (which the selection's edges also snap
// to), the elements of the hovered window as the platform reports them, and
// the chain of nested rectangles around the pointer that the wheel steps
// through. All in the overlay's local coordinates.

#include <QHash>
#include <QList>
#include <QPair>
#include <QPoint>
#include <QRect>

namespace tessary {

class HoverChain {
public:
    using Window = QPair<quint64, QRect>;  // handle, rectangle

    HoverChain() = default;
    // The windows topmost first, then the screens.
    HoverChain(QList<Window> windows, QList<QRect> screens);

    const QList<Window>& windows() const { return m_windows; }
    // Every window's and screen's rectangle.
    const QList<QRect>& snapRects() const { return m_snapRects; }

    // The rectangle picked from the chain (null for none) and the chain,
    // smallest first.
    QRect rect() const { return m_rect; }
    const QList<QRect>& chain() const { return m_chain; }
    // Where the chain was last built for.
    QPoint lastPos() const { return m_lastPos; }
    quint64 hoveredWindow() const { return m_hoveredWindow; }

    // Builds the chain for the pointer at pos: the elements of the window
    // under it (asked of the platform the first time), else the window or
    // the screen. `keepCurrent` holds on to the picked rectangle where the
    // new chain has it, or one much like it.
    void rebuild(const QPoint& pos, bool keepCurrent);
    // One step of the wheel (up: larger): false where the chain offers no choice.
    bool wheel(int dy);
    void clear();
    // The elements of a window, as local rectangles: false (and nothing kept)
    // when the window is none of these.
    bool addElements(quint64 window, const QList<QRect>& local);

private:
    qint64 sizeLimit() const;
    QRect windowAt(const QPoint& pos) const;

    QList<Window> m_windows;
    QList<QRect> m_screens;
    QList<QRect> m_snapRects;
    QHash<quint64, QList<QRect>> m_elements;
    quint64 m_hoveredWindow = 0;
    QRect m_rect;
    QList<QRect> m_chain;
    int m_index = 0;
    bool m_wheeled = false;
    QPoint m_lastPos{-1, -1};
};

}  // namespace tessary
