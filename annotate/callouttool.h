#pragma once

#include "annotate/tool.h"

namespace tessary {

// Stands for callouts, boxed texts with a leader arrow to a target. Callouts
// are kept as editable items by their users, who paint them with renderCallout;
// the tool's own gesture paints nothing.
class CalloutTool : public Tool {
    Q_OBJECT
public:
    explicit CalloutTool(QObject* parent = nullptr);

    QString id() const override;
    void drawStart(const QPoint& point, QPainter& painter) override;
    void drawMove(const QPoint& point, QPainter& painter) override;
    void drawEnd(const QPoint& point, QPainter& painter) override;
    bool isOneShot() const override;

    // Paints one callout. `sizingText`, when not empty, is measured instead of
    // `text` to size the box (an editor covering the callout keeps its size).
    static void renderCallout(QPainter& painter, const QPoint& boxTopLeft, const QPoint& target,
                              const QString& text, bool numbered, int number, int fontPx,
                              int weightStep, const QColor& color, const QString& sizingText);
};

}  // namespace tessary
