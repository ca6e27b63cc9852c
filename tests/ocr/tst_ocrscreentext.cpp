// The engine's line finding and preparation on painted screen lines: each
// line is found alone, and the script its picture shows decides the model
// that reads it first, so a Chinese line taken for Latin would be read by
// the English model into noise before the Chinese one is asked, and a Latin
// line taken for Chinese costs the slow model a reading; the rows of a
// terminal set tight, touching through an underscore, are lines of their
// own; the indicators of check boxes and radio buttons are no text.

#include "ocr/engine/screentext.h"
#include "tests/support/testenv.h"

#include <QCheckBox>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QRadioButton>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOptionButton>
#include <QTest>
#include <QVBoxLayout>

using namespace tessary::ocrengine;

namespace {

// A picture as the engine's grey image.
Gray grey(const QImage& image)
{
    const QImage g8 = image.convertToFormat(QImage::Format_Grayscale8);
    Gray g;
    g.width = g8.width();
    g.height = g8.height();
    g.pixels.resize(size_t(g.width) * size_t(g.height));
    for (int y = 0; y < g.height; ++y)
        std::copy_n(g8.constScanLine(y), g.width, g.pixels.data() + size_t(y) * size_t(g.width));
    return g;
}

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
    return grey(image);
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

    // A line of large text (headings, a title bar, a picture of a number)
    // is one line whatever its size: its glyphs stand far apart and its
    // strokes are thick, and neither parts it into columns or rows.
    void largeTextIsOneLine_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("px");
        QTest::addColumn<bool>("dark");
        const QString sans = QStringLiteral("DejaVu Sans");
        const QString cjk = QStringLiteral("Noto Sans CJK SC");
        const QString serif = QStringLiteral("Noto Serif CJK SC");
        const QString mono = QStringLiteral("DejaVu Sans Mono");
        for (const int px : {11, 14, 20, 24, 28, 32, 36, 40, 44, 48, 56}) {
            QTest::addRow("Settings 2048, %d px", px) << QStringLiteral("Settings 2048") << sans << px << false;
            QTest::addRow("heading, %d px", px) << QStringLiteral("截图历史 History 12") << cjk << px << false;
            QTest::addRow("serif, %d px, dark", px) << QStringLiteral("第 2 章 安装与配置") << serif << px << true;
            QTest::addRow("digits, %d px, dark", px) << QStringLiteral("v1.0 2048 x 1536") << mono << px << true;
        }
    }
    void largeTextIsOneLine()
    {
        QFETCH(QString, text);
        QFETCH(QString, family);
        QFETCH(int, px);
        QFETCH(bool, dark);
        QFont font(family);
        font.setPixelSize(px);
        const QSize size = QFontMetrics(font).size(0, text) + QSize(2 * px + 40, px + 40);
        QImage image(size, QImage::Format_RGB32);
        image.fill(dark ? QColor(0x1e1e1e) : QColor(0xffffff));
        {
            QPainter p(&image);
            p.setRenderHint(QPainter::TextAntialiasing, true);
            p.setFont(font);
            p.setPen(dark ? QColor(0xd4d4d4) : QColor(0x1f2328));
            p.drawText(image.rect(), Qt::AlignCenter, text);
        }
        const std::vector<TextLine> lines = findLines(grey(image));
        QStringList boxes;
        for (const TextLine& l : lines)
            boxes << QStringLiteral("%1,%2-%3,%4").arg(l.box.left).arg(l.box.top).arg(l.box.right).arg(l.box.bottom);
        QVERIFY2(lines.size() == 1, qPrintable(boxes.join(QLatin1Char(' '))));
        // The whole text in it, not a part.
        const QRect ink = QFontMetrics(font).boundingRect(image.rect(), Qt::AlignCenter, text);
        QVERIFY2(lines.front().box.width() * 10 >= ink.width() * 9, qPrintable(boxes.join(QLatin1Char(' '))));
    }

    // Rows of a terminal set as tight as xterm sets them: an underscore at
    // the bottom of one row touches the tops of the next row's Chinese, and
    // the gap between other rows is a single pixel. Each row is a line of
    // its own, and the first row's underscores stay with it (its box
    // reaches down to them) rather than going to the next.
    void touchingRows_data()
    {
        QTest::addColumn<int>("px");
        QTest::addColumn<bool>("dark");
        QTest::newRow("11 px, dark") << 11 << true;
        QTest::newRow("13 px, light") << 13 << false;
        QTest::newRow("16 px, dark") << 16 << true;
    }
    void touchingRows()
    {
        QFETCH(int, px);
        QFETCH(bool, dark);
        const QStringList rows = {QStringLiteral("user@host:~/my_project_dir$ ls"), QStringLiteral("构建完成，用时四十二秒"),
                                  QStringLiteral("snake_case_name qid_mask"), QStringLiteral("正在编译界面组件")};
        QFont latin(QStringLiteral("DejaVu Sans Mono"));
        latin.setPixelSize(px);
        QFont wide(QStringLiteral("Noto Sans Mono CJK SC"));
        wide.setPixelSize(px);
        // A terminal's pitch: the Latin face's height, which the CJK
        // glyphs fill to the last row.
        const int pitch = QFontMetrics(latin).height();
        QImage image(700, pitch * int(rows.size()) + 20, QImage::Format_RGB32);
        image.fill(dark ? QColor(0x1e1e1e) : QColor(0xffffff));
        {
            QPainter p(&image);
            p.setRenderHint(QPainter::TextAntialiasing, true);
            p.setPen(dark ? QColor(0xd4d4d4) : QColor(0x1f2328));
            for (int i = 0; i < rows.size(); ++i) {
                p.setFont(rows[i].at(0).unicode() > 0x2e80 ? wide : latin);
                p.drawText(QPoint(10, 10 + i * pitch + QFontMetrics(latin).ascent()), rows[i]);
            }
        }
        const std::vector<TextLine> lines = findLines(grey(image));
        QCOMPARE(lines.size(), size_t(rows.size()));
        for (size_t i = 0; i < lines.size(); ++i) {
            // Each line in its own row of cells (the CJK glyphs reach a
            // little above theirs).
            const Box& b = lines[i].box;
            const int top = 10 + int(i) * pitch, middle = (b.top + b.bottom) / 2;
            QVERIFY2(middle >= top && middle < top + pitch && b.height() <= pitch + 2,
                     qPrintable(QStringLiteral("row %1: %2..%3, cell %4..%5").arg(i).arg(b.top).arg(b.bottom).arg(top).arg(top + pitch - 1)));
        }
        // The underscores below the first row, touching the tops of the
        // Chinese under them, are the lowest ink of that row.
        QVERIFY(lines[0].box.bottom >= 10 + QFontMetrics(latin).ascent() + 1);
    }

    // A window of widgets: a check box's square and a radio button's ring
    // (with the mark or dot they hold) are no text, and the line of each
    // label begins after them.
    void indicatorsAreNoText_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void indicatorsAreNoText()
    {
        QFETCH(bool, dark);
        QWidget window;
        window.setAttribute(Qt::WA_DontShowOnScreen);
        QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"));
        QPalette palette;
        palette.setColor(QPalette::Window, dark ? QColor(0x2b2b2b) : QColor(0xefefef));
        palette.setColor(QPalette::WindowText, dark ? QColor(0xe6e6e6) : QColor(0x1a1a1a));
        palette.setColor(QPalette::Base, dark ? QColor(0x1e1e1e) : QColor(0xffffff));
        palette.setColor(QPalette::Text, dark ? QColor(0xe6e6e6) : QColor(0x1a1a1a));
        window.setPalette(palette);
        window.setAutoFillBackground(true);
        QFont font(QStringLiteral("Noto Sans CJK SC"));
        font.setPixelSize(15);
        window.setFont(font);
        auto* layout = new QVBoxLayout(&window);
        QList<QAbstractButton*> buttons;
        buttons << new QCheckBox(QStringLiteral("显示隐藏文件")) << new QCheckBox(QStringLiteral("Show line numbers"))
                << new QRadioButton(QStringLiteral("保存到剪贴板")) << new QRadioButton(QStringLiteral("Save to a file"));
        buttons[0]->setChecked(true);
        buttons[2]->setChecked(true);
        for (QAbstractButton* b : buttons) {
            b->setStyle(fusion);
            layout->addWidget(b);
        }
        window.setStyle(fusion);
        window.resize(400, 200);
        window.show();
        const std::vector<TextLine> lines = findLines(grey(window.grab().toImage()));
        QCOMPARE(lines.size(), size_t(buttons.size()));
        for (size_t i = 0; i < lines.size(); ++i) {
            // Where the label's text begins, as the style lays it out.
            QStyleOptionButton option;
            option.initFrom(buttons[int(i)]);
            const QStyle::SubElement label = qobject_cast<QCheckBox*>(buttons[int(i)]) ? QStyle::SE_CheckBoxContents
                                                                                        : QStyle::SE_RadioButtonContents;
            const int textLeft = buttons[int(i)]->mapTo(&window, fusion->subElementRect(label, &option, buttons[int(i)]).topLeft()).x();
            QVERIFY2(lines[i].box.left >= textLeft,
                     qPrintable(QStringLiteral("line %1 begins at %2, its label at %3").arg(i).arg(lines[i].box.left).arg(textLeft)));
        }
        delete fusion;
    }
};

TESSARY_TEST_MAIN(TestOcrScreenText)
#include "tst_ocrscreentext.moc"
