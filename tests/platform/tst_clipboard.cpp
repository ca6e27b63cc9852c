// The clipboard as other programs see it: xclip reads the targets and the
// data this process serves (so the event loop keeps running meanwhile).
#include "platform/clipboardservice.h"
#include "tests/platform/platformtest.h"
#include "tests/platform/servicelog.h"
#include "tests/support/hostilepictures.h"
#include "tests/support/testenv.h"

#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>
#include <QUrl>

using namespace tessary;
using test::collect;
using test::g_messages;
using test::g_previous;
using tessary::test::runPumping;

namespace {

// A read that exits non-zero comes back as empty bytes, the same as an empty selection, so a
// caller that expects data has to check for it. An empty target leaves out -t and lets xclip use
// its own default.
QByteArray xclipOut(const QString& target)
{
    QByteArray out;
    QStringList args{"-selection", "clipboard", "-o"};
    if (!target.isEmpty())
        args = QStringList{"-selection", "clipboard", "-t", target, "-o"};
    if (runPumping("xclip", args, &out, 60000) != 0)
        return QByteArray();
    return out;
}

// TARGETS is the X11 name under which a selection's owner lists the formats it offers. xclip
// prints one per line; skipping empty parts drops the piece after the last newline. A failed read
// gives an empty list, so a contains() check then fails.
QStringList targets()
{
    return QString::fromUtf8(xclipOut("TARGETS")).split('\n', Qt::SkipEmptyParts);
}

// A file that can't be opened reads as empty, so the caller checks for non-empty bytes before
// comparing with them.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Gives the newest collected line, so a check on it holds only while nothing else has been
// collected since the service call under test.
QString lastServiceMessage()
{
    return g_messages.isEmpty() ? QString() : g_messages.last();
}

// Encodes in memory, so a test knows the exact bytes before it writes them to disk and can compare
// them with what xclip reads back.
QByteArray smallPng(const QColor& c, const QSize& size)
{
    QImage img(size, QImage::Format_RGB32);
    img.fill(c);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return bytes;
}

}  // namespace

class TestClipboard : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void textRoundTrip();
    void nullPixmapRefused();
    void pixmapOffered();
    void pngFileThreeWays();
    void animatedGifFirstFrame();
    void jpegOrientationApplied();
    void inlineLimit_data();
    void inlineLimit();
    void missingOrFolderRefused_data();
    void missingOrFolderRefused();
    void beyondBoundsRefused_data();
    void beyondBoundsRefused();

private:
    // Shared by the tests and removed with this object. Each test writes under names of its own,
    // and the "missing" row relies on none of them creating nope.png.
    QTemporaryDir m_dir;
};

void TestClipboard::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // The checks on lastServiceMessage() depend on this handler being in place before the first
    // test runs.
    g_previous = qInstallMessageHandler(collect);
}

void TestClipboard::textRoundTrip()
{
    // Accented, Chinese and punctuation characters outside ASCII make a wrong text encoding show
    // up. The logged count is in UTF-16 units, not bytes: this string has 13 of them but takes 19
    // bytes in UTF-8.
    const QString text = QString::fromUtf8("héllo 文字 · 42");
    ClipboardService::instance().setText(text);
    QCOMPARE(QString::fromUtf8(xclipOut("UTF8_STRING")), text);
    QCOMPARE(ClipboardService::instance().text(), text);
    QCOMPARE(lastServiceMessage(), QStringLiteral("Text copied to clipboard · chars = %1").arg(text.size()));
    // Setting a null string must clear the earlier text both for this process and for a reader
    // outside it.
    ClipboardService::instance().setText(QString());
    QVERIFY(ClipboardService::instance().text().isEmpty());
    QVERIFY(xclipOut("UTF8_STRING").isEmpty());
}

void TestClipboard::nullPixmapRefused()
{
    // Known text goes in first, so that the read at the end can tell a refusal that leaves the
    // clipboard alone from one that clears it.
    ClipboardService::instance().setText("keep me");
    ClipboardService::instance().setImage(QPixmap());
    QCOMPARE(lastServiceMessage(), QStringLiteral("Refuse to copy null pixmap to clipboard"));
    QCOMPARE(QString::fromUtf8(xclipOut("UTF8_STRING")), QStringLiteral("keep me"));
}

void TestClipboard::pixmapOffered()
{
    // The sides differ so that swapped width and height would fail the size check. PNG is
    // lossless, so the colour can be compared exactly after the round trip.
    QImage img(30, 20, QImage::Format_RGB32);
    img.fill(QColor(10, 200, 30));
    ClipboardService::instance().setImage(QPixmap::fromImage(img));
    QVERIFY(targets().contains("image/png"));
    const QImage back = QImage::fromData(xclipOut("image/png"), "PNG");
    QCOMPARE(back.size(), QSize(30, 20));
    QCOMPARE(back.pixelColor(5, 5), QColor(10, 200, 30));
}

