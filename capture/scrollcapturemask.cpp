/*
 * Covers one screen with a top-level window whose visible part is cut out by a mask. The
 * constructor asks once whether a compositing manager runs, and that flag chooses both the shape
 * in rebuildMask and the fill in paintEvent, so the two match. The shape functions are static and
 * depend on their rectangles alone.
 */
#include "capture/scrollcapturemask.h"

#include "platform/winquery.h"
#include "ui/palette.h"

#include <QGuiApplication>
#include <QPainter>

namespace tessary {

namespace {

constexpr int kOutlineWidth = 3;

}  // namespace

ScrollCaptureMaskOverlay::ScrollCaptureMaskOverlay(const QRect& screenRect, const QRect& region, QWidget* parent)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::WindowTransparentForInput)
    , m_screenRect(screenRect)
    , m_region(region)
    , m_composited(winquery::compositingManagerRunning())
{
    Q_UNUSED(parent);
    setWindowTitle(tr("Tessary · 滚动截图遮罩"));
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
    // Window masks count from the window's own corner, so everything is built from (0, 0).
    const QRect whole(QPoint(0, 0), screenRect.size());
    QRegion shape(whole);
    if (region.intersects(screenRect)) {
        // With a screen at (1920, 0) and a 400x300 region at (2000, 100), the hole is 404x304 at
        // (78, 98): two spare pixels on each side, clipped to the screen.
        const QRect hole = region.intersected(screenRect)
                               .translated(-screenRect.topLeft())
                               .adjusted(-2, -2, 2, 2)
                               .intersected(whole);
        if (!hole.isEmpty())
            shape -= QRegion(hole);
    }
    return shape;
}

QRegion ScrollCaptureMaskOverlay::outlineFor(const QRect& screenRect, const QRect& region)
{
    const QRect whole(QPoint(0, 0), screenRect.size());
    // Used when the region is on another screen: growing this by the outline width gives the whole
    // screen back, so the ring follows its edge.
    QRect inner = whole.adjusted(kOutlineWidth, kOutlineWidth, -kOutlineWidth, -kOutlineWidth);
    if (region.intersects(screenRect))
        inner = region.intersected(screenRect).translated(-screenRect.topLeft()).adjusted(-2, -2, 2, 2).intersected(whole);
    const QRect outer = inner.adjusted(-kOutlineWidth, -kOutlineWidth, kOutlineWidth, kOutlineWidth).intersected(whole);
    return QRegion(outer) - QRegion(inner);
}

void ScrollCaptureMaskOverlay::rebuildMask()
{
    // Takes the window's current size, which may differ from the screen rectangle it was given.
    const QRect screen(m_screenRect.topLeft(), size());
    QRegion shape = m_composited ? shapeFor(screen, m_region) : outlineFor(screen, m_region);
    // An empty mask would mean no mask at all (the whole window shown).
    if (shape.isEmpty())
        shape = QRegion(0, 0, 1, 1);
    setMask(shape);
    update();
}

void ScrollCaptureMaskOverlay::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), m_composited ? QColor(0, 0, 0, 115) : ui::Color::BrandPrimary);
}

}  // namespace tessary
