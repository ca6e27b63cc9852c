// tessary-ocr: the resident OCR engine that ships with Tessary, backed by
// Tesseract. It speaks the JSON-lines engine protocol the program expects of
// any local engine: it loads its language data once, prints
// "OCR init completed", then answers one {"image_path": "..."} line with one
// JSON line: code 100 with one item per text line (text, score 0..1, four
// corner points in image pixels), 101 for no text, another code with a
// message when the request cannot be served.

#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>
#include <leptonica/allheaders.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

constexpr const char* kLanguages[] = {"chi_sim", "eng"};

// Code points Tesseract separates with spaces although the script has none.
bool isCjk(QChar c)
{
    const ushort u = c.unicode();
    return (u >= 0x3000 && u <= 0x303F)     // CJK punctuation
           || (u >= 0x3040 && u <= 0x30FF)  // kana
           || (u >= 0x3400 && u <= 0x4DBF)  // extension A
           || (u >= 0x4E00 && u <= 0x9FFF)  // unified ideographs
           || (u >= 0xF900 && u <= 0xFAFF)  // compatibility ideographs
           || (u >= 0xFF00 && u <= 0xFFEF)  // full-width forms
           || c.isHighSurrogate() || c.isLowSurrogate();
}

// Chinese text sets its brackets full width; Tesseract reads them as ASCII.
// A "(" next to a CJK character (spaces aside) becomes "（", and the ")"
// that closes it "）".
QString fullWidthBrackets(const QString& s)
{
    QString out = s;
    for (int i = 0; i < out.size(); ++i) {
        if (out.at(i) != QLatin1Char('('))
            continue;
        int before = i - 1;
        while (before >= 0 && out.at(before).isSpace())
            --before;
        const bool cjkBefore = before >= 0 && isCjk(out.at(before));
        const bool cjkAfter = i + 1 < out.size() && isCjk(out.at(i + 1));
        if (!cjkBefore && !cjkAfter)
            continue;
        const int close = out.indexOf(QLatin1Char(')'), i + 1);
        const int nextOpen = out.indexOf(QLatin1Char('('), i + 1);
        out[i] = QChar(0xFF08);
        if (close > 0 && (nextOpen < 0 || close < nextOpen))
            out[close] = QChar(0xFF09);
    }
    return out;
}

// Drops runs of white space that stand between two CJK characters and trims
// the line; spaces between Latin words, and between Latin and CJK, stay.
QString joinCjk(const QString& line)
{
    const QString s = fullWidthBrackets(line.trimmed());
    QString out;
    out.reserve(s.size());
    for (int i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        if (c.isSpace()) {
            int j = i;
            while (j < s.size() && s.at(j).isSpace())
                ++j;
            const bool before = !out.isEmpty() && isCjk(out.back());
            const bool after = j < s.size() && isCjk(s.at(j));
            if (!(before && after))
                out += QLatin1Char(' ');
            i = j - 1;
            continue;
        }
        out += c;
    }
    return out;
}

bool containsCjk(const QString& text)
{
    for (QChar c : text) {
        if (isCjk(c))
            return true;
    }
    return false;
}

// Whether the line at the iterator holds a word of two or more Latin letters
// that the Chinese model recognised: that model knows no spaces between such
// words and runs them together.
bool latinRunFromChinese(const tesseract::ResultIterator& lineStart)
{
    tesseract::ResultIterator word(lineStart);
    do {
        const char* lang = word.WordRecognitionLanguage();
        if (lang && std::strcmp(lang, "chi_sim") == 0) {
            std::unique_ptr<char[]> w(word.GetUTF8Text(tesseract::RIL_WORD));
            if (w) {
                const QString text = QString::fromUtf8(w.get());
                int latin = 0;
                for (QChar c : text) {
                    if (c.unicode() < 0x80 && c.isLetter())
                        ++latin;
                }
                if (latin >= 2)
                    return true;
            }
        }
        if (word.IsAtFinalElement(tesseract::RIL_TEXTLINE, tesseract::RIL_WORD))
            break;
    } while (word.Next(tesseract::RIL_WORD));
    return false;
}

