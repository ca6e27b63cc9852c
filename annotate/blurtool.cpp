/*
 * Blurs by shrinking the source and enlarging it again, then shows that copy along the brush. The
 * start prepares the copy and a fresh point list, so it must come before any move or end. Each
 * later call adds a point and repaints the whole stroke.
 */
#include "annotate/blurtool.h"

#include "annotate/copystroke.h"

#include <QPainter>

#include <algorithm>

namespace tessary {

BlurTool::BlurTool(QObject* parent) : Tool(parent)
{
    m_color = QColor(0xFF, 0x3B, 0x30);
    m_width = 3;
}

QString BlurTool::id() const
{
    return QStringLiteral("blur");
}


int BlurTool::reducedWidth(int sourceWidth)
{
    // The floor keeps narrow sources from shrinking to nothing: 1920 gives 240, 5 gives 1.
    return std::max(sourceWidth / 8, 1);
}

QPixmap BlurTool::makeBlurred(const QPixmap& source)
{
    if (source.isNull())
        return {};
    const QPixmap small = source.scaledToWidth(reducedWidth(source.width()), Qt::SmoothTransformation);
    return small.scaled(source.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

void BlurTool::drawStart(const QPoint& point, QPainter& painter)
{
    m_blurred = makeBlurred(m_source);
    m_points.clear();
    m_points.append(point);
    detail::paintCopyStroke(painter, m_blurred, m_points, m_width);
}

void BlurTool::drawMove(const QPoint& point, QPainter& painter)
{
    m_points.append(point);
    detail::paintCopyStroke(painter, m_blurred, m_points, m_width);
}

void BlurTool::drawEnd(const QPoint& point, QPainter& painter)
{
    drawMove(point, painter);
}

}  // namespace tessary
