// The packed image: whatever the format, size, content and metadata, what
// comes back is byte for byte what was packed, and it is smaller for
// screen-like content. Premultiplied alpha is where a round trip through
// straight alpha (as PNG takes) would change pixels; it is checked here.
#include "core/packedimage.h"
#include "tests/support/testenv.h"

#include <QColorSpace>
#include <QGuiApplication>
#include <QPainter>
#include <QRandomGenerator>
#include <QTest>

#include <algorithm>
#include <cstring>

using namespace tessary;

namespace {

// Rows of flat colour, text-like specks, a noisy patch and alpha that runs
// through every value, so both the plain and the predictor band coding are
// taken and premultiplied values with little alpha occur.
QImage mixed(int w, int h, QImage::Format format, bool noisy)
{
    QImage img(w, h, QImage::Format_ARGB32);
    QRandomGenerator rng(11);
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < w; ++x) {
            QRgb c = qRgb(244, 245, 247);
            if (x % 7 == 2 && y % 3 != 0)
                c = qRgb(20, 30, 40);
            if (noisy || (x >= w / 2 && y >= h / 2))
                c = qRgb(int(rng.bounded(256)), int(rng.bounded(256)), (x + y) & 0xFF);
            line[x] = (c & 0x00FFFFFF) | (uint((x * 3 + y) & 0xFF) << 24);
        }
    }
    return img.convertToFormat(format);
}

// Like a photograph: smooth shades under a little noise in every channel,
// so no two neighbouring pixels are alike but each is close to its
// neighbours (as ImageMagick's plasma pictures are).
QImage photoLike(int w, int h, QImage::Format format)
{
    QImage img(w, h, QImage::Format_RGB32);
    QRandomGenerator rng(7);
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < w; ++x) {
            auto shade = [&](int base) { return std::clamp(base + int(rng.bounded(13)) - 6, 0, 255); };
            line[x] = qRgb(shade(60 + x * 150 / w), shade(200 - y * 120 / h), shade(90 + (x + y) * 80 / (w + h)));
        }
    }
    return img.convertToFormat(format);
}

// Noise that the three channels share: the residuals' common part is found
// only row by row, not in byte planes.
QImage sharedNoise(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    QRandomGenerator rng(5);
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const int n = int(rng.bounded(32));
            line[x] = qRgb((x * 255 / w + n) & 255, (y * 255 / h + n) & 255, ((x + y) * 128 / w + n) & 255);
        }
    }
    return img;
}

// Every byte of every row that belongs to a pixel (not QImage's padding).
bool sameBytes(const QImage& a, const QImage& b)
{
    if (a.size() != b.size() || a.format() != b.format())
        return false;
    const size_t n = size_t((qint64(a.width()) * a.depth() + 7) / 8);
    for (int y = 0; y < a.height(); ++y) {
        if (std::memcmp(a.constScanLine(y), b.constScanLine(y), n) != 0)
            return false;
    }
    return true;
}

}  // namespace

class TestPackedImage : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void roundTripIsExact_data();
    void roundTripIsExact();
    void metadataComesBack();
    void screenContentShrinks();
    void photoLikeContentShrinks_data();
    void photoLikeContentShrinks();
    void nullImage();
};

void TestPackedImage::roundTripIsExact_data()
{
    QTest::addColumn<QImage>("image");
    QTest::addColumn<double>("ratio");
    auto add = [](const char* name, const QImage& image, double ratio) { QTest::newRow(name) << image << ratio; };
    add("rgb32 screen", mixed(800, 600, QImage::Format_RGB32, false), 1.0);
    add("premultiplied alpha", mixed(301, 207, QImage::Format_ARGB32_Premultiplied, false), 2.0);
    add("straight alpha", mixed(64, 48, QImage::Format_ARGB32, false), 1.0);
    add("noise", mixed(640, 400, QImage::Format_RGB32, true), 1.5);
    add("photo-like rgb32", photoLike(640, 400, QImage::Format_RGB32), 1.0);
    add("noise the channels share", sharedNoise(640, 400), 1.0);
    add("photo-like rgb888 odd width", photoLike(333, 257, QImage::Format_RGB888), 1.0);
    add("photo-like rgbx64", photoLike(300, 200, QImage::Format_RGBX64), 1.0);
    add("photo-like grayscale", photoLike(301, 199, QImage::Format_Grayscale8), 1.0);
    add("photo-like rgb16", photoLike(123, 321, QImage::Format_RGB16), 1.0);
    add("rgb888 odd width", mixed(333, 97, QImage::Format_RGB888, false), 1.25);
    add("grayscale", mixed(129, 65, QImage::Format_Grayscale8, false), 1.0);
    add("rgba64", mixed(50, 40, QImage::Format_RGBA64_Premultiplied, true), 1.0);
    add("one pixel", mixed(1, 1, QImage::Format_ARGB32_Premultiplied, true), 1.0);
    add("one column, many bands", mixed(1, 3000, QImage::Format_RGB32, true), 1.0);
    // Rows of 15 KB: many bands, as a 4K screen gets.
    add("wide and tall", mixed(3840, 300, QImage::Format_ARGB32_Premultiplied, false), 1.0);
    QImage indexed = mixed(90, 70, QImage::Format_RGB32, false).convertToFormat(QImage::Format_Indexed8);
    add("indexed with colour table", indexed, 1.0);
    add("mono", mixed(37, 19, QImage::Format_RGB32, true).convertToFormat(QImage::Format_Mono), 1.0);
}

