#include "core/pngwriter.h"

#include "core/workthreads.h"

#include <QIODevice>
#include <QtEndian>

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace tessary::png {

namespace {

// zlib's window: a strip primed with this much of what precedes it
// compresses as if the stream had never been cut.
constexpr int kWindow = 32768;
// Below this many rows per strip the cuts cost more than the threads gain.
constexpr int kMinStripRows = 48;
// Strips per thread at most, so that uneven rows even out across threads.
constexpr int kStripsPerThread = 3;

// The image's rows as PNG wants them before filtering.
struct Source {
    QImage image;      // in a format whose rows are read directly or with toBytes
    int channels = 3;  // 1 grey, 3 RGB, 4 RGBA
    bool fromRgb32 = false;
    int rowBytes() const { return image.width() * channels; }

    void row(int y, uchar* out) const
    {
        const uchar* line = image.constScanLine(y);
        if (!fromRgb32) {
            std::memcpy(out, line, size_t(rowBytes()));
            return;
        }
        const QRgb* px = reinterpret_cast<const QRgb*>(line);
        const int w = image.width();
        for (int x = 0; x < w; ++x) {
            const QRgb p = px[x];
            out[0] = uchar(qRed(p));
            out[1] = uchar(qGreen(p));
            out[2] = uchar(qBlue(p));
            out += 3;
        }
    }
};

Source sourceFor(const QImage& image)
{
    Source s;
    if (image.format() == QImage::Format_Grayscale8) {
        s.image = image;
        s.channels = 1;
    } else if (image.hasAlphaChannel()) {
        s.image = image.convertToFormat(QImage::Format_RGBA8888);
        s.channels = 4;
    } else if (image.format() == QImage::Format_RGB32) {
        s.image = image;
        s.fromRgb32 = true;
    } else {
        s.image = image.convertToFormat(QImage::Format_RGB888);
    }
    return s;
}

inline uchar paeth(int a, int b, int c)
{
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc)
        return uchar(a);
    return uchar(pb <= pc ? b : c);
}

// Magnitude of a filtered byte as a signed value, the usual estimate of how
// well a row will compress.
inline int cost(uchar v) { return v < 128 ? v : 256 - v; }

// Filters one row (`prev` is null for the first row) into out[0..n]: the
// filter type byte, then the bytes.
void filterRow(const uchar* row, const uchar* prev, int n, int bpp, Filter mode, uchar* out, uchar* scratch)
{
    if (mode == Filter::None || (mode == Filter::Up && !prev)) {
        out[0] = 0;
        std::memcpy(out + 1, row, size_t(n));
        return;
    }
    if (mode == Filter::Up) {
        out[0] = 2;
        for (int i = 0; i < n; ++i)
            out[1 + i] = uchar(row[i] - prev[i]);
        return;
    }
    // Adaptive: try each filter into scratch, keep the cheapest.
    static const uchar kZero[8] = {};
    uchar* best = out + 1;
    long bestCost = 0;
    if (mode == Filter::Screen) {
        // Unfiltered, a run of one colour costs deflate next to nothing
        // whatever its value, so only the pixels that break a run count.
        // A row of panels and text stays unfiltered (deflate finds the
        // repeats of its glyphs), a row that is partly a picture gets the
        // filter that suits the picture.
        for (int i = 0; i < n; i += bpp) {
            if (i >= bpp && std::memcmp(row + i, row + i - bpp, size_t(bpp)) == 0)
                continue;
            for (int k = 0; k < bpp; ++k)
                bestCost += cost(row[i + k]);
        }
    } else {
        for (int i = 0; i < n; ++i)
            bestCost += cost(row[i]);
    }
    std::memcpy(best, row, size_t(n));
    out[0] = 0;
    if (bestCost == 0)
        return;  // no filter does better than nothing to do
    const auto consider = [&](uchar type, long c) {
        if (c < bestCost) {
            bestCost = c;
            out[0] = type;
            std::memcpy(best, scratch, size_t(n));
        }
    };
    {  // Sub
        long c = 0;
        for (int i = 0; i < n; ++i) {
            const uchar v = uchar(row[i] - (i >= bpp ? row[i - bpp] : 0));
            scratch[i] = v;
            c += cost(v);
        }
        consider(1, c);
    }
    const uchar* up = prev ? prev : nullptr;
    if (up) {
        long c = 0;
        for (int i = 0; i < n; ++i) {
            const uchar v = uchar(row[i] - up[i]);
            scratch[i] = v;
            c += cost(v);
        }
        consider(2, c);
    }
    // A row of panels and text that neither neighbour filter beats stays
    // unfiltered: the costlier filters are tried for pictures only.
    if (mode == Filter::Screen && out[0] == 0)
        return;
    {  // Average
        long c = 0;
        for (int i = 0; i < n; ++i) {
            const int a = i >= bpp ? row[i - bpp] : 0;
            const int b = up ? up[i] : 0;
            const uchar v = uchar(row[i] - ((a + b) >> 1));
            scratch[i] = v;
            c += cost(v);
        }
        consider(3, c);
    }
    {  // Paeth
        const uchar* u = up ? up : kZero;
        const bool hasUp = up != nullptr;
        long c = 0;
        for (int i = 0; i < n; ++i) {
            const int a = i >= bpp ? row[i - bpp] : 0;
            const int b = hasUp ? u[i] : 0;
            const int cc = (hasUp && i >= bpp) ? u[i - bpp] : 0;
            const uchar v = uchar(row[i] - paeth(a, b, cc));
            scratch[i] = v;
            c += cost(v);
        }
        consider(4, c);
    }
}

struct Strip {
    int first = 0;  // first row
    int count = 0;  // rows
    QByteArray deflated;
    uLong adler = 1;
    qint64 rawBytes = 0;
    bool ok = false;
};

// Filters rows [from, to) into `out`, each row 1 + rowBytes long.
void filterRows(const Source& src, int from, int to, Filter mode, std::vector<uchar>* out)
{
    const int n = src.rowBytes();
    const int bpp = src.channels;
    out->resize(size_t(to - from) * size_t(n + 1));
    std::vector<uchar> prev(static_cast<size_t>(n)), cur(static_cast<size_t>(n)), scratch(static_cast<size_t>(n));
    if (from > 0)
        src.row(from - 1, prev.data());
    for (int y = from; y < to; ++y) {
        src.row(y, cur.data());
        filterRow(cur.data(), y > 0 ? prev.data() : nullptr, n, bpp, mode,
                  out->data() + size_t(y - from) * size_t(n + 1), scratch.data());
        std::swap(prev, cur);
    }
}

void deflateStrip(const Source& src, const Options& o, bool last, Strip* strip)
{
    const int n = src.rowBytes() + 1;
    std::vector<uchar> raw;
    filterRows(src, strip->first, strip->first + strip->count, o.filter, &raw);
    strip->rawBytes = qint64(raw.size());
    strip->adler = adler32(1, raw.data(), uInt(raw.size()));

    z_stream zs{};
    if (deflateInit2(&zs, o.level, Z_DEFLATED, -15, 8, o.strategy) != Z_OK)
        return;
    if (strip->first > 0) {
        // The end of the previous strip's filtered rows, as its own
        // compressor saw them.
        const int rows = std::min(strip->first, (kWindow + n - 1) / n);
        std::vector<uchar> before;
        filterRows(src, strip->first - rows, strip->first, o.filter, &before);
        const size_t take = std::min(before.size(), size_t(kWindow));
        deflateSetDictionary(&zs, before.data() + before.size() - take, uInt(take));
    }
    strip->deflated.resize(qsizetype(deflateBound(&zs, uLong(raw.size())) + 16));
    zs.next_in = raw.data();
    zs.avail_in = uInt(raw.size());
    zs.next_out = reinterpret_cast<Bytef*>(strip->deflated.data());
    zs.avail_out = uInt(strip->deflated.size());
    const int rc = deflate(&zs, last ? Z_FINISH : Z_SYNC_FLUSH);
    strip->ok = last ? rc == Z_STREAM_END : rc == Z_OK && zs.avail_in == 0;
    strip->deflated.resize(qsizetype(zs.total_out));
    deflateEnd(&zs);
}

void appendChunk(QByteArray* out, const char type[4], const QByteArray& data)
{
    uchar len[4];
    qToBigEndian<quint32>(quint32(data.size()), len);
    out->append(reinterpret_cast<const char*>(len), 4);
    const qsizetype start = out->size();
    out->append(type, 4);
    out->append(data);
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(out->constData() + start), uInt(out->size() - start));
    uchar c[4];
    qToBigEndian<quint32>(quint32(crc), c);
    out->append(reinterpret_cast<const char*>(c), 4);
}

