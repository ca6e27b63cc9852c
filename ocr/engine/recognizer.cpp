#include "ocr/engine/recognizer.h"

#include "ocr/engine/glyphcheck.h"
#include "ocr/engine/textcells.h"
#include "ocr/engine/textfix.h"

#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <array>
#include <atomic>
#include <climits>
#include <cmath>
#include <map>
#include <numeric>
#include <optional>
#include <thread>

namespace tessary::ocrengine {

namespace {

// A reading at or above this confidence is kept without asking the other
// model.
constexpr int kSureConfidence = 80;
// An English reading at or above this confidence of a line without the
// dense columns of Chinese is kept too.
constexpr int kFairConfidence = 60;
// A reading of a few glyphs below this confidence is more often wrong
// than right.
constexpr int kEvenConfidence = 50;
// An ideograph the Chinese model is less sure of than this is wrong about
// as often as right; above it, hardly ever.
constexpr float kSureIdeograph = 95;
// How much surer, on average, a third view of a small line must be of its
// ideographs to take them: where it is only a little surer it is as often
// wrong as the readings before it.
constexpr float kThirdViewSurer = 5;

bool isCurlyQuote(QChar c)
{
    return c.unicode() >= 0x2018 && c.unicode() <= 0x201D;
}

// Whether two readings hold the same Latin letters and digits, in the same
// order: where the Chinese one has ideographs, the English one has marks
// alone ("1092 #)" and "1092 秒"), its reading of glyphs it does not know.
bool sameLatin(const QString& a, const QString& b)
{
    const auto latin = [](const QString& t) {
        QString out;
        for (QChar c : t) {
            if (c.unicode() < 0x80 && c.isLetterOrNumber())
                out += c;
        }
        return out;
    };
    const QString l = latin(a);
    return !l.isEmpty() && l == latin(b);
}

// Whether a reading holds a word of marks alone ("2557 #"): English, sure of
// the digits beside it, reads a glyph it does not know as one. Not a percent
// sign alone: its two rings and bar cross three strokes each way, as an
// ideograph's do, and the Chinese model reads it as one ("1198 %" as
// "1198号"), where English reads it right.
bool loneMark(const QString& text)
{
    const QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return std::any_of(words.begin(), words.end(), [](const QString& w) {
        return w != QLatin1String("%") &&
               std::all_of(w.begin(), w.end(), [](QChar c) { return c.unicode() < 0x80 && !c.isLetterOrNumber(); });
    });
}

// Whether English read a word of capitals (capitalsWord) on a line
// ("fflush ER", "HUT", "fork EM:", "247 Rb").
bool capitalsAlone(const QString& text)
{
    const QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return std::any_of(words.begin(), words.end(), capitalsWord);
}

struct Reading {
    QString text;
    int confidence = -1;
    // The model's confidence in each ideograph of `text`, in order, and
    // the columns of the line's box each one spans; empty when the text's
    // ideographs are not those of the model's symbols.
    std::vector<float> sure;
    std::vector<std::pair<double, double>> spans;
};

// What the shapes of a line's stem glyphs told: `footedRow` in, that a line
// beside it in the same row showed the footed "l" of its face; out, whether
// this one showed it (`footed`) and whether a barred stem read as "l" was
// left as read for want of it (`pending`).
struct Stems {
    bool footedRow = false;
    bool footed = false;
    bool pending = false;
};

// A glyph dropped from a text that keeps its places until it is taken out.
constexpr QChar kDropped(0xFFFF);

float leastSure(const Reading& r)
{
    return r.sure.empty() ? 100 : *std::min_element(r.sure.begin(), r.sure.end());
}

// The Chinese model at times reads the left edge of a line's first
// ideograph, small text scaled up, as an ideograph of its own before it
// ("人允许保存" for "允许保存", "和忽略大小写", "了畸形的归档"), and sure of
// it: that symbol's box ends within the first six tenths of the line's
// height, where no ideograph's square does, and the next ideograph's box
// begins within a tenth of the height of its end, where a real narrow
// first glyph ("小") stands its blank apart. Such a first ideograph is
// dropped.
void dropPhantomAtStart(int height, Reading* r)
{
    QString& t = r->text;
    if (r->spans.size() < 3 || t.size() < 2 || !containsIdeographs(QString(t.at(0))) ||
        !containsIdeographs(QString(t.at(1))))
        return;
    const long ideographs = std::count_if(t.begin(), t.end(), [](QChar c) { return containsIdeographs(QString(c)); });
    if (size_t(ideographs) != r->spans.size())
        return;
    const auto& first = r->spans[0];
    const auto& next = r->spans[1];
    if (first.second * 10 > height * 6 || (next.first - first.second) * 10 > height)
        return;
    t.remove(0, 1);
    r->spans.erase(r->spans.begin());
    if (r->sure.size() == size_t(ideographs))
        r->sure.erase(r->sure.begin());
}

// A line's box prepared again at the scale `at`, as for its first reading.
Gray preparedAgain(const Gray& cleaned, const Box& box, double at)
{
    Gray again = prepareLineAt(cleaned, box, at);
    levelPaleInk(&again);
    closeGaps(&again);
    strengthenUnderscores(&again);
    return again;
}

// Of two readings of a line at different scales, the surer one, with the
// ideographs the other was surer of.
Reading surerOfTwo(const Reading& a, const Reading& b)
{
    Reading best = b.confidence > a.confidence ? b : a;
    const Reading& other = b.confidence > a.confidence ? a : b;
    SureText merged = surerIdeographs({best.text, best.sure}, {other.text, other.sure}, 0);
    best.text = merged.text;
    best.sure = merged.confidence;
    return best;
}

}  // namespace

struct Recognizer::Worker {
    // Each model alone: together, Tesseract reads many a Chinese word as
    // English noise. The Chinese one knows Latin letters and digits too.
    std::unique_ptr<tesseract::TessBaseAPI> chinese;  // chi_sim
    std::unique_ptr<tesseract::TessBaseAPI> english;  // eng

    static std::unique_ptr<tesseract::TessBaseAPI> load(const QByteArray& dir, const char* langs)
    {
        auto api = std::make_unique<tesseract::TessBaseAPI>();
        if (api->Init(dir.constData(), langs, tesseract::OEM_LSTM_ONLY) != 0)
            return nullptr;
        api->SetPageSegMode(tesseract::PSM_SINGLE_LINE);
        // Lines come dark on white already.
        api->SetVariable("tessedit_do_invert", "0");
        // Its line statistics are debugging output, not answers.
        api->SetVariable("debug_file", "/dev/null");
        return api;
    }

    // Gives `api` the line to read, scaled by `scale` from the screen's
    // 96 dpi.
    static void setLine(tesseract::TessBaseAPI* api, const Gray& line, double scale)
    {
        api->SetImage(line.pixels.data(), line.width, line.height, 1, line.width);
        api->SetSourceResolution(int(std::lround(96 * scale)));
    }

    // The text (simplified) and mean confidence `api` reads in that
    // rectangle of the line it was given; -1 where it reads nothing.
    static std::pair<QString, int> readRectangle(tesseract::TessBaseAPI* api, int x, int y, int width, int height)
    {
        api->SetRectangle(x, y, width, height);
        if (api->Recognize(nullptr) != 0)
            return {QString(), -1};
        std::unique_ptr<char[]> utf8(api->GetUTF8Text());
        const QString text = utf8 ? QString::fromUtf8(utf8.get()).simplified() : QString();
        return {text, text.isEmpty() ? -1 : api->MeanTextConf()};
    }

    // `latinLine` is the picture of the same line that `latin` reads Latin
    // runs on; `noIdeographs` tells that the picture showed none;
    // `greyLine`, the same line in grey where `line` is black and white,
    // on which the widths of its marks are measured where `line` tells
    // none.
    static Reading readWith(tesseract::TessBaseAPI* api, const Gray& line, double scale,
                            tesseract::TessBaseAPI* latin = nullptr, const Gray* latinLine = nullptr,
                            bool noIdeographs = false, Stems* stems = nullptr, bool english = false,
                            const Box* box = nullptr, const Gray* greyLine = nullptr)
    {
        Reading r;
        if (!api)
            return r;
        setLine(api, line, scale);
        const auto recognise = [&] {
            std::unique_ptr<char[]> utf8(api->Recognize(nullptr) == 0 ? api->GetUTF8Text() : nullptr);
            return utf8 ? QString::fromUtf8(utf8.get()).simplified() : QString();
        };
        QString raw = recognise();
        // The line's own layout analysis at times finds no text line in a
        // picture that holds one (a short label with an ellipsis on a
        // button): the picture is then read as the one line it is.
        if (raw.isEmpty()) {
            api->SetPageSegMode(tesseract::PSM_RAW_LINE);
            raw = recognise();
            api->SetPageSegMode(tesseract::PSM_SINGLE_LINE);
        }
        if (!latin && !containsCjk(raw) && api->GetInitLanguagesAsString() == std::string("eng")) {
            lettersOfStems(api, line, &raw, stems);
            casesBySize(api, line, &raw);
        }
        if (english)
            putLostSpaces(api, line, &raw);
        {
            const MiddleDots dots = containsIdeographs(raw) ? middleDots(api, line) : MiddleDots{};
            const std::vector<int> widths = containsIdeographs(raw) ? marksOf(api, line, greyLine) : std::vector<int>{};
            if (containsCjk(raw))
                spaceByGaps(api, &raw);
            semicolonsAsColons(line, &raw);
            if (latin && containsCjk(raw)) {
                // The Chinese model's own Latin takes the footed "l" for
                // "L", or for "t" and "L" on its one stem ("shaLLow",
                // "UsefutL"): where the English model's reading of a run is
                // not kept, the stems' shapes tell those, and only those (a
                // barred stem needs the whole line's Latin to be told). And
                // it reads a small "z", "s" or "x" as the capital, as the
                // English model does: their heights tell (casesBySize).
                QString footed = raw, cased = raw;
                lettersOfStems(api, line, &footed, nullptr, true);
                casesBySize(api, line, &cased, true);
                for (int c = 0; c < raw.size() && footed.size() == raw.size(); ++c) {
                    if (cased.at(c) != raw.at(c) && footed.at(c) == raw.at(c))
                        footed[c] = cased.at(c);
                }
                rereadLatinRuns(api, latin, latinLine ? *latinLine : line, scale,
                                noIdeographs || strayIdeographs(raw), &raw, stems, footed);
                raw.remove(kDropped);
            }
            if (!english && containsIdeographs(raw) && !noIdeographs)
                quotesOfStretches(api, line, &raw);
            r.text = joinCjk(raw);
            putMarkWidths(containsIdeographs(raw) ? withBracketsAtEnds(r.text, widths, bracketsAtEnds(greyLine ? *greyLine : line))
                                                  : widths,
                          &r.text);
            if (!dots.dots.empty() || !dots.dropped.empty())
                putMiddleDots(dots, &r.text);
            r.confidence = r.text.isEmpty() ? -1 : api->MeanTextConf();
            if (containsIdeographs(r.text) && box)
                r.sure = ideographConfidences(api, r.text, *box, scale, &r.spans);
        }
        api->Clear();
        return r;
    }

    // The last ideograph of a Chinese line, after Latin text and before
    // nothing but a Latin letter or digit, whose symbol spans less than
    // three fifths of the line's height: no ideograph's square but a Latin
    // glyph the Chinese model took for one (an editor's status bar's
    // "UTF-8 C" read as "UTF-8人" or "UTF-8人C"). The English model reads
    // the line's ink from the glyph before it to the end, and where it
    // reads that glyph and one letter or digit after it, and is not
    // unsure of them, that letter stands for the ideograph and what
    // followed it, after a space where a blank a quarter of the line's
    // height wide or more stands before it.
    static void latinAtEnd(tesseract::TessBaseAPI* english, const Gray& line, const Box& box, double scale,
                           Reading* r)
    {
        QString& t = r->text;
        int last = -1;
        size_t count = 0;
        for (int i = 0; i < t.size(); ++i) {
            if (containsIdeographs(QString(t.at(i)))) {
                last = i;
                ++count;
            }
        }
        if (!english || last < 1 || count != r->spans.size())
            return;
        const auto latinSymbol = [](QChar c) { return c.unicode() < 0x80 && c.isLetterOrNumber(); };
        const QString after = t.mid(last + 1).trimmed();
        if (after.size() > 1 || (after.size() == 1 && !latinSymbol(after.front())))
            return;
        int before = last - 1;
        while (before >= 0 && t.at(before) == QLatin1Char(' '))
            --before;
        if (before < 0 || !latinSymbol(t.at(before)))
            return;
        const std::pair<double, double>& span = r->spans.back();
        if ((span.second - span.first) * 5 >= box.height() * 3)
            return;
        const auto blankColumn = [&](int x) {
            for (int y = 0; y < line.height; ++y) {
                if (line.at(x, y) < 128)
                    return false;
            }
            return true;
        };
        // The glyph's ink, and the glyph before it.
        int x0 = std::clamp(int(std::lround(pictureColumn(box, scale, span.first))), 0, line.width - 1);
        while (x0 > 0 && !blankColumn(x0 - 1))
            --x0;
        while (x0 < line.width && blankColumn(x0))
            ++x0;
        int x1 = line.width - 1;
        while (x1 > x0 && blankColumn(x1))
            --x1;
        int prevEnd = x0 - 1;
        while (prevEnd >= 0 && blankColumn(prevEnd))
            --prevEnd;
        int prevStart = prevEnd;
        while (prevStart > 0 && !blankColumn(prevStart - 1))
            --prevStart;
        if (x0 >= x1 || prevEnd < 0)
            return;
        const QChar prev = t.at(before);
        const int pad = int(std::lround(2 * scale));
        setLine(english, line, scale);
        const int l = std::max(0, prevStart - pad);
        const auto [text, read] = readRectangle(english, l, 0, std::min(line.width, x1 + pad + 1) - l, line.height);
        english->Clear();
        const QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        const QString again = words.size() == 2 && words.front().endsWith(prev) ? words.back() : QString();
        const int confidence = again.isEmpty() ? -1 : read;
        if (again.size() != 1 || !latinSymbol(again.front()) || confidence < kEvenConfidence)
            return;
        const bool spaced = (x0 - prevEnd - 1) * 4 >= box.height() * scale;
        t = t.left(before + 1) + (spaced ? QStringLiteral(" ") : QString()) + again;
    }

