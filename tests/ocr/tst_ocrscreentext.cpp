// The engine's line finding and preparation on painted screen lines: each
// line is found alone, and the script its picture shows decides the model
// that reads it first, so a Chinese line taken for Latin would be read by
// the English model into noise before the Chinese one is asked, and a Latin
// line taken for Chinese costs the slow model a reading; the rows of a
// terminal set tight, touching through an underscore, are lines of their
// own; the indicators of check boxes and radio buttons, and the arrows of
// spin boxes and combo boxes, are no text.

#include "ocr/engine/screentext.h"
#include "ocr/engine/textcells.h"
#include "ocr/engine/textfix.h"
#include "tests/support/testenv.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QImage>
#include <QPainter>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionSpinBox>
#include <QTest>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <tuple>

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

// One line of a web page's ink and paper (or of other colours), found and
// prepared as the engine does; false when it is not found as one line.
bool preparedPageLine(const QString& text, const QString& family, int px, Gray* prepared, QColor ink = QColor(0x24292f),
                      QColor ground = QColor(0xfafaf7))
{
    const Gray g = paintLine(text, family, px, ink, ground);
    const std::vector<TextLine> lines = findLines(g);
    if (lines.size() != 1)
        return false;
    double scale = 1;
    *prepared = prepareLine(g, lines[0].box, &scale);
    closeGaps(prepared);
    strengthenUnderscores(prepared);
    return true;
}

// Lines painted as a terminal draws them, one to a row: each character in
// the middle of its cell, ideographs (of their own face) in two cells.
Gray paintRows(const QStringList& rows, int px, int* cellWidth = nullptr)
{
    const int pitch = px * 3 / 2;
    QImage image(1000, px * 3 + pitch * int(rows.size() - 1), QImage::Format_RGB32);
    image.fill(QColor(0xffffff));
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::TextAntialiasing, true);
        QFont latin(QStringLiteral("DejaVu Sans Mono")), wide(QStringLiteral("Noto Sans Mono CJK SC"));
        latin.setPixelSize(px);
        wide.setPixelSize(px);
        const int cell = QFontMetrics(latin).horizontalAdvance(QLatin1Char('M'));
        if (cellWidth)
            *cellWidth = cell;
        p.setPen(QColor(0x1a1a1a));
        for (qsizetype row = 0; row < rows.size(); ++row) {
            int x = 20;
            const int y = px + pitch * int(row);
            for (const QChar c : rows.at(row)) {
                const bool ideograph = c.unicode() >= 0x2E80;
                const int w = ideograph ? 2 * cell : cell;
                p.setFont(ideograph ? wide : latin);
                p.drawText(QRect(x, y, w, px * 2), Qt::AlignHCenter | Qt::AlignTop, QString(c));
                x += w;
            }
        }
    }
    return grey(image);
}

// One line painted as a terminal draws it.
Gray paintCells(const QString& text, int px)
{
    return paintRows({text}, px);
}

// One painted line, found alone and prepared for a recogniser; an empty
// picture when it was not found as one line.
Gray preparedLine(const QString& text, const QString& family, int px, QColor ink, QColor ground)
{
    const Gray image = paintLine(text, family, px, ink, ground);
    const std::vector<TextLine> lines = findLines(image);
    if (lines.size() != 1)
        return Gray{};
    double scale = 0;
    return prepareLine(image, lines.front().box, &scale);
}

// The quote marks a measure found, one character each.
QString quoteMarksText(const std::vector<char>& marks)
{
    return QString::fromLatin1(marks.data(), qsizetype(marks.size()));
}

// The light and the dark theme most tables paint their lines in.
Gray themedLine(const QString& text, const QString& family, int px, bool dark)
{
    return dark ? paintLine(text, family, px, QColor(0xd4d4d4), QColor(0x1e1e1e))
                : paintLine(text, family, px, QColor(0x1a1a1a), QColor(0xefefef));
}
Gray themedPreparedLine(const QString& text, const QString& family, int px, bool dark)
{
    return dark ? preparedLine(text, family, px, QColor(0xd4d4d4), QColor(0x1e1e1e))
                : preparedLine(text, family, px, QColor(0x1a1a1a), QColor(0xefefef));
}

