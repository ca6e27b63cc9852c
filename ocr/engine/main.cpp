// tessary-ocr: the resident OCR engine that ships with Tessary, backed by
// Tesseract. It speaks the JSON-lines engine protocol the program expects of
// any local engine: it loads its language data once, prints
// "OCR init completed", then answers one {"image_path": "..."} line with one
// JSON line: code 100 with one item per text line in reading order (text,
// score 0..1, four corner points in image pixels), 101 for no text, another
// code with a message when the request cannot be served (request.h). Lines
// are found by screentext and read by a few threads at once (recognizer).

#include "ocr/engine/recognizer.h"
#include "ocr/engine/request.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>
#include <unistd.h>

using namespace tessary::ocrengine;

namespace {

constexpr const char* kLanguages[] = {"chi_sim", "eng"};

void answer(const QJsonObject& obj)
{
    const QByteArray line = QJsonDocument(obj).toJson(QJsonDocument::Compact);
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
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

    // A few lines at a time: more threads than this gain little on a page
    // and cost each its own copy of the models.
    int threads = int(std::min(4u, std::max(1u, std::thread::hardware_concurrency())));
    if (const int given = qEnvironmentVariableIntValue("TESSARY_OCR_THREADS"); given > 0)
        threads = std::min(given, 16);
    Recognizer recognizer;
    const bool loaded = !present.isEmpty() && recognizer.init(dataDir, present, threads);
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

    const Engine engine{&recognizer, loaded, dataWarning};

    std::string raw;
    while (std::getline(std::cin, raw)) {
        const QJsonObject out = answerRequest(QByteArray::fromStdString(raw), engine);
        if (!out.isEmpty())
            answer(out);
    }
    return 0;
}