    // A short option amid Chinese ("-f读取", "或-f选项", "-T, --no-target")
    // that the Chinese model read as one ideograph ("二", "飞", "荆"), or
    // whose letter it took into the ideograph after it ("-读"): where
    // an ideograph's symbol is centred on the ink of a hyphen and the glyph
    // after it (shortOptions, on `shapes`), the English model reads that
    // ink, and where it reads one letter or digit (after the hyphen, which
    // it may drop, and before the comma, which the ideograph took in too),
    // not unsure of them, they stand for the ideograph; a space after the
    // comma, which the ideograph took in as well. (In the second case, the
    // option stands between the ideograph's middle and the one's before,
    // and its reading takes the hyphen's place.)
    static void optionsReadAsIdeographs(tesseract::TessBaseAPI* english, const Gray& shapes, const Gray& line,
                                        const Box& box, double scale, Reading* r)
    {
        if (!english)
            return;
        const std::vector<std::pair<int, int>> options = shortOptions(shapes);
        if (options.empty())
            return;
        QString& t = r->text;
        std::vector<int> at;
        for (int i = 0; i < t.size(); ++i) {
            if (containsIdeographs(QString(t.at(i))))
                at.push_back(i);
        }
        if (at.size() != r->spans.size())
            return;
        static const QRegularExpression option(QStringLiteral("^-?[A-Za-z0-9],?$"));
        bool imageSet = false;
        const auto readOption = [&](const std::pair<int, int>& o) {
            if (!imageSet) {
                setLine(english, line, scale);
                imageSet = true;
            }
            const int pad = int(std::lround(2 * scale));
            const int l = std::max(0, o.first - pad);
            auto [again, confidence] = readRectangle(english, l, 0, std::min(line.width, o.second + pad + 1) - l, line.height);
            if (confidence < kEvenConfidence || !option.match(again).hasMatch())
                return QString();
            // The English model drops a hyphen that the picture shows.
            if (!again.startsWith(QLatin1Char('-')))
                again.prepend(QLatin1Char('-'));
            return again;
        };
        const auto hyphen = [&](int j) { return j >= 0 && j < t.size() && t.at(j) == QLatin1Char('-'); };
        // Right to left, so the places before stay.
        for (size_t k = at.size(); k-- > 0;) {
            const double centre = pictureColumn(box, scale, (r->spans[k].first + r->spans[k].second) / 2);
            const auto o = std::find_if(options.begin(), options.end(),
                                        [&](const auto& p) { return centre >= p.first && centre <= p.second; });
            // Not beside a single hyphen read already: the symbol's box
            // drifted onto the option after it ("教程-R"). (Two are the
            // long option after it: "十 --force" for "-f, --force".)
            const auto hyphenAt = [&](int i, int step) {
                while (i >= 0 && i < t.size() && t.at(i).isSpace())
                    i += step;
                return hyphen(i) && !hyphen(i + step);
            };
            if (o == options.end() || hyphenAt(at[k] + 1, 1) || hyphenAt(at[k] - 1, -1)) {
                // The option's hyphen read right before the ideograph, its
                // letter taken into the ideograph ("-读" for "-f读"): an
                // option between this ideograph's middle and the one's
                // before.
                if (!hyphen(at[k] - 1) || hyphen(at[k] - 2))
                    continue;
                const double before = k > 0 ? pictureColumn(box, scale, (r->spans[k - 1].first + r->spans[k - 1].second) / 2) : -1;
                const auto left = std::find_if(options.begin(), options.end(),
                                               [&](const auto& p) { return p.first > before && p.second < centre; });
                const QString again = left == options.end() ? QString() : readOption(*left);
                if (!again.isEmpty() && !again.endsWith(QLatin1Char(',')))
                    t.replace(at[k] - 1, 1, again);
                continue;
            }
            QString again = readOption(*o);
            if (again.isEmpty())
                continue;
            const QChar next = at[k] + 1 < t.size() ? t.at(at[k] + 1) : QChar();
            // The comma read after the ideograph as well.
            if (next == QLatin1Char(',') || next == QChar(0xFF0C))
                again.chop(again.endsWith(QLatin1Char(',')) ? 1 : 0);
            else if (again.endsWith(QLatin1Char(',')) && !next.isNull() && !next.isSpace())
                again += QLatin1Char(' ');
            t.replace(at[k], 1, again);
            r->spans.erase(r->spans.begin() + long(k));
            if (r->sure.size() == at.size())
                r->sure.erase(r->sure.begin() + long(k));
        }
        if (imageSet)
            english->Clear();
    }

    // A rule of asterisks (a code comment's banner "/*****", "*****/"): the
    // models read its small stars as letters or ideographs ("KEEEKEEEK"),
    // the picture tells how many there are. The few glyphs before and after
    // it, a cell's width or two ("/", "#"), are read alone by the English
    // model; a line with more text beside the stars is left as read.
    static void starRuleText(tesseract::TessBaseAPI* english, const Gray& line, double scale, QString* text)
    {
        const StarRule rule = starRule(line);
        const QString stars(rule.count, QLatin1Char('*'));
        if (!english || rule.count == 0 || text->contains(stars))
            return;
        std::vector<bool> inked(size_t(line.width), false);
        for (int y = 0; y < line.height; ++y) {
            for (int x = 0; x < line.width; ++x)
                inked[size_t(x)] = inked[size_t(x)] || line.at(x, y) < 128;
        }
        const int margin = int(std::lround((rule.pitch - rule.starWidth) / 2));
        const auto piece = [&](int from, int to, int* first, int* last) {
            *first = to + 1;
            *last = from - 1;
            for (int x = from; x <= to; ++x) {
                if (inked[size_t(x)]) {
                    *first = std::min(*first, x);
                    *last = x;
                }
            }
            return *first <= *last;
        };
        const std::vector<std::array<int, 4>> runs = inkRuns(line);
        const auto read = [&](int x0, int x1, QString* out) {
            if (double(x1 - x0 + 1) > 2.5 * rule.pitch)
                return false;
            // Slashes ("/*****", "*****/"), which the model, given one
            // glyph alone, takes for a letter.
            QString marks;
            for (const auto& r : runs) {
                if (r[0] >= x0 && r[1] <= x1)
                    marks += slashShape(line, r) ? QLatin1Char('/') : QLatin1Char('?');
            }
            if (!marks.isEmpty() && !marks.contains(QLatin1Char('?'))) {
                *out = marks;
                return true;
            }
            const int pad = margin + int(std::lround(2 * scale));
            const int l = std::max(0, x0 - pad), r = std::min(line.width, x1 + pad + 1);
            setLine(english, line, scale);
            *out = readRectangle(english, l, 0, r - l, line.height).first.remove(QLatin1Char(' '));
            english->Clear();
            return !out->isEmpty() && !containsIdeographs(*out);
        };
        // The blank cells between a piece and the stars.
        const auto spaces = [&](int gap) {
            return QString(std::max(0, int(std::lround(double(gap - margin) / rule.pitch))), QLatin1Char(' '));
        };
        QString before, after;
        int b0 = 0, b1 = 0, a0 = 0, a1 = 0;
        if (piece(0, rule.x0 - 1, &b0, &b1)) {
            if (!read(b0, b1, &before))
                return;
            before += spaces(rule.x0 - b1 - 1);
        }
        if (piece(rule.x1 + 1, line.width - 1, &a0, &a1)) {
            if (!read(a0, a1, &after))
                return;
            after.prepend(spaces(a0 - rule.x1 - 1));
        }
        *text = before + stars + after;
    }

    // Short Latin text in quotes amid Chinese ("包含 '?', '*' 或 '['"): the
    // Chinese model drops the quotes, and the English one reads such a
    // stretch of marks alone no better. Each stretch of the picture between
    // two ideographs that holds raised marks and no ideograph has its marks
    // put back among what the Chinese model read between those ideographs
    // (quotesFromPicture). The ideographs read on each side must stand on
    // the ink that bounds the stretch.
    static void quotesOfStretches(tesseract::TessBaseAPI* api, const Gray& line, QString* text)
    {
        const std::vector<LatinStretch> stretches = quotedStretches(line);
        if (stretches.empty())
            return;
        int unusedTop = 0, unusedBottom = 0;
        std::vector<Symbol> ideographs = symbolsOf(api, &unusedTop, &unusedBottom);
        ideographs.erase(std::remove_if(ideographs.begin(), ideographs.end(),
                                        [](const Symbol& s) { return !containsIdeographs(s.text); }),
                         ideographs.end());
        // The ideographs' places in the text, which holds them in the
        // symbols' order whatever the Latin runs became.
        std::vector<int> at;
        for (int i = 0; i < text->size(); ++i) {
            if (containsIdeographs(QString(text->at(i))))
                at.push_back(i);
        }
        if (at.size() != ideographs.size() || ideographs.empty())
            return;
        const int none = int(ideographs.size());
        const auto stands = [&](int k, const std::pair<int, int>& ink) {
            if (k < 0 || k == none || ink.first < 0)
                return (k < 0 || k == none) && ink.first < 0;
            const Symbol& s = ideographs[size_t(k)];
            return s.l <= ink.second && s.r >= ink.first;
        };
        QString out = *text;
        // Right to left, so the places before stay.
        for (auto s = stretches.rbegin(); s != stretches.rend(); ++s) {
            int before = -1, after = none;
            for (int k = 0; k < none; ++k) {
                const int centre2 = ideographs[size_t(k)].l + ideographs[size_t(k)].r;
                if (centre2 < 2 * s->left)
                    before = k;
                else if (centre2 > 2 * s->right && after == none)
                    after = k;
            }
            // The model's box of an ideograph beside Latin text is at times
            // squeezed or shifted off its ink, so the one read beside the
            // stretch is taken for it: the stretch holds no ideograph, nor
            // does what was read of it.
            const auto between = [&](int k) {
                return QStringView(out).mid(at[size_t(k)] + 1, at[size_t(k + 1)] - at[size_t(k)] - 1).trimmed().isEmpty();
            };
            // Only for a stretch of paired marks: a lone one is as often a
            // part of a glyph ("%" of a small monospace face).
            const bool paired = std::count_if(s->ink.begin(), s->ink.end(), [](const InkMark& m) { return m.mark != 0; }) >= 2;
            std::pair<int, int> leftInk = s->leftIdeograph, rightInk = s->rightIdeograph;
            while (paired && leftInk.first >= 0 && before >= 0 && before + 1 < after && between(before)) {
                ++before;
                leftInk.second = s->right;
            }
            while (paired && rightInk.first >= 0 && after < none && after - 1 > before && between(after - 1)) {
                --after;
                rightInk.first = s->left;
            }
            if (!stands(before, leftInk) || !stands(after, rightInk))
                continue;
            const int from = before < 0 ? 0 : at[size_t(before)] + (out.at(at[size_t(before)]).isHighSurrogate() ? 2 : 1);
            const int to = after == none ? int(out.size()) : at[size_t(after)];
            const QString marked = quotesFromPicture(out.mid(from, to - from), s->ink);
            if (!marked.isNull())
                out = out.left(from) + marked + out.mid(to);
        }
        *text = out;
    }

    // The confidence of each ideograph of `text` as the model's symbols
    // give them, in order, and the columns of `box` (the line's, read in
    // its picture at `scale`) each spans; empty when the two hold
    // different ideographs.
    static std::vector<float> ideographConfidences(tesseract::TessBaseAPI* api, const QString& text, const Box& box,
                                                   double scale, std::vector<std::pair<double, double>>* spans)
    {
        std::vector<QString> symbols;
        std::vector<float> sure;
        spans->clear();
        std::unique_ptr<tesseract::ResultIterator> it(api->GetIterator());
        if (!it)
            return sure;
        do {
            std::unique_ptr<char[]> c(it->GetUTF8Text(tesseract::RIL_SYMBOL));
            const QString sym = c ? QString::fromUtf8(c.get()) : QString();
            int l = 0, t = 0, r = 0, b = 0;
            if (containsIdeographs(sym) && it->BoundingBox(tesseract::RIL_SYMBOL, &l, &t, &r, &b)) {
                symbols.push_back(sym);
                sure.push_back(it->Confidence(tesseract::RIL_SYMBOL));
                spans->emplace_back(boxColumn(box, scale, l), boxColumn(box, scale, r));
            }
        } while (it->Next(tesseract::RIL_SYMBOL));
        size_t k = 0;
        for (QChar c : text) {
            if (!containsIdeographs(QString(c)))
                continue;
            if (k >= symbols.size() || symbols[k] != QString(c)) {
                spans->clear();
                return {};
            }
            ++k;
        }
        if (k != symbols.size()) {
            spans->clear();
            return {};
        }
        return sure;
    }

    // The columns `x0` to `x1` of a line's picture, with `margin` blank
    // columns to each side.
    static Gray columnsOf(const Gray& picture, int x0, int x1, int margin)
    {
        Gray out;
        out.width = x1 - x0 + 1 + 2 * margin;
        out.height = picture.height;
        out.pixels.assign(size_t(out.width) * size_t(out.height), 255);
        for (int y = 0; y < picture.height; ++y)
            std::copy_n(picture.pixels.data() + size_t(y) * size_t(picture.width) + size_t(x0), size_t(x1 - x0 + 1),
                        out.pixels.data() + size_t(y) * size_t(out.width) + size_t(margin));
        return out;
    }

