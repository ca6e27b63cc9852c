// Text watermark: anchor keys and pixel checks with a fixed font.
#include "core/watermark.h"
#include "tests/support/testenv.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>

using namespace tessary;

namespace {

// From fonts-dejavu-core, installed by the test script: a fixed font keeps the
// pixel checks independent of whatever the machine would pick by default.
const char kFontFile[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

const QRgb kGray = qRgb(128, 128, 128);

QImage grayImage(int w, int h, qreal dpr = 1.0)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(kGray);
    img.setDevicePixelRatio(dpr);
    return img;
}

// The rectangle of pixels that differ from the plain gray background.
QRect inkBox(const QImage& img)
{
    int l = img.width(), t = img.height(), r = -1, b = -1;
    for (int y = 0; y < img.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            if ((line[x] | 0xff000000) != kGray) {
                l = std::min(l, x);
                r = std::max(r, x);
                t = std::min(t, y);
                b = std::max(b, y);
            }
        }
    }
    return r < 0 ? QRect() : QRect(QPoint(l, t), QPoint(r, b));
}

bool hasPixel(const QImage& img, std::function<bool(const QColor&)> pred)
{
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (pred(img.pixelColor(x, y)))
                return true;
    return false;
}

WatermarkConfig redMark(WatermarkAnchor anchor)
{
    WatermarkConfig c;
    c.text = QStringLiteral("  Wqy  ");
    c.anchor = anchor;
    c.opacity = 100;
    c.fontPx = 40;
    c.color = QColor(255, 0, 0);
    return c;
}

}  // namespace

class TestWatermark : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void freshConfig();
    void keys_data();
    void keys();
    void keysRoundTrip();
    void anchors_data();
    void anchors();
    void halfOpacityBlends();
    void unchangedCopies_data();
    void unchangedCopies();
    void opacityZeroOnlyConverts();
    void clampedValues();
    void outOfRangeAnchorSitsTopLeft();
    void oversizedTextStartsAtZero();
    void deviceRatioTwoDoublesEverything();
};

void TestWatermark::initTestCase()
{
    const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(kFontFile));
    QVERIFY2(id >= 0, "fonts-dejavu-core is not installed");
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    QVERIFY(!families.isEmpty());
    QFont f(families.first());
    f.setHintingPreference(QFont::PreferNoHinting);
    QGuiApplication::setFont(f);
    QCOMPARE(QFontInfo(QGuiApplication::font()).family(), families.first());
}

void TestWatermark::freshConfig()
{
    const WatermarkConfig c;
    QVERIFY(c.enabled);
    QVERIFY(c.text.isEmpty());
    QCOMPARE(c.anchor, WatermarkAnchor::BottomRight);
    QCOMPARE(c.opacity, 60);
    QCOMPARE(c.fontPx, 16);
    QCOMPARE(c.color, QColor(255, 255, 255, 255));
    QCOMPARE(c.margin, 12);
}

void TestWatermark::keys_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("anchor");
    QTest::newRow("TopLeft") << "TopLeft" << 0;
    QTest::newRow("lower case") << "topcenter" << 1;
    QTest::newRow("upper case") << "TOPRIGHT" << 2;
    QTest::newRow("mixed") << "mIdDlElEfT" << 3;
    QTest::newRow("Center") << "Center" << 4;
    QTest::newRow("MiddleRight") << "MiddleRight" << 5;
    QTest::newRow("BottomLeft") << "bottomleft" << 6;
    QTest::newRow("BottomCenter") << "BottomCenter" << 7;
    QTest::newRow("BottomRight") << "BottomRight" << 8;
    QTest::newRow("space inside") << "Top Left" << 8;
    QTest::newRow("leading space") << " TopLeft" << 8;
    QTest::newRow("empty") << "" << 8;
    QTest::newRow("number") << "0" << 8;
}

void TestWatermark::keys()
{
    QFETCH(QString, key);
    QFETCH(int, anchor);
    QCOMPARE(int(watermarkAnchorFromKey(key)), anchor);
}

void TestWatermark::keysRoundTrip()
{
    const char* const names[] = {"TopLeft",    "TopCenter",  "TopRight",     "MiddleLeft", "Center",
                                 "MiddleRight", "BottomLeft", "BottomCenter", "BottomRight"};
    for (int i = 0; i < 9; ++i) {
        QCOMPARE(watermarkAnchorToKey(WatermarkAnchor(i)), QLatin1String(names[i]));
        QCOMPARE(int(watermarkAnchorFromKey(QLatin1String(names[i]))), i);
    }
    QCOMPARE(watermarkAnchorToKey(WatermarkAnchor(9)), QStringLiteral("BottomRight"));
    QCOMPARE(watermarkAnchorToKey(WatermarkAnchor(-1)), QStringLiteral("BottomRight"));
}

