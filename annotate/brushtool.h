/*
 * Declares a path tool that adds only its id and the painting of m_path.
 */
#pragma once

#include "annotate/tool.h"

namespace tessary {

class BrushTool : public PathTool {
    Q_OBJECT
public:
    using PathTool::PathTool;

    QString id() const override;

protected:
    void paintPath(QPainter& painter) const override;
};

}  // namespace tessary
