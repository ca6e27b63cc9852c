#pragma once

#include <QColor>
#include <QImage>
#include <QString>

namespace tessary {

enum class WatermarkAnchor {
    TopLeft = 0,
    TopCenter = 1,
    TopRight = 2,
    MiddleLeft = 3,
    Center = 4,
    MiddleRight = 5,
    BottomLeft = 6,
    BottomCenter = 7,
    BottomRight = 8,
};

struct WatermarkConfig {
    bool enabled = true;
    QString text;                                   // trimmed before use
    WatermarkAnchor anchor = WatermarkAnchor::BottomRight;
    int opacity = 60;                               // percent, clamped to 0..100
    int fontPx = 16;                                // logical pixels, at least 1
    QColor color = QColor(255, 255, 255);           // alpha replaced by opacity
    int margin = 12;                                // logical pixels
};

// The key an anchor is stored under ("BottomRight" for values outside 0..8).
QString watermarkAnchorToKey(WatermarkAnchor anchor);
// The anchor whose key equals the text ignoring case; BottomRight otherwise.
WatermarkAnchor watermarkAnchorFromKey(const QString& key);

// A copy of the image with the text drawn at the anchor (filled, with a
// translucent dark outline). The input image is never changed.
QImage applyWatermark(const QImage& image, const WatermarkConfig& config);

}  // namespace tessary
