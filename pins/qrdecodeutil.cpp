// The zxing-cpp wrapper and the code texts of the pin's badge.

#include "pins/qrdecodeutil.h"

#include "core/logging.h"

#include <QCoreApplication>

#include <ZXing/BarcodeFormat.h>
#include <ZXing/DecodeHints.h>
#include <ZXing/ImageView.h>
#include <ZXing/ReadBarcode.h>

#include <algorithm>
#include <exception>

namespace tessary {

namespace {

// Keeping fewer characters than the limit leaves room for the ellipsis. With 60 and 58, a text of
// 60 stays whole and one of 61 becomes 58 plus the ellipsis.
QString cut(const QString& text, int limit, int keep)
{
    return text.size() > limit ? text.left(keep) + QChar(0x2026) : text;
}

}  // namespace

QList<QrDecodeUtil::Code> QrDecodeUtil::decode(const QImage& image)
{
    QList<Code> codes;
    if (image.isNull())
        return codes;
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    // The conversion yields a null image when it fails, for instance for lack of memory.
    if (grey.isNull() || grey.width() < 1 || grey.height() < 1)
        return codes;
    try {
        // The view only points at the pixels of grey, which must therefore outlive the read.
        // QImage pads its rows to multiples of four bytes, so the row stride is passed explicitly:
        // a width of 101 has a stride of 104.
        const ZXing::ImageView view(grey.constBits(), grey.width(), grey.height(),
                                    ZXing::ImageFormat::Lum, int(grey.bytesPerLine()), 1);
        const ZXing::DecodeHints hints;
        const ZXing::Results results = ZXing::ReadBarcodes(view, hints);
        for (const ZXing::Result& r : results) {
            if (!r.isValid())
                continue;
            const std::string utf8 = r.text();
            // The explicit size keeps a zero byte inside the content from ending the text early.
            const QString text = QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
            if (text.isEmpty())
                continue;
            const auto& pos = r.position();
            // A code may lie rotated in the image, so no corner can be taken for the top left one.
            // Corners (10,5), (40,8), (38,36) and (8,33) give x 8 to 40 and y 5 to 36.
            int x0 = pos[0].x, x1 = pos[0].x, y0 = pos[0].y, y1 = pos[0].y;
            for (const auto& pt : pos) {
                x0 = std::min(x0, pt.x);
                x1 = std::max(x1, pt.x);
                y0 = std::min(y0, pt.y);
                y1 = std::max(y1, pt.y);
            }
            Code code;
            code.format = QString::fromLatin1(ZXing::ToString(r.format()));
            code.text = text;
            code.rect = QRect(QPoint(x0, y0), QPoint(x1, y1));
            codes.append(code);
        }
    } catch (const std::exception& e) {
        qCWarning(txCore) << "QrDecode · 解码异常:" << e.what();
        // Codes collected before the exception are dropped too, so a caller gets the full list or
        // an empty one.
        return {};
    }
    return codes;
}

QString QrDecodeUtil::tooltipText(const QList<Code>& codes)
{
    if (codes.isEmpty())
        return {};
    // The text goes in with the last arg() call, after the count, so a "%1" inside a code's
    // content is not taken for a placeholder.
    const QString first = cut(codes.first().text, 60, 58);
    if (codes.size() > 1)
        return QCoreApplication::translate("tessary::PinWindow", "%1 个码 · %2")
            .arg(codes.size())
            .arg(first);
    return first;
}

QString QrDecodeUtil::menuLabel(const QString& text) { return cut(text, 42, 40); }

QString QrDecodeUtil::copiedExcerpt(const QString& text) { return cut(text, 40, 38); }

QUrl QrDecodeUtil::openableUrl(const QString& text)
{
    const QString trimmed = text.trimmed();
    const bool looksLikeWeb = trimmed.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
        || trimmed.startsWith(QLatin1String("https://"), Qt::CaseInsensitive)
        || trimmed.startsWith(QLatin1String("www."), Qt::CaseInsensitive);
    if (!looksLikeWeb)
        return {};
    const QUrl url = QUrl::fromUserInput(trimmed);
    const QString scheme = url.scheme().toLower();
    // A code can say anything; only a plain web address is handed on.
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        || url.host().isEmpty())
        return {};
    return url;
}

}  // namespace tessary
