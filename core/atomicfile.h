#pragma once

// Writing a file so that its old content stays whole until the new one is
// complete: the bytes go to a hidden name beside the target, are synced, and
// the hidden file is renamed over the target. A full disk, a crash or a kill
// half-way leaves the old file as it was (and at most a temporary file that
// the clean-up at start recognises by its name). The rename replaces a
// symbolic link at the target instead of writing through it. Qt Core only:
// tessary-mcp writes its files the same way.

#include <QFileDevice>
#include <QIODevice>
#include <QString>

#include <memory>

namespace tessary::atomicfile {

// The hidden name a file grows under before it replaces `target`:
// ".<name>.<8 hex digits>.part" in the target's folder. Not yet taken when
// it is handed out, but only the exclusive create of AtomicFile reserves it.
QString tempPathFor(const QString& target);
// Whether `fileName` (a name, no folder) has the form tempPathFor gives;
// the target's name goes to `targetName`.
bool isTempName(const QString& fileName, QString* targetName = nullptr);

// The words for a failed write, true on this platform: "磁盘已满" for ENOSPC
// and the like, else the system's own text.
QString writeErrorText(int errnoValue);

// Creates `path` as a new file open for writing, with exactly `permissions`
// whatever the umask, never through a link: the descriptor, or -1 with the
// reason in errno (EEXIST: the name is taken, by a file or a link). The one
// answer of the create says whether the name was free; a second look after
// it can find the name freed meanwhile.
int createNew(const QString& path,
              QFileDevice::Permissions permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner);

class AtomicFile {
public:
    // The finished file gets exactly `permissions`, whatever the umask.
    explicit AtomicFile(const QString& target,
                        QFileDevice::Permissions permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // Removes the temporary file unless commit() went through.
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Creates the temporary file, exclusively and never through a link.
    bool open(QString* error = nullptr);
    // The open temporary file, for writers that take a device (unbuffered:
    // every write reaches the file at once); null before open.
    QIODevice* device() const;
    // Writes all of `bytes`; false (and the reason) on a short write.
    bool write(const QByteArray& bytes, QString* error = nullptr);
    // Flushes, syncs and renames over the target. On failure the target is
    // untouched and the temporary file removed.
    bool commit(QString* error = nullptr);
    // From then on a write that fails, and every write after it, is taken
    // as written and dropped; commit() still fails with the first error.
    // For encoders that cannot unwind from a failed write: libpng jumps out
    // of Qt's PNG writer and loses its row buffer.
    void setDropsWritesAfterFailure();
    // Why a write into device() failed ("磁盘已满"); empty when none did.
    QString writeFailure() const;
    void cancel();

    const QString& target() const { return m_target; }
    const QString& tempPath() const { return m_tempPath; }

private:
    class Device;
    bool fail(int err, QString* error);

    QString m_target;
    QString m_tempPath;
    QFileDevice::Permissions m_permissions;
    std::unique_ptr<Device> m_device;
    bool m_committed = false;
};

// The whole file in one go, as above.
bool writeFile(const QString& target, const QByteArray& bytes, QString* error = nullptr,
               QFileDevice::Permissions permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner);

// All that the file `source` (open for reading) has left, as above, a megabyte at a
// time; a failed read leaves the target as it was, too.
bool copyFrom(QIODevice& source, const QString& target, QString* error = nullptr,
              QFileDevice::Permissions permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner);

}  // namespace tessary::atomicfile
