/*
 * Writes stored entries into a temporary file and turns it into the finished archive on close.
 * addData and addFile wrap their input in a Source callback; writeEntry pulls chunks from it
 * behind a local header, then seeks back to fill in CRC and sizes. Finished entries collect in
 * m_entries, from which close builds the central directory. m_written marks where the next entry
 * starts, so the file position has to return there after each patch or dropped entry.
 */
#include "history/zipwriter.h"

#include "core/atomicfile.h"

#include "core/logging.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace tessary {

namespace {

// Both the largest value of a 32-bit field and the marker that the real value sits in a ZIP64
// record. That is why limits are tested with >=: a size of exactly 0xFFFFFFFF already needs ZIP64.
constexpr quint32 kMax32 = 0xFFFFFFFFu;
constexpr quint16 kMax16 = 0xFFFF;
constexpr quint16 kVersionClassic = 20;
constexpr quint16 kVersionZip64 = 45;
constexpr quint16 kFlagUtf8 = 0x0800;
constexpr quint16 kZip64Tag = 0x0001;

struct ZipText {
    Q_DECLARE_TR_FUNCTIONS(tessary::ZipWriter)
};

// Slicing-by-8 tables, built once on first use: the same CRC as the classic
// one-table loop, eight bytes per step, so checksumming keeps up with the disk.
struct CrcTables {
    // t[s][i] is the contribution of byte i when s more bytes follow it in the same step; t[0] is
    // the classic table.
    std::array<std::array<quint32, 256>, 8> t{};
    CrcTables()
    {
        for (quint32 i = 0; i < 256; ++i) {
            // For i = 128, seven shifts bring the bit down to 1 and the eighth step turns it into
            // the polynomial, so t[0][128] is 0xEDB88320.
            quint32 c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[0][i] = c;
        }
        // Each table extends the previous one by one zero byte. t[0] has to be complete first,
        // because any of its rows may be looked up here.
        for (quint32 i = 0; i < 256; ++i)
            for (int s = 1; s < 8; ++s)
                t[s][i] = (t[s - 1][i] >> 8) ^ t[0][t[s - 1][i] & 0xFF];
    }
};

const CrcTables& crcTables()
{
    static const CrcTables tables;
    return tables;
}

void put16(QByteArray& out, quint16 v)
{
    out.append(char(v & 0xFF));
    out.append(char(v >> 8));
}

// Low byte first, as ZIP requires on any machine: 0x04034b50 comes out as 50 4b 03 04, the "PK"
// signature.
void put32(QByteArray& out, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        out.append(char((v >> (8 * i)) & 0xFF));
}

void put64(QByteArray& out, quint64 v)
{
    for (int i = 0; i < 8; ++i)
        out.append(char((v >> (8 * i)) & 0xFF));
}

quint32 clamp32(quint64 v) { return v >= kMax32 ? kMax32 : quint32(v); }

}  // namespace

quint32 crc32Update(quint32 crc, const char* data, qint64 size)
{
    const auto& t = crcTables().t;
    auto p = reinterpret_cast<const unsigned char*>(data);
    // Undoes the inversion of the previous call's return value, which is what lets calls chain
    // across chunks. With size 0 the CRC comes back unchanged.
    quint32 c = ~crc;
    while (size >= 8) {
        // Assembled byte by byte, so neither the alignment of data nor the machine's byte order
        // matters. The first byte has seven more behind it and uses t[7]; the last one uses t[0].
        const quint32 lo = c ^ (quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24);
        c = t[7][lo & 0xFF] ^ t[6][(lo >> 8) & 0xFF] ^ t[5][(lo >> 16) & 0xFF] ^ t[4][lo >> 24]
            ^ t[3][p[4]] ^ t[2][p[5]] ^ t[1][p[6]] ^ t[0][p[7]];
        p += 8;
        size -= 8;
    }
    // The remaining 0 to 7 bytes: 20 bytes take two steps above and four here.
    while (size-- > 0)
        c = t[0][(c ^ *p++) & 0xFF] ^ (c >> 8);
    return ~c;
}