void answer(const QJsonObject& obj)
{
    const QByteArray line = QJsonDocument(obj).toJson(QJsonDocument::Compact);
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void answerError(int code, const QString& message)
{
    answer(QJsonObject{{QStringLiteral("code"), code}, {QStringLiteral("data"), message}});
}

// Where the language data lies: the --models folder when it holds any
// ".traineddata"; else TESSDATA_PREFIX when set (and only there, so a
// chosen folder is never silently replaced); else Debian's folders.
QString findDataDir(const QString& modelsArg)
{
    const auto hasData = [](const QString& dir) {
        return !QDir(dir).entryList({QStringLiteral("*.traineddata")}, QDir::Files).isEmpty();
    };
    if (!modelsArg.isEmpty() && hasData(modelsArg))
        return QFileInfo(modelsArg).absoluteFilePath();
    const QByteArray prefix = qgetenv("TESSDATA_PREFIX");
    if (!prefix.isEmpty())
        return QFileInfo(QString::fromLocal8Bit(prefix)).absoluteFilePath();
    for (const QString& dir : {QStringLiteral("/usr/share/tesseract-ocr/5/tessdata"),
                               QStringLiteral("/usr/share/tesseract-ocr/4.00/tessdata"),
                               QStringLiteral("/usr/share/tessdata")}) {
        if (hasData(dir))
            return dir;
    }
    return QString();
}

}  // namespace

