#pragma once

// The brush shared by blur and mosaic: a prepared copy of the image, shown
// only inside a wide round stroke along the pointer's path.

#include <QList>
#include <QPixmap>
#include <QPointF>

class QPainter;

namespace tessary::detail {

// Brush diameter for a tool width: max(8 x width, 10).
int copyStrokeWidth(int toolWidth);

// Draws `copy` at (0, 0) clipped to the stroke through `points`; a single
// point leaves a round dab. Nothing without a copy or points.
void paintCopyStroke(QPainter& painter, const QPixmap& copy, const QList<QPointF>& points,
                     int toolWidth);

}  // namespace tessary::detail