    // Each stretch of `best`'s ideographs short of sure, with a sure one
    // to each side, is read again in `picture` (the line's box prepared at
    // `at`), and the ideographs of that reading taken where it is surer,
    // by more than `surer` on average.
    static void rereadUnsure(tesseract::TessBaseAPI* api, const Gray& picture, const Box& box, double at,
                             Reading* best, float surer = 0)
    {
        const size_t n = best->sure.size();
        std::vector<int> places;
        for (int p = 0; p < int(best->text.size()); ++p) {
            if (containsIdeographs(QString(best->text[p])))
                places.push_back(p);
        }
        if (n == 0 || best->spans.size() != n || places.size() != n)
            return;
        const int margin = int(pictureColumn(box, at, 0));
        size_t k = 0;
        while (k < n) {
            if (best->sure[k] >= kSureIdeograph) {
                ++k;
                continue;
            }
            size_t last = k;
            while (last + 1 < n && best->sure[last + 1] < kSureIdeograph)
                ++last;
            const size_t from = k > 0 ? k - 1 : k, to = std::min(n - 1, last + 1);
            // Room for the ink at the ends beyond the symbols' boxes.
            const double pad = box.height() / 4.0;
            const int x0 = std::max(0, int(std::floor(pictureColumn(box, at, best->spans[from].first - pad))));
            const int x1 =
                std::min(picture.width - 1, int(std::ceil(pictureColumn(box, at, best->spans[to].second + pad))));
            k = last + 1;
            if (x1 <= x0)
                continue;
            const Reading again = readWith(api, columnsOf(picture, x0, x1, margin), at, nullptr, nullptr, false,
                                           nullptr, false, &box);
            const int p0 = places[from], p1 = places[to] + 1;
            const SureText stretch{best->text.mid(p0, p1 - p0), std::vector<float>(best->sure.begin() + long(from),
                                                                                   best->sure.begin() + long(to) + 1)};
            const SureText merged = surerIdeographs(stretch, {again.text, again.sure}, surer);
            if (merged.text.size() != stretch.text.size() || merged.confidence.size() != stretch.confidence.size())
                continue;
            best->text.replace(p0, p1 - p0, merged.text);
            std::copy(merged.confidence.begin(), merged.confidence.end(), best->sure.begin() + long(from));
        }
    }

    // The Chinese model reads a Chinese font's colon as a semicolon; the
    // picture tells the two, before the clean-up spaces the colon by its
    // width.
    static void semicolonsAsColons(const Gray& line, QString* raw)
    {
        if (containsIdeographs(*raw) && (raw->contains(QLatin1Char(';')) || raw->contains(QChar(0xFF1B))))
            *raw = colonsFromPicture(*raw, colonDots(line));
    }

    struct Symbol {
        QString text;
        int l, t, r, b;
    };
    // The recognised symbols with their boxes, and the median top and
    // bottom of the ideographs among them (INT_MIN when fewer than two).
    static std::vector<Symbol> symbolsOf(tesseract::TessBaseAPI* api, int* top, int* bottom)
    {
        std::vector<Symbol> symbols;
        std::vector<int> tops, bottoms;
        *top = *bottom = INT_MIN;
        std::unique_ptr<tesseract::ResultIterator> it(api->GetIterator());
        if (!it)
            return symbols;
        do {
            std::unique_ptr<char[]> c(it->GetUTF8Text(tesseract::RIL_SYMBOL));
            Symbol sym{c ? QString::fromUtf8(c.get()) : QString(), 0, 0, 0, 0};
            if (sym.text.isEmpty() || !it->BoundingBox(tesseract::RIL_SYMBOL, &sym.l, &sym.t, &sym.r, &sym.b))
                continue;
            if (containsIdeographs(sym.text)) {
                tops.push_back(sym.t);
                bottoms.push_back(sym.b);
            }
            symbols.push_back(sym);
        } while (it->Next(tesseract::RIL_SYMBOL));
        if (tops.size() < 2)
            return symbols;
        *top = medianOf(tops);
        *bottom = medianOf(bottoms);
        return symbols;
    }

    // Each symbol's place in the text, which holds them in order with
    // spaces between words; false when one is not there.
    static bool symbolPlaces(const std::vector<Symbol>& symbols, const QString& text, std::vector<int>* at)
    {
        at->clear();
        int cursor = 0;
        for (const Symbol& sym : symbols) {
            while (cursor < text.size() && text.at(cursor) == QLatin1Char(' '))
                ++cursor;
            if (text.mid(cursor, sym.text.size()) != sym.text)
                return false;
            at->push_back(cursor);
            cursor += int(sym.text.size());
        }
        return true;
    }

    // A line's recognised symbols, their places in the text, its runs of
    // ink, the run most of which lies in each symbol's box (-1 for none)
    // and how many symbols took each run.
    struct SymbolInk {
        std::vector<Symbol> symbols;
        std::vector<int> at, runOf, takers;
        std::vector<std::array<int, 4>> runs;
    };
    static bool symbolInk(tesseract::TessBaseAPI* api, const Gray& line, const QString& text, SymbolInk* ink)
    {
        int unusedTop = 0, unusedBottom = 0;
        ink->symbols = symbolsOf(api, &unusedTop, &unusedBottom);
        if (!symbolPlaces(ink->symbols, text, &ink->at))
            return false;
        ink->runs = inkRuns(line);
        const auto& runs = ink->runs;
        ink->takers.assign(runs.size(), 0);
        ink->runOf.assign(ink->symbols.size(), -1);
        for (size_t k = 0; k < ink->symbols.size(); ++k) {
            const Symbol& sym = ink->symbols[k];
            int best = -1, bestOverlap = 0;
            for (size_t q = 0; q < runs.size(); ++q) {
                const int overlap = std::min(sym.r, runs[q][1]) - std::max(sym.l, runs[q][0]) + 1;
                if (overlap > bestOverlap) {
                    best = int(q);
                    bestOverlap = overlap;
                }
            }
            if (best < 0 || bestOverlap * 2 < runs[size_t(best)][1] - runs[size_t(best)][0] + 1)
                continue;
            ++ink->takers[size_t(best)];
            ink->runOf[k] = best;
        }
        return true;
    }

    // Letters whose small and capital forms differ by size alone ("z" and
    // "Z", "s" and "S", "x" and "X"): the English model reads the small one
    // as the capital, as in "-Z, --zero". (The round "c", "o" and the
    // pointed "v", "w" overshoot and are left alone.) Such a capital alone on its run of ink whose height is
    // nearer the line's x-height than its capitals' height is small; both
    // heights measured on the line's other letters alone on their runs,
    // and told apart by a sixth of the capitals' height or more; never one
    // beside another capital. (A small one is left as read: the runs of
    // letters that touch tell less.) On a line of ideographs, `ideographs`,
    // a height its few letters do not show is taken from the ideographs'
    // band (ideographBand): the Chinese faces draw their Latin's x-height
    // at three fifths of it (a tenth more or less), their capitals at
    // eight to nine tenths; so a short option amid Chinese is told too
    // ("-z, --zero", "-s使free": the run "-z, --zero" shows no capital).
    static void casesBySize(tesseract::TessBaseAPI* api, const Gray& line, QString* text, bool ideographs = false)
    {
        static const QString twins = QStringLiteral("SXZ");
        if (std::none_of(text->begin(), text->end(), [](QChar c) { return twins.contains(c); }))
            return;
        SymbolInk ink;
        if (!symbolInk(api, line, *text, &ink))
            return;
        static const QString small = QStringLiteral("acemnoru");
        static const QString tall = QStringLiteral("ABDEHKLMNRTUbdhk");
        std::vector<int> smalls, talls;
        const auto alone = [&](size_t k) {
            return ink.runOf[k] >= 0 && ink.takers[size_t(ink.runOf[k])] == 1 && ink.symbols[k].text.size() == 1;
        };
        const auto height = [&](size_t k) {
            const auto& r = ink.runs[size_t(ink.runOf[k])];
            return r[3] - r[2] + 1;
        };
        for (size_t k = 0; k < ink.symbols.size(); ++k) {
            if (!alone(k))
                continue;
            if (small.contains(ink.symbols[k].text.front()))
                smalls.push_back(height(k));
            else if (tall.contains(ink.symbols[k].text.front()))
                talls.push_back(height(k));
        }
        int band = 0;
        if (ideographs && (smalls.size() < 3 || talls.size() < 2)) {
            int top = 0, bottom = 0;
            if (!bandRuns(line, &top, &bottom).empty())
                band = bottom - top + 1;
        }
        const bool xMeasured = smalls.size() >= 3, capMeasured = talls.size() >= 2;
        if ((!xMeasured || !capMeasured) && band == 0)
            return;
        const int xHeight = xMeasured ? medianOf(smalls) : band * 3 / 5;
        const int capHeight = capMeasured ? medianOf(talls) : band * 9 / 10;
        if ((capHeight - xHeight) * 6 < capHeight)
            return;
        for (size_t k = 0; k < ink.symbols.size(); ++k) {
            if (!alone(k) || !twins.contains(ink.symbols[k].text.front()))
                continue;
            // Not amid capitals ("_VALUES_H"), whatever its run shows.
            const auto capital = [&](size_t j) {
                return j < ink.symbols.size() && ink.symbols[j].text.size() == 1 &&
                       ink.symbols[j].text.front().isUpper() && std::abs(ink.at[j] - ink.at[k]) == 1;
            };
            if ((k > 0 && capital(k - 1)) || capital(k + 1))
                continue;
            const QChar c = ink.symbols[k].text.front();
            const int h = height(k);
            // The band's measure is rough, and the runs of letters that
            // touch, or of a serif face's hairlines, go to the wrong
            // symbol at times: a letter before another of its word (the
            // capital that opens "Samba", "SpinBox") is told small by the
            // band alone only where it stands within a tenth of the
            // x-height its own line's small letters show; one before
            // none (an option's "-z," or "-s使") by the nearer height.
            if (!xMeasured || !capMeasured) {
                const int next = ink.at[k] + 1;
                if (next < text->size() && text->at(next).isLetter()) {
                    if (xMeasured && h * 10 <= xHeight * 11)
                        (*text)[ink.at[k]] = c.toLower();
                    continue;
                }
            }
            // Nearer by a quarter of the difference: "o" and "s" overshoot.
            const int margin = (capHeight - xHeight) / 4;
            if (std::abs(h - xHeight) + margin < std::abs(h - capHeight))
                (*text)[ink.at[k]] = c.toLower();
        }
    }

    static bool stemLetter(QChar c) { return c == QLatin1Char('l') || c == QLatin1Char('L') || c == QLatin1Char('1'); }

    // The English model reads the footed "l" of monospace faces as "L" or
    // "1", their "1" with a bar to both sides as "l" ("/dev/sdal"), and at
    // times one "l" as "lL": each "l", "L" and "1" it read, alone on its
    // run of ink, takes the letter the run's shape tells. The barred shape
    // is the "l" of some faces (their "1" has no bar): it is a "1" only in
    // a line that shows the footed "l" too, or where the reading took more
    // of its kind for "1"s than for anything else. `footedOnly` takes the
    // footed shape alone, and marks what it drops with kDropped, so the
    // text keeps its places.
    static void lettersOfStems(tesseract::TessBaseAPI* api, const Gray& line, QString* text, Stems* told,
                               bool footedOnly = false)
    {
        // A footed "l" read as "t" or "tL": a "t"'s bar across the stem
        // gives it no stem's shape, so only the shape of "l" takes it.
        const auto stemOrT = [](QChar c) { return stemLetter(c) || c == QLatin1Char('t'); };
        if (std::none_of(text->begin(), text->end(), stemLetter))
            return;
        SymbolInk ink;
        if (!symbolInk(api, line, *text, &ink))
            return;
        const std::vector<Symbol>& symbols = ink.symbols;
        const std::vector<int>& at = ink.at, &runOf = ink.runOf, &takers = ink.takers;
        const std::vector<std::array<int, 4>>& runs = ink.runs;
        struct Stem {
            size_t symbol;
            int run;
            char shape;
        };
        std::vector<Stem> stems;
        for (size_t k = 0; k < symbols.size(); ++k) {
            const Symbol& sym = symbols[k];
            const int best = runOf[k];
            if (best < 0 || sym.text.size() != 1 || !stemOrT(sym.text.front()))
                continue;
            const char shape = stemShape(line, runs[size_t(best)]);
            if (stemLetter(sym.text.front()) || shape == 'l')
                stems.push_back({k, best, shape});
        }
        bool footed = false;
        int barredOnes = 0, barredOthers = 0;
        for (const Stem& s : stems) {
            footed = footed || (s.shape == 'l' && takers[size_t(s.run)] == 1);
            if (s.shape == 'B' && takers[size_t(s.run)] == 1)
                ++(symbols[s.symbol].text.front() == QLatin1Char('1') ? barredOnes : barredOthers);
        }
        footed = footed || (told && told->footedRow);
        if (told)
            told->footed = told->footed || footed;
        QString out = *text;
        std::vector<int> drop;
        for (size_t n = 0; n < stems.size(); ++n) {
            const Stem& s = stems[n];
            const QChar read = symbols[s.symbol].text.front();
            const int i = at[s.symbol];
            if (takers[size_t(s.run)] == 2 && s.shape == 'l' && n + 1 < stems.size() && stems[n + 1].run == s.run &&
                at[stems[n + 1].symbol] == i + 1) {
                // One footed "l" read as "lL", "Ll", "1l" or "tL": the
                // shape holds one stem, no room for two glyphs.
                out[i] = QLatin1Char('l');
                drop.push_back(i + 1);
                ++n;
                continue;
            }
            if (takers[size_t(s.run)] != 1 || (footedOnly && s.shape != 'l'))
                continue;
            if (s.shape == 'l' || s.shape == 'L')
                out[i] = QLatin1Char(s.shape);
            else if (s.shape == 'B' && read != QLatin1Char('1') && (footed || barredOnes > barredOthers))
                out[i] = QLatin1Char('1');
            else if (s.shape == 'B' && read != QLatin1Char('1') && told)
                told->pending = true;
        }
        dropStemsOnNeighbours(ink, stems, &drop);
        std::sort(drop.begin(), drop.end());
        drop.erase(std::unique(drop.begin(), drop.end()), drop.end());
        for (auto it = drop.rbegin(); it != drop.rend(); ++it) {
            if (footedOnly)
                out[*it] = kDropped;
            else
                out.remove(*it, 1);
        }
        *text = out;
    }

