// The editor's thumbnail strip over a folder with hostile neighbours: a
// FIFO, pictures whose few bytes declare enormous sizes, an animation of a
// huge canvas. None of them is opened blocking or decoded past the bounds;
// the ordinary pictures beside them still get their thumbnails, and closing
// the strip never waits for a decode.

#include "annotate/thumbnailstrip.h"

#include "core/imagebounds.h"

#include "tests/support/fifoprobe.h"
#include "tests/support/hostilepictures.h"
#include "tests/support/testbounds.h"
#include "tests/support/testenv.h"

#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace tessary;

namespace {

QString writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        return {};
    return path;
}

}  // namespace

class TestThumbnailFaults : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void hostileNeighbours_data();
    void hostileNeighbours();
    void closingWaitsForNoDecode();

private:
    QTemporaryDir m_dir;
};

void TestThumbnailFaults::initTestCase()
{
    // The decoder's own limit as the program sets it at start.
    imagebounds::applyDecoderLimit();
}

void TestThumbnailFaults::hostileNeighbours_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("a FIFO") << "fifo";
    QTest::newRow("55 bytes of BMP that declare 15000 x 15000") << "bmp";
    QTest::newRow("a PNG that declares 20000 x 20000") << "png";
    QTest::newRow("a GIF of 16000 x 16000 with 20,000 frames") << "gif";
}

void TestThumbnailFaults::hostileNeighbours()
{
    QFETCH(QString, kind);
    const QString ordinary = m_dir.filePath(QStringLiteral("ordinary.png"));
    QImage image(300, 200, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QVERIFY(image.save(ordinary));
    std::unique_ptr<test::FifoProbe> fifo;
    QString hostile = m_dir.filePath(QStringLiteral("hostile-") + kind + QLatin1Char('.') +
                                     (kind == QLatin1String("fifo") ? QStringLiteral("png") : kind));
    if (kind == QLatin1String("fifo")) {
        fifo = std::make_unique<test::FifoProbe>(hostile);
        QVERIFY(fifo->isValid());
    } else if (kind == QLatin1String("bmp")) {
        QVERIFY(!writeBytes(hostile, test::bmpDeclaring(QSize(15000, 15000))).isEmpty());
    } else if (kind == QLatin1String("png")) {
        QVERIFY(!writeBytes(hostile, test::pngDeclaring(QSize(20000, 20000))).isEmpty());
    } else {
        QVERIFY(!writeBytes(hostile, test::gifDeclaring(QSize(16000, 16000), 20000)).isEmpty());
    }

    ThumbnailStrip strip;
    strip.setPaths({hostile, ordinary});
    strip.resize(600, 100);
    strip.show();
    ThumbnailModel* model = strip.model();
    QSignalSpy ready(model, &ThumbnailModel::thumbnailReady);
    model->requestThumbnail(0);
    model->requestThumbnail(1);
    // Both rows end, the hostile one without a picture.
    QTRY_COMPARE_WITH_TIMEOUT(ready.count(), 2, test::scaledMs(20000));
    QVERIFY(!model->hasThumbnail(0));
    QVERIFY(model->hasThumbnail(1));
    if (fifo)
        QVERIFY2(!fifo->wasOpened(), "the FIFO was opened for reading");
}

void TestThumbnailFaults::closingWaitsForNoDecode()
{
    // A strip goes while decodes of its FIFO neighbour would be pending: it
    // is gone at once, and nothing is handed to it afterwards.
    test::FifoProbe fifo(m_dir.filePath(QStringLiteral("pipe.png")));
    QVERIFY(fifo.isValid());
    auto* strip = new ThumbnailStrip;
    strip->setPaths({fifo.path(), fifo.path(), fifo.path()});
    for (int row = 0; row < 3; ++row)
        strip->model()->requestThumbnail(row);
    delete strip;
    ThumbnailModel::pool()->waitForDone();
    QCoreApplication::processEvents();
    QVERIFY2(!fifo.wasOpened(), "the FIFO was opened for reading");
}

TESSARY_TEST_MAIN(TestThumbnailFaults)
#include "tst_thumbnailfaults.moc"