int main(int argc, char** argv)
{
    // Tesseract's OpenMP threads make a dense page slower, not faster, on a
    // small machine. The runtime reads its limit when it loads, so set it
    // and start again. A limit given from outside is kept.
    if (!std::getenv("OMP_THREAD_LIMIT")) {
        ::setenv("OMP_THREAD_LIMIT", "1", 1);
        ::execv("/proc/self/exe", argv);
        // exec failed: carry on with the runtime's own choice
    }

    QString modelsArg;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg.startsWith(QLatin1String("--models=")))
            modelsArg = arg.mid(9);
    }
    // The engine's working directory is its own folder, so a relative
    // models folder is looked for there.
    const QString dataDir = findDataDir(modelsArg);

    QStringList present;
    QStringList missing;
    for (const char* lang : kLanguages) {
        const QString name = QString::fromLatin1(lang);
        if (!dataDir.isEmpty() && QFileInfo::exists(dataDir + QLatin1Char('/') + name + QLatin1String(".traineddata")))
            present << name;
        else
            missing << name;
    }

    auto api = std::make_unique<tesseract::TessBaseAPI>();
    bool loaded = false;
    if (!present.isEmpty()) {
        const QByteArray path = QFile::encodeName(dataDir);
        const QByteArray langs = present.join(QLatin1Char('+')).toLatin1();
        loaded = api->Init(path.constData(), langs.constData(), tesseract::OEM_LSTM_ONLY) == 0;
        if (loaded) {
            // Screens hold text at odd places; the page layout analysis still
            // finds the lines, and no dictionary corrections of words.
            api->SetPageSegMode(tesseract::PSM_AUTO);
            api->SetVariable("preserve_interword_spaces", "0");
            api->SetVariable("user_defined_dpi", "96");
        }
    }
    // Used only to re-read Latin lines the combined model ran together.
    std::unique_ptr<tesseract::TessBaseAPI> engApi;
    if (loaded && present.contains(QLatin1String("eng")) && present.size() > 1) {
        engApi = std::make_unique<tesseract::TessBaseAPI>();
        const QByteArray path = QFile::encodeName(dataDir);
        if (engApi->Init(path.constData(), "eng", tesseract::OEM_LSTM_ONLY) == 0)
            engApi->SetPageSegMode(tesseract::PSM_SINGLE_LINE);
        else
            engApi.reset();
    }
    QString dataWarning;
    if (!missing.isEmpty())
        dataWarning = QStringLiteral("缺少语言数据：%1（在 %2 中未找到对应的 .traineddata）")
                          .arg(missing.join(QStringLiteral(", ")),
                               dataDir.isEmpty() ? QStringLiteral("tessdata") : dataDir);
    if (!loaded && !present.isEmpty()) {
        dataWarning = QStringLiteral("无法载入语言数据 %1（%2）").arg(present.join(QLatin1Char('+')), dataDir);
        missing = present;
    }

    std::cout << "OCR init completed" << std::endl;

    std::string raw;
    while (std::getline(std::cin, raw)) {
        QByteArray line = QByteArray::fromStdString(raw).trimmed();
        if (line.isEmpty())
            continue;
        QJsonParseError perr{};
        const QJsonDocument doc = QJsonDocument::fromJson(line, &perr);
        if (perr.error != QJsonParseError::NoError || !doc.isObject()) {
            answerError(202, QStringLiteral("请求不是 JSON 对象"));
            continue;
        }
        const QString imagePath = doc.object().value(QStringLiteral("image_path")).toString();
        if (imagePath.isEmpty()) {
            answerError(202, QStringLiteral("请求缺少 image_path"));
            continue;
        }
        if (!loaded) {
            answerError(201, dataWarning);
            continue;
        }
        Pix* pix = pixRead(QFile::encodeName(imagePath).constData());
        if (!pix) {
            answerError(203, QStringLiteral("无法读取图像：%1").arg(imagePath));
            continue;
        }
        api->SetImage(pix);
        api->SetSourceResolution(96);
        QJsonArray items;
        if (api->Recognize(nullptr) == 0) {
            std::unique_ptr<tesseract::ResultIterator> it(api->GetIterator());
            bool engImageSet = false;
            if (it) {
                do {
                    std::unique_ptr<char[]> utf8(it->GetUTF8Text(tesseract::RIL_TEXTLINE));
                    if (!utf8)
                        continue;
                    QString text = joinCjk(QString::fromUtf8(utf8.get()));
                    if (text.isEmpty())
                        continue;
                    int l = 0, t = 0, r = 0, b = 0;
                    if (!it->BoundingBox(tesseract::RIL_TEXTLINE, &l, &t, &r, &b))
                        continue;
                    const double score = it->Confidence(tesseract::RIL_TEXTLINE) / 100.0;
                    // The Chinese model reads a run of Latin words as one
                    // word and drops the spaces. A line without any CJK
                    // text is then read again by the English model alone.
                    if (engApi && !containsCjk(text) && latinRunFromChinese(*it)) {
                        if (!engImageSet) {
                            engApi->SetImage(pix);
                            engApi->SetSourceResolution(96);
                            engImageSet = true;
                        }
                        constexpr int kPad = 3;
                        const int x0 = std::max(0, l - kPad), y0 = std::max(0, t - kPad);
                        engApi->SetRectangle(x0, y0, std::min(int(pixGetWidth(pix)), r + kPad) - x0,
                                             std::min(int(pixGetHeight(pix)), b + kPad) - y0);
                        std::unique_ptr<char[]> again(engApi->GetUTF8Text());
                        const QString reread = again ? QString::fromUtf8(again.get()).simplified() : QString();
                        if (!reread.isEmpty())
                            text = reread;
                    }
                    const QJsonArray box{QJsonArray{l, t}, QJsonArray{r, t}, QJsonArray{r, b},
                                         QJsonArray{l, b}};
                    items.append(QJsonObject{{QStringLiteral("text"), text},
                                             {QStringLiteral("score"), qBound(0.0, score, 1.0)},
                                             {QStringLiteral("box"), box}});
                } while (it->Next(tesseract::RIL_TEXTLINE));
            }
            if (engImageSet)
                engApi->Clear();
        }
        api->Clear();
        pixDestroy(&pix);

        QJsonObject out;
        if (items.isEmpty()) {
            out.insert(QStringLiteral("code"), 101);
            out.insert(QStringLiteral("data"), QStringLiteral("No text found in image."));
        } else {
            out.insert(QStringLiteral("code"), 100);
            out.insert(QStringLiteral("data"), items);
        }
        if (!dataWarning.isEmpty())
            out.insert(QStringLiteral("warning"), dataWarning);
        answer(out);
    }
    return 0;
}
