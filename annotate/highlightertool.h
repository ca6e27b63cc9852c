#pragma once

#include "annotate/tool.h"

#include <QPainterPath>

namespace tessary {

class HighlighterTool : public Tool {
    Q_OBJECT
public:
    explicit HighlighterTool(QObject* parent = nullptr);

    QString id() const override;
    void drawStart(const QPoint& point, QPainter& painter) override;
    void drawMove(const QPoint& point, QPainter& painter) override;
    void drawEnd(const QPoint& point, QPainter& painter) override;
    int effectiveWidth() const override;

private:
    void paintPath(QPainter& painter) const;

    QPainterPath m_path;
};

}  // namespace tessary
