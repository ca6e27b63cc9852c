#pragma once

// Reads the QR codes and barcodes of an image with zxing-cpp, and the few
// texts the pin shows for them (badge tooltip, menu entries, copy toast).

#include <QImage>
#include <QList>
#include <QMetaType>
#include <QRect>
#include <QString>
#include <QUrl>

namespace tessary {

class QrDecodeUtil {
public:
    struct Code {
        QString format;  // the library's name of the format
        QString text;    // decoded content, from the library's UTF-8
        QRect rect;      // bounding box of the four corners, image pixels
    };

    // Every valid code with a non-empty text, in the library's order.
    // Callable from any thread; library errors are logged and give none.
    static QList<Code> decode(const QImage& image);

    // The badge's tooltip body: the first code's text, cut at 60 characters;
    // with several codes prefixed by their count.
    static QString tooltipText(const QList<Code>& codes);
    // A code's entry in the badge menu: cut to 40 characters when past 42.
    static QString menuLabel(const QString& text);
    // The copy toast's excerpt: cut to 38 characters when past 40.
    static QString copiedExcerpt(const QString& text);
    // The address to open for a code text, or an empty URL when the text is
    // no web address: only http(s) with a host ever opens.
    static QUrl openableUrl(const QString& text);
};

}  // namespace tessary

Q_DECLARE_METATYPE(tessary::QrDecodeUtil::Code)
