/*
 * Sets the highlighter's default ink and width, and strokes the inherited m_path with a widened,
 * translucent pen.
 */
#include "annotate/highlightertool.h"

#include <QPainter>

namespace tessary {

HighlighterTool::HighlighterTool(QObject* parent) : PathTool(parent)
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
    // The default width of 4 gives a 16 wide pen.
    return 4 * m_width;
}

// Translucent ink multiplied onto what lies below, so text under it stays legible.
void HighlighterTool::paintPath(QPainter& painter) const
{
    QColor ink = m_color;
    ink.setAlpha(120);
    // Without save and restore, the multiply mode would carry over to later drawing.
    painter.save();
    painter.setCompositionMode(QPainter::CompositionMode_Multiply);
    painter.setPen(QPen(QBrush(ink), effectiveWidth(), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(m_path);
    painter.restore();
}

}  // namespace tessary
