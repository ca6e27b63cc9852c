// The engine's check of a line's ideographs against their drawings: an
// ideograph read that forms no word with its neighbours gives way to one
// that does where the faces installed here draw that one as the picture
// shows it and the read one otherwise, and only there; and the word pairs
// come from the model's own word list, as Tesseract's traineddata holds it.

#include "ocr/engine/glyphcheck.h"
#include "ocr/engine/screentext.h"
#include "ocr/engine/textfix.h"
#include "ocr/engine/wordpairs.h"
#include "tests/support/testenv.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QTest>

#include <algorithm>
#include <cstring>
#include <initializer_list>

using namespace tessary::ocrengine;

namespace {

// A line painted as a screen shows it, with the columns each of its
// ideographs spans in the line's box.
struct Painted {
    Gray image;
    Box box;
    std::vector<std::pair<double, double>> spans;
};

// How a line is painted: in black on white, or as a window's widget draws
// it (the window's font hinted fully, its text colour over its ground, from
// half a pixel), light or dark.
struct Look {
    bool bold = false;
    bool widget = false;
    bool dark = false;
};

Painted paint(const QString& text, const QString& family, int px, const Look& look = {})
{
    QImage image(40 + px * int(text.size()) * 2, px * 3,
                 look.widget ? QImage::Format_ARGB32_Premultiplied : QImage::Format_Grayscale8);
    image.fill(look.dark ? QColor(0x1e1e1e) : QColor(0xffffff));
    QFont font(family);
    font.setPixelSize(px);
    font.setBold(look.bold);
    if (look.widget)
        font.setHintingPreference(QFont::PreferFullHinting);

    const QFontMetricsF metrics(font);
    const double left = look.widget ? 20.5 : 20;
    std::vector<std::pair<double, double>> columns;
    {
        QPainter p(&image);
        p.setFont(font);
        p.setPen(!look.widget ? QColor(Qt::black) : look.dark ? QColor(0xe6e6e6) : QColor(0x1a1a1a));
        p.drawText(QPointF(left, px * 2), text);
    }
    for (int i = 0; i < text.size(); ++i) {
        const double from = left + metrics.horizontalAdvance(text.left(i));
        columns.emplace_back(from, from + metrics.horizontalAdvance(text.mid(i, 1)));
    }
    const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
    Painted out;
    out.image.width = gray.width();
    out.image.height = gray.height();
    out.image.pixels.resize(size_t(gray.width()) * size_t(gray.height()));
    for (int y = 0; y < gray.height(); ++y)
        std::copy_n(gray.constScanLine(y), gray.width(), out.image.pixels.data() + size_t(y) * size_t(gray.width()));
    const std::vector<TextLine> lines = findLines(out.image);
    if (lines.size() == 1)
        out.box = lines.front().box;
    for (const auto& c : columns)
        out.spans.emplace_back(c.first - out.box.left, c.second - out.box.left);
    return out;
}

// A line of ideographs as a terminal draws it (xterm through Xft): each
// glyph by FreeType hinted lightly, no gamma, at whole pixels, one to a
// wide cell, black on white; nothing where the face is not installed.
Painted paintedAsTerminal(const QString& text, const QString& family, int px)
{
    Painted out;
    QByteArray file;
    int index = 0;
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(family.toUtf8().constData()));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    if (FcPattern* match = FcFontMatch(nullptr, pattern, &result)) {
        FcChar8* name = nullptr;
        FcChar8* found = nullptr;
        if (FcPatternGetString(match, FC_FAMILY, 0, &name) == FcResultMatch &&
            QString::fromUtf8(reinterpret_cast<const char*>(name)) == family &&
            FcPatternGetString(match, FC_FILE, 0, &found) == FcResultMatch) {
            file = reinterpret_cast<const char*>(found);
            FcPatternGetInteger(match, FC_INDEX, 0, &index);
        }
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (file.isEmpty() || FT_Init_FreeType(&library) != 0)
        return out;
    if (FT_New_Face(library, file.constData(), index, &face) == 0 && FT_Set_Pixel_Sizes(face, 0, FT_UInt(px)) == 0) {
        const int left = 20, baseline = px * 2;
        out.image.width = left * 2 + px * int(text.size());
        out.image.height = px * 3;
        out.image.pixels.assign(size_t(out.image.width) * size_t(out.image.height), 255);
        for (int i = 0; i < text.size(); ++i) {
            if (FT_Load_Char(face, text.at(i).unicode(), FT_LOAD_TARGET_LIGHT | FT_LOAD_RENDER) != 0)
                continue;
            const FT_Bitmap& bm = face->glyph->bitmap;
            for (int y = 0; y < int(bm.rows); ++y) {
                for (int x = 0; x < int(bm.width); ++x) {
                    const int u = left + i * px + face->glyph->bitmap_left + x, v = baseline - face->glyph->bitmap_top + y;
                    if (u >= 0 && v >= 0 && u < out.image.width && v < out.image.height)
                        out.image.pixels[size_t(v * out.image.width + u)] = uint8_t(255 - bm.buffer[y * bm.pitch + x]);
                }
            }
        }
        const std::vector<TextLine> lines = findLines(out.image);
        if (lines.size() == 1)
            out.box = lines.front().box;
        for (int i = 0; i < text.size(); ++i)
            out.spans.emplace_back(left + i * px - out.box.left, left + (i + 1) * px - out.box.left);
    }
    if (face)
        FT_Done_Face(face);
    FT_Done_FreeType(library);
    return out;
}

WordPairs pairsOf(const QStringList& words)
{
    WordPairs out;
    for (const QString& w : words) {
        for (int i = 0; i + 1 < w.size(); ++i)
            out.after[w.at(i).unicode()].push_back(w.at(i + 1).unicode());
    }
    for (auto it = out.after.begin(); it != out.after.end(); ++it) {
        std::sort(it->begin(), it->end());
        for (uint second : *it)
            out.before[second].push_back(it.key());
    }
    for (auto it = out.before.begin(); it != out.before.end(); ++it)
        std::sort(it->begin(), it->end());
    return out;
}

// A traineddata of the model's layout holding only a word list of `words`
// over the charset `letters` (its first, id 0, is no letter), each word a
// path of its own from the root.
QByteArray traineddata(const QString& letters, const QStringList& words)
{
    QByteArray charset = QByteArray::number(letters.size() + 1) + "\nNULL 0 Common 0\n";
    for (QChar c : letters)
        charset += QString(c).toUtf8() + " 0 0,255,0,255 Han 0 0 0 x\n";
    int bits = 0;
    while ((1 << bits) < letters.size() + 1)
        ++bits;
    std::vector<uint64_t> edges;
    // The root's edges first, then each word's later letters, a node each.
    std::vector<uint64_t> root;
    uint64_t next = words.size();
    for (int w = 0; w < words.size(); ++w) {
        const QString word = words[w];
        root.push_back(uint64_t(letters.indexOf(word[0]) + 1) | (uint64_t(w + 1 == words.size()) << bits) |
                       (uint64_t(word.size() == 1) << (bits + 2)) | (word.size() > 1 ? next << (bits + 3) : 0));
        next += uint64_t(word.size() - 1);
    }
    edges = root;
    for (const QString& word : words) {
        for (int i = 1; i < word.size(); ++i) {
            const bool end = i + 1 == word.size();
            edges.push_back(uint64_t(letters.indexOf(word[i]) + 1) | (uint64_t(1) << bits) |
                            (uint64_t(end) << (bits + 2)) | (end ? 0 : uint64_t(edges.size() + 1) << (bits + 3)));
        }
    }
    QByteArray graph;
    const int16_t magic = 42;
    const int32_t size = int32_t(letters.size() + 1), count = int32_t(edges.size());
    graph.append(reinterpret_cast<const char*>(&magic), 2);
    graph.append(reinterpret_cast<const char*>(&size), 4);
    graph.append(reinterpret_cast<const char*>(&count), 4);
    graph.append(reinterpret_cast<const char*>(edges.data()), qsizetype(edges.size() * 8));
    const int32_t entries = 24;
    std::vector<int64_t> offsets(entries, -1);
    const int64_t start = 4 + 8 * entries;
    offsets[19] = start;
    offsets[21] = start + graph.size();
    QByteArray out(reinterpret_cast<const char*>(&entries), 4);
    out.append(reinterpret_cast<const char*>(offsets.data()), 8 * entries);
    return out + graph + charset;
}

// The Chinese model Tesseract ships, empty where it is not installed.
QByteArray shippedModel()
{
    QFile f(QStringLiteral("/usr/share/tesseract-ocr/5/tessdata/chi_sim.traineddata"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool installed(const QString& family)
{
    return QFontDatabase::families().contains(family);
}

// An ideograph drawn in a line and what the reading made of it.
struct Misread {
    const char* name;
    const char* family;
    int px;
    const char16_t* drawn;
    const char16_t* read;
};

// The table of misread lines: columns "family", "px", "drawn" and "read".
void addMisreadRows(std::initializer_list<Misread> cases)
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("px");
    QTest::addColumn<QString>("drawn");
    QTest::addColumn<QString>("read");
    for (const Misread& c : cases) {
        QTest::newRow(QByteArray(c.name).append(", ").append(c.family).append(' ').append(QByteArray::number(c.px)).constData())
            << QString::fromLatin1(c.family) << c.px << QString::fromUtf16(c.drawn) << QString::fromUtf16(c.read);
    }
}

}  // namespace

class TestOcrGlyphCheck : public QObject {
    Q_OBJECT
private slots:
    void wordPairsOfTheModelsList_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("pair");
        QTest::addColumn<bool>("pairs");
        const QByteArray list = traineddata(QStringLiteral("替换文件列出"), {QStringLiteral("替换"), QStringLiteral("文件"),
                                                                              QStringLiteral("列出文件")});
        QTest::newRow("a word's pair") << list << QStringLiteral("替换") << true;
        QTest::newRow("a longer word's inner pair") << list << QStringLiteral("出文") << true;
        QTest::newRow("ideographs of no word together") << list << QStringLiteral("换文") << false;
        QTest::newRow("a pair turned round") << list << QStringLiteral("换替") << false;
        QTest::newRow("a file cut short") << list.left(list.size() / 2) << QStringLiteral("替换") << false;
        QTest::newRow("no word list") << list.left(4 + 8 * 24) << QStringLiteral("替换") << false;
        QTest::newRow("not a traineddata") << QByteArray("hello") << QStringLiteral("替换") << false;
    }
    void wordPairsOfTheModelsList()
    {
        QFETCH(QByteArray, data);
        QFETCH(QString, pair);
        QFETCH(bool, pairs);
        QCOMPARE(wordPairsOf(data).pairs(pair.at(0).unicode(), pair.at(1).unicode()), pairs);
    }

    // The Chinese model Tesseract ships reads as Tesseract's own tools do.
    void wordPairsOfTheShippedModel()
    {
        const QByteArray model = shippedModel();
        if (model.isEmpty())
            QSKIP("no chi_sim.traineddata installed");
        const WordPairs pairs = wordPairsOf(model);
        QVERIFY(pairs.pairs(QChar(u'替').unicode(), QChar(u'换').unicode()));
        QVERIFY(pairs.pairs(QChar(u'书').unicode(), QChar(u'写').unicode()));
        QVERIFY(!pairs.pairs(QChar(u'蔡').unicode(), QChar(u'换').unicode()));
        QVERIFY(pairs.after.size() > 1000);
    }

    // The rows' read line, each also where the line is bold (a terminal's
    // prompt; one face has a bold of its own, the other is thickened), and
    // where the model's columns drift from the ideographs after the second,
    // by most of a glyph's width, as on a long line or one of a terminal's
    // wide cells.
    void ideographsByTheirDrawing_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("px");
        QTest::addColumn<bool>("bold");
        QTest::addColumn<double>("drift");
        QTest::addColumn<QString>("drawn");
        QTest::addColumn<QString>("read");
        QTest::addColumn<QStringList>("words");
        QTest::addColumn<QString>("expected");
        const QStringList faces{QStringLiteral("Noto Sans CJK SC"), QStringLiteral("WenQuanYi Zen Hei")};
        const QStringList words{QStringLiteral("替换"), QStringLiteral("文件"), QStringLiteral("列出")};
        // No word of these holds "替".
        const QStringList fewer{QStringLiteral("文件"), QStringLiteral("列出")};
        struct Drawing {
            const char* name;
            bool bold;
            double drift;
        };
        const Drawing drawings[] = {{"", false, 0}, {"bold, ", true, 0}, {"drifting, ", false, 0.8}};
        for (const QString& face : faces) {
            for (int px : {16, 20}) {
                for (const Drawing& how : drawings) {
                    const QByteArray at = how.name + (face + QLatin1Char(' ') + QString::number(px)).toUtf8();
                    const auto row = [&](const char* name) -> QTestData& {
                        return QTest::newRow((name + at).constData()) << face << px << how.bold << how.drift;
                    };
                    row("a sure misread, ") << QStringLiteral("列出替换的文件") << QStringLiteral("列出蔡换的文件")
                                            << words << QStringLiteral("列出替换的文件");
                    row("a right reading, ") << QStringLiteral("列出替换的文件") << QStringLiteral("列出替换的文件")
                                             << words << QStringLiteral("列出替换的文件");
                    // No pair of the word list is drawn: the reading stands.
                    row("no word drawn, ") << QStringLiteral("列出蔡换的文件") << QStringLiteral("列出蔡换的文件")
                                           << words << QStringLiteral("列出蔡换的文件");
                    row("no word holds the drawn one, ")
                        << QStringLiteral("列出替换的文件") << QStringLiteral("列出蔡换的文件") << fewer
                        << QStringLiteral("列出蔡换的文件");
                    // A heading of a few ideographs and nothing else, as an
                    // article's or a table's.
                    row("a short heading misread, ") << QStringLiteral("文件替换") << QStringLiteral("文件蔡换")
                                                    << words << QStringLiteral("文件替换");
                    row("a short heading read right, ") << QStringLiteral("文件替换") << QStringLiteral("文件替换")
                                                       << words << QStringLiteral("文件替换");
                }
            }
        }
    }
    void ideographsByTheirDrawing()
    {
        QFETCH(QString, family);
        QFETCH(int, px);
        QFETCH(bool, bold);
        QFETCH(double, drift);
        QFETCH(QString, drawn);
        QFETCH(QString, read);
        QFETCH(QStringList, words);
        QFETCH(QString, expected);
        if (!installed(family))
            QSKIP("face not installed");
        Painted line = paint(drawn, family, px, {bold});
        QVERIFY(line.box.width() > px);
        for (size_t i = 2; i < line.spans.size(); ++i) {
            line.spans[i].first += drift * px;
            line.spans[i].second += drift * px;
        }
        QString text = read;
        checkIdeographs(line.image, line.box, line.spans, pairsOf(words), false, &text);
        QCOMPARE(text, expected);
    }

