// The built-in GIF encoder: its bytes for the known small cases, the LZW
// clear after 4096 codes, delays that carry their remainder, write errors,
// and every file read back by gifsicle, ImageMagick and giflib.
#include "recording/gifencoder.h"
#include "recording/videosink.h"
#include "tests/recording/gifpeers.h"
#include "tests/support/testenv.h"

#include <QFile>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <csignal>
#include <sys/resource.h>

using namespace tessary;
namespace gif = tessary::test::gif;

namespace {

QByteArray hex(const char* s) { return QByteArray::fromHex(QByteArray(s).replace(' ', "")); }

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The LZW codes of an image data block, read with the widths a decoder uses.
QList<int> lzwCodes(const QByteArray& block)
{
    // Codes run across sub-block borders, so the payloads are joined before any bit is read. A
    // zero length byte ends the chain.
    QByteArray data;
    int at = 1;  // past the minimum code size
    while (at < block.size()) {
        const int n = quint8(block.at(at++));
        if (n == 0)
            break;
        data.append(block.mid(at, n));
        at += n;
    }
    QList<int> codes;
    // With a minimum code size of 8, the values 0 to 255 are palette indices, 256 is the clear and
    // 257 the end, so 258 is the first free entry and 9 bits the first width.
    int width = 9, next = 258, bitPos = 0;
    const qint64 totalBits = qint64(data.size()) * 8;
    while (bitPos + width <= totalBits) {
        int code = 0;
        // The lowest bit comes first. For the bytes 00 01 04 04, bit 8 is the top bit of the first
        // code (256), bits 9 to 17 are zero (0), and bits 18 and 26 make 257.
        for (int i = 0; i < width; ++i, ++bitPos)
            if (quint8(data.at(bitPos / 8)) & (1 << (bitPos % 8)))
                code |= 1 << i;
        codes.append(code);
        if (code == 257)
            break;
        if (code == 256) {
            width = 9;
            next = 258;
            continue;
        }
        // The encoder adds an entry as it writes each code, so the widths
        // follow its count, not a decoder's (which lags one code behind).
        if (next < 4096) {
            // After a clear, 255 codes are read at 9 bits: they raise next from 258 to 513, which
            // is above 512, so the 256th has 10. At 4096 the count stops, and the codes up to the
            // next clear stay at 12 bits.
            ++next;
            if (next > (1 << width) && width < 12)
                ++width;
        }
    }
    return codes;
}

QByteArray noise(int n, quint32 seed)
{
    QRandomGenerator rng(seed);
    QByteArray b(n, Qt::Uninitialized);
    for (int i = 0; i < n; ++i)
        b[i] = char(rng.bounded(256));
    return b;
}

QImage noiseImage(int w, int h, quint32 seed)
{
    QImage img(w, h, QImage::Format_RGB32);
    QRandomGenerator rng(seed);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgb(rng.bounded(256), rng.bounded(256), rng.bounded(256)));
    return img;
}

// What a decoder must show for a picture: each pixel's palette colour.
QByteArray expectedRgb(const QImage& image)
{
    const QByteArray pal = GifEncoder::palette();
    // The encoder's own palette and index mapping are the reference here, so a match proves the
    // LZW data and the file layout, not the choice of colours; paletteAndMapping checks that with
    // fixed numbers.
    const QByteArray idx = GifEncoder::indexFrame(image, image.width(), image.height());
    QByteArray rgb;
    // The cast matters where char is signed: index 0xE0 would become -32 and point before the
    // palette.
    for (char c : idx)
        rgb.append(pal.mid(quint8(c) * 3, 3));
    return rgb;
}

}  // namespace

