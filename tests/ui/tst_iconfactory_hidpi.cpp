// Icons and the logo on a screen with a device pixel ratio of 1.5.
#include "tests/support/testenv.h"
#include "ui/icondrawing.h"
#include "ui/iconfactory.h"

#include <QIconEngine>

#include <QPainter>
#include <QScreen>

#include <memory>

using namespace tessary;
using IconFactory::Kind;

// initTestCase() runs before all other slots, and Qt Test skips the rest if it fails. That suits
// this class, since the expected sizes are worked out for one ratio.
class TestIconFactoryHiDpi : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void enginePixmap_data();
    void enginePixmap();
    void iconPixmapThroughQt();
    void sharpEdges();
    void appLogo();
};

void TestIconFactoryHiDpi::initTestCase()
{
    // Makes sure the scale factor set in the main function took effect. Without it the size checks
    // below would fail for a misleading reason.
    QCOMPARE(qGuiApp->devicePixelRatio(), 1.5);
}

void TestIconFactoryHiDpi::enginePixmap_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QSize>("logical");
    QTest::addColumn<QSize>("device");
    // 16 * 1.5 = 24, once for a file-backed kind and once for a drawn one.
    QTest::newRow("svg 16") << int(Kind::Copy) << QSize(16, 16) << QSize(24, 24);
    QTest::newRow("drawn 16") << int(Kind::Plus) << QSize(16, 16) << QSize(24, 24);
    // 13 * 1.5 = 19.5 rounds away from zero.
    QTest::newRow("svg 13") << int(Kind::Copy) << QSize(13, 13) << QSize(20, 20);
    // Each side is rounded by itself: 21 * 1.5 = 31.5 becomes 32, and 10 * 1.5 is exactly 15.
    QTest::newRow("wide") << int(Kind::Check) << QSize(21, 10) << QSize(32, 15);
}

void TestIconFactoryHiDpi::enginePixmap()
{
    QFETCH(int, kind);
    QFETCH(QSize, logical);
    QFETCH(QSize, device);
    std::unique_ptr<QIconEngine> engine(
        IconFactory::detail::createEngine(Kind(kind), Qt::black, Qt::black, Qt::black));
    // Asked without a QIcon, the engine itself has to multiply the logical size by the ratio.
    const QPixmap pixmap = engine->pixmap(logical, QIcon::Normal, QIcon::Off);
    QCOMPARE(pixmap.size(), device);
    QCOMPARE(pixmap.devicePixelRatio(), 1.5);
}

void TestIconFactoryHiDpi::iconPixmapThroughQt()
{
    const QIcon icon = IconFactory::make(Kind::Pin, Qt::black);
    const QPixmap pixmap = icon.pixmap(QSize(16, 16));
    QCOMPARE(pixmap.deviceIndependentSize().toSize(), QSize(16, 16));
    // The ratio may be applied only once on the way through QIcon: 24 pixels, not 36.
    QCOMPARE(pixmap.size(), QSize(24, 24));
    QCOMPARE(pixmap.devicePixelRatio(), 1.5);
}

void TestIconFactoryHiDpi::sharpEdges()
{
    // Rendered at device resolution, not scaled up from a logical pixmap: the
    // 1.5 px-per-unit stroke of a 16 px square leaves fully opaque pixels.
    const QImage img = IconFactory::make(Kind::Maximize, Qt::black).pixmap(QSize(16, 16)).toImage();
    // The loops run over the 24 x 24 device pixels of the image, not over the 16 logical ones.
    int solid = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            solid += qAlpha(img.pixel(x, y)) == 255;
    QVERIFY(solid > 20);
}

void TestIconFactoryHiDpi::appLogo()
{
    // The logo is checked against the screen's ratio as well as the application's.
    QCOMPARE(QGuiApplication::primaryScreen()->devicePixelRatio(), 1.5);
    const QPixmap logo = IconFactory::appLogo(28);
    // 28 * 1.5 = 42 device pixels.
    QCOMPARE(logo.size(), QSize(42, 42));
    QCOMPARE(logo.devicePixelRatio(), 1.5);
    // The icon sizes are device pixels, whatever the screen.
    for (const QSize& s : IconFactory::appLogoIcon().availableSizes())
        QVERIFY(s.width() >= 16 && s.width() <= 256);
}

TESSARY_TEST_ENTRY(argc, argv)
{
    tessary::test::isolateUserFolders();
    // Qt reads this variable while the application object is created, so it must be set before
    // that line.
    qputenv("QT_SCALE_FACTOR", "1.5");
    QApplication app(argc, argv);
    TestIconFactoryHiDpi tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}
#include "tst_iconfactory_hidpi.moc"
