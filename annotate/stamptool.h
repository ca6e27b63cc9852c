#pragma once

#include "annotate/tool.h"

namespace tessary {

// Stamps the glyph of the "stampGlyph" property with its ink centred on the click.
class StampTool : public Tool {
    Q_OBJECT
public:
    explicit StampTool(QObject* parent = nullptr);

    QString id() const override;
    void drawStart(const QPoint& point, QPainter& painter) override;
    void drawMove(const QPoint& point, QPainter& painter) override;
    void drawEnd(const QPoint& point, QPainter& painter) override;
    bool isOneShot() const override;
};

}  // namespace tessary