void TestWatermark::anchors_data()
{
    QTest::addColumn<int>("anchor");
    QTest::addColumn<int>("hAlign");  // 0 left, 1 centre, 2 right
    QTest::addColumn<int>("vAlign");  // 0 top, 1 middle, 2 bottom
    const char* const names[] = {"TopLeft",    "TopCenter",  "TopRight",     "MiddleLeft", "Center",
                                 "MiddleRight", "BottomLeft", "BottomCenter", "BottomRight"};
    for (int i = 0; i < 9; ++i)
        QTest::newRow(names[i]) << i << i % 3 << i / 3;
}

void TestWatermark::anchors()
{
    QFETCH(int, anchor);
    QFETCH(int, hAlign);
    QFETCH(int, vAlign);
    const int w = 320, h = 200, m = 12;
    const QImage src = grayImage(w, h);
    const QImage out = applyWatermark(src, redMark(WatermarkAnchor(anchor)));
    QCOMPARE(out.format(), QImage::Format_ARGB32_Premultiplied);
    QCOMPARE(out.size(), src.size());

    const QRect ink = inkBox(out);
    QVERIFY(!ink.isNull());
    // The text box is the font's: advance-wide ink horizontally, ascent to
    // descent vertically. Where it sits follows from the anchor alone.
    QFont font = QGuiApplication::font();
    font.setPixelSize(40);
    const QRectF box = QFontMetricsF(font).boundingRect(QStringLiteral("Wqy"));
    const double bx = hAlign == 0 ? m : hAlign == 1 ? (w - box.width()) / 2 : w - box.width() - m;
    const double by = vAlign == 0 ? m : vAlign == 1 ? (h - box.height()) / 2 : h - box.height() - m;
    const QRectF expected(bx, by, box.width(), box.height());
    const QString where = QStringLiteral("ink %1,%2 %3x%4 box %5,%6 %7x%8")
                              .arg(ink.x()).arg(ink.y()).arg(ink.width()).arg(ink.height())
                              .arg(expected.x()).arg(expected.y()).arg(expected.width()).arg(expected.height());
    // The ink stays inside the box (give or take the 1 px outer half of the
    // outline and antialiasing) and reaches its left, right and bottom edges:
    // "W" spans the advance, "q" and "y" reach the descent.
    const int tol = 2;
    QVERIFY2(ink.left() >= expected.left() - tol && ink.top() >= expected.top() - tol, qPrintable(where));
    QVERIFY2(ink.right() + 1 <= expected.right() + tol && ink.bottom() + 1 <= expected.bottom() + tol, qPrintable(where));
    QVERIFY2(qAbs(ink.left() - expected.left()) <= tol, qPrintable(where));
    QVERIFY2(qAbs(ink.right() + 1 - expected.right()) <= tol, qPrintable(where));
    QVERIFY2(qAbs(ink.bottom() + 1 - expected.bottom()) <= tol, qPrintable(where));
    // And the edge anchors keep the margin on their sides.
    if (hAlign == 0) QVERIFY(ink.left() >= m - tol);
    if (hAlign == 2) QVERIFY(w - (ink.right() + 1) >= m - tol);
    if (vAlign == 0) QVERIFY(ink.top() >= m - tol);
    if (vAlign == 2) QVERIFY2(qAbs(h - (ink.bottom() + 1) - m) <= tol, qPrintable(where));
    // A 40 px "Wqy" is far taller than 20 px and wider than 40 px.
    QVERIFY(ink.height() > 20 && ink.width() > 40);

    // Inside the strokes the fill covers fully; at the edges the dark outline shows.
    QVERIFY(hasPixel(out, [](const QColor& c) { return c == QColor(255, 0, 0); }));
    QVERIFY(hasPixel(out, [](const QColor& c) { return c.red() < 80 && c.green() < 80 && c.blue() < 80; }));
}

void TestWatermark::halfOpacityBlends()
{
    WatermarkConfig c = redMark(WatermarkAnchor::Center);
    c.opacity = 50;
    const QImage out = applyWatermark(grayImage(320, 200), c);
    // Red at 50 % over 128 gray: about (191, 64, 64); never fully red.
    QVERIFY(hasPixel(out, [](const QColor& p) {
        return qAbs(p.red() - 191) <= 2 && qAbs(p.green() - 64) <= 2 && qAbs(p.blue() - 64) <= 2;
    }));
    QVERIFY(!hasPixel(out, [](const QColor& p) { return p.red() > 200; }));
    // The outline's alpha follows: 0.55 x 0.5 black over gray darkens to about 93 at most.
    QVERIFY(!hasPixel(out, [](const QColor& p) { return p.red() < 88 && p.green() < 88 && p.blue() < 88; }));
}

void TestWatermark::unchangedCopies_data()
{
    QTest::addColumn<QImage>("image");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("text");
    QImage rgb888(40, 30, QImage::Format_RGB888);
    rgb888.fill(QColor(10, 200, 30));
    QTest::newRow("disabled") << rgb888 << false << "mark";
    QTest::newRow("spaces only") << rgb888 << true << "   \t ";
    QTest::newRow("empty") << grayImage(40, 30) << true << "";
    QTest::newRow("null image") << QImage() << true << "mark";
}

