#include "annotate/linetool.h"

#include <QPainter>

namespace tessary {

LineTool::LineTool(QObject* parent) : Tool(parent)
{
    m_color = QColor(0xFF, 0x3B, 0x30);
    m_width = 3;
}

QString LineTool::id() const
{
    return QStringLiteral("line");
}


void LineTool::drawStart(const QPoint& point, QPainter&)
{
    m_start = point;
}

void LineTool::drawMove(const QPoint& point, QPainter& painter)
{
    if (point == m_start)
        return;
    painter.setPen(QPen(QBrush(m_color), m_width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawLine(m_start, point);
}

void LineTool::drawEnd(const QPoint& point, QPainter& painter)
{
    drawMove(point, painter);
}

}  // namespace tessary
