/*
 * Draws a straight shaft from the drag's start to the given point, then a filled triangular head
 * whose tip is that point.
 */
#include "annotate/shapetools.h"

#include <QPainter>
#include <QPolygonF>

#include <algorithm>
#include <cmath>

namespace tessary {

QString ArrowTool::id() const
{
    return QStringLiteral("arrow");
}

void ArrowTool::drawTo(const QPoint& point, QPainter& painter)
{
    // Without a distance there is no direction to turn the head to.
    if (point == m_start)
        return;
    painter.setPen(QPen(QBrush(m_color), m_width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(m_color);
    painter.drawLine(m_start, point);

    const double angle = std::atan2(double(point.y() - m_start.y()), double(point.x() - m_start.x()));
    // The head grows with the pen but is at least 8 long: width 3 gives 12, width 1 gives 8.
    const double length = std::max(4.0 * m_width, 8.0);
    const double half = 28.0 * M_PI / 180.0;
    const QPointF tip(point);
    const QPointF left = tip - length * QPointF(std::cos(angle - half), std::sin(angle - half));
    const QPointF right = tip - length * QPointF(std::cos(angle + half), std::sin(angle + half));
    // Filled and outlined by the round-joined pen, so the tip is rounded.
    painter.drawPolygon(QPolygonF({tip, left, right}), Qt::OddEvenFill);
}

}  // namespace tessary
