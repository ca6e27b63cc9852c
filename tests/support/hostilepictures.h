#pragma once

// Small files that declare enormous pictures, for the tests of the picture
// bounds: each is a few bytes to a few hundred kilobytes on disk, and would
// cost gigabytes if it were decoded as it declares.

#include <QByteArray>
#include <QSize>

namespace tessary::test {

// A BMP that declares `size` in 24-bit colour and holds one byte of pixels
// (55 bytes in all).
QByteArray bmpDeclaring(const QSize& size);

// A PNG whose header declares `size` (8-bit RGB); its data is a few bytes.
QByteArray pngDeclaring(const QSize& size);

// A PNG of a few pixels that ends inside a text chunk declaring 1.75 GiB
// (some hundred bytes): a decoder sets aside what a chunk declares before
// it reads it. The chunk comes after the pixels, or, `beforePixels`, right
// after the header, where reading the picture's size already meets it.
QByteArray pngCutInsideAHugeChunk(bool beforePixels = false);

// A GIF on a canvas of `canvas` with `frames` frames of one pixel each
// (23 bytes a frame): 16000 × 16000 with 20,000 frames is 460 KB.
QByteArray gifDeclaring(const QSize& canvas, int frames);

// A real picture of `size`, one colour, as PNG with a colour table: an
// 8-bit palette picture of 15000 × 15000 is about 220 KB.
QByteArray palettePng(const QSize& size);

}  // namespace tessary::test
