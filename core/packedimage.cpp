#include "core/packedimage.h"

#include "core/workthreads.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <functional>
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
// photo; it is tried once more as predictor residuals (below), which such
// content favours.
constexpr int kTryFilteredPercent = 40;
// Packing runs in the background and leaves cores to the rest of the
// program (at most this many, fewer on a smaller machine); unpacking is
// waited for and takes what there is.
constexpr int kPackThreads = 4;

// Bytes a row's pixels take (without the padding QImage adds at its end).
int rowBytes(const QImage& image) { return int((qint64(image.width()) * image.depth() + 7) / 8); }
int bytesPerPixel(const QImage& image) { return std::max(1, image.depth() / 8); }

// The row predictors of PNG, on bytes: each byte is stored as its difference
// to a guess from the same byte of the pixel to its left (a), above (b) and
// above left (c), none of them across the band's edge (they count as 0).
enum class Filter : uchar { Zero, Left, Up, Average, Paeth };
constexpr int kFilters = 5;

inline int paeth(int a, int b, int c)
{
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc)
        return a;
    return pb <= pc ? b : c;
}

template <Filter F>
inline int predict(int a, int b, int c)
{
    if constexpr (F == Filter::Left)
        return a;
    else if constexpr (F == Filter::Up)
        return b;
    else if constexpr (F == Filter::Average)
        return (a + b) >> 1;
    else if constexpr (F == Filter::Paeth)
        return paeth(a, b, c);
    else
        return 0;
}

template <Filter F>
void filterRowAs(const uchar* cur, const uchar* prev, int length, int bpp, uchar* out)
{
    for (int i = 0; i < std::min(bpp, length); ++i)
        out[i] = uchar(cur[i] - predict<F>(0, prev[i], 0));
    for (int i = bpp; i < length; ++i)
        out[i] = uchar(cur[i] - predict<F>(cur[i - bpp], prev[i], prev[i - bpp]));
}

// In place: `row` holds the residuals and gets the bytes back.
template <Filter F>
void unfilterRowAs(uchar* row, const uchar* prev, int length, int bpp)
{
    for (int i = 0; i < std::min(bpp, length); ++i)
        row[i] = uchar(row[i] + predict<F>(0, prev[i], 0));
    for (int i = bpp; i < length; ++i)
        row[i] = uchar(row[i] + predict<F>(row[i - bpp], prev[i], prev[i - bpp]));
}

void filterRow(Filter f, const uchar* cur, const uchar* prev, int length, int bpp, uchar* out)
{
    switch (f) {
    case Filter::Zero: filterRowAs<Filter::Zero>(cur, prev, length, bpp, out); break;
    case Filter::Left: filterRowAs<Filter::Left>(cur, prev, length, bpp, out); break;
    case Filter::Up: filterRowAs<Filter::Up>(cur, prev, length, bpp, out); break;
    case Filter::Average: filterRowAs<Filter::Average>(cur, prev, length, bpp, out); break;
    case Filter::Paeth: filterRowAs<Filter::Paeth>(cur, prev, length, bpp, out); break;
    }
}

void unfilterRow(Filter f, uchar* row, const uchar* prev, int length, int bpp)
{
    switch (f) {
    case Filter::Zero: break;
    case Filter::Left: unfilterRowAs<Filter::Left>(row, prev, length, bpp); break;
    case Filter::Up: unfilterRowAs<Filter::Up>(row, prev, length, bpp); break;
    case Filter::Average: unfilterRowAs<Filter::Average>(row, prev, length, bpp); break;
    case Filter::Paeth: unfilterRowAs<Filter::Paeth>(row, prev, length, bpp); break;
    }
}

// PNG's choice of predictor for a row: the one whose residuals lie closest
// to zero, as signed bytes.
long residualCost(const uchar* r, int length)
{
    long sum = 0;
    for (int i = 0; i < length; ++i)
        sum += r[i] < 128 ? r[i] : 256 - r[i];
    return sum;
}