class TestGifEncoder : public QObject {
    Q_OBJECT
private slots:
    void lzwVectors_data();
    void lzwVectors();
    void paletteAndMapping_data();
    void paletteAndMapping();
    void singleFrameFile();
    void delays_data();
    void delays();
    void subBlocksOver255();
    void clearAfter4096Codes();
    void stretchesOtherSizes();
    void framesReadByPeers_data();
    void framesReadByPeers();
    void refusedFramesWriteNothing();
    void destructionWritesTrailer();
    void writeErrorsAreReported();
    void gifSinkRemovesTruncatedFile();

private:
    // Shared by the tests, so each needs file names of its own; refusedFramesWriteNothing even
    // expects its path to be absent. The rows of delays write over one file. The folder is deleted
    // with the object.
    QTemporaryDir m_dir;
};

void TestGifEncoder::lzwVectors_data()
{
    QTest::addColumn<QByteArray>("indices");
    QTest::addColumn<QByteArray>("expected");
    // Each expected block is the code size 08, a length, the data and a closing 00. Here the data
    // holds the 9-bit codes 256, 0 and 257: 27 bits in four bytes.
    QTest::newRow("1x1 index 0") << hex("00") << hex("08 04 00 01 04 04 00");
    // The codes are 256, 0, 258, 0, 257: entry 258 stands for two zeros and is used as soon as it
    // exists. 45 bits take six bytes.
    QTest::newRow("four zeros") << hex("00000000") << hex("08 06 00 01 08 04 10 10 00");
    QTest::newRow("four 255") << hex("ffffffff") << hex("08 06 00 FF 09 FC 17 10 00");
    QTest::newRow("1 2 1 2") << hex("01020102") << hex("08 06 00 03 08 10 18 10 00");
    QTest::newRow("empty") << QByteArray() << hex("08 03 00 03 02 00");
}

void TestGifEncoder::lzwVectors()
{
    QFETCH(QByteArray, indices);
    QFETCH(QByteArray, expected);
    const QByteArray got = GifEncoder::lzwImageData(
        reinterpret_cast<const quint8*>(indices.constData()), indices.size());
    QCOMPARE(got.toHex(' '), expected.toHex(' '));
}

void TestGifEncoder::paletteAndMapping_data()
{
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<int>("index");
    QTest::newRow("red") << QColor(255, 0, 0) << 0xE0;
    // The rows fit an index of three bits red, three green and two blue, taken from the top of
    // each channel. Grey 200 gives 6, 6 and 3, so 6 * 32 + 6 * 4 + 3 = 219, or 0xDB.
    QTest::newRow("grey 200") << QColor(200, 200, 200) << 0xDB;
    QTest::newRow("dark") << QColor(31, 31, 63) << 0x00;
    QTest::newRow("white") << QColor(255, 255, 255) << 0xFF;
    QTest::newRow("green") << QColor(0, 255, 0) << 0x1C;
    QTest::newRow("blue") << QColor(0, 0, 255) << 0x03;
}

void TestGifEncoder::paletteAndMapping()
{
    QFETCH(QColor, colour);
    QFETCH(int, index);
    QCOMPARE(int(GifEncoder::paletteIndex(colour.red(), colour.green(), colour.blue())), index);
    QImage img(1, 1, QImage::Format_RGB888);
    img.setPixelColor(0, 0, colour);
    QCOMPARE(int(quint8(GifEncoder::indexFrame(img, 1, 1).at(0))), index);

    const QByteArray pal = GifEncoder::palette();
    QCOMPARE(pal.size(), 768);
    QCOMPARE(pal.mid(0, 3), hex("000000"));
    QCOMPARE(pal.mid(255 * 3, 3), hex("ffffff"));
    QCOMPARE(pal.mid(0xE0 * 3, 3), hex("ff0000"));
    QCOMPARE(pal.mid(0x1C * 3, 3), hex("00ff00"));
    QCOMPARE(pal.mid(3 * 3, 3), hex("0000ff"));
    // Levels of a 3-bit channel: 0, 36, 73, 109, 146, 182, 219, 255.
    QCOMPARE(quint8(pal.at(0x60 * 3)), quint8(109));
    // Blue has just four levels, 85 apart: level 2 is 170. The + 2 picks the blue byte of the
    // entry.
    QCOMPARE(quint8(pal.at(0x02 * 3 + 2)), quint8(170));
}

