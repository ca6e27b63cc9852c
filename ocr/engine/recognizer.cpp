#include "ocr/engine/recognizer.h"

#include "ocr/engine/textfix.h"

#include <tesseract/baseapi.h>

#include <QFile>

#include <algorithm>
#include <atomic>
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
    std::unique_ptr<tesseract::TessBaseAPI> chinese;  // chi_sim (+eng)
    std::unique_ptr<tesseract::TessBaseAPI> english;  // eng

    static std::unique_ptr<tesseract::TessBaseAPI> load(const QByteArray& dir, const char* langs)
    {
        auto api = std::make_unique<tesseract::TessBaseAPI>();
        if (api->Init(dir.constData(), langs, tesseract::OEM_LSTM_ONLY) != 0)
            return nullptr;
        api->SetPageSegMode(tesseract::PSM_SINGLE_LINE);
        // Lines come dark on white already.
        api->SetVariable("tessedit_do_invert", "0");
        return api;
    }

    static Reading readWith(tesseract::TessBaseAPI* api, const Gray& line, double scale)
    {
        Reading r;
        if (!api)
            return r;
        api->SetImage(line.pixels.data(), line.width, line.height, 1, line.width);
        api->SetSourceResolution(int(std::lround(96 * scale)));
        if (api->Recognize(nullptr) == 0) {
            std::unique_ptr<char[]> utf8(api->GetUTF8Text());
            if (utf8)
                r.text = joinCjk(QString::fromUtf8(utf8.get()).simplified());
            r.confidence = r.text.isEmpty() ? -1 : api->MeanTextConf();
        }
        api->Clear();
        return r;
    }
};

Recognizer::Recognizer() = default;
Recognizer::~Recognizer() = default;

bool Recognizer::init(const QString& dataDir, const QStringList& languages, int threads)
{
    m_haveChinese = languages.contains(QStringLiteral("chi_sim"));
    m_haveEnglish = languages.contains(QStringLiteral("eng"));
    const QByteArray dir = QFile::encodeName(dataDir);
    const QByteArray chineseLangs = m_haveEnglish ? QByteArray("chi_sim+eng") : QByteArray("chi_sim");
    m_workers.resize(size_t(std::max(1, threads)));
    std::atomic<bool> ok{true};
    std::vector<std::thread> loaders;
    for (auto& w : m_workers) {
        w = std::make_unique<Worker>();
        loaders.emplace_back([&, worker = w.get()] {
            if (m_haveChinese)
                worker->chinese = Worker::load(dir, chineseLangs.constData());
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
            Reading best = Worker::readWith(first, prepared, scale);
            const bool cjk = containsCjk(best.text);
            // English alone spaces Latin words that the Chinese model runs
            // together; Chinese text read by English alone is noise.
            const bool tryOther = second && (chineseFirst ? !cjk : best.confidence < kSureConfidence);
            if (tryOther) {
                const Reading other = Worker::readWith(second, prepared, scale);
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
