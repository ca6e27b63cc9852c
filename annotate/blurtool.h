#pragma once

#include "annotate/tool.h"

#include <QList>
#include <QPointF>

namespace tessary {

// Paints a blurred copy of the source along the brush stroke.
class BlurTool : public Tool {
    Q_OBJECT
public:
    explicit BlurTool(QObject* parent = nullptr);

    QString id() const override;
    void drawStart(const QPoint& point, QPainter& painter) override;
    void drawMove(const QPoint& point, QPainter& painter) override;
    void drawEnd(const QPoint& point, QPainter& painter) override;

    // The blurred copy of a source: down to an eighth of its width and back.
    static QPixmap makeBlurred(const QPixmap& source);
    // Pixel width of the small intermediate for a source width.
    static int reducedWidth(int sourceWidth);

private:
    QList<QPointF> m_points;
    QPixmap m_blurred;
};

}  // namespace tessary
