/*
 * Outlines the rectangle spanned by the drag's start and the pointer, leaving it unfilled, with
 * mitred joins for sharp corners.
 */
#include "annotate/shapetools.h"

#include <QPainter>

namespace tessary {

QString RectTool::id() const
{
    return QStringLiteral("rect");
}

void RectTool::drawTo(const QPoint& point, QPainter& painter)
{
    painter.setPen(QPen(QBrush(m_color), m_width, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(spannedRect(m_start, point));
}

}  // namespace tessary
