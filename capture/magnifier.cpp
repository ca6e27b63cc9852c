/*
 * Places and paints a block made of an enlarged patch of the backdrop and a text panel, and reads
 * single colours from the same backdrop. The caller gets a position from topLeft and passes it to
 * draw, which takes the colour from colorAt and its text from formatColor in the current notation.
 * Painting does not record the covered area; the caller does that through setShown. The image
 * converted for colour picks is kept between calls, even const ones, until the backdrop changes.
 */
#include "capture/magnifier.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace tessary {

namespace {

constexpr int kSide = Magnifier::kSize.width();  // the zoom square
constexpr int kSpan = 13;  // backdrop pixels across the zoom

// Null and hidden widgets never block. The geometry is relative to the widget's parent, so r must
// be in those same coordinates.
bool blocks(const QWidget* w, const QRect& r)
{
    return w && w->isVisible() && w->geometry().intersects(r);
}

}  // namespace

QString Magnifier::formatColor(const QColor& c, ColorFormat f)
{
    switch (f) {
    case ColorFormat::Rgb: return QStringLiteral("rgb(%1, %2, %3)").arg(c.red()).arg(c.green()).arg(c.blue());
    case ColorFormat::Hsl: {
        // Qt reports hue -1 for greys, which becomes 0: rgb 128, 128, 128 reads hsl(0, 0%, 50%).
        const int hue = std::max(0, c.hslHue());
        const long s = std::lround(c.hslSaturationF() * 100);
        const long l = std::lround(c.lightnessF() * 100);
        return QStringLiteral("hsl(%1, %2%, %3%)").arg(hue).arg(s).arg(l);
    }
    case ColorFormat::Hex: break;
    }
    // Each channel is padded to two digits, so 255, 59, 48 gives #FF3B30 and a 0 gives 00.
    return QStringLiteral("#%1%2%3")
        .arg(c.red(), 2, 16, QLatin1Char('0'))
        .arg(c.green(), 2, 16, QLatin1Char('0'))
        .arg(c.blue(), 2, 16, QLatin1Char('0'))
        .toUpper();
}

QColor Magnifier::colorAt(const QPixmap& backdrop, const QPoint& p) const
{
    // One converted image per backdrop, not one per pick.
    if (backdrop.isNull() || p.x() < 0 || p.y() < 0)
        return Qt::black;
    // The cache key changes with the pixmap's contents, so a new backdrop is converted once and
    // later picks reuse the image.
    if (m_image.isNull() || m_imageKey != backdrop.cacheKey()) {
        m_image = backdrop.toImage();
        m_imageKey = backdrop.cacheKey();
    }
    if (m_image.isNull() || !m_image.rect().contains(p))
        return Qt::black;
    return m_image.pixelColor(p);
}

QPoint Magnifier::topLeft(const QPoint& pointer, const QSize& area, const QList<const QWidget*>& obstacles)
{
    const int x = pointer.x();
    const int y = pointer.y();
    // Below right, below left, above right, above left, each 16 px off the pointer; 144 is 16 plus
    // the width and 228 is 16 plus the height. In a 1920 by 1080 area a pointer at 1900, 1060 gets
    // the last one, at 1756, 832.
    const QPoint candidates[] = {{x + 16, y + 16}, {x - 144, y + 16}, {x + 16, y - 228}, {x - 144, y - 228}};
    for (const QPoint& c : candidates) {
        const QRect block(c, kSize);
        if (block.left() < 0 || block.top() < 0 || block.right() > area.width() - 1
            || block.bottom() > area.height() - 1)
            continue;
        if (std::any_of(obstacles.begin(), obstacles.end(), [&block](const QWidget* w) { return blocks(w, block); }))
            continue;
        return c;
    }
    // This last resort may cover an obstacle or the pointer. The outer max pins the block to 0
    // when the area is smaller than the block.
    return {std::max(0, std::min(x + 16, area.width() - kSize.width())),
            std::max(0, std::min(y + 16, area.height() - kSize.height()))};
}