void TestClipboard::pngFileThreeWays()
{
    // The space in the name matters: in the URI list it has to appear as %20, which is what
    // FullyEncoded produces for the expected value.
    const QString path = m_dir.filePath("shot one.png");
    const QByteArray bytes = smallPng(QColor(200, 30, 30), QSize(16, 12));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    ClipboardService::instance().setImageFile(path);
    const QStringList t = targets();
    QVERIFY2(t.contains("text/uri-list") && t.contains("image/png"), qPrintable(t.join(',')));
    // Entries in a text/uri-list end with a line break, which trimmed() removes before the
    // comparison.
    QCOMPARE(QString::fromUtf8(xclipOut("text/uri-list")).trimmed(),
             QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded));
    // The file's own bytes, untouched.
    QCOMPARE(xclipOut("image/png"), bytes);
    // The log line carries the bare file name, not the path in the temporary folder.
    QCOMPARE(lastServiceMessage(),
             QStringLiteral("Image file copied to clipboard · shot one.png · bytes = %1 · inlined = true · firstFrame = true")
                 .arg(bytes.size()));
}

void TestClipboard::animatedGifFirstFrame()
{
    const QString path = m_dir.filePath("anim.gif");
    // Three frames of different plain colours tell which one gets decoded. Dithering is off so
    // that red stays pure and can be compared exactly.
    QCOMPARE(runPumping("convert", {"-delay", "10", "-size", "24x18", "xc:red", "xc:blue", "xc:lime", "+dither", "-colors", "256", path}),
             0);
    const QByteArray bytes = readFile(path);
    QVERIFY(!bytes.isEmpty());
    ClipboardService::instance().setImageFile(path);
    const QStringList t = targets();
    QVERIFY2(t.contains("text/uri-list") && t.contains("image/gif") && t.contains("image/png"),
             qPrintable(t.join(',')));
    // The GIF target must carry the whole file, animation included, while the PNG target carries
    // only a still picture made from it.
    QCOMPARE(xclipOut("image/gif"), bytes);
    const QImage first = QImage::fromData(xclipOut("image/png"), "PNG");
    QCOMPARE(first.size(), QSize(24, 18));
    // Red is the first frame; blue or lime here would mean that a later frame had been decoded.
    QCOMPARE(first.pixelColor(3, 3), QColor(Qt::red));
}

void TestClipboard::jpegOrientationApplied()
{
    // A 40x20 JPEG with an Exif block whose orientation (6) asks for a
    // quarter turn clockwise.
    QImage img(40, 20, QImage::Format_RGB32);
    img.fill(Qt::white);
    QByteArray jpeg;
    QBuffer buf(&jpeg);
    buf.open(QIODevice::WriteOnly);
    QVERIFY(img.save(&buf, "JPEG"));
    const QByteArray tiff = QByteArray::fromHex("4d4d002a00000008" "0001" "011200030000000100060000" "00000000");
    QByteArray app1 = QByteArray::fromHex("ffe1");
    // A JPEG segment's length counts its own two bytes but not the marker before it. Here that is
    // 2 + 6 for the Exif header + 26 for the TIFF part = 34, written high byte first as 0 and 34.
    const int len = 2 + 6 + tiff.size();
    // The explicit 6 is needed because the header ends in two zero bytes, where a plain C string
    // would be cut short.
    app1.append(char(len >> 8)).append(char(len & 0xff)).append("Exif\0\0", 6).append(tiff);
    // Offset 2 is just after the start-of-image marker, which has to stay first in the file.
    jpeg.insert(2, app1);
    const QString path = m_dir.filePath("turned.jpg");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(jpeg);
    f.close();
    QByteArray orientation;
    // An independent reader confirms the hand-built block first, so a failure further down points
    // at the clipboard service and not at the test file. RightTop is ImageMagick's name for
    // orientation 6.
    QCOMPARE(runPumping("identify", {"-format", "%[orientation]", path}, &orientation), 0);
    QCOMPARE(orientation, QByteArray("RightTop"));

    ClipboardService::instance().setImageFile(path);
    QVERIFY(targets().contains("image/jpeg"));
    QCOMPARE(xclipOut("image/jpeg"), jpeg);  // the bytes stay as they are
    const QImage decoded = QImage::fromData(xclipOut("image/png"), "PNG");
    // The quarter turn swaps the sides, 40x20 to 20x40. The picture is plain white, so the size is
    // the only sign of the turn.
    QCOMPARE(decoded.size(), QSize(20, 40));
}

void TestClipboard::inlineLimit_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("inlined");
    // The limit is inclusive: a file of exactly kInlineLimitBytes still has its own bytes offered,
    // and one byte more switches that off.
    QTest::newRow("exactly the limit") << ClipboardService::kInlineLimitBytes << true;
    QTest::newRow("one byte more") << ClipboardService::kInlineLimitBytes + 1 << false;
}