quint32 crc32Of(const QByteArray& data)
{
    return crc32Update(0, data.constData(), data.size());
}

// Hours, minutes and two-second units share 16 bits: 13:45:31 gives 26624 + 1440 + 15 = 28079,
// which reads back as 13:45:30.
quint16 ZipWriter::dosTimeOf(const QDateTime& local)
{
    const QTime t = local.time();
    return quint16((t.hour() << 11) | (t.minute() << 5) | (t.second() / 2));
}

quint16 ZipWriter::dosDateOf(const QDateTime& local)
{
    const QDate d = local.date();
    // Only the year is raised; 1975-06-02 becomes 1980-06-02. An earlier year would make the
    // shifted value negative.
    const int year = qMax(d.year(), 1980);
    return quint16(((year - 1980) << 9) | (d.month() << 5) | d.day());
}

// Failure is reported through state: m_file stays null, isOpen answers false and errorString has
// the reason.
ZipWriter::ZipWriter(const QString& path) : m_path(path)
{
    // The archive grows under a hidden name beside the target, created
    // exclusively, and is renamed over the target only by a successful close.
    for (int attempt = 0; attempt < 8 && !m_file; ++attempt) {
        const QString temp = atomicfile::tempPathFor(path);
        auto file = std::make_unique<QFile>(temp);
        // NewOnly fails on an existing name, so two writers cannot end up in one temporary file.
        // Unbuffered lets a write error show up in the writeAll call that caused it.
        if (file->open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered)) {
            // The archive holds captures and their texts: owner only, from
            // the first byte on.
            file->setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            m_tempPath = temp;
            m_file = std::move(file);
        } else if (QFile::exists(temp)) {
            continue;  // a name clash: draw another
        } else {
            m_error = ZipText::tr("无法写入 %1:%2").arg(path, file->errorString());
            return;
        }
    }
    if (!m_file)
        m_error = ZipText::tr("无法写入 %1:%2").arg(path, ZipText::tr("临时文件名都被占用"));
}

// Destroying an open writer counts as closing it: the entries added so far are published under the
// target name.
ZipWriter::~ZipWriter()
{
    if (isOpen())
        close();
    if (m_file) {
        m_file->close();
        QFile::remove(m_tempPath);  // only still there when close failed
    }
}

bool ZipWriter::isSafeEntryName(const QString& name)
{
    if (name.isEmpty() || name.contains(QLatin1Char('\\')) || name.startsWith(QLatin1Char('/')))
        return false;
    if (name.size() >= 2 && name.at(1) == QLatin1Char(':'))
        return false;  // "C:" and the like
    // Whole parts are compared, so "a..b" passes while "a/../b" does not. Empty parts rule out
    // "a//b" and also "a/", so there are no folder entries.
    for (const QStringView part : QStringView(name).split(QLatin1Char('/'))) {
        if (part.isEmpty() || part == u"." || part == u"..")
            return false;
        for (QChar c : part) {
            if (c.unicode() < 0x20 || c.unicode() == 0x7f)
                return false;
        }
    }
    return true;
}

QString ZipWriter::safeBaseName(const QString& fileName, const QString& fallback)
{
    QString base = fileName;
    const qsizetype cut = std::max(base.lastIndexOf(QLatin1Char('/')), base.lastIndexOf(QLatin1Char('\\')));
    if (cut >= 0)
        base = base.mid(cut + 1);
    if (base.size() >= 2 && base.at(1) == QLatin1Char(':'))
        base = base.mid(2);
    base.removeIf([](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f; });
    // Checked last, because the steps above can leave nothing: "shots/" ends in an empty part, and
    // a name made of control characters is stripped bare.
    if (base.isEmpty() || base == QLatin1String(".") || base == QLatin1String(".."))
        return fallback;
    return base;
}

bool ZipWriter::isOpen() const { return m_file && !m_closed; }

// The latest failure text. A later success does not clear it, so read it after a call has returned
// false.
QString ZipWriter::errorString() const { return m_error; }

// The count can fall when a failed entry is cut off, and the central directory is not reported, so
// the last value stays below the final file size.
void ZipWriter::setProgressCallback(Progress progress) { m_progress = std::move(progress); }

