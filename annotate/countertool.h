#pragma once

#include "annotate/tool.h"

namespace tessary {

// Places a round numbered badge centred on the click; the number grows with
// every badge and is never given back.
class CounterTool : public Tool {
    Q_OBJECT
public:
    explicit CounterTool(QObject* parent = nullptr);

    QString id() const override;
    void drawStart(const QPoint& point, QPainter& painter) override;
    void drawMove(const QPoint& point, QPainter& painter) override;
    void drawEnd(const QPoint& point, QPainter& painter) override;
    bool isOneShot() const override;

    int nextNumber() const { return m_next; }
    // Badge diameter for a tool width: 8 x max(width, 0) + 22.
    static int badgeDiameter(int width);
    // A badge as the tool and the capture overlay's counters draw it: a disc
    // of `color` ringed in white, the number in white bold at its centre.
    static void paintBadge(QPainter& painter, const QRect& badge, const QColor& color, int number);

private:
    int m_next = 1;
};

}  // namespace tessary