    // A stem symbol that holds no run of its own, whose box reaches no ink
    // but the run of the footed "l" beside it, alone there: the model read
    // that one glyph twice ("ls -1l"). Its places in the text go into
    // `drop`.
    template <typename Stems>
    static void dropStemsOnNeighbours(const SymbolInk& ink, const Stems& stems, std::vector<int>* drop)
    {
        for (const auto& s : stems) {
            if (s.shape != 'l' || ink.takers[size_t(s.run)] != 1)
                continue;
            for (const size_t k : {s.symbol - 1, s.symbol + 1}) {
                if (k >= ink.symbols.size() || ink.runOf[k] >= 0 || ink.symbols[k].text.size() != 1 ||
                    !stemLetter(ink.symbols[k].text.front()) || std::abs(ink.at[k] - ink.at[s.symbol]) != 1)
                    continue;
                const Symbol& sym = ink.symbols[k];
                bool onlyThere = true;
                for (size_t q = 0; q < ink.runs.size(); ++q) {
                    const bool overlaps = std::min(sym.r, ink.runs[q][1]) >= std::max(sym.l, ink.runs[q][0]);
                    onlyThere = onlyThere && (overlaps == (int(q) == s.run));
                }
                if (onlyThere)
                    drop->push_back(ink.at[k]);
            }
        }
    }

    // The top and bottom of the line's ideographs on the ink, which the
    // symbols' boxes overstate (by a descender's depth at times): the
    // median of runs about as wide as tall and most of the line's height.
    // False when fewer than three such runs show.
    static bool ideographBand(const std::vector<std::array<int, 4>>& runs, int* top, int* bottom)
    {
        int inkTop = INT_MAX, inkBottom = INT_MIN;
        for (const auto& r : runs) {
            inkTop = std::min(inkTop, r[2]);
            inkBottom = std::max(inkBottom, r[3]);
        }
        std::vector<int> tops, bottoms;
        for (const auto& [x0, x1, t, b] : runs) {
            const int w = x1 - x0 + 1, h = b - t + 1;
            if (w * 10 >= h * 7 && w * 10 <= h * 13 && h * 10 >= (inkBottom - inkTop + 1) * 6) {
                tops.push_back(t);
                bottoms.push_back(b);
            }
        }
        if (tops.size() < 3)
            return false;
        *top = medianOf(tops);
        *bottom = medianOf(bottoms);
        return true;
    }

    // Marks that Chinese text sets full width and Latin text (and many a
    // Chinese manual) half width, which the Chinese model reads alike:
    // "，" and ","; "：" and ":"; "；" and ";"; "（" and "("; "）" and ")".
    // Their index: the half-width ones first, then the full-width ones.
    static const QString& halfMarks()
    {
        static const QString marks = QStringLiteral(",:;()");
        return marks;
    }
    static const QString& fullMarks()
    {
        static const QString marks = QStringLiteral("\uFF0C\uFF1A\uFF1B\uFF08\uFF09");
        return marks;
    }
    static int markIndex(QChar c)
    {
        const int half = int(halfMarks().indexOf(c));
        return half >= 0 ? half : int(fullMarks().indexOf(c)) < 0 ? -1 : int(fullMarks().indexOf(c)) + 5;
    }
    // Whether the mark at `i` of `text` is one whose width is told: one
    // after an ideograph, a bracket wherever it stands, and a comma or
    // semicolon between Latin text and an ideograph (commaAfterLatin).
    static bool toldMark(const QString& text, int i)
    {
        if (markIndex(text.at(i)) < 0)
            return false;
        if (isBracketMark(text.at(i)))
            return true;
        int j = i - 1;
        while (j >= 0 && text.at(j) == QLatin1Char(' '))
            --j;
        if (j >= 0 && containsIdeographs(text.at(j)))
            return true;
        int k = i + 1;
        while (k < text.size() && text.at(k) == QLatin1Char(' '))
            ++k;
        return j >= 0 && k < text.size() && betweenLatinAndIdeograph(text.at(j), text.at(i), text.at(k));
    }
    // A comma or semicolon after a Latin letter or digit, before an
    // ideograph: Chinese text sets it full width after a Latin word too
    // ("上为1GB，在"), the model reads it half width.
    static bool betweenLatinAndIdeograph(QChar before, QChar mark, QChar after)
    {
        const int m = markIndex(mark) % 5;
        return (m == 0 || m == 2) && before.unicode() < 128 && before.isLetterOrNumber() &&
               containsIdeographs(QString(after));
    }
    // Whether the Latin letters the Chinese model read on a line stand an
    // even advance apart, as a monospace face's cells set them: there a
    // half-width mark and a space take as much room as a full-width mark.
    // Nothing where the line has too few letters to tell.
    static std::optional<bool> evenLatin(const std::vector<Symbol>& symbols)
    {
        std::vector<int> advances;
        const auto letter = [](const QString& t) { return t.size() == 1 && t.front().unicode() < 128 && t.front().isLetter(); };
        for (size_t k = 1; k < symbols.size(); ++k) {
            if (letter(symbols[k].text) && letter(symbols[k - 1].text))
                advances.push_back(symbols[k].l + symbols[k].r - symbols[k - 1].l - symbols[k - 1].r);
        }
        if (advances.size() < 4)
            return std::nullopt;
        const int advance = medianOf(advances);
        const auto even = std::count_if(advances.begin(), advances.end(),
                                        [&](int a) { return std::abs(a - advance) * 100 <= advance * 15; });
        return size_t(even) * 4 >= advances.size() * 3;
    }
    static bool isBracketMark(QChar c) { return markIndex(c) >= 0 && markIndex(c) % 5 >= 3; }

    // Whether a bracket after Latin text or a mark is half width on the
    // picture: 0 when it is, -1 when not told. A full-width bracket keeps
    // the blank of its square on its outer side, more than a third of the
    // ideographs' advance; a half-width one has its side bearing and at
    // most a proportional face's space there. (A terminal's space cell is
    // half an advance: there a bracket with a space is not told.)
    static int halfBracket(bool opening, int gapBefore, int gapAfter, int blank, int pitch)
    {
        const int outer = (opening ? gapBefore : gapAfter) - blank;
        return outer * 20 < pitch * 7 ? 0 : -1;
    }

    // The small ink of a line's marks beside its ideographs, with the
    // advance of the line's ideographs and the blank between two of them.
    struct MarkBlob {
        int x0, x1, t, b, room;  // room: the blank between its neighbours
        int before, after;  // the blank on each side
        bool bracket, used;
    };
    struct MarkInk {
        std::vector<MarkBlob> blobs;
        int em = 0, pitch = 0, blank = 0;
        // The nearest blob not used yet to a symbol's box, or null.
        MarkBlob* nearest(const Symbol& sym, bool bracket)
        {
            MarkBlob* found = nullptr;
            const int centre2 = sym.l + sym.r;
            for (MarkBlob& blob : blobs) {
                const int d = std::abs(blob.x0 + blob.x1 - centre2);
                if (!blob.used && blob.bracket == bracket && d <= em * 3 &&
                    (!found || d < std::abs(found->x0 + found->x1 - centre2)))
                    found = &blob;
            }
            return found;
        }
        // Whether a mark in this blob's room takes an ideograph's square.
        bool fullWidth(const MarkBlob& blob) const { return (blob.room - blank) * 10 >= pitch * 7; }
    };
    // The runs of a line's ink with its ideographs' band on them: cut at
    // mid-grey, or where that leaves too few ideographs whole, lighter,
    // then darker. Small text drawn dark on light, a serif face's above
    // all, has horizontal strokes of a pixel that antialiasing paints a
    // light grey: at mid-grey only the ideographs' upright strokes are ink,
    // each a run of its own. Drawn light on dark, its strokes spread and
    // neighbours touch at mid-grey.
    static std::vector<std::array<int, 4>> bandRuns(const Gray& line, int* top, int* bottom)
    {
        for (const int cut : {128, 192, 64}) {
            std::vector<std::array<int, 4>> runs = inkRuns(line, cut);
            if (ideographBand(runs, top, bottom))
                return runs;
        }
        return {};
    }
    static bool markInk(const Gray& line, MarkInk* ink)
    {
        int top = 0, bottom = 0;
        const std::vector<std::array<int, 4>> runs = bandRuns(line, &top, &bottom);
        if (runs.empty())
            return false;
        const int em = bottom - top + 1;
        if (em < 6)
            return false;
        std::vector<MarkBlob> blobs;
        for (size_t q = 1; q + 1 < runs.size(); ++q) {
            const auto& [x0, x1, t, b] = runs[q];
            const bool narrow = (x1 - x0 + 1) * 10 <= em * 3;
            const bool low = (t - top) * 10 >= em * 3 && (bottom - b) * 5 <= em;
            // A bracket: thin, and nearly as tall as the ideographs or more
            // (the Latin brackets of some Chinese faces are a tenth
            // shorter than their ideographs).
            const bool tall = (x1 - x0 + 1) * 10 <= em * 4 && (b - t + 1) * 10 >= em * 8;
            if ((narrow && low) || tall)
                blobs.push_back({x0, x1, t, b, runs[q + 1][0] - runs[q - 1][1] - 1, x0 - runs[q - 1][1] - 1,
                                 runs[q + 1][0] - x1 - 1, tall, false});
        }
        std::vector<int> pitches, blanks;
        const auto ideographWide = [&](const std::array<int, 4>& r) {
            const int w = r[1] - r[0] + 1;
            return w * 10 >= em * 7 && w * 10 <= em * 13;
        };
        for (size_t q = 0; q + 1 < runs.size(); ++q) {
            const int d = runs[q + 1][0] - runs[q][0];
            if (ideographWide(runs[q]) && ideographWide(runs[q + 1]) && d * 10 >= em * 8 && d * 10 <= em * 16) {
                pitches.push_back(d);
                blanks.push_back(runs[q + 1][0] - runs[q][1] - 1);
            }
        }
        if (pitches.size() < 2)
            return false;
        ink->blobs = std::move(blobs);
        ink->em = em;
        ink->pitch = medianOf(pitches);
        ink->blank = medianOf(blanks);
        return true;
    }

    // Whether each such mark, in reading order, is full width on the
    // screen: 1 full, 0 half, 2 half with a space after it (spacedAfter),
    // -1 not told. A full-width mark takes a whole
    // character's square, a half-width one half of it or less (a
    // terminal's narrow cell, a proportional face's narrow advance): the
    // blank between the glyphs either side of the mark, less the blank
    // between two ideographs, is about one advance of the line's ideographs
    // or about half. So told only after an ideograph: after a Latin word a
    // terminal's space takes as much room; there a bracket is told half
    // width by the blank on its outer side alone (halfBracket). The
    // recogniser's boxes lag behind the glyphs, so the mark is the nearest
    // small ink on the baseline (or the nearest tall thin ink). A comma or
    // semicolon after Latin text, before an ideograph, is told full width
    // the same way, but never half, and not in a monospace face's line.
    // `bracketsOnly`: the other marks are not told.
    static std::vector<int> markWidths(tesseract::TessBaseAPI* api, const Gray& line, bool bracketsOnly = false)
    {
        int unusedTop = 0, unusedBottom = 0;
        const std::vector<Symbol> symbols = symbolsOf(api, &unusedTop, &unusedBottom);
        MarkInk ink;
        if (!markInk(line, &ink))
            return {};
        const int pitch = ink.pitch, blank = ink.blank;
        const std::optional<bool> even = evenLatin(symbols);
        const bool monospace = even.value_or(true), proportional = !even.value_or(false);
        std::vector<int> wide;
        for (size_t k = 0; k < symbols.size(); ++k) {
            const Symbol& sym = symbols[k];
            if (sym.text.size() != 1 || markIndex(sym.text.front()) < 0)
                continue;
            const bool bracket = markIndex(sym.text.front()) % 5 >= 3;
            const bool afterIdeograph = k > 0 && containsIdeographs(symbols[k - 1].text);
            const bool afterLatin = !afterIdeograph && k > 0 && k + 1 < symbols.size() &&
                                    !symbols[k - 1].text.isEmpty() && !symbols[k + 1].text.isEmpty() &&
                                    betweenLatinAndIdeograph(symbols[k - 1].text.back(), sym.text.front(),
                                                             symbols[k + 1].text.front());
            if (!afterIdeograph && !bracket && !afterLatin)
                continue;
            if ((afterLatin && monospace) || (bracketsOnly && !bracket)) {
                wide.push_back(-1);
                continue;
            }
            int told = -1;
            if (MarkBlob* nearest = ink.nearest(sym, bracket)) {
                nearest->used = true;
                told = afterLatin ? (ink.fullWidth(*nearest) ? 1 : -1)
                       : !afterIdeograph ? halfBracket(markIndex(sym.text.front()) % 5 == 3, nearest->before,
                                                     nearest->after, blank, pitch)
                       : ink.fullWidth(*nearest) ? 1 : 0;
                if (told == 0 && afterIdeograph && proportional && spacedAfter(ink, *nearest, sym.text.front()))
                    told = 2;
            }
            wide.push_back(told);
        }
        return wide;
    }

    // markWidths on the picture the model read, or where that tells none
    // (its ideographs run together there, or fall apart), the brackets'
    // on the same line in grey: a bracket's tall stroke stands apart there,
    // where the small marks of text drawn light on dark, spread by their
    // grey edges, run into their neighbours.
    static std::vector<int> marksOf(tesseract::TessBaseAPI* api, const Gray& line, const Gray* greyLine)
    {
        std::vector<int> wide = markWidths(api, line);
        if (wide.empty() && greyLine)
            wide = markWidths(api, *greyLine, true);
        return wide;
    }