QByteArray be32(quint32 v)
{
    uchar b[4];
    qToBigEndian<quint32>(v, b);
    return QByteArray(reinterpret_cast<const char*>(b), 4);
}

}  // namespace

QByteArray encode(const QImage& image, const Options& options)
{
    if (image.isNull())
        return {};
    Options o = options;
    o.level = std::clamp(o.level, 1, 9);
    const Source src = sourceFor(image);
    const int h = src.image.height();

    int threads = o.threads > 0 ? o.threads : workThreads();
    threads = std::clamp(std::min(threads, h / kMinStripRows), 1, 64);
    // Rows of text take deflate many times longer than flat panels, so a
    // screen cut into one strip per thread leaves most threads waiting for
    // the one that got the terminal. More strips than threads, taken in
    // turn, even that out (each cut costs a few bytes of block header).
    const int count = threads == 1 ? 1 : std::clamp(h / kMinStripRows, threads, threads * kStripsPerThread);
    std::vector<Strip> strips(static_cast<size_t>(count));
    for (int s = 0; s < count; ++s) {
        strips[size_t(s)].first = int(qint64(s) * h / count);
        strips[size_t(s)].count = int(qint64(s + 1) * h / count) - strips[size_t(s)].first;
    }
    forEachOnThreads(count, threads, [&](int s) { deflateStrip(src, o, s == count - 1, &strips[size_t(s)]); });

    QByteArray idat;
    qsizetype total = 6;
    for (const Strip& s : strips) {
        if (!s.ok)
            return {};
        total += s.deflated.size();
    }
    idat.reserve(total);
    // zlib header: deflate with a 32 KiB window, the level's class, and
    // the check bits that make the pair a multiple of 31.
    const int levelClass = o.level <= 1 ? 0 : o.level <= 5 ? 1 : o.level == 6 ? 2 : 3;
    const int cmf = 0x78;
    int flg = levelClass << 6;
    flg += 31 - ((cmf * 256 + flg) % 31);
    idat.append(char(cmf));
    idat.append(char(flg));
    uLong adler = 1;
    for (const Strip& s : strips) {
        idat.append(s.deflated);
        adler = adler32_combine(adler, s.adler, z_off_t(s.rawBytes));
    }
    idat.append(be32(quint32(adler)));

    QByteArray out;
    out.reserve(idat.size() + 128);
    out.append("\x89PNG\r\n\x1a\n", 8);
    QByteArray ihdr = be32(quint32(src.image.width())) + be32(quint32(h));
    const char colourType = src.channels == 1 ? 0 : src.channels == 3 ? 2 : 6;
    ihdr.append(char(8));  // bits per channel
    ihdr.append(colourType);
    ihdr.append(char(0));  // deflate
    ihdr.append(char(0));  // adaptive filtering
    ihdr.append(char(0));  // no interlace
    appendChunk(&out, "IHDR", ihdr);
    if (image.dotsPerMeterX() > 0 && image.dotsPerMeterY() > 0) {
        QByteArray phys = be32(quint32(image.dotsPerMeterX())) + be32(quint32(image.dotsPerMeterY()));
        phys.append(char(1));  // per metre
        appendChunk(&out, "pHYs", phys);
    }
    appendChunk(&out, "IDAT", idat);
    appendChunk(&out, "IEND", QByteArray());
    return out;
}

bool write(QIODevice* device, const QImage& image, const Options& options, QString* error)
{
    const QByteArray bytes = encode(image, options);
    if (bytes.isEmpty()) {
        if (error)
            *error = image.isNull() ? QStringLiteral("empty image") : QStringLiteral("PNG encoding failed");
        return false;
    }
    if (device->write(bytes) != bytes.size()) {
        if (error)
            *error = device->errorString();
        return false;
    }
    return true;
}

}  // namespace tessary::png
