/*
 * Keeps a finished stroke in one of two forms and paints it back. Recording runs the caller's
 * drawing code against a picture, while cropping cuts a layer down to the bounds found by
 * opaqueBounds. A flag set at creation says which form is held, and painting, the emptiness test
 * and the size count all branch on it. Cropped pixels also carry their offset and pixel ratio,
 * which painting needs to put them back in place.
 */
#include "annotate/strokedata.h"

#include <QImage>
#include <QPainter>

namespace tessary {

StrokeData StrokeData::record(const std::function<void(QPainter&)>& paint, bool isolated)
{
    StrokeData data;
    data.m_vector = true;
    data.m_isolated = isolated;
    QPainter painter(&data.m_picture);
    painter.setRenderHint(QPainter::Antialiasing, true);
    paint(painter);
    // Ended before the return so the picture is complete and no painter is still active on it.
    painter.end();
    return data;
}

StrokeData StrokeData::crop(const QPixmap& layer)
{
    StrokeData data;
    if (layer.isNull())
        return data;
    const QImage image = layer.toImage();
    const QRect bounds = opaqueBounds(image);
    // A layer with nothing visible on it yields an empty stroke, just as a null layer does.
    if (bounds.isEmpty())
        return data;
    data.m_dpr = layer.devicePixelRatio();
    data.m_cropRect = bounds;
    data.m_crop = QPixmap::fromImage(image.copy(bounds));
    data.m_crop.setDevicePixelRatio(data.m_dpr);
    return data;
}

bool StrokeData::isEmpty() const
{
    return m_vector ? m_picture.isNull() : m_crop.isNull();
}

void StrokeData::paint(QPainter& painter) const
{
    if (m_vector) {
        if (m_picture.isNull())
            return;
        QPaintDevice* device = painter.device();
        // When the target is itself a picture, the commands are passed on as vector data, even for
        // an isolated stroke.
        if (!m_isolated || !device || device->devType() == QInternal::Picture) {
            painter.drawPicture(0, 0, m_picture);
            return;
        }
        const qreal dpr = device->devicePixelRatioF();
        const int type = device->devType();
        // Pixmaps and images report their size in pixels, widgets in logical units.
        const QSize pixels = (type == QInternal::Pixmap || type == QInternal::Image)
                                 ? QSize(device->width(), device->height())
                                 : QSize(device->width(), device->height()) * dpr;
        // Sized in device pixels: an 800 by 600 widget at ratio 2 needs a 1600 by 1200 layer.
        QPixmap layer(pixels);
        layer.setDevicePixelRatio(dpr);
        layer.fill(Qt::transparent);
        {
            QPainter own(&layer);
            own.setRenderHint(QPainter::Antialiasing, true);
            // The target's transform is applied here, while the stroke is drawn on the layer. It
            // is reset on the target below, or it would count twice.
            own.setTransform(painter.worldTransform());
            own.drawPicture(0, 0, m_picture);
        }
        painter.save();
        painter.resetTransform();
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.drawPixmap(0, 0, layer);
        painter.restore();
        return;
    }
    // The crop offset is in device pixels, but the painter works in logical units: at ratio 2, an
    // offset of (100, 40) is painted at (50, 20).
    if (!m_crop.isNull())
        painter.drawPixmap(QPointF(m_cropRect.topLeft()) / m_dpr, m_crop);
}

qint64 StrokeData::byteSize() const
{
    if (m_vector)
        return m_picture.size();
    // A 200 by 50 crop at 32 bits per pixel counts as 40000 bytes.
    return m_crop.isNull() ? 0 : qint64(m_crop.width()) * m_crop.height() * (m_crop.depth() / 8);
}

QRect opaqueBounds(const QImage& source)
{
    if (source.isNull())
        return {};
    const QImage image = (source.format() == QImage::Format_ARGB32_Premultiplied
                          || source.format() == QImage::Format_ARGB32)
                             ? source
                             : source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    int top = -1;
    int bottom = -1;
    // The left edge starts past the last column and the right edge before the first, so the first
    // visible row replaces both.
    int left = image.width();
    int right = -1;
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        int first = -1;
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(row[x])) {
                first = x;
                break;
            }
        }
        if (first < 0)
            continue;
        int last = first;
        // Scans back from the right only as far as the first hit, so pixels between the two ends
        // are not read. If nothing else is found, one pixel is both ends.
        for (int x = image.width() - 1; x > first; --x) {
            if (qAlpha(row[x])) {
                last = x;
                break;
            }
        }
        if (top < 0)
            top = y;
        bottom = y;
        left = std::min(left, first);
        right = std::max(right, last);
    }
    if (top < 0)
        return {};
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

}  // namespace tessary
