#include "ocr/engine/recognizer.h"

#include "ocr/engine/textfix.h"

#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <QFile>
#include <QStringList>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <thread>

namespace tessary::ocrengine {

namespace {

// A reading at or above this confidence is kept without asking the other
// model.
constexpr int kSureConfidence = 80;

struct Reading {
    QString text;
    int confidence = -1;
};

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

    static Reading readWith(tesseract::TessBaseAPI* api, const Gray& line, double scale,
                            tesseract::TessBaseAPI* latin = nullptr)
    {
        Reading r;
        if (!api)
            return r;
        api->SetImage(line.pixels.data(), line.width, line.height, 1, line.width);
        api->SetSourceResolution(int(std::lround(96 * scale)));
        if (api->Recognize(nullptr) == 0) {
            std::unique_ptr<char[]> utf8(api->GetUTF8Text());
            QString raw = utf8 ? QString::fromUtf8(utf8.get()).simplified() : QString();
            if (containsCjk(raw))
                spaceByGaps(api, &raw);
            if (latin && containsCjk(raw))
                rereadLatinRuns(api, latin, line, scale, &raw);
            r.text = joinCjk(raw);
            r.confidence = r.text.isEmpty() ? -1 : api->MeanTextConf();
        }
        api->Clear();
        return r;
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

    // The Chinese model reads Latin words in a Chinese line with its own
    // Latin, which confuses l and L, d and 4: each run of Latin words is
    // read again by the English model, and its reading kept when it is at
    // least as sure.
    static void rereadLatinRuns(tesseract::TessBaseAPI* api, tesseract::TessBaseAPI* latin, const Gray& line,
                                double scale, QString* text)
    {
        struct Word {
            QString text;
            float confidence;
            int l, t, rr, b;
            bool latin;
        };
        std::vector<Word> words;
        std::unique_ptr<tesseract::ResultIterator> it(api->GetIterator());
        if (!it)
            return;
        do {
            std::unique_ptr<char[]> w(it->GetUTF8Text(tesseract::RIL_WORD));
            if (!w)
                continue;
            Word word{QString::fromUtf8(w.get()), it->Confidence(tesseract::RIL_WORD), 0, 0, 0, 0, true};
            if (!it->BoundingBox(tesseract::RIL_WORD, &word.l, &word.t, &word.rr, &word.b))
                continue;
            bool letter = false;
            for (QChar c : std::as_const(word.text)) {
                if (c.unicode() >= 0x80)
                    word.latin = false;
                letter = letter || c.isLetter();
            }
            word.latin = word.latin && letter;
            words.push_back(word);
        } while (it->Next(tesseract::RIL_WORD));
        if (words.empty())
            return;

        // Each word's place in the line's text, found in order.
        std::vector<int> at(words.size(), -1);
        int cursor = 0;
        for (size_t k = 0; k < words.size(); ++k) {
            const int found = text->indexOf(words[k].text, cursor);
            if (found < 0)
                return;
            at[k] = found;
            cursor = found + int(words[k].text.size());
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
            int letters = 0;
            for (size_t k = i; k < j; ++k)
                letters += int(std::count_if(words[k].text.begin(), words[k].text.end(), [](QChar c) { return c.isLetter(); }));
            if (letters < 2) {
                i = j;
                continue;
            }
            if (!imageSet) {
                latin->SetImage(line.pixels.data(), line.width, line.height, 1, line.width);
                latin->SetSourceResolution(int(std::lround(96 * scale)));
                imageSet = true;
            }
            const int pad = int(std::lround(3 * scale));
            const int x0 = std::max(0, l - pad), y0 = std::max(0, t - pad);
            const int x1 = std::min(line.width, rr + pad), y1 = std::min(line.height, b + pad);
            latin->SetRectangle(x0, y0, x1 - x0, y1 - y0);
            QString again;
            int confidence = -1;
            if (latin->Recognize(nullptr) == 0) {
                std::unique_ptr<char[]> utf8(latin->GetUTF8Text());
                again = utf8 ? QString::fromUtf8(utf8.get()).simplified() : QString();
                confidence = again.isEmpty() ? -1 : latin->MeanTextConf();
            }
            const bool ascii = std::all_of(again.begin(), again.end(), [](QChar c) { return c.unicode() < 0x80; });
            if (!again.isEmpty() && ascii && confidence >= runConfidence) {
                const int from = at[i];
                const int to = at[j - 1] + int(words[j - 1].text.size());
                out += text->mid(copied, from - copied) + again;
                copied = to;
            }
            i = j;
        }
        if (imageSet)
            latin->Clear();
        if (copied > 0)
            *text = out + text->mid(copied);
    }
};

Recognizer::Recognizer() = default;
Recognizer::~Recognizer() = default;

bool Recognizer::init(const QString& dataDir, const QStringList& languages, int threads)
{
    m_haveChinese = languages.contains(QStringLiteral("chi_sim"));
    m_haveEnglish = languages.contains(QStringLiteral("eng"));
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

std::vector<ReadLine> Recognizer::read(const Gray& image)
{
    const std::vector<TextLine> lines = findLines(image);
    std::vector<ReadLine> out(lines.size());
    std::atomic<size_t> next{0};
    // Lines read so far that held Chinese, and all lines read: the page's
    // script, which decides the model tried first.
    std::atomic<int> chineseLines{0}, readLines{0};
    const auto work = [&](Worker* w) {
        for (;;) {
            const size_t i = next.fetch_add(1);
            if (i >= lines.size())
                return;
            double scale = 1;
            const Gray prepared = prepareLine(image, lines[i].box, &scale);
            const bool chineseFirst =
                w->chinese && (!w->english || chineseLines.load() * 4 >= readLines.load());
            tesseract::TessBaseAPI* first = chineseFirst ? w->chinese.get() : w->english.get();
            tesseract::TessBaseAPI* second = chineseFirst ? w->english.get() : w->chinese.get();
            Reading best = Worker::readWith(first, prepared, scale, chineseFirst ? second : nullptr);
            const bool cjk = containsCjk(best.text);
            // English alone spaces Latin words that the Chinese model runs
            // together; Chinese text read by English alone is noise.
            const bool tryOther = second && (chineseFirst ? !cjk : best.confidence < kSureConfidence);
            if (tryOther) {
                const Reading other = Worker::readWith(second, prepared, scale, chineseFirst ? nullptr : first);
                const bool otherCjk = containsCjk(other.text);
                const bool take = chineseFirst ? (!otherCjk && other.confidence >= best.confidence - 10)
                                               : other.confidence > best.confidence;
                if (take && !other.text.isEmpty())
                    best = other;
            }
            if (containsCjk(best.text))
                ++chineseLines;
            ++readLines;
            Box ink = lines[i].box;
            // The contrast mask reaches one pixel past the ink on each side.
            if (ink.width() > 2 && ink.height() > 2) {
                ++ink.left;
                ++ink.top;
                --ink.right;
                --ink.bottom;
            }
            out[i] = {best.text, ink, std::clamp(best.confidence / 100.0, 0.0, 1.0)};
        }
    };
    std::vector<std::thread> threads;
    for (size_t t = 1; t < m_workers.size(); ++t)
        threads.emplace_back(work, m_workers[t].get());
    work(m_workers.front().get());
    for (std::thread& t : threads)
        t.join();
    out.erase(std::remove_if(out.begin(), out.end(), [](const ReadLine& l) { return l.text.isEmpty(); }), out.end());
    return out;
}

}  // namespace tessary::ocrengine
