// An AI service's answer to the boxed OCR prompt: text boxes as fractions of
// the picture, read into rectangles. The model writes whatever it likes, so
// every number is outside input. Two bytes each give the picture's width and
// height (1 to 32768), the rest is the answer.

#include "fuzz/fuzzsupport.h"
#include "ocr/ocrservice.h"

using namespace tessary;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::quietQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    const QSize picture(1 + ((data[0] << 8 | data[1]) & 0x7fff), 1 + ((data[2] << 8 | data[3]) & 0x7fff));
    const QString answer = QString::fromUtf8(fuzz::bytes(data + 4, size - 4));
    for (const OcrService::TextBox& box : OcrService::parseBoxes(answer, picture)) {
        TESSARY_FUZZ_CHECK(!box.text.isEmpty());
        TESSARY_FUZZ_CHECK(box.rect.width() >= 1 && box.rect.height() >= 1);
        // Within the range a rectangle's sums hold: the corners are whole.
        const qint64 right = qint64(box.rect.left()) + box.rect.width();
        const qint64 bottom = qint64(box.rect.top()) + box.rect.height();
        TESSARY_FUZZ_CHECK(right <= (qint64(1) << 25) && bottom <= (qint64(1) << 25));
        TESSARY_FUZZ_CHECK(box.rect.left() >= -(1 << 24) && box.rect.top() >= -(1 << 24));
    }
    return 0;
}
