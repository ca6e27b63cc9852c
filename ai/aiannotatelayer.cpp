// AI annotation records: palettes, type names and the layer renderer.

#include "ai/aiannotatelayer.h"

#include "annotate/callouttool.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace tessary {

namespace {

// Rounding half away from zero.
int roundAway(double v) { return int(std::lround(v)); }

// Lays an opaque-looking white backing under the bubble, then lets CalloutTool::renderCallout draw
// the bubble, text and leader line on top. The backing is measured here, apart from that call, so
// font size, stroke and corner position must stay the same in both.
void drawCallout(QPainter& p, const AiAnnotateLayer::Annotation& a, const QSize& size,
                 const AiAnnotateLayer::Metrics& m, const AiAnnotateLayer::Palette& pal)
{
    QFont font(QStringLiteral("Segoe UI"));
    font.setPixelSize(m.fontPx);
    // The weight renderCallout gives the same step, so the backing box fits its text.
    font.setWeight(toolFontWeight(m.calloutStroke));
    const QFontMetrics fm(font);
    // The placeholder only sizes the backing; renderCallout receives the label as it is, empty
    // included.
    const QString text = a.label.isEmpty() ? QStringLiteral("标注") : a.label;
    const int bw = std::max(40, fm.horizontalAdvance(text) + 20);
    const int bh = std::max(28, fm.height() + 12);

    // The bubble goes above the box and flips below when it would leave the layer. With a 28 px
    // bubble and a gap of 14, a box top at 30 gives -12, so it moves under the box.
    int top = a.box.top() - bh - m.calloutGap;
    if (top < 0)
        top = a.box.bottom() + m.calloutGap;
    int left = a.box.left();
    if (left + bw > size.width())
        left = size.width() - bw;
    // Clamped last, so a bubble wider than the layer starts at 0 and loses its right end, not the
    // start of its text.
    left = std::max(0, left);
    const QPoint target((a.box.left() + a.box.right()) / 2, (a.box.top() + a.box.bottom()) / 2);

    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 235));
    p.drawRoundedRect(QRectF(left, top, bw, bh), m.radius, m.radius);
    CalloutTool::renderCallout(p, QPoint(left, top), target, a.label, false, 0, m.fontPx, m.calloutStroke,
                               pal.primary, QString());
}

// Strokes one rounded rectangle three times over (dark halo, tint, coloured outline), so the order
// decides what stays visible, then adds the label pill.
void drawBox(QPainter& p, const AiAnnotateLayer::Annotation& a, const QSize& size,
             const AiAnnotateLayer::Metrics& m, const AiAnnotateLayer::Palette& pal)
{
    const QRect& b = a.box;
    // The half pixel puts the path on the centres of the edge pixels: a 100x50 box at (10,20)
    // becomes 99x49 at (10.5,20.5).
    const QRectF r(b.left() + 0.5, b.top() + 0.5, b.width() - 1, b.height() - 1);

    p.setBrush(Qt::NoBrush);
    // The outline later covers the middle of this wider stroke. At scale 1 it is 4.5 wide under
    // 2.5, leaving 1 px of dark rim on each side.
    p.setPen(QPen(QColor(0, 0, 0, 110), m.stroke + m.halo, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
    p.drawRoundedRect(r, m.radius, m.radius);

    QColor tint = pal.primary;
    tint.setAlpha(28);
    p.setPen(Qt::NoPen);
    p.setBrush(tint);
    p.drawRoundedRect(r, m.radius, m.radius);

    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(pal.primary, m.stroke, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
    p.drawRoundedRect(r, m.radius, m.radius);

    if (a.label.isEmpty())
        return;
    QFont font = p.font();
    font.setPixelSize(m.fontPx);
    font.setWeight(QFont::Bold);
    p.setFont(font);
    const QFontMetrics fm(font);
    const double pw = fm.horizontalAdvance(a.label) + 2 * m.padX;
    const double ph = fm.height() + 2 * m.padY;
    // Without room above, the pill moves inside the box under its top edge. At scale 1 with a 25
    // px pill, a box top at 20 gives 20.5 - 25 - 2 = -6.5, so the pill starts at 22.5.
    double top = r.top() - ph - m.halo;
    if (top < 0)
        top = r.top() + m.halo;
    double left = r.left();
    if (left + pw > size.width())
        left = size.width() - pw;
    left = std::max(0.0, left);
    const QRectF pill(left, top, pw, ph);
    const double pr = std::max(3.0, 0.7 * m.radius);

    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 70));
    // Drop shadow, shifted down by one scale unit; it has to be painted before the pill that
    // covers it.
    p.drawRoundedRect(pill.translated(0, m.s), pr, pr);
    p.setBrush(pal.dark);
    p.drawRoundedRect(pill, pr, pr);
    p.setPen(pal.labelText);
    p.drawText(pill, Qt::AlignCenter, a.label);
}

}  // namespace

