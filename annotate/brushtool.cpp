/*
 * Strokes the collected path with a round pen.
 */
#include "annotate/brushtool.h"

#include <QPainter>

namespace tessary {

QString BrushTool::id() const
{
    return QStringLiteral("pencil");
}

void BrushTool::paintPath(QPainter& painter) const
{
    painter.setPen(QPen(QBrush(m_color), m_width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // A brush left on the painter would fill the area the path encloses.
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(m_path);
}

}  // namespace tessary