QByteArray finishDeflate(z_stream& zs, QByteArray& out, bool ok)
{
    const uLong written = zs.total_out;
    deflateEnd(&zs);
    if (!ok)
        return {};
    out.resize(qsizetype(written));
    out.squeeze();  // a band is held for as long as the image sleeps
    return out;
}

// The band's rows as they are.
QByteArray deflatePlain(const uchar* first, qsizetype stride, int rows, int length)
{
    z_stream zs{};
    if (deflateInit(&zs, kLevel) != Z_OK)
        return {};
    QByteArray out(qsizetype(deflateBound(&zs, uLong(length) * uLong(rows))), Qt::Uninitialized);
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = uInt(out.size());
    bool ok = true;
    for (int r = 0; r < rows && ok; ++r) {
        zs.next_in = const_cast<Bytef*>(first + stride * r);
        zs.avail_in = uInt(length);
        const bool last = r + 1 == rows;
        const int rc = deflate(&zs, last ? Z_FINISH : Z_NO_FLUSH);
        ok = last ? rc == Z_STREAM_END : rc == Z_OK && zs.avail_in == 0;
    }
    return finishDeflate(zs, out, ok);
}

QByteArray deflateBuffer(const std::vector<uchar>& buffer, int strategy)
{
    z_stream zs{};
    if (deflateInit2(&zs, kLevel, Z_DEFLATED, MAX_WBITS, 8, strategy) != Z_OK)
        return {};
    QByteArray out(qsizetype(deflateBound(&zs, uLong(buffer.size()))), Qt::Uninitialized);
    zs.next_in = const_cast<Bytef*>(buffer.data());
    zs.avail_in = uInt(buffer.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = uInt(out.size());
    return finishDeflate(zs, out, deflate(&zs, Z_FINISH) == Z_STREAM_END);
}

// Where the residuals of pixel byte k of row r sit in a band's buffer after
// the rows' predictor bytes: row by row as in the picture, or in byte planes
// (byte 0 of every pixel of the band, then byte 1, ...).
struct ResidualLayout {
    int rows, length, bpp;
    bool planes;
    qsizetype at(int r, int x, int k) const
    {
        const int pixels = length / bpp;
        return rows + (planes ? qsizetype(pixels) * rows * k + qsizetype(pixels) * r + x
                              : qsizetype(length) * r + qsizetype(x) * bpp + k);
    }
};

// The band as residuals of the best predictor per row, each row's predictor
// in one byte first. Two layouts are tried and the smaller kept: byte
// planes, where each channel's residuals and the runs of an unused alpha
// channel sit together and, being noise without repeats, are coded run by
// run (Z_RLE), which shrinks photographs most; and rows as in the picture,
// searched for repeats, which keeps what the channels have in common.
QByteArray deflateFiltered(const uchar* first, qsizetype stride, int rows, int length, int bpp, bool* planes)
{
    const int pixels = length / bpp;
    std::vector<uchar> rowFirst(size_t(rows) + size_t(length) * size_t(rows));
    std::vector<uchar> zero(size_t(length), 0);
    std::vector<uchar> trial(size_t(length), 0);
    for (int r = 0; r < rows; ++r) {
        const uchar* cur = first + stride * r;
        const uchar* prev = r ? cur - stride : zero.data();
        uchar* best = rowFirst.data() + rows + qsizetype(length) * r;
        long bestCost = -1;
        for (int f = 0; f < kFilters; ++f) {
            filterRow(Filter(f), cur, prev, length, bpp, trial.data());
            const long cost = residualCost(trial.data(), length);
            if (bestCost < 0 || cost < bestCost) {
                bestCost = cost;
                rowFirst[size_t(r)] = uchar(f);
                std::copy(trial.begin(), trial.end(), best);
            }
        }
    }
    std::vector<uchar> planar(rowFirst.size());
    std::copy(rowFirst.begin(), rowFirst.begin() + rows, planar.begin());
    const ResidualLayout byRows{rows, length, bpp, false};
    const ResidualLayout byPlanes{rows, length, bpp, true};
    for (int r = 0; r < rows; ++r) {
        for (int x = 0; x < pixels; ++x) {
            for (int k = 0; k < bpp; ++k)
                planar[size_t(byPlanes.at(r, x, k))] = rowFirst[size_t(byRows.at(r, x, k))];
        }
    }
    QByteArray inPlanes = deflateBuffer(planar, Z_RLE);
    planar = {};
    QByteArray inRows = deflateBuffer(rowFirst, Z_DEFAULT_STRATEGY);
    *planes = !inPlanes.isEmpty() && (inRows.isEmpty() || inPlanes.size() <= inRows.size());
    return *planes ? inPlanes : inRows;
}

// Inflates exactly `length` bytes into each of the given stretches, and
// checks that the stream ends right after.
bool inflateExactly(const QByteArray& data, const std::function<uchar*(int)>& stretch, int count, int length)
{
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK)
        return false;
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    zs.avail_in = uInt(data.size());
    int rc = Z_OK;
    bool ok = true;
    for (int i = 0; i < count && ok; ++i) {
        zs.next_out = stretch(i);
        zs.avail_out = uInt(length);
        rc = inflate(&zs, Z_SYNC_FLUSH);
        ok = zs.avail_out == 0 && (rc == Z_OK || (rc == Z_STREAM_END && i + 1 == count));
    }
    if (ok && rc != Z_STREAM_END) {
        // The last stretch filled the output just before the stream's end.
        uchar spare = 0;
        zs.next_out = &spare;
        zs.avail_out = 1;
        ok = inflate(&zs, Z_FINISH) == Z_STREAM_END && zs.avail_out == 1;
    }
    inflateEnd(&zs);
    return ok;
}

