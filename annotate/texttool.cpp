/*
 * Writes one piece of text on the press, taking its content and size from properties set on the
 * tool; moving and releasing draw nothing.
 */
#include "annotate/texttool.h"

#include <QFontMetrics>
#include <QPainter>

namespace tessary {

TextTool::TextTool(QObject* parent) : Tool(parent) {}

QString TextTool::id() const
{
    return QStringLiteral("text");
}


bool TextTool::isOneShot() const
{
    return true;
}

void TextTool::drawStart(const QPoint& point, QPainter& painter)
{
    const QString text = property("inlineText").toString();
    if (text.isEmpty())
        return;
    const QVariant px = property("fontPx");
    if (px.isValid())
        m_fontSize = px.toInt();

    painter.save();
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    QFont font(QStringLiteral("Segoe UI"));
    // QFont accepts only pixel sizes above zero; otherwise the font keeps its default size.
    if (m_fontSize > 0)
        font.setPixelSize(m_fontSize);
    font.setWeight(toolFontWeight(m_width));
    painter.setFont(font);
    painter.setPen(m_color);
    painter.setBrush(Qt::NoBrush);
    const QFontMetrics metrics(font);
    // drawText places the baseline, so the ascent is added to y: with an ascent of 19, a click at
    // 100 puts the baseline at 119.
    painter.drawText(QPoint(point.x(), point.y() + metrics.ascent()), text);
    painter.restore();
}

void TextTool::drawMove(const QPoint&, QPainter&) {}

void TextTool::drawEnd(const QPoint&, QPainter&) {}

}  // namespace tessary