void TestGifEncoder::singleFrameFile()
{
    const QString path = m_dir.filePath(QStringLiteral("one.gif"));
    {
        GifEncoder enc(path, 1, 1);
        QVERIFY(enc.open());
        QImage black(1, 1, QImage::Format_RGB32);
        black.fill(Qt::black);
        QVERIFY(enc.addFrame(black, 100));
        QVERIFY(enc.close());
    }
    QByteArray expected("GIF89a");
    expected += hex("0100 0100 F7 00 00");
    expected += GifEncoder::palette();
    QCOMPARE(expected.size(), 781);
    // A loop count of zero means repeat without end, which gifsicle must report below as
    // loopForever.
    expected += hex("21 FF 0B") + QByteArray("NETSCAPE2.0") + hex("03 01 00 00 00");
    expected += hex("21 F9 04 00 0A 00 00 00");
    expected += hex("2C 00 00 00 00 01 00 01 00 00");
    expected += hex("08 04 00 01 04 04 00");
    expected += hex("3B");
    QCOMPARE(readAll(path).toHex(), expected.toHex());

    const gif::Info info = gif::gifsicleInfo(path);
    QVERIFY2(info.ok, qPrintable(info.text));
    QCOMPARE(info.frames, 1);
    QCOMPARE(info.delaysCs, QList<int>{10});
    QVERIFY(info.loopForever);
    QCOMPARE(gif::identifyFrames(path), 1);
    QCOMPARE(gif::gif2rgb(path, m_dir.filePath(QStringLiteral("one.rgb"))), hex("000000"));
}

void TestGifEncoder::delays_data()
{
    QTest::addColumn<QList<int>>("delaysMs");
    QTest::addColumn<QList<int>>("writtenCs");
    QTest::newRow("100 ms") << QList<int>{100} << QList<int>{10};
    QTest::newRow("15 ms") << QList<int>{15} << QList<int>{1};
    QTest::newRow("19 ms") << QList<int>{19} << QList<int>{1};
    QTest::newRow("20 ms") << QList<int>{20} << QList<int>{2};
    QTest::newRow("25 ms") << QList<int>{25} << QList<int>{2};
    QTest::newRow("zero") << QList<int>{0} << QList<int>{1};
    QTest::newRow("negative") << QList<int>{-40} << QList<int>{1};
    QTest::newRow("30 fps carries") << QList<int>{33, 33, 34} << QList<int>{3, 3, 4};
    // The milliseconds lost by rounding down go to the next frame: 66 writes 6 and keeps 6, 72
    // writes 7 and keeps 2, 68 writes 6 and keeps 8, 74 writes 7 and keeps 4, 70 writes 7, and 66
    // writes 6 again.
    QTest::newRow("15 fps carries") << QList<int>{66, 66, 66, 66, 66, 66}
                                    << QList<int>{6, 7, 6, 7, 7, 6};
    QTest::newRow("late tick") << QList<int>{100, 150, 1000} << QList<int>{10, 15, 100};
}

void TestGifEncoder::delays()
{
    QFETCH(QList<int>, delaysMs);
    QFETCH(QList<int>, writtenCs);
    const QString path = m_dir.filePath(QStringLiteral("delays.gif"));
    {
        // There is no close() here: the encoder's destructor has to finish the file before the
        // block ends and the bytes are read.
        GifEncoder enc(path, 2, 2);
        QVERIFY(enc.open());
        QImage img(2, 2, QImage::Format_RGB32);
        for (int i = 0; i < delaysMs.size(); ++i) {
            img.fill(QColor::fromHsv(i * 40 % 360, 255, 255));
            QVERIFY(enc.addFrame(img, delaysMs.at(i)));
        }
    }
    // Each graphic control extension holds its delay at bytes 4 and 5.
    const QByteArray bytes = readAll(path);
    QList<int> got;
    for (qsizetype at = bytes.indexOf(hex("21F904")); at >= 0;
         at = bytes.indexOf(hex("21F904"), at + 1))
        got.append(quint8(bytes.at(at + 4)) | (quint8(bytes.at(at + 5)) << 8));
    QCOMPARE(got, writtenCs);
    const gif::Info info = gif::gifsicleInfo(path);
    QVERIFY2(info.ok, qPrintable(info.text));
    QCOMPARE(info.delaysCs, writtenCs);
}