    // A reading that dropped the spaces between two ideographs (a table's
    // columns, "容量  已用"): the one misread beside the gap is looked for
    // a step from its drawn neighbour, not halfway across the gap.
    void ideographBesideDroppedSpaces_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("px");
        for (const QString& face : {QStringLiteral("Noto Sans CJK SC"), QStringLiteral("WenQuanYi Zen Hei")}) {
            for (int px : {16, 20})
                QTest::newRow((face + QLatin1Char(' ') + QString::number(px)).toUtf8().constData()) << face << px;
        }
    }
    void ideographBesideDroppedSpaces()
    {
        QFETCH(QString, family);
        QFETCH(int, px);
        if (!installed(family))
            QSKIP("face not installed");
        const QString drawn = QStringLiteral("列出替   的文件");
        const Painted line = paint(drawn, family, px);
        QVERIFY(line.box.width() > px);
        std::vector<std::pair<double, double>> spans;
        for (int i = 0; i < drawn.size(); ++i) {
            if (drawn.at(i) != QLatin1Char(' '))
                spans.push_back(line.spans[size_t(i)]);
        }
        QString text = QStringLiteral("列出蔡的文件");
        checkIdeographs(line.image, line.box, spans,
                        pairsOf({QStringLiteral("列出"), QStringLiteral("出替"), QStringLiteral("文件")}), false, &text);
        QCOMPARE(text, QStringLiteral("列出替的文件"));
    }

    // On a long line the model's columns drift: an ideograph whose columns
    // lie on its neighbour is not mended into a look-alike of that
    // neighbour ("己" for "已") that would form a word there, whether it
    // was read right (and is drawn a little further along) or not.
    void ideographsWhoseColumnsDrift_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("px");
        QTest::addColumn<QString>("read");
        for (const QString& face : {QStringLiteral("Noto Sans CJK SC"), QStringLiteral("WenQuanYi Zen Hei")}) {
            for (int px : {16, 20}) {
                const QByteArray at = (face + QLatin1Char(' ') + QString::number(px)).toUtf8();
                QTest::newRow(("read right, " + at).constData()) << face << px << QStringLiteral("指定的已经完成");
                QTest::newRow(("misread, " + at).constData()) << face << px << QStringLiteral("指定和已经完成");
            }
        }
    }
    void ideographsWhoseColumnsDrift()
    {
        QFETCH(QString, family);
        QFETCH(int, px);
        QFETCH(QString, read);
        if (!installed(family))
            QSKIP("face not installed");
        Painted line = paint(QStringLiteral("指定的已经完成"), family, px);
        QVERIFY(line.box.width() > px);
        // The third given the columns of "已".
        line.spans[2] = line.spans[3];
        const WordPairs pairs = pairsOf({QStringLiteral("指定"), QStringLiteral("已经"), QStringLiteral("完成"),
                                         QStringLiteral("定己")});
        QString text = read;
        checkIdeographs(line.image, line.box, line.spans, pairs, false, &text);
        QCOMPARE(text, read);
    }

    // An ideograph misread where the right one forms no pair of the word
    // list with its neighbours ("目录栈", "栈为"): the model's ideographs
    // shaped most as the picture are proposed, and one taken only where the
    // model has it and it is drawn there; so too on a window of widgets
    // whose line is drawn here as its widgets draw it.
    void ideographsOfNoWordPair_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("px");
        QTest::addColumn<bool>("widget");
        QTest::addColumn<QString>("drawn");
        QTest::addColumn<QString>("read");
        QTest::addColumn<QString>("charset");
        QTest::addColumn<QString>("expected");
        const QString stack = QStringLiteral("目录栈为空"), misread = QStringLiteral("目录村为空");
        const QString model = QStringLiteral("目录为空村枝桃模栈");
        for (const QString& face : {QStringLiteral("Noto Sans CJK SC"), QStringLiteral("WenQuanYi Zen Hei")}) {
            for (int px : {16, 20}) {
                const QByteArray at = (face + QLatin1Char(' ') + QString::number(px)).toUtf8();
                const auto row = [&](const char* name, bool widget = false) -> QTestData& {
                    return QTest::newRow((name + at).constData()) << face << px << widget;
                };
                row("misread, ") << stack << misread << model << stack;
                row("read right, ") << stack << stack << model << stack;
                // The model cannot read the drawn one.
                row("not the model's, ") << stack << misread << QStringLiteral("目录为空村枝桃模") << misread;
                // A look-alike read right.
                row("its look-alike read right, ") << misread << misread << model << misread;
                row("a window of widgets, ", true) << stack << misread << model << stack;
            }
        }
    }
    void ideographsOfNoWordPair()
    {
        QFETCH(QString, family);
        QFETCH(int, px);
        QFETCH(bool, widget);
        QFETCH(QString, drawn);
        QFETCH(QString, read);
        QFETCH(QString, charset);
        QFETCH(QString, expected);
        if (!installed(family))
            QSKIP("face not installed");
        const Painted line = paint(drawn, family, px, {false, widget, false});
        QVERIFY(line.box.width() > px);
        WordPairs pairs = pairsOf({QStringLiteral("目录"), QStringLiteral("为空")});
        for (QChar c : charset)
            pairs.ideographs.push_back(c.unicode());
        std::sort(pairs.ideographs.begin(), pairs.ideographs.end());
        QString text = read;
        checkIdeographs(line.image, line.box, line.spans, pairs, widget, &text);
        QCOMPARE(text, expected);
    }

    // An ideograph misread where the right one forms no pair of the word
    // list with its neighbours, among all the shipped model's ideographs:
    // the right one is among those shaped most as the picture, by its ink
    // and the directions of its strokes ("栈" and "术" fill a grid alike).
    void ideographsShapedAlike_data()
    {
        addMisreadRows({
            {"栈 read 术", "Noto Sans CJK SC", 16, u"目录栈为空", u"目录术为空"},
            {"栈 read 术", "WenQuanYi Micro Hei", 11, u"目录栈为空", u"目录术为空"},
            {"栈 read 术", "WenQuanYi Micro Hei", 14, u"目录栈为空", u"目录术为空"},
            {"值 read 信", "Noto Sans CJK SC", 16, u"返回值为空", u"返回信为空"},
            {"级 read 缀", "WenQuanYi Zen Hei", 11, u"返回级为空", u"返回缀为空"},
            {"猎 read 键", "Noto Sans CJK SC", 12, u"返回猎为空", u"返回键为空"},
            {"猎 read 键", "WenQuanYi Micro Hei", 14, u"返回猎为空", u"返回键为空"},
        });
    }
    void ideographsShapedAlike()
    {
        QFETCH(QString, family);
        QFETCH(int, px);
        QFETCH(QString, drawn);
        QFETCH(QString, read);
        if (!installed(family))
            QSKIP("face not installed");
        static const std::vector<uint> charset = wordPairsOf(shippedModel()).ideographs;
        if (charset.empty())
            QSKIP("no chi_sim.traineddata installed");
        const Painted line = paint(drawn, family, px);
        QVERIFY(line.box.width() > px);
        WordPairs pairs = pairsOf({drawn.left(2), drawn.right(2)});
        pairs.ideographs = charset;
        QString text = read;
        checkIdeographs(line.image, line.box, line.spans, pairs, false, &text);
        QCOMPARE(text, drawn);
    }

    // A terminal's small ideographs misread where the right one forms no
    // pair of the word list: their shapes in brief lie far from the
    // picture's, and their drawings at the line's size tell them; a right
    // reading stays.
    void ideographsOfATerminal_data()
    {
        addMisreadRows({
            {"缺 read 页", "Noto Sans Mono CJK SC", 12, u"返回缺为空", u"返回页为空"},
            {"键 read 才", "Noto Sans Mono CJK SC", 12, u"返回键为空", u"返回才为空"},
            {"键 read 才", "WenQuanYi Zen Hei Mono", 12, u"返回键为空", u"返回才为空"},
            {"缺 read right", "Noto Sans Mono CJK SC", 12, u"返回缺为空", u"返回缺为空"},
            {"页 read right", "Noto Sans Mono CJK SC", 12, u"返回页为空", u"返回页为空"},
        });
    }
    void ideographsOfATerminal()
    {
        QFETCH(QString, family);
        QFETCH(int, px);
        QFETCH(QString, drawn);
        QFETCH(QString, read);
        static const std::vector<uint> charset = wordPairsOf(shippedModel()).ideographs;
        if (charset.empty())
            QSKIP("no chi_sim.traineddata installed");
        const Painted line = paintedAsTerminal(drawn, family, px);
        if (line.image.pixels.empty())
            QSKIP("face not installed");
        QVERIFY(line.box.width() > px);
        WordPairs pairs = pairsOf({drawn.left(2), drawn.mid(3, 2)});
        pairs.ideographs = charset;
        QString text = read;
        checkIdeographs(line.image, line.box, line.spans, pairs, false, &text);
        QCOMPARE(text, drawn);
    }

    // A line drawn loosely, its ink spread half a pixel across: its
    // ideographs' drawings lie a quarter or more from the picture, past the
    // bound of one drawn well, and a misread word's ideograph's further
    // still; the right one's lies about as far as the line's.
    void ideographsDrawnLoosely_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("px");
        QTest::addColumn<QString>("drawn");
        QTest::addColumn<QString>("read");
        struct Case {
            const char* name;
            const char* family;
            int px;
            const char16_t* drawn;
            const char16_t* read;
        };
        const Case cases[] = {
            {"逗 read 去", "Noto Serif CJK SC", 13, u"使用逗号来", u"使用去号来"},
            {"逗 read 去", "Noto Serif CJK SC", 14, u"使用逗号来", u"使用去号来"},
            {"逗 read 去", "Noto Serif CJK SC", 16, u"使用逗号来", u"使用去号来"},
            {"叠 read 玲", "Noto Serif CJK SC", 14, u"允许重叠补丁", u"允许重玲补丁"},
            {"口 read 品", "Noto Sans CJK SC", 13, u"端口号通常", u"端品号通常"},
            {"口 read 品", "Noto Sans CJK SC", 16, u"端口号通常", u"端品号通常"},
            {"输 read 给", "Noto Sans CJK SC", 13, u"路径输出命令", u"路径给出命令"},
            {"输 read 给", "Noto Sans CJK SC", 14, u"路径输出命令", u"路径给出命令"},
            {"输 read 给", "Noto Sans CJK SC", 16, u"路径输出命令", u"路径给出命令"},
            // The right one's drawing lies 0.6 of the read one's off or a
            // little further, about as far as the line's others'.
            {"替 read 蔡", "Noto Serif CJK SC", 13, u"将它们替换为单个字符", u"将它们蔡换为单个字符"},
        };
        for (const Case& c : cases) {
            const QByteArray at = QByteArray(", ") + c.family + ' ' + QByteArray::number(c.px);
            QTest::newRow(QByteArray(c.name).append(at).constData())
                << QString::fromLatin1(c.family) << c.px << QString::fromUtf16(c.drawn) << QString::fromUtf16(c.read);
            QTest::newRow(QByteArray("read right as ").append(c.name).append(at).constData())
                << QString::fromLatin1(c.family) << c.px << QString::fromUtf16(c.drawn) << QString::fromUtf16(c.drawn);
        }
    }
    void ideographsDrawnLoosely()
    {
        QFETCH(QString, family);
        QFETCH(int, px);
        QFETCH(QString, drawn);
        QFETCH(QString, read);
        if (!installed(family))
            QSKIP("face not installed");
        Painted line = paint(drawn, family, px);
        QVERIFY(line.box.width() > px);
        // Each pixel the mean of it and the one to its right: the line
        // drawn half a pixel off across. Each pair of the line a word.
        const Gray sharp = line.image;
        for (int y = 0; y < sharp.height; ++y) {
            for (int x = 0; x + 1 < sharp.width; ++x) {
                const size_t i = size_t(y * sharp.width + x);
                line.image.pixels[i] = uint8_t((sharp.pixels[i] + sharp.pixels[i + 1]) / 2);
            }
        }
        QString text = read;
        QStringList words;
        for (int i = 0; i + 1 < drawn.size(); ++i)
            words.push_back(drawn.mid(i, 2));
        checkIdeographs(line.image, line.box, line.spans, pairsOf(words), false, &text);
        QCOMPARE(text, drawn);
    }

    // Lines as a window's widgets draw them, misread, on a light and on a
    // dark window.
    void ideographsAsWidgetsDrawThem_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("px");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("drawn");
        QTest::addColumn<QString>("read");
        QTest::addColumn<QStringList>("words");
        struct Case {
            const char* name;
            const char* family;
            int px;
            const char16_t* drawn;
            const char16_t* read;
            QStringList words;
        };
        const QStringList registers{QStringLiteral("错误"), QStringLiteral("寄存"), QStringLiteral("存器"),
                                    QStringLiteral("误的"), QStringLiteral("的寄"), QStringLiteral("器名")};
        const QStringList files{QStringLiteral("奇怪"), QStringLiteral("怪的"), QStringLiteral("的文"),
                                QStringLiteral("文件")};
        const QStringList patches{QStringLiteral("生成"), QStringLiteral("成补"), QStringLiteral("补丁"),
                                  QStringLiteral("节的"), QStringLiteral("的地"), QStringLiteral("地址")};
        const Case cases[] = {
            {"错 read 锚", "WenQuanYi Zen Hei", 13, u"错误的寄存器名", u"锚误的寄存器名", registers},
            {"奇 read 育", "Noto Sans CJK SC", 12, u"奇怪的文件", u"育怪的文件", files},
            {"丁 read 本", "WenQuanYi Zen Hei", 18, u"生成补丁节的地址", u"生成补本节的地址", patches},
            // A label of a few ideographs: the line is measured by the
            // others.
            {"错 read 锚, a short label", "WenQuanYi Zen Hei", 13, u"未知错误", u"未知锚误",
             {QStringLiteral("未知"), QStringLiteral("错误")}},
            {"溢 read 道, a short label", "Noto Sans CJK SC", 15, u"代码溢出", u"代码道出",
             {QStringLiteral("代码"), QStringLiteral("溢出")}},
            // Drawn a little less closely than on other screens, and the
            // read one's drawing not twice as far.
            {"操 read 探", "WenQuanYi Zen Hei", 12, u"分支操作数未对齐", u"分支探作数未对齐",
             {QStringLiteral("分支"), QStringLiteral("操作"), QStringLiteral("作数"), QStringLiteral("对齐")}},
            {"范 read 苑", "WenQuanYi Zen Hei", 11, u"范围差异", u"苑围差异",
             {QStringLiteral("范围"), QStringLiteral("差异")}},
            // Drawn here as the widgets draw it: the misread one's drawing
            // lies closer than other screens' bound of a drawn reading, but
            // far from the line's others'.
            {"错 read 锚, drawn as the widgets draw it", "WenQuanYi Micro Hei", 13, u"错误的寄存器名",
             u"锚误的寄存器名", registers},
            {"错 read 锚, a short label drawn as the widgets draw it", "WenQuanYi Micro Hei", 13, u"未知错误",
             u"未知锚误", {QStringLiteral("未知"), QStringLiteral("错误")}},
            // Drawn small and darker, as the widgets draw their text here,
            // the right one lies near its neighbours' drawings too: they
            // are told apart in the face's plain drawing.
            {"插 read 捅", "WenQuanYi Zen Hei", 11, u"插件程序", u"捅件程序",
             {QStringLiteral("插件"), QStringLiteral("件程"), QStringLiteral("程序")}},
            // A label of two ideographs, one misread: neither forms a word
            // with the other, and the line is measured by the one drawn
            // closest.
            {"浏 read 训, a label of two", "Noto Sans CJK SC", 15, u"浏览", u"训览", {QStringLiteral("浏览")}},
            {"闹 read 亲, a label of two", "WenQuanYi Micro Hei", 15, u"闹钟", u"亲钟", {QStringLiteral("闹钟")}},
            {"缀 read 组, a label of two", "Noto Serif CJK SC", 17, u"后缀", u"后组", {QStringLiteral("后缀")}},
            // The right one forms no word of the list with its neighbour:
            // found among the ideographs shaped as the picture, though the
            // line is drawn here only near its widgets' drawing.
            {"窄 read 罕, in no word with its neighbour", "Noto Serif CJK SC", 16, u"页宽过窄", u"页宽过罕",
             {QStringLiteral("页宽"), QStringLiteral("宽过"), QStringLiteral("窄小")}},
            // Drawn as the widgets draw it, and the right one in no word
            // of the list with its neighbours: found among the ideographs
            // shaped as the picture, drawn a little further than the line's
            // others but far closer than the read one ("器" 0.015 from the
            // picture, the read "居" 0.44, the line 0.005).
            {"器 read 居, in no word with its neighbours, drawn as the widgets draw it", "WenQuanYi Zen Hei", 19,
             u"枚举器已满", u"枚举居已满", {QStringLiteral("枚举"), QStringLiteral("已满"), QStringLiteral("器件"),
                                          QStringLiteral("满了"), QStringLiteral("举起")}},
            // Its look-alike read right so stays.
            {"居 read right beside its look-alike, drawn as the widgets draw it", "WenQuanYi Zen Hei", 19,
             u"枚举居已满", u"枚举居已满", {QStringLiteral("枚举"), QStringLiteral("已满"), QStringLiteral("器件"),
                                          QStringLiteral("满了"), QStringLiteral("举起")}},
            // A unit after a number, misread: no ideograph beside it to
            // form a word with, found among those shaped as the picture.
            {"秒 read 秘, a unit after a number", "WenQuanYi Zen Hei", 13, u"标准输入：1212秒", u"标准输入：1212秘",
             {QStringLiteral("标准"), QStringLiteral("准输"), QStringLiteral("输入"), QStringLiteral("秒钟"),
              QStringLiteral("入口"), QStringLiteral("钟表"), QStringLiteral("标记"), QStringLiteral("记下")}},
            {"秒 read right after a number", "WenQuanYi Zen Hei", 13, u"标准输入：1212秒", u"标准输入：1212秒",
             {QStringLiteral("标准"), QStringLiteral("准输"), QStringLiteral("输入"), QStringLiteral("秘密"),
              QStringLiteral("入口"), QStringLiteral("密表"), QStringLiteral("标记"), QStringLiteral("记下")}},
            // A unit after a number misread as another ideograph: the
            // units a screen counts in are proposed there, though no word
            // of the list holds it.
            {"秒 read 种, a unit after a number at 13 px", "WenQuanYi Zen Hei", 13, u"资源数据：2661秒",
             u"资源数据：2661种",
             {QStringLiteral("资源"), QStringLiteral("源数"), QStringLiteral("数据")}},
            {"秒 read 种, a unit after a number at 14 px", "WenQuanYi Micro Hei", 14, u"资源数据：2661秒",
             u"资源数据：2661种",
             {QStringLiteral("资源"), QStringLiteral("源数"), QStringLiteral("数据")}},
            {"秒 read 秘, a unit after a number", "Noto Serif CJK SC", 12, u"创建一个新归档：341秒",
             u"创建一个新归档：341秘",
             {QStringLiteral("创建"), QStringLiteral("一个"), QStringLiteral("个新"), QStringLiteral("归档")}},
            {"种 read right after a number", "WenQuanYi Zen Hei", 13, u"资源数据：2661种", u"资源数据：2661种",
             {QStringLiteral("资源"), QStringLiteral("源数"), QStringLiteral("数据")}},
            // Drawn small and not as the widgets draw it here: the right
            // one's drawing lies about as far as the line's others', three
            // quarters of the read one's.
            {"围 read 团", "Noto Serif CJK SC", 13, u"仅限于分支：范围", u"仅限于分支：范团",
             {QStringLiteral("仅限"), QStringLiteral("限于"), QStringLiteral("分支"), QStringLiteral("范围")}},
            {"件 read 性, a serif face", "Noto Serif CJK SC", 11, u"下载源码包文件", u"下载源码包文性",
             {QStringLiteral("下载"), QStringLiteral("源码"), QStringLiteral("码包"), QStringLiteral("文件")}},
            {"件 read 性, a sans face", "WenQuanYi Zen Hei", 11, u"下载源码包文件", u"下载源码包文性",
             {QStringLiteral("下载"), QStringLiteral("源码"), QStringLiteral("码包"), QStringLiteral("文件")}},
            // Read right, though the list holds no word of the two: the
            // look-alike it proposes is drawn farther.
            {"a label of two read right", "Noto Sans CJK SC", 13, u"浏览", u"浏览", {QStringLiteral("训览")}},
        };
        for (const Case& c : cases) {
            for (bool dark : {false, true}) {
                QTest::newRow(QByteArray(c.name).append(dark ? ", dark" : ", light").constData())
                    << QString::fromLatin1(c.family) << c.px << dark << QString::fromUtf16(c.drawn)
                    << QString::fromUtf16(c.read) << c.words;
            }
        }
    }
    void ideographsAsWidgetsDrawThem()
    {
        QFETCH(QString, family);
        QFETCH(int, px);
        QFETCH(bool, dark);
        QFETCH(QString, drawn);
        QFETCH(QString, read);
        QFETCH(QStringList, words);
        if (!installed(family))
            QSKIP("face not installed");
        const Painted line = paint(drawn, family, px, {false, true, dark});
        QVERIFY(line.box.width() > px);
        // The columns of the ideographs alone, as the model's symbols give
        // them.
        std::vector<std::pair<double, double>> spans;
        for (int i = 0; i < drawn.size(); ++i) {
            if (containsIdeographs(QString(drawn.at(i))))
                spans.push_back(line.spans[size_t(i)]);
        }
        QString text = read;
        checkIdeographs(line.image, line.box, spans, pairsOf(words), true, &text);
        QCOMPARE(text, drawn);
    }
};

TESSARY_TEST_MAIN(TestOcrGlyphCheck)
#include "tst_ocrglyphcheck.moc"
