// The strip-parallel PNG writer: whatever the image, filter, level and
// thread count, Qt's reader gets back exactly the pixels written.
#include "core/pngwriter.h"
#include "tests/support/testenv.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImageReader>
#include <QRandomGenerator>

#include <zlib.h>

using namespace tessary;

namespace {

// A screen-like picture: a flat panel with text-like specks, a vertical
// gradient band (each row one colour: long runs) and a noisy picture set
// into it, so every row mixes runs with pixels a filter should handle.
QImage screenLike(int w, int h, QImage::Format format)
{
    QImage img(w, h, QImage::Format_ARGB32);
    // The fixed seed makes each run draw the same noise, so a failing row fails again with the
    // same pixels.
    QRandomGenerator rng(7);
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < w; ++x) {
            QRgb c = qRgb(244, 245, 247);
            if (x % 9 == 3 && y % 5 != 0)
                c = qRgb(31, 35, 40);
            // Later tests overwrite earlier ones, so the specks survive only left of w / 3. Red
            // runs from 32 to 231 and never overflows its byte.
            if (x >= w / 3)
                c = qRgb(32 + y % 200, 64, 128);
            // At 640x400 the picture covers columns 320 to 479 and rows 100 to 299. With a height
            // or width of 1 the range is empty and no noise is drawn.
            if (x >= w / 2 && x < w / 2 + w / 4 && y >= h / 4 && y < h / 2 + h / 4)
                c = qRgb(int(rng.bounded(256)), (x + y) & 0xFF, 128 + (x & 63));
            // Alpha changes from pixel to pixel, which only the ARGB32 row keeps; converting to
            // the other formats drops it.
            line[x] = (c & 0x00FFFFFF) | (uint((x * 5 + y) & 0xFF) << 24);
        }
    }
    return img.convertToFormat(format);
}

bool samePixels(const QImage& written, const QImage& read)
{
    // The size has to match first, because the loop below reads both images with the height and
    // width of one.
    if (written.size() != read.size())
        return false;
    // The written image decides the common format. Without alpha there, both sides become RGB32,
    // so an alpha channel added by the reader does not count as a difference.
    const QImage::Format f = written.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32;
    const QImage a = written.convertToFormat(f);
    const QImage b = read.convertToFormat(f);
    for (int y = 0; y < a.height(); ++y) {
        if (std::memcmp(a.constScanLine(y), b.constScanLine(y), size_t(a.width()) * 4) != 0)
            return false;
    }
    return true;
}

}  // namespace

// Test data columns and QFETCH pass values through Qt's meta-type system, which has to know the
// enum.
Q_DECLARE_METATYPE(png::Filter)

class TestPngWriter : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void roundTrip_data();
    void roundTrip();
    void nullImageGivesNothing();
    void screenFilterKeepsPictureRowsSmall();
};

void TestPngWriter::roundTrip_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("format");
    QTest::addColumn<png::Filter>("filter");
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("strategy");
    QTest::addColumn<int>("threads");
    const QSize screen(640, 400);
    QTest::newRow("rgb32 screen filter, many strips") << screen << int(QImage::Format_RGB32) << png::Filter::Screen
                                                      << 8 << int(Z_FILTERED) << 8;
    QTest::newRow("rgb32 screen filter, one thread") << screen << int(QImage::Format_RGB32) << png::Filter::Screen
                                                     << 6 << int(Z_DEFAULT_STRATEGY) << 1;
    QTest::newRow("rgb32 adaptive") << screen << int(QImage::Format_RGB32) << png::Filter::Adaptive << 6
                                    << int(Z_DEFAULT_STRATEGY) << 3;
    // A thread count of 0 is a legal option here and must still give a complete file.
    QTest::newRow("rgb32 up") << screen << int(QImage::Format_RGB32) << png::Filter::Up << 1
                              << int(Z_DEFAULT_STRATEGY) << 0;
    QTest::newRow("rgb32 none, rle") << screen << int(QImage::Format_RGB32) << png::Filter::None << 9 << int(Z_RLE)
                                     << 5;
    QTest::newRow("argb with alpha") << screen << int(QImage::Format_ARGB32) << png::Filter::Screen << 8
                                     << int(Z_FILTERED) << 8;
    QTest::newRow("rgb888") << screen << int(QImage::Format_RGB888) << png::Filter::Screen << 8
                            << int(Z_DEFAULT_STRATEGY) << 4;
    QTest::newRow("grayscale") << screen << int(QImage::Format_Grayscale8) << png::Filter::Adaptive << 8
                               << int(Z_DEFAULT_STRATEGY) << 4;
    // Fewer rows than a strip wants, a single row, a single pixel column.
    QTest::newRow("fewer rows than strips") << QSize(300, 47) << int(QImage::Format_RGB32) << png::Filter::Screen
                                            << 8 << int(Z_FILTERED) << 8;
    // With a single row there is no row above to predict from, and seven of the eight threads
    // asked for can have no row of their own.
    QTest::newRow("one row") << QSize(500, 1) << int(QImage::Format_RGB32) << png::Filter::Screen << 8
                             << int(Z_FILTERED) << 8;
    // With one pixel per row there is no left neighbour, so the filters that look left have
    // nothing to work with.
    QTest::newRow("one column, tall") << QSize(1, 3000) << int(QImage::Format_RGB32) << png::Filter::Adaptive << 8
                                      << int(Z_FILTERED) << 8;
    // Rows per strip not a whole number, strips that are not all alike.
    QTest::newRow("odd height, many strips") << QSize(333, 1091) << int(QImage::Format_RGB32) << png::Filter::Screen
                                             << 7 << int(Z_DEFAULT_STRATEGY) << 7;
}