void TestGifEncoder::subBlocksOver255()
{
    const QByteArray idx = noise(5000, 7);
    const QByteArray block =
        GifEncoder::lzwImageData(reinterpret_cast<const quint8*>(idx.constData()), idx.size());
    QCOMPARE(block.at(0), char(8));
    QList<int> lengths;
    int at = 1;
    while (at < block.size()) {
        const int n = quint8(block.at(at));
        lengths.append(n);
        // Steps over the length byte and its data, and over the closing zero as well, so at ends
        // just behind the block. Comparing it with the size then shows that nothing follows the
        // terminator.
        at += 1 + n;
        if (n == 0)
            break;
    }
    QCOMPARE(at, int(block.size()));
    QVERIFY(lengths.size() > 3);
    QCOMPARE(lengths.last(), 0);
    // The last two lengths are left out: the final data sub-block may be short, and the terminator
    // is 0.
    for (int i = 0; i + 2 < lengths.size(); ++i)
        QCOMPARE(lengths.at(i), 255);
    QVERIFY(lengths.at(lengths.size() - 2) > 0 && lengths.at(lengths.size() - 2) <= 255);
}

void TestGifEncoder::clearAfter4096Codes()
{
    // Noise misses the dictionary at almost every byte, so it fills quickly.
    const QByteArray idx = noise(20000, 11);
    const QByteArray block =
        GifEncoder::lzwImageData(reinterpret_cast<const quint8*>(idx.constData()), idx.size());
    const QList<int> codes = lzwCodes(block);
    QCOMPARE(codes.first(), 256);
    QCOMPARE(codes.last(), 257);
    // Codes 258 to 4095 take 3838 misses; the next miss writes its prefix and
    // then the clear, at 12 bits.
    QVERIFY(codes.size() > 3841);
    // Index 0 is the opening clear, 1 to 3838 fill entries 258 to 4095, and 3839 is the prefix of
    // the next miss. The first later clear therefore stands at 3840.
    for (int i = 1; i < 3840; ++i)
        QVERIFY2(codes.at(i) != 256, qPrintable(QString::number(i)));
    QCOMPARE(codes.at(3840), 256);
    QVERIFY(codes.mid(3841).contains(256));  // and again after the next 3838

    // A picture of such noise decodes to exactly its palette colours.
    const QString path = m_dir.filePath(QStringLiteral("noise.gif"));
    const QImage img = noiseImage(160, 120, 5);
    {
        GifEncoder enc(path, img.width(), img.height());
        QVERIFY(enc.open());
        QVERIFY(enc.addFrame(img, 100));
        QVERIFY(enc.close());
    }
    const QByteArray rgb = gif::gif2rgb(path, m_dir.filePath(QStringLiteral("noise.rgb")));
    QVERIFY(rgb == expectedRgb(img));
    QVERIFY(img.save(m_dir.filePath(QStringLiteral("noise-src.png"))));
    // The PNG has the original colours, not the palette's, so 0 from compareFrame cannot mean that
    // the pixels are equal. The exact check is the gif2rgb comparison above.
    QCOMPARE(gif::compareFrame(m_dir.filePath(QStringLiteral("noise-src.png")), path, 0), 0L);
}

void TestGifEncoder::stretchesOtherSizes()
{
    QImage wide(40, 10, QImage::Format_RGB32);
    wide.fill(Qt::blue);
    QPainter(&wide).fillRect(0, 0, 20, 10, Qt::red);
    const QByteArray idx = GifEncoder::indexFrame(wide, 4, 4);
    QCOMPARE(idx.size(), 16);
    // The colour edge at 20 of 40 falls between columns 1 and 2 of 4, where a smoothing stretch
    // may mix red and blue, so the outer columns are compared. Checking all four rows shows that
    // the picture fills the target height without keeping its shape.
    for (int y = 0; y < 4; ++y) {
        QCOMPARE(quint8(idx.at(y * 4 + 0)), quint8(0xE0));
        QCOMPARE(quint8(idx.at(y * 4 + 3)), quint8(0x03));
    }
}

