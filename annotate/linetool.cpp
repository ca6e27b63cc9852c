/*
 * Draws a straight, round-capped stroke from the drag's start to the pointer in the tool's colour
 * and width.
 */
#include "annotate/shapetools.h"

#include <QPainter>

namespace tessary {

QString LineTool::id() const
{
    return QStringLiteral("line");
}

void LineTool::drawTo(const QPoint& point, QPainter& painter)
{
    // With round caps, a line of no length would still leave a dot.
    if (point == m_start)
        return;
    painter.setPen(QPen(QBrush(m_color), m_width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawLine(m_start, point);
}

}  // namespace tessary
