// PNG writing of screen images: the program's strip-parallel writer in its
// settings beside Qt's own PNG writer, on the same images in one run. For
// each image it prints the size and the median encoding time of each, and
// the size of the reference file (ImageMagick's `import` of the same screen)
// when one is given, with the ratio to it.
//
//   bench_pngwriter SHOT.png[:REFERENCE.png] ... [--runs N]
//
// Each image is decoded once, then every writer encodes it N times (default
// 9) in turns.

#include "core/pngwriter.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <cstdio>
#include <functional>
#include <vector>

using namespace tessary;

namespace {

// Takes its own copy, so the sort leaves the caller's samples in the order they were measured.
// Nine runs pick index 4, the true middle; an even count picks the upper of the two middle values,
// such as index 2 of four. No samples give 0.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// One entry of the table in main. The std::function hides each entry's options behind the same
// call, so the timing loop treats Qt and every setting alike. The name is only pointed to, not
// copied, so it has to outlive the table, as a string literal does.
struct Writer {
    const char* name;
    std::function<QByteArray(const QImage&)> encode;
};

// Encodes into memory, so no disk time enters the figure. Neither quality nor compression is set
// on the writer, which leaves Qt's own defaults as the yardstick.
QByteArray qtPng(const QImage& image)
{
    // Declared before the buffer that writes into it, because the buffer keeps a pointer to this
    // array and must be destroyed first.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    writer.write(image);
    return bytes;
}

// Pixels only: a file's colour space is no part of what is compared.
bool samePixels(QImage a, QImage b)
{
    // Both sides get the same four bytes per pixel, with alpha out of play, so that rows can be
    // compared as raw memory whatever format the PNG decoder chose.
    a = a.convertToFormat(QImage::Format_RGB32);
    b = b.convertToFormat(QImage::Format_RGB32);
    // Also catches a PNG that could not be decoded: its null image is 0x0 and so counts as
    // different. Past this check the row reads below stay inside both images.
    if (a.size() != b.size())
        return false;
    for (int y = 0; y < a.height(); ++y) {
        // Only the pixels of a row are compared, 15360 bytes for a width of 3840, so the stride of
        // either image doesn't matter.
        if (std::memcmp(a.constScanLine(y), b.constScanLine(y), size_t(a.width()) * 4) != 0)
            return false;
    }
    return true;
}

// Fields of png::Options that are not set here keep their own defaults. The strategy is one of
// zlib's Z_ constants, and entries that pin the thread count pass 1 or 2 in place of the 0.
png::Options opts(int level, png::Filter filter, int strategy = Z_DEFAULT_STRATEGY, int threads = 0)
{
    png::Options o;
    o.level = level;
    o.filter = filter;
    o.strategy = strategy;
    o.threads = threads;
    return o;
}

}  // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    int runs = 9;
    QStringList inputs;
    // The option may stand anywhere among the images, and a later --runs replaces an earlier one.
    // Everything else is kept as an input in the order given.
    while (!args.isEmpty()) {
        const QString a = args.takeFirst();
        if (a == QLatin1String("--runs") && !args.isEmpty())
            runs = args.takeFirst().toInt();
        else
            inputs << a;
    }
    // Qt's writer has to stay first: the results below divide by the median of entry 0. The other
    // entries can be reordered or extended freely, since every per-writer array is sized from this
    // table.
    const std::vector<Writer> writers = {
        {"Qt QImageWriter", qtPng},
        {"ours level 6 screen (the default)", [](const QImage& i) { return png::encode(i); }},
        {"ours level 6 screen, 1 thread",
         [](const QImage& i) { return png::encode(i, opts(6, png::Filter::Screen, Z_DEFAULT_STRATEGY, 1)); }},
        {"ours level 6 adaptive", [](const QImage& i) { return png::encode(i, opts(6, png::Filter::Adaptive)); }},
        {"ours level 4 adaptive", [](const QImage& i) { return png::encode(i, opts(4, png::Filter::Adaptive)); }},
        {"ours level 2 adaptive", [](const QImage& i) { return png::encode(i, opts(2, png::Filter::Adaptive)); }},
        {"ours level 6 up", [](const QImage& i) { return png::encode(i, opts(6, png::Filter::Up)); }},
        {"ours level 6 none", [](const QImage& i) { return png::encode(i, opts(6, png::Filter::None)); }},
        {"ours level 6 adaptive rle",
         [](const QImage& i) { return png::encode(i, opts(6, png::Filter::Adaptive, Z_RLE)); }},
        // Candidates for the recording's frame files (gifski's input, written
        // ten times a second on two cores): speed first.
        {"frames: level 1 up rle, 2 threads",
         [](const QImage& i) { return png::encode(i, opts(1, png::Filter::Up, Z_RLE, 2)); }},
        {"frames: level 1 none rle, 2 threads",
         [](const QImage& i) { return png::encode(i, opts(1, png::Filter::None, Z_RLE, 2)); }},
        {"frames: level 1 up, 2 threads",
         [](const QImage& i) { return png::encode(i, opts(1, png::Filter::Up, Z_DEFAULT_STRATEGY, 2)); }},
        {"frames: level 1 screen rle, 2 threads",
         [](const QImage& i) { return png::encode(i, opts(1, png::Filter::Screen, Z_RLE, 2)); }},
        {"frames: level 1 adaptive rle, 2 threads",
         [](const QImage& i) { return png::encode(i, opts(1, png::Filter::Adaptive, Z_RLE, 2)); }},
        {"ours level 9 adaptive", [](const QImage& i) { return png::encode(i, opts(9, png::Filter::Adaptive)); }},
        {"ours level 7 screen", [](const QImage& i) { return png::encode(i, opts(7, png::Filter::Screen)); }},
        {"ours level 7 up", [](const QImage& i) { return png::encode(i, opts(7, png::Filter::Up)); }},
        {"ours level 8 up", [](const QImage& i) { return png::encode(i, opts(8, png::Filter::Up)); }},
        {"ours level 8 screen", [](const QImage& i) { return png::encode(i, opts(8, png::Filter::Screen)); }},
        {"ours level 8 screen filtered",
         [](const QImage& i) { return png::encode(i, opts(8, png::Filter::Screen, Z_FILTERED)); }},
        {"ours level 8 screen filtered, 1 thread",
         [](const QImage& i) { return png::encode(i, opts(8, png::Filter::Screen, Z_FILTERED, 1)); }},
        {"ours level 7 screen filtered",
         [](const QImage& i) { return png::encode(i, opts(7, png::Filter::Screen, Z_FILTERED)); }},
        {"ours level 9 screen", [](const QImage& i) { return png::encode(i, opts(9, png::Filter::Screen)); }},
        {"ours level 8 screen, 2 threads",
         [](const QImage& i) {
             // Setting the field afterwards spares spelling out the strategy; the result equals
             // opts(8, png::Filter::Screen, Z_DEFAULT_STRATEGY, 2).
             png::Options o = opts(8, png::Filter::Screen);
             o.threads = 2;
             return png::encode(i, o);
         }},
        {"ours level 6 screen, 2 threads",
         [](const QImage& i) {
             png::Options o = opts(6, png::Filter::Screen);
             o.threads = 2;
             return png::encode(i, o);
         }},
    };
    for (const QString& input : inputs) {
        const QStringList parts = input.split(QLatin1Char(':'));
        // Decoded and converted before any clock starts, so every writer gets the same RGB32
        // pixels. A null image stays null through the conversion and is caught below.
        const QImage image = QImage(parts.first()).convertToFormat(QImage::Format_RGB32);
        if (image.isNull()) {
            std::fprintf(stderr, "cannot read %s\n", qPrintable(parts.first()));
            return 1;
        }
        // Zero stands for no reference. QFileInfo also reports 0 for a file that doesn't exist, so
        // that case prints no ratio either and never divides by zero.
        const qint64 reference = parts.size() > 1 ? QFileInfo(parts.at(1)).size() : 0;
        std::printf("%s (%dx%d)%s\n", qPrintable(parts.first()), image.width(), image.height(),
                    reference ? qPrintable(QStringLiteral(", reference %1 bytes").arg(reference)) : "");
        std::vector<std::vector<double>> ms(writers.size());
        std::vector<qint64> sizes(writers.size());
        std::vector<bool> same(writers.size(), true);
        for (int r = 0; r < runs; ++r) {
            // The writers take turns inside each round, so a slow spell of the machine is spread
            // over them instead of falling on one writer's samples.
            for (size_t w = 0; w < writers.size(); ++w) {
                QElapsedTimer t;
                t.start();
                const QByteArray bytes = writers[w].encode(image);
                // The clock is read before the check below, which keeps the decoding out of the
                // sample.
                ms[w].push_back(t.nsecsElapsed() / 1e6);
                sizes[w] = bytes.size();
                // One decode per writer and image is enough for the check; later rounds only add
                // times and overwrite the size.
                if (r == 0)
                    same[w] = samePixels(QImage::fromData(bytes, "PNG"), image);
            }
        }
        const double qt = median(ms[0]);
        for (size_t w = 0; w < writers.size(); ++w) {
            // Below 1 means faster than Qt: 120 ms against Qt's 480 ms prints 0.25x. The size
            // ratio reads the same way, 900000 bytes against a reference of 1000000 giving 0.900x.
            const double m = median(ms[w]);
            std::printf("  %-34s %9lld bytes%s %8.1f ms  %5.2fx Qt's time%s\n", writers[w].name,
                        static_cast<long long>(sizes[w]),
                        reference ? qPrintable(QStringLiteral(" (%1x ref)").arg(double(sizes[w]) / reference, 0, 'f', 3))
                                  : "",
                        m, m / qt, same[w] ? "" : "  PIXELS DIFFER");
        }
    }
    return 0;
}