// A window of widgets in a light or a dark theme, in a face and size, off
// the screen.
void dress(QWidget* window, bool dark, const QString& family, int px)
{
    window->setAttribute(Qt::WA_DontShowOnScreen);
    QPalette palette;
    palette.setColor(QPalette::Window, dark ? QColor(0x2b2b2b) : QColor(0xefefef));
    palette.setColor(QPalette::WindowText, dark ? QColor(0xe6e6e6) : QColor(0x1a1a1a));
    palette.setColor(QPalette::Base, dark ? QColor(0x1e1e1e) : QColor(0xffffff));
    palette.setColor(QPalette::Text, dark ? QColor(0xe6e6e6) : QColor(0x1a1a1a));
    window->setPalette(palette);
    window->setAutoFillBackground(true);
    QFont font(family);
    font.setPixelSize(px);
    window->setFont(font);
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

    // A short label of dense ideographs can have more ink than ground
    // inside its tight box; it is still prepared dark on white, its
    // glyphs standing apart, not as one block of ground around light
    // strokes.
    void denseLabelKeepsItsGround_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("px");
        QTest::addColumn<bool>("dark");  // light text on a dark ground
        QTest::addColumn<bool>("bold");

        const QString sans = QStringLiteral("Noto Sans CJK SC");
        const QString wqy = QStringLiteral("WenQuanYi Zen Hei");
        QTest::newRow("button, dark") << QStringLiteral("确定") << sans << 12 << true << false;
        QTest::newRow("label, dark") << QStringLiteral("解锁") << sans << 12 << true << false;
        QTest::newRow("bold title, dark") << QStringLiteral("无效编号") << sans << 18 << true << true;
        QTest::newRow("bold title, light") << QStringLiteral("无效编号") << sans << 18 << false << true;
        QTest::newRow("other face, light") << QStringLiteral("确定") << wqy << 12 << false << true;
        QTest::newRow("sparse label") << QStringLiteral("工具") << sans << 12 << true << false;
    }
    void denseLabelKeepsItsGround()
    {
        QFETCH(QString, text);
        QFETCH(QString, family);
        QFETCH(int, px);
        QFETCH(bool, dark);
        QFETCH(bool, bold);
        QImage image(400, px * 3, QImage::Format_RGB32);
        image.fill(dark ? QColor(0x2b2b2b) : QColor(0xefefef));
        {
            QPainter p(&image);
            QFont font(family);
            font.setPixelSize(px);
            font.setBold(bold);
            p.setFont(font);
            p.setPen(dark ? QColor(0xe6e6e6) : QColor(0x1a1a1a));
            p.drawText(QRect(20, px, 360, px * 2), Qt::AlignLeft | Qt::AlignTop, text);
        }
        const Gray g = grey(image);
        const std::vector<TextLine> lines = findLines(g);
        QCOMPARE(lines.size(), size_t(1));
        double scale = 0;
        const Gray prepared = prepareLine(g, lines.front().box, &scale);
        // The ground's pixels inside the box come out white.
        const Box& box = lines.front().box;
        const uint8_t ground = g.at(0, 0);
        const int m = int(pictureColumn(box, scale, 0));
        int groundPixels = 0, white = 0;
        for (int y = box.top; y <= box.bottom; ++y) {
            for (int x = box.left; x <= box.right; ++x) {
                if (g.at(x, y) != ground)
                    continue;
                ++groundPixels;
                const int px = m + int((x - box.left + 0.5) * scale), py = m + int((y - box.top + 0.5) * scale);
                white += prepared.at(px, py) >= 128;
            }
        }
        QVERIFY(groundPixels > 0);
        QVERIFY2(white * 10 >= groundPixels * 9, qPrintable(QStringLiteral("%1 of %2").arg(white).arg(groundPixels)));
    }

    // Ideographs that no column crosses four times, small ones whose
    // strokes run together and those of few strokes, are still told by
    // their shape: square glyphs as tall as the line. Latin text, set
    // apart in a monospace face or a sans-serif one, is not.
    void glyphsShapedAsIdeographs_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("px");
        QTest::addColumn<bool>("shaped");
        const QString mono = QStringLiteral("WenQuanYi Micro Hei Mono");
        const QString code = QStringLiteral("DejaVu Sans Mono");
        const QString sans = QStringLiteral("DejaVu Sans");
        QTest::newRow("small folder before a path") << QStringLiteral("级配置文/window_layout.h:214:") << mono << 11 << true;
        QTest::newRow("few strokes in a comment") << QStringLiteral("218 /* 文件过大 */") << code << 18 << true;
        QTest::newRow("few strokes, small") << QStringLiteral("执行失败") << mono << 12 << true;
        QTest::newRow("capitals") << QStringLiteral("MERCHANTABILITY or FITNESS FOR A PARTICULAR PURPOSE") << code << 12 << false;
        QTest::newRow("include line") << QStringLiteral("#include <sys/types.h> // 100% & @home") << code << 14 << false;
        QTest::newRow("English sentence") << QStringLiteral("Quickly capture, annotate and share screenshots") << sans << 16 << false;
    }
    void glyphsShapedAsIdeographs()
    {
        QFETCH(QString, text);
        QFETCH(QString, family);
        QFETCH(int, px);
        QFETCH(bool, shaped);
        const Gray prepared = preparedLine(text, family, px, QColor(0x839496), QColor(0x002b36));
        QVERIFY(prepared.width > 0);
        QCOMPARE(squareGlyphs(prepared) >= 2, shaped);
    }

    // An underscore between two words of a name stands right beside their
    // glyphs; one set apart by spaces does not.
    void underscoresBetweenGlyphs_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("px");
        QTest::addColumn<QList<bool>>("between");
        QTest::newRow("a file name, 14 px") << QStringLiteral("real_feedback_state.h") << 14 << QList<bool>{true, true};
        QTest::newRow("a file name, 18 px") << QStringLiteral("real_feedback_state.h") << 18 << QList<bool>{true, true};
        QTest::newRow("a joined pair") << QStringLiteral("char *__stream;") << 16 << QList<bool>{true};
        QTest::newRow("set apart") << QStringLiteral("a _ b") << 16 << QList<bool>{false};
        // At 11 and 12 px the underscore lies below the descenders, a pixel
        // thin and half covered: fainter than any row of the letters.
        QTest::newRow("a file name, 11 px") << QStringLiteral("sensitive_sparse_menu.c") << 11 << QList<bool>{true, true};
        QTest::newRow("a file name, 12 px") << QStringLiteral("x86_64-linux-gnu-nm") << 12 << QList<bool>{true};
    }
    void underscoresBetweenGlyphs()
    {
        QFETCH(QString, text);
        QFETCH(int, px);
        QFETCH(QList<bool>, between);
        const Gray image = paintLine(text, QStringLiteral("DejaVu Sans Mono"), px, QColor(0x839496), QColor(0x002b36));
        const std::vector<TextLine> lines = findLines(image);
        QCOMPARE(lines.size(), size_t(1));
        double scale = 0;
        Gray prepared = prepareLine(image, lines.front().box, &scale);
        closeGaps(&prepared);
        const Underscores found = strengthenUnderscores(&prepared);
        QCOMPARE(QList<bool>(found.between.begin(), found.between.end()), between);
    }

    // Stem glyphs as a small terminal draws them, once the line is scaled
    // for reading ('#' darkest ink, '+' dark, '-' faint, '.' ground): at 12
    // px Liberation's "l" shows its flag two pixels out, short of a serif's
    // reach, and its foot short of an "L"'s bar.
    void stemShapesOfScreens_data()
    {
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("shape");
        QTest::addRow("Liberation l, 12 px") << QStringList{"+++-...", "+++-...", "-++--..", "-++-...", ".-+-...",
                                                            ".-+-...", ".-+-...", ".-+-...", ".-+-...", ".-+-...",
                                                            ".-+-...", ".-+-...", ".-+-...", ".-+--..", ".-+--..",
                                                            ".-++---", ".-+++++", "..-+++-"}
                                             << QStringLiteral("l");
        QTest::addRow("Liberation L, 12 px") << QStringList{"+--......", "++-......", "++-......", "++-......",
                                                            "++-......", "++-......", "++-......", "++-......",
                                                            "++-......", "++-......", "++-......", "++-......",
                                                            "++-......", "++-......", "+++------", "+##++++++",
                                                            "+++++++++"}
                                             << QStringLiteral("L");
    }
    void stemShapesOfScreens()
    {
        QFETCH(QStringList, rows);
        QFETCH(QString, shape);
        constexpr int margin = 4;
        Gray line;
        line.width = int(rows.front().size()) + 2 * margin;
        line.height = int(rows.size()) + 2 * margin;
        line.pixels.assign(size_t(line.width) * size_t(line.height), 230);
        for (int y = 0; y < int(rows.size()); ++y) {
            for (int x = 0; x < int(rows[y].size()); ++x) {
                const char c = rows[y].at(x).toLatin1();
                line.pixels[size_t(y + margin) * size_t(line.width) + size_t(x + margin)] =
                    c == '#' ? 40 : c == '+' ? 100 : c == '-' ? 160 : 230;
            }
        }
        const auto runs = inkRuns(line);
        QCOMPARE(runs.size(), size_t(1));
        const char c = stemShape(line, runs.front());
        QCOMPARE(c ? QString(QLatin1Char(c)) : QString(), shape);
    }

    // The stem glyphs of monospace faces, told by their serifs: the "l"
    // of terminals has a foot to the right, their "1" a bar to both sides,
    // and "L" a long bar to the right; WenQuanYi's "l" has the bar that
    // others give their "1", and its "1" none. Other letters are no stems.
    void stemGlyphShapes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("px");
        QTest::addColumn<QString>("shapes");  // per run of ink, "." for none
        const QString dejavu = QStringLiteral("DejaVu Sans Mono");
        const QString liberation = QStringLiteral("Liberation Mono");
        const QString wqy = QStringLiteral("WenQuanYi Micro Hei Mono");
        const QString text = QStringLiteral("l 1 L b t i f I j [ ] ! | k 4");
        for (int px : {11, 12, 14, 16, 20}) {
            QTest::addRow("DejaVu, %d px", px) << text << dejavu << px << QStringLiteral("lBL............");
            // Liberation's "1" below 14 px shows too little of its flag to
            // be told, and is left as it was read.
            QTest::addRow("Liberation, %d px", px) << text << liberation << px
                                                   << (px < 14 ? QStringLiteral("l.L............") : QStringLiteral("lBL............"));
            QTest::addRow("WenQuanYi, %d px", px) << text << wqy << px << QStringLiteral("B.L............");
        }
    }
    void stemGlyphShapes()
    {
        QFETCH(QString, text);
        QFETCH(QString, family);
        QFETCH(int, px);
        QFETCH(QString, shapes);
        const Gray prepared = preparedLine(text, family, px, QColor(0xd4d4d4), QColor(0x1e1e1e));
        QVERIFY(prepared.width > 0);
        QString found;
        for (const auto& run : inkRuns(prepared)) {
            const char c = stemShape(prepared, run);
            found += c ? QLatin1Char(c) : QLatin1Char('.');
        }
        QCOMPARE(found, shapes);
    }

    // A line of large text (headings, a title bar, a picture of a number)
    // is one line whatever its size, and all of it: its glyphs stand far
    // apart and its strokes are thick, and neither parts it into columns or
    // rows nor makes a glyph (an 8, a 0) look like an indicator.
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
            QTest::addRow("digits, %d px, dark", px) << QStringLiteral("v1.0 2048 x 1536 8 0 6 9 B") << mono << px << true;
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
        const Gray picture = grey(image);
        Gray cleaned;
        const std::vector<TextLine> lines = findLines(picture, &cleaned);
        // No glyph is taken for a check box's square or a radio button's
        // ring and painted out.
        QVERIFY(cleaned.pixels == picture.pixels);
        QStringList boxes;
        for (const TextLine& l : lines)
            boxes << QStringLiteral("%1,%2-%3,%4").arg(l.box.left).arg(l.box.top).arg(l.box.right).arg(l.box.bottom);
        QVERIFY2(lines.size() == 1, qPrintable(boxes.join(QLatin1Char(' '))));
        // The whole text in it, not a part.
        const QRect ink = QFontMetrics(font).boundingRect(image.rect(), Qt::AlignCenter, text);
        QVERIFY2(lines.front().box.width() * 10 >= ink.width() * 9, qPrintable(boxes.join(QLatin1Char(' '))));
    }

    // Inside a prepared line, a gap wider than the ink is tall (a label and
    // its field, the items of a row of radio buttons) is narrowed, and the
    // spaces between words and the cells of a terminal keep their width.
    void wideGapsNarrowed_data()
    {
        QTest::addColumn<QString>("left");
        QTest::addColumn<QString>("right");
        QTest::addColumn<int>("px");
        QTest::addColumn<double>("spaces");  // in spaces of the face between the two parts
        QTest::addColumn<bool>("narrowed");
        const QString label = QStringLiteral("显示行号：");
        QTest::newRow("label and field, 18 px") << label << QStringLiteral("等级") << 18 << 3.0 << true;
        QTest::newRow("label and field, 13 px") << label << QStringLiteral("等级") << 13 << 3.0 << true;
        QTest::newRow("columns of ls, 16 px") << QStringLiteral("deltas.h") << QStringLiteral("unexpand") << 16 << 2.0 << true;
        QTest::newRow("a space, 16 px") << QStringLiteral("Jan") << QStringLiteral("11") << 16 << 1.0 << false;
        QTest::newRow("a space between capitals, 11 px") << QStringLiteral("JAN") << QStringLiteral("11") << 11 << 1.0 << false;
        QTest::newRow("a space, 20 px") << QStringLiteral("Jan") << QStringLiteral("11") << 20 << 1.0 << false;
    }
    void wideGapsNarrowed()
    {
        QFETCH(QString, left);
        QFETCH(QString, right);
        QFETCH(int, px);
        QFETCH(double, spaces);
        QFETCH(bool, narrowed);
        QFont font(QStringLiteral("DejaVu Sans Mono"));
        font.setPixelSize(px);
        const QFontMetrics fm(font);
        const int gap = int(std::lround(spaces * fm.horizontalAdvance(QLatin1Char(' '))));
        const int leftWidth = fm.horizontalAdvance(left);
        QImage image(leftWidth + gap + fm.horizontalAdvance(right) + 40, px * 3, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            QPainter p(&image);
            p.setFont(font);
            p.setPen(QColor(0x1f2328));
            p.drawText(QPoint(20, px * 2), left);
            p.drawText(QPoint(20 + leftWidth + gap, px * 2), right);
        }
        const Gray picture = grey(image);
        const std::vector<TextLine> lines = findLines(picture);
        QCOMPARE(lines.size(), size_t(1));
        double scale = 0;
        Gray line = prepareLine(picture, lines.front().box, &scale);
        const int before = line.width;
        closeGaps(&line);
        QCOMPARE(line.height, prepareLine(picture, lines.front().box, &scale).height);
        if (narrowed) {
            QVERIFY2(line.width < before, qPrintable(QString::number(before)));
            // Narrowed to no less than a wide space.
            QVERIFY(line.width >= before - int(gap * scale));
        } else {
            QCOMPARE(line.width, before);
        }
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

    // A listing's columns set far apart, the last of them beginning with
    // underscores on some rows ("__PRI64_PREFIX") and not on others: the
    // underscores, a flat stroke under the letters beside them, belong to
    // the line (its box starts at them) and are no button's corners.
    void underscoresBeginningALine_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("px");
        QTest::addColumn<bool>("dark");
        QTest::newRow("DejaVu Sans Mono, 11 px, light") << QStringLiteral("DejaVu Sans Mono") << 11 << false;
        QTest::newRow("DejaVu Sans Mono, 14 px, dark") << QStringLiteral("DejaVu Sans Mono") << 14 << true;
        QTest::newRow("Liberation Mono, 12 px, light") << QStringLiteral("Liberation Mono") << 12 << false;
        QTest::newRow("Liberation Mono, 16 px, dark") << QStringLiteral("Liberation Mono") << 16 << true;
    }
    void underscoresBeginningALine()
    {
        QFETCH(QString, family);
        QFETCH(int, px);
        QFETCH(bool, dark);
        const QStringList names = {QStringLiteral("PRIx8"), QStringLiteral("PRIx64"), QStringLiteral("PRIxFAST16"),
                                   QStringLiteral("PRIxMAX"), QStringLiteral("PRIx16")};
        const QStringList values = {QStringLiteral("\"x\""), QStringLiteral("__PRI64_PREFIX \"x\""),
                                    QStringLiteral("__PRIPTR_PREFIX \"x\""), QStringLiteral("__PRI64_PREFIX \"d\""),
                                    QStringLiteral("\"x\"")};
        QFont font(family);
        font.setPixelSize(px);
        const QFontMetrics fm(font);
        const int pitch = fm.height() + 4, left = 20;
        const int column = left + fm.horizontalAdvance(QStringLiteral("# define PRIxFAST16     "));
        QImage image(column + 400, pitch * int(names.size()) + 20, QImage::Format_RGB32);
        image.fill(dark ? QColor(0x1e1e1e) : QColor(0xffffff));
        {
            QPainter p(&image);
            p.setRenderHint(QPainter::TextAntialiasing, true);
            p.setFont(font);
            p.setPen(dark ? QColor(0xd4d4d4) : QColor(0x1f2328));
            for (int i = 0; i < names.size(); ++i) {
                const int baseline = 10 + i * pitch + fm.ascent();
                p.drawText(QPoint(left, baseline), QStringLiteral("# define ") + names[i]);
                p.drawText(QPoint(column, baseline), values[i]);
            }
        }
        const std::vector<TextLine> lines = findLines(grey(image));
        for (int i = 0; i < names.size(); ++i) {
            if (!values[i].startsWith(QLatin1Char('_')))
                continue;
            const int top = 10 + i * pitch, bottom = top + pitch - 1;
            // The line holding the value: its box reaches the underscores.
            const auto at = std::find_if(lines.begin(), lines.end(), [&](const TextLine& l) {
                const int middle = (l.box.top + l.box.bottom) / 2;
                return middle >= top && middle <= bottom && l.box.right >= column + fm.horizontalAdvance(values[i]) - fm.horizontalAdvance(QLatin1Char('x'));
            });
            QVERIFY2(at != lines.end(), qPrintable(QStringLiteral("row %1: no line").arg(i)));
            QVERIFY2(at->box.left <= column + 1,
                     qPrintable(QStringLiteral("row %1: the line starts at %2, the underscores at %3").arg(i).arg(at->box.left).arg(column)));
            QVERIFY2(at->box.bottom >= top + fm.ascent() + 1,
                     qPrintable(QStringLiteral("row %1: the line ends at %2, above the underscores").arg(i).arg(at->box.bottom)));
        }
    }

    // An ellipsis that a Chinese font sets at the middle of the letters is
    // told from three full stops on the baseline; in a Latin font the two
    // look alike and both count as on the baseline. Measured by the
    // ideographs' squares (as on a window of widgets), three full stops
    // after ideographs alone stay on the baseline, although the ideographs
    // reach below it.
    void ellipsesByHeight_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("px");
        QTest::addColumn<bool>("bySquares");
        QTest::addColumn<QList<bool>>("raised");
        const QString cjk = QStringLiteral("WenQuanYi Micro Hei");
        const QString zen = QStringLiteral("WenQuanYi Zen Hei");
        const QString sans = QStringLiteral("DejaVu Sans");
        const QString noto = QStringLiteral("Noto Sans CJK SC");
        QTest::newRow("Chinese font, 13 px") << QStringLiteral("Browse\u2026") << cjk << 13 << false << QList<bool>{true};
        QTest::newRow("Chinese font, 18 px") << QStringLiteral("Open file\u2026 now") << cjk << 18 << false << QList<bool>{true};
        QTest::newRow("full stops, Chinese font") << QStringLiteral("Loading...") << cjk << 15 << false << QList<bool>{false};
        QTest::newRow("Latin font") << QStringLiteral("Browse\u2026") << sans << 14 << false << QList<bool>{false};
        QTest::newRow("Chinese font, Latin ellipsis") << QStringLiteral("Browse\u2026") << noto << 14 << false << QList<bool>{false};
        QTest::newRow("full stops between brackets") << QStringLiteral("[ arg... ]:") << QStringLiteral("Liberation Sans") << 15
                                                     << false << QList<bool>{false};
        QTest::newRow("full stops after a descender, Chinese font") << QStringLiteral("[ping...]") << cjk << 14 << false
                                                                    << QList<bool>{false};
        QTest::newRow("both") << QStringLiteral("a...b Save\u2026") << cjk << 16 << false << QList<bool>{false, true};
        QTest::newRow("ellipsis after ideographs, by squares") << QStringLiteral("\u6D4F\u89C8\u2026") << zen << 15 << true
                                                               << QList<bool>{true};
        QTest::newRow("ellipsis after ideographs, by squares, 11 px") << QStringLiteral("\u6D4F\u89C8\u2026") << cjk << 11 << true
                                                                      << QList<bool>{true};
        for (const QString& family : {zen, noto, cjk}) {
            for (int px : {11, 15, 19}) {
                QTest::addRow("full stops after ideographs, by squares, %s %d px", qPrintable(family), px)
                    << QStringLiteral("\u66F4\u591A...") << family << px << true << QList<bool>{false};
                if (px > 11)
                    QTest::addRow("full stops after ideographs in brackets, by squares, %s %d px", qPrintable(family), px)
                        << QStringLiteral("[\u9009\u9879...]\uFF1A") << family << px << true << QList<bool>{false};
            }
        }
    }
    void ellipsesByHeight()
    {
        QFETCH(QString, text);
        QFETCH(QString, family);
        QFETCH(int, px);
        QFETCH(bool, bySquares);
        QFETCH(QList<bool>, raised);
        const Gray g = paintLine(text, family, px, QColor(0x1a1a1a), QColor(0xffffff));
        const std::vector<TextLine> lines = findLines(g);
        QCOMPARE(lines.size(), size_t(1));
        double scale = 1;
        const std::vector<bool> found = ellipses(prepareLine(g, lines[0].box, &scale), bySquares);
        QCOMPARE(QList<bool>(found.begin(), found.end()), raised);
    }

    // A prepared line cut into ink and ground: the pale bands that thin
    // strokes leave (a one-pixel horizontal across two rows of the
    // screen, scaled up) stay ink where most of the line's ink is so pale;
    // beside solid strokes such grey is their fringe and goes.
    void thinStrokesKeptInBlackAndWhite_data()
    {
        QTest::addColumn<int>("solid");  // columns of solid strokes
        QTest::addColumn<int>("pale");   // value of the pale bands
        QTest::addColumn<bool>("kept");

        QTest::newRow("thin strokes") << 4 << 190 << true;
        QTest::newRow("thin strokes, paler") << 4 << 200 << true;
        QTest::newRow("beside solid strokes") << 50 << 190 << false;
        QTest::newRow("faint smear") << 4 << 225 << false;
    }
    void thinStrokesKeptInBlackAndWhite()
    {
        QFETCH(int, solid);
        QFETCH(int, pale);
        QFETCH(bool, kept);
        Gray line;
        line.width = 120;
        line.height = 40;
        line.pixels.assign(size_t(line.width * line.height), 255);
        const auto put = [&](int x, int y, int v) { line.pixels[size_t(y * line.width + x)] = uint8_t(v); };
        // Three pale horizontals, six rows thick, across the glyphs.
        for (int y : {8, 18, 28}) {
            for (int dy = 0; dy < 6; ++dy) {
                for (int x = 10; x < 110; ++x)
                    put(x, y + dy, pale);
            }
        }
        // Columns of solid strokes on the right.
        for (int x = 60; x < 60 + solid; ++x) {
            for (int y = 4; y < 38; ++y)
                put(x, y, 0);
        }
        const Gray cut = binarised(line);
        QCOMPARE(cut.at(30, 20) == 0, kept);
        QCOMPARE(cut.at(30, 2), uint8_t(255));
        QCOMPARE(cut.at(62, 20), uint8_t(0));
    }

    // A colon's two dots alike, told from a semicolon's dot and comma, in
    // Chinese and Latin faces, full width and half. Told by the lower
    // mark's roundness too (as on a window of widgets), a small face's
    // colon whose dots fell across unlike rows and columns is a colon, and
    // a semicolon stays one.
    void colonsByShape_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("px");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("roundBelow");
        QTest::addColumn<QList<bool>>("colons");
        const QString zen = QStringLiteral("WenQuanYi Zen Hei");
        const QString noto = QStringLiteral("Noto Sans CJK SC");
        const QString serif = QStringLiteral("Noto Serif CJK SC");
        QTest::newRow("full-width colon, 13 px") << QStringLiteral("\u672a\u77e5\uff1a") << zen << 13 << false << false
                                                 << QList<bool>{true};
        QTest::newRow("full-width colon, 16 px") << QStringLiteral("\u7ee7\u7eed\uff1a\u5b8c\u6210") << noto << 16 << false << false
                                                 << QList<bool>{true};
        QTest::newRow("full-width semicolon") << QStringLiteral("\u7ee7\u7eed\uff1b\u5b8c\u6210") << noto << 16 << false << false
                                              << QList<bool>{false};
        QTest::newRow("both, in order") << QStringLiteral("\u7ee7\u7eed\uff1b\u5b8c\u6210\uff1a\u662f") << zen << 15 << false << false
                                        << QList<bool>{false, true};
        QTest::newRow("code") << QStringLiteral("a = b; c: d;") << QStringLiteral("DejaVu Sans Mono") << 13 << false << false
                              << QList<bool>{false, true, false};
        QTest::newRow("no marks of two dots") << QStringLiteral("i = j % 2") << QStringLiteral("DejaVu Sans") << 14 << false << false
                                              << QList<bool>{};
        for (const QString& family : {serif, noto, zen}) {
            for (int px : {11, 13, 16}) {
                for (bool dark : {false, true}) {
                    QTest::addRow("small colon by its lower dot, %s %d px%s", qPrintable(family), px, dark ? ", dark" : "")
                        << QStringLiteral("\u9996\u5b57\u6bcd\uff1a") << family << px << dark << true << QList<bool>{true};
                    // Where the semicolon's two marks are found at all (a
                    // small one's comma can touch its dot).
                    const bool found = !(family == serif && px == 13 && !dark) && !(family == noto && px == 11) &&
                                       !(family == zen && px == 16);
                    if (found)
                        QTest::addRow("semicolon by its comma, %s %d px%s", qPrintable(family), px, dark ? ", dark" : "")
                            << QStringLiteral("\u7ee7\u7eed\uff1b\u5b8c\u6210") << family << px << dark << true
                            << QList<bool>{false};
                }
            }
        }
    }
    void colonsByShape()
    {
        QFETCH(QString, text);
        QFETCH(QString, family);
        QFETCH(int, px);
        QFETCH(bool, dark);
        QFETCH(bool, roundBelow);
        QFETCH(QList<bool>, colons);
        const Gray g = dark ? paintLine(text, family, px, QColor(0xdcdcdc), QColor(0x2b2b2b))
                            : paintLine(text, family, px, QColor(0x1a1a1a), QColor(0xefefef));
        const std::vector<TextLine> lines = findLines(g);
        QCOMPARE(lines.size(), size_t(1));
        double scale = 1;
        const std::vector<bool> found = colonDots(prepareLine(g, lines[0].box, &scale), roundBelow);
        QCOMPARE(QList<bool>(found.begin(), found.end()), colons);
    }

    // A colon set full width stands amid the blank of an ideograph's
    // square, a half-width one between its side bearings, with a space
    // after it at most; in a terminal's cells (no family: painted as a
    // terminal draws them) a colon and a space make as wide a blank as a
    // full-width colon and are not told, one without a space is half
    // width. Semicolons are told alike.
    void colonWidthsByPlace_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("px");
        QTest::addColumn<QList<int>>("widths");
        const QString noto = QStringLiteral("Noto Sans CJK SC");
        const QString serif = QStringLiteral("Noto Serif CJK SC");
        const QString zen = QStringLiteral("WenQuanYi Zen Hei");
        QTest::newRow("full after Latin, Noto Sans") << QStringLiteral("\u663e\u793a\u5b8c\u6574URI\uff1a1589 px") << noto << 16
                                                     << QList<int>{1};
        QTest::newRow("half and a space after Latin") << QStringLiteral("\u663e\u793a\u5b8c\u6574URI: 1589 px") << noto << 16
                                                      << QList<int>{2};
        QTest::newRow("full after a digit, serif") << QStringLiteral("\u663e\u793a\u5b8c\u6574ATN12\uff1a\u5b8c\u6210\u4e86")
                                                   << serif << 14 << QList<int>{1};
        QTest::newRow("full at the line's end") << QStringLiteral("\u5ffd\u7565\u8be5pack\uff1a") << zen << 15 << QList<int>{1};
        QTest::newRow("half at the line's end") << QStringLiteral("\u5ffd\u7565\u8be5pack:") << zen << 15 << QList<int>{0};
        QTest::newRow("each in its place") << QStringLiteral("\u8d44\u6e90ID\uff1a4525 \u6587\u4ef6 ID: 7\u662f") << noto << 18
                                           << QList<int>{1, 2};
        QTest::newRow("full at the line's start") << QStringLiteral("\uff1a\u5171\u4eab\u5185\u5b58\u5bf9\u8c61") << noto << 16
                                              << QList<int>{1};
        QTest::newRow("full at the line's start, Zen Hei") << QStringLiteral("\uff1am32r\u6307\u4ee4\u548c\u5185\u5b58")
                                                       << zen << 13 << QList<int>{1};
        QTest::newRow("half at the line's start") << QStringLiteral(":\u5171\u4eab\u5185\u5b58\u5bf9\u8c61") << noto << 16
                                              << QList<int>{0};
        // Noto sets the full-width colon to the left of its square, close
        // to the word before it: the blank after it, or its dots' spread
        // at the line's end, tells it from a half-width one.
        QTest::newRow("full set left, Noto Sans 15 px") << QStringLiteral("\u5220\u9664FILE\uff1a\u5b8c\u6210") << noto << 15
                                                        << QList<int>{1};
        QTest::newRow("full set left at the line's end") << QStringLiteral("\u5220\u9664FILE\uff1a") << noto << 15
                                                         << QList<int>{1};
        QTest::newRow("half and a space, Noto Sans 15 px") << QStringLiteral("\u5220\u9664FILE: \u5b8c\u6210") << noto << 15
                                                           << QList<int>{2};
        QTest::newRow("half at the line's end, Noto Sans 15 px") << QStringLiteral("\u5220\u9664FILE:") << noto << 15
                                                                 << QList<int>{0};
        QTest::newRow("half at the line's end, serif") << QStringLiteral("\u5220\u9664FILE:") << serif << 19 << QList<int>{0};
        QTest::newRow("half and a space after an ideograph") << QStringLiteral("\u884c9\uff0c\u52179 \u7a7a\u683c: 4 UTF-8")
                                                             << noto << 13 << QList<int>{2};
        QTest::newRow("half after an ideograph, no space") << QStringLiteral("\u884c9\uff0c\u52179 \u7a7a\u683c:4 UTF-8")
                                                           << noto << 13 << QList<int>{0};
        QTest::newRow("half before a quote, no space") << QStringLiteral("\u7f3a\u5931'seg:'\u524d\u7f00") << noto << 14
                                                       << QList<int>{0};
        // A Chinese face sets a closing quote's ink to the left of its
        // square: its blank stands before a full-width colon after it.
        QTest::newRow("full after a closing quote, serif") << QStringLiteral("\u7f3a\u5c11\u2018)\u2019\uff1a\u65e0\u6548\u7684\u5e95\u6570")
                                                           << serif << 12 << QList<int>{0, -1, -1, 1};
        // A monospace face centres the colon in its cell: as much blank
        // on both sides, and no space.
        for (const int size : {13, 16})
            QTest::addRow("a code comment's colon alone, %d px", size)
                << QStringLiteral("/* \u9009\u9879:4 \u6587\u4ef6 */") << QStringLiteral("Noto Sans Mono CJK SC") << size
                << QList<int>{0};
        // A short label's two ideographs touch ("\u672a\u77e5") or one falls
        // apart into its strokes ("\u9650\u5236", "\u8f93\u51fa"): the line's height
        // measures their square there.
        const QString micro = QStringLiteral("WenQuanYi Micro Hei");
        QTest::newRow("full after a digit, two ideographs") << QStringLiteral("\u672a\u75285\uff1a") << noto << 11 << QList<int>{1};
        QTest::newRow("half after a digit, two ideographs") << QStringLiteral("\u672a\u75285:") << noto << 11 << QList<int>{0};
        QTest::newRow("full after two ideographs") << QStringLiteral("\u9650\u5236\uff1a") << noto << 13 << QList<int>{1};
        QTest::newRow("full after Latin, two ideographs") << QStringLiteral("\u8f93\u51faXML\uff1a") << noto << 18 << QList<int>{1};
        QTest::newRow("half after Latin, two ideographs") << QStringLiteral("\u8f93\u51faXML:") << noto << 18 << QList<int>{0};
        QTest::newRow("full after a star, serif") << QStringLiteral("*\u672a\u77e5*\uff1a") << serif << 14 << QList<int>{1};
        QTest::newRow("half after a star, serif") << QStringLiteral("*\u672a\u77e5*:") << serif << 14 << QList<int>{0};
        QTest::newRow("full after a star, Micro Hei") << QStringLiteral("*\u672a\u77e5*\uff1a") << micro << 13 << QList<int>{1};
        QTest::newRow("half after a star, Micro Hei") << QStringLiteral("*\u672a\u77e5*:") << micro << 13 << QList<int>{0};
        QTest::newRow("full before two ideographs") << QStringLiteral("FIXME\uff1a\u672a\u77e5") << zen << 12 << QList<int>{1};
        QTest::newRow("half before two ideographs") << QStringLiteral("FIXME:\u672a\u77e5") << zen << 12 << QList<int>{0};
        QTest::newRow("no ideographs to measure by") << QStringLiteral("ID: 4525") << noto << 16 << QList<int>{};
        QTest::newRow("a terminal's colon and space, 19 px") << QStringLiteral("cat: helper_slot.h: \u5c5e\u6027\u7c7b\u578b")
                                                             << QString() << 19 << QList<int>{-1, -1};
        QTest::newRow("a terminal's colon and space, 12 px")
            << QStringLiteral("cat: \u6bb5\u53ef\u89c1\u6027.png: \u4f4d\u56fe\u7ed3\u679c") << QString() << 12 << QList<int>{-1, -1};
        QTest::newRow("a terminal's colon alone") << QStringLiteral("root@\u4fdd\u5bc6\u5b58\u50a8:/etc# ls") << QString() << 16
                                                  << QList<int>{0};
    }
    // An editor's status bar, on its strip's ground in both themes:
    // Noto's narrow space after the colon leaves under three tenths of an
    // advance, but more than the blank before the colon; a digit and a
    // capital four spaces apart ("4    U") are no two ideographs to measure
    // the line's cells by, nor are the comma's head and tail a colon.
    void statusBarColon_data()
    {
        QTest::addColumn<int>("px");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("spaced");
        for (const int px : {11, 12, 13, 14, 15, 16, 17, 18}) {
            for (const bool dark : {false, true}) {
                for (const bool spaced : {true, false})
                    QTest::addRow("%d px, %s, %s", px, dark ? "dark" : "light", spaced ? "space" : "no space")
                        << px << dark << spaced;
            }
        }
    }
    void statusBarColon()
    {
        QFETCH(int, px);
        QFETCH(bool, dark);
        QFETCH(bool, spaced);
        const QString bar = QStringLiteral("\u884c 14\uff0c\u5217 1    \u7a7a\u683c%1    UTF-8    C")
                                .arg(spaced ? QStringLiteral(": 4") : QStringLiteral(":4"));
        const Gray g = paintLine(bar, QStringLiteral("Noto Sans CJK SC"), px, dark ? QColor(0xd4d4d4) : QColor(0x1f1f1f),
                                 dark ? QColor(0x252526) : QColor(0xf3f3f3));
        const std::vector<TextLine> lines = findLines(g);
        QCOMPARE(lines.size(), size_t(1));
        double scale = 1;
        const std::vector<int> found = colonWidths(prepareLine(g, lines[0].box, &scale));
        QCOMPARE(QList<int>(found.begin(), found.end()), QList<int>{spaced ? 2 : 0});
    }

    // The same status bar's comma: Noto sets the full-width one at the left
    // of its square, close to the digit before it, more than half an
    // advance of blank after it; a half-width one leaves its bearings
    // alone, or those and a space, under half. On a terminal's cells none
    // is told.
    void statusBarComma_data()
    {
        QTest::addColumn<int>("px");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("comma");
        QTest::addColumn<bool>("full");
        for (const int px : {11, 12, 13, 14, 15, 16, 17, 18}) {
            for (const bool dark : {false, true}) {
                const char* theme = dark ? "dark" : "light";
                QTest::addRow("full-width, %d px, %s", px, theme) << px << dark << QStringLiteral("\uff0c") << true;
                QTest::addRow("half and a space, %d px, %s", px, theme) << px << dark << QStringLiteral(", ") << false;
                QTest::addRow("half alone, %d px, %s", px, theme) << px << dark << QStringLiteral(",") << false;
            }
        }
        QTest::newRow("a terminal's full-width comma") << 16 << false << QStringLiteral("\uff0c") << false;
    }
    void statusBarComma()
    {
        QFETCH(int, px);
        QFETCH(bool, dark);
        QFETCH(QString, comma);
        QFETCH(bool, full);
        const QString bar = QStringLiteral("\u884c 14%1\u5217 1    \u7a7a\u683c: 4    UTF-8    C").arg(comma);
        const bool terminal = QByteArray(QTest::currentDataTag()).startsWith("a terminal");
        const Gray g = terminal ? paintCells(bar, px)
                                : paintLine(bar, QStringLiteral("Noto Sans CJK SC"), px, dark ? QColor(0xd4d4d4) : QColor(0x1f1f1f),
                                            dark ? QColor(0x252526) : QColor(0xf3f3f3));
        const std::vector<TextLine> lines = findLines(g);
        QCOMPARE(lines.size(), size_t(1));
        double scale = 1;
        const std::vector<bool> found = commasLeftOfSquare(darkened(prepareLine(g, lines[0].box, &scale)));
        // A small half-width comma may show no mark at all: it is told no
        // full-width one either way.
        QCOMPARE(std::count(found.begin(), found.end(), true), full ? 1 : 0);
        if (full)
            QCOMPARE(found.size(), size_t(1));
    }

    void colonWidthsByPlace()
    {
        QFETCH(QString, text);
        QFETCH(QString, family);
        QFETCH(int, px);
        QFETCH(QList<int>, widths);
        const Gray g = family.isEmpty() ? paintCells(text, px) : paintLine(text, family, px, QColor(0x1a1a1a), QColor(0xefefef));
        const std::vector<TextLine> lines = findLines(g);
        QCOMPARE(lines.size(), size_t(1));
        double scale = 1;
        const std::vector<int> found = colonWidths(prepareLine(g, lines[0].box, &scale));
        QCOMPARE(QList<int>(found.begin(), found.end()), widths);
    }

    // A code editor colours a comment apart from the code before it: the
    // line's contrast is stretched to the code's ink, and the comment's
    // ideographs stay a grey whose strokes barely show (few columns or
    // none cross four of them), so the line went to the English model
    // alone. Drawn at the ink of their own colour they do; a line of one
    // colour is left as it is.
    void paleInkLevelled_data()
    {
        QTest::addColumn<QString>("comment");
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("px");
        QTest::addColumn<QColor>("commentInk");
        QTest::addColumn<bool>("levelled");
        const QColor green(0x6a9955), code(0xd4d4d4);
        const QString zh = QStringLiteral("/* \u59cb\u7ec8\u4f7f\u7528\u957f\u63d0\u4ea4\u53f7\u683c\u5f0f */");
        const QString mixed = QStringLiteral("/* \u65e0\u6cd5\u653e\u5f03 setgid \u7279\u6743 */");
        for (const QString& family : {QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Liberation Mono")}) {
            for (const int px : {12, 14, 16}) {
                QTest::addRow("pale Chinese comment, %s %d px", qPrintable(family), px) << zh << family << px << green << true;
                if (px == 12)
                    QTest::addRow("pale mixed comment, %s %d px", qPrintable(family), px) << mixed << family << px << green << true;
                QTest::addRow("one colour, %s %d px", qPrintable(family), px) << zh << family << px << code << false;
            }
        }
    }
    void paleInkLevelled()
    {
        QFETCH(QString, comment);
        QFETCH(QString, family);
        QFETCH(int, px);
        QFETCH(QColor, commentInk);
        QFETCH(bool, levelled);
        QImage image(1000, px * 3, QImage::Format_RGB32);
        image.fill(QColor(0x1e1e1e));
        {
            QPainter p(&image);
            p.setRenderHint(QPainter::TextAntialiasing, true);
            QFont font(family);
            font.setPixelSize(px);
            p.setFont(font);
            const QString code = QStringLiteral("unsigned char answer; ");
            p.setPen(QColor(0xd4d4d4));
            p.drawText(20, px * 2, code);
            p.setPen(commentInk);
            p.drawText(20 + QFontMetrics(font).horizontalAdvance(code), px * 2, comment);
        }
        const Gray g = grey(image);
        const std::vector<TextLine> lines = findLines(g);
        QCOMPARE(lines.size(), size_t(1));
        double scale = 1;
        const Gray before = prepareLine(g, lines[0].box, &scale);
        Gray after = before;
        levelPaleInk(&after);
        if (!levelled) {
            QVERIFY(after.pixels == before.pixels);
            return;
        }
        QVERIFY(denseColumns(after) > denseColumns(before));
        QVERIFY(looksIdeographic(after));
    }

    // A colon or semicolon that ends a line after an ideograph: a
    // half-width one stands as close to it as two ideographs stand to
    // each other, a full-width one keeps a part of its square's blank
    // before it; in the four Chinese faces of pages and windows. Not told
    // after Latin text, nor in a terminal's cells.
    void lastColonWidthsByPlace_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("px");
        QTest::addColumn<int>("width");
        const QString stem = QStringLiteral("\u5f53\u524d\u652f\u6301\u4e0b\u5217\u5f62\u5f0f");
        const QString sans = QStringLiteral("Noto Sans CJK SC"), serif = QStringLiteral("Noto Serif CJK SC");
        const QString zen = QStringLiteral("WenQuanYi Zen Hei"), micro = QStringLiteral("WenQuanYi Micro Hei");
        const QList<QPair<QString, int>> faces = {{sans, 17}, {sans, 20}, {serif, 20}, {zen, 14}, {micro, 14}, {micro, 17}, {micro, 20}};
        for (const auto& [face, px] : faces) {
            const QByteArray row = QStringLiteral("%1, %2 px").arg(face).arg(px).toUtf8();
            QTest::newRow(("half colon, " + row).constData()) << stem + QLatin1Char(':') << face << px << 0;
            QTest::newRow(("full colon, " + row).constData()) << stem + QChar(0xFF1A) << face << px << 1;
            QTest::newRow(("half semicolon, " + row).constData()) << stem + QLatin1Char(';') << face << px << 0;
            QTest::newRow(("full semicolon, " + row).constData()) << stem + QChar(0xFF1B) << face << px << 1;
        }
        // A pixel or two farther than that from an ideograph of a wide
        // side bearing ("\u5f0f"'s hook): left as the default, full.
        QTest::newRow("half, Zen Hei, 17 px") << stem + QLatin1Char(':') << zen << 17 << 1;
        QTest::newRow("after Latin") << QStringLiteral("\u5ffd\u7565\u8be5pack:") << sans << 16 << -1;
        QTest::newRow("a short label's") << QStringLiteral("\u7528\u6cd5\uff1a") << sans << 16 << -1;
        QTest::newRow("a colon amid the line") << QStringLiteral("\u5f62\u5f0f\uff1a\u5f62\u5f0f") << sans << 16 << -1;
        QTest::newRow("a terminal's half colon") << stem + QLatin1Char(':') << QString() << 16 << -1;
    }
    void lastColonWidthsByPlace()
    {
        QFETCH(QString, text);
        QFETCH(QString, family);
        QFETCH(int, px);
        QFETCH(int, width);
        const Gray g = family.isEmpty() ? paintCells(text, px) : paintLine(text, family, px, QColor(0x1a1a1a), QColor(0xefefef));
        const std::vector<TextLine> lines = findLines(g);
        QCOMPARE(lines.size(), size_t(1));
        double scale = 1;
        QCOMPARE(lastColonWidth(prepareLine(g, lines[0].box, &scale)), width);
    }

    // The colon that ends a widget's label after an ideograph: a
    // full-width one after ideographs of wide side bearings, whose blank
    // its own matches, is told full by its place a fifth of the advance
    // clear of them; a half-width one stays half.
    void labelLastColonWidths_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("px");
        QTest::addColumn<int>("width");
        const QString sans = QStringLiteral("Noto Sans CJK SC"), serif = QStringLiteral("Noto Serif CJK SC");
        const QString zen = QStringLiteral("WenQuanYi Zen Hei"), micro = QStringLiteral("WenQuanYi Micro Hei");
        const QString named = QStringLiteral("\u5df2\u547d\u540d\u7684\u5b50\u76ee\u5f55");
        const QString matched = QStringLiteral("\u6ca1\u6709\u5339\u914d");
        const QString head = QStringLiteral("\u5206\u79bb\u5934\u6307\u9488");
        const QString stem = QStringLiteral("\u5f53\u524d\u652f\u6301\u4e0b\u5217\u5f62\u5f0f");
        QTest::newRow("full, Noto Sans, 18 px") << named + QChar(0xFF1A) << sans << 18 << 1;
        QTest::newRow("full, Micro Hei, 12 px") << matched + QChar(0xFF1A) << micro << 12 << 1;
        QTest::newRow("full, Noto Serif, 12 px") << head + QChar(0xFF1A) << serif << 12 << 1;
        QTest::newRow("half, Noto Sans, 18 px") << named + QLatin1Char(':') << sans << 18 << 0;
        QTest::newRow("half, Micro Hei, 12 px") << matched + QLatin1Char(':') << micro << 12 << 0;
        QTest::newRow("half, Noto Serif, 20 px") << stem + QLatin1Char(':') << serif << 20 << 0;
        QTest::newRow("half, Zen Hei, 14 px") << stem + QLatin1Char(':') << zen << 14 << 0;
    }
    void labelLastColonWidths()
    {
        QFETCH(QString, text);
        QFETCH(QString, family);
        QFETCH(int, px);
        QFETCH(int, width);
        const Gray g = paintLine(text, family, px, QColor(0x1a1a1a), QColor(0xefefef));
        const std::vector<TextLine> lines = findLines(g);
        QCOMPARE(lines.size(), size_t(1));
        double scale = 1;
        const Gray line = prepareLine(g, lines[0].box, &scale);
        QCOMPARE(labelLastColonWidth(line, colonWidths(line)), width);
    }

    // A line that ends in a colon's two dots, full or half width, light on
    // dark too; not one that ends in a letter, a digit, a full stop's ring
    // or a semicolon.
    void colonEndingLine_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("px");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("ends");
        const QString sans = QStringLiteral("Noto Sans CJK SC"), zen = QStringLiteral("WenQuanYi Zen Hei");
        const QString micro = QStringLiteral("WenQuanYi Micro Hei");
        QTest::newRow("full after ideographs") << QStringLiteral("\u4e0d\u80fd\u8986\u76d6\uff1a") << zen << 13 << true << true;
        QTest::newRow("full after a bracket") << QStringLiteral("[\u65b0\u6807\u7b7e]\uff1a") << micro << 15 << false << true;
        QTest::newRow("half after a digit") << QStringLiteral("\u6307\u6570\u5c0f\u4e8e0:") << sans << 16 << false << true;
        QTest::newRow("ideographs alone") << QStringLiteral("\u4e0d\u80fd\u8986\u76d6") << zen << 13 << true << false;
        QTest::newRow("a digit") << QStringLiteral("\u6307\u6570\u5c0f\u4e8e0") << sans << 16 << false << false;
        QTest::newRow("a full stop") << QStringLiteral("\u5df2\u7ecf\u662f\u6700\u65b0\u7684\u3002") << zen << 18 << true << false;
        QTest::newRow("a semicolon") << QStringLiteral("\u4e0d\u80fd\u8986\u76d6\uff1b") << sans << 16 << false << false;
        QTest::newRow("a colon amid the line") << QStringLiteral("\u5730\u5740\uff1a2388 px") << zen << 13 << true << false;
    }
    void colonEndingLine()
    {
        QFETCH(QString, text);
        QFETCH(QString, family);
        QFETCH(int, px);
        QFETCH(bool, dark);
        QFETCH(bool, ends);
        const QColor ink(0x1a1a1a), ground(0xefefef);
        const Gray g = dark ? paintLine(text, family, px, ground, ink) : paintLine(text, family, px, ink, ground);
        const std::vector<TextLine> lines = findLines(g);
        QCOMPARE(lines.size(), size_t(1));
        double scale = 1;
        QCOMPARE(tessary::ocrengine::colonEndingLine(prepareLine(g, lines[0].box, &scale)) >= 0, ends);
    }

    // The marks drawn where a reading took ideographs to stand: stars, and
    // a per cent sign after digits, in the faces that the Chinese model
    // reads them as ideographs in, light on dark too. Each glyph's ink is
    // taken for one read as an ideograph; the ideographs (one after an
    // upright stroke too), the digits and a colon beside the marks are no
    // mark, nor is a caret's peak, an ellipsis' dots, a tilde, quotes, an
    // "8"'s two rings one above the other or a "0"'s one. Shown one
    // character a glyph: '.' for none, '_' for a per cent sign a space
    // apart.
    void marksAtIdeographs_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("px");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("marks");
        const QString zen = QStringLiteral("WenQuanYi Zen Hei"), micro = QStringLiteral("WenQuanYi Micro Hei");
        const QString sans = QStringLiteral("Noto Sans CJK SC");
        const QString command = QStringLiteral("\u547d\u4ee4");
        QTest::newRow("stars, Micro Hei 13 px") << QStringLiteral("***") + command + QStringLiteral("***") << micro << 13
                                                << true << QStringLiteral("***..***");
        QTest::newRow("stars, Zen Hei 15 px") << QStringLiteral("**") + command << zen << 15 << true
                                              << QStringLiteral("**..");
        QTest::newRow("stars, Noto Sans 13 px") << QStringLiteral("**") + command << sans << 13 << false
                                                << QStringLiteral("**..");
        QTest::newRow("per cent, Micro Hei 13 px") << command + QStringLiteral("4237 %") << micro << 13 << true
                                                   << QStringLiteral("......_");
        QTest::newRow("per cent, Micro Hei 12 px") << command + QStringLiteral("66 %") << micro << 12 << false
                                                   << QStringLiteral("...._");
        QTest::newRow("per cent after digits alone") << QStringLiteral("1371 %") << micro << 12 << false
                                                     << QStringLiteral("...._");
        QTest::newRow("per cent against digits") << command + QStringLiteral("66%") << micro << 13 << false
                                                 << QStringLiteral("....%");
        QTest::newRow("an ideograph after an upright stroke")
            << QStringLiteral("\u955c\u50cf\u6240\u6709\u5f15\u7528") << sans << 13 << true << QString();
        QTest::newRow("digits of rings") << command + QStringLiteral("8080") << micro << 13 << false
                                         << QStringLiteral("......");
        QTest::newRow("a caret") << command + QStringLiteral("[^") << zen << 15 << false << QStringLiteral("....");
        // No marks at all (empty: as many glyphs as the picture shows).
        QTest::newRow("an ellipsis' dots") << QStringLiteral("\u6d4f\u89c8\u2026") << micro << 15 << true << QString();
        QTest::newRow("a tilde and a quote") << command + QStringLiteral("~/'") + command << sans << 13 << false << QString();
        QTest::newRow("curly quotes") << QStringLiteral("\u4fdd\u7559\u201c\u6587\u4ef6\u201d\u4e2d") << sans << 13 << false
                                      << QString();
    }
    void marksAtIdeographs()
    {
        QFETCH(QString, text);
        QFETCH(QString, family);
        QFETCH(int, px);
        QFETCH(bool, dark);
        QFETCH(QString, marks);
        const QColor ink(0x1a1a1a), ground(0xefefef);
        const Gray g = dark ? paintLine(text, family, px, ground, ink) : paintLine(text, family, px, ink, ground);
        const std::vector<TextLine> lines = findLines(g);
        QCOMPARE(lines.size(), size_t(1));
        double scale = 1;
        const Gray line = prepareLine(g, lines[0].box, &scale);
        std::vector<std::pair<int, int>> columns;
        // Each glyph's columns: its runs of ink, those a pale column apart
        // (a small ring's side) joined.
        for (const auto& r : inkRuns(line)) {
            if (!columns.empty() && r[0] - columns.back().second <= 2)
                columns.back().second = r[1];
            else
                columns.emplace_back(r[0], r[1]);
        }
        QString got;
        for (const std::string& m : tessary::ocrengine::marksAtIdeographs(line, columns))
            got += m.empty() ? QStringLiteral(".") : m == " %" ? QStringLiteral("_") : QString::fromStdString(m);
        QCOMPARE(got, marks.isEmpty() ? QString(got.size(), QLatin1Char('.')) : marks);
    }

    // A line that ends in a round closing bracket, full or half width,
    // light on dark too; not one that ends in an ideograph, an opening
    // bracket, a square one or a colon.
    void closingBracketEndingLine_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("px");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("ends");
        const QString sans = QStringLiteral("Noto Sans CJK SC"), zen = QStringLiteral("WenQuanYi Zen Hei");
        const QString micro = QStringLiteral("WenQuanYi Micro Hei");
        const QString match = QStringLiteral("\u5339\u914d");
        QTest::newRow("full, Zen Hei 16 px") << QStringLiteral("\uff08") + match + QStringLiteral("\uff09") << zen << 16
                                             << false << true;
        QTest::newRow("full, Zen Hei 13 px") << QStringLiteral("\uff08\u6807\u51c6\u8f93\u5165\uff09") << zen << 13
                                             << true << true;
        QTest::newRow("half, Micro Hei 13 px") << QStringLiteral("(") + match + QStringLiteral(")") << micro << 13 << true
                                               << true;
        QTest::newRow("an ideograph") << QStringLiteral("\uff08") + match << sans << 14 << false << false;
        QTest::newRow("an opening bracket") << match + QStringLiteral("(") << zen << 16 << true << false;
        QTest::newRow("a square bracket") << QStringLiteral("[") + match + QStringLiteral("]") << sans << 13 << false << false;
        QTest::newRow("a colon") << QStringLiteral("\uff08") + match + QStringLiteral("\uff09\uff1a") << zen << 16 << false
                                 << false;
    }
    void closingBracketEndingLine()
    {
        QFETCH(QString, text);
        QFETCH(QString, family);
        QFETCH(int, px);
        QFETCH(bool, dark);
        QFETCH(bool, ends);
        const QColor ink(0x1a1a1a), ground(0xefefef);
        const Gray g = dark ? paintLine(text, family, px, ground, ink) : paintLine(text, family, px, ink, ground);
        const std::vector<TextLine> lines = findLines(g);
        QCOMPARE(lines.size(), size_t(1));
        double scale = 1;
        QCOMPARE(tessary::ocrengine::closingBracketEndingLine(prepareLine(g, lines[0].box, &scale)) >= 0, ends);
    }

    // The colons amid a line, full or half width, light on dark too, and
    // which of them stand right after an ideograph's ink (or two run
    // together): not one after a Latin word; none that ends the line, nor a
    // semicolon. Each colon found as "i" after an ideograph, "l" after other
    // ink.
    void colonsAmidLine_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("px");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("colons");
        const QString sans = QStringLiteral("Noto Sans CJK SC"), serif = QStringLiteral("Noto Serif CJK SC");
        const QString zen = QStringLiteral("WenQuanYi Zen Hei"), micro = QStringLiteral("WenQuanYi Micro Hei");
        const QString address = QStringLiteral("\u8981\u76d1\u542c\u7684\u5730\u5740\uff1a2388 px");
        const QString home = QStringLiteral("\u5206\u652f\u62f7\u8d1d\u5931\u8d25\uff1a~/\u5217\u51fa");
        const QString latin = QStringLiteral("\u8865\u4e01id\uff1a\u672a\u77e5");
        QTest::newRow("full before digits, Noto Sans") << address << sans << 16 << true << QStringLiteral("i");
        QTest::newRow("full before digits, Micro Hei") << address << micro << 15 << true << QStringLiteral("i");
        QTest::newRow("full before a home, Zen Hei") << home << zen << 15 << true << QStringLiteral("i");
        QTest::newRow("full before a home, serif") << home << serif << 17 << false << QStringLiteral("i");
        QTest::newRow("two") << QStringLiteral("\u5730\u5740\uff1a23 \u5b57\u7b26\uff1a4 px") << sans << 16 << false << QStringLiteral("ii");
        QTest::newRow("half before ideographs") << QStringLiteral("\u8def\u5f84:\u5185\u5bb9") << sans << 16 << false << QStringLiteral("i");
        QTest::newRow("after a Latin word") << latin << sans << 16 << false << QStringLiteral("l");
        QTest::newRow("after a Latin word, serif") << latin << serif << 17 << true << QStringLiteral("l");
        QTest::newRow("at the end") << QStringLiteral("\u4e0d\u80fd\u8986\u76d6\uff1a") << zen << 13 << true << QString();
        QTest::newRow("a semicolon") << QStringLiteral("\u4e0d\u80fd\uff1b2388 px") << sans << 16 << false << QString();
        QTest::newRow("ideographs alone") << QStringLiteral("\u8981\u76d1\u542c\u7684\u5730\u5740") << sans << 16 << false << QString();
    }
    void colonsAmidLine()
    {
        QFETCH(QString, text);
        QFETCH(QString, family);
        QFETCH(int, px);
        QFETCH(bool, dark);
        QFETCH(QString, colons);
        const QColor ink(0x1a1a1a), ground(0xefefef);
        const Gray prepared = dark ? preparedLine(text, family, px, ground, ink) : preparedLine(text, family, px, ink, ground);
        QVERIFY(prepared.width > 0);
        QString found;
        for (const ColonAmid& c : tessary::ocrengine::colonsAmidLine(prepared))
            found += QLatin1Char(c.afterIdeograph ? 'i' : 'l');
        QCOMPARE(found, colons);
    }

    // A bracket that opens or closes a line has no blank beyond it to tell
    // its room by: a Latin one stands on the Latin letters' lines, below
    // the ideographs' band, close beside its ideograph; a full-width one of
    // Noto keeps within the band, one of WenQuanYi keeps its square's blank
    // beside it. Light on dark too, where the strokes spread.
    void bracketsAtEndsByInk_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("px");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<int>("opening");
        QTest::addColumn<int>("closing");
        const QString noto = QStringLiteral("Noto Sans CJK SC");
        const QString serif = QStringLiteral("Noto Serif CJK SC");
        const QString micro = QStringLiteral("WenQuanYi Micro Hei");
        const QString zen = QStringLiteral("WenQuanYi Zen Hei");
        const QString half = QStringLiteral("(\u672a\u5b9a\u4e49\u7684)");
        const QString full = QStringLiteral("\uff08\u672a\u5b9a\u4e49\u7684\uff09");
        QTest::newRow("half, Noto Sans") << half << noto << 15 << false << 0 << 0;
        QTest::newRow("full, Noto Sans") << full << noto << 15 << false << -1 << -1;
        QTest::newRow("half, Noto Sans, 18 px dark") << half << noto << 18 << true << 0 << 0;
        QTest::newRow("full, Noto Sans, 18 px dark") << full << noto << 18 << true << -1 << -1;
        QTest::newRow("half, serif, 11 px dark") << half << serif << 11 << true << 0 << 0;
        // Not told where the pale end of the ideograph's first stroke lies
        // apart from it at mid-grey, wider than side bearings.
        QTest::newRow("half, serif, 16 px, not told") << half << serif << 16 << false << -1 << -1;
        QTest::newRow("full, serif, 16 px dark") << full << serif << 16 << true << -1 << -1;
        QTest::newRow("half, Micro Hei") << half << micro << 18 << false << 0 << 0;
        QTest::newRow("full, Micro Hei") << full << micro << 18 << false << -1 << -1;
        QTest::newRow("half, Zen Hei, 12 px dark") << half << zen << 12 << true << 0 << 0;
        QTest::newRow("full, Zen Hei, 16 px") << full << zen << 16 << false << -1 << -1;
        QTest::newRow("closing after Latin and ideographs")
            << QStringLiteral("EXEC (\u53ef\u6267\u884c\u6587\u4ef6)") << serif << 11 << true << -1 << 0;
        QTest::newRow("inside the line") << QStringLiteral("\u5339\u914d(\u9ed8\u8ba4)\u5927\u5c0f") << noto << 15 << false
                                         << -1 << -1;
        QTest::newRow("no brackets") << QStringLiteral("\u672a\u5b9a\u4e49\u7684\u7c7b\u578b") << noto << 15 << false << -1
                                     << -1;
    }
    void bracketsAtEndsByInk()
    {
        QFETCH(QString, text);
        QFETCH(QString, family);
        QFETCH(int, px);
        QFETCH(bool, dark);
        QFETCH(int, opening);
        QFETCH(int, closing);
        const Gray g = paintLine(text, family, px, dark ? QColor(0xe6e6e6) : QColor(0x1a1a1a),
                                 dark ? QColor(0x2b2b2b) : QColor(0xefefef));
        const std::vector<TextLine> lines = findLines(g);
        QCOMPARE(lines.size(), size_t(1));
        double scale = 1;
        const std::array<int, 2> found = bracketsAtEnds(prepareLine(g, lines[0].box, &scale));
        QCOMPARE(found[0], opening);
        QCOMPARE(found[1], closing);
    }

    // A round bracket amid a line: a half-width one stands within side
    // bearings of the glyph inside it and under half an advance from the
    // ideograph outside; a full-width one keeps the blank of its square on
    // one side (Noto: outside, WenQuanYi: inside too). One that opens at
    // the line's end is told by its outer side alone: a half-width one
    // stands by its bearings, a full-width one leaves its square's blank.
    // Where its outer side is the line's end, with nothing beyond, and in
    // a terminal's cells nothing is told. A full-width closing bracket is
    // told by the blank of its square after it, with the glyph inside
    // close (Noto and WenQuanYi Zen Hei; WenQuanYi Micro Hei sets its ink
    // too near the square's right); a half-width one with a space after
    // it stands nearer, and is told half width still. Each bracket found as "(" or
    // ")", with "h" after it where told half width, "f" where told full
    // width and "?" where not told.
    void bracketWidthsByPlace_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("px");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("told");
        const QString noto = QStringLiteral("Noto Sans CJK SC"), serif = QStringLiteral("Noto Serif CJK SC");
        const QString micro = QStringLiteral("WenQuanYi Micro Hei"), zen = QStringLiteral("WenQuanYi Zen Hei");
        const QString half = QStringLiteral("\u5df2\u505c\u6b62(\u4fe1\u53f7)\u53ef\u7528");
        const QString full = QStringLiteral("\u5df2\u505c\u6b62\uff08\u4fe1\u53f7\uff09\u53ef\u7528");
        const QString verb = QStringLiteral("\u65e0\u6cd5\u8bc6\u522b(*VERB)");
        const QString fullVerb = QStringLiteral("\u65e0\u6cd5\u8bc6\u522b\uff08*VERB\uff09");
        const QString spaced = QStringLiteral("\u5df2\u505c\u6b62(\u4fe1\u53f7) \u53ef\u7528");
        const QString unmatched = QStringLiteral("\u6709\u672a\u5339\u914d\u7684(");
        const QString fullUnmatched = QStringLiteral("\u6709\u672a\u5339\u914d\u7684\uff08");
        const QList<std::tuple<QString, int, bool>> faces = {{noto, 15, false}, {noto, 18, true},   {serif, 13, true},
                                                             {serif, 19, false}, {micro, 14, false}, {micro, 18, true},
                                                             {zen, 18, false}};
        for (const auto& [face, px, dark] : faces) {
            const QByteArray row = QStringLiteral("%1, %2 px%3").arg(face).arg(px).arg(dark ? QStringLiteral(" dark") : QString()).toUtf8();
            QTest::newRow(("half amid the line, " + row).constData()) << half << face << px << dark << QStringLiteral("(h)h");
            QTest::newRow(("full amid the line, " + row).constData())
                << full << face << px << dark << (face == micro ? QStringLiteral("(?)?") : QStringLiteral("(?)f"));
            QTest::newRow(("half, a space after, " + row).constData()) << spaced << face << px << dark << QStringLiteral("(h)h");
            QTest::newRow(("half, closing at the end, " + row).constData()) << verb << face << px << dark << QStringLiteral("(h)?");
            QTest::newRow(("full, closing at the end, " + row).constData()) << fullVerb << face << px << dark << QStringLiteral("(?)?");
            QTest::newRow(("half, opening at the end, " + row).constData()) << unmatched << face << px << dark << QStringLiteral("(h");
            QTest::newRow(("full, opening at the end, " + row).constData()) << fullUnmatched << face << px << dark << QStringLiteral("(?");
        }
        // A bracket after a widget's far neighbour ("深度" and "(未知)"):
        // the blank outside it is no square's, its place on the Latin
        // letters' lines, its middle below the ideographs' middle, tells a
        // half-width one.
        const QString farHalf = QStringLiteral("\u6df1\u5ea6    (\u672a\u77e5)");
        const QString farFull = QStringLiteral("\u6df1\u5ea6    \uff08\u672a\u77e5\uff09");
        const QList<std::tuple<QString, int, bool>> farFaces = {
            {noto, 18, true}, {serif, 13, true}, {micro, 14, false}, {micro, 18, true}, {zen, 18, false}};
        for (const auto& [face, px, dark] : farFaces) {
            const QByteArray row = QStringLiteral("%1, %2 px%3").arg(face).arg(px).arg(dark ? QStringLiteral(" dark") : QString()).toUtf8();
            QTest::newRow(("half after a far neighbour, " + row).constData()) << farHalf << face << px << dark << QStringLiteral("(h)?");
            QTest::newRow(("full after a far neighbour, " + row).constData()) << farFull << face << px << dark << QStringLiteral("(?)?");
        }
        // Where the picture does not show it, nothing is told: the blank of
        // the star's side bearings inside a bracket, and of "号"'s after it
        // in WenQuanYi Zen Hei; a serif face's ideographs set a fifth of
        // their advance apart, as a terminal's cells set them.
        QTest::newRow("half before a star, serif") << verb << serif << 16 << false << QStringLiteral("(?)?");
        QTest::newRow("half after \u53f7, Zen Hei") << half << zen << 15 << false << QStringLiteral("(h)?");
        QTest::newRow("half before a star, Zen Hei") << verb << zen << 15 << false << QStringLiteral("(?)?");
        QTest::newRow("ideographs far apart, serif") << half << serif << 16 << false << QString();
        // A half-width closing bracket of a monospace face before a space
        // and a raised mark stands as far from it as a full-width one from
        // an ideograph: not told full width there.
        QTest::newRow("half before a space and a star, monospace")
            << QStringLiteral("/* \u6838\u5fc3 (Core\u6587\u4ef6) */") << QStringLiteral("Noto Sans Mono CJK SC") << 16 << false
            << QStringLiteral("(?)?");
        QTest::newRow("a terminal's brackets") << half << QString() << 16 << false << QString();
        QTest::newRow("no brackets") << QStringLiteral("\u672a\u5b9a\u4e49\u7684\u7c7b\u578b") << noto << 15 << false << QString();
    }
    void bracketWidthsByPlace()
    {
        QFETCH(QString, text);
        QFETCH(QString, family);
        QFETCH(int, px);
        QFETCH(bool, dark);
        QFETCH(QString, told);
        const Gray g = family.isEmpty() ? paintCells(text, px)
                                        : paintLine(text, family, px, dark ? QColor(0xe6e6e6) : QColor(0x1a1a1a),
                                                    dark ? QColor(0x2b2b2b) : QColor(0xefefef));
        const std::vector<TextLine> lines = findLines(g);
        QCOMPARE(lines.size(), size_t(1));
        double scale = 1;
        QString found;
        for (const BracketWidth& b : bracketWidths(prepareLine(g, lines[0].box, &scale)))
            found += QString(QLatin1Char(b.opening ? '(' : ')')) + QLatin1Char(b.width == 0 ? 'h' : b.width == 1 ? 'f' : '?');
        QCOMPARE(found, told);
    }

    // A bracket quoted alone in a widget's label ("缺少‘)’", "需要")"",
    // "缺少`]'") is found with its quotes as drawn: one straight tick, two,
    // a backquote, a curly quote. The serif face's straight tick tapers as
    // a curly one does, and WenQuanYi Micro Hei's closing curly quote
    // stands as straight as a tick: there the bracket and the count of
    // ticks are told ("'" for each single quote). An ideograph of three
    // strokes ("小"), a bracketed word, quoted Latin text and a bracket
    // after a quote with a letter between are none, at small sizes too.
    // The marks found, joined by "|".
    void quotedBracketsByShape_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("px");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("shapes");
        QTest::addColumn<QString>("found");
        const QString noto = QStringLiteral("Noto Sans CJK SC"), serif = QStringLiteral("Noto Serif CJK SC");
        const QString micro = QStringLiteral("WenQuanYi Micro Hei"), zen = QStringLiteral("WenQuanYi Zen Hei");
        const QString curly = QStringLiteral("\u7f3a\u5c11\u2018)\u2019"), twoTicks = QStringLiteral("\u9700\u8981\")\"");
        const QString square = QStringLiteral("\u7f3a\u5c11']'"), backquoted = QStringLiteral("\u7f3a\u5c11`]'\uff1a");
        const QString doubleSquare = QStringLiteral("\u7f3a\u5c11\"]\"");
        const QList<std::tuple<QString, int, bool, bool>> faces = {
            {noto, 16, true, true},   {noto, 20, false, true}, {serif, 16, false, false}, {micro, 18, false, false},
            {zen, 19, false, true}};
        const auto rowName = [](const char* what, const QString& face, int px, bool dark) {
            return (what + QStringLiteral(", %1, %2 px%3").arg(face).arg(px).arg(dark ? QStringLiteral(" dark") : QString())).toUtf8();
        };
        for (const auto& [face, px, dark, shapes] : faces) {
            QTest::newRow(rowName("two ticks", face, px, dark).constData()) << twoTicks << face << px << dark << shapes << QStringLiteral("\")\"");
            QTest::newRow(rowName("straight ticks", face, px, dark).constData()) << square << face << px << dark << shapes << QStringLiteral("']'");
            QTest::newRow(rowName("a backquote", face, px, dark).constData()) << backquoted << face << px << dark << shapes << QStringLiteral("`]'");
            QTest::newRow(rowName("two ticks, square", face, px, dark).constData()) << doubleSquare << face << px << dark << shapes << QStringLiteral("\"]\"");
            QTest::newRow(rowName("curly", face, px, dark).constData()) << curly << face << px << dark << shapes << QStringLiteral("\u2018)\u2019");
        }
        const QList<std::tuple<QString, int, bool, bool>> small = {{noto, 13, true, true}, {micro, 13, true, true}, {zen, 15, true, true}, {zen, 17, true, true}};
        for (const auto& [face, px, dark, shapes] : faces + small) {
            QTest::newRow(rowName("an ideograph of three strokes", face, px, dark).constData())
                << QStringLiteral("\u7f3a\u5c11\u5c0f\u578b") << face << px << dark << true << QString();
            QTest::newRow(rowName("a bracketed word", face, px, dark).constData())
                << QStringLiteral("\u5df2\u505c\u6b62(\u4fe1\u53f7)") << face << px << dark << true << QString();
            QTest::newRow(rowName("quoted Latin", face, px, dark).constData())
                << QStringLiteral("'crontab'\u7ec8\u6b62") << face << px << dark << true << QString();
            QTest::newRow(rowName("a letter between", face, px, dark).constData())
                << QStringLiteral("\u7f3a\u5c11'a)'") << face << px << dark << true << QString();
        }
        QTest::newRow("two of them") << QStringLiteral("\u7f3a\u5c11']'\u6216\")\"") << noto << 16 << false << true
                                     << QStringLiteral("']'|\")\"");
    }
    void quotedBracketsByShape()
    {
        QFETCH(QString, text);
        QFETCH(QString, family);
        QFETCH(int, px);
        QFETCH(bool, dark);
        QFETCH(bool, shapes);
        QFETCH(QString, found);
        const Gray g = paintLine(text, family, px, dark ? QColor(0xe6e6e6) : QColor(0x1a1a1a),
                                 dark ? QColor(0x2b2b2b) : QColor(0xefefef));
        const std::vector<TextLine> lines = findLines(g);
        QCOMPARE(lines.size(), size_t(1));
        double scale = 1;
        QStringList marks;
        for (const QuotedBracket& q : quotedBrackets(prepareLine(g, lines[0].box, &scale)))
            marks << QString::fromStdString(q.text);
        QString told = marks.join(QLatin1Char('|'));
        if (!shapes) {
            for (const QChar single : {QChar(u'`'), QChar(0x2018), QChar(0x2019)}) {
                told.replace(single, QLatin1Char('\''));
                found.replace(single, QLatin1Char('\''));
            }
        }
        QCOMPARE(told, found);
    }

    // The marks on the baseline after an ideograph: a Chinese face's full
    // stop is a ring, its comma has a tail, at the small sizes where the
    // model takes one for the other too; a Latin full stop's solid dot and
    // an enumeration comma are neither.
    void stopShapesByInk_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("px");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QList<int>>("shapes");
        const QString serif = QStringLiteral("Noto Serif CJK SC");
        const QString zen = QStringLiteral("WenQuanYi Zen Hei");
        const QString stopThenComma = QStringLiteral("\u5b57\u4f53\u3002\u5b83\u5e94\u5f53\uff0c\u5982\u679c\u6ca1\u6709");
        QTest::newRow("Zen Hei 13 px, dark") << stopThenComma << zen << 13 << true << QList<int>{1, 0};
        QTest::newRow("Zen Hei 12 px") << stopThenComma << zen << 12 << false << QList<int>{1, 0};
        const QString stop = QStringLiteral("\u5b57\u4f53\u3002\u5b83\u5e94\u5f53\u542b\u6709");
        QTest::newRow("Noto Serif 20 px") << stop << serif << 20 << false << QList<int>{1};
        QTest::newRow("at the line's end") << QStringLiteral("\u540d\u79f0\u548c\u503c\u3002") << zen << 13 << true
                                           << QList<int>{1};
        QTest::newRow("a Latin full stop") << QStringLiteral("\u65b9\u62ec\u5f27\u5185. (\u50cf\u8fd9\u6837") << zen
                                           << 14 << false << QList<int>{-1};
    }
    void stopShapesByInk()
    {
        QFETCH(QString, text);
        QFETCH(QString, family);
        QFETCH(int, px);
        QFETCH(bool, dark);
        QFETCH(QList<int>, shapes);
        const Gray g = themedLine(text, family, px, dark);
        const std::vector<TextLine> lines = findLines(g);
        QCOMPARE(lines.size(), size_t(1));
        double scale = 1;
        const std::vector<int> found = stopShapes(darkened(prepareLine(g, lines[0].box, &scale)));
        QCOMPARE(QList<int>(found.begin(), found.end()), shapes);
    }

    // A full-width comma after a Latin word in a face that draws it in the
    // middle of its square, told from a half-width one after a space (the
    // Chinese model reads both as " ,"), and from one right after its word;
    // a half-width comma between ideographs told from a full-width one.
    void commaRoomsByInk_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("px");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QList<int>>("rooms");
        const QString zen = QStringLiteral("WenQuanYi Zen Hei"), micro = QStringLiteral("WenQuanYi Micro Hei");
        const QString full = QStringLiteral("\u662fERR\uff0c\u5219\u53c2\u6570\u7b2c\u4e00\u4e2a");
        QTest::newRow("full-width, Zen Hei 19 px") << full << zen << 19 << false << QList<int>{1};
        QTest::newRow("full-width, Zen Hei 14 px, dark") << full << zen << 14 << true << QList<int>{1};
        QTest::newRow("full-width, Zen Hei 12 px") << full << zen << 12 << false << QList<int>{1};
        const QString half = QStringLiteral("rc\u4e2d\u8c03\u7528swapon ,\u4f7f\u6240\u6709\u7684\u4ea4\u6362\u8bbe\u5907\u751f\u6548,\u56e0\u6b64\u5206\u9875\u548c\u4ea4\u6362");
        QTest::newRow("half-width, Micro Hei 19 px") << half << micro << 19 << false << QList<int>{2, 2};
        QTest::newRow("half-width, Zen Hei 17 px") << half << zen << 17 << false << QList<int>{2, 2};
        QTest::newRow("a terminal's") << half << QString() << 16 << false << QList<int>{};
        // Between two ideographs the half-width comma spans a little more
        // than the blank between them, the full-width one a whole square,
        // in the face that sets its ink to the square's left too.
        const QString noto = QStringLiteral("Noto Sans CJK SC");
        const QString between = QStringLiteral("\u5bf9\u4e8e\u6bcf\u4e2a\u7528\u6237,\u663e\u793a\u5f53\u524d\u7684\u4f7f\u7528\u60c5\u51b5\u548c\u767b\u5f55\u65f6\u95f4");
        const QString wideBetween = QStringLiteral("\u5bf9\u4e8e\u6bcf\u4e2a\u7528\u6237\uff0c\u663e\u793a\u5f53\u524d\u7684\u4f7f\u7528\u60c5\u51b5\u548c\u767b\u5f55\u65f6\u95f4");
        // Noto's half-width comma stands within the bearings of the ideographs
        // beside it, its ink joined to theirs: it is not told.
        QTest::newRow("half-width between ideographs, Noto 16 px") << between << noto << 16 << false << QList<int>{};
        QTest::newRow("half-width between ideographs, Zen Hei 20 px") << between << zen << 20 << false << QList<int>{2};
        QTest::newRow("full-width between ideographs, Noto 16 px") << wideBetween << noto << 16 << false << QList<int>{0};
        // At 16 px the comma's tail is a pixel below its dot; one that ends
        // the line is not told.
        QTest::newRow("half-width between ideographs, Zen Hei 16 px")
            << QStringLiteral("cwd\u4e00\u4e2a\u7b26\u53f7\u8fde\u63a5,\u6307\u5411\u8fdb\u7a0b\u5f53\u524d\u7684\u5de5\u4f5c\u76ee\u5f55.\u4e8e\u5957\u63a5\u5b57\u4f8b\u5982,\u8981\u627e\u51fa\u8fdb\u7a0b20 unlink\u7684cwd,")
            << zen << 16 << false << QList<int>{2, 2, 0};
        QTest::newRow("full-width between ideographs, Zen Hei 20 px") << wideBetween << zen << 20 << false << QList<int>{1};
    }
    void commaRoomsByInk()
    {
        QFETCH(QString, text);
        QFETCH(QString, family);
        QFETCH(int, px);
        QFETCH(bool, dark);
        QFETCH(QList<int>, rooms);
        Gray prepared;
        if (family.isEmpty()) {
            const Gray g = paintCells(text, px);
            const std::vector<TextLine> lines = findLines(g);
            QCOMPARE(lines.size(), size_t(1));
            double scale = 1;
            prepared = prepareLine(g, lines[0].box, &scale);
        } else {
            prepared = themedPreparedLine(text, family, px, dark);
        }
        QVERIFY(prepared.width > 0);
        const std::vector<int> found = commaRooms(darkened(prepared));
        QCOMPARE(QList<int>(found.begin(), found.end()), rooms);
    }

    // Full-width commas between Latin words in the faces that set them at
    // the left of their squares, one for each comma of the line: a
    // colon's lower dot is none, and a half-width comma with its space
    // is not one.
    void commasSetLeftFound_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("px");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QList<bool>>("left");
        const QString sans = QStringLiteral("Noto Sans CJK SC"), serif = QStringLiteral("Noto Serif CJK SC");
        const QString colon = QStringLiteral("\u4f7f\u7528\u9017\u53f7\u6765\u5206\u9694\u591a\u4e2a\u7b26\u53f7\u5c5e\u6027(\u4f8b\u5982: u+s\uff0cgo-rw\u4e3a\u7528\u6237\u6dfb\u52a0\u7c98\u4f4f\u4f4d)");
        const QString words = QStringLiteral("\u5305\u62ec\u5bf9svn\uff0csvnadmin\uff0csvnserve\u548csnvlook\u7a0b\u5e8f\u8be6\u7ec6\u7684\u4f7f\u7528\u8bf4\u660e");
        const QString half = QStringLiteral("\u5305\u62ec\u5bf9svn, svnadmin, svnserve\u548csnvlook\u7a0b\u5e8f\u8be6\u7ec6\u7684\u4f7f\u7528\u8bf4\u660e");
        QTest::newRow("after a colon, Noto Serif 14 px") << colon << serif << 14 << false << QList<bool>{true};
        QTest::newRow("after a colon, Noto Sans 19 px") << colon << sans << 19 << false << QList<bool>{true};
        QTest::newRow("between words, Noto Serif 16 px") << words << serif << 16 << false << QList<bool>{true, true};
        QTest::newRow("between words, Noto Sans 15 px, dark") << words << sans << 15 << true << QList<bool>{true, true};
        QTest::newRow("half-width and a space, Noto Serif 16 px") << half << serif << 16 << false << QList<bool>{false, false};
        QTest::newRow("half-width and a space, Noto Sans 15 px, dark") << half << sans << 15 << true << QList<bool>{false, false};
    }
    void commasSetLeftFound()
    {
        QFETCH(QString, text);
        QFETCH(QString, family);
        QFETCH(int, px);
        QFETCH(bool, dark);
        QFETCH(QList<bool>, left);
        const Gray prepared = themedPreparedLine(text, family, px, dark);
        QVERIFY(prepared.width > 0);
        const std::vector<bool> found = commasSetLeft(darkened(prepared));
        QCOMPARE(QList<bool>(found.begin(), found.end()), left);
    }

    // The comma that ends a line of running text told half width by the
    // line's other commas, between glyphs, in the faces that set them so;
    // a line of full-width commas, or one with no other comma to tell by,
    // is not.
    void lastCommaByOthers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("px");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("half");
        const QString half = QStringLiteral("\u6ce8\u610f,\u901a\u914d\u7b26\u6a21\u677f\u4e0d\u662f\u6b63\u89c4\u8868\u8fbe\u5f0f,\u5c3d\u7ba1\u5b83\u4eec\u6709\u70b9\u8c61.\u9996\u5148,\u5b83\u5339\u914d\u6587\u4ef6\u540d,\u800c\u4e0d\u662f\u6b63\u6587;\u5176\u6b21,");
        const QString full = QStringLiteral("\u6ce8\u610f\uff0c\u901a\u914d\u7b26\u6a21\u677f\u4e0d\u662f\u6b63\u89c4\u8868\u8fbe\u5f0f\uff0c\u5c3d\u7ba1\u5b83\u4eec\u6709\u70b9\u8c61\u3002\u9996\u5148\uff0c\u5b83\u5339\u914d\u6587\u4ef6\u540d\uff0c\u800c\u4e0d\u662f\u6b63\u6587\uff1b\u5176\u6b21\uff0c");
        const QString alone = QStringLiteral("\u5b9e\u9645\u8def\u5f84\u540d\u5e76\u4e0d\u662f\u89e3\u91ca\u8bf4\u660e.\u53e6\u5916,");
        const QString zen = QStringLiteral("WenQuanYi Zen Hei"), micro = QStringLiteral("WenQuanYi Micro Hei");
        const QString sans = QStringLiteral("Noto Sans CJK SC"), serif = QStringLiteral("Noto Serif CJK SC");
        QTest::newRow("half-width, Micro Hei 15 px") << half << micro << 15 << false << true;
        QTest::newRow("half-width, Zen Hei 16 px") << half << zen << 16 << false << true;
        QTest::newRow("half-width, Zen Hei 14 px, dark") << half << zen << 14 << true << true;
        QTest::newRow("full-width, Noto Sans 14 px") << full << sans << 14 << false << false;
        QTest::newRow("full-width, Noto Serif 12 px") << full << serif << 12 << false << false;
        QTest::newRow("full-width, Noto Serif 16 px, dark") << full << serif << 16 << true << false;
        QTest::newRow("full-width, Zen Hei 18 px") << full << zen << 18 << false << false;
        QTest::newRow("full-width, Micro Hei 17 px") << full << micro << 17 << false << false;
        QTest::newRow("no other comma") << alone << zen << 16 << false << false;
    }
    void lastCommaByOthers()
    {
        QFETCH(QString, text);
        QFETCH(QString, family);
        QFETCH(int, px);
        QFETCH(bool, dark);
        QFETCH(bool, half);
        const Gray prepared = themedPreparedLine(text, family, px, dark);
        QVERIFY(prepared.width > 0);
        QCOMPARE(lastCommaAsHalfOnes(darkened(prepared)), half);
    }

    // The middle dot that Latin fonts draw at the hyphen's height, told from
    // the hyphens of dates and of words, and from one between words.
    void midDotsByShape_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("px");
        QTest::addColumn<QList<bool>>("dots");
        QTest::newRow("DejaVu Sans") << QStringLiteral("2023-11-15 \u00B7 itself \u00B7 8 min read") << QStringLiteral("DejaVu Sans") << 14
                                     << QList<bool>{true, true};
        QTest::newRow("Noto Sans CJK") << QStringLiteral("2023-06-26 \u00B7 socket \u00B7 6 min read")
                                       << QStringLiteral("Noto Sans CJK SC") << 17 << QList<bool>{true, true};
        QTest::newRow("Liberation Serif, small") << QStringLiteral("2020-05-11 \u00B7 related \u00B7 12 min read")
                                                 << QStringLiteral("Liberation Serif") << 12 << QList<bool>{true, true};
        QTest::newRow("a hyphen between words") << QStringLiteral("md5sum - compute and check") << QStringLiteral("DejaVu Sans") << 16
                                                << QList<bool>{false};
        QTest::newRow("hyphens of a date") << QStringLiteral("2021-11-11 and 1-1") << QStringLiteral("DejaVu Sans") << 15
                                           << QList<bool>{};
    }
    void midDotsByShape()
    {
        QFETCH(QString, text);
        QFETCH(QString, family);
        QFETCH(int, px);
        QFETCH(QList<bool>, dots);
        const Gray g = paintLine(text, family, px, QColor(0x1a1a1a), QColor(0xffffff));
        const std::vector<TextLine> lines = findLines(g);
        QCOMPARE(lines.size(), size_t(1));
        double scale = 1;
        const std::vector<bool> found = midDots(prepareLine(g, lines[0].box, &scale));
        QCOMPARE(QList<bool>(found.begin(), found.end()), dots);
    }

    // Hyphens side by side in groups: an option's "--" is two bars, a dash
    // one, and so is a hyphen of a word.
    void dashBarsInGroups_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("px");
        QTest::addColumn<QList<int>>("bars");
        QTest::newRow("options") << QStringLiteral("-v, --verbose print more") << QStringLiteral("DejaVu Sans") << 16
                                 << QList<int>{1, 2};
        QTest::newRow("a dash") << QStringLiteral("this \u2014 that x-y") << QStringLiteral("Liberation Serif") << 18
                                << QList<int>{1, 1};
        QTest::newRow("monospace") << QStringLiteral("ls --all -l") << QStringLiteral("DejaVu Sans Mono") << 15 << QList<int>{2, 1};
        // Two hyphens touching through their grey edges are still two.
        QTest::newRow("small serif") << QStringLiteral("-n, --nodename print the name") << QStringLiteral("Liberation Serif") << 12
                                     << QList<int>{1, 2};
        QTest::newRow("a small serif dash") << QStringLiteral("this — that x-y") << QStringLiteral("Liberation Serif") << 12
                                            << QList<int>{1, 1};
        // A single hyphen of a CJK face at 12 px, standing between pixels,
        // is lighter across its middle too: still one.
        QTest::newRow("small CJK face") << QStringLiteral("没有用 echo --allow-downgrades. -y") << QStringLiteral("Noto Sans CJK SC") << 12
                                        << QList<int>{2, 1, 1};
        QTest::newRow("small CJK face, line start") << QStringLiteral("--output-delimiter=字符串") << QStringLiteral("Noto Sans CJK SC")
                                                    << 12 << QList<int>{2, 1};
    }
    void dashBarsInGroups()
    {
        QFETCH(QString, text);
        QFETCH(QString, family);
        QFETCH(int, px);
        QFETCH(QList<int>, bars);
        Gray prepared;
        QVERIFY(preparedPageLine(text, family, px, &prepared));
        const std::vector<int> found = dashBars(prepared);
        QCOMPARE(QList<int>(found.begin(), found.end()), bars);
    }

    // A hyphen alone with one glyph of a Latin letter's size after it, as a
    // short option is drawn; not a long option's two hyphens, a dash, nor
    // the bars of ideographs. The comma after an option is its own too, so
    // the option ends past its letter.
    void shortOptionsFound_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("px");
        QTest::addColumn<int>("options");
        QTest::addColumn<bool>("comma");
        QTest::newRow("at the start") << QStringLiteral("-f读取指定的统计文件") << QStringLiteral("Noto Sans CJK SC") << 14 << 1
                                      << false;
        QTest::newRow("after Chinese") << QStringLiteral("且未提供或-f选项，拒绝执行") << QStringLiteral("WenQuanYi Zen Hei") << 14
                                       << 1 << false;
        QTest::newRow("a comma after it") << QStringLiteral("-f, --force强制立即停机") << QStringLiteral("WenQuanYi Micro Hei") << 16
                                          << 1 << true;
        // The "-t" of "no-target" is drawn as an option is: the reading
        // tells the two apart.
        QTest::newRow("a capital, and a word's hyphen") << QStringLiteral("-T, --no-target将目标文件") << QStringLiteral("Noto Sans CJK SC")
                                                        << 18 << 2 << true;
        QTest::newRow("a long option") << QStringLiteral("--force强制立即停机") << QStringLiteral("Noto Sans CJK SC") << 14 << 0
                                       << false;
        QTest::newRow("a dash") << QStringLiteral("这个 — 那个选项") << QStringLiteral("Noto Sans CJK SC") << 16 << 0 << false;
        QTest::newRow("ideographs of bars") << QStringLiteral("一二三十七上下") << QStringLiteral("Noto Serif CJK SC") << 15 << 0
                                            << false;
    }
    void shortOptionsFound()
    {
        QFETCH(QString, text);
        QFETCH(QString, family);
        QFETCH(int, px);
        QFETCH(int, options);
        QFETCH(bool, comma);
        Gray prepared;
        QVERIFY(preparedPageLine(text, family, px, &prepared));
        const std::vector<std::pair<int, int>> found = shortOptions(prepared);
        QCOMPARE(int(found.size()), options);
        if (found.empty())
            return;
        // With the comma, the ink after the option is the long option's
        // first hyphen.
        const std::vector<std::array<int, 4>> runs = inkRuns(prepared);
        const auto next = std::find_if(runs.begin(), runs.end(), [&](const auto& r) { return r[0] > found[0].second; });
        QVERIFY(next != runs.end());
        QCOMPARE(((*next)[3] - (*next)[2] + 1) * 2 <= (*next)[1] - (*next)[0] + 1, comma);
    }

    // Backslashes, with the hyphen of troff's "\-" at their middle, which
    // some faces draw touching the backslash; told from the letters the
    // models read for the two ("N", "V", "X") and from a backslash alone.
    void backslashesByShape_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("px");
        QTest::addColumn<QList<int>>("marks");
        const QString zen = QStringLiteral("WenQuanYi Zen Hei");
        QTest::newRow("touching, Zen Hei 20 px") << QStringLiteral("除非和 \\-c 或者 \\-u 组合使用") << zen << 20
                                                 << QList<int>{1, 1};
        QTest::newRow("touching, Zen Hei 16 px") << QStringLiteral("不可以用 \\- 开头") << zen << 16 << QList<int>{1};
        QTest::newRow("apart, DejaVu Sans") << QStringLiteral("use \\-c here") << QStringLiteral("DejaVu Sans") << 16
                                            << QList<int>{1};
        QTest::newRow("a backslash alone") << QStringLiteral("反斜杠 \\ 和 \\-a") << zen << 18 << QList<int>{0, 1};
        QTest::newRow("letters that look alike") << QStringLiteral("NVX Nvx 入人 \\") << zen << 20 << QList<int>{0};
    }
    void backslashesByShape()
    {
        QFETCH(QString, text);
        QFETCH(QString, family);
        QFETCH(int, px);
        QFETCH(QList<int>, marks);
        Gray prepared;
        QVERIFY(preparedPageLine(text, family, px, &prepared));
        const std::vector<int> found = backslashes(prepared);
        QCOMPARE(QList<int>(found.begin(), found.end()), marks);
    }

    // The slashes of a widget's label: a path's and an "I/O"'s, told from
    // the leaning strokes of ideographs drawn in one piece ("人", "数") and
    // from a backslash, a "y" and an "l".
    void slashesDrawnCounted_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("px");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<int>("slashes");
        const QString sans = QStringLiteral("Noto Sans CJK SC");
        const QString zen = QStringLiteral("WenQuanYi Zen Hei");
        QTest::newRow("a path, Noto Sans 14 px") << QStringLiteral("显示：/home/act/象数") << sans << 14
                                                << false << 3;
        QTest::newRow("a path, Zen Hei 17 px, dark") << QStringLiteral("/home/touch/规范") << zen << 17 << true << 3;
        QTest::newRow("I/O, Noto Sans 13 px") << QStringLiteral("I/O可行") << sans << 13 << false << 1;
        QTest::newRow("I/O, Zen Hei 20 px") << QStringLiteral("可能需要I/O无信息") << zen << 20
                                           << false << 1;
        QTest::newRow("leaning strokes of ideographs")
            << QStringLiteral("进制数人入合并") << sans << 16 << false << 0;
        QTest::newRow("look-alikes") << QStringLiteral("\\ yly IO lo") << sans << 16 << false << 0;
    }
    void slashesDrawnCounted()
    {
        QFETCH(QString, text);
        QFETCH(QString, family);
        QFETCH(int, px);
        QFETCH(bool, dark);
        QFETCH(int, slashes);
        Gray prepared;
        QVERIFY(dark ? preparedPageLine(text, family, px, &prepared, QColor(0xdddddd), QColor(0x2a2a2a))
                     : preparedPageLine(text, family, px, &prepared));
        QCOMPARE(slashesDrawn(prepared), slashes);
    }

    // A home folder's "~/" at a line's start, as a text field shows it:
    // the pale tilde and thin slash of small faces, the slash touching the
    // ideograph after it or standing over the tilde's end; told from a
    // tilde without a slash, a hyphen's bar and an upright stem.
    void homeAtStartByShape_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("px");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("home");
        const QString serif = QStringLiteral("Noto Serif CJK SC");
        const QString liberation = QStringLiteral("Liberation Sans");
        QTest::newRow("before ideographs, serif 12 px") << QStringLiteral("~/\u7ea7\u522b") << serif << 12 << false << true;
        QTest::newRow("before ideographs, serif 11 px, dark")
            << QStringLiteral("~/\u5339\u914d\u7684\u8f6f") << serif << 11 << true << true;
        QTest::newRow("before ideographs, serif 19 px") << QStringLiteral("~/\u67e5\u8be2") << serif << 19 << false << true;
        QTest::newRow("before Latin, Liberation Sans 16 px") << QStringLiteral("~/base64") << liberation << 16 << false << true;
        QTest::newRow("before Latin, Liberation Sans 13 px, dark") << QStringLiteral("~/xev") << liberation << 13 << true << true;
        QTest::newRow("before Latin, DejaVu Sans") << QStringLiteral("~/tail") << QStringLiteral("DejaVu Sans") << 13 << false
                                                  << true;
        QTest::newRow("a tilde before a stem") << QStringLiteral("~lib") << liberation << 16 << false << false;
        QTest::newRow("a tilde before an ideograph") << QStringLiteral("~\u7ea7\u522b") << serif << 14 << false << false;
        QTest::newRow("a hyphen before a slash") << QStringLiteral("-/base64") << liberation << 16 << false << false;
        QTest::newRow("a path from the root") << QStringLiteral("/home/base64") << liberation << 16 << false << false;
    }
    void homeAtStartByShape()
    {
        QFETCH(QString, text);
        QFETCH(QString, family);
        QFETCH(int, px);
        QFETCH(bool, dark);
        QFETCH(bool, home);
        Gray prepared;
        QVERIFY(dark ? preparedPageLine(text, family, px, &prepared, QColor(0xdddddd), QColor(0x2a2a2a))
                     : preparedPageLine(text, family, px, &prepared));
        QCOMPARE(homeAtStart(prepared) >= 0, home);
    }

    // The same after a label's colon, where the field's path follows on
    // the line: told for each colon in its order.
    void homesAfterMarksByShape_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("px");
        QTest::addColumn<QList<bool>>("homes");
        const QString serif = QStringLiteral("Noto Serif CJK SC");
        QTest::newRow("after a full-width colon, serif 12 px")
            << QStringLiteral("\u7aef\u70b9\uff1a~/\u672a\u77e5\u72b6\u6001") << serif << 12 << QList<bool>{true};
        QTest::newRow("after a full-width colon, Noto Sans 13 px, a space after it")
            << QStringLiteral("\u7aef\u70b9\uff1a ~/\u672a\u77e5") << QStringLiteral("Noto Sans CJK SC") << 13 << QList<bool>{true};
        QTest::newRow("a path from the root, then a home")
            << QStringLiteral("\u8def\u5f84\uff1a/\u6587\u4ef6 \u76ee\u5f55\uff1a~/\u7ea7\u522b") << serif << 14
            << QList<bool>{false, true};
        QTest::newRow("no marks") << QStringLiteral("~/\u7ea7\u522b") << serif << 12 << QList<bool>{};
    }
    void homesAfterMarksByShape()
    {
        QFETCH(QString, text);
        QFETCH(QString, family);
        QFETCH(int, px);
        QFETCH(QList<bool>, homes);
        Gray prepared;
        QVERIFY(preparedPageLine(text, family, px, &prepared));
        const std::vector<bool> found = homesAfterMarks(prepared);
        QCOMPARE(QList<bool>(found.begin(), found.end()), homes);
    }

    // Rules of asterisks, told from the marks of other rows of equal marks
    // side by side: the line prepared as the engine does, before its wide
    // gaps are narrowed.
    void starRulesFound_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("px");
        QTest::addColumn<int>("count");
        const QString mono = QStringLiteral("Liberation Mono"), dejavu = QStringLiteral("DejaVu Sans Mono");
        QTest::newRow("a banner's top") << QStringLiteral("/****************************************") << mono << 11 << 40;
        QTest::newRow("a banner's bottom") << QStringLiteral("*************************/") << mono << 13 << 25;
        QTest::newRow("after a hash") << QStringLiteral("# ************") << mono << 12 << 12;
        QTest::newRow("large") << QStringLiteral("**********") << dejavu << 20 << 10;
        QTest::newRow("a comment's star") << QStringLiteral(" * Memory Management") << mono << 11 << 0;
        // Round small letters of a proportional face, alike in fives and
        // sixes.
        const QString sans = QStringLiteral("Liberation Sans");
        QTest::newRow("a word's round letters") << QStringLiteral("Access") << sans << 13 << 0;
        QTest::newRow("a label's round letters") << QStringLiteral("Success:") << sans << 18 << 0;
        QTest::newRow("a longer word's") << QStringLiteral("descending") << sans << 18 << 0;
        QTest::newRow("a separator of three") << QStringLiteral("***") << dejavu << 14 << 0;
        QTest::newRow("crosses") << QStringLiteral("xxxxxxxxxx") << mono << 12 << 0;
        QTest::newRow("pluses") << QStringLiteral("++++++++++") << mono << 12 << 0;
        QTest::newRow("hashes") << QStringLiteral("##########") << dejavu << 13 << 0;
        QTest::newRow("letters") << QStringLiteral("oooooooooo") << mono << 11 << 0;
        QTest::newRow("capitals") << QStringLiteral("AAAAAAAAAA") << mono << 11 << 0;
        QTest::newRow("carets") << QStringLiteral("^^^^^^^^^^") << mono << 12 << 0;
    }
    void starRulesFound()
    {
        QFETCH(QString, text);
        QFETCH(QString, family);
        QFETCH(int, px);
        QFETCH(int, count);
        const Gray g = paintLine(text, family, px, QColor(0x22863a), QColor(0xffffff));
        const std::vector<TextLine> lines = findLines(g);
        QCOMPARE(lines.size(), size_t(1));
        double scale = 1;
        const Gray prepared = prepareLine(g, lines[0].box, &scale);
        QCOMPARE(starRule(prepared).count, count);
    }

    // Spaces a reading lost, told by the blanks between its symbols: the
    // picture is the line as the engine scales small text up; the symbols
    // are the painted glyphs, in the words of the reading.
    void lostSpacesByGaps_data()
    {
        QTest::addColumn<QString>("painted");
        QTest::addColumn<QString>("read");
        QTest::addColumn<QString>("family");
        QTest::newRow("narrow spaces of a CJK face's Latin")
            << QStringLiteral("Run a three-way file merge") << QStringLiteral("Run athree-wayfile merge") << QStringLiteral("Noto Sans CJK SC");
        QTest::newRow("a label and a spin box's unit")
            << QStringLiteral("Trace file opens: 1433 s") << QStringLiteral("Trace fileopens: 1433s") << QStringLiteral("Noto Sans CJK SC");
        QTest::newRow("a unit alone") << QStringLiteral("705 s") << QStringLiteral("705s") << QStringLiteral("DejaVu Sans");
        QTest::newRow("a percentage alone") << QStringLiteral("319 %") << QStringLiteral("319%") << QStringLiteral("DejaVu Sans");
        QTest::newRow("a number with ones") << QStringLiteral("2011 1911") << QStringLiteral("2011 1911") << QStringLiteral("Liberation Sans");
        QTest::newRow("one word") << QStringLiteral("Start") << QStringLiteral("Start") << QStringLiteral("DejaVu Sans");
        QTest::newRow("read right") << QStringLiteral("not a range of files") << QStringLiteral("not a range of files")
                                    << QStringLiteral("Liberation Sans");
        QTest::newRow("monospace") << QStringLiteral("cat hunks.log; ls -l x.c") << QStringLiteral("cat hunks.log; ls -l x.c")
                                   << QStringLiteral("DejaVu Sans Mono");
    }
    void lostSpacesByGaps()
    {
        QFETCH(QString, painted);
        QFETCH(QString, read);
        QFETCH(QString, family);
        constexpr int px = 15;
        const Gray g = paintLine(painted, family, px, QColor(0x1a1a1a), QColor(0xffffff));
        const std::vector<TextLine> lines = findLines(g);
        QCOMPARE(lines.size(), size_t(1));
        double scale = 1;
        // As the English model sees it.
        const Gray line = smoothed(prepareLine(g, lines[0].box, &scale));
        const auto blankColumn = [&](int x) {
            for (int y = 0; y < line.height; ++y) {
                if (line.at(x, y) < 128)
                    return false;
            }
            return true;
        };
        int inkLeft = 0;
        while (inkLeft < line.width && blankColumn(inkLeft))
            ++inkLeft;
        // The painted glyphs' places in the prepared picture.
        const auto place = [&](int x) { return inkLeft + int(std::lround((x - lines[0].box.left) * scale)); };
        QFont font(family);
        font.setPixelSize(px);
        const QFontMetrics metrics(font);
        std::vector<SymbolSpan> symbols;
        QString glyphs;  // the read symbols, in order
        int r = 0;
        for (int i = 0; i < painted.size(); ++i) {
            if (painted.at(i) == QLatin1Char(' '))
                continue;
            while (read.at(r) == QLatin1Char(' '))
                ++r;
            SymbolSpan span;
            span.left = place(20 + metrics.horizontalAdvance(painted.left(i)));
            span.right = place(20 + metrics.horizontalAdvance(painted.left(i + 1))) - 1;
            span.wordStart = r == 0 || read.at(r - 1) == QLatin1Char(' ');
            span.digit = painted.at(i).isDigit();
            span.unit = painted.at(i).isLetter() || painted.at(i) == QLatin1Char('%');
            symbols.push_back(span);
            glyphs += painted.at(i);
            ++r;
        }
        const std::vector<size_t> lost = lostSpaces(line, symbols);
        QString mended;
        for (size_t k = 0; k < symbols.size(); ++k) {
            if (k > 0 && (symbols[k].wordStart || std::find(lost.begin(), lost.end(), k) != lost.end()))
                mended += QLatin1Char(' ');
            mended += glyphs.at(int(k));
        }
        QCOMPARE(mended, painted);
    }

    // Small marks that stand high: quotes, apostrophes, backquotes; none in
    // a line of Chinese words, their commas and full stops, however wide
    // the blanks between them.
    // A reading laid on a line's cells: painted cell by cell as a terminal
    // draws it (an ideograph in two cells), or laid out by the face's own
    // advances; the reading's spaces, underscores and marks' widths are set
    // as the cells show, and a line of a proportional face is left as read.
    void spacedOnCells_data()
    {
        QTest::addColumn<QString>("painted");
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("px");
        QTest::addColumn<bool>("onCells");
        QTest::addColumn<QString>("reading");
        QTest::addColumn<QString>("spaced");
        const QString mono = QStringLiteral("DejaVu Sans Mono");
        QTest::newRow("spaces inside words")
            << QStringLiteral("root@planner:~/src$ cat member.py") << mono << 13 << true
            << QStringLiteral("root@planner :~/src$ cat member .py") << QStringLiteral("root@planner:~/src$ cat member.py");
        QTest::newRow("a glyph lost elsewhere in the line")
            << QStringLiteral("root@planner:~/src$ cat member_list.py") << mono << 13 << true
            << QStringLiteral("root@planner:~/src$ at member_list .py") << QStringLiteral("root@planner:~/src$ at member_list.py");
        QTest::newRow("a space lost after a comma")
            << QStringLiteral("-b, --ignore-space-change 忽略由空格数不同造成的差异") << mono << 14 << true
            << QStringLiteral("-b,--ignore-space-change忽略由空格数不同造成的差异")
            << QStringLiteral("-b, --ignore-space-change 忽略由空格数不同造成的差异");
        QTest::newRow("half-width marks read full width")
            << QStringLiteral("核心版本(2.0.10版)中默认设置,可以用来改善") << mono << 14 << true
            << QStringLiteral("核心版本（2.0.10版）中默认设置，可以用来改善")
            << QStringLiteral("核心版本(2.0.10版)中默认设置,可以用来改善");
        // A blank cell and a narrow bracket centred in the next one are
        // those two, not a full-width bracket, which the Chinese face draws
        // against the right of its square.
        QTest::newRow("a space and a half-width bracket read as a full-width one")
            << QStringLiteral("请参看这个命令的手册页 (man hdparm)了解详情") << mono << 16 << true
            << QStringLiteral("请参看这个命令的手册页（man hdparm)了解详情")
            << QStringLiteral("请参看这个命令的手册页 (man hdparm)了解详情");
        QTest::newRow("a space and a half-width bracket before Latin, 11 px")
            << QStringLiteral("不含数据迁移文件 (Cray DMF)格式") << mono << 11 << true
            << QStringLiteral("不含数据迁移文件（Cray DMF)格式") << QStringLiteral("不含数据迁移文件 (Cray DMF)格式");
        // A translated manual page's brackets around Latin words, with the
        // spaces a formatter puts between them and the Chinese text: a
        // full-width mark between Latin glyphs is a half-width one and a
        // space, and a bracket closing a pair opened half width is half
        // width too (the blank after it a space).
        QTest::newRow("round brackets and spaces read full width around Latin")
            << QStringLiteral("在产生一个出站 (outgoing) TCP 连接时使") << mono << 15 << true
            << QStringLiteral("在产生一个出站（outgoing）TCP连接时使")
            << QStringLiteral("在产生一个出站 (outgoing) TCP 连接时使");
        QTest::newRow("a bracket closing a half-width pair read full width before Chinese")
            << QStringLiteral("校验每个数据包的校验和 (checksum) 用以捕捉错误") << mono << 15 << true
            << QStringLiteral("校验每个数据包的校验和（checksum）用以捕捉错误")
            << QStringLiteral("校验每个数据包的校验和 (checksum) 用以捕捉错误");
        QTest::newRow("a full-width colon between Latin words stays")
            << QStringLiteral("资源 ID：4525 已删除，用户 ID：4658 号") << mono << 15 << true
            << QStringLiteral("资源 ID：4525 已删除，用户 ID：4658 号")
            << QStringLiteral("资源 ID：4525 已删除，用户 ID：4658 号");
        // A full stop's ink ends early in its first cell, and with a space
        // after it the blank parts the line in two runs of cells.
        QTest::newRow("a full stop and a space before a bracket read full width")
            << QStringLiteral("规定明确。 在产生一个出站 (outgoing) TCP 连接") << mono << 15 << true
            << QStringLiteral("规定明确。在产生一个出站（outgoing）TCP连接")
            << QStringLiteral("规定明确。 在产生一个出站 (outgoing) TCP 连接");
        QTest::newRow("a full-width opening bracket before Latin stays")
            << QStringLiteral("不含数据迁移文件（Cray DMF）格式") << mono << 11 << true
            << QStringLiteral("不含数据迁移文件（Cray DMF）格式") << QStringLiteral("不含数据迁移文件（Cray DMF）格式");
        QTest::newRow("a full-width opening bracket amid Chinese stays")
            << QStringLiteral("撤销以前赋予（别人）的权限，可以是撤销") << mono << 16 << true
            << QStringLiteral("撤销以前赋予（别人）的权限，可以是撤销") << QStringLiteral("撤销以前赋予（别人）的权限，可以是撤销");
        // A full stop is a dot, as tall as it is wide: the Chinese model
        // reads it beside Chinese text as a comma, whose tail makes it
        // taller (the commas of the rows above stay).
        QTest::newRow("full stops read as commas")
            << QStringLiteral("这些选项将无法获得.如果 fsck -f /dev/sda1 在使用") << mono << 14 << true
            << QStringLiteral("这些选项将无法获得，如果 fsck -f /dev/sda1 在使用")
            << QStringLiteral("这些选项将无法获得.如果 fsck -f /dev/sda1 在使用");
        QTest::newRow("a full stop ending the line read as a comma")
            << QStringLiteral("并对这个文件调用 fsck -f /dev/sda1.") << mono << 12 << true
            << QStringLiteral("并对这个文件调用 fsck -f /dev/sda1，") << QStringLiteral("并对这个文件调用 fsck -f /dev/sda1.");
        // The dot's dark core is as tall as it is wide, however far the
        // scaled line's grey spreads around it.
        QTest::newRow("a small full stop read as a comma")
            << QStringLiteral("显示交换设备的使用情况.这个选项需要 /proc/swaps") << mono << 12 << true
            << QStringLiteral("显示交换设备的使用情况，这个选项需要 /proc/swaps")
            << QStringLiteral("显示交换设备的使用情况.这个选项需要 /proc/swaps");
        QTest::newRow("underscores read as spaces or lost")
            << QStringLiteral("char *__buffer, size_t __buflen,") << QStringLiteral("Liberation Mono") << 12 << true
            << QStringLiteral("char * buffer, size t buflen,") << QStringLiteral("char *__buffer, size_t __buflen,");
        // A half-width comma and a space take the two cells of a full-width
        // comma, which the Chinese model reads them as: a line whose full
        // stops are half width has half-width commas too, and so has Latin
        // text between them.
        QTest::newRow("a comma and a space read full width, in a line of half-width full stops")
            << QStringLiteral("一旦离开编辑器, edquota 就读入临时文件并修改.") << mono << 15 << true
            << QStringLiteral("一旦离开编辑器，edquota 就读入临时文件并修改.")
            << QStringLiteral("一旦离开编辑器, edquota 就读入临时文件并修改.");
        QTest::newRow("a comma and a space read full width between Latin words")
            << QStringLiteral("对标准输出 __assert_fail (#expr, __FILE__, __LINE__)") << mono << 13 << true
            << QStringLiteral("对标准输出 __assert_fail (#expr,__FILE__，__LINE__)")
            << QStringLiteral("对标准输出 __assert_fail (#expr, __FILE__, __LINE__)");
        // A translated manual page spaces its Chinese words, and the Chinese
        // model drops those spaces: the cells put them back.
        QTest::newRow("spaced Chinese words and a comma read full width")
            << QStringLiteral("如果 没有 指出 文件名, loadkeys 就 从 标准 输入 读取. 当 指出了 文件名 的 时候") << mono << 15 << true
            << QStringLiteral("如果没有指出文件名，loadkeys就从标准输入读取.当指出了文件名的时候")
            << QStringLiteral("如果 没有 指出 文件名, loadkeys 就 从 标准 输入 读取. 当 指出了 文件名 的 时候");
        QTest::newRow("a full-width comma stays in a line of full-width full stops")
            << QStringLiteral("用 bzip2recover 恢复数据，返回 2 表明文件损坏。") << mono << 14 << true
            << QStringLiteral("用 bzip2recover 恢复数据，返回 2 表明文件损坏。")
            << QStringLiteral("用 bzip2recover 恢复数据，返回 2 表明文件损坏。");
        QTest::newRow("a full-width comma stays")
            << QStringLiteral("请参看setquota(8)，在命令行上") << mono << 14 << true
            << QStringLiteral("请参看setquota(8)，在命令行上") << QStringLiteral("请参看setquota(8)，在命令行上");
        QTest::newRow("a full-width bracket closing the line")
            << QStringLiteral("e554f61在子目录中寻找（默认）") << mono << 14 << true
            << QStringLiteral("e554f61在子目录中寻找（默认）") << QStringLiteral("e554f61在子目录中寻找（默认）");
        // The dot inside a monospace face's zero makes the models read it
        // as a "9" or a "6" at small sizes; a zero's ring has ink at both
        // its sides all the way down, as no "9", "6" or "8" has.
        QTest::newRow("zeros read as nines and sixes, 11 px")
            << QStringLiteral("-rw-r--r-- 3 root root 150661六月10 05:40 cached.conf") << mono << 11 << true
            << QStringLiteral("-rw-r--r-- 3 root root 159661六月19 65:49 cached.conf")
            << QStringLiteral("-rw-r--r-- 3 root root 150661六月10 05:40 cached.conf");
        QTest::newRow("zeros read as nines, Liberation Mono 12 px")
            << QStringLiteral("在当前核心版本(2.0.10版)中默认设置为8个扇区") << QStringLiteral("Liberation Mono") << 12 << true
            << QStringLiteral("在当前核心版本(2.9.16版)中默认设置为8个扇区")
            << QStringLiteral("在当前核心版本(2.0.10版)中默认设置为8个扇区");
        QTest::newRow("nines, sixes and eights stay")
            << QStringLiteral("-rw-r--r-- 1 root root 96896六月9 19:56 x86_64.conf") << mono << 11 << true
            << QStringLiteral("-rw-r--r-- 1 root root 96896六月9 19:56 x86_64.conf")
            << QStringLiteral("-rw-r--r-- 1 root root 96896六月9 19:56 x86_64.conf");
        // A glyph the reading lost puts those beside it a cell off their ink.
        QTest::newRow("a nine beside a glyph astray stays")
            << QStringLiteral("-rw-r--r-- 3 root root 90469十月7 01:05 x.py") << mono << 11 << true
            << QStringLiteral("-rw-r--r-- 3 root root 9469十月7 01:05 x.py")
            << QStringLiteral("-rw-r--r-- 3 root root 9469十月7 01:05 x.py");
        // A "1" of these faces has a bar to both sides at its foot, their
        // "l" a foot to the right only: a barred stem read as an "l" or an
        // "i" inside a number is a "1". The barred "l" of a face whose "1"
        // has no bar stays.
        QTest::newRow("ones read as l inside a number")
            << QStringLiteral("-rw-r--r-- 1 root root 24411十一月28 11:45 x.conf") << mono << 11 << true
            << QStringLiteral("-rw-r--r-- 1 root root 244ll十一月28 11:45 x.conf")
            << QStringLiteral("-rw-r--r-- 1 root root 24411十一月28 11:45 x.conf");
        QTest::newRow("ones read as l and i inside hexadecimal words")
            << QStringLiteral("fbd161e 缺少端点的无效的范围 a1d4be") << QStringLiteral("Liberation Mono") << 15 << true
            << QStringLiteral("fbdl6le 缺少端点的无效的范围 ald4be")
            << QStringLiteral("fbd161e 缺少端点的无效的范围 a1d4be");
        QTest::newRow("a barred l stays")
            << QStringLiteral("label2 = fill(total, 2);") << QStringLiteral("WenQuanYi Micro Hei Mono") << 16 << true
            << QStringLiteral("label2 = fill(total, 2);") << QStringLiteral("label2 = fill(total, 2);");
        // A word begins with a letter: a barred stem before one at its
        // start stays an "l", though the other letters are hexadecimal.
        QTest::newRow("a barred l starting a word of hexadecimal letters stays")
            << QStringLiteral("int label2 = count + 2; 标签") << QStringLiteral("WenQuanYi Micro Hei Mono") << 16 << true
            << QStringLiteral("int label2 = count + 2; 标签") << QStringLiteral("int label2 = count + 2; 标签");
        QTest::newRow("ones read as l at the start of a commit's hash")
            << QStringLiteral("1ac1e23 不显示进度报告") << QStringLiteral("Liberation Mono") << 15 << true
            << QStringLiteral("lacle23 不显示进度报告") << QStringLiteral("1ac1e23 不显示进度报告");
        // Stems alone beside a colon and a digit are the figures of a time.
        QTest::newRow("ones read as l in a time")
            << QStringLiteral("-rw-r--r-- 2 root root 24409十一月28 11:45 x.conf") << mono << 11 << true
            << QStringLiteral("-rw-r--r-- 2 root root 24409十一月28 ll:45 x.conf")
            << QStringLiteral("-rw-r--r-- 2 root root 24409十一月28 11:45 x.conf");
        // The footed "l" of these faces, which the Chinese model reads as
        // "L", is an "l"; a real "L" has no serif at its top.
        QTest::newRow("footed l read as L")
            << QStringLiteral("-l, --lines=数值每个输出文件包") << mono << 14 << true
            << QStringLiteral("-L, --Lines=数值每个输出文件包") << QStringLiteral("-l, --lines=数值每个输出文件包");
        QTest::newRow("footed l read as L in a word")
            << QStringLiteral("cat: 无法打开 shallow.txt") << mono << 15 << true
            << QStringLiteral("cat: 无法打开 shaLLow.txt") << QStringLiteral("cat: 无法打开 shallow.txt");
        QTest::newRow("an L stays")
            << QStringLiteral("-L, --dereference 跟随链接") << mono << 15 << true
            << QStringLiteral("-L, --dereference 跟随链接") << QStringLiteral("-L, --dereference 跟随链接");
        // Noto Sans Mono CJK's "l" has no serif at its top, its foot curving
        // off to the right, and the Chinese model reads it as "L" too; that
        // face's "L" leaves its stem at a square corner.
        QTest::newRow("hooked l read as L")
            << QStringLiteral("XcmsColor* /*切换分支*/") << QStringLiteral("Noto Sans Mono CJK SC") << 15 << true
            << QStringLiteral("XcmsCoLor* /*切换分支*/") << QStringLiteral("XcmsColor* /*切换分支*/");
        QTest::newRow("hooked l read as L, larger")
            << QStringLiteral("/* an uppercase letter 大写 */") << QStringLiteral("Noto Sans Mono CJK SC") << 18 << true
            << QStringLiteral("/* an uppercase Letter 大写 */") << QStringLiteral("/* an uppercase letter 大写 */");
        // Its grey corner, at these sizes, starts the L's lowest row a pixel
        // right of the stem.
        for (const int px : {14, 15, 17}) {
            QTest::addRow("an L of that face stays, %d px", px)
                << QStringLiteral("#define _STDLIB_H 1L /* NULL 上限*/") << QStringLiteral("Noto Sans Mono CJK SC") << px
                << true << QStringLiteral("#define _STDLIB_H 1L /* NULL 上限*/")
                << QStringLiteral("#define _STDLIB_H 1L /* NULL 上限*/");
        }
        // The models read a "c" as an "e" and the Chinese model a star as a
        // closing double quote: the c's bowl is open on the right over its
        // middle, where an e's bar closes it, and a star is one piece of
        // ink where a quote's two ticks stand apart.
        QTest::newRow("c read as e")
            << QStringLiteral("XcmsCCC /* ccc 颜色转换 */") << QStringLiteral("Noto Sans Mono CJK SC") << 15 << true
            << QStringLiteral("XemsCCC /* cee 颜色转换 */") << QStringLiteral("XcmsCCC /* ccc 颜色转换 */");
        QTest::newRow("c read as e, DejaVu Sans Mono")
            << QStringLiteral("int __argc, char **__argv 参数") << mono << 13 << true
            << QStringLiteral("int __arge, char **__argv 参数") << QStringLiteral("int __argc, char **__argv 参数");
        QTest::newRow("star read as a closing quote")
            << QStringLiteral("XcmsColor* /*切换分支*/") << QStringLiteral("Noto Sans Mono CJK SC") << 15 << true
            << QStringLiteral("XcmsColor\u201D /*切换分支*/") << QStringLiteral("XcmsColor* /*切换分支*/");
        for (const char* face : {"DejaVu Sans Mono", "Liberation Mono", "Noto Sans Mono CJK SC", "WenQuanYi Micro Hei Mono"}) {
            for (const int px : {11, 14, 18}) {
                QTest::addRow("e stays, %s %d px", face, px)
                    << QStringLiteral("/* see the extern reference 引用 */") << QString::fromLatin1(face) << px << true
                    << QStringLiteral("/* see the extern reference 引用 */")
                    << QStringLiteral("/* see the extern reference 引用 */");
                QTest::addRow("quotes read curly stay quotes, %s %d px", face, px)
                    << QStringLiteral("printf(\"%s 完成\", name);") << QString::fromLatin1(face) << px << true
                    << QStringLiteral("printf(\u201C%s 完成\u201D, name);")
                    << QStringLiteral("printf(\u201C%s 完成\u201D, name);");
            }
        }
        // The foot of that "l" read as a second stem ("ll", "lL") and an
        // underscore read as two: the cells hold one glyph there. Two
        // glyphs on two cells stay.
        QTest::newRow("a footed l read twice")
            << QStringLiteral("root@early:~/src$ cat fields_generator.h") << mono << 19 << true
            << QStringLiteral("root@earlly:~/src$ cat fiellds_generator.h")
            << QStringLiteral("root@early:~/src$ cat fields_generator.h");
        QTest::newRow("a footed l read as l and L")
            << QStringLiteral("-l, --length=位数指定摘要长度") << mono << 15 << true
            << QStringLiteral("-l, --lLength=位数指定摘要长度") << QStringLiteral("-l, --length=位数指定摘要长度");
        QTest::newRow("an underscore read twice")
            << QStringLiteral("extern int glob_pattern_p (const char *__pattern);") << mono << 14 << true
            << QStringLiteral("extern int glob__pattern_p (const char *__pattern);")
            << QStringLiteral("extern int glob_pattern_p (const char *__pattern);");
        QTest::newRow("double l and double underscores stay")
            << QStringLiteral("fill_all __wall_call 全部") << mono << 14 << true
            << QStringLiteral("fill_all __wall_call 全部") << QStringLiteral("fill_all __wall_call 全部");
        // Letters of one shape in both cases ("c", "o", "s", "u", "v", "w",
        // "x", "z") are told by their height beside the line's small
        // letters and its capitals and digits; a ring as tall as a
        // capital with a dot inside is the zero.
        QTest::newRow("small letters read as capitals")
            << QStringLiteral("-rw------- 3 user user 28738 八月 14 17:15 some_sense.py") << mono << 15 << true
            << QStringLiteral("-rw------- 3 User USer 28738 八月 14 17:15 some_sense.py")
            << QStringLiteral("-rw------- 3 user user 28738 八月 14 17:15 some_sense.py");
        QTest::newRow("a capital read small")
            << QStringLiteral("extern int tcflow (int __fd, int __action) __THROW;") << mono << 13 << true
            << QStringLiteral("extern int tcflow (int __fd, int __action) __THROw;")
            << QStringLiteral("extern int tcflow (int __fd, int __action) __THROW;");
        QTest::newRow("a dotted zero read as o")
            << QStringLiteral("lrwxrwxrwx 3 user user 44499十月26 16:10 libpopt0") << mono << 15 << true
            << QStringLiteral("lrwxrwxrwx 3 user user 44499十月26 16:10 libpopto")
            << QStringLiteral("lrwxrwxrwx 3 user user 44499十月26 16:10 libpopt0");
        // An underscore gained and a glyph lost put the letters between a
        // cell off their ink at no cost to the fit: their heights tell
        // nothing there ("compute" read on the cells of "ompute;").
        QTest::newRow("no case is told where the reading stands a cell off")
            << QStringLiteral("root/that_compute.h:387:);") << mono << 15 << true
            << QStringLiteral("root/that__compute.h:387:)") << QStringLiteral("root/that__compute.h:387:)");
        QTest::newRow("letters of either case stay")
            << QStringLiteral("Values WITHOUT ANY warranty: Cox vs SVZ 2 own") << mono << 14 << true
            << QStringLiteral("Values WITHOUT ANY warranty: Cox vs SVZ 2 own")
            << QStringLiteral("Values WITHOUT ANY warranty: Cox vs SVZ 2 own");
        // A slash is one thin stroke leaning right over most of the line's
        // height: the models read it as a "V", a "y" or an "f" in paths,
        // drop it where a path starts after Chinese text, or read it as
        // two letters there. Letters of one or two diagonal strokes stay.
        QTest::newRow("slashes read as y and V")
            << QStringLiteral("/dev/sdb1 55G 53G /home/root/变量名") << mono << 12 << true
            << QStringLiteral("/devysdb1 55G 53G /homeVroot/变量名") << QStringLiteral("/dev/sdb1 55G 53G /home/root/变量名");
        QTest::newRow("a slash read as f after an ideograph")
            << QStringLiteral("级配置文/entered_have_imm.h:179:# define") << mono << 11 << true
            << QStringLiteral("级配置文fentered_have_imm.h:179:# define") << QStringLiteral("级配置文/entered_have_imm.h:179:# define");
        QTest::newRow("a slash lost after an ideograph")
            << QStringLiteral("连接进行/unlink_requests.h:121:#define XC_right_side 96") << mono << 14 << true
            << QStringLiteral("连接进行unlink_requests.h:121:#define XC_right_side 96")
            << QStringLiteral("连接进行/unlink_requests.h:121:#define XC_right_side 96");
        QTest::newRow("a slash read as two letters after a full stop")
            << QStringLiteral("包。/plugin_been.h:112:# define __toupper_l(c, locale)") << mono << 15 << true
            << QStringLiteral("包。yVplugin_been.h:112:# define __toupper_l(c, locale)")
            << QStringLiteral("包。/plugin_been.h:112:# define __toupper_l(c, locale)");
        QTest::newRow("V, v, y and f stay")
            << QStringLiteral("Vary fly vivid VFY 文件yes") << mono << 12 << true
            << QStringLiteral("Vary fly vivid VFY 文件yes") << QStringLiteral("Vary fly vivid VFY 文件yes");
        // A glyph the reading lost puts those after it a cell off their
        // ink: no slash is put in for it where the path's slash was read.
        QTest::newRow("a glyph lost before a path's slash puts in no slash")
            << QStringLiteral("且不再使@auto-pc:~/切换分支$ ls -l") << mono << 13 << true
            << QStringLiteral("且不再使@uto-pc:~/切换分支$ ls -l") << QStringLiteral("且不再使@uto-pc:~/切换分支$ ls -l");
        QTest::newRow("a proportional face")
            << QStringLiteral("the global table of all files") << QStringLiteral("DejaVu Sans") << 14 << false
            << QStringLiteral("the global table of allfiles") << QStringLiteral("the global table of allfiles");
        QTest::newRow("a proportional face's spaces stand")
            << QStringLiteral("not a range to anonymize output") << QStringLiteral("DejaVu Sans") << 13 << false
            << QStringLiteral("not a range to anonymize output") << QStringLiteral("not a range to anonymize output");
        QTest::newRow("a number and its unit in a proportional face")
            << QStringLiteral("2491 px") << QStringLiteral("Noto Sans CJK SC") << 13 << false
            << QStringLiteral("2491 px") << QStringLiteral("2491 px");
        // A few narrow letters of a proportional face may fall on some pitch
        // by chance, with word spaces narrower than its cells.
        QTest::newRow("short words in a proportional face: out of memory: WenQuanYi Micro Hei 17")
            << QStringLiteral("out of memory:") << QStringLiteral("WenQuanYi Micro Hei") << 17 << false
            << QStringLiteral("out of memory:") << QStringLiteral("out of memory:");
        QTest::newRow("short words in a proportional face: out of memory: Noto Sans CJK SC 15")
            << QStringLiteral("out of memory:") << QStringLiteral("Noto Sans CJK SC") << 15 << false
            << QStringLiteral("out of memory:") << QStringLiteral("out of memory:");
        QTest::newRow("short words in a proportional face: out of memory: Noto Sans CJK SC 18")
            << QStringLiteral("out of memory:") << QStringLiteral("Noto Sans CJK SC") << 18 << false
            << QStringLiteral("out of memory:") << QStringLiteral("out of memory:");
        QTest::newRow("short words in a proportional face: command line: WenQuanYi Micro Hei 17")
            << QStringLiteral("command line:") << QStringLiteral("WenQuanYi Micro Hei") << 17 << false
            << QStringLiteral("command line:") << QStringLiteral("command line:");
        QTest::newRow("short words in a proportional face: command line: Noto Sans CJK SC 15")
            << QStringLiteral("command line:") << QStringLiteral("Noto Sans CJK SC") << 15 << false
            << QStringLiteral("command line:") << QStringLiteral("command line:");
        QTest::newRow("short words in a proportional face: command line: Noto Sans CJK SC 18")
            << QStringLiteral("command line:") << QStringLiteral("Noto Sans CJK SC") << 18 << false
            << QStringLiteral("command line:") << QStringLiteral("command line:");
        QTest::newRow("short words in a proportional face: up to date: WenQuanYi Micro Hei 17")
            << QStringLiteral("up to date:") << QStringLiteral("WenQuanYi Micro Hei") << 17 << false
            << QStringLiteral("up to date:") << QStringLiteral("up to date:");
        QTest::newRow("short words in a proportional face: up to date: Noto Sans CJK SC 15")
            << QStringLiteral("up to date:") << QStringLiteral("Noto Sans CJK SC") << 15 << false
            << QStringLiteral("up to date:") << QStringLiteral("up to date:");
        QTest::newRow("short words in a proportional face: up to date: Noto Sans CJK SC 18")
            << QStringLiteral("up to date:") << QStringLiteral("Noto Sans CJK SC") << 18 << false
            << QStringLiteral("up to date:") << QStringLiteral("up to date:");
        // Ideographs drawn from the left of their two cells and narrower
        // than both, as a terminal without a wide font draws them in the
        // face it falls back to: at 12 px their ink starts on the first
        // cell's edge, and the grid set by them leaves the last digit's grey
        // edge in a cell of its own.
        QTest::newRow("ideographs set from the left")
            << QStringLiteral("服务器@planner:~/的输入数/的键值$ git log --oneline -6")
            << QStringLiteral("Liberation Mono") << 12 << true
            << QStringLiteral("服务器@p lanner :~/的输入数/的键值$ git log --oneline -6")
            << QStringLiteral("服务器@planner:~/的输入数/的键值$ git log --oneline -6");
        // The same in DejaVu Sans Mono at 14 px, whose "w" and "@" reach
        // across their cells to the edges, where the next glyph's ink
        // meets theirs: the edges between narrow glyphs looked crossed by
        // ink as a proportional face's are, and no grid was taken.
        QTest::newRow("ideographs set from the left, glyphs across their cells")
            << QStringLiteral("据库写入@downloaded:~/选择$ ls -l")
            << QStringLiteral("DejaVu Sans Mono") << 14 << true
            << QStringLiteral("据库写入@down loaded : ~/选择$ ls -l")
            << QStringLiteral("据库写入@downloaded:~/选择$ ls -l");
        QTest::newRow("a monospace face laid out by its advances")
            << QStringLiteral("static int count = sizeof (table);") << mono << 13 << false
            << QStringLiteral("static int count = sizeof(table) ;") << QStringLiteral("static int count = sizeof (table);");
    }
    void spacedOnCells()
    {
        QFETCH(QString, painted);
        QFETCH(QString, family);
        QFETCH(int, px);
        QFETCH(bool, onCells);
        QFETCH(QString, reading);
        QFETCH(QString, spaced);
        QImage image(1200, px * 3, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            QPainter p(&image);
            p.setRenderHint(QPainter::TextAntialiasing, true);
            QFont font(family);
            font.setPixelSize(px);
            font.setHintingPreference(QFont::PreferFullHinting);
            p.setFont(font);
            p.setPen(QColor(0x1a1a1a));
            const QFontMetrics fm(font);
            if (onCells) {
                const int cell = fm.horizontalAdvance(QLatin1Char('M'));
                int x = 20;
                for (QChar c : painted) {
                    p.drawText(QPoint(x, px + fm.ascent()), QString(c));
                    x += isCjk(c) ? 2 * cell : cell;
                }
            } else {
                p.drawText(QPoint(20, px + fm.ascent()), painted);
            }
        }
        const Gray g = grey(image);
        const std::vector<TextLine> lines = findLines(g);
        QCOMPARE(lines.size(), size_t(1));
        double scale = 0;
        const Gray line = prepareLine(g, lines.front().box, &scale);
        QCOMPARE(tessary::ocrengine::spacedOnCells(reading, line, scale), spaced);
    }

    // Noto Sans Mono CJK's "l" (its foot curving off) and "L" (a square
    // corner), both read "L", drawn at the fractional advances of an
    // editor that sets the face by its own metrics: the corner's grey
    // falls anywhere across a pixel, and the "L" stays. The "l"s the rows
    // of spacedOnCells tell.
    void hookedStemsOnCells_data()
    {
        QTest::addColumn<int>("px");
        QTest::addColumn<double>("phase");
        for (const int px : {14, 15, 17, 18}) {
            for (const double phase : {0.0, 0.25, 0.5, 0.75})
                QTest::addRow("%d px, at %.2f px", px, phase) << px << phase;
        }
    }
    void hookedStemsOnCells()
    {
        QFETCH(int, px);
        QFETCH(double, phase);
        const QString painted = QStringLiteral("NULL_LABEL = lol(LEVEL, all);");
        QString reading = painted;
        reading.replace(QLatin1Char('l'), QLatin1Char('L'));
        QImage image(800, px * 3, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            QPainter p(&image);
            p.setRenderHint(QPainter::TextAntialiasing, true);
            QFont font(QStringLiteral("Noto Sans Mono CJK SC"));
            font.setPixelSize(px);
            p.setFont(font);
            p.setPen(QColor(0x1a1a1a));
            const QFontMetricsF fm(font);
            const qreal cell = fm.horizontalAdvance(QLatin1Char('M'));
            for (int k = 0; k < painted.size(); ++k)
                p.drawText(QPointF(20 + phase + k * cell, px + fm.ascent()), QString(painted.at(k)));
        }
        const Gray g = grey(image);
        const std::vector<TextLine> lines = findLines(g);
        QCOMPARE(lines.size(), size_t(1));
        double scale = 0;
        const Gray line = prepareLine(g, lines.front().box, &scale);
        const QString spaced = tessary::ocrengine::spacedOnCells(reading, line, scale);
        // No "L" made an "l" (the "l"s as the rows above tell them).
        QCOMPARE(spaced.size(), painted.size());
        for (int k = 0; k < painted.size(); ++k) {
            if (painted.at(k) == QLatin1Char('L'))
                QCOMPARE(spaced.at(k), QLatin1Char('L'));
        }
    }

    // A short reading standing apart on a page of cells (a quoted word
    // after a #define, a gutter's number) is laid on the cells of the
    // page's long lines: its spaces as the blank cells tell, where its ink
    // falls on that pitch. Ink on another pitch, or more cells than the
    // reading has glyphs for, leaves it as read.
    void spacedOnPageCells_data()
    {
        QTest::addColumn<QString>("painted");
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("px");
        QTest::addColumn<int>("pitch");  // cells drawn, from the face's own
        QTest::addColumn<QString>("reading");
        QTest::addColumn<QString>("spaced");
        const QString wqy = QStringLiteral("WenQuanYi Micro Hei Mono"), liberation = QStringLiteral("Liberation Mono");
        QTest::newRow("a space read after the opening quote") << QStringLiteral("\"ro\"") << wqy << 15 << 0
                                                              << QStringLiteral("\" ro\"") << QStringLiteral("\"ro\"");
        QTest::newRow("spaces read inside the quotes") << QStringLiteral("\"suid\"") << liberation << 12 << 0
                                                       << QStringLiteral("\" suid \"") << QStringLiteral("\"suid\"");
        QTest::newRow("a space read before the closing quote") << QStringLiteral("\"nfs\"") << wqy << 15 << 0
                                                               << QStringLiteral("\"nfs \"") << QStringLiteral("\"nfs\"");
        QTest::newRow("a space dropped") << QStringLiteral("6 x80") << liberation << 14 << 0 << QStringLiteral("6x80")
                                         << QStringLiteral("6 x80");
        // A gutter's number and a status bar's field: the cell rules act
        // on them as on a long line's glyphs (the dotted zero read as "6").
        QTest::newRow("a dotted zero read as 6") << QStringLiteral("102") << QStringLiteral("DejaVu Sans Mono") << 13
                                                 << 0 << QStringLiteral("162") << QStringLiteral("102");
        QTest::newRow("a nine stays") << QStringLiteral("9x15") << QStringLiteral("DejaVu Sans Mono") << 13 << 0
                                      << QStringLiteral("9x15") << QStringLiteral("9x15");
        QTest::newRow("read right") << QStringLiteral("\"rw\"") << wqy << 15 << 0 << QStringLiteral("\"rw\"")
                                    << QStringLiteral("\"rw\"");
        QTest::newRow("ink on another pitch") << QStringLiteral("\"ro\"") << wqy << 15 << 3
                                              << QStringLiteral("\" ro\"") << QStringLiteral("\" ro\"");
        QTest::newRow("a glyph the reading lost") << QStringLiteral("\"nfs\"") << liberation << 13 << 0
                                                  << QStringLiteral("\"ns\"") << QStringLiteral("\"ns\"");
        QTest::newRow("a long reading is left to its own cells")
            << QStringLiteral("\"swap\" 1") << liberation << 12 << 0 << QStringLiteral("\" swap\" 1")
            << QStringLiteral("\" swap\" 1");
        QTest::newRow("ideographs") << QStringLiteral("\"是\"") << wqy << 15 << 0 << QStringLiteral("\" 是\"")
                                    << QStringLiteral("\" 是\"");
    }
    void spacedOnPageCells()
    {
        QFETCH(QString, painted);
        QFETCH(QString, family);
        QFETCH(int, px);
        QFETCH(int, pitch);
        QFETCH(QString, reading);
        QFETCH(QString, spaced);
        QImage image(400, px * 3, QImage::Format_RGB32);
        image.fill(Qt::white);
        QFont font(family);
        font.setPixelSize(px);
        font.setHintingPreference(QFont::PreferFullHinting);
        const QFontMetrics fm(font);
        const int cell = fm.horizontalAdvance(QLatin1Char('M'));
        {
            QPainter p(&image);
            p.setRenderHint(QPainter::TextAntialiasing, true);
            p.setFont(font);
            p.setPen(QColor(0x1a1a1a));
            int x = 20;
            for (QChar c : painted) {
                p.drawText(QPoint(x, px + fm.ascent()), QString(c));
                x += (isCjk(c) ? 2 : 1) * (cell + pitch);
            }
        }
        const Gray g = grey(image);
        const std::vector<TextLine> lines = findLines(g);
        QCOMPARE(lines.size(), size_t(1));
        double scale = 0;
        const Gray line = prepareLine(g, lines.front().box, &scale);
        QCOMPARE(tessary::ocrengine::spacedOnPageCells(reading, line, scale, cell), spaced);
    }

    // Rows of a terminal drawn alike from the left over their first word
    // (a shell's prompt on every line it stands on) read alike there: the
    // word that more than two thirds of them read is put where the others
    // misread it, with the rest of each line as read. Rows drawn otherwise
    // over that word keep their reading.
    void sameWordsOnSameInk_data()
    {
        QTest::addColumn<QStringList>("painted");
        QTest::addColumn<QStringList>("read");
        QTest::addColumn<QStringList>("mended");
        const QString prompt = QStringLiteral("仓库浏览@推荐安装-pc:~/src$ ");
        const QStringList commands{QStringLiteral("ls -l"), QStringLiteral("cat jump_phased.log"),
                                   QStringLiteral("pwd"), QStringLiteral("git log --oneline -5"),
                                   QStringLiteral("df -h")};
        QStringList painted;
        for (const QString& c : commands)
            painted << prompt + c;
        QTest::newRow("a prompt misread on one row of five")
            << painted
            << QStringList{prompt + commands[0], QStringLiteral("仓库浏览全推荐安装-pc:~/src$ cat jump_phased.log"),
                           prompt + commands[2], prompt + commands[3], prompt + commands[4]}
            << painted;
        QTest::newRow("its glyphs lost and a space put in")
            << painted
            << QStringList{prompt + commands[0], prompt + commands[1], QStringLiteral("仓库浏览推荐安装-pc :~/src$ pwd"),
                           prompt + commands[3], prompt + commands[4]}
            << painted;
        const QStringList twoOfFive{QStringLiteral("仓库浏览全推荐安装-pc:~/src$ ls -l"),
                                    QStringLiteral("仓库浏览全推荐安装-pc:~/src$ cat jump_phased.log"),
                                    prompt + commands[2], prompt + commands[3], prompt + commands[4]};
        QTest::newRow("misread on two rows of five: not told") << painted << twoOfFive << twoOfFive;
        const QStringList otherHome{prompt + commands[0], prompt + commands[1], prompt + commands[2],
                                    QStringLiteral("仓库浏览@推荐安装-pc:~/doc$ pwd")};
        const QStringList otherRead{prompt + commands[0], prompt + commands[1], prompt + commands[2],
                                    QStringLiteral("仓库浏览全推荐安装-pc:~/doc$ pwd")};
        QTest::newRow("a row drawn otherwise in its first word") << otherHome << otherRead << otherRead;
        // A word the others read with a glyph more than its cells hold is
        // their misreading: the row read right keeps its reading.
        const QString queue = QStringLiteral("rerere@queue-pc:~/modules$ ");
        QStringList queues;
        QStringList queuesRead;
        for (const QString& c : commands) {
            queues << queue + c;
            queuesRead << QStringLiteral("rerere@queue--pc:~/modules$ ") + c;
        }
        queuesRead[2] = queue + commands[2];
        QTest::newRow("most read a glyph more than the cells hold") << queues << queuesRead << queuesRead;
        // A full stop leaves most of its square blank: the word goes on
        // after that blank, to the one its cells end at.
        const QString stop = QStringLiteral("复。@print:~/连接进行$ ");
        QStringList stops;
        for (const QString& c : commands)
            stops << stop + c;
        QStringList stopsRead = stops;
        stopsRead[3] = QStringLiteral("复。@print :~/连接进行$ ") + commands[3];
        QTest::newRow("a full stop's blank inside the word") << stops << stopsRead << stops;
    }
    void sameWordsOnSameInk()
    {
        QFETCH(QStringList, painted);
        QFETCH(QStringList, read);
        QFETCH(QStringList, mended);
        int cell = 0;
        const Gray page = paintRows(painted, 14, &cell);
        const std::vector<TextLine> lines = findLines(page);
        QCOMPARE(lines.size(), size_t(painted.size()));
        std::vector<Box> boxes;
        for (const TextLine& l : lines)
            boxes.push_back(l.box);
        std::vector<QString> texts(read.begin(), read.end());
        tessary::ocrengine::sameWordsOnSameInk(page, boxes, cell, &texts);
        QCOMPARE(QStringList(texts.begin(), texts.end()), mended);
    }

    void raisedMarksCounted_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("px");
        QTest::addColumn<bool>("any");
        QTest::newRow("quoted names") << QStringLiteral("路径 中 的 '/' 不能 被 通配符 '?' 匹配") << QStringLiteral("WenQuanYi Micro Hei")
                                      << 15 << true;
        QTest::newRow("backquotes") << QStringLiteral("表达式 `[...]' 匹配 一个 字符") << QStringLiteral("Noto Serif CJK SC") << 16
                                    << true;
        QTest::newRow("curly quotes") << QStringLiteral("起个名字，比如“Debian 5.0.3 Disk 1”") << QStringLiteral("Noto Sans CJK SC")
                                      << 14 << true;
        QTest::newRow("links of a bar") << QStringLiteral("找不到盘个字符    没有解析帮助    选项给定的地")
                                        << QStringLiteral("Noto Sans CJK SC") << 12 << false;
        QTest::newRow("commas and full stops") << QStringLiteral("降级软件包，但是没有用。请重新打开窗口、再试")
                                               << QStringLiteral("WenQuanYi Zen Hei") << 18 << false;
    }
    void raisedMarksCounted()
    {
        QFETCH(QString, text);
        QFETCH(QString, family);
        QFETCH(int, px);
        QFETCH(bool, any);
        const Gray prepared = preparedLine(text, family, px, QColor(0x24292f), QColor(0xfafaf7));
        QVERIFY(prepared.width > 0);
        QCOMPARE(raisedMarks(prepared) > 0, any);
    }

    // The quotes and backquotes of short Latin text between ideographs, in
    // their places among its glyphs ("x"; a capital for an opening mark:
    // "O" for "'", "B" for "`", "D" for '"'); no stretch where there are
    // none (curly quotes after a Latin word are Chinese text's own, but
    // raised all the same), nor for the dot in the middle of a date's line
    // or a slash broken by the threshold.
    void quotedStretchesFound_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("px");
        QTest::addColumn<QStringList>("stretches");
        const QString micro = QStringLiteral("WenQuanYi Micro Hei");
        QTest::newRow("quoted marks") << QStringLiteral("包含 '?', '*' 或 '[' 字符的字符串") << micro << 15
                                      << QStringList{QStringLiteral("Ox'xOx'"), QStringLiteral("Ox'")};
        QTest::newRow("backquote and quote") << QStringLiteral("对于表达式 `[...]', 如果在第一个")
                                             << QStringLiteral("WenQuanYi Zen Hei") << 18
                                             << QStringList{QStringLiteral("Bxxxxx'x")};
        QTest::newRow("quoted mark, serif") << QStringLiteral("因此 ']' 可以作为第一个字符")
                                            << QStringLiteral("Noto Serif CJK SC") << 20
                                            << QStringList{QStringLiteral("Ox'")};
        QTest::newRow("double quotes") << QStringLiteral("警告：\".\"应为\":\"") << QStringLiteral("Noto Sans CJK SC") << 16
                                       << QStringList{QStringLiteral("xDx\""), QStringLiteral("Dx\"")};
        QTest::newRow("middle dots of a date's line") << QStringLiteral("2015-09-26 · 抓取后写 · 阅读 16 分钟")
                                                      << QStringLiteral("Noto Sans CJK SC") << 14 << QStringList{};
        QTest::newRow("a comment's slashes") << QStringLiteral("68 /*不能写入索引。*/") << QStringLiteral("Noto Sans Mono CJK SC")
                                             << 12 << QStringList{};
    }
    void quotedStretchesFound()
    {
        QFETCH(QString, text);
        QFETCH(QString, family);
        QFETCH(int, px);
        QFETCH(QStringList, stretches);
        const Gray prepared = preparedLine(text, family, px, QColor(0x24292f), QColor(0xfafaf7));
        QVERIFY(prepared.width > 0);
        QStringList found;
        for (const LatinStretch& s : quotedStretches(prepared)) {
            QString ink;
            for (const InkMark& m : s.ink) {
                static const QString opening = QStringLiteral("OBD"), mark = QStringLiteral("'`\"");
                ink += m.mark == 0 ? QLatin1Char('x') : m.opening ? opening.at(mark.indexOf(QLatin1Char(m.mark)))
                                                                  : QLatin1Char(m.mark);
            }
            found << ink;
        }
        QCOMPARE(found, stretches);
    }

    // The quote marks of a Latin line by their shape: a backquote leans,
    // a straight quote stands upright in one column ('|'), the curly quotes
    // of Latin faces nearly so, a head to one side of their tail ('\''),
    // and stay apart from it; the two ticks of a double quote are one mark.
    void quoteShapesFound_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("px");
        QTest::addColumn<QString>("shapes");
        const QString text = QStringLiteral("use `raw' or \u2018raw\u2019 and \"sort -k 1b\" here");
        QTest::newRow("sans") << text << QStringLiteral("DejaVu Sans") << 15 << QStringLiteral("`|''\"\"");
        QTest::newRow("serif") << text << QStringLiteral("Liberation Serif") << 16 << QStringLiteral("`|''\"\"");
        QTest::newRow("curly doubles") << QStringLiteral("a \u201Cminor\u201D chord") << QStringLiteral("DejaVu Serif") << 16
                                       << QStringLiteral("\"\"");
        const QString both = QStringLiteral("for Emacs' dired and \u2018auto\u2019 or 'auto'");
        QTest::newRow("straight and curly, sans") << both << QStringLiteral("DejaVu Sans") << 16 << QStringLiteral("|''||");
        QTest::newRow("straight and curly, serif") << both << QStringLiteral("DejaVu Serif") << 19 << QStringLiteral("|''||");
    }
    void quoteShapesFound()
    {
        QFETCH(QString, text);
        QFETCH(QString, family);
        QFETCH(int, px);
        QFETCH(QString, shapes);
        const Gray prepared = preparedLine(text, family, px, QColor(0x24292f), QColor(0xfafaf7));
        QVERIFY(prepared.width > 0);
        QCOMPARE(quoteMarksText(quoteShapes(prepared)), shapes);
    }

    // Text quoted as troff sets it amid ideographs: in WenQuanYi Zen Hei its
    // two backquotes and its two apostrophes are pairs of ticks, where a
    // double quote's ticks, and those of the Chinese curly quotes in every
    // face, are one mark.
    void quoteGroupsFound_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("px");
        QTest::addColumn<QStringList>("groups");
        const QString dq = QStringLiteral("\"");
        const QString troff = QStringLiteral("\u5b57\u6bcd``b''\u4f5c\u4e3a\u6700\u540e\u4e00\u4e2a\u5b57\u7b26\uff0c\u6bd4\u5982\"\u5b57\u7b26\"\u3002");
        QTest::newRow("Zen Hei 17 px") << troff << QStringLiteral("WenQuanYi Zen Hei") << 17
                                       << QStringList{QStringLiteral("``"), QStringLiteral("''"), dq, dq};
        QTest::newRow("Zen Hei 14 px") << troff << QStringLiteral("WenQuanYi Zen Hei") << 14
                                       << QStringList{QStringLiteral("``"), QStringLiteral("'|"), dq, dq};
        QTest::newRow("Zen Hei 20 px") << troff << QStringLiteral("WenQuanYi Zen Hei") << 20
                                       << QStringList{QStringLiteral("``"), QStringLiteral("||"), dq, dq};
        const QString curly = QStringLiteral("\u9ed8\u8ba4\u6a21\u5f0f\u662f\u201cwarn-nopipe\u201d\u3002\u8f6c\u6362\u7684\u201c\u76ee\u6807\u201d\uff0c\u5e76\u4e14");
        QTest::newRow("curly, Noto Sans 16 px") << curly << QStringLiteral("Noto Sans CJK SC") << 16 << QStringList(4, dq);
        QTest::newRow("curly, Noto Serif 16 px") << curly << QStringLiteral("Noto Serif CJK SC") << 16 << QStringList(4, dq);
        QTest::newRow("curly, Zen Hei 17 px") << curly << QStringLiteral("WenQuanYi Zen Hei") << 17 << QStringList(4, dq);
        QTest::newRow("curly, Micro Hei 15 px") << curly << QStringLiteral("WenQuanYi Micro Hei") << 15 << QStringList(4, dq);
    }
    void quoteGroupsFound()
    {
        QFETCH(QString, text);
        QFETCH(QString, family);
        QFETCH(int, px);
        QFETCH(QStringList, groups);
        const Gray prepared = preparedLine(text, family, px, QColor(0x24292f), QColor(0xfafaf7));
        QVERIFY(prepared.width > 0);
        QStringList found;
        for (const std::string& g : quoteGroups(prepared))
            found << QString::fromStdString(g);
        QCOMPARE(found, groups);
    }

    // The curly double quotes of Chinese text by the way their ticks curl:
    // an opening one's heads below, a closing one's above, where a straight
    // double quote's ticks stand upright. WenQuanYi Zen Hei draws its curly
    // quotes as narrow as its straight ones.
    void curlyQuoteShapesFound_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("px");
        QTest::addColumn<QString>("shapes");
        const QString told = QStringLiteral("<>\"\""), untold = QStringLiteral("\"\"\"\"");
        const QString zenHei = QStringLiteral("WenQuanYi Zen Hei"), microHei = QStringLiteral("WenQuanYi Micro Hei");
        const QString sans = QStringLiteral("Noto Sans CJK SC"), serif = QStringLiteral("Noto Serif CJK SC");
        QTest::newRow("Zen Hei 16 px") << zenHei << 16 << told;
        QTest::newRow("Zen Hei 17 px") << zenHei << 17 << told;
        QTest::newRow("Zen Hei 19 px") << zenHei << 19 << told;
        QTest::newRow("Zen Hei 20 px") << zenHei << 20 << told;
        QTest::newRow("Micro Hei 14 px") << microHei << 14 << told;
        QTest::newRow("Micro Hei 17 px") << microHei << 17 << told;
        QTest::newRow("Noto Sans 15 px") << sans << 15 << told;
        QTest::newRow("Noto Sans 19 px") << sans << 19 << told;
        QTest::newRow("Noto Serif 15 px") << serif << 15 << told;
        // Heads too small or too light to tell: all left as double quotes.
        QTest::newRow("Zen Hei 15 px") << zenHei << 15 << untold;
        QTest::newRow("Noto Serif 16 px") << serif << 16 << untold;
    }
    void curlyQuoteShapesFound()
    {
        QFETCH(QString, family);
        QFETCH(int, px);
        QFETCH(QString, shapes);
        const QString text = QStringLiteral("\u8bf7\u53c2\u8003\u4e0b\u9762\u7684\u201c\u5728\u7ebf\u5e2e\u52a9\u201d"
                                            "\u4e00\u8282\uff0c\u7528\":help\"\u547d\u4ee4");
        const Gray prepared = preparedLine(text, family, px, QColor(0x24292f), QColor(0xfafaf7));
        QVERIFY(prepared.width > 0);
        QCOMPARE(quoteMarksText(curlyQuoteShapes(prepared)), shapes);
    }

    // A code line's straight double quotes in monospace faces, both ticks
    // upright in one column ('|'), against the curly ones of its Chinese
    // comment and of Chinese text, whose ticks are commas ('"').
    void straightDoubleQuotesFound_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("px");
        QTest::addColumn<QString>("shapes");
        const QString code = QStringLiteral("#define MNTTYPE_SWAP \"swap\" /*\u5207\u6362\u201c\u4ea4\u6362\u201d\u5206\u533a*/");
        const QString told = QStringLiteral("||\"\"");
        const QString microHei = QStringLiteral("WenQuanYi Micro Hei Mono");
        QTest::newRow("Micro Hei Mono 15 px") << code << microHei << 15 << told;
        QTest::newRow("Micro Hei Mono 20 px") << code << microHei << 20 << told;
        QTest::newRow("Noto Sans Mono CJK 16 px") << code << QStringLiteral("Noto Sans Mono CJK SC") << 16 << told;
        // DejaVu Sans Mono's own curly quotes, beside its straight ones
        // (their ticks joined at this size, no double quote).
        QTest::newRow("DejaVu Sans Mono 18 px") << code << QStringLiteral("DejaVu Sans Mono") << 18 << QStringLiteral("\"\"");
        const QString text = QStringLiteral("\u8bf7\u53c2\u8003\u4e0b\u9762\u7684\u201c\u5728\u7ebf\u5e2e\u52a9\u201d\u4e00\u8282\u3002");
        QTest::newRow("curly, Noto Sans 15 px") << text << QStringLiteral("Noto Sans CJK SC") << 15 << QStringLiteral("\"\"");
        QTest::newRow("curly, Noto Serif 19 px") << text << QStringLiteral("Noto Serif CJK SC") << 19 << QStringLiteral("\"\"");
        QTest::newRow("curly, Micro Hei 17 px") << text << QStringLiteral("WenQuanYi Micro Hei") << 17 << QStringLiteral("\"\"");
    }
    void straightDoubleQuotesFound()
    {
        QFETCH(QString, text);
        QFETCH(QString, family);
        QFETCH(int, px);
        QFETCH(QString, shapes);
        const Gray prepared = preparedLine(text, family, px, QColor(0x24292f), QColor(0xfafaf7));
        QVERIFY(prepared.width > 0);
        QCOMPARE(quoteMarksText(straightDoubleQuotes(prepared)), shapes);
    }

    // The round brackets of a code editor's line, in monospace faces whose
    // ideographs are their own or a fallback face's: a half-width bracket
    // stands centred in its cell, whole cells from the narrow glyph outside
    // it (a space between: 2), a full-width one at its square's advance
    // (0), as does one beside an ideograph or at the line's end. Each
    // bracket found as "(" or ")" with the cells it was told.
    void bracketsOnCellsFound_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("px");
        QTest::addColumn<QString>("told");
        const QString spaced = QStringLiteral("#define NOP 241 /* REL (\u53ef\u91cd\u5b9a\u4f4d\u6587\u4ef6) */");
        const QString close = QStringLiteral("/*\u7acb\u5373\u6570\u8d8a\u754c(0\u523065535) */");
        const QString full = QStringLiteral("int32_t pid; /*\uff08\u672a\u77e5\uff09*/");
        const QString fullLatin = QStringLiteral("/*\u8fc7\u65e9\u7684\u7ed3\u675f\u7b26\uff08EOF\uff09*/");
        const QString code = QStringLiteral("extern int sem_wait (sem_t *__sem);");
        const QList<std::tuple<QString, int>> faces = {{QStringLiteral("Liberation Mono"), 14},
                                                       {QStringLiteral("DejaVu Sans Mono"), 13},
                                                       {QStringLiteral("DejaVu Sans Mono"), 18},
                                                       {QStringLiteral("Noto Sans Mono CJK SC"), 15}};
        for (const auto& [face, px] : faces) {
            const QByteArray row = QStringLiteral("%1 %2 px").arg(face).arg(px).toUtf8();
            QTest::newRow(("half, spaced, " + row).constData()) << spaced << face << px << QStringLiteral("(2)2");
            QTest::newRow(("half, amid ideographs, " + row).constData()) << close << face << px << QStringLiteral("(0)2");
            QTest::newRow(("full after a star, " + row).constData()) << full << face << px << QStringLiteral("(0)0");
            QTest::newRow(("full around Latin, " + row).constData()) << fullLatin << face << px << QStringLiteral("(0)0");
            QTest::newRow(("code, " + row).constData()) << code << face << px << QStringLiteral("(2)1");
        }
        // WenQuanYi Micro Hei Mono centres its full-width brackets in their
        // squares, half a cell off its narrow glyphs' cells.
        const QString microHei = QStringLiteral("WenQuanYi Micro Hei Mono");
        QTest::newRow("full after a star, Micro Hei Mono 16 px") << full << microHei << 16 << QStringLiteral("(0)0");
        QTest::newRow("full around Latin, Micro Hei Mono 16 px") << fullLatin << microHei << 16 << QStringLiteral("(0)0");
        QTest::newRow("code, Micro Hei Mono 16 px") << code << microHei << 16 << QStringLiteral("(2)1");
    }
    void bracketsOnCellsFound()
    {
        QFETCH(QString, text);
        QFETCH(QString, family);
        QFETCH(int, px);
        QFETCH(QString, told);
        const Gray image = paintLine(text, family, px, QColor(0x1a1a1a), QColor(0xffffff));
        const std::vector<TextLine> lines = findLines(image);
        QCOMPARE(lines.size(), size_t(1));
        double scale = 0;
        const Gray prepared = prepareLine(image, lines.front().box, &scale);
        QFont font(family);
        font.setPixelSize(px);
        const double cell = QFontMetricsF(font).horizontalAdvance(QLatin1Char('M'));
        QString found;
        for (const BracketOnCells& b : bracketsOnCells(prepared, cell * scale))
            found += QString(QLatin1Char(b.opening ? '(' : ')')) + QString::number(b.cells);
        QCOMPARE(found, told);
    }

    // The slashes of a code editor's line, each "1" where a star stands
    // in the cell after it (a comment's opener) and "0" where a slash, a
    // blank or a letter does.
    void starsAfterSlashesFound_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("px");
        QTest::addColumn<QString>("stars");
        const QString comment = QStringLiteral("60 /*\u5df2\u7528*/");
        const QString latin = QStringLiteral("uint32_t id; /* message id */");
        const QString path = QStringLiteral("#include <sys/types.h>");
        const QList<std::tuple<QString, int>> faces = {{QStringLiteral("Liberation Mono"), 14},
                                                       {QStringLiteral("DejaVu Sans Mono"), 13},
                                                       {QStringLiteral("WenQuanYi Micro Hei Mono"), 16},
                                                       {QStringLiteral("Noto Sans Mono CJK SC"), 15}};
        for (const auto& [face, px] : faces) {
            const QByteArray row = QStringLiteral("%1 %2 px").arg(face).arg(px).toUtf8();
            QTest::newRow(("Chinese comment, " + row).constData()) << comment << face << px << QStringLiteral("10");
            QTest::newRow(("path, " + row).constData()) << path << face << px << QStringLiteral("0");
        }
        // Before Latin text WenQuanYi Micro Hei Mono's slash is drawn short,
        // its star reaching its middle: not told there.
        for (const auto& [face, px] : faces) {
            const QByteArray row = QStringLiteral("%1 %2 px").arg(face).arg(px).toUtf8();
            const bool short_ = face.startsWith(QStringLiteral("WenQuanYi"));
            QTest::newRow(("Latin comment, " + row).constData()) << latin << face << px << (short_ ? QStringLiteral("00") : QStringLiteral("10"));
        }
    }
    void starsAfterSlashesFound()
    {
        QFETCH(QString, text);
        QFETCH(QString, family);
        QFETCH(int, px);
        QFETCH(QString, stars);
        const Gray image = paintLine(text, family, px, QColor(0x1a1a1a), QColor(0xffffff));
        const std::vector<TextLine> lines = findLines(image);
        QCOMPARE(lines.size(), size_t(1));
        double scale = 0;
        const Gray prepared = prepareLine(image, lines.front().box, &scale);
        QFont font(family);
        font.setPixelSize(px);
        QString found;
        for (const bool star : starsAfterSlashes(prepared, QFontMetricsF(font).horizontalAdvance(QLatin1Char('M')) * scale))
            found += QLatin1Char(star ? '1' : '0');
        QCOMPARE(found, stars);
    }

    // A half-width comma after an ideograph with a space after it, before a
    // Latin word ("\u65f6, ftp\u4f1a"), and one without a space, or a
    // full-width one, which keep no space's blank after their own.
    void commaSpacesFound_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("px");
        const QString faces[] = {QStringLiteral("WenQuanYi Zen Hei"), QStringLiteral("WenQuanYi Micro Hei"),
                                 QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Serif CJK SC")};
        for (int px : {13, 14, 16, 18, 20})
            QTest::newRow(qPrintable(QStringLiteral("Zen Hei %1 px").arg(px))) << faces[0] << px;
        QTest::newRow("Micro Hei 14 px") << faces[1] << 14;
        QTest::newRow("Micro Hei 18 px") << faces[1] << 18;
        QTest::newRow("Micro Hei 20 px") << faces[1] << 20;
        QTest::newRow("Noto Sans 20 px") << faces[2] << 20;
        QTest::newRow("Noto Serif 13 px") << faces[3] << 13;
        QTest::newRow("Noto Serif 14 px") << faces[3] << 14;
        QTest::newRow("Noto Serif 20 px") << faces[3] << 20;
    }
    void commaSpacesFound()
    {
        QFETCH(QString, family);
        QFETCH(int, px);
        const QString text = QStringLiteral("\u5728\u542f\u52a8ftp\u65f6, ftp\u4f1a\u8bd5\u7740\u767b\u5f55,"
                                            "x86\u548c\u4ea4\u6362\u5185\u5b58\uff0cprocps\u7684\u683c\u5f0f, /etc\u4e2d");
        const Gray prepared = preparedLine(text, family, px, QColor(0x24292f), QColor(0xfafaf7));
        QVERIFY(prepared.width > 0);
        QString found;
        for (bool b : commaSpaces(darkened(prepared)))
            found += b ? QLatin1Char('1') : QLatin1Char('0');
        QCOMPARE(found, QStringLiteral("1001"));
    }

    // Latin letters that touch ("op" in a serif face) make a run as tall
    // and as wide as an ideograph's square, but it reaches below the
    // baseline: the quoted stretch goes on over it. Drawn as blocks: two
    // ideographs, a quote, "l", "o", the touching pair, "=", a quote and two
    // ideographs.
    void quotedStretchOverTouchingLetters()
    {
        Gray line;
        line.width = 190;
        line.height = 40;
        line.pixels.assign(size_t(line.width) * size_t(line.height), 255);
        const auto block = [&](int x0, int y0, int x1, int y1) {
            for (int y = y0; y <= y1; ++y)
                std::fill_n(line.pixels.begin() + long(y) * line.width + x0, x1 - x0 + 1, uint8_t(0));
        };
        block(2, 7, 25, 30);
        block(30, 7, 53, 30);
        block(60, 7, 62, 13);
        block(68, 7, 70, 30);
        block(74, 16, 84, 30);
        block(88, 16, 106, 34);
        block(110, 20, 116, 26);
        block(120, 7, 122, 13);
        block(128, 7, 151, 30);
        block(156, 7, 179, 30);
        const std::vector<LatinStretch> found = quotedStretches(line);
        QCOMPARE(found.size(), size_t(1));
        QString ink;
        for (const InkMark& m : found.front().ink)
            ink += m.mark == 0 ? QLatin1Char('x') : m.opening ? QLatin1Char('O') : QLatin1Char(m.mark);
        QCOMPARE(ink, QStringLiteral("Oxxxx'"));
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
        dress(&window, dark, QStringLiteral("Noto Sans CJK SC"), 15);
        QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"));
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
    // A list's selected row, light text in a filled bar that its glyphs
    // nearly fill: the strokes that reach from the bar's top to its bottom
    // are no sides of a box, and each item is one line, the selected one
    // too.
    void selectedRowIsOneLine_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("px");
        QTest::newRow("light, WenQuanYi 17 px") << false << QStringLiteral("WenQuanYi Micro Hei") << 17;
        QTest::newRow("dark, WenQuanYi 14 px") << true << QStringLiteral("WenQuanYi Zen Hei") << 14;
        QTest::newRow("light, Noto 13 px") << false << QStringLiteral("Noto Sans CJK SC") << 13;
        QTest::newRow("light, Liberation 15 px") << false << QStringLiteral("Liberation Sans") << 15;
    }
    void selectedRowIsOneLine()
    {
        QFETCH(bool, dark);
        QFETCH(QString, family);
        QFETCH(int, px);
        QWidget window;
        dress(&window, dark, family, px);
        QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"));
        auto* layout = new QHBoxLayout(&window);
        auto* list = new QListWidget;
        const QStringList items = {QStringLiteral("登录"), QStringLiteral("模式"), QStringLiteral("正在排序"),
                                   QStringLiteral("Killed"), QStringLiteral("目录")};
        for (const QString& item : items)
            list->addItem(item);
        list->setStyle(fusion);
        list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        layout->addWidget(list);
        window.setStyle(fusion);
        window.resize(14 * px, 12 * px);
        window.show();
        for (int selected = 1; selected <= 3; ++selected) {
            list->setCurrentRow(selected);
            const std::vector<TextLine> lines = findLines(grey(window.grab().toImage()));
            QCOMPARE(lines.size(), size_t(items.size()));
            const QRect row = list->visualItemRect(list->item(selected));
            const int top = list->viewport()->mapTo(&window, row.topLeft()).y();
            const auto line = std::find_if(lines.begin(), lines.end(), [&](const TextLine& l) { return l.box.top >= top; });
            QVERIFY(line != lines.end());
            // The whole text, a few pixels in from the row's left.
            const int textWidth = QFontMetrics(list->font()).horizontalAdvance(items[selected]);
            QVERIFY2(line->box.width() * 10 >= textWidth * 8 && !line->button,
                     qPrintable(QStringLiteral("row %1: a line %2 wide of %3").arg(selected).arg(line->box.width()).arg(textWidth)));
        }
        delete fusion;
    }

    // A push button's label is told from the text of a field and a label
    // beside it: alone in its frame, and centred across it.
    void buttonsAreTold_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("px");
        QTest::newRow("light, 14 px") << false << QStringLiteral("DejaVu Sans") << 14;
        QTest::newRow("dark, 17 px") << true << QStringLiteral("Liberation Sans") << 17;
        QTest::newRow("light, 12 px") << false << QStringLiteral("Noto Sans CJK SC") << 12;
    }
    void buttonsAreTold()
    {
        QFETCH(bool, dark);
        QFETCH(QString, family);
        QFETCH(int, px);
        QWidget window;
        dress(&window, dark, family, px);
        QPalette palette = window.palette();
        palette.setColor(QPalette::Button, dark ? QColor(0x3a3a3a) : QColor(0xf6f6f6));
        palette.setColor(QPalette::ButtonText, dark ? QColor(0xe6e6e6) : QColor(0x1a1a1a));
        window.setPalette(palette);
        QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"));
        auto* row = new QHBoxLayout(&window);
        auto* label = new QLabel(QStringLiteral("Output folder:"));
        auto* field = new QLineEdit(QStringLiteral("~/Pictures"));
        auto* button = new QPushButton(QStringLiteral("Browse\u2026"));
        for (QWidget* w : {static_cast<QWidget*>(label), static_cast<QWidget*>(field), static_cast<QWidget*>(button)}) {
            w->setStyle(fusion);
            row->addWidget(w);
        }
        window.setStyle(fusion);
        window.resize(40 * px, 4 * px);
        window.show();
        const std::vector<TextLine> lines = findLines(grey(window.grab().toImage()));
        QVERIFY(lines.size() >= 2);
        const int buttonLeft = button->mapTo(&window, QPoint(0, 0)).x();
        for (const TextLine& l : lines)
            QVERIFY2(l.button == (l.box.left >= buttonLeft), qPrintable(QStringLiteral("line at %1").arg(l.box.left)));
        QVERIFY(std::any_of(lines.begin(), lines.end(), [](const TextLine& l) { return l.button; }));
        delete fusion;
    }

    // Group boxes side by side, their frames drawn a few greys off the
    // window and the gap between them narrower than the gutter of two
    // columns of text: their lines, at different heights, stay each in its
    // own box.
    void groupBoxesPartColumns_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<int>("px");
        QTest::newRow("light, 18 px") << false << 18;
        QTest::newRow("dark, 17 px") << true << 17;
    }
    void groupBoxesPartColumns()
    {
        QFETCH(bool, dark);
        QFETCH(int, px);
        QWidget window;
        dress(&window, dark, QStringLiteral("Liberation Sans"), px);
        QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"));
        auto* columns = new QHBoxLayout(&window);
        std::vector<QGroupBox*> groups;
        for (int g = 0; g < 2; ++g) {
            auto* group = new QGroupBox(g == 0 ? QStringLiteral("value is given this type") : QStringLiteral("record too large"));
            auto* rows = new QVBoxLayout(group);
            // The rows of the two boxes drift apart.
            rows->setSpacing(g == 0 ? 2 : px);
            for (int i = 0; i < 6; ++i)
                rows->addWidget(new QLabel(g == 0 ? QStringLiteral("named subdirectory: ~/pinky %1").arg(i)
                                                  : QStringLiteral("Aborting %1").arg(i)));
            rows->addStretch();
            group->setStyle(fusion);
            for (QWidget* w : group->findChildren<QWidget*>())
                w->setStyle(fusion);
            columns->addWidget(group, 0, Qt::AlignTop);
            groups.push_back(group);
        }
        columns->addStretch();
        window.setStyle(fusion);
        window.resize(40 * px, 16 * px);
        window.show();
        const std::vector<TextLine> lines = findLines(grey(window.grab().toImage()));
        const QRect left = groups[0]->geometry(), right = groups[1]->geometry();
        QVERIFY(lines.size() >= 12);
        for (const TextLine& l : lines) {
            const QRect box(QPoint(l.box.left, l.box.top), QPoint(l.box.right, l.box.bottom));
            QVERIFY2(box.right() < right.left() || box.left() > left.right(),
                     qPrintable(QStringLiteral("line %1,%2-%3,%4 crosses from one box to the other")
                                    .arg(l.box.left).arg(l.box.top).arg(l.box.right).arg(l.box.bottom)));
        }
        delete fusion;
    }

    // A dark theme's spin box buttons, as a screen showed them (16 by 26
    // pixels, the field's edge at the left): the bevels join the arrows to
    // the button's frame, and all of it is no text beside the label that
    // follows.
    void arrowsInTheirFrameAreNoText()
    {
        static const uint8_t buttons[26][16] = {
            {28, 31, 103, 103, 103, 103, 103, 103, 103, 103, 103, 103, 103, 94, 51, 39},
            {30, 31, 82, 82, 82, 82, 82, 82, 82, 82, 82, 82, 82, 96, 93, 38},
            {30, 31, 82, 82, 82, 82, 82, 82, 82, 82, 82, 82, 82, 82, 102, 31},
            {30, 31, 81, 81, 81, 81, 81, 81, 81, 81, 81, 81, 81, 81, 101, 31},
            {30, 31, 81, 81, 81, 81, 81, 81, 81, 81, 81, 81, 81, 81, 101, 31},
            {30, 31, 80, 80, 80, 80, 80, 127, 127, 80, 80, 80, 80, 80, 101, 31},
            {30, 31, 79, 79, 79, 79, 126, 173, 173, 126, 79, 79, 79, 79, 100, 31},
            {30, 31, 79, 79, 79, 126, 173, 173, 173, 173, 126, 79, 79, 79, 100, 31},
            {30, 31, 78, 78, 126, 173, 173, 173, 173, 173, 173, 126, 78, 78, 99, 31},
            {30, 31, 78, 78, 78, 78, 78, 78, 78, 78, 78, 78, 78, 78, 99, 31},
            {30, 31, 77, 77, 77, 77, 77, 77, 77, 77, 77, 77, 77, 77, 98, 31},
            {30, 31, 77, 77, 77, 77, 77, 77, 77, 77, 77, 77, 77, 77, 98, 31},
            {30, 31, 76, 76, 76, 76, 76, 76, 76, 76, 76, 76, 76, 76, 97, 31},
            {30, 31, 75, 75, 75, 75, 75, 75, 75, 75, 75, 75, 75, 75, 96, 31},
            {30, 31, 75, 75, 75, 75, 75, 75, 75, 75, 75, 75, 75, 75, 96, 31},
            {30, 31, 74, 74, 74, 74, 74, 74, 74, 74, 74, 74, 74, 74, 95, 31},
            {30, 31, 74, 74, 123, 172, 172, 172, 172, 172, 172, 123, 74, 74, 95, 31},
            {30, 31, 73, 73, 73, 122, 171, 171, 171, 171, 122, 73, 73, 73, 94, 31},
            {30, 31, 73, 73, 73, 73, 122, 171, 171, 122, 73, 73, 73, 73, 94, 31},
            {30, 31, 72, 72, 72, 72, 72, 121, 121, 72, 72, 72, 72, 72, 94, 31},
            {30, 31, 72, 72, 72, 72, 72, 72, 72, 72, 72, 72, 72, 72, 94, 31},
            {30, 31, 71, 71, 71, 71, 71, 71, 71, 71, 71, 71, 71, 71, 93, 31},
            {30, 31, 70, 70, 70, 70, 70, 70, 70, 70, 70, 70, 70, 70, 91, 31},
            {30, 31, 70, 70, 70, 70, 70, 70, 70, 70, 70, 70, 70, 86, 82, 36},
            {30, 31, 91, 91, 91, 91, 91, 91, 91, 91, 91, 91, 90, 81, 45, 38},
            {31, 31, 31, 31, 31, 31, 31, 31, 31, 31, 31, 31, 31, 36, 38, 42},
        };
        QImage image(320, 40, QImage::Format_RGB32);
        image.fill(QColor(43, 43, 43));
        {
            QPainter p(&image);
            QFont font(QStringLiteral("WenQuanYi Micro Hei"));
            font.setPixelSize(17);
            p.setFont(font);
            p.setPen(QColor(0xe6e6e6));
            p.drawText(QRect(40, 8, 260, 26), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Uid differs:"));
        }
        Gray g = grey(image);
        for (int y = 0; y < 26; ++y)
            std::copy_n(buttons[y], 16, g.pixels.data() + size_t(y + 7) * size_t(g.width) + 10);
        const std::vector<TextLine> lines = findLines(g);
        QCOMPARE(lines.size(), size_t(1));
        QVERIFY2(lines[0].box.left >= 38, qPrintable(QStringLiteral("the line begins at %1").arg(lines[0].box.left)));
    }

    // The arrows of spin boxes and combo boxes, small filled triangles, are
    // no text: each field's one line ends before its buttons.
    void arrowsAreNoText_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<int>("px");
        QTest::newRow("light, 13 px") << false << 13;
        QTest::newRow("light, 17 px") << false << 17;
        QTest::newRow("dark, 15 px") << true << 15;
    }
    void arrowsAreNoText()
    {
        QFETCH(bool, dark);
        QFETCH(int, px);
        QWidget window;
        dress(&window, dark, QStringLiteral("DejaVu Sans"), px);
        QPalette palette = window.palette();
        palette.setColor(QPalette::Button, dark ? QColor(0x3a3a3a) : QColor(0xe0e0e0));
        palette.setColor(QPalette::ButtonText, dark ? QColor(0xe6e6e6) : QColor(0x1a1a1a));
        window.setPalette(palette);
        QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"));
        auto* layout = new QVBoxLayout(&window);
        auto* spin = new QSpinBox;
        spin->setRange(0, 5000);
        spin->setValue(1738);
        spin->setSuffix(QStringLiteral(" ms"));
        auto* combo = new QComboBox;
        combo->addItem(QStringLiteral("Mounted on"));
        for (QWidget* w : {static_cast<QWidget*>(spin), static_cast<QWidget*>(combo)}) {
            w->setStyle(fusion);
            w->setFixedWidth(24 * px);
            layout->addWidget(w);
        }
        window.setStyle(fusion);
        window.resize(30 * px, 8 * px);
        window.show();
        const std::vector<TextLine> lines = findLines(grey(window.grab().toImage()));
        QCOMPARE(lines.size(), size_t(2));
        QStyleOptionSpinBox spinOption;
        spinOption.initFrom(spin);
        spinOption.subControls = QStyle::SC_All;
        spinOption.buttonSymbols = spin->buttonSymbols();
        const int spinButtons = spin->mapTo(&window, fusion->subControlRect(QStyle::CC_SpinBox, &spinOption,
                                                                             QStyle::SC_SpinBoxUp, spin).topLeft()).x();
        QStyleOptionComboBox comboOption;
        comboOption.initFrom(combo);
        comboOption.subControls = QStyle::SC_All;
        const int comboArrow = combo->mapTo(&window, fusion->subControlRect(QStyle::CC_ComboBox, &comboOption,
                                                                             QStyle::SC_ComboBoxArrow, combo).topLeft()).x();
        for (size_t i = 0; i < lines.size(); ++i) {
            const int end = i == 0 ? spinButtons : comboArrow;
            QVERIFY2(lines[i].box.right < end,
                     qPrintable(QStringLiteral("line %1 ends at %2, the buttons begin at %3").arg(i).arg(lines[i].box.right).arg(end)));
        }
        delete fusion;
    }
};

TESSARY_TEST_MAIN(TestOcrScreenText)
#include "tst_ocrscreentext.moc"
