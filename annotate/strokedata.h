#pragma once

// What one finished stroke changed, kept small: either the tool's paint calls
// as vector data, or the bounding crop of the stroke layer's non-transparent
// pixels with its offset. Never a full-size layer per stroke, so hundreds of
// strokes on a large screen stay within a few megabytes.

#include <QPicture>
#include <QPixmap>
#include <QPoint>
#include <QRect>

#include <functional>

class QPainter;

namespace tessary {

class StrokeData {
public:
    StrokeData() = default;

    // Records what `paint` draws (on an antialiased painter) as vector data.
    // Suits tools that draw shapes and text only; blur and mosaic draw whole
    // pixmaps and are better kept with crop(). An `isolated` stroke is
    // replayed on a layer of its own first, as it was drawn: for tools that
    // blend with what lies below (the highlighter multiplies), so the blend
    // sees only the stroke itself and not the picture under it.
    static StrokeData record(const std::function<void(QPainter&)>& paint, bool isolated = false);
    // Keeps the bounding crop of the layer's non-transparent pixels.
    static StrokeData crop(const QPixmap& layer);

    bool isEmpty() const;
    // Paints the stroke as it stood on its layer.
    void paint(QPainter& painter) const;
    // Bytes of pixel or vector data held.
    qint64 byteSize() const;
    // The crop's rectangle in device pixels of its layer (empty for vector data).
    QRect cropRect() const { return m_cropRect; }

private:
    bool m_vector = false;
    bool m_isolated = false;
    QPicture m_picture;
    QPixmap m_crop;
    QRect m_cropRect;
    qreal m_dpr = 1.0;
};

// The smallest rectangle holding every pixel of `image` with non-zero alpha
// (empty when there is none).
QRect opaqueBounds(const QImage& image);

}  // namespace tessary
