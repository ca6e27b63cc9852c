#pragma once

// Writes an animated GIF89a frame by frame. No colour analysis: every pixel
// goes to one fixed 3-3-2 palette, every frame is a full frame and the
// animation loops forever, so the cost per pixel stays small and constant.

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QString>

namespace tessary {

class GifEncoder {
public:
    GifEncoder(const QString& path, int width, int height);
    ~GifEncoder();
    GifEncoder(const GifEncoder&) = delete;
    GifEncoder& operator=(const GifEncoder&) = delete;

    // Opens the file (replacing what is there) and writes the header and the
    // loop extension.
    bool open();
    // False when not open, closed, or when writing the frame failed.
    bool addFrame(const QImage& image, int delayMs);
    // Writes the trailer and closes the file; false when a write failed at any
    // point since open (the file is then incomplete). A second call does
    // nothing and answers as the first did.
    bool close();

    bool isOpen() const { return m_headerWritten && !m_closed; }
    // The first write error since open, empty while every write succeeded.
    QString writeError() const { return m_writeError; }
    QString path() const { return m_file.fileName(); }

    // Palette index of one colour (RRRGGGBB).
    static quint8 paletteIndex(int r, int g, int b)
    {
        return quint8((r & 0xE0) | ((g >> 3) & 0x1C) | (b >> 6));
    }
    // The palette as 256 RGB triples.
    static QByteArray palette();
    // The image data block of one frame: minimum code size 8, the LZW codes
    // in sub-blocks of at most 255 bytes, the block terminator.
    static QByteArray lzwImageData(const quint8* indices, qsizetype count);
    // The index buffer of an image at the given size (stretched when needed).
    static QByteArray indexFrame(const QImage& image, int width, int height);

private:
    bool writeBytes(const QByteArray& bytes);
    QByteArray header() const;
    static QByteArray netscapeLoopExt();
    int nextDelayCs(int delayMs);

    QFile m_file;
    int m_width;
    int m_height;
    bool m_headerWritten = false;
    bool m_closed = false;
    bool m_closeResult = true;
    QString m_writeError;
    // Delays carry their remainder: the milliseconds asked for so far and the
    // hundredths already written, so 33/33/34 ms become 3/3/4.
    qint64 m_totalMs = 0;
    qint64 m_writtenCs = 0;
};

}  // namespace tessary
