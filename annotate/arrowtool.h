#pragma once

#include "annotate/tool.h"

namespace tessary {

class ArrowTool : public Tool {
    Q_OBJECT
public:
    explicit ArrowTool(QObject* parent = nullptr);

    QString id() const override;
    void drawStart(const QPoint& point, QPainter& painter) override;
    void drawMove(const QPoint& point, QPainter& painter) override;
    void drawEnd(const QPoint& point, QPainter& painter) override;
    // Paints the arrow from the stored start point to the point.
    void draw(const QPoint& point, QPainter& painter);

private:
    QPoint m_start;
};

}  // namespace tessary