bool inflatePlain(const QByteArray& data, uchar* first, qsizetype stride, int rows, int length)
{
    return inflateExactly(data, [&](int r) { return first + stride * r; }, rows, length);
}

bool inflateFiltered(const QByteArray& data, uchar* first, qsizetype stride, int rows, int length, int bpp,
                     bool planes)
{
    std::vector<uchar> buffer(size_t(rows) + size_t(length) * size_t(rows));
    if (!inflateExactly(data, [&](int) { return buffer.data(); }, 1, int(buffer.size())))
        return false;
    const int pixels = length / bpp;
    const ResidualLayout layout{rows, length, bpp, planes};
    std::vector<uchar> zero(size_t(length), 0);
    for (int r = 0; r < rows; ++r) {
        const uchar f = buffer[size_t(r)];
        if (f >= kFilters)
            return false;
        uchar* row = first + stride * r;
        if (planes) {
            for (int x = 0; x < pixels; ++x) {
                for (int k = 0; k < bpp; ++k)
                    row[x * bpp + k] = buffer[size_t(layout.at(r, x, k))];
            }
        } else {
            std::copy_n(buffer.data() + layout.at(r, 0, 0), length, row);
        }
        unfilterRow(Filter(f), row, r ? row - stride : zero.data(), length, bpp);
    }
    return true;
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
        band.data = deflatePlain(first, stride, band.rows, length);
        if (!band.data.isEmpty() && band.data.size() * 100 > qsizetype(length) * band.rows * kTryFilteredPercent) {
            bool planes = false;
            QByteArray filtered = deflateFiltered(first, stride, band.rows, length, bpp, &planes);
            if (!filtered.isEmpty() && filtered.size() < band.data.size()) {
                band.data = std::move(filtered);
                band.coding = planes ? Coding::ResidualPlanes : Coding::ResidualRows;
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
        uchar* first = bits + stride * band.firstRow;
        if (band.coding == Coding::Plain ? !inflatePlain(band.data, first, stride, band.rows, length)
                                         : !inflateFiltered(band.data, first, stride, band.rows, length, bpp,
                                                            band.coding == Coding::ResidualPlanes))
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
