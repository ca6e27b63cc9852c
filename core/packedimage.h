#pragma once

// An image kept small while nobody looks at it: its rows deflated at a fast
// level, in bands that pack and unpack on several threads at once. Screen
// pictures (panels, text, flat colour) shrink many-fold, and an 800×600
// one comes back in a few milliseconds; bands like photographs are stored
// as the residuals of PNG's row predictors, which shrinks them by a third
// more than their bytes deflated. Lossless in every respect a reader
// can see: unpacking gives the same format, pixels, colour table, device
// pixel ratio, colour space, resolution, offset and text as were packed,
// premultiplied alpha included (no round trip through straight alpha).

#include <QByteArray>
#include <QColorSpace>
#include <QImage>
#include <QList>
#include <QMap>
#include <QPoint>
#include <QSize>
#include <QString>

namespace tessary {

class PackedImage {
public:
    PackedImage() = default;

    // Any thread. Null for a null image, or when the compressor could not
    // be set up (the caller then keeps the image as it is).
    static PackedImage pack(const QImage& image);

    bool isNull() const { return m_bands.isEmpty(); }
    QSize size() const { return m_size; }
    double devicePixelRatio() const { return m_devicePixelRatio; }
    // The compressed rows, what holding the image costs beside a few fields.
    qsizetype packedBytes() const;

    // Any thread. The image as it was packed; a null image for a null pack.
    QImage unpack() const;

private:
    // The rows as they are, or (photo-like rows) the residuals of their
    // predictors, row by row or in byte planes.
    enum class Coding : uchar { Plain, ResidualRows, ResidualPlanes };
    struct Band {
        int firstRow = 0;
        int rows = 0;
        Coding coding = Coding::Plain;
        QByteArray data;
    };

    QList<Band> m_bands;
    QSize m_size;
    QImage::Format m_format = QImage::Format_Invalid;
    double m_devicePixelRatio = 1.0;
    QColorSpace m_colorSpace;
    QList<QRgb> m_colorTable;
    int m_dotsPerMeterX = 0;
    int m_dotsPerMeterY = 0;
    QPoint m_offset;
    QMap<QString, QString> m_text;
};

}  // namespace tessary
