/*
 * Replaces a file in one step by writing a hidden neighbour and renaming it over the target.
 * AtomicFile::open() creates the neighbour through createNew(), the bytes go through the nested
 * Device, which remembers the first error number, and commit() checks that error before it syncs,
 * closes and renames. Until commit() succeeds, cancel() or the destructor deletes the neighbour,
 * so an early return needs no clean-up of its own. writeFile() and copyFrom() run this whole
 * sequence for a byte array and for a device.
 */
#include "core/atomicfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tessary::atomicfile {

namespace {

// Only a name clash uses up another attempt; any other create error ends open() at once.
constexpr int kCreateAttempts = 16;

// Maps the owner, group and other bits one by one; the ReadUser, WriteUser and ExeUser flags are
// ignored. ReadOwner with WriteOwner gives 0600.
mode_t modeOf(QFileDevice::Permissions p)
{
    mode_t m = 0;
    if (p & QFileDevice::ReadOwner) m |= S_IRUSR;
    if (p & QFileDevice::WriteOwner) m |= S_IWUSR;
    if (p & QFileDevice::ExeOwner) m |= S_IXUSR;
    if (p & QFileDevice::ReadGroup) m |= S_IRGRP;
    if (p & QFileDevice::WriteGroup) m |= S_IWGRP;
    if (p & QFileDevice::ExeGroup) m |= S_IXGRP;
    if (p & QFileDevice::ReadOther) m |= S_IROTH;
    if (p & QFileDevice::WriteOther) m |= S_IWOTH;
    if (p & QFileDevice::ExeOther) m |= S_IXOTH;
    return m;
}

// The context has to match the one in the QT_TRANSLATE_NOOP marks below, or the lookup finds no
// translation.
QString trText(const char* text)
{
    return QCoreApplication::translate("tessary::AtomicFile", text);
}

}  // namespace

// The temporary file as a device: writes go straight to the descriptor, and
// the error number of a failed one is kept, so the reason told is the real one.
class AtomicFile::Device : public QIODevice {
public:
    // The device owns fd from here on and closes it at the latest in its destructor.
    explicit Device(int fd) : m_fd(fd) { QIODevice::open(QIODevice::WriteOnly | QIODevice::Unbuffered); }
    ~Device() override { closeFd(); }
    bool isSequential() const override { return true; }
    int fd() const { return m_fd; }
    int writeErrno() const { return m_errno; }
    void setDropsAfterFailure(bool on) { m_drops = on; }
    // Keeps the first error, since later ones are often mere consequences and would hide the
    // cause.
    void noteErrno(int err)
    {
        if (!m_errno)
            m_errno = err;
    }
    // May be called repeatedly: once m_fd is -1 it does nothing and returns true. m_fd is cleared
    // even when close fails, so a number the system may have reused is never closed twice.
    bool closeFd()
    {
        if (m_fd < 0)
            return true;
        const int rc = ::close(m_fd);
        m_fd = -1;
        // Some file systems report a delayed write error only at close, so it is recorded like a
        // failed write.
        if (rc != 0) {
            noteErrno(errno);
            return false;
        }
        return true;
    }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 len) override
    {
        // After the first error nothing more reaches the file. The caller sees a failure or, in
        // dropping mode, a claimed success that commit() later turns down.
        if (m_errno || m_fd < 0)
            return m_drops ? len : -1;
        qint64 done = 0;
        // One write may take only part of the data: if 60 of 100 bytes go through, the next pass
        // sends the other 40 from offset 60. An interrupted call is simply repeated.
        while (done < len) {
            const ssize_t n = ::write(m_fd, data + done, size_t(len - done));
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                noteErrno(errno);
                setErrorString(writeErrorText(m_errno));
                return m_drops ? len : -1;
            }
            done += n;
        }
        return done;
    }

private:
    int m_fd = -1;
    int m_errno = 0;
    bool m_drops = false;
};

