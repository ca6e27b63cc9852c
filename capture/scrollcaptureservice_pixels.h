#pragma once

// Pixel measures that both the frame matching and the merge of a scroll
// capture use.

#include <QImage>
#include <QtGlobal>

namespace tessary::scrollpixels {

// The horizontal detail of a row: where it is lowest the seam is least visible.
quint64 seamRowEnergy(const QImage& image, int row, int n);
// The columns compared per row: all but the right edge, where a scroll bar
// moves on its own.
int scrollColsCompared(int width);

}  // namespace tessary::scrollpixels
