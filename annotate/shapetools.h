#pragma once

// The shapes drawn whole between where the drag started and the pointer:
// each is its drawing step alone (one file each: recttool.cpp, ellipsetool.cpp,
// arrowtool.cpp, linetool.cpp).

#include "annotate/tool.h"

namespace tessary {

class RectTool : public DragTool {
    Q_OBJECT
public:
    using DragTool::DragTool;

    QString id() const override;

protected:
    void drawTo(const QPoint& point, QPainter& painter) override;
};

class EllipseTool : public DragTool {
    Q_OBJECT
public:
    using DragTool::DragTool;

    QString id() const override;

protected:
    void drawTo(const QPoint& point, QPainter& painter) override;
};

// A line with a filled head at the pointer's end.
class ArrowTool : public DragTool {
    Q_OBJECT
public:
    using DragTool::DragTool;

    QString id() const override;

protected:
    void drawTo(const QPoint& point, QPainter& painter) override;
};

class LineTool : public DragTool {
    Q_OBJECT
public:
    using DragTool::DragTool;

    QString id() const override;

protected:
    void drawTo(const QPoint& point, QPainter& painter) override;
};

}  // namespace tessary
