#include "annotate/highlightertool.h"

#include <QPainter>

namespace tessary {

HighlighterTool::HighlighterTool(QObject* parent) : Tool(parent)
{
    m_color = QColor(0xFF, 0xEB, 0x3B);
    m_width = 4;
}

QString HighlighterTool::id() const
{
    return QStringLiteral("highlighter");
}


int HighlighterTool::effectiveWidth() const
{
    return 4 * m_width;
}

void HighlighterTool::drawStart(const QPoint& point, QPainter& painter)
{
    m_path = QPainterPath();
    m_path.moveTo(point);
    paintPath(painter);
}

void HighlighterTool::drawMove(const QPoint& point, QPainter& painter)
{
    m_path.lineTo(point);
    paintPath(painter);
}

void HighlighterTool::drawEnd(const QPoint& point, QPainter& painter)
{
    drawMove(point, painter);
}

// Translucent ink multiplied onto what lies below, so text under it stays legible.
void HighlighterTool::paintPath(QPainter& painter) const
{
    QColor ink = m_color;
    ink.setAlpha(120);
    painter.save();
    painter.setCompositionMode(QPainter::CompositionMode_Multiply);
    painter.setPen(QPen(QBrush(ink), effectiveWidth(), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(m_path);
    painter.restore();
}

}  // namespace tessary
