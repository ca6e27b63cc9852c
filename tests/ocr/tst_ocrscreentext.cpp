// The engine's line finding and preparation on painted screen lines: each
// line is found alone, and the script its picture shows decides the model
// that reads it first, so a Chinese line taken for Latin would be read by
// the English model into noise before the Chinese one is asked, and a Latin
// line taken for Chinese costs the slow model a reading.

#include "ocr/engine/screentext.h"
#include "tests/support/testenv.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QTest>

using namespace tessary::ocrengine;

namespace {

// One line of text painted as a screen shows it, as the engine's grey image.
Gray paintLine(const QString& text, const QString& family, int px, QColor ink, QColor ground)
{
    QImage image(1000, px * 3, QImage::Format_RGB32);
    image.fill(ground);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::TextAntialiasing, true);
        QFont font(family);
        font.setPixelSize(px);
        p.setFont(font);
        p.setPen(ink);
        p.drawText(QRect(20, px, 960, px * 2), Qt::AlignLeft | Qt::AlignTop, text);
    }
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    Gray g;
    g.width = grey.width();
    g.height = grey.height();
    g.pixels.resize(size_t(g.width) * size_t(g.height));
    for (int y = 0; y < g.height; ++y)
        std::copy_n(grey.constScanLine(y), g.width, g.pixels.data() + size_t(y) * size_t(g.width));
    return g;
}

}  // namespace

class TestOcrScreenText : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void scriptOfALine_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("px");
        QTest::addColumn<bool>("dark");  // light text on a dark ground
        QTest::addColumn<bool>("ideographic");

        const QString sans = QStringLiteral("Noto Sans CJK SC");
        const QString mono = QStringLiteral("Noto Sans Mono CJK SC");
        const QString code = QStringLiteral("DejaVu Sans Mono");
        QTest::newRow("label") << QStringLiteral("保存位置") << sans << 14 << false << true;
        QTest::newRow("small hint") << QStringLiteral("所有截图和录屏都会放在这个文件夹里") << sans << 12 << false << true;
        QTest::newRow("title") << QStringLiteral("设置") << sans << 22 << false << true;
        QTest::newRow("one small character") << QStringLiteral("是") << sans << 12 << false << true;
        QTest::newRow("a month in a terminal") << QStringLiteral("三月") << mono << 16 << true << true;
        QTest::newRow("terminal output") << QStringLiteral("构建完成，用时 42 秒。") << mono << 16 << true << true;
        QTest::newRow("Chinese beside Latin") << QStringLiteral("Tip: 在历史记录页面按 Ctrl+F 搜索") << sans << 14 << false << true;
        QTest::newRow("English sentence") << QStringLiteral("Quickly capture, annotate and share screenshots") << sans << 16 << false << false;
        QTest::newRow("include line") << QStringLiteral("#include <QtConcurrent/QtConcurrent>") << code << 14 << false << false;
        QTest::newRow("code with brackets") << QStringLiteral("std::vector<Strip> parts(size_t(strips)); // B&E 83") << code << 14 << true << false;
        QTest::newRow("shell command") << QStringLiteral("$ sudo apt install tesseract-ocr-chi-sim") << mono << 16 << true << false;
        QTest::newRow("dates and numbers") << QStringLiteral("2024-03-15 18:07  12,288 kB  v3.2.1 (x86_64)") << sans << 13 << false << false;
    }
    void scriptOfALine()
    {
        QFETCH(QString, text);
        QFETCH(QString, family);
        QFETCH(int, px);
        QFETCH(bool, dark);
        QFETCH(bool, ideographic);
        const Gray image = dark ? paintLine(text, family, px, QColor(0xd4d4d4), QColor(0x1e1e1e))
                                : paintLine(text, family, px, QColor(0x1f2328), QColor(0xffffff));
        const std::vector<TextLine> lines = findLines(image);
        QCOMPARE(lines.size(), size_t(1));
        double scale = 0;
        const Gray prepared = prepareLine(image, lines.front().box, &scale);
        QVERIFY(scale >= 1);
        QCOMPARE(looksIdeographic(prepared), ideographic);
    }
};

TESSARY_TEST_MAIN(TestOcrScreenText)
#include "tst_ocrscreentext.moc"