AiAnnotateLayer::Palette AiAnnotateLayer::paletteFor(Type type)
{
    const QColor white(255, 255, 255);
    switch (type) {
    case Type::Error: return {QColor(0xE8, 0x1C, 0x1C), QColor(0xC4, 0x14, 0x14), white};
    case Type::Action: return {QColor(0x00, 0x78, 0xD4), QColor(0x00, 0x5A, 0x9E), white};
    case Type::Input: return {QColor(0x88, 0x47, 0xE5), QColor(0x6B, 0x35, 0xB8), white};
    case Type::Info: return {QColor(0x2B, 0xA8, 0x5C), QColor(0x1F, 0x80, 0x44), white};
    // Highlight shares the final return, which also serves a value outside the enum.
    case Type::Highlight: break;
    }
    return {QColor(0xFF, 0x8C, 0x1A), QColor(0xC4, 0x68, 0x10), white};
}

AiAnnotateLayer::Type AiAnnotateLayer::typeFromString(const QString& text)
{
    const QString t = text.trimmed().toLower();
    if (t == QLatin1String("error"))
        return Type::Error;
    if (t == QLatin1String("action"))
        return Type::Action;
    if (t == QLatin1String("input"))
        return Type::Input;
    if (t == QLatin1String("info"))
        return Type::Info;
    return Type::Highlight;
}

AiAnnotateLayer::Metrics AiAnnotateLayer::metricsFor(const QSize& size)
{
    Metrics m;
    // Scales with the shorter side and never below 1, so small images keep readable text. For
    // 2560x1440 the scale is 2: font 26, stroke 5, radius 12.
    m.s = std::max(1.0, std::min(size.width(), size.height()) / 720.0);
    m.fontPx = roundAway(13 * m.s);
    m.stroke = 2.5 * m.s;
    m.halo = 2 * m.s;
    m.radius = 6 * m.s;
    m.padX = roundAway(7 * m.s);
    m.padY = roundAway(4 * m.s);
    m.calloutGap = std::max(10, roundAway(14 * m.s));
    // Whole pixels for the callout painter: at scale 1 the stroke of 2.5 rounds to 3.
    m.calloutStroke = std::max(2, roundAway(m.stroke));
    return m;
}

QPixmap AiAnnotateLayer::renderAnnotationAsLayer(const Annotation& annotation, const QSize& size)
{
    QPixmap layer(size);
    layer.fill(Qt::transparent);
    const QRect& b = annotation.box;
    // An empty size gives a null layer, and a default-constructed QRect has right below left; both
    // return before a painter is opened.
    if (layer.isNull() || b.right() < b.left() || b.bottom() < b.top())
        return layer;
    const Palette pal = paletteFor(annotation.type);
    const Metrics m = metricsFor(size);
    QPainter p(&layer);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    if (annotation.shape == Shape::Callout)
        drawCallout(p, annotation, size, m, pal);
    else
        drawBox(p, annotation, size, m, pal);
    p.end();
    return layer;
}

}  // namespace tessary
