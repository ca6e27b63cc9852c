#pragma once

// A PNG writer for screen images, faster than Qt's on a large screen: the
// rows are filtered and deflated in horizontal strips on several threads at
// once, and the strips are joined into the one zlib stream that PNG asks for
// (each strip flushed to a byte boundary and primed with the end of the
// strip before it, so the file is as small as one written in one piece).
// Any decoder reads the result; the pixels are exactly the image's.

#include <QByteArray>
#include <QImage>
#include <QString>

class QIODevice;

namespace tessary::png {

enum class Filter {
    None,      // every row unfiltered
    Up,        // every row as its difference to the row above
    Adaptive,  // per row, the filter with the smallest sum of magnitudes
    Screen,    // per row, like adaptive, but an unfiltered row is judged
               // by the pixels that break its runs of one colour only
               // (panels, text, windows stay unfiltered: deflate finds
               // their repeats itself; rows through a picture get the
               // filter that suits the picture)
};

struct Options {
    int level = 6;  // zlib level, 1..9
    Filter filter = Filter::Screen;
    int strategy = 0;  // zlib strategy: Z_DEFAULT_STRATEGY, Z_FILTERED, Z_RLE, …
    int threads = 0;   // 0: as many as the machine has cores, at most 8
};

// The image as PNG bytes: RGB for an opaque image, RGBA for one with an
// alpha channel, grey for a grayscale one. Empty for a null image.
QByteArray encode(const QImage& image, const Options& options = {});

// Encodes and writes the image to the open device in one write.
bool write(QIODevice* device, const QImage& image, const Options& options = {}, QString* error = nullptr);

}  // namespace tessary::png