void TestGifEncoder::framesReadByPeers_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("frames");
    QTest::newRow("1x1") << QSize(1, 1) << 3;
    QTest::newRow("odd 37x23") << QSize(37, 23) << 4;
    QTest::newRow("320x200 noise") << QSize(320, 200) << 2;
}

void TestGifEncoder::framesReadByPeers()
{
    QFETCH(QSize, size);
    QFETCH(int, frames);
    const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_'));
    const QString path = m_dir.filePath(tag + QStringLiteral(".gif"));
    QList<QImage> sources;
    {
        GifEncoder enc(path, size.width(), size.height());
        QVERIFY(enc.open());
        for (int i = 0; i < frames; ++i) {
            QImage img = size.width() > 100 ? noiseImage(size.width(), size.height(), 100 + i)
                                            : QImage(size, QImage::Format_RGB32);
            if (size.width() <= 100) {
                img.fill(QColor::fromHsv(i * 70 % 360, 200, 230));
                // The + 1 keeps the rectangle from being empty: 37x23 gets 19x8, and 1x1 gets 1x1,
                // so those three frames are all plain white and must still count as three.
                QPainter(&img).fillRect(0, 0, size.width() / 2 + 1, size.height() / 3 + 1, Qt::white);
            }
            sources.append(img);
            QVERIFY(enc.addFrame(img, 100 + 10 * i));
        }
        QVERIFY(enc.close());
    }
    const gif::Info info = gif::gifsicleInfo(path);
    QVERIFY2(info.ok, qPrintable(info.text));
    QCOMPARE(info.frames, frames);
    QCOMPARE(info.width, QString::number(size.width()));
    QVERIFY(info.loopForever);
    for (int i = 0; i < frames; ++i)
        QCOMPARE(info.delaysCs.at(i), 10 + i);
    QCOMPARE(gif::identifyFrames(path), frames);
    for (int i = 0; i < frames; ++i) {
        const QString src = m_dir.filePath(QStringLiteral("%1-%2.png").arg(tag).arg(i));
        QVERIFY(sources.at(i).save(src));
        QCOMPARE(gif::compareFrame(src, path, i), 0L);
    }
    // Full frames: what giflib shows at the end is the last frame's palette colours.
    QVERIFY(gif::gif2rgb(path, m_dir.filePath(tag + QStringLiteral(".rgb"))) ==
            expectedRgb(sources.last()));
}

void TestGifEncoder::refusedFramesWriteNothing()
{
    QImage img(2, 2, QImage::Format_RGB32);
    img.fill(Qt::red);
    const QString path = m_dir.filePath(QStringLiteral("refused.gif"));
    GifEncoder enc(path, 2, 2);
    QVERIFY(!enc.addFrame(img, 100));  // never opened
    QVERIFY(!QFile::exists(path));
    QVERIFY(enc.open());
    // Measured while the encoder is open, so open() must have pushed the header out to the file:
    // 781 bytes up to the palette plus 19 for the loop extension.
    const qint64 opened = QFileInfo(path).size();
    QCOMPARE(opened, 800);
    QVERIFY(enc.close());
    QVERIFY(enc.close());  // again: nothing more
    QVERIFY(!enc.addFrame(img, 100));
    // Two closes and a refused frame add one byte in total, the trailer.
    QCOMPARE(QFileInfo(path).size(), opened + 1);

    GifEncoder nowhere(m_dir.filePath(QStringLiteral("no/such/folder/x.gif")), 2, 2);
    QVERIFY(!nowhere.open());
    QVERIFY(!nowhere.addFrame(img, 100));
    // Nothing was written, so no write failed, and close() succeeds. In writeErrorsAreReported the
    // header does not fit, and there close() fails.
    QVERIFY(nowhere.close());
}