void TestWatermark::unchangedCopies()
{
    QFETCH(QImage, image);
    QFETCH(bool, enabled);
    QFETCH(QString, text);
    WatermarkConfig c;
    c.enabled = enabled;
    c.text = text;
    const QImage out = applyWatermark(image, c);
    QCOMPARE(out.isNull(), image.isNull());
    QCOMPARE(out.format(), image.format());
    QCOMPARE(out, image);
}

void TestWatermark::opacityZeroOnlyConverts()
{
    QImage src(60, 40, QImage::Format_RGB888);
    src.fill(QColor(10, 200, 30));
    const QImage before = src.copy();
    WatermarkConfig c = redMark(WatermarkAnchor::Center);
    c.opacity = 0;
    const QImage out = applyWatermark(src, c);
    QCOMPARE(out.format(), QImage::Format_ARGB32_Premultiplied);
    QCOMPARE(out, src.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    QCOMPARE(src, before);
}

void TestWatermark::clampedValues()
{
    const QImage src = grayImage(200, 100);
    const QImage before = src.copy();
    WatermarkConfig a = redMark(WatermarkAnchor::TopLeft);
    WatermarkConfig b = a;
    b.opacity = 150;
    QCOMPARE(applyWatermark(src, b), applyWatermark(src, a));

    a.fontPx = 1;
    b = a;
    b.fontPx = 0;
    QCOMPARE(applyWatermark(src, b), applyWatermark(src, a));
    b.fontPx = -5;
    QCOMPARE(applyWatermark(src, b), applyWatermark(src, a));
    QCOMPARE(src, before);  // the input stays as it was
}

void TestWatermark::outOfRangeAnchorSitsTopLeft()
{
    const QImage src = grayImage(200, 100);
    QCOMPARE(applyWatermark(src, redMark(WatermarkAnchor(42))),
             applyWatermark(src, redMark(WatermarkAnchor::TopLeft)));
}

void TestWatermark::oversizedTextStartsAtZero()
{
    // Wider than the image under a right anchor: starts at x = 0, cut at the right.
    WatermarkConfig c = redMark(WatermarkAnchor::BottomRight);
    c.text = QStringLiteral("WqyWqyWqy");
    QImage out = applyWatermark(grayImage(80, 200), c);
    QRect ink = inkBox(out);
    QVERIFY2(ink.left() <= 2, qPrintable(QString::number(ink.left())));
    QCOMPARE(ink.right(), 79);
    QVERIFY(qAbs(ink.bottom() + 1 - (200 - 12)) <= 2);

    // Taller than the image under a middle anchor: starts at y = 0.
    c = redMark(WatermarkAnchor::Center);
    c.fontPx = 80;
    out = applyWatermark(grayImage(300, 30), c);
    ink = inkBox(out);
    // Same glyph offset below the box top as with the box placed at y = 0 on a large image.
    WatermarkConfig atZero = c;
    atZero.anchor = WatermarkAnchor::TopLeft;
    atZero.margin = 0;
    const QRect ref = inkBox(applyWatermark(grayImage(300, 200), atZero));
    QVERIFY2(qAbs(ink.top() - ref.top()) <= 1, qPrintable(QStringLiteral("%1 vs %2").arg(ink.top()).arg(ref.top())));
    QCOMPARE(ink.bottom(), 29);
}

void TestWatermark::deviceRatioTwoDoublesEverything()
{
    const WatermarkConfig c = redMark(WatermarkAnchor::TopLeft);
    const QImage one = applyWatermark(grayImage(320, 200, 1.0), c);
    const QImage two = applyWatermark(grayImage(640, 400, 2.0), c);
    QCOMPARE(two.devicePixelRatio(), 2.0);
    const QRect a = inkBox(one), b = inkBox(two);
    // Margin and text box both scale: the ink sits at twice the offsets.
    QVERIFY2(qAbs(b.left() - 2 * a.left()) <= 3 && qAbs(b.top() - 2 * a.top()) <= 3,
             qPrintable(QStringLiteral("%1,%2 vs %3,%4").arg(b.left()).arg(b.top()).arg(a.left()).arg(a.top())));
    QVERIFY(qAbs(b.left() - 24) <= 3);
    QVERIFY2(qAbs(b.width() - 2 * a.width()) <= 4 && qAbs(b.height() - 2 * a.height()) <= 4,
             qPrintable(QStringLiteral("%1x%2 vs %3x%4").arg(b.width()).arg(b.height()).arg(a.width()).arg(a.height())));

    const WatermarkConfig br = redMark(WatermarkAnchor::BottomRight);
    const QRect d = inkBox(applyWatermark(grayImage(640, 400, 2.0), br));
    QVERIFY(qAbs(d.right() + 1 - (640 - 24)) <= 3 && qAbs(d.bottom() + 1 - (400 - 24)) <= 3);
}

TESSARY_TEST_ENTRY(argc, argv)
{
    tessary::test::isolateUserFolders();
    // Painting needs no display; keep the checks off the X session.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    TestWatermark tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}
#include "tst_watermark.moc"