// Leaves m_written alone: callers add to it after appending, while patches overwrite bytes inside
// the archive and must not move its end. A write of 0 bytes counts as failure, which keeps the
// loop from spinning.
bool ZipWriter::writeAll(const char* data, qint64 size)
{
    while (size > 0) {
        const qint64 n = m_file->write(data, size);
        if (n <= 0)
            return false;
        data += n;
        size -= n;
    }
    return true;
}

void ZipWriter::dropPartialEntry(quint64 offset)
{
    // Cut the half-written entry off, so later entries follow the last good
    // one; when even that fails, carry on after the bytes that are there.
    if (m_file->resize(qint64(offset)) && m_file->seek(qint64(offset))) {
        m_written = offset;
        return;
    }
    // The file may be longer than m_written, because a failing write can put down part of its
    // bytes first.
    const qint64 end = m_file->size();
    if (end > 0 && quint64(end) > m_written)
        m_written = quint64(end);
    m_file->seek(qint64(m_written));
}

bool ZipWriter::addData(const QByteArray& data, const QString& name)
{
    if (!isOpen())
        return false;
    qint64 pos = 0;
    // Capturing by reference works because writeEntry finishes with the source before it returns.
    Source source = [&data, &pos](qint64 max, const char** chunk, qint64* got, QString*) {
        *chunk = data.constData() + pos;
        *got = qMin(max, qint64(data.size()) - pos);
        pos += *got;
        return true;
    };
    return writeEntry(name.toUtf8(), name, quint64(data.size()), source);
}

bool ZipWriter::addFile(const QString& path, const QString& name)
{
    if (!isOpen())
        return false;
    const QByteArray utf8 = name.toUtf8();
    if (utf8.size() > kMaxNameBytes)
        return writeEntry(utf8, name, 0, {});  // refused there, before anything is read
    if (QFileInfo(path).isDir()) {
        m_error = ZipText::tr("读不出 %1:%2").arg(path, QString::fromLocal8Bit(std::strerror(EISDIR)));
        return false;
    }
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        m_error = ZipText::tr("读不出 %1:%2").arg(path, in.errorString());
        return false;
    }
    // One buffer serves the whole file, so a chunk is valid until the next call of the source;
    // writeEntry has checksummed and written it by then.
    std::vector<char> buffer(static_cast<size_t>(kChunkBytes));
    Source source = [&in, &buffer, &path](qint64 max, const char** chunk, qint64* got, QString* error) {
        const qint64 n = in.read(buffer.data(), qMin<qint64>(max, qint64(buffer.size())));
        if (n < 0) {
            *error = ZipText::tr("读不出 %1:%2").arg(path, in.errorString());
            return false;
        }
        *chunk = buffer.data();
        *got = n;
        return true;
    };
    // The size is read once and fixes both the header form and the upper limit of what is copied.
    // A file reporting size 0 is stored empty without being read.
    return writeEntry(utf8, name, quint64(in.size()), source);
}