    // Whether a half-width comma or semicolon after an ideograph has a
    // space after it on the screen ("启动ftp时, ftp会"): the blank after
    // its ink is three tenths of the ideographs' height or more, where its
    // side bearing and the next letter's leave less in a proportional
    // face. The model reads such a mark full width, and the space after
    // it goes with the full-width mark's own blank.
    static bool spacedAfter(const MarkInk& ink, const MarkBlob& blob, QChar mark)
    {
        const int m = markIndex(mark) % 5;
        return (m == 0 || m == 2) && blob.after * 10 >= ink.em * 3;
    }

    // The widths markWidths told, with those of the brackets that open and
    // close `text` as the line's ends tell them (bracketsAtEnds): there the
    // nearest mark's ink markWidths finds is another's. `wide` as it was
    // where it no longer matches the text's marks.
    static std::vector<int> withBracketsAtEnds(const QString& text, std::vector<int> wide, const std::array<int, 2>& ends)
    {
        std::vector<int> at;
        for (int i = 0; i < text.size(); ++i) {
            if (toldMark(text, i))
                at.push_back(i);
        }
        if (at.empty() || (!wide.empty() && wide.size() != at.size()))
            return wide;
        wide.resize(at.size(), -1);
        const int first = at.front(), last = at.back();
        if (ends[0] >= 0 && first == 0 && markIndex(text.at(first)) % 5 == 3 && first + 1 < text.size() &&
            containsIdeographs(QString(text.at(first + 1))))
            wide.front() = ends[0];
        if (ends[1] >= 0 && last == text.size() - 1 && markIndex(text.at(last)) % 5 == 4 && last > 0 &&
            containsIdeographs(QString(text.at(last - 1))))
            wide.back() = ends[1];
        return wide;
    }

    // Sets the marks markWidths told to their width in the finished line,
    // and a bracket closing a told one that was not told itself to the
    // width of its opening; left alone when the line's marks no longer
    // match. A full-width mark carries its own blank: no space beside it.
    // 2 in `wide`: half width, with a space after it before Latin text.
    static void putMarkWidths(const std::vector<int>& wide, QString* text)
    {
        std::vector<int> at;
        for (int i = 0; i < text->size(); ++i) {
            if (toldMark(*text, i))
                at.push_back(i);
        }
        if (at.size() != wide.size())
            return;
        QString& t = *text;
        std::vector<int> set(size_t(t.size()), -1);
        const auto setWidth = [&](int i, int w) {
            const int m = markIndex(t.at(i)) % 5;
            t[i] = (w == 1 ? fullMarks() : halfMarks()).at(m);
            set[size_t(i)] = w;
        };
        for (size_t k = 0; k < at.size(); ++k) {
            if (wide[k] >= 0)
                setWidth(at[k], wide[k]);
        }
        for (int i = 0; i < t.size(); ++i) {
            if (set[size_t(i)] < 0 || markIndex(t.at(i)) % 5 != 3)
                continue;
            for (int j = i + 1; j < t.size(); ++j) {
                const int m = markIndex(t.at(j));
                if (m % 5 == 3)
                    break;
                if (m >= 0 && m % 5 == 4) {
                    if (set[size_t(j)] < 0)
                        setWidth(j, set[size_t(i)]);
                    break;
                }
            }
        }
        // And an opening bracket that was not told (at the line's start,
        // where no blank before it shows) to the width of its closing one.
        for (int j = 0; j < t.size(); ++j) {
            if (set[size_t(j)] < 0 || markIndex(t.at(j)) % 5 != 4)
                continue;
            for (int i = j - 1; i >= 0; --i) {
                const int m = markIndex(t.at(i));
                if (m >= 0 && m % 5 == 4)
                    break;
                if (m >= 0 && m % 5 == 3) {
                    if (set[size_t(i)] < 0)
                        setWidth(i, set[size_t(j)]);
                    break;
                }
            }
        }
        QString out;
        for (int i = 0; i < t.size(); ++i) {
            const bool full = set[size_t(i)] == 1;
            if (full && markIndex(t.at(i)) % 5 != 4) {
                // Spaces before it go, unless it opens after Latin text.
                while (!out.isEmpty() && out.back() == QLatin1Char(' ') && (markIndex(t.at(i)) % 5 != 3 ||
                       (out.size() >= 2 && isCjk(out.at(out.size() - 2)))))
                    out.chop(1);
            }
            out += t.at(i);
            if (set[size_t(i)] == 2 && i + 1 < t.size() && t.at(i + 1).unicode() < 128 &&
                (t.at(i + 1).isLetterOrNumber() || t.at(i + 1) == QLatin1Char('-')))
                out += QLatin1Char(' ');
            if (full && markIndex(t.at(i)) % 5 != 3) {
                while (i + 1 < t.size() && t.at(i + 1) == QLatin1Char(' '))
                    ++i;
            }
        }
        t = out;
    }

    // Marks that the models confuse with a middle dot, and the dot itself
    // (a colon too: the Chinese model reads the dot of an article's byline
    // "·阅读 5 分钟" as "："; a colon's two dots are no one dot's ink);
    // with the ASCII marks that later steps turn into some of them, for
    // counting (a semicolon becomes a colon).
    static bool isDotLike(QChar c)
    {
        static const QString marks =
            QStringLiteral("':\u00B7\u2022\u2018\u2019\u201C\u201D\u3001\u3002\uFF0C\uFF0E\uFF1A");
        return marks.contains(c);
    }
    static bool isCountedMark(QChar c)
    {
        return isDotLike(c) || c == QLatin1Char(',') || c == QLatin1Char('.') || c == QLatin1Char('"') ||
               c == QLatin1Char('\'') || c == QLatin1Char(';') || c == QChar(0xFF1B);
    }

    struct MiddleDot {
        int ordinal;  // among the line's counted marks
        bool gapBefore, gapAfter;
    };
    struct MiddleDots {
        std::vector<MiddleDot> dots;
        int marks = 0;  // counted marks in the line
        // Dots the model read nothing for between two ideographs, each by
        // the count of the line's ideographs before it.
        std::vector<int> dropped;
    };

    // The Chinese model has no good reading for the middle dot that UI text
    // sets between items ("2024-03-15 · 阅读时间 6 分钟"): it gives a comma,
    // a full stop or a quote. Those sit on the baseline or at the top of the
    // line; a small mark at the height of the middle of the Chinese
    // characters is the dot. Found on the symbols' boxes, by its place among
    // the marks, since later steps change the text around it.
    static MiddleDots middleDots(tesseract::TessBaseAPI* api, const Gray& line)
    {
        int top = 0, bottom = 0;
        const std::vector<Symbol> symbols = symbolsOf(api, &top, &bottom);
        if (top == INT_MIN)
            return {};
        const std::vector<std::array<int, 4>> runs = inkRuns(line);
        // A full-width comma or full stop sits on the baseline, which the
        // symbols' boxes reach below: on their band it looks raised.
        ideographBand(runs, &top, &bottom);
        const int em = bottom - top;
        if (em < 6)
            return {};
        const int spaceGap = std::max(2, em / 4);
        // The recogniser's symbol boxes lag behind the glyphs, often by a
        // whole character, so the dots are found on the ink: runs of inked
        // columns, each a mark or a glyph (or several touching); a dot is
        // a small, round one at mid-height.
        struct Blob {
            int x0, x1, gapBefore, gapAfter;
            bool alone;  // no lighter ink above or below it, amid the ideographs' band
            bool clear;  // nor beside it, amid the blanks either side
            bool used;
        };
        std::vector<Blob> blobs;
        for (size_t q = 0; q < runs.size(); ++q) {
            const auto& [x0, x1, t, b] = runs[q];
            const int w = x1 - x0 + 1, h = b - t + 1;
            const bool small = w * 10 <= em * 3 && h * 10 <= em * 3;
            // Round as midDots tells it: a hyphen two pixels thick and
            // three times as long ("上，-archive") is none.
            const bool round = w * 2 <= h * 3 + 2 && h <= 2 * w + 2;
            const bool middle = std::abs(t + b - (top + bottom)) * 10 <= em * 3;
            // Never the line's first or last ink, nor a dot of an
            // ideograph's part (the dot of 时's 寸), which stands a hair from
            // the strokes beside it: a middle dot has its side bearings.
            if (!small || !round || !middle || q == 0 || q + 1 == runs.size())
                continue;
            const int before = x0 - runs[q - 1][1] - 1, after = runs[q + 1][0] - x1 - 1;
            if (std::min(before, after) * 8 >= em) {
                // Clear of the dot's own grey edge by its height.
                bool alone = true;
                for (int y = std::max(0, top); y <= std::min(line.height - 1, bottom) && alone; ++y) {
                    for (int x = x0; x <= x1 && alone && (y < t - h || y > b + h); ++x)
                        alone = line.at(x, y) >= 224;
                }
                // A light stroke's end that the cut kept (the serif of a
                // small light "一") has that stroke's grey beside it.
                bool clear = true;
                for (int y = t; y <= b && clear; ++y) {
                    for (int x = x0 - before / 2; x <= x1 + after / 2 && clear; ++x)
                        clear = (x > x0 - h && x < x1 + h) || line.at(x, y) >= 224;
                }
                blobs.push_back({x0, x1, before, after, alone, clear, false});
            }
        }
        MiddleDots found;
        int& ordinal = found.marks;
        for (size_t k = 0; k < symbols.size(); ++k) {
            const Symbol& sym = symbols[k];
            // A full stop between two ideographs too, where a dot stands
            // between Chinese items ("兼容的正·阅读"); a full stop in a
            // file name or a number is no dot's reading.
            const bool betweenIdeographs = k > 0 && k + 1 < symbols.size() &&
                                           containsIdeographs(symbols[k - 1].text) &&
                                           containsIdeographs(symbols[k + 1].text);
            // And a full stop before an ideograph whose dot stands alone
            // between two blanks as wide as spaces ("2023-12-28 · 于顶级目"):
            // a sentence's full stop follows its word close, and one in a
            // file name or a number has Latin after it.
            const bool fullStop = sym.text == QLatin1String(".") && k + 1 < symbols.size() &&
                                  containsIdeographs(symbols[k + 1].text);
            const bool candidate =
                sym.text.size() == 1 &&
                (isDotLike(sym.text.front()) || (sym.text.front() == QLatin1Char('.') && betweenIdeographs) || fullStop);
            // A dot stands between items, never at the line's ends.
            if (!candidate || k == 0 || k + 1 == symbols.size()) {
                ordinal += int(std::count_if(sym.text.begin(), sym.text.end(), isCountedMark));
                continue;
            }
            // The nearest dot not yet taken, within about a character.
            Blob* nearest = nullptr;
            const int centre2 = sym.l + sym.r;
            for (Blob& blob : blobs) {
                const int d = std::abs(blob.x0 + blob.x1 - centre2);
                if (!blob.used && d <= em * 3 && (!nearest || d < std::abs(nearest->x0 + nearest->x1 - centre2)))
                    nearest = &blob;
            }
            // A colon read is a dot only between two blanks as wide as
            // spaces, with no other dot above or below it even in light
            // ink: a full-width colon of small light text has its upper dot
            // lighter than the cut, and a Chinese face sets it close to the
            // ideograph before it.
            const bool colon = sym.text.front() == QLatin1Char(':') || sym.text.front() == QChar(0xFF1A);
            if (nearest && fullStop && !betweenIdeographs &&
                (nearest->gapBefore < spaceGap || nearest->gapAfter < spaceGap))
                nearest = nullptr;
            if (nearest && colon &&
                (!nearest->alone || nearest->gapBefore < spaceGap || nearest->gapAfter < spaceGap))
                nearest = nullptr;
            if (nearest) {
                nearest->used = true;
                found.dots.push_back({ordinal, nearest->gapBefore >= spaceGap, nearest->gapAfter >= spaceGap});
            }
            ++ordinal;
        }
        // A dot the model read nothing for, between two ideographs ("编辑提
        // 交 · 阅读"): alone and clear between two blanks as wide as spaces,
        // after the start of the first's box and before the second's (the
        // model gives the first one the dot's ink at times).
        int ideographs = 0;
        const auto ideograph = [](QChar c) { return containsIdeographs(QString(c)); };
        for (size_t k = 0; k + 1 < symbols.size(); ++k) {
            ideographs += int(std::count_if(symbols[k].text.begin(), symbols[k].text.end(), ideograph));
            if (!containsIdeographs(symbols[k].text) || !containsIdeographs(symbols[k + 1].text))
                continue;
            for (Blob& blob : blobs) {
                if (!blob.used && blob.alone && blob.clear && blob.gapBefore >= spaceGap && blob.gapAfter >= spaceGap &&
                    blob.x0 >= symbols[k].l && blob.x1 <= symbols[k + 1].l) {
                    blob.used = true;
                    found.dropped.push_back(ideographs);
                }
            }
        }
        return found;
    }

