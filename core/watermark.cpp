/*
 * Draws one line of outlined text onto a copy of an image, at one of nine anchors, and maps those
 * anchors to and from text keys. The caller's image stays unchanged, and with nothing to draw a
 * plain copy comes back. Font size, margin and position are in logical units, which the painter
 * scales by the image's device pixel ratio.
 */
#include "core/watermark.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace tessary {

namespace {

struct AnchorKey {
    WatermarkAnchor anchor;
    const char* key;
};

// Serves both directions; an anchor without a row here would turn into "BottomRight" as a key.
constexpr AnchorKey kAnchorKeys[] = {
    {WatermarkAnchor::TopLeft, "TopLeft"},
    {WatermarkAnchor::TopCenter, "TopCenter"},
    {WatermarkAnchor::TopRight, "TopRight"},
    {WatermarkAnchor::MiddleLeft, "MiddleLeft"},
    {WatermarkAnchor::Center, "Center"},
    {WatermarkAnchor::MiddleRight, "MiddleRight"},
    {WatermarkAnchor::BottomLeft, "BottomLeft"},
    {WatermarkAnchor::BottomCenter, "BottomCenter"},
    {WatermarkAnchor::BottomRight, "BottomRight"},
};

constexpr qreal kOutlineWidth = 2.0;
constexpr qreal kOutlineAlphaFactor = 0.55;

}  // namespace

QString watermarkAnchorToKey(WatermarkAnchor anchor)
{
    for (const AnchorKey& a : kAnchorKeys) {
        if (a.anchor == anchor)
            return QLatin1String(a.key);
    }
    return QStringLiteral("BottomRight");
}

WatermarkAnchor watermarkAnchorFromKey(const QString& key)
{
    for (const AnchorKey& a : kAnchorKeys) {
        if (key.compare(QLatin1String(a.key), Qt::CaseInsensitive) == 0)
            return a.anchor;
    }
    return WatermarkAnchor::BottomRight;
}

QImage applyWatermark(const QImage& image, const WatermarkConfig& config)
{
    if (!config.enabled || image.isNull())
        return image.copy();
    const QString text = config.text.trimmed();
    if (text.isEmpty())
        return image.copy();

    // Painting needs a format QPainter can draw on, which indexed images are not.
    QImage out = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    out.setDevicePixelRatio(image.devicePixelRatio());

    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);

    QFont font = QGuiApplication::font();
    // Qt accepts only pixel sizes above zero.
    font.setPixelSize(std::max(1, config.fontPx));
    const QRectF box = QFontMetricsF(font).boundingRect(text);
    const qreal bx = box.left();
    const qreal by = box.top();
    const qreal bw = box.width();
    const qreal bh = box.height();

    // An image 2000 pixels wide at ratio 2 gives w = 1000; text 200 wide with margin 10 at the
    // right then starts at 790.
    const qreal r = out.devicePixelRatio() > 0 ? out.devicePixelRatio() : 1.0;
    const qreal w = out.width() / r;
    const qreal h = out.height() / r;
    const qreal m = config.margin;

    qreal x = m;
    qreal y = m;
    switch (config.anchor) {
    case WatermarkAnchor::TopLeft: x = m; y = m; break;
    case WatermarkAnchor::TopCenter: x = (w - bw) / 2; y = m; break;
    case WatermarkAnchor::TopRight: x = w - bw - m; y = m; break;
    case WatermarkAnchor::MiddleLeft: x = m; y = (h - bh) / 2; break;
    case WatermarkAnchor::Center: x = (w - bw) / 2; y = (h - bh) / 2; break;
    case WatermarkAnchor::MiddleRight: x = w - bw - m; y = (h - bh) / 2; break;
    case WatermarkAnchor::BottomLeft: x = m; y = h - bh - m; break;
    case WatermarkAnchor::BottomCenter: x = (w - bw) / 2; y = h - bh - m; break;
    case WatermarkAnchor::BottomRight: x = w - bw - m; y = h - bh - m; break;
    }
    // Text wider than the image keeps its start visible: 100 - 150 - 10 = -60 becomes 0.
    x = std::max<qreal>(0, x);
    y = std::max<qreal>(0, y);

    QColor fill = config.color;
    // Replaces any alpha the configured colour had; an opacity of 50 gives 0.5.
    fill.setAlphaF(float(std::clamp(config.opacity, 0, 100) / 100.0));

    QPainterPath path;
    // addText wants the baseline origin, not the box corner. With by = -20 and y = 10 the baseline
    // lands at 30, so the box top is at 10.
    path.addText(QPointF(x - bx, y - by), font, text);

    QColor edge(0, 0, 0);
    // The outline fades with the fill: 0.55 x 0.5 = 0.275.
    edge.setAlphaF(float(kOutlineAlphaFactor * fill.alphaF()));
    QPen pen(edge, kOutlineWidth, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);

    // The fill comes second because the outline straddles the glyph edge, and its inner half would
    // otherwise lie over the letters.
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawPath(path);
    p.end();
    return out;
}

}  // namespace tessary
