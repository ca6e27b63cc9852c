#pragma once

// A minimal ZIP archiver: stored (uncompressed) entries, one after the other,
// then the central directory. Images are compressed already, so storing them
// costs nothing in size and keeps the export as fast as copying the bytes.
//
// Each source is streamed in chunks (header, data with a running CRC, then a
// seek back to patch CRC and sizes), so memory does not grow with the entry.
// Archives beyond the classic limits (65535 entries, 4 GiB per entry, offset
// or archive) get the ZIP64 records, for those entries only; small archives
// are plain version-20 archives.
//
// The archive is written to a temporary file beside the target and takes the
// target's name only when close() succeeds: a failed export never replaces an
// earlier archive of the same name.

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

class QFile;

namespace tessary {

// CRC-32 of the ZIP format (reflected polynomial 0xEDB88320).
quint32 crc32Of(const QByteArray& data);
// Continues a CRC over more bytes: start with crc = 0.
quint32 crc32Update(quint32 crc, const char* data, qint64 size);

class ZipWriter {
public:
    // Called after every chunk written, with the bytes written to the
    // archive so far (headers included).
    using Progress = std::function<void(qint64 bytesWritten)>;

    struct Entry {
        QByteArray name;  // UTF-8
        quint32 crc = 0;
        quint64 size = 0;
        quint64 offset = 0;  // of the local header
        quint16 dosTime = 0;
        quint16 dosDate = 0;
        bool zip64Local = false;  // the local header carries a ZIP64 extra field
    };

    // Longest entry name the format can hold, in UTF-8 bytes.
    static constexpr int kMaxNameBytes = 0xFFFF;
    // Bytes read from a source and written per step.
    static constexpr qint64 kChunkBytes = 1 << 20;

    explicit ZipWriter(const QString& path);
    ~ZipWriter();
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;

    // An entry name every unpacker keeps inside its target folder: relative,
    // "/" between parts, no empty, "." or ".." part, no backslash and no
    // drive letter. The writer refuses any other name.
    static bool isSafeEntryName(const QString& name);
    // The last part of a stored file name (after any "/" or "\\", without a
    // drive), usable as one part of an entry name; `fallback` when nothing
    // usable is left.
    static QString safeBaseName(const QString& fileName, const QString& fallback);

    bool isOpen() const;
    bool addFile(const QString& path, const QString& name);
    bool addData(const QByteArray& data, const QString& name);
    bool close();
    QString errorString() const;

    void setProgressCallback(Progress progress);
    int entryCount() const { return m_entries.size(); }

    // MS-DOS time and date of a local date-time (years before 1980 as 1980).
    static quint16 dosTimeOf(const QDateTime& local);
    static quint16 dosDateOf(const QDateTime& local);

private:
    // Hands out the entry's next chunk (at most `max` bytes; 0 at its end);
    // answers false with the error text set when the source fails.
    using Source = std::function<bool(qint64 max, const char** chunk, qint64* got, QString* error)>;
    bool writeEntry(const QByteArray& name, const QString& shownName, quint64 size, const Source& source);
    bool writeAll(const char* data, qint64 size);
    void dropPartialEntry(quint64 offset);

    std::unique_ptr<QFile> m_file;
    QList<Entry> m_entries;
    QString m_path;
    QString m_error;
    Progress m_progress;
    QString m_tempPath;     // where the archive grows until close()
    quint64 m_written = 0;  // end of the archive so far
    bool m_closed = false;
};

}  // namespace tessary