    // Sets the dots found by middleDots into the finished line, spaced as
    // on the screen; left alone when the line's marks no longer match.
    static void putMiddleDots(const MiddleDots& dots, QString* text)
    {
        std::vector<int> at;
        for (int i = 0; i < text->size(); ++i) {
            if (isCountedMark(text->at(i)))
                at.push_back(i);
        }
        if (int(at.size()) != dots.marks)
            return;
        QString out;
        int copied = 0;
        for (const MiddleDot& d : dots.dots) {
            const int i = at[size_t(d.ordinal)];
            out += text->mid(copied, i - copied);
            while (!out.isEmpty() && out.back() == QLatin1Char(' '))
                out.chop(1);
            if (d.gapBefore && !out.isEmpty())
                out += QLatin1Char(' ');
            out += QChar(0x00B7);
            copied = i + 1;
            while (copied < text->size() && text->at(copied) == QLatin1Char(' '))
                ++copied;
            if (d.gapAfter && copied < text->size())
                out += QLatin1Char(' ');
        }
        *text = out + text->mid(copied);
        // And the dropped ones, from the end, between the same two
        // ideographs as on the screen.
        const auto ideograph = [](QChar c) { return containsIdeographs(QString(c)); };
        for (auto d = dots.dropped.rbegin(); d != dots.dropped.rend(); ++d) {
            int seen = 0, i = 0;
            for (; i < text->size() && seen < *d; ++i)
                seen += ideograph(text->at(i));
            if (seen == *d && i > 0 && i < text->size() && ideograph(text->at(i - 1)) && ideograph(text->at(i)))
                text->insert(i, QStringLiteral(" \u00B7 "));
        }
    }

    // A semicolon the picture told a colon (semicolonsAsColons) is the
    // same mark in the words the model read: one text for finding both.
    static QString colonsForSemicolons(QString text)
    {
        return text.replace(QLatin1Char(';'), QLatin1Char(':'));
    }

    // Whether the English reading of words [i, j) keeps the colons the
    // picture told where the Chinese model read semicolons: read alone, a
    // colon beside a mark may come out as letters ("*：" as "ws").
    template <typename Words>
    static bool keepsToldColons(const Words& words, size_t i, size_t j, const QString& run, const QString& again)
    {
        long semicolons = 0;
        for (size_t k = i; k < j; ++k)
            semicolons += words[k].text.count(QLatin1Char(';'));
        return semicolons <= run.count(QLatin1Char(';')) || again.count(QLatin1Char(':')) >= run.count(QLatin1Char(':'));
    }

    // Each word's place in the line's text, found in order; false when one
    // is not there (later steps changed the text).
    template <typename Words>
    static bool wordPlaces(const Words& words, const QString& text, std::vector<int>* at)
    {
        at->assign(words.size(), -1);
        int cursor = 0;
        const QString marks = colonsForSemicolons(text);
        for (size_t k = 0; k < words.size(); ++k) {
            const int found = marks.indexOf(colonsForSemicolons(words[k].text), cursor);
            if (found < 0)
                return false;
            (*at)[k] = found;
            cursor = found + int(words[k].text.size());
        }
        return true;
    }

    // Puts back the spaces between words that the picture shows and the
    // reading lost (lostSpaces).
    static void putLostSpaces(tesseract::TessBaseAPI* api, const Gray& line, QString* text)
    {
        struct Word {
            QString text;
            std::vector<int> ends;  // each symbol's end in the word's text
        };
        std::vector<Word> words;
        std::vector<SymbolSpan> spans;
        std::vector<std::pair<size_t, size_t>> place;  // word and symbol of each span
        std::unique_ptr<tesseract::ResultIterator> it(api->GetIterator());
        if (!it)
            return;
        do {
            std::unique_ptr<char[]> c(it->GetUTF8Text(tesseract::RIL_SYMBOL));
            SymbolSpan span;
            int top = 0, bottom = 0;
            if (!c || !it->BoundingBox(tesseract::RIL_SYMBOL, &span.left, &top, &span.right, &bottom))
                continue;
            span.wordStart = words.empty() || it->IsAtBeginningOf(tesseract::RIL_WORD);
            if (span.wordStart)
                words.push_back({});
            Word& w = words.back();
            const QString symbol = QString::fromUtf8(c.get());
            span.digit = symbol.size() == 1 && symbol.front().isDigit();
            span.unit = symbol.size() == 1 && (symbol.front().isLetter() || symbol.front() == QLatin1Char('%'));
            w.text += symbol;
            w.ends.push_back(int(w.text.size()));
            place.push_back({words.size() - 1, w.ends.size() - 1});
            spans.push_back(span);
        } while (it->Next(tesseract::RIL_SYMBOL));
        const std::vector<size_t> lost = lostSpaces(line, spans);
        if (lost.empty())
            return;
        std::vector<int> at;
        if (!wordPlaces(words, *text, &at))
            return;
        // Right to left, so the places before stay.
        for (auto k = lost.rbegin(); k != lost.rend(); ++k) {
            const auto [word, symbol] = place[*k];
            if (symbol == 0)
                continue;
            text->insert(at[word] + words[word].ends[symbol - 1], QLatin1Char(' '));
        }
    }

    // The Chinese model runs a Latin or digit word into the Chinese word
    // beside it ("3f2a9c1修复" for "3f2a9c1 修复"): where the two stand
    // a space apart on the screen, the space is put back.
    static void spaceByGaps(tesseract::TessBaseAPI* api, QString* text)
    {
        struct Word {
            QString text;
            int l, t, r, b;
        };
        std::vector<Word> words;
        std::unique_ptr<tesseract::ResultIterator> it(api->GetIterator());
        if (!it)
            return;
        int top = INT_MAX, bottom = INT_MIN;
        do {
            std::unique_ptr<char[]> w(it->GetUTF8Text(tesseract::RIL_WORD));
            Word word{w ? QString::fromUtf8(w.get()) : QString(), 0, 0, 0, 0};
            if (word.text.isEmpty() || !it->BoundingBox(tesseract::RIL_WORD, &word.l, &word.t, &word.r, &word.b))
                continue;
            top = std::min(top, word.t);
            bottom = std::max(bottom, word.b);
            words.push_back(word);
        } while (it->Next(tesseract::RIL_WORD));
        if (words.size() < 2 || bottom <= top)
            return;
        // A space is a quarter of an em or more; glyphs set close sit
        // nearer.
        const int spaceGap = std::max(2, (bottom - top) / 4);
        QString out;
        int cursor = 0;
        for (size_t k = 0; k < words.size(); ++k) {
            const int found = text->indexOf(words[k].text, cursor);
            if (found < 0)
                return;
            out += text->mid(cursor, found - cursor);
            if (k > 0 && found == cursor && !out.isEmpty() && !out.back().isSpace()) {
                const bool cjkBefore = isCjk(out.back());
                const bool cjkAfter = isCjk(words[k].text.front());
                if (cjkBefore != cjkAfter && words[k].l - words[k - 1].r >= spaceGap)
                    out += QLatin1Char(' ');
            }
            out += words[k].text;
            cursor = found + int(words[k].text.size());
        }
        *text = out + text->mid(cursor);
    }

    // The box of a Latin word that the Chinese model reads before Chinese
    // text at times reaches over that text: the run's rectangle ends where
    // the word after it begins, or the English model reads its ideographs
    // as Latin noise ("/home/a/ SKA FB法创建"). Where the run's box reached
    // over half of that word's, the word's box begins later than its ink
    // (the Chinese model's boxes lag behind the glyphs): the rectangle ends
    // a margin before it. (The word before the run lags into the run, so
    // the run's left is left alone.)
    template <typename Words>
    static void clipToNext(const Words& words, size_t i, size_t j, int pad, int* x1)
    {
        if (j >= words.size())
            return;
        int right = INT_MIN, left = INT_MAX;
        for (size_t k = i; k < j; ++k) {
            right = std::max(right, words[k].rr);
            left = std::min(left, words[k].l);
        }
        const auto& next = words[j];
        if (next.l <= left)
            return;
        *x1 = std::min(*x1, right > next.l + (next.rr - next.l) / 2 ? next.l - pad : next.l);
        *x1 = std::max(*x1, left + 1);
    }

    // The run's rectangle takes in the mark after it, which the English
    // model reads on ("GID:" where the Chinese model gave "GID :"): the
    // line has that mark already, with the blank the Chinese model saw
    // before it (a Chinese face's full-width colon stands clear of the
    // word), and the reading drops it.
    static void dropNeighbourMark(const QString& text, int end, QString* again)
    {
        int next = end;
        while (next < text.size() && text.at(next) == QLatin1Char(' '))
            ++next;
        if (next < text.size() && again->size() > 1 && !again->back().isLetterOrNumber() &&
            (again->back() == text.at(next) || again->back().unicode() + 0xFEE0 == text.at(next).unicode()))
            again->chop(1);
    }

    // The run's rectangle takes in the left stroke of the ideograph after
    // it (the Chinese model's box for that glyph lags behind its ink), which
    // the English model reads as a mark of its own ("/home/a/|附"): where
    // the line has that ideograph right after the run, a mark that the
    // reading ends in and the run does not is dropped. Quotes stay: the
    // Chinese model drops real ones there.
    static void dropPieceOfNext(const QString& text, int end, const QString& run, QString* again)
    {
        int next = end;
        while (next < text.size() && text.at(next) == QLatin1Char(' '))
            ++next;
        if (next >= text.size() || !containsIdeographs(QString(text.at(next))))
            return;
        const QString read = again->trimmed();
        const QString ran = run.trimmed();
        if (read.size() < 2 || ran.isEmpty() || read.back() == ran.back())
            return;
        // After a path's closing slash ("~/", "/home/a/"), which a Chinese
        // word follows right on a widget's label, that stroke is read as a
        // letter or digit too ("~/j打印提交").
        if (!strokeAfterPathSlash(ran, read) && !QStringLiteral("|!-:;.,").contains(read.back()))
            return;
        *again = read.chopped(1).trimmed();
    }

    // Whether the English reading of a run's rectangle is the run, not more:
    // the Chinese model's word boxes at times reach over the next word (an
    // underscore's bar between them), and the rectangle's reading then
    // holds that word too, which the line already has.
    static bool sameRun(const QString& run, const QString& again)
    {
        const auto ink = [](const QString& t) {
            return int(std::count_if(t.begin(), t.end(), [](QChar c) { return !c.isSpace(); }));
        };
        const int n = ink(run);
        return ink(again) <= n + 1 + n / 5;
    }

