#pragma once

// Scaled decoding of image files for thumbnails and previews.

#include <QImage>
#include <QSize>

class QImageReader;

namespace tessary {

// Reads the reader's image scaled smoothly to target (a size the caller has
// fitted to the image's aspect), or whole when target is empty or invalid. Palette and 1-bit images are read
// whole and scaled in true colour: the PNG reader's scaled decode of them
// loses the colour table (a one-colour red PNG comes out as black and white
// noise), and so does scaling them in their own format. Safe on any thread.
QImage readImageScaled(QImageReader& reader, const QSize& target);

}  // namespace tessary