// The name lies in the target's own folder because rename cannot cross file systems. For
// "/a/note.txt" and the number 0xbeef it is "/a/.note.txt.0000beef.part"; the zero padding keeps
// the eight digits isTempName() expects.
QString tempPathFor(const QString& target)
{
    const QFileInfo info(target);
    return info.dir().filePath(QStringLiteral(".%1.%2.part")
                                   .arg(info.fileName())
                                   .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')));
}

// Dots in the target's name are fine: ".a.b.0123abcd.part" yields "a.b". When the form does not
// match, targetName is left alone.
bool isTempName(const QString& fileName, QString* targetName)
{
    static const QRegularExpression sTemp(QStringLiteral("^\\.(.+)\\.[0-9a-f]{8}\\.part$"));
    const QRegularExpressionMatch m = sTemp.match(fileName);
    if (!m.hasMatch())
        return false;
    if (targetName)
        *targetName = m.captured(1);
    return true;
}

QString writeErrorText(int err)
{
    switch (err) {
    case ENOSPC:
        return trText(QT_TRANSLATE_NOOP("tessary::AtomicFile", "磁盘已满"));
    case EDQUOT:
        return trText(QT_TRANSLATE_NOOP("tessary::AtomicFile", "超出了磁盘配额"));
    case EROFS:
        return trText(QT_TRANSLATE_NOOP("tessary::AtomicFile", "所在的磁盘是只读的"));
    case EACCES:
    case EPERM:
        return trText(QT_TRANSLATE_NOOP("tessary::AtomicFile", "没有写入权限"));
    case EIO:
        return trText(QT_TRANSLATE_NOOP("tessary::AtomicFile", "读写磁盘时出错"));
    case ENAMETOOLONG:
        return trText(QT_TRANSLATE_NOOP("tessary::AtomicFile", "文件名太长"));
    case ENOENT:
    case ENOTDIR:
        return trText(QT_TRANSLATE_NOOP("tessary::AtomicFile", "文件夹不存在"));
    case EFBIG:
        return trText(QT_TRANSLATE_NOOP("tessary::AtomicFile", "文件超过了这个磁盘允许的大小"));
    default:
        return QString::fromLocal8Bit(std::strerror(err));
    }
}

int createNew(const QString& path, QFileDevice::Permissions permissions)
{
    // O_EXCL makes the check and the creation one step, so an existing file or link is never
    // opened. The mode 0600 keeps group and others out until fchmod sets the requested one.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          0600);
    // The mode the file is to have, exactly: the umask only ever takes bits
    // away at the create.
    if (fd >= 0)
        ::fchmod(fd, modeOf(permissions));
    return fd;
}

AtomicFile::AtomicFile(const QString& target, QFileDevice::Permissions permissions)
    : m_target(target), m_permissions(permissions)
{
}

AtomicFile::~AtomicFile()
{
    if (!m_committed)
        cancel();
}

QIODevice* AtomicFile::device() const
{
    return m_device.get();
}

// err is passed by value, so it outlives the device it may have come from, which cancel()
// destroys.
bool AtomicFile::fail(int err, QString* error)
{
    if (error)
        *error = writeErrorText(err);
    cancel();
    return false;
}

bool AtomicFile::open(QString* error)
{
    // A second open() discards an unfinished temporary file first.
    cancel();
    for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
        const QString temp = tempPathFor(m_target);
        const int fd = createNew(temp, m_permissions);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;  // a name clash: draw another
            if (error)
                *error = writeErrorText(errno);
            return false;
        }
        m_tempPath = temp;
        m_device = std::make_unique<Device>(fd);
        return true;
    }
    if (error)
        *error = trText(QT_TRANSLATE_NOOP("tessary::AtomicFile", "临时文件名都被占用"));
    return false;
}

bool AtomicFile::write(const QByteArray& bytes, QString* error)
{
    if (!m_device)
        return false;
    // The size alone is not enough: in dropping mode the device reports the full length even for
    // lost bytes, so the stored error is checked as well.
    if (m_device->write(bytes) == bytes.size() && !m_device->writeErrno())
        return true;
    // EIO stands in when the write came up short without an error number.
    if (error)
        *error = writeErrorText(m_device->writeErrno() ? m_device->writeErrno() : EIO);
    return false;
}

void AtomicFile::setDropsWritesAfterFailure()
{
    // Has an effect only after open(), because the mode is kept in the device.
    if (m_device)
        m_device->setDropsAfterFailure(true);
}

QString AtomicFile::writeFailure() const
{
    return m_device && m_device->writeErrno() ? writeErrorText(m_device->writeErrno()) : QString();
}

bool AtomicFile::commit(QString* error)
{
    if (!m_device)
        return false;
    if (m_device->writeErrno())
        return fail(m_device->writeErrno(), error);
    // The data must be on disk before the rename. In the other order a power cut could leave the
    // target's name on an incomplete file.
    if (::fsync(m_device->fd()) != 0)
        return fail(errno, error);
    // Closing comes before the rename so that an error reported only now still leaves the old
    // target in place.
    if (!m_device->closeFd())
        return fail(m_device->writeErrno(), error);
    if (::rename(QFile::encodeName(m_tempPath).constData(), QFile::encodeName(m_target).constData()) != 0)
        return fail(errno, error);
    // From here the temporary name no longer exists, and the flag stops cancel() and the
    // destructor from unlinking it.
    m_committed = true;
    m_device.reset();
    // The rename itself reaches the disk with the folder's own sync.
    const int dir = ::open(QFile::encodeName(QFileInfo(m_target).absolutePath()).constData(),
                           O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The target is already replaced, so the outcome of the folder sync does not alter the return
    // value.
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

void AtomicFile::cancel()
{
    if (m_device) {
        m_device->closeFd();
        m_device.reset();
    }
    // Clearing the path below makes a repeated cancel() harmless. After a commit both the unlink
    // and the clearing are skipped, so tempPath() still returns the old name.
    if (!m_tempPath.isEmpty() && !m_committed)
        ::unlink(QFile::encodeName(m_tempPath).constData());
    if (!m_committed)
        m_tempPath.clear();
}

bool writeFile(const QString& target, const QByteArray& bytes, QString* error,
               QFileDevice::Permissions permissions)
{
    AtomicFile file(target, permissions);
    // The chain stops at the first failure, and the destructor of file then removes whatever was
    // written.
    return file.open(error) && file.write(bytes, error) && file.commit(error);
}

bool copyFrom(QIODevice& source, const QString& target, QString* error, QFileDevice::Permissions permissions)
{
    constexpr qint64 kChunk = 1 << 20;
    AtomicFile file(target, permissions);
    if (!file.open(error))
        return false;
    QByteArray chunk(kChunk, Qt::Uninitialized);
    for (;;) {
        // -1 is a failed read (a folder, an I/O error), 0 the end.
        const qint64 n = source.read(chunk.data(), kChunk);
        if (n < 0) {
            // The reason comes from the source here, as the fault lies in reading and the
            // temporary file has no error to report.
            if (error)
                *error = source.errorString();
            return false;
        }
        if (n == 0)
            break;
        // fromRawData wraps the chunk without copying it. That works because the unbuffered write
        // is finished before the next read reuses the memory. Only n bytes are passed, as a read
        // may return less than a full chunk.
        if (!file.write(QByteArray::fromRawData(chunk.constData(), n), error))
            return false;
    }
    return file.commit(error);
}

}  // namespace tessary::atomicfile