void TestPackedImage::roundTripIsExact()
{
    QFETCH(QImage, image);
    QFETCH(double, ratio);
    image.setDevicePixelRatio(ratio);
    const PackedImage packed = PackedImage::pack(image);
    QVERIFY(!packed.isNull());
    QCOMPARE(packed.size(), image.size());
    QCOMPARE(packed.devicePixelRatio(), ratio);
    const QImage back = packed.unpack();
    QCOMPARE(back.format(), image.format());
    QCOMPARE(back.size(), image.size());
    QVERIFY(sameBytes(back, image));
    QCOMPARE(back.colorTable(), image.colorTable());
    QCOMPARE(back.devicePixelRatio(), ratio);
    // Unpacking again gives the same: nothing is consumed.
    QVERIFY(sameBytes(packed.unpack(), image));
}

void TestPackedImage::metadataComesBack()
{
    QImage image = mixed(40, 30, QImage::Format_ARGB32_Premultiplied, false);
    image.setColorSpace(QColorSpace(QColorSpace::DisplayP3));
    image.setDotsPerMeterX(5669);
    image.setDotsPerMeterY(3780);
    image.setOffset(QPoint(3, -4));
    image.setText(QStringLiteral("Software"), QStringLiteral("Tessary"));
    image.setText(QStringLiteral("Comment"), QStringLiteral("钉图"));
    const QImage back = PackedImage::pack(image).unpack();
    QCOMPARE(back.colorSpace(), image.colorSpace());
    QCOMPARE(back.dotsPerMeterX(), 5669);
    QCOMPARE(back.dotsPerMeterY(), 3780);
    QCOMPARE(back.offset(), QPoint(3, -4));
    QCOMPARE(back.textKeys(), image.textKeys());
    QCOMPARE(back.text(QStringLiteral("Comment")), QStringLiteral("钉图"));
    QVERIFY(sameBytes(back, image));
}

void TestPackedImage::screenContentShrinks()
{
    // Panels and text: what a pin usually shows.
    QImage screen(800, 600, QImage::Format_RGB32);
    screen.fill(QColor(244, 245, 247));
    QPainter p(&screen);
    p.fillRect(40, 40, 500, 300, QColor(26, 86, 219));
    p.setPen(Qt::black);
    for (int y = 380; y < 580; y += 20)
        p.drawText(40, y, QStringLiteral("history row picture · 截图 %1").arg(y));
    p.end();
    const PackedImage packed = PackedImage::pack(screen);
    QVERIFY2(packed.packedBytes() * 10 < screen.sizeInBytes(),
             qPrintable(QStringLiteral("%1 bytes packed").arg(packed.packedBytes())));
    QVERIFY(sameBytes(packed.unpack(), screen));
}

// Photographs pack to the residuals of the row predictors: well under the
// plain rows' 60 % and more, and still exact.
void TestPackedImage::photoLikeContentShrinks_data()
{
    QTest::addColumn<QImage>("image");
    QTest::addColumn<int>("percent");
    QTest::newRow("rgb32") << photoLike(800, 600, QImage::Format_RGB32) << 45;
    QTest::newRow("rgb888") << photoLike(800, 600, QImage::Format_RGB888) << 55;
}

void TestPackedImage::photoLikeContentShrinks()
{
    QFETCH(QImage, image);
    QFETCH(int, percent);
    const PackedImage packed = PackedImage::pack(image);
    QVERIFY2(packed.packedBytes() * 100 < image.sizeInBytes() * percent,
             qPrintable(QStringLiteral("%1 of %2 bytes").arg(packed.packedBytes()).arg(image.sizeInBytes())));
    QVERIFY(sameBytes(packed.unpack(), image));
}

void TestPackedImage::nullImage()
{
    const PackedImage packed = PackedImage::pack(QImage());
    QVERIFY(packed.isNull());
    QCOMPARE(packed.packedBytes(), 0);
    QVERIFY(packed.unpack().isNull());
    QVERIFY(PackedImage().unpack().isNull());
}

TESSARY_TEST_ENTRY(argc, argv)
{
    tessary::test::isolateUserFolders();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    TestPackedImage tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}
#include "tst_packedimage.moc"