void TestGifEncoder::destructionWritesTrailer()
{
    const QString path = m_dir.filePath(QStringLiteral("dropped.gif"));
    {
        auto enc = std::make_unique<GifEncoder>(path, 8, 8);
        QVERIFY(enc->open());
        QImage img(8, 8, QImage::Format_RGB32);
        img.fill(Qt::green);
        QVERIFY(enc->addFrame(img, 50));
    }
    QCOMPARE(readAll(path).right(1), hex("3B"));
    const gif::Info info = gif::gifsicleInfo(path);
    QVERIFY2(info.ok, qPrintable(info.text));
    QCOMPARE(info.frames, 1);
}

namespace {
// Files of this process may grow to `bytes` only, while it lives.
struct FileSizeLimit {
    rlimit old{};
    explicit FileSizeLimit(rlim_t bytes)
    {
        // The default action of this signal would end the process. Ignored, it lets the write
        // beyond the limit fail with an error the encoder can see. It stays ignored after the
        // object is gone.
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &old);
        rlimit lim = old;
        // Lowering the soft limit alone keeps the way back open: an ordinary process cannot raise
        // a hard limit again.
        lim.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lim);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &old); }
};
}  // namespace

void TestGifEncoder::writeErrorsAreReported()
{
    const QString path = m_dir.filePath(QStringLiteral("full.gif"));
    const QImage img = noiseImage(64, 64, 3);
    bool added = true;
    bool closed = true;
    QString error;
    int accepted = 0;
    {
        // Declared before the encoder and so destroyed after it: the encoder's destructor still
        // works under the limit.
        FileSizeLimit limit(20000);
        GifEncoder enc(path, 64, 64);
        QVERIFY(enc.open());
        for (int i = 0; i < 10 && added; ++i) {
            // A 64x64 noise frame takes roughly 5.5 KB, so a few fit below 20000 bytes but ten do
            // not. The loop ends at the first refusal.
            added = enc.addFrame(img, 100);
            accepted += added ? 1 : 0;
        }
        // The earlier failure has to be remembered: close() must report it as well, and
        // writeError() is read while the encoder still exists.
        closed = enc.close();
        error = enc.writeError();
    }
    QVERIFY(!added);
    QVERIFY(accepted >= 1);
    QVERIFY(!closed);
    QVERIFY(!error.isEmpty());

    // A header that cannot be written fails open.
    {
        FileSizeLimit limit(100);
        GifEncoder enc(m_dir.filePath(QStringLiteral("tiny.gif")), 4, 4);
        QVERIFY(!enc.open());
        QVERIFY(!enc.close());
    }
}

void TestGifEncoder::gifSinkRemovesTruncatedFile()
{
    const QString path = m_dir.filePath(QStringLiteral("sink-full.gif"));
    const QImage img = noiseImage(64, 64, 4);
    QString error;
    bool closed = true;
    {
        FileSizeLimit limit(20000);
        std::unique_ptr<VideoSink> sink = makeGifSink(path, 64, 64);
        QCOMPARE(sink->name(), QStringLiteral("gif"));
        QVERIFY(sink->open(&error));
        // The results of writeFrame are not looked at here; the failure must come out of close(),
        // with a text that names the path, and the file must be gone.
        for (int i = 0; i < 10; ++i)
            sink->writeFrame(img, 100);
        closed = sink->close(&error);
    }
    QVERIFY(!closed);
    QVERIFY2(error.contains(path), qPrintable(error));
    QVERIFY(!QFile::exists(path));

    // Below the limit the same sink completes its file.
    const QString fine = m_dir.filePath(QStringLiteral("sink-fine.gif"));
    std::unique_ptr<VideoSink> sink = makeGifSink(fine, 64, 64);
    QVERIFY(sink->open(&error));
    sink->writeFrame(img, 100);
    QVERIFY(sink->close(&error));
    QCOMPARE(gif::gifsicleInfo(fine).frames, 1);
}

TESSARY_TEST_MAIN(TestGifEncoder)
#include "tst_gifencoder.moc"
