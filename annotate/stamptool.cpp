/*
 * Draws a single glyph at the moment of the press. All the work is in drawStart, which reads the
 * glyph afresh each time; moving and releasing add nothing.
 */
#include "annotate/stamptool.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace tessary {

namespace {
const QString kDefaultGlyph = QStringLiteral("✓");
}

StampTool::StampTool(QObject* parent) : Tool(parent)
{
    setProperty("stampGlyph", kDefaultGlyph);
    m_color = QColor(0xFF, 0x3B, 0x30);
    m_width = 3;
}

QString StampTool::id() const
{
    return QStringLiteral("stamp");
}


bool StampTool::isOneShot() const
{
    return true;
}

void StampTool::drawStart(const QPoint& point, QPainter& painter)
{
    QString glyph = property("stampGlyph").toString();
    if (glyph.isEmpty())
        glyph = kDefaultGlyph;
    QFont font = painter.font();
    // The size follows the stroke width but never drops under 16: width 3 gives 24 pixels, width 1
    // gives 16.
    font.setPixelSize(std::max(8 * m_width, 16));
    font.setWeight(QFont::Bold);
    font.setFamily(QStringLiteral("Segoe UI Emoji"));

    painter.save();
    painter.setFont(font);
    // Monochrome glyphs take the pen; colour emoji keep their own colours.
    painter.setPen(m_color);
    const QRect ink = QFontMetrics(font).tightBoundingRect(glyph);
    // The ink rectangle is relative to the text's baseline origin, so subtracting its centre puts
    // the middle of the ink on the point.
    painter.drawText(point - ink.center(), glyph);
    painter.restore();
}

void StampTool::drawMove(const QPoint&, QPainter&) {}

void StampTool::drawEnd(const QPoint&, QPainter&) {}

}  // namespace tessary
