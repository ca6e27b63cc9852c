#pragma once

// Export styling of a capture: rounded corners, a border and a soft drop
// shadow, applied to the composed image as its last step. A pure function of
// image and options, so the overlay, tests and benchmarks share it.

#include <QColor>
#include <QPixmap>
#include <QRect>
#include <QSize>

namespace tessary {

struct BeautifyOptions {
    bool rounded = false;
    bool border = false;
    bool shadow = false;
    int radiusPercent = 8;              // of the shorter side
    QColor borderColor{0xE6, 0xE6, 0xE6};
    int borderWidth = 3;                // logical pixels
    int shadowStrength = 55;            // 0 draws no shadow
};

namespace beautify {

// Corner radius for a size: percent of the shorter side, at least 2 and at
// most half that side; 0 for an empty size.
int radiusPx(int radiusPercent, const QSize& size);

// The stacked shadow of an image of `devicePixels`: blur g (the padding on
// every side of the canvas), spread m (the number of layers) and the alpha of
// one layer. All zero when the options draw no shadow.
struct ShadowGeometry {
    int blur = 0;
    int spread = 0;
    int alpha = 0;
};
ShadowGeometry shadowGeometry(const BeautifyOptions& options, const QSize& devicePixels);

}  // namespace beautify

// The styled image: the input unchanged when every switch is off or it is
// null; otherwise device pixels throughout, the device pixel ratio kept.
QPixmap applyBeautify(const QPixmap& image, const BeautifyOptions& options);

}  // namespace tessary