void TestClipboard::inlineLimit()
{
    QFETCH(qint64, size);
    QFETCH(bool, inlined);
    // A small PNG padded after its end chunk: decoders stop at the end chunk.
    const QString path = m_dir.filePath(QStringLiteral("big-%1.png").arg(size));
    QByteArray bytes = smallPng(QColor(0, 0, 255), QSize(8, 8));
    // The padding is whatever is missing up to the wanted size, so the file's length hits the
    // limit to the byte while the picture stays 8x8.
    bytes.append(QByteArray(int(size - bytes.size()), '\0'));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), size);
    f.close();
    ClipboardService::instance().setImageFile(path);
    QVERIFY(lastServiceMessage().endsWith(
        QStringLiteral("· bytes = %1 · inlined = %2 · firstFrame = true").arg(size).arg(inlined ? "true" : "false")));
    // Qt hands out a selection this large in pieces and drops the transfer
    // when the reader has not taken a piece within 5 s; a starved machine's
    // xclip can miss that and then waits for ever, so the read is tried again.
    QByteArray png;
    // Stops at the first read that brings data. If all three come back empty, the checks below
    // still fail: the sizes differ in one branch, and the decoded picture is not 8x8 in the other.
    for (int attempt = 0; attempt < 3 && png.isEmpty(); ++attempt)
        png = xclipOut("image/png");
    if (inlined) {
        QCOMPARE(png.size(), bytes.size());
        QVERIFY(png == bytes);
    } else {
        // Only the decoded image remains, encoded afresh.
        QVERIFY(png.size() < 10000);
        // This also catches an empty read, which would pass the upper bound above but decodes to a
        // null image.
        QCOMPARE(QImage::fromData(png, "PNG").size(), QSize(8, 8));
    }
    // The link to the file is offered on both sides of the limit; only the inlined bytes depend on
    // the size.
    QVERIFY(targets().contains("text/uri-list"));
}

void TestClipboard::missingOrFolderRefused_data()
{
    QTest::addColumn<QString>("path");
    // The rows use m_dir, which is ready because QtTest runs initTestCase() before any data
    // function.
    QTest::newRow("missing") << m_dir.filePath("nope.png");
    QTest::newRow("folder") << m_dir.path();
    QTest::newRow("empty") << QString();
}

void TestClipboard::missingOrFolderRefused()
{
    QFETCH(QString, path);
    ClipboardService::instance().setText("still here");
    ClipboardService::instance().setImageFile(path);
    // All three rows share one sentence with the path appended, so for the empty path it ends
    // right after the colon and space.
    QCOMPARE(lastServiceMessage(), QStringLiteral("Refuse to copy missing image file to clipboard: %1").arg(path));
    QCOMPARE(QString::fromUtf8(xclipOut("UTF8_STRING")), QStringLiteral("still here"));
}

// A file that declares a picture past the bounds (a history entry's file
// can be replaced on disk, under any name) is refused with the bounds'
// sentence before anything is decoded, and the clipboard keeps what it had.
void TestClipboard::beyondBoundsRefused_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("told");  // what the user reads, in part
    QTest::newRow("a PNG that declares 20000 x 20000")
        << "huge.png" << test::pngDeclaring(QSize(20000, 20000)) << QStringLiteral("图片太大：20000 × 20000");
    QTest::newRow("a GIF of 16000 x 16000 with 20,000 frames")
        << "many.gif" << test::gifDeclaring(QSize(16000, 16000), 20000) << QStringLiteral("动画太大");
    QTest::newRow("a PNG that ends inside a text chunk of 1.75 GiB")
        << "cut.png" << test::pngCutInsideAHugeChunk() << QStringLiteral("声明的数据结束之前就断了");
    // The suffix says video but the bytes are a PNG, so the row passes only if the file's content,
    // not its name, decides the check.
    QTest::newRow("a recording's name over a PNG that declares 20000 x 20000")
        << "clip.mp4" << test::pngDeclaring(QSize(20000, 20000)) << QStringLiteral("图片太大：20000 × 20000");
}

void TestClipboard::beyondBoundsRefused()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, told);
    const QString path = m_dir.filePath(name);
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
    f.close();
    ClipboardService::instance().setText("still here");
    QString why;
    // A refusal is reported in three ways that must agree: the false result, the reason written to
    // why, and the log line that names the file.
    QVERIFY(!ClipboardService::instance().setImageFile(path, &why));
    QVERIFY2(why.contains(told), qPrintable(why));
    QVERIFY2(lastServiceMessage().startsWith(QStringLiteral("Refuse to copy image file to clipboard: ") + name),
             qPrintable(lastServiceMessage()));
    QCOMPARE(QString::fromUtf8(xclipOut("UTF8_STRING")), QStringLiteral("still here"));
}

TESSARY_PRIVATE_DISPLAY_TEST_MAIN(TestClipboard, false)
#include "tst_clipboard.moc"
