// A picture file the user names (to edit, view or pin), or one a history
// entry points at: opened and decoded by the program's own reader with its
// bounds (a regular file only, the size its header declares at most 256
// megapixels before anything is decoded, the editor's allocation limit),
// then read for QR codes and barcodes as a pin does. A picture comes back
// within the bound or not at all, with the reason when it was refused.
//
// Input: the first byte picks the file's suffix (the reader decides by the
// content whatever it says), the rest is the file.

#include "core/filetypes.h"
#include "fuzz/fuzzsupport.h"
#include "pins/qrdecodeutil.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImageReader>

using namespace tessary;

namespace {

const char* const kSuffixes[] = {"png", "jpg", "jpeg", "webp", "bmp", "tif", "tiff", "gif",
                                 "ico", "svg", "ppm", "xpm", "PNG", ""};
// zxing reads a pin's picture; the fuzzer spares it the largest pictures,
// whose decode takes seconds and finds nothing a smaller one does not.
constexpr qint64 kMaxScannedPixels = 4 * 1024 * 1024;

QString g_folder;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::setMaxLen(argc, argv, fuzz::kLargeInputBytes);
    fuzz::quietQt();
    fuzz::makeApplication<QGuiApplication>();
    // The limit the editor sets before its first picture (1 GiB), which
    // then holds for every reader of the program.
    QImageReader::setAllocationLimit(1024);
    g_folder = fuzz::privateHome() + QStringLiteral("/pictures");
    QDir().mkpath(g_folder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const char* suffix = kSuffixes[data[0] % std::size(kSuffixes)];
    const QString path = g_folder + QStringLiteral("/picture") + (*suffix ? QStringLiteral(".") : QString())
                         + QString::fromLatin1(suffix);
    fuzz::writeFile(path, fuzz::bytes(data + 1, size - 1));
    QString why;
    bool refused = false;
    const QImage image = readRegularImage(path, &why, &refused);
    // What the header declares, asked only of a picture the bounds let
    // through: asking a refused one would do what the bounds refused.
    const QSize declared = image.isNull() ? QSize() : QImageReader(path).size();
    QFile::remove(path);
    if (image.isNull()) {
        if (refused)
            TESSARY_FUZZ_CHECK(!why.isEmpty());
        return 0;
    }
    TESSARY_FUZZ_CHECK(!refused);
    // Within the bound the header declared, else within the allocation limit.
    if (declared.isValid())
        TESSARY_FUZZ_CHECK(qint64(declared.width()) * declared.height() <= kMaxImagePixels);
    TESSARY_FUZZ_CHECK(image.sizeInBytes() <= qsizetype(QImageReader::allocationLimit()) * 1024 * 1024);
    if (qint64(image.width()) * image.height() > kMaxScannedPixels)
        return 0;
    const QList<QrDecodeUtil::Code> codes = QrDecodeUtil::decode(image);
    for (const QrDecodeUtil::Code& code : codes) {
        TESSARY_FUZZ_CHECK(!code.text.isEmpty());
        QrDecodeUtil::menuLabel(code.text);
        QrDecodeUtil::copiedExcerpt(code.text);
        const QUrl url = QrDecodeUtil::openableUrl(code.text);
        if (!url.isEmpty())
            TESSARY_FUZZ_CHECK((url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"))
                               && !url.host().isEmpty());
    }
    QrDecodeUtil::tooltipText(codes);
    return 0;
}