    // The Chinese model reads Latin words, numbers and the marks of code in
    // a Chinese line with its own Latin, which confuses l and L, d and 4, 0
    // and 6, * and #: each run of them is read again by the English model,
    // and its reading kept when it is at least as sure. In a Latin line
    // read with ideographs (`strays`: its picture showed none, or they
    // stand alone among many letters), the words holding them are read
    // again too: the Chinese model, given a Latin line that English read
    // poorly or whose glyphs touch into dense columns, takes a short word or
    // a few letters for an ideograph ("There四NO").
    // `footed` is the text with the footed "l"s the Chinese model misread
    // set right, place for place (lettersOfStems): what stays of the
    // Chinese reading is taken from it.
    static void rereadLatinRuns(tesseract::TessBaseAPI* api, tesseract::TessBaseAPI* latin, const Gray& line,
                                double scale, bool strays, QString* text, Stems* stems, const QString& footed)
    {
        const QString kept = footed.size() == text->size() ? footed : *text;
        struct Word {
            QString text;
            float confidence;
            int l, t, rr, b;
            bool latin;
        };
        std::vector<Word> words;
        std::unique_ptr<tesseract::ResultIterator> it(api->GetIterator());
        if (!it) {
            *text = kept;
            return;
        }
        do {
            std::unique_ptr<char[]> w(it->GetUTF8Text(tesseract::RIL_WORD));
            if (!w)
                continue;
            Word word{QString::fromUtf8(w.get()), it->Confidence(tesseract::RIL_WORD), 0, 0, 0, 0, true};
            if (!it->BoundingBox(tesseract::RIL_WORD, &word.l, &word.t, &word.rr, &word.b))
                continue;
            // A curly quote glued to a Latin word is the model's reading of
            // the gap before it, as often as a quote of the screen's: the
            // English model, which sees real quotes too, decides.
            bool symbol = false;
            for (QChar c : std::as_const(word.text)) {
                if (c.unicode() >= 0x80 && !isCurlyQuote(c))
                    word.latin = false;
                symbol = symbol || c.isLetterOrNumber();
            }
            // Marks of code ("/*", "*/", "->") too: the Chinese model
            // reads their stars as "#" and "水".
            word.latin = word.latin && (symbol || word.text.size() >= 2);
            if (strays && containsIdeographs(word.text))
                word.latin = true;
            words.push_back(word);
        } while (it->Next(tesseract::RIL_WORD));
        std::vector<int> at;
        if (words.empty() || !wordPlaces(words, *text, &at)) {
            *text = kept;
            return;
        }
        bool imageSet = false;
        QString out;
        int copied = 0;
        size_t i = 0;
        while (i < words.size()) {
            if (!words[i].latin) {
                ++i;
                continue;
            }
            size_t j = i;
            int l = words[i].l, t = words[i].t, rr = words[i].rr, b = words[i].b;
            float sum = 0;
            while (j < words.size() && words[j].latin) {
                l = std::min(l, words[j].l);
                t = std::min(t, words[j].t);
                rr = std::max(rr, words[j].rr);
                b = std::max(b, words[j].b);
                sum += words[j].confidence;
                ++j;
            }
            const float runConfidence = sum / float(j - i);
            int symbols = 0;
            for (size_t k = i; k < j; ++k)
                symbols += int(words[k].text.size());
            if (symbols < 2) {
                i = j;
                continue;
            }
            if (!imageSet) {
                setLine(latin, line, scale);
                imageSet = true;
            }
            const int pad = int(std::lround(3 * scale));
            int x0 = std::max(0, l - pad), x1 = std::min(line.width, rr + pad);
            clipToNext(words, i, j, pad, &x1);
            const int y0 = std::max(0, t - pad), y1 = std::min(line.height, b + pad);
            auto [again, confidence] = readRectangle(latin, x0, y0, x1 - x0, y1 - y0);
            if (!again.isEmpty()) {
                lettersOfStems(latin, line, &again, stems);
                casesBySize(latin, line, &again, true);
            }
            const bool ascii = std::all_of(again.begin(), again.end(),
                                           [](QChar c) { return c.unicode() < 0x80 || isCurlyQuote(c); });
            const int from = at[i];
            const int to = at[j - 1] + int(words[j - 1].text.size());
            const QString run = text->mid(from, to - from);
            dropNeighbourMark(*text, to, &again);
            dropPieceOfNext(*text, to, run, &again);
            again = pathSpacesJoined(run, again);
            if (!again.isEmpty() && ascii && confidence >= runConfidence && sameRun(run, again) &&
                keepsToldColons(words, i, j, run, again)) {
                out += kept.mid(copied, from - copied) + again;
                copied = to;
            } else if (const QString keptRun = kept.mid(from, to - from),
                       cased = hyphensOfEnglish(lettersOfL(keptRun, again), again);
                       cased != keptRun) {
                out += kept.mid(copied, from - copied) + cased;
                copied = to;
            }
            i = j;
        }
        if (imageSet)
            latin->Clear();
        *text = out + kept.mid(copied);
    }
};

Recognizer::Recognizer() = default;
Recognizer::~Recognizer() = default;

bool Recognizer::init(const QString& dataDir, const QStringList& languages, int threads)
{
    m_haveChinese = languages.contains(QStringLiteral("chi_sim"));
    m_haveEnglish = languages.contains(QStringLiteral("eng"));
    if (m_haveChinese)
        setCheckWords(dataDir + QLatin1String("/chi_sim.traineddata"));
    const QByteArray dir = QFile::encodeName(dataDir);
    m_workers.resize(size_t(std::max(1, threads)));
    std::atomic<bool> ok{true};
    std::vector<std::thread> loaders;
    for (auto& w : m_workers) {
        w = std::make_unique<Worker>();
        loaders.emplace_back([&, worker = w.get()] {
            if (m_haveChinese)
                worker->chinese = Worker::load(dir, "chi_sim");
            if (m_haveEnglish)
                worker->english = Worker::load(dir, "eng");
            if ((m_haveChinese && !worker->chinese) || (m_haveEnglish && !worker->english))
                ok = false;
        });
    }
    for (std::thread& t : loaders)
        t.join();
    return ok;
}

namespace {

// The cell width most lines of a page were set on, three of them at least;
// 0 where no width is shared so.
int mostLinesCell(const std::vector<int>& cells)
{
    std::map<int, int> widths;
    for (int c : cells) {
        if (c > 0)
            ++widths[c];
    }
    const auto most = std::max_element(widths.begin(), widths.end(),
                                       [](const auto& a, const auto& b) { return a.second < b.second; });
    return most == widths.end() || most->second < 3 ? 0 : most->first;
}

// A terminal's lines drawn alike from the left read alike there: on the
// cells most lines of the page were set on (`pageCell`, 0 where none).
void sameWordsOnPage(const Gray& page, int pageCell, std::vector<ReadLine>* lines)
{
    if (pageCell == 0)
        return;
    std::vector<Box> boxes;
    std::vector<QString> texts;
    for (const ReadLine& l : *lines) {
        boxes.push_back(l.box);
        texts.push_back(l.text);
    }
    sameWordsOnSameInk(page, boxes, pageCell, &texts);
    for (size_t i = 0; i < lines->size(); ++i)
        (*lines)[i].text = texts[i];
}

// Each line of a page of cells (`pageCell` the width most lines were set
// on, 0 where they were not) that `asks` for it, by its text and its line,
// takes the text `mend` gives from its text and its picture prepared as for
// its reading, at its scale.
template <typename Asks, typename Mend>
void mendOnPageCells(const Gray& page, const std::vector<TextLine>& lines, int pageCell, std::vector<ReadLine>* out,
                     Asks asks, Mend mend)
{
    if (pageCell == 0)
        return;
    for (size_t i = 0; i < lines.size(); ++i) {
        const QString& text = (*out)[i].text;
        if (!asks(i, text))
            continue;
        double scale = 1;
        Gray line = prepareLine(page, lines[i].box, &scale);
        levelPaleInk(&line);
        (*out)[i].text = mend(text, line, scale);
    }
}

// The short lines of a page of cells (a quoted word standing apart, a
// gutter's number, a status bar's fields) tell too little of their own
// cells for spacedOnCells: where three lines of the page or more were set
// on cells of one width (`pageCell`), a short line that was not is laid
// on them.
void shortLinesOnPageCells(const Gray& page, const std::vector<TextLine>& lines, const std::vector<int>& cells,
                           int pageCell, std::vector<ReadLine>* out)
{
    mendOnPageCells(
        page, lines, pageCell, out,
        [&](size_t i, const QString& text) {
            return cells[i] <= 0 && !lines[i].button && !text.isEmpty() &&
                   std::count_if(text.begin(), text.end(), [](QChar c) { return !c.isSpace(); }) < 8;
        },
        [&](const QString& text, const Gray& line, double scale) {
            return spacedOnPageCells(text, line, scale, pageCell);
        });
}

// The straight double quotes of a page of cells (a code editor's, a
// terminal's) that the Chinese model reads curly: where most lines were
// set on cells of one width (`pageCell`), a curly double quote read where
// the picture's two ticks stand straight is a straight one. Elsewhere a
// face's small or narrow curly quotes (WenQuanYi Zen Hei's) stand as
// upright, and the shape alone does not tell.
void straightQuotesOnPageCells(const Gray& page, const std::vector<TextLine>& lines, int pageCell,
                               std::vector<ReadLine>* out)
{
    static const QRegularExpression curlyDouble(QStringLiteral("[\u201C\u201D\uFF02]"));
    mendOnPageCells(
        page, lines, pageCell, out,
        [&](size_t i, const QString& text) { return !lines[i].button && text.contains(curlyDouble); },
        [](const QString& text, const Gray& line, double) {
            return straightQuotesFromPicture(text, straightDoubleQuotes(line));
        });
}

// The half-width round brackets of a page of cells (a code editor's
// comments, "/* EXEC (可执行文件) */") that the Chinese model reads full
// width beside Chinese text, dropping the space outside them: a
// monospace face's bracket stands centred in its cell, a whole number of
// cells from the narrow glyph outside it, where a Chinese face's
// full-width one stands at its square's advance.
void halfBracketsOnPageCells(const Gray& page, const std::vector<TextLine>& lines, int pageCell,
                             std::vector<ReadLine>* out)
{
    static const QRegularExpression full(QStringLiteral("[\uFF08\uFF09]"));
    mendOnPageCells(
        page, lines, pageCell, out,
        [&](size_t i, const QString& text) { return !lines[i].button && text.contains(full); },
        [&](const QString& text, const Gray& line, double scale) {
            return halfBracketsFromPicture(text, bracketsOnCells(line, pageCell * scale));
        });
}

// The stars of a code editor's comment openers ("/*") the Chinese model
// loses before Chinese text ("/已用*/"), where the picture shows one in the
// cell after the slash.
void starsAfterSlashesOnPageCells(const Gray& page, const std::vector<TextLine>& lines, int pageCell,
                                  std::vector<ReadLine>* out)
{
    static const QRegularExpression starless(QStringLiteral("/(?![*/]|$)"));
    mendOnPageCells(
        page, lines, pageCell, out,
        [&](size_t i, const QString& text) { return !lines[i].button && text.contains(starless); },
        [&](const QString& text, const Gray& line, double scale) {
            return starsAfterSlashesFromPicture(text, starsAfterSlashes(line, pageCell * scale));
        });
}

}  // namespace

std::vector<ReadLine> Recognizer::read(const Gray& image)
{
    Gray cleaned;
    const std::vector<TextLine> lines = findLines(image, &cleaned);
    // A page with a push button's label is a window of widgets.
    const bool widgets = std::any_of(lines.begin(), lines.end(), [](const TextLine& l) { return l.button; });
    std::vector<ReadLine> out(lines.size());
    std::vector<Stems> stems(lines.size());
    // The width of the cells each line was set on, where it was.
    std::vector<int> cells(lines.size(), 0);
    const auto readOne = [&](Worker* w, size_t i) {
        double scale = 1;
        Gray prepared = prepareLine(cleaned, lines[i].box, &scale);
        levelPaleInk(&prepared);
        // Its cells as drawn, before wide gaps are narrowed.
        const Gray onCells = prepared;
        closeGaps(&prepared);
        const Underscores underscores = strengthenUnderscores(&prepared);
        // The line's picture tells its script, so a line of Latin text
        // costs the Chinese model nothing when English reads it well.
        const bool chineseFirst = w->chinese && (!w->english || looksIdeographic(prepared));
        tesseract::TessBaseAPI* first = chineseFirst ? w->chinese.get() : w->english.get();
        tesseract::TessBaseAPI* second = chineseFirst ? w->english.get() : w->chinese.get();
        // Small Chinese text scaled up reads better in black and white:
        // the grey edges of the scaled strokes make the Chinese model
        // drop or mistake a line's last characters. Latin letters lose
        // their thin details that way, so the English model keeps the
        // grey picture, and so does the Chinese one for a line that
        // turns out to hold no Chinese.
        const bool sharpen = scale >= 3;
        // The English model reads a scaled line better smoothed: the
        // steps that scaling leaves on the edges of thin Latin strokes
        // make it see an "l" in "i]" or a stray mark beside a "+".
        // The Chinese model reads the sharp picture, whose thin strokes
        // of dense characters stay apart.
        const Gray softened = scale >= 2 ? smoothed(prepared) : Gray{};
        const Gray& latinPicture = scale >= 2 ? softened : prepared;
        const Gray dark = darkened(prepared);
        // A glyph shaped as an ideograph beside Latin text (the unit
        // after a spin box's number, "1092 秒") is no stray: the
        // Chinese model's reading of it stands.
        const int squares = chineseFirst ? 0 : squareGlyphs(prepared);
        const bool ideographShaped = squares >= 1;
        const auto readLine = [&](tesseract::TessBaseAPI* api, tesseract::TessBaseAPI* latin) {
            Stems* told = &stems[i];
            if (api != w->chinese.get())
                return Worker::readWith(api, latinPicture, scale, nullptr, nullptr, false, told, true);
            const bool noIdeographs = !chineseFirst && !ideographShaped;
            if (!sharpen)
                return Worker::readWith(api, dark, scale, latin, &latinPicture, noIdeographs, told, false,
                                        &lines[i].box);
            Reading r = Worker::readWith(api, binarised(dark), scale, latin, &latinPicture, noIdeographs, told, false,
                                         &lines[i].box, &dark);
            if (!containsIdeographs(r.text))
                r = Worker::readWith(api, dark, scale, latin, &latinPicture, noIdeographs, told, false, &lines[i].box);
            return r;
        };
        Reading best = readLine(first, chineseFirst ? second : nullptr);
        const bool cjk = containsIdeographs(best.text);
        // English alone spaces Latin words that the Chinese model runs
        // together; Chinese text read by English alone is noise.
        // A line with no column crossing four strokes that English
        // reads fairly well is no Chinese (a small Chinese label, whose
        // strokes run together, is read poorly): the Chinese model is not
        // asked to read it again. Unless English found no small letter
        // in it: a small Chinese label ("执行：") has few strokes across
        // and, as tall as capitals, reads as capitals and marks ("PUT :").
        // Nor when glyphs of the line are shaped as ideographs: small
        // ones, whose strokes run together, and those of few strokes
        // ("文件") have no dense column either. However sure English is of
        // a line with such a glyph where it read a mark alone ("2557 #")
        // or a short capitalised word ("执行" as "HUT"): then a Chinese
        // reading with ideographs in it is taken when it is surer.
        const bool shaped = squares >= 2;
        const auto lowercase = [](const QString& t) {
            return std::any_of(t.begin(), t.end(), [](QChar c) { return c.isLower(); });
        };
        const bool unsure = !chineseFirst && best.confidence < kSureConfidence &&
                            (best.confidence < kFairConfidence || !lowercase(best.text) ||
                             denseColumns(prepared) > 0 || shaped);
        const bool markAlone = !chineseFirst && ideographShaped && loneMark(best.text);
        const bool capitals = !chineseFirst && ideographShaped && capitalsAlone(best.text);
        const bool tryOther = second && (chineseFirst ? !cjk : unsure || markAlone || capitals);
        if (tryOther) {
            const Reading other = readLine(second, chineseFirst ? nullptr : first);
            const bool otherCjk = containsIdeographs(other.text);
            // Where glyphs are shaped as ideographs, a Chinese reading
            // nearly as sure as the English one is the better: English
            // reads ideographs as letters and marks of its own. So is one
            // that reads the English one's Latin but for those letters and
            // marks, however sure: a long Latin line keeps the English
            // model's mean confidence up over its noise.
            const bool take = chineseFirst ? (!otherCjk && other.confidence >= best.confidence - 10)
                                           : other.confidence > best.confidence ||
                                                 (shaped && otherCjk && other.confidence >= best.confidence - 10) ||
                                                 (ideographShaped && otherCjk && sameLatin(best.text, other.text)) ||
                                                 (shaped && otherCjk && latinBesideIdeographs(other.text, best.text));
            if (take && !other.text.isEmpty() && (otherCjk || !capitals || unsure || markAlone))
                best = other;
            // Otherwise, where the Chinese model misread the Latin beside
            // the ideographs English made capitals of, its ideographs are
            // taken for those capitals alone.
            else if (capitals && otherCjk) {
                if (const QString mixed = capitalsAsIdeographs(best.text, other.text); !mixed.isNull())
                    best.text = mixed;
            }
        }
        // Small Chinese text scaled up reads at one factor with whole
        // words mistaken ("跳转越界" as "多于到间") that another factor
        // reads right: the sampling of its thin strokes decides. A Chinese
        // reading short of sure is read again at half a step less (in grey,
        // as below three times): the surer reading is kept, with the
        // ideographs the other was surer of. A reading sure enough as a
        // whole has the stretches around the ideographs it is short of sure
        // of (the model is rarely wrong in one it is sure of) read again so.
        // Not a Latin line with a few letters taken for ideographs.
        if (scale >= 2 && w->chinese && containsIdeographs(best.text) && !strayIdeographs(best.text) &&
            (best.confidence < kSureConfidence || leastSure(best) < kSureIdeograph)) {
            const double at = scale - 0.5;
            const Gray again = preparedAgain(cleaned, lines[i].box, at);
            const Gray againDark = darkened(again);
            if (best.confidence < kSureConfidence) {
                const Gray againLatin = at >= 2 ? smoothed(again) : again;
                const Reading r = Worker::readWith(w->chinese.get(), againDark, at, w->english.get(), &againLatin,
                                                   !chineseFirst && !ideographShaped, &stems[i], false, &lines[i].box);
                if (containsIdeographs(r.text))
                    best = surerOfTwo(best, r);
            } else {
                Worker::rereadUnsure(w->chinese.get(), againDark, lines[i].box, at, &best);
            }
        }
        // Text small enough to be scaled three times has ideographs that
        // the model stays unsure of, and mistakes, at both of those scales
        // ("整" as "芭", "器" as "车"): at two times its strokes are sampled
        // otherwise. The stretches around the ideographs still short of
        // sure are read there again, in grey, and an ideograph taken where
        // that reading is clearly surer of it.
        if (scale >= 3 && w->chinese && containsIdeographs(best.text) && !strayIdeographs(best.text) &&
            leastSure(best) < kSureIdeograph) {
            const double at = scale - 1;
            Worker::rereadUnsure(w->chinese.get(), darkened(preparedAgain(cleaned, lines[i].box, at)), lines[i].box,
                                 at, &best, kThirdViewSurer);
        }
        dropPhantomAtStart(lines[i].box.height(), &best);
        // An ideograph the model is sure of and wrong about forms no word
        // with its neighbours; the picture tells which one is drawn.
        if (w->chinese && containsIdeographs(best.text) && !strayIdeographs(best.text))
            checkIdeographs(cleaned, lines[i].box, best.spans, widgets, &best.text);
        // A star or a per cent sign of a small face the Chinese model reads
        // as an ideograph ("雄", "员"): the ink in its columns is no
        // ideograph's.
        if (containsIdeographs(best.text) && !best.spans.empty()) {
            std::vector<std::pair<int, int>> columns;
            for (const auto& s : best.spans)
                columns.emplace_back(int(std::lround(pictureColumn(lines[i].box, scale, s.first))),
                                     int(std::lround(pictureColumn(lines[i].box, scale, s.second))));
            // Stars are told on windows of widgets alone: on an article's or
            // a terminal's lines the model's box of an ideograph before Latin
            // text may hold a small part of the ink alone, which the star's
            // measure takes.
            std::vector<std::string> marks = marksAtIdeographs(prepared, columns);
            for (std::string& m : marks) {
                if (!widgets && m == "*")
                    m.clear();
            }
            std::vector<bool> set;
            best.text = marksAtIdeographsFromPicture(best.text, marks, &set);
            // The marks have no ideograph's span nor confidence.
            for (size_t k = set.size(); k-- > 0;) {
                if (!set[k])
                    continue;
                if (k < best.spans.size())
                    best.spans.erase(best.spans.begin() + long(k));
                if (k < best.sure.size())
                    best.sure.erase(best.sure.begin() + long(k));
            }
        }
        if (containsIdeographs(best.text))
            Worker::optionsReadAsIdeographs(w->english.get(), prepared, latinPicture, lines[i].box, scale, &best);
        if (containsIdeographs(best.text))
            Worker::latinAtEnd(w->english.get(), latinPicture, lines[i].box, scale, &best);
        Worker::starRuleText(w->english.get(), onCells, scale, &best.text);
        best.text = commaReadTwice(best.text);
        // The raised marks of the line's picture, counted once for the two
        // rules below that ask.
        std::optional<int> raised;
        const auto raisedHere = [&] {
            if (!raised)
                raised = raisedMarks(prepared);
            return *raised;
        };
        // Chinese lines have their middle dots found by the Chinese
        // model's symbols already.
        if (!containsIdeographs(best.text)) {
            best.text = midDotsFromPicture(best.text, midDots(prepared));
        } else {
            // A bracket quoted alone ("缺少‘)’") is three thin marks the
            // Chinese model reads as one ideograph or as two quotes: the
            // picture shows them, before the rules below count the line's
            // brackets and colons.
            if (const std::vector<QuotedBracket> quoted = quotedBrackets(prepared); !quoted.empty()) {
                std::vector<std::pair<int, int>> columns;
                for (const auto& s : best.spans)
                    columns.emplace_back(int(std::lround(pictureColumn(lines[i].box, scale, s.first))),
                                         int(std::lround(pictureColumn(lines[i].box, scale, s.second))));
                best.text = quotedBracketsFromPicture(best.text, columns, quoted);
            }
            // A colon the model dropped at the end of a widget's label
            // stands right of its last ideograph's box: two small marks
            // within the box are a part of the ideograph ("止"'s strokes).
            // The colon is told on windows of widgets alone, the pages
            // where it was shown to hold. The brackets' widths are told on
            // every screen: an article's half-width brackets amid Chinese
            // ("斜杠(/)", "缓冲区(buffer)") are read full width as well.
            const int colon = widgets ? colonEndingLine(prepared) : -1;
            const bool colonEnds = colon >= 0 && !best.spans.empty() &&
                                   pictureColumn(lines[i].box, scale, best.spans.back().second) < colon;
            static const QRegularExpression bracket(QStringLiteral("[()\uFF08\uFF09]"));
            const std::vector<BracketWidth> brackets =
                best.text.contains(bracket) ? bracketWidths(prepared) : std::vector<BracketWidth>{};
            if (!brackets.empty())
                best.text = doubledBracketFromPicture(best.text, brackets);
            // A closing bracket that ends the line, dropped by the model:
            // the line's last ink, right of the last ideograph's box.
            if (!brackets.empty() && !brackets.back().opening && !best.spans.empty()) {
                const int closing = closingBracketEndingLine(prepared);
                best.text = closingBracketAtEndFromPicture(
                    best.text, brackets,
                    closing >= 0 && pictureColumn(lines[i].box, scale, best.spans.back().second) < closing);
            }
            std::vector<bool> colonsClose;
            const std::vector<int> colonsTold = colonWidths(prepared, &colonsClose);
            // A widget's label is drawn small: a colon read as a semicolon
            // there is told by its lower dot's roundness and ink too.
            const QString read = widgets && (best.text.contains(QLatin1Char(';')) || best.text.contains(QChar(0xFF1B)))
                                     ? colonsFromPicture(best.text, colonDots(prepared, true))
                                     : best.text;
            // So is a colon the model dropped amid a widget's label, right
            // after an ideograph.
            const QString withColons = widgets ? colonsAmidFromPicture(read, colonsAmidLine(prepared), colonsTold) : read;
            // A widget's label is set with its face's own advances: the
            // widths of its colons after ideographs are told by the picture.
            const auto widgetColons = [&](const QString& t) {
                if (!widgets)
                    return t;
                // Only colons that stand right after the ink before them:
                // where the picture or the reading lost one, another
                // colon's place does not stand for it.
                std::vector<int> told = colonsTold;
                for (size_t k = 0; k < told.size(); ++k) {
                    if (!colonsClose[k])
                        told[k] = -1;
                }
                return colonsAfterIdeographsFromPicture(t, told);
            };
            best.text = fullClosingBracketsFromPicture(bracketWidthsFromPicture(
                fullStopsFromPicture(
                    lastColonFromPicture(widgetColons(colonWidthsFromPicture(colonAtEndFromPicture(quotesWithoutMarks(withColons, raisedHere()),
                                                                                      colonEnds),
                                                                colonsTold)),
                                         widgets ? labelLastColonWidth(prepared, colonsTold) : lastColonWidth(prepared)),
                    stopShapes(dark)),
                brackets), brackets);
            // The colon that ends a widget's label after Latin text: where
            // the picture holds more two-dot marks than the reading (an
            // ideograph's strokes), the widths above were not matched to the
            // colons; the line's last ink is this colon all the same.
            if (widgets)
                best.text = lastColonAfterLatinFromPicture(best.text, colon >= 0 && !colonsTold.empty() && colonsTold.back() == 1);
            if (best.text.contains(QLatin1String(" ,")) || best.text.contains(QChar(0xFF0C)))
                best.text = commaWidthsFromPicture(best.text, commaRooms(dark));
            // A comma that ends a line, told by the line's other commas;
            // commas between Latin words, by the blank after them.
            if (best.text.endsWith(QChar(0xFF0C)))
                best.text = lastCommaHalfFromPicture(best.text, lastCommaAsHalfOnes(dark));
            if (!widgets && best.text.contains(QLatin1Char(',')))
                best.text = commasAmidLatinFromPicture(best.text, commasSetLeft(dark));
            // Text quoted as troff sets it, amid ideographs: the Chinese
            // model reads its pairs of ticks as one quote.
            if (!widgets) {
                const std::vector<std::string> groups = quoteGroups(prepared);
                best.text = troffPairsFromMarks(troffQuotesFromPicture(best.text, groups), groups);
            }
            // Narrow curly double quotes (WenQuanYi Zen Hei's) read as
            // straight ones.
            if (best.text.contains(QLatin1Char('"')))
                best.text = curlyQuotesFromPicture(best.text, curlyQuoteShapes(prepared));
            if (best.text.contains(QLatin1Char(',')))
                best.text = fullCommasFromPicture(best.text, commasLeftOfSquare(dark));
            // A space after a half-width comma before Latin text, dropped.
            if (best.text.contains(QLatin1Char(',')))
                best.text = commaSpacesFromPicture(best.text, commaSpaces(dark));
        }
        // The first ideograph's box centred left of the slash's top covers
        // the "~/" (where the two are not read, the ideograph after them
        // starts at the slash's top or right of it).
        const int home = homeAtStart(prepared);
        const bool homeAsIdeograph =
            home >= 0 && !best.spans.empty() &&
            pictureColumn(lines[i].box, scale, (best.spans[0].first + best.spans[0].second) / 2) < home;
        best.text = homesAfterMarksFromPicture(homeFromPicture(best.text, home >= 0, homeAsIdeograph), homesAfterMarks(prepared));
        best.text = backslashesFromPicture(best.text, backslashes(prepared));
        best.text = fontEscapes(dashesFromPicture(best.text, dashBars(prepared, !containsIdeographs(best.text))));
        if (!containsIdeographs(best.text))
            best.text = sizeUnits(hexDigits(backquotesFromPicture(latinQuotes(best.text), quoteShapes(prepared))));
        best.text = troffQuotes(best.text);
        bool ellipsisLast = false;
        const std::vector<bool> dots = ellipses(prepared, widgets, &ellipsisLast);
        QString text = ellipsesFromPicture(underscoresBetween(underscoresFromPicture(best.text, underscores.count, underscores.joined),
                                                                 underscores.between),
                                           dots);
        if (widgets && !dots.empty() && dots.back())
            text = marksBesideLastEllipsis(text, raisedHere() == 0, ellipsisLast);
        text = promptAt(spacedOnCells(text, onCells, scale, &cells[i]));
        text = bracketPairsMatched(starsAroundWord(spacedColonBeforeIdeograph(inputOutput(text))));
        // The slashes the Chinese model lost from "I/O" and from paths,
        // where the picture shows more of them than the reading holds.
        static const QRegularExpression slashLost(QStringLiteral("[1Il|L][0Oo]|home"));
        if (containsIdeographs(text) && text.contains(slashLost))
            text = pathSlashesFromPicture(text, slashesDrawn(prepared));
        if (lines[i].button)
            text = buttonEllipsis(text);
        out[i] = {text,
                  lines[i].box,
                  std::clamp(best.confidence / 100.0, 0.0, 1.0)};
    };
    const auto readAll = [&](const std::vector<size_t>& which) {
        std::atomic<size_t> next{0};
        const auto work = [&](Worker* w) {
            for (size_t k = next.fetch_add(1); k < which.size(); k = next.fetch_add(1))
                readOne(w, which[k]);
        };
        std::vector<std::thread> threads;
        for (size_t t = 1; t < m_workers.size() && t < which.size(); ++t)
            threads.emplace_back(work, m_workers[t].get());
        work(m_workers.front().get());
        for (std::thread& t : threads)
            t.join();
    };
    std::vector<size_t> all(lines.size());
    std::iota(all.begin(), all.end(), size_t(0));
    readAll(all);
    // A row of a terminal or an editor is one face: a line whose barred
    // stems were left as read is read again as a face with the footed "l"
    // when a line beside it in its row showed that "l" (a listing's
    // columns stand far enough apart to be lines of their own).
    const auto sameRow = [](const Box& a, const Box& b) {
        const int overlap = std::min(a.bottom, b.bottom) - std::max(a.top, b.top) + 1;
        // A descender or a slash makes one of them taller.
        return overlap * 10 >= std::min(a.height(), b.height()) * 7 &&
               std::max(a.height(), b.height()) * 2 <= std::min(a.height(), b.height()) * 3;
    };
    std::vector<size_t> again;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (!stems[i].pending || stems[i].footed)
            continue;
        for (size_t j = 0; j < lines.size(); ++j) {
            if (j != i && stems[j].footed && sameRow(lines[i].box, lines[j].box)) {
                again.push_back(i);
                break;
            }
        }
    }
    for (size_t i : again)
        stems[i] = Stems{true, false, false};
    if (!again.empty())
        readAll(again);
    const int pageCell = mostLinesCell(cells);
    shortLinesOnPageCells(cleaned, lines, cells, pageCell, &out);
    sameWordsOnPage(cleaned, pageCell, &out);
    straightQuotesOnPageCells(cleaned, lines, pageCell, &out);
    halfBracketsOnPageCells(cleaned, lines, pageCell, &out);
    starsAfterSlashesOnPageCells(cleaned, lines, pageCell, &out);
    out.erase(std::remove_if(out.begin(), out.end(), [](const ReadLine& l) { return l.text.isEmpty(); }), out.end());
    return out;
}

}  // namespace tessary::ocrengine