// Names are checked before anything is written, so a refused one leaves the archive untouched. The
// name bytes go into the file, shownName into messages.
bool ZipWriter::writeEntry(const QByteArray& name, const QString& shownName, quint64 size, const Source& source)
{
    if (!isSafeEntryName(shownName)) {
        m_error = ZipText::tr("条目名不安全，解压时会跑到目标文件夹之外：%1").arg(shownName.left(120));
        return false;
    }
    if (name.size() > kMaxNameBytes) {
        m_error = ZipText::tr("条目名有 %1 字节,超过 ZIP 的上限 65535:%2…")
                      .arg(name.size())
                      .arg(shownName.left(60));
        return false;
    }
    const QDateTime now = QDateTime::currentDateTime();
    Entry entry;
    entry.name = name;
    // Also the point to cut back to if this entry fails.
    entry.offset = m_written;
    entry.dosTime = dosTimeOf(now);
    entry.dosDate = dosDateOf(now);
    // Decided from the announced size, because the header cannot grow once data follows it.
    entry.zip64Local = size >= kMax32;
    // A small entry starting beyond 4 GiB raises the version without an extra field here; its
    // 64-bit offset is stored in the central directory.
    const bool zip64 = entry.zip64Local || entry.offset >= kMax32;

    QByteArray header;
    header.reserve(30 + name.size() + 20);
    put32(header, 0x04034b50);
    put16(header, zip64 ? kVersionZip64 : kVersionClassic);
    put16(header, kFlagUtf8);
    put16(header, 0);  // stored
    put16(header, entry.dosTime);
    put16(header, entry.dosDate);
    put32(header, 0);  // CRC, patched after the data
    put32(header, entry.zip64Local ? kMax32 : quint32(size));
    put32(header, entry.zip64Local ? kMax32 : quint32(size));
    put16(header, quint16(name.size()));
    put16(header, entry.zip64Local ? 20 : 0);
    header.append(name);
    if (entry.zip64Local) {
        put16(header, kZip64Tag);
        put16(header, 16);
        put64(header, size);
        put64(header, size);
    }

    auto writeFailed = [&] {
        // The error text is read before dropPartialEntry, whose own file calls could replace it.
        m_error = ZipText::tr("写入 %1 失败:%2").arg(shownName, m_file->errorString());
        dropPartialEntry(entry.offset);
        return false;
    };
    if (!writeAll(header.constData(), header.size()))
        return writeFailed();
    m_written += quint64(header.size());
    if (m_progress)
        m_progress(qint64(m_written));

    // The data, never more than the size the header was written for (a source
    // that grows meanwhile is cut there; one that shrinks is patched below).
    quint32 crc = 0;
    quint64 done = 0;
    while (done < size) {
        const char* chunk = nullptr;
        qint64 got = 0;
        QString error;
        // Asks for at most what is left: 2.5 MiB arrive as 1, 1 and 0.5 MiB.
        if (!source(qint64(qMin<quint64>(quint64(kChunkBytes), size - done)), &chunk, &got, &error)) {
            m_error = error;
            dropPartialEntry(entry.offset);
            return false;
        }
        // The source ended early; done then holds the true length for the patch below.
        if (got == 0)
            break;
        crc = crc32Update(crc, chunk, got);
        if (!writeAll(chunk, got))
            return writeFailed();
        done += quint64(got);
        m_written += quint64(got);
        if (m_progress)
            m_progress(qint64(m_written));
    }
    entry.crc = crc;
    entry.size = done;

    // Patch CRC and sizes into the local header, then go back to the end.
    QByteArray patch;
    put32(patch, crc);
    // The CRC sits 14 bytes in, after the signature (4) and five 16-bit fields (10), with the two
    // 32-bit sizes right behind it.
    bool patched = m_file->seek(qint64(entry.offset + 14));
    if (!entry.zip64Local) {
        put32(patch, quint32(done));
        put32(patch, quint32(done));
        patched = patched && writeAll(patch.constData(), patch.size());
    } else {
        patched = patched && writeAll(patch.constData(), patch.size());
        QByteArray sizes;
        put64(sizes, done);
        put64(sizes, done);
        // In a ZIP64 entry the 32-bit sizes keep their markers. The real ones follow the 30 fixed
        // bytes, the name, and the extra field's tag and length (4).
        patched = patched && m_file->seek(qint64(entry.offset + 30 + quint64(name.size()) + 4))
                  && writeAll(sizes.constData(), sizes.size());
    }
    // Without this, the next header would land on top of this entry's data.
    patched = patched && m_file->seek(qint64(m_written));
    if (!patched)
        return writeFailed();
    // Added after everything succeeded, so a failed entry never gets into the central directory or
    // the entry count.
    m_entries.append(entry);
    return true;
}

