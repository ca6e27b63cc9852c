#include "annotate/brushtool.h"

#include <QPainter>

namespace tessary {

BrushTool::BrushTool(QObject* parent) : Tool(parent)
{
    m_color = QColor(0xFF, 0x3B, 0x30);
    m_width = 3;
}

QString BrushTool::id() const
{
    return QStringLiteral("pencil");
}


void BrushTool::drawStart(const QPoint& point, QPainter& painter)
{
    m_path = QPainterPath();
    m_path.moveTo(point);
    paintPath(painter);
}

void BrushTool::drawMove(const QPoint& point, QPainter& painter)
{
    m_path.lineTo(point);
    paintPath(painter);
}

void BrushTool::drawEnd(const QPoint& point, QPainter& painter)
{
    drawMove(point, painter);
}

void BrushTool::paintPath(QPainter& painter) const
{
    painter.setPen(QPen(QBrush(m_color), m_width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(m_path);
}

}  // namespace tessary