// Each data row is written to a device, compared with the in-memory encoder and then decoded by
// Qt, so a fault shared by both of our entry points still shows up in the pixels.
void TestPngWriter::roundTrip()
{
    QFETCH(QSize, size);
    QFETCH(int, format);
    QFETCH(png::Filter, filter);
    QFETCH(int, level);
    QFETCH(int, strategy);
    QFETCH(int, threads);
    const QImage image = screenLike(size.width(), size.height(), QImage::Format(format));
    png::Options o;
    o.filter = filter;
    o.level = level;
    o.strategy = strategy;
    o.threads = threads;
    QByteArray bytes;
    // The buffer writes straight into bytes, which therefore has to outlive it.
    QBuffer buffer(&bytes);
    QVERIFY(buffer.open(QIODevice::WriteOnly));
    QString error;
    QVERIFY2(png::write(&buffer, image, o, &error), qPrintable(error));
    // Two separate encodings must agree byte for byte, so the output may not depend on the order
    // in which threads finish.
    QCOMPARE(bytes, png::encode(image, o));
    QBuffer in(&bytes);
    QVERIFY(in.open(QIODevice::ReadOnly));
    QImageReader reader(&in, "png");
    const QImage read = reader.read();
    QVERIFY2(!read.isNull(), qPrintable(reader.errorString()));
    QVERIFY(samePixels(image, read));
}

void TestPngWriter::nullImageGivesNothing()
{
    QVERIFY(png::encode(QImage()).isEmpty());
    QByteArray bytes;
    QBuffer buffer(&bytes);
    QVERIFY(buffer.open(QIODevice::WriteOnly));
    QString error;
    // A failed write has to explain itself and leave the device untouched, so a caller never ends
    // up with half a file.
    QVERIFY(!png::write(&buffer, QImage(), {}, &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(bytes.isEmpty());
}

// A picture set into a flat background: the rows through it are mostly runs,
// and leaving them unfiltered because of that makes the picture's part of the
// file far larger than a filtered one.
void TestPngWriter::screenFilterKeepsPictureRowsSmall()
{
    // Here the noisy picture spans columns 600 to 899 and rows 150 to 449, so half of all rows mix
    // noise with long runs.
    const QImage image = screenLike(1200, 600, QImage::Format_RGB32);
    png::Options screen;
    screen.level = 8;
    screen.filter = png::Filter::Screen;
    // Copied so that level and strategy stay equal and the sizes differ through the filter alone.
    png::Options adaptive = screen;
    adaptive.filter = png::Filter::Adaptive;
    const qsizetype s = png::encode(image, screen).size();
    const qsizetype a = png::encode(image, adaptive).size();
    // Screen may cost up to 5 percent more: with 100000 adaptive bytes the limit is 105000.
    // Multiplying before dividing keeps the integer result exact enough.
    QVERIFY2(s <= a * 105 / 100, qPrintable(QStringLiteral("screen %1 bytes, adaptive %2").arg(s).arg(a)));
}

TESSARY_TEST_ENTRY(argc, argv)
{
    tessary::test::isolateUserFolders();
    // Qt picks its platform plugin while QGuiApplication is constructed, so this must be set
    // before it; the test then needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    TestPngWriter tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}
#include "tst_pngwriter.moc"