bool ZipWriter::close()
{
    if (!m_file || m_closed)
        return false;
    // Set before any writing: a failed close cannot be repeated, and the destructor will not call
    // it again.
    m_closed = true;

    const quint64 cd = m_written;
    QByteArray dir;
    dir.reserve(m_entries.size() * 64);
    for (const Entry& e : m_entries) {
        // An entry that was announced large but shrank keeps the ZIP64 form, matching its local
        // header.
        const bool bigSize = e.zip64Local || e.size >= kMax32;
        const bool bigOffset = e.offset >= kMax32;
        const quint16 version = (bigSize || bigOffset) ? kVersionZip64 : kVersionClassic;
        QByteArray extra;
        if (bigSize || bigOffset) {
            put16(extra, kZip64Tag);
            // Holds just the values whose 32-bit field is a marker, sizes before offset: 16 bytes
            // for a large entry, 8 for a small one beyond 4 GiB, 24 for both.
            put16(extra, quint16((bigSize ? 16 : 0) + (bigOffset ? 8 : 0)));
            if (bigSize) {
                put64(extra, e.size);
                put64(extra, e.size);
            }
            if (bigOffset)
                put64(extra, e.offset);
        }
        put32(dir, 0x02014b50);
        put16(dir, version);  // made by: the same version, MS-DOS attributes
        put16(dir, version);
        put16(dir, kFlagUtf8);
        put16(dir, 0);
        put16(dir, e.dosTime);
        put16(dir, e.dosDate);
        put32(dir, e.crc);
        put32(dir, bigSize ? kMax32 : quint32(e.size));
        put32(dir, bigSize ? kMax32 : quint32(e.size));
        put16(dir, quint16(e.name.size()));
        put16(dir, quint16(extra.size()));
        put16(dir, 0);  // comment
        put16(dir, 0);  // disk
        put16(dir, 0);  // internal attributes
        put32(dir, 0);  // external attributes
        put32(dir, bigOffset ? kMax32 : quint32(e.offset));
        dir.append(e.name);
        dir.append(extra);
    }
    const quint64 cdSize = quint64(dir.size());
    const quint64 count = quint64(m_entries.size());

    QByteArray end;
    // One exceeded limit is enough. With 70000 entries the real count goes into this record, and
    // the classic one below shows 65535 as the marker.
    if (count >= kMax16 || cdSize >= kMax32 || cd >= kMax32) {
        const quint64 zip64End = cd + cdSize;
        put32(end, 0x06064b50);
        put64(end, 44);  // size of the rest of this record
        put16(end, kVersionZip64);
        put16(end, kVersionZip64);
        put32(end, 0);
        put32(end, 0);
        put64(end, count);
        put64(end, count);
        put64(end, cdSize);
        put64(end, cd);
        put32(end, 0x07064b50);  // locator
        put32(end, 0);
        // The locator tells readers where the ZIP64 record starts, directly after the central
        // directory.
        put64(end, zip64End);
        put32(end, 1);
    }
    put32(end, 0x06054b50);
    put16(end, 0);
    put16(end, 0);
    put16(end, quint16(qMin<quint64>(count, kMax16)));
    put16(end, quint16(qMin<quint64>(count, kMax16)));
    put32(end, clamp32(cdSize));
    put32(end, clamp32(cd));
    put16(end, 0);

    // Seeks explicitly, since a dropped entry may have left the file position elsewhere.
    const bool ok = m_file->seek(qint64(cd)) && writeAll(dir.constData(), dir.size())
                    && writeAll(end.constData(), end.size());
    if (!ok) {
        m_error = ZipText::tr("写中央目录失败:%1").arg(m_file->errorString());
        m_file->close();
        QFile::remove(m_tempPath);
        return false;
    }
    // The archive keeps the owner-only mode it was made with: it holds
    // captures and their text.
    const bool synced = m_file->flush();
    // Closed before the rename, because Windows refuses to rename an open file.
    m_file->close();
    if (!synced || std::rename(QFile::encodeName(m_tempPath).constData(), QFile::encodeName(m_path).constData()) != 0) {
        m_error = ZipText::tr("无法写入 %1:%2").arg(m_path, QString::fromLocal8Bit(std::strerror(errno)));
        QFile::remove(m_tempPath);
        return false;
    }
    // An empty m_file tells the destructor that there is no temporary file left to remove.
    m_file.reset();
    qCInfo(txService) << "ZipWriter closed ·" << m_entries.size() << "entries";
    return true;
}

}  // namespace tessary
