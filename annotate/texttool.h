#pragma once

#include "annotate/tool.h"

namespace tessary {

// Writes the text of the "inlineText" property as one line whose top-left is
// the click; "fontPx", when present, replaces the stored size for good.
class TextTool : public Tool {
    Q_OBJECT
public:
    explicit TextTool(QObject* parent = nullptr);

    QString id() const override;
    void drawStart(const QPoint& point, QPainter& painter) override;
    void drawMove(const QPoint& point, QPainter& painter) override;
    void drawEnd(const QPoint& point, QPainter& painter) override;
    bool isOneShot() const override;

    int fontSize() const { return m_fontSize; }

private:
    int m_fontSize = 18;
};

}  // namespace tessary
