// Export styling: corners cut by an antialiased rounded fill, the border as a
// stroke inside the edge, and the shadow computed per pixel from its distance
// to the innermost of the stacked rounded layers.
#include "capture/beautify.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <array>
#include <vector>
#include <cmath>

namespace tessary {

namespace beautify {

int radiusPx(int radiusPercent, const QSize& size)
{
    if (size.isEmpty())
        return 0;
    const int s = std::min(size.width(), size.height());
    const int p = radiusPercent * s / 100;
    return std::max(2, std::min(s / 2, p));
}

ShadowGeometry shadowGeometry(const BeautifyOptions& options, const QSize& devicePixels)
{
    ShadowGeometry g;
    const int e = options.shadowStrength;
    if (!options.shadow || e <= 0 || devicePixels.isEmpty())
        return g;
    const int k = e * std::min(devicePixels.width(), devicePixels.height()) / 600;
    if (k > 4) {
        g.blur = k + 12;
        g.spread = g.blur / 2;
    } else {
        g.blur = 16;
        g.spread = 8;
    }
    g.alpha = std::min(12, std::max(3, e / 12));
    return g;
}

}  // namespace beautify

namespace {

// One source-over step of premultiplied black at alpha `a` onto alpha `dst`,
// rounded the way the raster painter rounds.
inline int overBlack(int dst, int a)
{
    const int t = dst * (255 - a);
    return a + ((t + (t >> 8) + 0x80) >> 8);
}

// The stacked layers are concentric rounded rectangles, each one pixel larger
// on every side than the next with a radius one larger: offsets of the
// innermost one. A pixel is covered by every layer whose offset reaches its
// centre, so its alpha follows from its distance to the innermost rectangle
// alone; the outermost reaching layer covers it partly (the antialiased edge).
// This gives the look of painting the layers one over another in one pass.
void paintStackedShadow(QImage& canvas, const QRectF& inner, qreal radius, int layers, int alpha)
{
    std::vector<int> full(size_t(layers) + 1);
    full[0] = 0;
    for (int n = 1; n <= layers; ++n)
        full[size_t(n)] = overBlack(full[size_t(n) - 1], alpha);

    radius = std::min(radius, std::min(inner.width(), inner.height()) / 2);
    const qreal cx = inner.center().x();
    const qreal cy = inner.center().y();
    const qreal bx = inner.width() / 2 - radius;
    const qreal by = inner.height() / 2 - radius;
    const int w = canvas.width();
    const int h = canvas.height();
    std::vector<qreal> qxs(static_cast<size_t>(w));
    for (int x = 0; x < w; ++x)
        qxs[size_t(x)] = std::abs(x + 0.5 - cx) - bx;
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(canvas.scanLine(y));
        const qreal qy = std::abs(y + 0.5 - cy) - by;
        for (int x = 0; x < w; ++x) {
            const qreal qx = qxs[size_t(x)];
            qreal d;
            if (qx > 0 && qy > 0)
                d = std::sqrt(qx * qx + qy * qy) - radius;
            else
                d = std::max(qx, qy) - radius;
            // Layer e (offset e, 0 … layers − 1) covers fully when d ≤ e − 0.5.
            int fullLayers;
            qreal partial = 0;
            if (d <= -0.5) {
                fullLayers = layers;
            } else {
                const int first = int(std::ceil(d + 0.5));
                fullLayers = std::max(0, layers - first);
                const int edge = first - 1;  // the layer whose edge crosses this pixel
                if (edge >= 0 && edge < layers)
                    partial = std::clamp(edge + 0.5 - d, 0.0, 1.0);
            }
            int a = full[size_t(fullLayers)];
            if (partial > 0)
                a = overBlack(a, int(alpha * partial + 0.5));
            line[x] = qRgba(0, 0, 0, a);
        }
    }
}

}  // namespace

QPixmap applyBeautify(const QPixmap& image, const BeautifyOptions& o)
{
    if (image.isNull() || (!o.rounded && !o.border && !o.shadow))
        return image;
    const qreal d = image.devicePixelRatio() > 0 ? image.devicePixelRatio() : 1.0;
    QImage work = image.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    work.setDevicePixelRatio(1.0);
    const int W = work.width();
    const int H = work.height();

    int q = 0;
    if (o.rounded) {
        const int s = std::min(W, H);
        q = std::max(2, std::min(s / 2, o.radiusPercent * s / 100));
        QImage cut(W, H, QImage::Format_ARGB32_Premultiplied);
        cut.fill(Qt::transparent);
        QPainter p(&cut);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(Qt::NoPen);
        p.setBrush(QBrush(work));
        p.drawRoundedRect(QRectF(0, 0, W, H), q, q);
        p.end();
        work = cut;
    }

    if (o.border) {
        const int b = std::max(1, int(std::lround(o.borderWidth * d)));
        QPainter p(&work);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(QPen(o.borderColor, b, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        p.setBrush(Qt::NoBrush);
        const QRectF r(b / 2.0, b / 2.0, W - b, H - b);
        if (q > 0)
            p.drawRoundedRect(r, q, q);
        else
            p.drawRect(r);
    }

    if (o.shadow) {
        const beautify::ShadowGeometry sg = beautify::shadowGeometry(o, QSize(W, H));
        if (sg.blur > 0) {
            const int g = sg.blur;
            const int m = sg.spread;
            QImage canvas(W + 2 * g, H + 2 * g, QImage::Format_ARGB32_Premultiplied);
            // Innermost layer: i = g − 1, at (i, i + 4), size (W + 2, H + 2), radius q + 1.
            const QRectF inner(g - 1, g - 1 + 4, W + 2, H + 2);
            paintStackedShadow(canvas, inner, q + 1, m, sg.alpha);
            QPainter p(&canvas);
            p.drawImage(g, g, work);
            p.end();
            work = canvas;
        }
    }

    QPixmap out = QPixmap::fromImage(work);
    out.setDevicePixelRatio(d);
    return out;
}

}  // namespace tessary
