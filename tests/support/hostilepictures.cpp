/*
 * Builds BMP, PNG and GIF files byte by byte, so that the size a header declares need not match
 * the data behind it. Little-endian helpers serve BMP and GIF, a big-endian one PNG, whose
 * complete chunks pass through one function that adds length and checksum. The cut PNG is made by
 * trimming the tail of a small one, so it depends on that file's exact chunk layout.
 */
#include "tests/support/hostilepictures.h"

#include <QtEndian>

#include <zlib.h>

namespace tessary::test {

namespace {

void put16le(QByteArray* out, quint16 v)
{
    out->append(char(v & 0xff));
    out->append(char(v >> 8));
}

void put32le(QByteArray* out, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        out->append(char((v >> (8 * i)) & 0xff));
}

void put32be(QByteArray* out, quint32 v)
{
    for (int i = 3; i >= 0; --i)
        out->append(char((v >> (8 * i)) & 0xff));
}

// The length counts the data alone, while the CRC covers type and data, so those two are joined
// before it is taken.
void chunk(QByteArray* out, const char* type, const QByteArray& data)
{
    put32be(out, quint32(data.size()));
    QByteArray body(type, 4);
    body += data;
    out->append(body);
    put32be(out, quint32(::crc32(0, reinterpret_cast<const Bytef*>(body.constData()), uInt(body.size()))));
}

QByteArray ihdr(const QSize& size, int depth, int colourType)
{
    QByteArray h;
    put32be(&h, quint32(size.width()));
    put32be(&h, quint32(size.height()));
    h.append(char(depth));
    h.append(char(colourType));
    h.append(char(0));
    h.append(char(0));
    h.append(char(0));
    return h;
}

}  // namespace

QByteArray bmpDeclaring(const QSize& size)
{
    QByteArray out("BM");
    // File size 55 and pixel offset 54: a 14-byte file header, a 40-byte info header, then one
    // byte of pixels.
    put32le(&out, 55);
    put32le(&out, 0);
    put32le(&out, 54);
    put32le(&out, 40);
    put32le(&out, quint32(size.width()));
    put32le(&out, quint32(size.height()));
    put16le(&out, 1);
    put16le(&out, 24);
    for (int i = 0; i < 6; ++i)
        put32le(&out, 0);
    out.append(char(0));
    return out;
}

QByteArray pngDeclaring(const QSize& size)
{
    QByteArray out("\x89PNG\r\n\x1a\n", 8);
    chunk(&out, "IHDR", ihdr(size, 8, 2));
    // Sixteen zero bytes cover a 4 × 1 picture in RGB (a filter byte and 12 of colour); a larger
    // declared size gets the same few.
    const QByteArray row(16, '\0');
    QByteArray packed(64, '\0');
    uLongf packedSize = uLongf(packed.size());
    ::compress(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(row.constData()),
               uLong(row.size()));
    packed.truncate(int(packedSize));
    chunk(&out, "IDAT", packed);
    chunk(&out, "IEND", {});
    return out;
}

QByteArray pngCutInsideAHugeChunk(bool beforePixels)
{
    // The 25 bytes are IHDR: 4 of length, 4 of type, 13 of data, 4 of CRC. An empty IEND is 12.
    QByteArray out = pngDeclaring(QSize(4, 1));
    // Without IEND, or without everything after IHDR.
    out.truncate(beforePixels ? 8 + 25 : out.size() - 12);
    put32be(&out, 0x70000025u);
    out += "tEXtdate:create";
    return out;
}

QByteArray gifDeclaring(const QSize& canvas, int frames)
{
    QByteArray out("GIF89a");
    put16le(&out, quint16(canvas.width()));
    put16le(&out, quint16(canvas.height()));
    out.append(char(0x80));  // a colour table of two entries
    out.append(char(0));
    out.append(char(0));
    out.append(QByteArray("\x00\x00\x00\xff\xff\xff", 6));
    for (int i = 0; i < frames; ++i) {
        out.append(QByteArray("\x21\xf9\x04\x00\x0a\x00\x00\x00", 8));  // 100 ms a frame
        out.append(char(0x2c));
        put16le(&out, 0);
        put16le(&out, 0);
        put16le(&out, 1);
        put16le(&out, 1);
        out.append(char(0));
        // LZW with two-bit codes: clear, pixel 0, end, in three bits each.
        out.append(QByteArray("\x02\x02\x44\x01\x00", 5));
    }
    out.append(char(0x3b));
    return out;
}

QByteArray palettePng(const QSize& size)
{
    QByteArray out("\x89PNG\r\n\x1a\n", 8);
    chunk(&out, "IHDR", ihdr(size, 8, 3));
    chunk(&out, "PLTE", QByteArray("\x20\x80\xc0", 3));
    z_stream z{};
    deflateInit(&z, 9);
    const QByteArray row(size.width() + 1, '\0');  // filter byte, then palette index 0
    QByteArray packed;
    QByteArray buffer(1 << 16, '\0');
    // One zero row is fed again and again, so the unpacked picture is never held in memory. The
    // extra turn at y == height gives no input and finishes the stream.
    for (int y = 0; y <= size.height(); ++y) {
        const bool last = y == size.height();
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(row.constData()));
        z.avail_in = last ? 0 : uInt(row.size());
        // A buffer filled to the end may mean more output is pending, so deflate is called again
        // until it leaves room.
        do {
            z.next_out = reinterpret_cast<Bytef*>(buffer.data());
            z.avail_out = uInt(buffer.size());
            deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
            packed.append(buffer.constData(), buffer.size() - int(z.avail_out));
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    chunk(&out, "IDAT", packed);
    chunk(&out, "IEND", {});
    return out;
}

}  // namespace tessary::test
