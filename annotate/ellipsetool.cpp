#include "annotate/ellipsetool.h"

#include <QPainter>

#include <algorithm>

namespace tessary {

EllipseTool::EllipseTool(QObject* parent) : Tool(parent)
{
    m_color = QColor(0xFF, 0x3B, 0x30);
    m_width = 3;
}

QString EllipseTool::id() const
{
    return QStringLiteral("ellipse");
}


void EllipseTool::drawStart(const QPoint& point, QPainter&)
{
    m_start = point;
}

void EllipseTool::drawMove(const QPoint& point, QPainter& painter)
{
    painter.setPen(QPen(QBrush(m_color), m_width, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    painter.setBrush(Qt::NoBrush);
    // Both corner pixels inclusive whichever way the drag went (QRect's own
    // normalized() shrinks a rectangle dragged up and to the left by a pixel).
    painter.drawEllipse(QRect(QPoint(std::min(m_start.x(), point.x()), std::min(m_start.y(), point.y())),
                       QPoint(std::max(m_start.x(), point.x()), std::max(m_start.y(), point.y()))));
}

void EllipseTool::drawEnd(const QPoint& point, QPainter& painter)
{
    drawMove(point, painter);
}

}  // namespace tessary
