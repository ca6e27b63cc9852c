/*
 * Turns the pointer's path into a wide round outline and draws the prepared copy through it as a
 * clip.
 */
#include "annotate/copystroke.h"

#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>

#include <algorithm>

namespace tessary::detail {

int copyStrokeWidth(int toolWidth)
{
    return std::max(8 * toolWidth, 10);
}

void paintCopyStroke(QPainter& painter, const QPixmap& copy, const QList<QPointF>& points,
                     int toolWidth)
{
    if (copy.isNull() || points.isEmpty())
        return;
    painter.save();
    QPainterPath path;
    path.moveTo(points.first());
    if (points.size() == 1) {
        // A tiny step gives the round caps a line to sit on, which makes the dab.
        path.lineTo(points.first() + QPointF(0.01, 0.0));
    } else {
        for (int i = 1; i < points.size(); ++i)
            path.lineTo(points.at(i));
    }
    QPainterPathStroker stroker;
    stroker.setWidth(copyStrokeWidth(toolWidth));
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    // Replaces the caller's clip instead of narrowing it; the restore below brings the old one
    // back.
    painter.setClipPath(stroker.createStroke(path), Qt::ReplaceClip);
    painter.drawPixmap(0, 0, copy);
    painter.restore();
}

}  // namespace tessary::detail
