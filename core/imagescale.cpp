/*
 * Picks between two ways to shrink an image by the pixel format the reader reports: scale after a
 * whole decode, or let the reader scale while decoding.
 */
#include "core/imagescale.h"

#include <QImageReader>

namespace tessary {

QImage readImageScaled(QImageReader& reader, const QSize& target)
{
    if (target.isEmpty())
        return reader.read();
    switch (reader.imageFormat()) {
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
    case QImage::Format_Indexed8: {
        QImage whole = reader.read();
        if (whole.isNull())
            return whole;
        whole = whole.convertToFormat(whole.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                              : QImage::Format_RGB32);
        // Fitted again to the decoded size, so a 100 × 50 picture with target 40 × 40 gives 40 ×
        // 20.
        return whole.scaled(whole.size().scaled(target, Qt::KeepAspectRatio), Qt::IgnoreAspectRatio,
                            Qt::SmoothTransformation);
    }
    default: break;
    }
    reader.setScaledSize(target);
    return reader.read();
}

}  // namespace tessary
