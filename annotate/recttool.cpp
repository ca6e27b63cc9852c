#include "annotate/recttool.h"

#include <QPainter>

#include <algorithm>

namespace tessary {

RectTool::RectTool(QObject* parent) : Tool(parent)
{
    m_color = QColor(0xFF, 0x3B, 0x30);
    m_width = 3;
}

QString RectTool::id() const
{
    return QStringLiteral("rect");
}


void RectTool::drawStart(const QPoint& point, QPainter&)
{
    m_start = point;
}

void RectTool::drawMove(const QPoint& point, QPainter& painter)
{
    painter.setPen(QPen(QBrush(m_color), m_width, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    painter.setBrush(Qt::NoBrush);
    // Both corner pixels inclusive whichever way the drag went (QRect's own
    // normalized() shrinks a rectangle dragged up and to the left by a pixel).
    painter.drawRect(QRect(QPoint(std::min(m_start.x(), point.x()), std::min(m_start.y(), point.y())),
                       QPoint(std::max(m_start.x(), point.x()), std::max(m_start.y(), point.y()))));
}

void RectTool::drawEnd(const QPoint& point, QPainter& painter)
{
    drawMove(point, painter);
}

}  // namespace tessary
