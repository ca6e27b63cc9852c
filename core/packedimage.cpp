#include "core/packedimage.h"

#include "core/workthreads.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <vector>

namespace tessary {

namespace {

// zlib's fastest level: screen pictures are mostly runs and repeats, which
// higher levels shrink little further at several times the cost.
constexpr int kLevel = 1;
// About this many bytes of rows per band: enough bands that a 4K picture
// keeps every core busy, each large enough for deflate to find its repeats.
constexpr qsizetype kBandBytes = 512 * 1024;
// A band that deflates to more than this share of its bytes looks like a
// photo; it is tried once more with every byte stored as its difference to
// the same byte of the pixel on its left, which such content favours.
constexpr int kTryDeltaPercent = 40;
// Packing runs in the background and leaves cores to the rest of the
// program (at most this many, fewer on a smaller machine); unpacking is
// waited for and takes what there is.
constexpr int kPackThreads = 4;

// Bytes a row's pixels take (without the padding QImage adds at its end).
int rowBytes(const QImage& image) { return int((qint64(image.width()) * image.depth() + 7) / 8); }
int bytesPerPixel(const QImage& image) { return std::max(1, image.depth() / 8); }

QByteArray deflateRows(const uchar* first, qsizetype stride, int rows, int length, int bpp, bool leftDelta)
{
    z_stream zs{};
    if (deflateInit(&zs, kLevel) != Z_OK)
        return {};
    QByteArray out(qsizetype(deflateBound(&zs, uLong(length) * uLong(rows))), Qt::Uninitialized);
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = uInt(out.size());
    std::vector<uchar> line(leftDelta ? size_t(length) : 0);
    bool ok = true;
    for (int r = 0; r < rows && ok; ++r) {
        const uchar* src = first + stride * r;
        if (leftDelta) {
            std::copy(src, src + std::min(bpp, length), line.begin());
            for (int i = bpp; i < length; ++i)
                line[size_t(i)] = uchar(src[i] - src[i - bpp]);
            src = line.data();
        }
        zs.next_in = const_cast<Bytef*>(src);
        zs.avail_in = uInt(length);
        const bool last = r + 1 == rows;
        const int rc = deflate(&zs, last ? Z_FINISH : Z_NO_FLUSH);
        ok = last ? rc == Z_STREAM_END : rc == Z_OK && zs.avail_in == 0;
    }
    const uLong written = zs.total_out;
    deflateEnd(&zs);
    if (!ok)
        return {};
    out.resize(qsizetype(written));
    out.squeeze();  // a band is held for as long as the image sleeps
    return out;
}

bool inflateRows(const QByteArray& data, uchar* first, qsizetype stride, int rows, int length, int bpp,
                 bool leftDelta)
{
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK)
        return false;
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    zs.avail_in = uInt(data.size());
    int rc = Z_OK;
    bool ok = true;
    for (int r = 0; r < rows && ok; ++r) {
        uchar* line = first + stride * r;
        zs.next_out = line;
        zs.avail_out = uInt(length);
        rc = inflate(&zs, Z_SYNC_FLUSH);
        ok = zs.avail_out == 0 && (rc == Z_OK || (rc == Z_STREAM_END && r + 1 == rows));
        if (ok && leftDelta) {
            for (int i = bpp; i < length; ++i)
                line[i] = uchar(line[i] + line[i - bpp]);
        }
    }
    if (ok && rc != Z_STREAM_END) {
        // The last row filled the output just before the stream's end.
        uchar spare = 0;
        zs.next_out = &spare;
        zs.avail_out = 1;
        ok = inflate(&zs, Z_FINISH) == Z_STREAM_END && zs.avail_out == 1;
    }
    inflateEnd(&zs);
    return ok;
}

}  // namespace

PackedImage PackedImage::pack(const QImage& image)
{
    if (image.isNull())
        return {};
    const int length = rowBytes(image);
    const int bpp = bytesPerPixel(image);
    const qsizetype stride = image.bytesPerLine();
    const uchar* bits = image.constBits();
    const int h = image.height();
    const int rowsPerBand = int(std::clamp<qsizetype>(kBandBytes / std::max(1, length), 1, h));

    PackedImage p;
    p.m_bands.resize((h + rowsPerBand - 1) / rowsPerBand);
    Band* bands = p.m_bands.data();  // detached once, before the threads
    std::atomic<bool> ok{true};
    forEachOnThreads(int(p.m_bands.size()), workThreads(kPackThreads), [&](int i) {
        Band& band = bands[i];
        band.firstRow = i * rowsPerBand;
        band.rows = std::min(rowsPerBand, h - band.firstRow);
        const uchar* first = bits + stride * band.firstRow;
        band.data = deflateRows(first, stride, band.rows, length, bpp, false);
        if (!band.data.isEmpty() && band.data.size() * 100 > qsizetype(length) * band.rows * kTryDeltaPercent) {
            QByteArray delta = deflateRows(first, stride, band.rows, length, bpp, true);
            if (!delta.isEmpty() && delta.size() < band.data.size()) {
                band.data = std::move(delta);
                band.leftDelta = true;
            }
        }
        if (band.data.isEmpty())
            ok = false;
    });
    if (!ok)
        return {};
    p.m_size = image.size();
    p.m_format = image.format();
    p.m_devicePixelRatio = image.devicePixelRatio();
    p.m_colorSpace = image.colorSpace();
    p.m_colorTable = image.colorTable();
    p.m_dotsPerMeterX = image.dotsPerMeterX();
    p.m_dotsPerMeterY = image.dotsPerMeterY();
    p.m_offset = image.offset();
    for (const QString& key : image.textKeys())
        p.m_text.insert(key, image.text(key));
    return p;
}

qsizetype PackedImage::packedBytes() const
{
    qsizetype total = 0;
    for (const Band& band : m_bands)
        total += band.data.size();
    return total;
}

QImage PackedImage::unpack() const
{
    if (isNull())
        return {};
    QImage image(m_size, m_format);
    if (image.isNull())
        return {};  // no memory for it
    const int length = rowBytes(image);
    const int bpp = bytesPerPixel(image);
    const qsizetype stride = image.bytesPerLine();
    // Taken once here: bits() detaches, which is not for several threads.
    uchar* bits = image.bits();
    std::atomic<bool> ok{true};
    forEachOnThreads(int(m_bands.size()), workThreads(), [&](int i) {
        const Band& band = m_bands.at(i);
        if (!inflateRows(band.data, bits + stride * band.firstRow, stride, band.rows, length, bpp, band.leftDelta))
            ok = false;
    });
    if (!ok)
        return {};
    image.setColorTable(m_colorTable);
    image.setDevicePixelRatio(m_devicePixelRatio);
    image.setColorSpace(m_colorSpace);
    image.setDotsPerMeterX(m_dotsPerMeterX);
    image.setDotsPerMeterY(m_dotsPerMeterY);
    image.setOffset(m_offset);
    for (auto it = m_text.cbegin(); it != m_text.cend(); ++it)
        image.setText(it.key(), it.value());
    return image;
}

}  // namespace tessary
