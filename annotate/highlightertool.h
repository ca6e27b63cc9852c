/*
 * Declares a path tool that draws translucent strokes four times as wide as its set width.
 */
#pragma once

#include "annotate/tool.h"

namespace tessary {

class HighlighterTool : public PathTool {
    Q_OBJECT
public:
    explicit HighlighterTool(QObject* parent = nullptr);

    QString id() const override;
    int effectiveWidth() const override;

protected:
    void paintPath(QPainter& painter) const override;
};

}  // namespace tessary
