// Capture overlay: the magnifier that follows the pointer, the colour under
// it and its three notations.
#include "capture/captureoverlay.h"

#include "capture/floatingtoolbar.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace tessary {

namespace {

constexpr int kMagnifierSide = 128;
constexpr int kMagnifierHeight = 212;  // zoom square, 6 px gap, 78 px panel
constexpr int kMagnifierSpan = 13;     // backdrop pixels across the zoom

bool blocks(const QWidget* w, const QRect& r)
{
    return w && w->isVisible() && w->geometry().intersects(r);
}

}  // namespace

bool CaptureOverlay::magnifierActive() const
{
    if (!m_mouseInside)
        return false;
    if (m_state == DragMode::Drawing || m_state == DragMode::Moving || m_state == DragMode::Resizing)
        return false;
    if (m_state != DragMode::Selecting && !m_selection.isNull() && m_selection.contains(m_cursorPos))
        return !m_toolArmed;
    return true;
}

QColor CaptureOverlay::pickColorAt(const QPoint& p) const
{
    // One converted image per backdrop, not one per pick; it goes with the
    // overlay.
    if (m_backdrop.isNull() || p.x() < 0 || p.y() < 0 || p.x() > width() - 1 || p.y() > height() - 1)
        return Qt::black;
    if (m_backdropImage.isNull() || m_backdropImageKey != m_backdrop.cacheKey()) {
        m_backdropImage = m_backdrop.toImage();
        m_backdropImageKey = m_backdrop.cacheKey();
    }
    if (m_backdropImage.isNull() || !m_backdropImage.rect().contains(p))
        return Qt::black;
    return m_backdropImage.pixelColor(p);
}

QString CaptureOverlay::formatColor(const QColor& c, ColorFormat f) const
{
    switch (f) {
    case ColorFormat::Rgb:
        return QStringLiteral("rgb(%1, %2, %3)").arg(c.red()).arg(c.green()).arg(c.blue());
    case ColorFormat::Hsl: {
        const int hue = std::max(0, c.hslHue());
        const long s = std::lround(c.hslSaturationF() * 100);
        const long l = std::lround(c.lightnessF() * 100);
        return QStringLiteral("hsl(%1, %2%, %3%)").arg(hue).arg(s).arg(l);
    }
    case ColorFormat::Hex:
        break;
    }
    return QStringLiteral("#%1%2%3")
        .arg(c.red(), 2, 16, QLatin1Char('0'))
        .arg(c.green(), 2, 16, QLatin1Char('0'))
        .arg(c.blue(), 2, 16, QLatin1Char('0'))
        .toUpper();
}

QPoint CaptureOverlay::magnifierTopLeft() const
{
    const int x = m_magnifierPos.x();
    const int y = m_magnifierPos.y();
    const QPoint candidates[] = {{x + 16, y + 16}, {x - 144, y + 16}, {x + 16, y - 228}, {x - 144, y - 228}};
    for (const QPoint& c : candidates) {
        const QRect block(c, QSize(kMagnifierSide, kMagnifierHeight));
        if (block.left() < 0 || block.top() < 0 || block.right() > width() - 1 || block.bottom() > height() - 1)
            continue;
        if (blocks(m_toolbar, block) || blocks(m_beautifyBar, block))
            continue;
        return c;
    }
    return {std::max(0, std::min(x + 16, width() - kMagnifierSide)),
            std::max(0, std::min(y + 16, height() - kMagnifierHeight))};
}

QRect CaptureOverlay::magnifierRect() const
{
    // The block and its 2 px rounded outline, antialiased.
    return QRect(magnifierTopLeft(), QSize(kMagnifierSide, kMagnifierHeight)).adjusted(-2, -2, 2, 2);
}

void CaptureOverlay::drawMagnifier(QPainter& painter) const
{
    const QPoint tl = magnifierTopLeft();
    const int left = tl.x();
    const int top = tl.y();
    const int x = m_magnifierPos.x();
    const int y = m_magnifierPos.y();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);

    if (!m_backdrop.isNull()) {
        const QRect square(QPoint(x - 6, y - 6), QPoint(x + 6, y + 6));
        const QPixmap zoom = m_backdrop.copy(square.intersected(m_backdrop.rect()))
                                 .scaled(kMagnifierSide, kMagnifierSide, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        painter.save();
        QPainterPath clip;
        clip.addRoundedRect(QRectF(left, top, kMagnifierSide, kMagnifierSide), 6, 6);
        painter.setClipPath(clip);
        painter.drawPixmap(left, top, zoom);
        painter.setPen(QPen(QColor(255, 255, 255, 28), 1));
        for (int i = 1; i < kMagnifierSpan; ++i) {
            const int d = int(i * double(kMagnifierSide) / kMagnifierSpan);
            painter.drawLine(left + d, top, left + d, top + kMagnifierSide);
            painter.drawLine(left, top + d, left + kMagnifierSide, top + d);
        }
        painter.setPen(QPen(QColor(0xFF, 0x3B, 0x30), 1));
        painter.drawLine(left, top + 64, left + kMagnifierSide, top + 64);
        painter.drawLine(left + 64, top, left + 64, top + kMagnifierSide);
        painter.setPen(QPen(Qt::white, 1));
        painter.setBrush(Qt::NoBrush);
        const qreal cell = double(kMagnifierSide) / kMagnifierSpan;
        painter.drawRect(QRectF(left + 64 - 64.0 / kMagnifierSpan, top + 64 - 64.0 / kMagnifierSpan, cell, cell));
        painter.restore();
        painter.setPen(QPen(Qt::white, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRect(left, top, kMagnifierSide, kMagnifierSide), 6, 6);
    }

    const QColor c = pickColorAt(m_magnifierPos);
    const QString colorText = formatColor(c, ColorFormat(m_colorFormat));
    const QString coords = magnifierCoordinates();
    painter.setBrush(QColor(0, 0, 0, 220));
    painter.setPen(QPen(QColor(255, 255, 255, 50), 1));
    painter.drawRoundedRect(QRect(left, top + 134, kMagnifierSide, 78), 4, 4);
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
    painter.drawText(QPoint(left + 6, top + 166), coords);
    painter.setPen(QColor(0x88, 0x88, 0x88));
    // The hints in whatever language, each made smaller until it fits the panel.
    for (const auto& [text, baseline] : {std::pair{tr("Shift 切换格式"), 184}, std::pair{tr("C 复制色值"), 200}}) {
        QFont hint = font;
        while (hint.pixelSize() > 7 && QFontMetrics(hint).horizontalAdvance(text) > kMagnifierSide - 12)
            hint.setPixelSize(hint.pixelSize() - 1);
        painter.setFont(hint);
        painter.drawText(QPoint(left + 6, top + baseline), text);
    }
    painter.restore();
}

QString CaptureOverlay::magnifierCoordinates() const
{
    const QPoint at = m_cursorPos + m_origin;
    return QStringLiteral("x:%1 y:%2").arg(at.x()).arg(at.y());
}

}  // namespace tessary
