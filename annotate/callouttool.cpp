/*
 * Paints a callout as a leader arrow, a rounded box over its start and, inside the box, an
 * optional number badge and the text. The box is sized from font metrics and the leader starts at
 * the box's edge, so all measuring comes before the drawing. The gesture handlers are empty; the
 * static renderCallout works from its arguments alone and restores the painter at the end.
 */
#include "annotate/callouttool.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPolygonF>

#include <algorithm>
#include <cmath>

namespace tessary {

CalloutTool::CalloutTool(QObject* parent) : Tool(parent) {}

QString CalloutTool::id() const
{
    return QStringLiteral("callout");
}


bool CalloutTool::isOneShot() const
{
    return true;
}

void CalloutTool::drawStart(const QPoint&, QPainter&) {}

void CalloutTool::drawMove(const QPoint&, QPainter&) {}

void CalloutTool::drawEnd(const QPoint&, QPainter&) {}

void CalloutTool::renderCallout(QPainter& painter, const QPoint& boxTopLeft, const QPoint& target,
                                const QString& text, bool numbered, int number, int fontPx,
                                int weightStep, const QColor& color, const QString& sizingText)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    const int lw = std::max(2, weightStep);

    QString measured = !sizingText.isEmpty() ? sizingText : text;
    // The placeholder is only measured, not drawn; it gives an empty callout a box of sensible
    // width.
    if (measured.isEmpty())
        measured = QStringLiteral("标注");

    QFont font(QStringLiteral("Segoe UI"));
    if (fontPx > 0)
        font.setPixelSize(fontPx);
    font.setWeight(toolFontWeight(weightStep));
    const QFontMetrics metrics(font);
    const int advance = metrics.horizontalAdvance(measured);
    const int lineHeight = metrics.height();

    // Without a badge the text has 10 on each side. With one, the extra 28 is 10 at the left, 7
    // between badge and text and 11 at the right: advance 60 and line height 20 give 80 or 108.
    const int boxW = std::max(advance + (numbered ? lineHeight + 28 : 20), 40);
    const int boxH = std::max(lineHeight + 12, 28);
    const QRect box(boxTopLeft, QSize(boxW, boxH));

    // A target inside the box gets no leader.
    if (!box.contains(target)) {
        const QPointF centre(box.left() + boxW / 2.0, box.top() + boxH / 2.0);
        const QPointF d = QPointF(target) - centre;
        QPointF start = centre;
        if (std::abs(d.x()) > 1e-12 || std::abs(d.y()) > 1e-12) {
            // Shortens the line from centre to target so that it starts on the box's edge. For a
            // 100 x 40 box and a target at offset (200, 40), min(50/200, 20/40) = 0.25 puts the
            // start at offset (50, 10), on the right side. The 1e-4 floor avoids a division by
            // zero for level or upright leaders.
            const double s = std::min((boxW / 2.0) / std::max(std::abs(d.x()), 1e-4),
                                      (boxH / 2.0) / std::max(std::abs(d.y()), 1e-4));
            start = centre + s * d;
        }
        painter.setPen(QPen(QBrush(color), lw, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(color);
        painter.drawLine(QLineF(start, QPointF(target)));

        const double angle = std::atan2(target.y() - start.y(), target.x() - start.x());
        const double length = std::max(3.5 * lw, 9.0);
        const double half = 26.0 * M_PI / 180.0;
        const QPointF tip(target);
        const QPointF a = tip - length * QPointF(std::cos(angle - half), std::sin(angle - half));
        const QPointF b = tip - length * QPointF(std::cos(angle + half), std::sin(angle + half));
        painter.drawPolygon(QPolygonF({tip, a, b}), Qt::OddEvenFill);
    }

    // Painted after the leader, so the box covers the leader's start.
    painter.setPen(QPen(QBrush(color), lw, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter.setBrush(QColor(255, 255, 255, 30));
    painter.drawRoundedRect(QRectF(box), 6, 6);

    int x = box.left() + 10;
    const int h2 = metrics.height();
    const int mid = (box.top() + box.bottom()) / 2;

    if (numbered) {
        const int diameter = h2;
        const QRect square(x, mid - diameter / 2, diameter, diameter);
        const int outline = diameter <= 41 ? 2 : diameter / 14;
        painter.setPen(QPen(QBrush(Qt::white), outline, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        painter.setBrush(color);
        painter.drawEllipse(square);
        QFont badgeFont(QStringLiteral("Segoe UI"));
        badgeFont.setWeight(QFont::Bold);
        // Amounts to a minimum of 10: a diameter of 24 gives 14, while 18 gives 10.
        badgeFont.setPixelSize(7 * diameter > 131 ? 7 * diameter / 12 : 10);
        painter.setFont(badgeFont);
        painter.setPen(Qt::white);
        painter.drawText(square, Qt::AlignCenter, QString::number(number));
        x = x + diameter + 7;
    }

    if (!text.isEmpty()) {
        painter.save();
        painter.setRenderHint(QPainter::TextAntialiasing, true);
        painter.setFont(font);
        painter.setPen(color);
        painter.setBrush(Qt::NoBrush);
        // Drawing at a point places the baseline there, so the ascent is added to the top of the
        // centred line.
        painter.drawText(QPoint(x, mid - h2 / 2 + metrics.ascent()), text);
        painter.restore();
    }
    painter.restore();
}

}  // namespace tessary
