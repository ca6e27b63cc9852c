// Pins from another program's clipboard: the picture's bytes are checked
// before they are decoded. A few bytes that declare an enormous picture are
// refused with the reason (never a pin of black over the whole screen), a
// picture that is there but cannot be read says so, and only an empty
// clipboard is "no picture".

#include "core/configmanager.h"
#include "core/imagebounds.h"
#include "history/storageservice.h"
#include "pins/pinmanager.h"
#include "pins/pinwindow.h"
#include "tests/support/hostilepictures.h"
#include "tests/support/testenv.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QtTest>

using namespace tessary;

namespace {

void offer(const QString& mime, const QByteArray& bytes)
{
    auto* data = new QMimeData;
    data->setData(mime, bytes);
    QGuiApplication::clipboard()->setMimeData(data);
}

QByteArray pngBytes(const QSize& size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(200, 60, 20));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

}  // namespace

class TestPinClipboard : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void pictures_data();
    void pictures();
};

void TestPinClipboard::initTestCase()
{
    // The decoder's own limit as the program sets it at start.
    imagebounds::applyDecoderLimit();
    ConfigManager::instance().load();
    StorageService::instance().initialize();
}

void TestPinClipboard::cleanup()
{
    QGuiApplication::clipboard()->clear();
}

void TestPinClipboard::pictures_data()
{
    QTest::addColumn<QString>("mime");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("pinned");
    QTest::addColumn<QString>("told");  // what the user reads, in part

    QTest::newRow("an ordinary PNG") << "image/png" << pngBytes(QSize(120, 80)) << true << QString();
    QTest::newRow("55 bytes of BMP that declare 15000 x 15000")
        << "image/bmp" << test::bmpDeclaring(QSize(15000, 15000)) << false << QStringLiteral("图片数据不完整");
    QTest::newRow("a PNG that declares 20000 x 20000")
        << "image/png" << test::pngDeclaring(QSize(20000, 20000)) << false << QStringLiteral("图片太大：20000 × 20000");
    QTest::newRow("a GIF of 16000 x 16000 with 20,000 frames")
        << "image/gif" << test::gifDeclaring(QSize(16000, 16000), 20000) << false << QStringLiteral("动画太大");
    QTest::newRow("a PNG that ends inside a text chunk of 1.75 GiB")
        << "image/png" << test::pngCutInsideAHugeChunk() << false << QStringLiteral("声明的数据结束之前就断了");
    QTest::newRow("a PNG whose header is followed by a text chunk of 1.75 GiB, cut")
        << "image/png" << test::pngCutInsideAHugeChunk(true) << false << QStringLiteral("声明的数据结束之前就断了");
    QTest::newRow("bytes that are no picture")
        << "image/png" << QByteArray("not a picture at all") << false << QStringLiteral("剪贴板里的图片读不出来");
    QTest::newRow("only text") << "text/plain" << QByteArray("words") << false << QStringLiteral("剪贴板里没有图片");
}

void TestPinClipboard::pictures()
{
    QFETCH(QString, mime);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, pinned);
    QFETCH(QString, told);
    offer(mime, bytes);
    PinManager pins;
    QString refusal;
    QCOMPARE(pins.pasteFromClipboard(&refusal), pinned);
    QCOMPARE(pins.pinCount(), pinned ? 1 : 0);
    if (pinned) {
        QCOMPARE(pins.pins().first()->pixmap().size(), QSize(120, 80));
        pins.closeAll(true);
        return;
    }
    const QString text = PinManager::clipboardRefusalText(refusal);
    QVERIFY2(text.contains(told), qPrintable(text));
}

TESSARY_TEST_MAIN(TestPinClipboard)
#include "tst_pinclipboard.moc"
