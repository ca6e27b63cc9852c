/*
 * Declares a drag tool that adds only its id and the painting of one drag.
 */
#pragma once

#include "annotate/tool.h"

namespace tessary {

class ArrowTool : public DragTool {
    Q_OBJECT
public:
    using DragTool::DragTool;

    QString id() const override;

protected:
    void drawTo(const QPoint& point, QPainter& painter) override;
};

}  // namespace tessary
