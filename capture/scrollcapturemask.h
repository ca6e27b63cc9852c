#pragma once

// One per screen during a scroll capture: dims the screen outside the scroll
// region. The region is a hole in the window's shape and the whole window is
// transparent for input, so clicks and wheel steps reach the window below.
// Without a compositing manager a translucent window shows as solid black,
// which would hide the very window being scrolled: there the mask is cut
// down to a thin outline around the region and leaves the screen visible.

#include <QRect>
#include <QRegion>
#include <QWidget>

namespace tessary {

class ScrollCaptureMaskOverlay : public QWidget {
    Q_OBJECT
public:
    // Always a top-level window: the parent is not passed on.
    ScrollCaptureMaskOverlay(const QRect& screenRect, const QRect& region, QWidget* parent = nullptr);

    void rebuildMask();
    // The window shape for a screen and a region, in the screen's own coordinates.
    static QRegion shapeFor(const QRect& screenRect, const QRect& region);
    // The shape without a compositing manager: a 3-pixel ring around the hole
    // (around the screen's edge when the region is elsewhere).
    static QRegion outlineFor(const QRect& screenRect, const QRect& region);
    bool dims() const { return m_composited; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRect m_screenRect;
    QRect m_region;
    bool m_composited = true;
};

}  // namespace tessary