QRect Magnifier::rect(const QPoint& topLeft)
{
    // The block and its 2 px rounded outline, antialiased.
    return QRect(topLeft, kSize).adjusted(-2, -2, 2, 2);
}

void Magnifier::draw(QPainter& painter, const QPoint& tl, const QPoint& pointer, const QPixmap& backdrop,
                     const QString& coordinates) const
{
    const int left = tl.x();
    const int top = tl.y();
    const int x = pointer.x();
    const int y = pointer.y();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);

    if (!backdrop.isNull()) {
        // Both corners are inclusive, so this is 13 by 13 pixels with the pointer's pixel in the
        // middle.
        const QRect square(QPoint(x - 6, y - 6), QPoint(x + 6, y + 6));
        const QPixmap zoom = backdrop.copy(square.intersected(backdrop.rect()))
                                 .scaled(kSide, kSide, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        // A nested save, so that the rounded clip ends before the outline and the panel are drawn.
        painter.save();
        QPainterPath clip;
        clip.addRoundedRect(QRectF(left, top, kSide, kSide), 6, 6);
        painter.setClipPath(clip);
        painter.drawPixmap(left, top, zoom);
        painter.setPen(QPen(QColor(255, 255, 255, 28), 1));
        for (int i = 1; i < kSpan; ++i) {
            const int d = int(i * double(kSide) / kSpan);
            painter.drawLine(left + d, top, left + d, top + kSide);
            painter.drawLine(left, top + d, left + kSide, top + d);
        }
        painter.setPen(QPen(QColor(0xFF, 0x3B, 0x30), 1));
        painter.drawLine(left, top + 64, left + kSide, top + 64);
        painter.drawLine(left + 64, top, left + 64, top + kSide);
        painter.setPen(QPen(Qt::white, 1));
        painter.setBrush(Qt::NoBrush);
        const qreal cell = double(kSide) / kSpan;
        // One cell is 128 / 13, about 9.85 px, and the frame starts half a cell before the centre,
        // at about 59.08. That is six whole cells in, so it surrounds the seventh of the thirteen.
        painter.drawRect(QRectF(left + 64 - 64.0 / kSpan, top + 64 - 64.0 / kSpan, cell, cell));
        painter.restore();
        painter.setPen(QPen(Qt::white, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRect(left, top, kSide, kSide), 6, 6);
    }

    // With no backdrop the zoom is skipped, but the panel is still drawn and shows black.
    const QColor c = colorAt(backdrop, pointer);
    const QString colorText = formatColor(c, m_format);
    painter.setBrush(QColor(0, 0, 0, 220));
    painter.setPen(QPen(QColor(255, 255, 255, 50), 1));
    painter.drawRoundedRect(QRect(left, top + 134, kSide, 78), 4, 4);
    QFont font = painter.font();
    font.setPixelSize(10);
    font.setFamily(QStringLiteral("JetBrains Mono"));
    painter.setFont(font);
    painter.setPen(Qt::NoPen);
    painter.setBrush(c);
    painter.drawRect(QRect(QPoint(left + 6, top + 140), QPoint(left + 17, top + 151)));
    painter.setPen(Qt::white);
    painter.drawText(QPoint(left + 24, top + 150), colorText);
    painter.setPen(QColor(0xAA, 0xAA, 0xAA));
    painter.drawText(QPoint(left + 6, top + 166), coordinates);
    painter.setPen(QColor(0x88, 0x88, 0x88));
    // The hints in whatever language, each made smaller until it fits the panel.
    for (const auto& [text, baseline] : {std::pair{tr("Shift 切换格式"), 184}, std::pair{tr("C 复制色值"), 200}}) {
        QFont hint = font;
        // Shrinking goes from 10 px down to 7 and stops there, even if the text is still wider
        // than the 116 px available.
        while (hint.pixelSize() > 7 && QFontMetrics(hint).horizontalAdvance(text) > kSide - 12)
            hint.setPixelSize(hint.pixelSize() - 1);
        painter.setFont(hint);
        painter.drawText(QPoint(left + 6, top + baseline), text);
    }
    painter.restore();
}

}  // namespace tessary
