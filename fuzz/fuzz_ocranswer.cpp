// The OCR engine's standard output: any engine found in the OCR folder or
// beside the program may answer, so its lines are outside input. Cut at line
// feeds and trimmed as the engine reader cuts them; each line read as an
// answer.

#include "fuzz/fuzzsupport.h"
#include "ocr/localocrengine.h"

using namespace tessary;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::setMaxLen(argc, argv, fuzz::kLargeInputBytes);
    fuzz::quietQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input = fuzz::bytes(data, size);
    for (const QByteArray& raw : input.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.isEmpty())
            continue;
        const std::optional<LocalOcrEngine::Answer> answer = LocalOcrEngine::readAnswer(line);
        if (!answer)
            continue;
        if (answer->code != 100) {
            // (An empty failure text is the engine's; the reader shows its own.)
            TESSARY_FUZZ_CHECK(answer->boxes.isEmpty() && answer->text.isEmpty());
            continue;
        }
        for (const LocalOcrEngine::Box& box : answer->boxes) {
            TESSARY_FUZZ_CHECK(!box.text.isEmpty());
            // A rectangle is empty or has a real extent.
            TESSARY_FUZZ_CHECK(box.rect.isNull() || (box.rect.width() > 0 && box.rect.height() > 0));
        }
    }
    return 0;
}
