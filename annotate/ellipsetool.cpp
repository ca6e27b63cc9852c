/*
 * Draws the ellipse tool's outline, unfilled, inside the rectangle that spannedRect() makes from
 * m_start and the given point.
 */
#include "annotate/shapetools.h"

#include <QPainter>

namespace tessary {

QString EllipseTool::id() const
{
    return QStringLiteral("ellipse");
}

void EllipseTool::drawTo(const QPoint& point, QPainter& painter)
{
    painter.setPen(QPen(QBrush(m_color), m_width, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(spannedRect(m_start, point));
}

}  // namespace tessary
