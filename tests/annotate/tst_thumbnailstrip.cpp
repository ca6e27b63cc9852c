// Thumbnail strip: decode sizes, one decode per row at a time, stale decodes
// of a replaced list, failed rows, current item, clicks and collapsing.
#include "annotate/thumbnailstrip.h"

#include "tests/support/eventorder.h"
#include "tests/support/testenv.h"
#include "tests/support/windowwait.h"

#include <QDir>
#include <QIcon>
#include <QImage>
#include <QListView>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace tessary;

namespace {

// Saves a one-colour picture and returns its path, or an empty string if the save fails.
// QImage::save is given no format, so the suffix in name picks the encoder.
QString writeImage(const QString& dir, const QString& name, const QSize& size, const QColor& color)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    const QString path = dir + QLatin1Char('/') + name;
    if (!image.save(path))
        return {};
    return path;
}

// Lets the pool finish and the queued hand-overs run.
void settle(ThumbnailModel* model)
{
    // Waiting for the pool is only half of it: a finished decode still reaches the model through
    // the event loop, so events must run afterwards on this thread. The second pass picks up
    // whatever the first one caused to be posted. The pool is reached statically elsewhere, so the
    // wait also covers decodes of other models.
    model->pool()->waitForDone();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

}  // namespace

// Most tests drive the model through data() or requestThumbnail(), call settle() and then look at
// hasThumbnail(), the decode counter or the signals. All pictures lie in one temporary directory
// for the whole run, so each test uses file names of its own.
class TestThumbnailStrip : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void decodeSize_data();
    void decodeSize();
    void paletteImageKeepsItsColour();
    void tileDrawnCentred();
    void oneDecodePerRow();
    void modelBounds();
    void staleDecodeDropped();
    void failedRowNotRetried();
    void destroyWhileDecoding();
    void currentIndex();
    void clicks();
    void collapse();

private:
    QTemporaryDir m_dir;
};

void TestThumbnailStrip::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

void TestThumbnailStrip::decodeSize_data()
{
    QTest::addColumn<QSize>("source");
    QTest::addColumn<QSize>("thumb");
    // The longer side is scaled to 72 and the other follows: 72 / 4000 * 1000 = 18.
    QTest::newRow("wide 4000x1000") << QSize(4000, 1000) << QSize(72, 18);
    QTest::newRow("tall 300x1200") << QSize(300, 1200) << QSize(18, 72);
    // A small image is decoded enlarged to the bound.
    QTest::newRow("small 16x16") << QSize(16, 16) << QSize(72, 72);
}

void TestThumbnailStrip::decodeSize()
{
    QFETCH(QSize, source);
    QFETCH(QSize, thumb);
    const QString path = writeImage(m_dir.path(), QStringLiteral("d%1x%2.png").arg(source.width()).arg(source.height()),
                                    source, Qt::blue);
    QVERIFY(!path.isEmpty());
    QCOMPARE(ThumbnailModel::decodeThumbnail(path).size(), thumb);

    ThumbnailModel model;
    model.setPaths({path});
    // The first request for the decoration answers with a null icon and starts the decode itself.
    // No requestThumbnail() is needed before settle().
    QVERIFY(qvariant_cast<QIcon>(model.data(model.index(0), Qt::DecorationRole)).isNull());
    settle(&model);
    QVERIFY(model.hasThumbnail(0));
    const QIcon icon = qvariant_cast<QIcon>(model.data(model.index(0), Qt::DecorationRole));
    // value(0) yields an invalid size for an icon without pixmaps, so a missing picture fails the
    // comparison instead of reading past the list.
    QCOMPARE(icon.availableSizes().value(0), thumb);
}

void TestThumbnailStrip::paletteImageKeepsItsColour()
{
    // ImageMagick writes a one-colour picture as a 1-bit palette PNG.
    const QString path = m_dir.path() + QStringLiteral("/solid.png");
    // This needs the external convert program; without it the test fails rather than being
    // skipped.
    QCOMPARE(tessary::test::runProgram(QStringLiteral("convert"),
                                       {QStringLiteral("-size"), QStringLiteral("800x500"),
                                        QStringLiteral("xc:#c82828"), path}),
             0);
    // RGB32 drops palette and alpha, so the comparison below is about colour alone. The size
    // follows from 72 / 800 * 500 = 45.
    const QImage thumb = ThumbnailModel::decodeThumbnail(path).convertToFormat(QImage::Format_RGB32);
    QCOMPARE(thumb.size(), QSize(72, 45));
    // The last pixel is (71, 44), so the outer two points lie one pixel inside opposite corners
    // and the third near the middle.
    for (const QPoint p : {QPoint(1, 1), QPoint(36, 22), QPoint(70, 43)})
        QCOMPARE(thumb.pixelColor(p), QColor(0xc8, 0x28, 0x28));
}

