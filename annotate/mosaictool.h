#pragma once

#include "annotate/tool.h"

#include <QImage>
#include <QList>
#include <QPointF>
#include <QSize>

namespace tessary {

// Paints a pixelated copy of the source along the brush stroke; a click (or a
// drag within 5 pixels, city-block) fills the connected area of similar colour
// around the clicked pixel instead.
class MosaicTool : public Tool {
    Q_OBJECT
public:
    explicit MosaicTool(QObject* parent = nullptr);

    QString id() const override;
    void drawStart(const QPoint& point, QPainter& painter) override;
    void drawMove(const QPoint& point, QPainter& painter) override;
    void drawEnd(const QPoint& point, QPainter& painter) override;

    QPixmap computeMagicFill(const QPoint& point) const;
    static QImage floodMask(const QImage& image, int x, int y, int tolerance);

    // The pixelated copy of a source: down to a twelfth per side and back.
    static QPixmap makePixelated(const QPixmap& source);
    // Pixel size of the small intermediate (the cell grid) for a source size.
    static QSize reducedSize(const QSize& sourceSize);

    static constexpr int kDefaultTolerance = 40;
    static constexpr int kFloodLimit = 4000000;

private:
    void updateDragged(const QPoint& point);

    QList<QPointF> m_points;
    QPixmap m_pixelated;
    QPoint m_press;
    bool m_dragged = false;
    QPixmap m_magicFill;
};

}  // namespace tessary
