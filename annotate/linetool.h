/*
 * Declares a line tool that handles the start, move and end of a drag itself and holds one point
 * as its state.
 */
#pragma once

#include "annotate/tool.h"

namespace tessary {

class LineTool : public Tool {
    Q_OBJECT
public:
    explicit LineTool(QObject* parent = nullptr);

    QString id() const override;
    void drawStart(const QPoint& point, QPainter& painter) override;
    void drawMove(const QPoint& point, QPainter& painter) override;
    void drawEnd(const QPoint& point, QPainter& painter) override;

private:
    QPoint m_start;
};

}  // namespace tessary
