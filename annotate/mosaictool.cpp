/*
 * Covers parts of the source with coarse blocks, either along a brush stroke or over one connected
 * patch of colour. The press prepares both results: a pixelated copy of the source and, from it,
 * the fill for the pressed spot. Later moves only collect points and choose which of the two to
 * draw, so drawStart has to run before the other draw calls. The fill is shown until the pointer
 * has moved far enough, after which the stroke replaces it.
 */
#include "annotate/mosaictool.h"

#include "annotate/copystroke.h"

#include <QPainter>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace tessary {

MosaicTool::MosaicTool(QObject* parent) : Tool(parent)
{
    m_color = QColor(0xFF, 0x3B, 0x30);
    m_width = 3;
}

QString MosaicTool::id() const
{
    return QStringLiteral("mosaic");
}


// Each side is worked out alone: 100 by 20 pixels gives 8 by 1 cells, since 100 / 12 is 8 and 20
// is under 24.
QSize MosaicTool::reducedSize(const QSize& sourceSize)
{
    // A side under 24 pixels gives a single cell, as does anything under 12.
    auto side = [](int px) { return px < 24 ? 1 : std::max(px / 12, 1); };
    return {side(sourceSize.width()), side(sourceSize.height())};
}

QPixmap MosaicTool::makePixelated(const QPixmap& source)
{
    if (source.isNull())
        return {};
    const QSize cells = reducedSize(source.size());
    // Fast scaling does not blend pixels, so each cell takes the colour of one source pixel and
    // enlarging it keeps hard block edges.
    const QPixmap small = source.scaled(cells, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    return small.scaled(source.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

void MosaicTool::updateDragged(const QPoint& point)
{
    // The flag is only ever set here, so returning to the press point does not bring the fill
    // back. An offset of (3, 2) adds up to 5 and is still a click; (3, 3) is a drag.
    if (std::abs(point.x() - m_press.x()) + std::abs(point.y() - m_press.y()) > 5)
        m_dragged = true;
}

void MosaicTool::drawStart(const QPoint& point, QPainter& painter)
{
    m_pixelated = makePixelated(m_source);
    m_points.clear();
    m_points.append(point);
    m_press = point;
    m_dragged = false;
    // Must follow the makePixelated call, because the fill is cut out of m_pixelated.
    m_magicFill = computeMagicFill(point);
    if (!m_magicFill.isNull())
        painter.drawPixmap(0, 0, m_magicFill);
    else
        detail::paintCopyStroke(painter, m_pixelated, m_points, m_width);
}

void MosaicTool::drawMove(const QPoint& point, QPainter& painter)
{
    // Points are kept even before the drag threshold is passed, so the stroke still begins at the
    // press.
    m_points.append(point);
    updateDragged(point);
    if (m_dragged)
        detail::paintCopyStroke(painter, m_pixelated, m_points, m_width);
    else if (!m_magicFill.isNull())
        painter.drawPixmap(0, 0, m_magicFill);
}

void MosaicTool::drawEnd(const QPoint& point, QPainter& painter)
{
    m_points.append(point);
    updateDragged(point);
    if (!m_dragged && !m_magicFill.isNull())
        painter.drawPixmap(0, 0, m_magicFill);
    else
        detail::paintCopyStroke(painter, m_pixelated, m_points, m_width);
}

QPixmap MosaicTool::computeMagicFill(const QPoint& point) const
{
    if (m_pixelated.isNull() || m_source.isNull())
        return {};
    const QImage source = m_source.toImage().convertToFormat(QImage::Format_ARGB32);
    QImage pixelated = m_pixelated.toImage().convertToFormat(QImage::Format_ARGB32);
    if (source.isNull() || pixelated.isNull())
        return {};

    // Widening to qint64 keeps the product from overflowing, and the clamp moves a point outside
    // the picture to its nearest edge pixel.
    const int x = std::clamp(int(qint64(source.width()) * point.x() / std::max(m_source.width(), 1)), 0,
                             source.width() - 1);
    const int y = std::clamp(int(qint64(source.height()) * point.y() / std::max(m_source.height(), 1)),
                             0, source.height() - 1);
    const QVariant prop = property("magicTolerance");
    const int tolerance = prop.isValid() ? prop.toInt() : kDefaultTolerance;

    QImage mask = floodMask(source, x, y, tolerance);
    if (mask.isNull())
        return {};
    if (mask.size() != pixelated.size())
        mask = mask.scaled(pixelated.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);

    for (int row = 0; row < pixelated.height(); ++row) {
        auto* out = reinterpret_cast<QRgb*>(pixelated.scanLine(row));
        const auto* m = reinterpret_cast<const QRgb*>(mask.constScanLine(row));
        for (int col = 0; col < pixelated.width(); ++col) {
            // Pixels outside the mask become fully transparent, so drawing the fill leaves what
            // lies there unchanged.
            if (qAlpha(m[col]) == 0)
                out[col] = 0;
        }
    }
    QPixmap fill = QPixmap::fromImage(pixelated);
    fill.setDevicePixelRatio(m_pixelated.devicePixelRatio());
    return fill;
}

QImage MosaicTool::floodMask(const QImage& image, int x, int y, int tolerance)
{
    QImage mask(image.size(), QImage::Format_ARGB32);
    mask.fill(Qt::transparent);
    if (x < 0 || y < 0 || x >= image.width() || y >= image.height())
        return mask;
    const QImage src = image.format() == QImage::Format_ARGB32 ? image
                                                               : image.convertToFormat(QImage::Format_ARGB32);
    const int w = src.width();
    const int h = src.height();
    const QRgb seed = reinterpret_cast<const QRgb*>(src.constScanLine(y))[x];
    // Compared with the sum of three channel differences: a tolerance of 40 allows 120 in total,
    // even if one channel accounts for all of it. Alpha is not compared.
    const int threshold = 3 * tolerance;

    std::vector<quint8> visited(size_t(w) * size_t(h), 0);
    std::vector<QPoint> stack;
    stack.reserve(1024);
    stack.push_back({x, y});
    // Pixels are marked when pushed, not when popped, so none is on the stack twice.
    visited[size_t(y) * w + x] = 1;

    // Distance is to the seed's colour, not the neighbour's, so a soft
    // gradient does not leak the fill across the whole picture.
    auto near = [&](int px, int py) {
        const QRgb c = reinterpret_cast<const QRgb*>(src.constScanLine(py))[px];
        return std::abs(qRed(c) - qRed(seed)) + std::abs(qGreen(c) - qGreen(seed))
                   + std::abs(qBlue(c) - qBlue(seed))
               <= threshold;
    };
    int filled = 0;
    // On reaching the limit the loop stops and returns the part filled so far; pixels still on the
    // stack stay transparent.
    while (!stack.empty() && filled < kFloodLimit) {
        const QPoint p = stack.back();
        stack.pop_back();
        ++filled;
        reinterpret_cast<QRgb*>(mask.scanLine(p.y()))[p.x()] = 0xFFFFFFFFu;
        const QPoint neighbours[4] = {{p.x() + 1, p.y()}, {p.x() - 1, p.y()}, {p.x(), p.y() + 1},
                                      {p.x(), p.y() - 1}};
        for (const QPoint& n : neighbours) {
            if (n.x() < 0 || n.y() < 0 || n.x() >= w || n.y() >= h)
                continue;
            quint8& seen = visited[size_t(n.y()) * w + n.x()];
            if (seen || !near(n.x(), n.y()))
                continue;
            seen = 1;
            stack.push_back(n);
        }
    }
    return mask;
}

}  // namespace tessary
