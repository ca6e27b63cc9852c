/*
 * Paints a numbered badge when the pointer goes down and then counts up; moves and the end do
 * nothing. paintBadge leaves its pen, brush and font on the painter, so drawStart wraps it in save
 * and restore.
 */
#include "annotate/countertool.h"

#include <QPainter>

#include <algorithm>

namespace tessary {

CounterTool::CounterTool(QObject* parent) : Tool(parent) {}

QString CounterTool::id() const
{
    return QStringLiteral("counter");
}


bool CounterTool::isOneShot() const
{
    return true;
}

int CounterTool::badgeDiameter(int width)
{
    // Width 3 gives 46; zero and negative widths give 22.
    return 8 * std::max(width, 0) + 22;
}

void CounterTool::drawStart(const QPoint& point, QPainter& painter)
{
    const int d = badgeDiameter(m_width);
    const QRect badge(point.x() - d / 2, point.y() - d / 2, d, d);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    paintBadge(painter, badge, m_color, m_next);
    painter.restore();
    ++m_next;
}

void CounterTool::paintBadge(QPainter& painter, const QRect& badge, const QColor& color, int number)
{
    const int d = badge.width();
    // The ring is 2 wide up to a diameter of 41 and then grows: 46 gives 23 / 7 = 3.
    const int outline = d <= 41 ? 2 : (d / 2) / 7;
    painter.setPen(QPen(QBrush(Qt::white), outline, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter.setBrush(color);
    painter.drawEllipse(badge);
    QFont font(QStringLiteral("Segoe UI"));
    // The digits scale with the disc: diameter 46 gives 26 pixels.
    font.setPixelSize(7 * d / 12);
    font.setWeight(QFont::Bold);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(badge, Qt::AlignCenter, QString::number(number));
}

void CounterTool::drawMove(const QPoint&, QPainter&) {}

void CounterTool::drawEnd(const QPoint&, QPainter&) {}

}  // namespace tessary
