// The built-in GIF writer: fixed palette, full frames, LZW of 9 to 12 bits.
#include "recording/gifencoder.h"

#include <QtEndian>

#include <vector>

namespace tessary {

namespace {

constexpr int kClearCode = 256;
constexpr int kEndCode = 257;
constexpr int kFirstFree = 258;
constexpr int kMaxWidth = 12;
// Codes are at most 12 bits wide, so 4095 is the highest one the dictionary may hand out.
constexpr int kTableLimit = 4096;

// Low byte first, the order GIF uses for its 16-bit fields.
void put16(QByteArray& out, int v)
{
    out.append(char(v & 0xFF));
    out.append(char((v >> 8) & 0xFF));
}

// Spreads 3 bits over 8 by repeating them, so 0 stays 0 and 7 becomes the full 255; 5 (101)
// becomes 10110110, 182.
quint8 level3(int v) { return quint8((v << 5) | (v << 2) | (v >> 1)); }

// Codes packed least significant bit first.
class BitWriter {
public:
    explicit BitWriter(QByteArray& out) : m_out(out) {}
    void put(int code, int width)
    {
        // At most 7 bits are left from the previous call, so with a 12-bit code 19 of the 32 are
        // in use and nothing is shifted out.
        m_acc |= quint32(code) << m_bits;
        m_bits += width;
        while (m_bits >= 8) {
            m_out.append(char(m_acc & 0xFF));
            m_acc >>= 8;
            m_bits -= 8;
        }
    }
    void flush()
    {
        // The last partial byte goes out with zeros in its upper bits.
        if (m_bits > 0)
            m_out.append(char(m_acc & 0xFF));
        m_acc = 0;
        m_bits = 0;
    }

private:
    QByteArray& m_out;
    quint32 m_acc = 0;
    int m_bits = 0;
};

// The dictionary: a direct table over every key (prefix << 8 | byte), so a
// lookup is one load. Only the keys set since the last clear are reset.
struct LzwTable {
    // 4096 prefixes times 256 bytes, 2 MiB in all. 0 can mean "not present" because stored codes
    // start at kFirstFree.
    std::vector<quint16> codes = std::vector<quint16>(size_t(kTableLimit) * 256, 0);
    std::vector<quint32> used;
    void reset()
    {
        for (quint32 k : used)
            codes[k] = 0;
        used.clear();
    }
};

LzwTable& lzwTable()
{
    // One table per thread: encoders on different threads don't disturb each other, and the large
    // allocation is paid once per thread instead of once per frame.
    thread_local LzwTable table;
    return table;
}

}  // namespace

GifEncoder::GifEncoder(const QString& path, int width, int height)
    : m_file(path), m_width(width), m_height(height)
{
}

GifEncoder::~GifEncoder()
{
    // An encoder dropped without close still gets its trailer, but the result is lost; call close
    // to learn of a failed write.
    if (!m_closed)
        close();
}

QByteArray GifEncoder::palette()
{
    QByteArray pal;
    pal.reserve(768);
    for (int i = 0; i < 256; ++i) {
        // Has to mirror paletteIndex and indexFrame: red in the top three bits, green in the next
        // three, blue in the low two. Blue steps by 85, giving 0, 85, 170 and 255.
        pal.append(char(level3((i >> 5) & 7)));
        pal.append(char(level3((i >> 2) & 7)));
        pal.append(char((i & 3) * 85));
    }
    return pal;
}

QByteArray GifEncoder::header() const
{
    QByteArray h("GIF89a");
    put16(h, m_width);
    put16(h, m_height);
    // The packed field announces a global colour table of 256 entries, matching the 768 bytes that
    // palette() appends below.
    h.append(char(0xF7));
    h.append(char(0));
    h.append(char(0));
    h.append(palette());
    return h;
}

QByteArray GifEncoder::netscapeLoopExt()
{
    QByteArray ext;
    ext.append(char(0x21));
    ext.append(char(0xFF));
    ext.append(char(0x0B));
    ext.append("NETSCAPE2.0");
    ext.append(char(0x03));
    ext.append(char(0x01));
    // A loop count of 0 means repeat forever.
    put16(ext, 0);
    ext.append(char(0));
    return ext;
}

bool GifEncoder::writeBytes(const QByteArray& bytes)
{
    // The first error sticks: later blocks are refused, so nothing is written behind a gap and the
    // original reason is kept.
    if (!m_writeError.isEmpty())
        return false;
    // A short write is followed by the rest; a full disk then says why.
    qsizetype done = 0;
    while (done < bytes.size()) {
        const qint64 n = m_file.write(bytes.constData() + done, bytes.size() - done);
        if (n <= 0) {
            m_writeError = m_file.errorString();
            if (m_writeError.isEmpty())
                m_writeError = QStringLiteral("write failed");
            return false;
        }
        done += qsizetype(n);
    }
    return true;
}

bool GifEncoder::open()
{
    // One file per encoder: a second open, or one after close, is refused. A failed file open
    // leaves both flags clear and may be tried again.
    if (m_closed || m_headerWritten)
        return false;
    // Unbuffered: each block is assembled in memory and written in one call,
    // so a failing disk shows at the frame that hit it, not at some flush.
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        return false;
    m_headerWritten = true;
    m_totalMs = 0;
    m_writtenCs = 0;
    return writeBytes(header() + netscapeLoopExt());
}

int GifEncoder::nextDelayCs(int delayMs)
{
    // Working from running totals keeps rounding from adding up: three delays of 15 ms give 1, 2
    // and 1. A frame gets at least 1, and that excess is taken back later: 5, 5 and 40 ms give 1,
    // 1 and 3.
    m_totalMs += qMax(0, delayMs);
    const qint64 cs = qMax<qint64>(1, m_totalMs / 10 - m_writtenCs);
    // The delay field has 16 bits. Just the part written is booked, so the rest of a longer delay
    // falls to the following frames.
    const int written = int(qMin<qint64>(cs, 0xFFFF));
    m_writtenCs += written;
    return written;
}

QByteArray GifEncoder::indexFrame(const QImage& image, int width, int height)
{
    QImage src = image;
    if (src.width() != width || src.height() != height)
        src = src.scaled(qMax(0, width), qMax(0, height), Qt::IgnoreAspectRatio,
                         Qt::SmoothTransformation);
    // Both accepted formats store a pixel as a 32-bit QRgb, which the loop below reads directly;
    // other formats are converted first. Alpha is ignored.
    if (src.format() != QImage::Format_RGB32 && src.format() != QImage::Format_ARGB32)
        src = src.convertToFormat(QImage::Format_RGB32);
    QByteArray out;
    if (width <= 0 || height <= 0 || src.isNull())
        return out;
    out.resize(qsizetype(width) * height);
    auto* dst = reinterpret_cast<quint8*>(out.data());
    for (int y = 0; y < height; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(src.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            // The same index as paletteIndex, with the three channels masked out of the packed
            // pixel in one expression: 0xFF8040 gives 0xE0 | 0x10 | 0x01, index 0xF1.
            const QRgb p = line[x];
            *dst++ = quint8(((p >> 16) & 0xE0) | ((p >> 11) & 0x1C) | ((p >> 6) & 0x03));
        }
    }
    return out;
}

QByteArray GifEncoder::lzwImageData(const quint8* indices, qsizetype count)
{
    QByteArray codes;
    codes.reserve(count / 2 + 16);
    BitWriter bits(codes);
    int width = 9;
    bits.put(kClearCode, width);
    if (count > 0) {
        LzwTable& table = lzwTable();
        table.reset();
        int next = kFirstFree;
        int prefix = indices[0];
        // Prefix is the code of the longest run matched so far. A known pair extends it; an
        // unknown one writes the prefix, stores the pair as a new code and restarts from b.
        // Indices 5, 5, 5 give clear, 5, 258, end: the first pair is stored as 258 and matched
        // straight away.
        for (qsizetype i = 1; i < count; ++i) {
            const int b = indices[i];
            const quint32 key = (quint32(prefix) << 8) | quint32(b);
            const quint16 hit = table.codes[key];
            if (hit) {
                prefix = hit;
                continue;
            }
            bits.put(prefix, width);
            if (next < kTableLimit) {
                table.codes[key] = quint16(next);
                table.used.push_back(key);
                ++next;
                // Widen one code after the table reaches 2^width: a decoder
                // adds its entries one code behind the encoder and widens
                // when its own count gets there, so widening at 2^width
                // itself would write one code too wide for every decoder.
                if (next > (1 << width) && width < kMaxWidth)
                    ++width;
            } else {
                // The clear code still goes out at the old width, since the decoder returns to 9
                // bits only after reading it. The table, next and width must be reset together.
                bits.put(kClearCode, width);
                table.reset();
                next = kFirstFree;
                width = 9;
            }
            prefix = b;
        }
        bits.put(prefix, width);
        table.reset();
    }
    bits.put(kEndCode, width);
    bits.flush();

    QByteArray out;
    out.reserve(codes.size() + codes.size() / 255 + 3);
    out.append(char(8));
    // The length prefix is a single byte, hence the pieces: 600 bytes go out as 255, 255 and 90.
    for (qsizetype at = 0; at < codes.size(); at += 255) {
        const qsizetype n = qMin<qsizetype>(255, codes.size() - at);
        out.append(char(n));
        out.append(codes.constData() + at, n);
    }
    out.append(char(0));
    return out;
}

bool GifEncoder::addFrame(const QImage& image, int delayMs)
{
    if (!m_headerWritten || m_closed)
        return false;
    if (!m_writeError.isEmpty())
        return false;
    const QByteArray idx = indexFrame(image, m_width, m_height);
    QByteArray block;
    block.reserve(idx.size() / 2 + 64);
    block.append(char(0x21));
    block.append(char(0xF9));
    block.append(char(0x04));
    block.append(char(0x00));
    put16(block, nextDelayCs(delayMs));
    block.append(char(0x00));
    block.append(char(0x00));
    block.append(char(0x2C));
    put16(block, 0);
    put16(block, 0);
    put16(block, m_width);
    put16(block, m_height);
    block.append(char(0x00));
    block.append(lzwImageData(reinterpret_cast<const quint8*>(idx.constData()), idx.size()));
    return writeBytes(block);
}

bool GifEncoder::close()
{
    if (m_closed)
        return m_closeResult;
    if (m_headerWritten)
        writeBytes(QByteArray(1, char(0x3B)));
    if (m_file.isOpen())
        m_file.close();
    // Catches an error that surfaced only while closing. An encoder that was never opened has
    // written nothing, and its close answers true.
    if (m_file.error() != QFileDevice::NoError && m_writeError.isEmpty() && m_headerWritten)
        m_writeError = m_file.errorString();
    m_closed = true;
    m_closeResult = m_writeError.isEmpty();
    return m_closeResult;
}

}  // namespace tessary
