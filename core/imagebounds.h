#pragma once

// How large a picture the program decodes, from any source (a file the user
// names, a file in a folder, a history entry, the clipboard, an animation),
// and the one check against those bounds that every decode goes through
// before a single pixel is decoded. A picture's header tells its size and,
// for an animation, its frames; a small file can declare an enormous picture
// (55 bytes of BMP that claim 15000 × 15000), and decoding it would cost
// gigabytes for nothing. Past the bounds it is refused with a sentence that
// says why.
//
// The decodes built on the check are here too: previews and thumbnails read
// at their shown size (memory as large as what is shown, not as the
// picture), and the clipboard's picture read from its bytes. Safe on any
// thread unless said otherwise.

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

class QImageReader;
class QThreadPool;

namespace tessary {

// The largest still picture: 256 megapixels, 1 GiB at four bytes a pixel
// (a scroll capture of 1920 × 130000 fits).
inline constexpr qint64 kMaxImagePixels = qint64(256) * 1024 * 1024;
// An animation composes every frame on a canvas of its full size and shows
// it: 32 megapixels a frame (8K) and 50,000 frames at most.
inline constexpr qint64 kMaxAnimationPixels = qint64(32) * 1024 * 1024;
inline constexpr int kMaxAnimationFrames = 50000;

namespace imagebounds {

// Qt's own limit on one decode's memory, in MiB, from the largest picture:
// a decode without a size in its header is held by it. Set once at start
// (applyDecoderLimit), before any picture is read.
inline constexpr int kDecoderLimitMb = int(kMaxImagePixels * 4 / (1024 * 1024));
void applyDecoderLimit();

// The most pixels one byte of a file of this format can describe, for the
// formats where that is known (BMP with its run-length and skip codes,
// PNG's deflate at one bit a pixel, the text formats); 0 when unknown.
qint64 maxPixelsPerByte(const QByteArray& format);

// Why the reader's picture must not be decoded; empty when it may. Reads the
// header only (and, for a picture of several frames, counts them).
// `sourceBytes` is the size of the file or data, -1 when unknown.
QString problem(QImageReader& reader, qint64 sourceBytes);

}  // namespace imagebounds

// A preview of a file: only a regular file (checked without blocking), only
// within the bounds, decoded at most as large as `box` (fitted, or covering
// it with KeepAspectRatioByExpanding), upright by its orientation tag. PNG
// and JPEG decode straight to that size; palette and one-bit pictures are
// scaled from their own pixels, never widened to true colour first. A null
// image on failure, with the reason in `why`.
QImage readPreview(const QString& path, const QSize& box, Qt::AspectRatioMode mode = Qt::KeepAspectRatio,
                   QString* why = nullptr);

// The threads every preview is decoded on (the editor's strip, the history
// page, the Start page): four at a time across the program, so their
// memory together stays within a few pictures' worth, and none of the
// global pool, whose threads Qt's painting waits on. Nothing ever waits for
// it to finish: a window that goes drops what it asked for.
QThreadPool* previewPool();

// A picture from bytes of a known or guessed format, within the bounds.
QImage readImageBytes(const QByteArray& bytes, const QByteArray& format = {}, QString* why = nullptr,
                      bool* refused = nullptr);

// The picture on the clipboard, read from the bytes it offers and checked
// before decoding. False without a picture; `refusal` then holds the reason
// when there was one that could not be taken (too large, incomplete,
// unreadable), and stays empty when there was none. GUI thread only.
bool readClipboardImage(QImage* image, QString* refusal = nullptr);

}  // namespace tessary
