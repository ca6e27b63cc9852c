// The OCR engine's standard input, and what Tesseract answers it: a request
// line taken as tessary-ocr takes it (read, the image it names loaded by
// Leptonica, the lines found and read by Tesseract with both languages,
// the text mended), and the answer read back as the program reads any
// engine's answers. Whatever the line and the picture, the engine answers
// with one line the program can read: code 100 with the lines' text and
// boxes inside the picture, 101 for no text, or an error with its message.
//
// Input: the request line, a line feed, then the bytes of the image file,
// which "$IMAGE" in the request names. TESSARY_FUZZ_VERBOSE=1 shows the
// answer.

#include "fuzz/fuzzsupport.h"
#include "ocr/engine/recognizer.h"
#include "ocr/engine/request.h"
#include "ocr/localocrengine.h"

#include <leptonica/allheaders.h>

#include <QFile>
#include <QJsonDocument>

#include <cstdlib>

#include <unistd.h>

using namespace tessary;
using namespace tessary::ocrengine;

namespace {

// Debian's folder of the two languages the engine reads.
constexpr char kTessdata[] = "/usr/share/tesseract-ocr/5/tessdata";

Recognizer* g_recognizer = nullptr;
Engine g_engine;
QString g_image;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::setMaxLen(argc, argv, fuzz::kLargeInputBytes);
    fuzz::quietQt();
    // The engine's own setting: Tesseract's threads slow a page down, and on
    // a busy machine they wait for each other for seconds. The runtime reads
    // its limit when it loads, so, as the engine does, set it and start again.
    if (!std::getenv("OMP_THREAD_LIMIT")) {
        ::setenv("OMP_THREAD_LIMIT", "1", 1);
        ::execv("/proc/self/exe", *argv);
    }
    fuzz::privateHome();
    g_recognizer = new Recognizer;
    const QStringList languages{QStringLiteral("chi_sim"), QStringLiteral("eng")};
    if (!g_recognizer->init(QString::fromLatin1(kTessdata), languages, 1))
        fuzz::fail("Tesseract's language data did not load");
    g_engine = Engine{g_recognizer, true, QString()};
    g_image = fuzz::privateHome() + QStringLiteral("/request.image");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input = fuzz::bytes(data, size);
    const qsizetype cut = input.indexOf('\n');
    QByteArray request = cut < 0 ? input : input.left(cut);
    fuzz::writeFile(g_image, cut < 0 ? QByteArray() : input.mid(cut + 1));
    request.replace("$IMAGE", QFile::encodeName(g_image));

    const QJsonObject answer = answerRequest(request, g_engine);
    if (answer.isEmpty()) {
        TESSARY_FUZZ_CHECK(request.trimmed().isEmpty());
        return 0;
    }
    // The line as the engine writes it, and as the program reads it.
    const QByteArray line = QJsonDocument(answer).toJson(QJsonDocument::Compact);
    TESSARY_FUZZ_CHECK(!line.contains('\n'));
    if (qEnvironmentVariableIntValue("TESSARY_FUZZ_VERBOSE") > 0)
        std::fprintf(stderr, "%s\n", line.left(300).constData());
    const std::optional<LocalOcrEngine::Answer> read = LocalOcrEngine::readAnswer(line);
    if (!read)
        fuzz::fail("the program cannot read the engine's answer");
    const int code = answer.value(QStringLiteral("code")).toInt();
    TESSARY_FUZZ_CHECK(read->code == code);
    if (code == 101) {
        TESSARY_FUZZ_CHECK(read->boxes.isEmpty());
        return 0;
    }
    if (code != 100) {
        TESSARY_FUZZ_CHECK(code == 202 || code == 203);
        TESSARY_FUZZ_CHECK(!answer.value(QStringLiteral("data")).toString().isEmpty());
        return 0;
    }
    // Lines with text, inside the picture as the engine read it.
    Pix* pix = pixRead(QFile::encodeName(g_image).constData());
    TESSARY_FUZZ_CHECK(pix);
    const int width = int(pixGetWidth(pix));
    const int height = int(pixGetHeight(pix));
    pixDestroy(&pix);
    TESSARY_FUZZ_CHECK(!read->boxes.isEmpty());
    for (const LocalOcrEngine::Box& box : read->boxes) {
        TESSARY_FUZZ_CHECK(!box.text.isEmpty());
        TESSARY_FUZZ_CHECK(box.rect.isValid() && box.rect.left() >= 0 && box.rect.top() >= 0);
        TESSARY_FUZZ_CHECK(box.rect.right() < width && box.rect.bottom() < height);
    }
    return 0;
}
