// An AI service's answer to the annotation prompt: items that point at an
// OCR box by index or carry a box of their own as fractions of the picture,
// read into annotations for the editor. The first byte says how many OCR
// boxes there are (0 to 7), eight bytes each give one (its place and size in
// the picture), two bytes each the picture's width and height; the rest is
// the answer.

#include "ai/aiannotateservice.h"
#include "fuzz/fuzzsupport.h"

using namespace tessary;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::quietQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 5)
        return 0;
    const int boxCount = data[0] % 8;
    size_t at = 1;
    const auto word = [&](size_t i) { return int(data[i] << 8 | data[i + 1]); };
    if (size < at + 4 + size_t(boxCount) * 8)
        return 0;
    const QSize picture(1 + (word(at) & 0x3fff), 1 + (word(at + 2) & 0x3fff));
    at += 4;
    QList<OcrService::TextBox> boxes;
    for (int i = 0; i < boxCount; ++i, at += 8) {
        // Signed, so boxes may lie partly or wholly outside the picture.
        const QRect rect(int(int16_t(word(at))), int(int16_t(word(at + 2))), word(at + 4) & 0x7fff,
                         word(at + 6) & 0x7fff);
        boxes.append({QStringLiteral("box %1").arg(i), rect});
    }
    const QString answer = QString::fromUtf8(fuzz::bytes(data + at, size - at));
    const auto result = AiAnnotateService::parseAnnotations(answer, picture, boxes);
    if (!result)
        return 0;
    const QRect image(QPoint(0, 0), picture);
    for (const AiAnnotateService::Annotation& a : *result) {
        TESSARY_FUZZ_CHECK(image.contains(a.box));
        TESSARY_FUZZ_CHECK(a.box.width() > 2 && a.box.height() > 2);
        TESSARY_FUZZ_CHECK(a.label.size() <= 32);
    }
    return 0;
}
