#pragma once

// What the capture overlay's own source files share: a rectangle's area and
// the stroke command that keeps a finished stroke on the part of the frozen
// image it was drawn over.

#include "annotate/commandstack.h"
#include "annotate/strokedata.h"

#include <QPainter>
#include <QPoint>
#include <QRect>
#include <QString>

#include <utility>

namespace tessary::overlay {

inline qint64 area(const QRect& r)
{
    return qint64(r.width()) * r.height();
}

// One finished stroke: its pixels cropped from the stroke layer, and where on
// the overlay the selection stood when it was drawn. Replaying it at that
// anchor keeps it on the part of the frozen image it was drawn over, so a
// mosaic still hides what it hid after the selection moves.
class StrokeCommand : public Command {
public:
    StrokeCommand(StrokeData data, QString toolId, const QPoint& anchor)
        : m_data(std::move(data)), m_toolId(std::move(toolId)), m_anchor(anchor)
    {
    }
    QString id() const override { return m_toolId; }
    void apply(QPainter& painter) const override { m_data.paint(painter); }
    QPoint anchor() const { return m_anchor; }

private:
    StrokeData m_data;
    QString m_toolId;
    QPoint m_anchor;
};

// Paints a command at its anchor into a painter whose origin is `origin` in
// local coordinates.
inline void applyAnchored(const Command& command, QPainter& painter, const QPoint& origin)
{
    QPoint anchor = origin;
    if (auto* stroke = dynamic_cast<const StrokeCommand*>(&command))
        anchor = stroke->anchor();
    painter.save();
    painter.translate(anchor - origin);
    command.apply(painter);
    painter.restore();
}

}  // namespace tessary::overlay