void TestThumbnailStrip::tileDrawnCentred()
{
    // A 4000 x 1000 image fills the 78-pixel tile across, 19 pixels high.
    const QString path = writeImage(m_dir.path(), QStringLiteral("wide.png"), QSize(4000, 1000), QColor(0, 200, 0));
    ThumbnailStrip strip;
    strip.resize(300, 100);
    strip.setPaths({path});
    strip.show();
    QVERIFY(test::waitExposed(&strip));
    // Asking for the decoration starts the decode even if the view has not painted the tile yet.
    strip.model()->data(strip.model()->index(0), Qt::DecorationRole);
    settle(strip.model());
    QTRY_VERIFY(strip.model()->hasThumbnail(0));
    QVERIFY(test::deliverPosted());  // the view's layout after the change runs on a zero timer
    const QRect cell = strip.view()->visualRect(strip.model()->index(0));
    // The grab covers just the cell, so the coordinates found below are relative to the cell and
    // not to the viewport.
    const QImage shot = strip.view()->viewport()->grab(cell).toImage();
    // The bounds start inverted. If no green pixel is found, maxY stays at -1 and the check after
    // the loop catches it before the height is computed.
    int minY = shot.height(), maxY = -1, minX = shot.width(), maxX = -1;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            if (c.green() > 150 && c.red() < 80 && c.blue() < 80) {
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
            }
        }
    QVERIFY(maxY >= 0);
    const int h = maxY - minY + 1;
    // 78 / 4000 * 1000 is 19.5, which may come out one row more or less at the edges.
    QVERIFY2(h >= 18 && h <= 20, qPrintable(QString::number(h)));
    // 74 lies above the 72 pixels of the decoded thumbnail, so a tile painted without enlarging
    // would fail here.
    QVERIFY2(maxX - minX + 1 >= 74, qPrintable(QString::number(maxX - minX + 1)));
    // Vertically centred in the 84-pixel cell.
    QVERIFY(std::abs((minY + maxY) / 2 - cell.height() / 2) <= 2);
}

void TestThumbnailStrip::oneDecodePerRow()
{
    const QString path = writeImage(m_dir.path(), QStringLiteral("once.png"), QSize(64, 64), Qt::red);
    ThumbnailModel model;
    model.setPaths({path});
    model.data(model.index(0), Qt::DecorationRole);
    model.data(model.index(0), Qt::DecorationRole);
    model.requestThumbnail(0);
    // Three requests are made before any event has run, so the first decode still counts as
    // pending and the other two must join it.
    QCOMPARE(model.decodesStarted(), 1);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    settle(&model);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(2).value<QList<int>>(), QList<int>{Qt::DecorationRole});
    // Cached now: no further decode.
    model.data(model.index(0), Qt::DecorationRole);
    QCOMPARE(model.decodesStarted(), 1);
}

void TestThumbnailStrip::modelBounds()
{
    ThumbnailModel model;
    model.setPaths({QStringLiteral("/x/a.png"), QStringLiteral("/x/b.png")});
    QCOMPARE(model.rowCount(), 2);
    // The model is a flat list: a row has no children, although the root has two.
    QCOMPARE(model.rowCount(model.index(0)), 0);
    QCOMPARE(model.pathAt(1), QStringLiteral("/x/b.png"));
    QCOMPARE(model.pathAt(-1), QString());
    QCOMPARE(model.pathAt(2), QString());
    QCOMPARE(model.data(model.index(1), Qt::ToolTipRole).toString(), QStringLiteral("b.png"));
    // The strip shows pictures only; the file name is offered as the tooltip, not as display text.
    QVERIFY(!model.data(model.index(1), Qt::DisplayRole).isValid());
    QVERIFY(!model.data(model.index(5), Qt::ToolTipRole).isValid());
}

void TestThumbnailStrip::staleDecodeDropped()
{
    const QString red = writeImage(m_dir.path(), QStringLiteral("stale-red.png"), QSize(40, 40), Qt::red);
    const QString blue = writeImage(m_dir.path(), QStringLiteral("stale-blue.png"), QSize(40, 40), Qt::blue);
    ThumbnailModel model;
    model.setPaths({red});
    model.requestThumbnail(0);
    // The decode of the old list has finished but not yet been handed over
    // when the list is replaced.
    model.pool()->waitForDone();
    model.setPaths({blue});
    // The hand-over of the red decode runs here, when the new list also has a row 0. The row
    // number alone therefore cannot tell the stale result from a wanted one.
    QCoreApplication::processEvents();
    QVERIFY(!model.hasThumbnail(0));
    // Row 0 of the new list decodes its own file.
    model.requestThumbnail(0);
    settle(&model);
    QVERIFY(model.hasThumbnail(0));
    const QImage thumb = qvariant_cast<QIcon>(model.data(model.index(0), Qt::DecorationRole)).pixmap(72, 72).toImage();
    QCOMPARE(thumb.pixelColor(thumb.width() / 2, thumb.height() / 2), QColor(Qt::blue));
}

