#include "capture/scrollcapturemask.h"

#include <QPainter>

namespace tessary {

ScrollCaptureMaskOverlay::ScrollCaptureMaskOverlay(const QRect& screenRect, const QRect& region, QWidget* parent)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::WindowTransparentForInput)
    , m_screenRect(screenRect)
    , m_region(region)
{
    Q_UNUSED(parent);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(m_screenRect);
    rebuildMask();
}

QRegion ScrollCaptureMaskOverlay::shapeFor(const QRect& screenRect, const QRect& region)
{
    const QRect whole(QPoint(0, 0), screenRect.size());
    QRegion shape(whole);
    if (region.intersects(screenRect)) {
        const QRect hole = region.intersected(screenRect)
                               .translated(-screenRect.topLeft())
                               .adjusted(-2, -2, 2, 2)
                               .intersected(whole);
        if (!hole.isEmpty())
            shape -= QRegion(hole);
    }
    return shape;
}

void ScrollCaptureMaskOverlay::rebuildMask()
{
    setMask(shapeFor(QRect(m_screenRect.topLeft(), size()), m_region));
    update();
}

void ScrollCaptureMaskOverlay::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(0, 0, 0, 115));
}

}  // namespace tessary