void TestThumbnailStrip::failedRowNotRetried()
{
    const QString broken = m_dir.path() + QStringLiteral("/broken.png");
    {
        QFile f(broken);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("not a picture at all");
    }
    ThumbnailModel model;
    model.setPaths({broken});
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    model.data(model.index(0), Qt::DecorationRole);
    settle(&model);
    // The failure is still announced, so the tile repaints (empty).
    QCOMPARE(changed.count(), 1);
    QVERIFY(!model.hasThumbnail(0));
    // Repeated requests, as repaints would make them. The counter must stay at 1, or a broken file
    // would be decoded again on each paint.
    for (int i = 0; i < 5; ++i)
        model.data(model.index(0), Qt::DecorationRole);
    settle(&model);
    QCOMPARE(model.decodesStarted(), 1);
    // A new list forgets the failure.
    model.setPaths({broken});
    model.data(model.index(0), Qt::DecorationRole);
    QCOMPARE(model.decodesStarted(), 2);
    settle(&model);
}

void TestThumbnailStrip::destroyWhileDecoding()
{
    QStringList paths;
    for (int i = 0; i < 40; ++i)
        paths << writeImage(m_dir.path(), QStringLiteral("many%1.png").arg(i), QSize(800, 600), QColor(i * 5, 0, 0));
    // Forty pictures of 800 x 600 are meant to leave decodes both queued and running when the
    // model goes.
    auto* model = new ThumbnailModel;
    model->setPaths(paths);
    for (int i = 0; i < paths.size(); ++i)
        model->requestThumbnail(i);
    delete model;  // waits for none: queued decodes are called off, running ones dropped
    // The pool outlives the model. Waiting for it and then running events gives a late result its
    // chance to be delivered to the deleted model, which would show up as a crash here.
    ThumbnailModel::pool()->waitForDone();
    QCoreApplication::processEvents();
}

void TestThumbnailStrip::currentIndex()
{
    ThumbnailStrip strip;
    strip.setPaths({QStringLiteral("/x/a.png"), QStringLiteral("/x/b.png"), QStringLiteral("/x/c.png")});
    QCOMPARE(strip.count(), 3);
    strip.setCurrentIndex(1);
    QCOMPARE(strip.currentIndex(), 1);
    QVERIFY(strip.view()->selectionModel()->isSelected(strip.model()->index(1)));
    // Indexes on either side of the range, -1 and count(), are ignored: the current row is kept,
    // neither cleared nor clamped.
    strip.setCurrentIndex(-1);
    QCOMPARE(strip.currentIndex(), 1);
    strip.setCurrentIndex(strip.count());
    QCOMPARE(strip.currentIndex(), 1);
    QCOMPARE(strip.objectName(), QStringLiteral("ThumbnailStrip"));
}

void TestThumbnailStrip::clicks()
{
    QStringList paths;
    for (int i = 0; i < 3; ++i)
        paths << writeImage(m_dir.path(), QStringLiteral("click%1.png").arg(i), QSize(30, 30), Qt::yellow);
    ThumbnailStrip strip;
    strip.resize(600, 100);
    strip.setPaths(paths);
    strip.show();
    QVERIFY(test::waitExposed(&strip));
    QSignalSpy activated(&strip, &ThumbnailStrip::activated);
    QWidget* viewport = strip.view()->viewport();
    // visualRect() is in viewport coordinates, hence the click on the viewport. The view must be
    // laid out first, which is why the strip was shown and exposed.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, strip.view()->visualRect(strip.model()->index(2)).center());
    QCOMPARE(activated.count(), 1);
    QCOMPARE(activated.at(0).at(0).toInt(), 2);
    // The empty area beyond the last tile.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(viewport->width() - 10, 40));
    // Three tiles do not fill 600 pixels, so the last click met no row and must not repeat the old
    // signal.
    QCOMPARE(activated.count(), 1);
}

void TestThumbnailStrip::collapse()
{
    ThumbnailStrip strip;
    QSignalSpy toggled(&strip, &ThumbnailStrip::collapseToggled);
    strip.setCollapsed(true);
    strip.setCollapsed(true);
    // Setting the state it already has emits nothing, so two calls give one signal, which carries
    // the new state.
    QCOMPARE(toggled.count(), 1);
    QCOMPARE(toggled.at(0).at(0).toBool(), true);
    QVERIFY(strip.isCollapsed());
    strip.setCollapsed(false);
    QCOMPARE(toggled.count(), 2);
}

TESSARY_TEST_MAIN(TestThumbnailStrip)
#include "tst_thumbnailstrip.moc"
