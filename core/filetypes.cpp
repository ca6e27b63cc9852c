/*
 * Decides which files may be opened, reads and writes images, and builds the filter strings for
 * file dialogs. Reading goes through openRegularFile, which checks the path, opens it and checks
 * the descriptor again; readRegularFile and readRegularImage then add their own limits on size or
 * image. The checks return a sentence for the user, and an empty string means there is no
 * objection. The filters are built from one format table, cut down to what Qt's image plugins
 * report. Writing goes to a temporary file that is committed only after the encoder and the disk
 * have both succeeded.
 */
#include "core/filetypes.h"

#include "core/atomicfile.h"
#include "core/displayformats.h"
#include "core/pathdisplay.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QStringList>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

namespace tessary {

namespace {

// Lower case and without the dot, as isVideoFile compares them with a lowered suffix.
const char* const kVideoSuffixes[] = {"mp4", "mov", "mkv", "webm", "avi"};

QString trFiles(const char* text)
{
    // Lookup goes by context and source text together, so this context must equal the one in the
    // QT_TRANSLATE_NOOP marks.
    return QCoreApplication::translate("tessary::RegularFile", text);
}

// File systems whose files are made up by the kernel as they are read: their
// sizes say nothing (0 or 4096) and some never end.
bool isKernelFileSystem(unsigned long type)
{
    static const unsigned long kTypes[] = {
        0x9fa0,      // proc
        0x62656572,  // sysfs
        0x64626720,  // debugfs
        0x74726163,  // tracefs
        0x73636673,  // securityfs
        0x27e0eb,    // cgroup
        0x63677270,  // cgroup2
        0x62656570,  // configfs
        0x1cd1,      // devpts
        0xde5e81e4,  // efivarfs
        0xcafe4a11,  // bpf
        0x6165676c,  // pstore
    };
    for (unsigned long t : kTypes) {
        if (t == type)
            return true;
    }
    return false;
}

// The sentence for a file of this kind, empty for a regular file.
QString problemOf(const struct stat& st, const struct statfs* fs, const QString& path)
{
    const QString shown = pathdisplay::forDisplay(path);
    if (S_ISDIR(st.st_mode))
        return trFiles(QT_TRANSLATE_NOOP("tessary::RegularFile", "这是文件夹，不是文件：%1")).arg(shown);
    if (S_ISFIFO(st.st_mode))
        return trFiles(QT_TRANSLATE_NOOP("tessary::RegularFile", "这是命名管道（FIFO），不是普通文件，不会打开：%1")).arg(shown);
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))
        return trFiles(QT_TRANSLATE_NOOP("tessary::RegularFile", "这是设备文件，不是普通文件，不会打开：%1")).arg(shown);
    if (S_ISSOCK(st.st_mode))
        return trFiles(QT_TRANSLATE_NOOP("tessary::RegularFile", "这是套接字，不是普通文件，不会打开：%1")).arg(shown);
    if (!S_ISREG(st.st_mode))
        return trFiles(QT_TRANSLATE_NOOP("tessary::RegularFile", "这不是普通文件，不会打开：%1")).arg(shown);
    // Comes after the type tests because files in /proc and similar places report themselves as
    // regular. A null fs skips this test.
    if (fs && isKernelFileSystem(static_cast<unsigned long>(fs->f_type)))
        return trFiles(QT_TRANSLATE_NOOP("tessary::RegularFile", "这是系统生成的虚拟文件（/proc、/sys 之类），不是普通文件，不会打开：%1")).arg(shown);
    return {};
}

QString systemProblem(int error, const QString& path)
{
    const QString shown = pathdisplay::forDisplay(path);
    // A name that was not valid UTF-8 reaches the program with its bad bytes
    // replaced: the file exists, but under a name this program cannot spell.
    if ((error == ENOENT || error == ENOTDIR) && path.contains(QChar::ReplacementCharacter))
        return trFiles(QT_TRANSLATE_NOOP("tessary::RegularFile", "文件名不是有效的 UTF-8 编码，Tessary 打不开这样的文件名：%1")).arg(shown);
    // ENOTDIR means that a parent in the path is itself not a folder, so to the user the file
    // doesn't exist either.
    if (error == ENOENT || error == ENOTDIR)
        return trFiles(QT_TRANSLATE_NOOP("tessary::RegularFile", "文件不存在：%1")).arg(shown);
    return trFiles(QT_TRANSLATE_NOOP("tessary::RegularFile", "读不了文件：%1（%2）")).arg(shown, QString::fromLocal8Bit(std::strerror(error)));
}

}  // namespace

namespace detail {

// The row order is the order of the dialog entries. The first two columns are names a Qt plugin
// may report, the last two are the label and patterns shown.
const QList<ImageFormatRow>& formatTable()
{
    static const QList<ImageFormatRow> kTable = {
        {"png", nullptr, "PNG", "*.png"},
        {"jpg", "jpeg", "JPEG", "*.jpg *.jpeg"},
        {"webp", nullptr, "WebP", "*.webp"},
        {"bmp", nullptr, "BMP", "*.bmp"},
        {"tiff", "tif", "TIFF", "*.tif *.tiff"},
        {"gif", nullptr, "GIF", "*.gif"},
    };
    return kTable;
}

QSet<QString> toLowerSet(const QList<QByteArray>& formats)
{
    QSet<QString> set;
    for (const QByteArray& f : formats)
        set.insert(QString::fromLatin1(f).toLower());
    return set;
}

QList<ImageFormatRow> formatRowsFor(const QList<QByteArray>& formats)
{
    const QSet<QString> names = toLowerSet(formats);
    QList<ImageFormatRow> rows;
    for (const ImageFormatRow& row : formatTable()) {
        // Either name is enough: a plugin list with only "jpeg" still yields the JPEG row, and one
        // with both "jpg" and "jpeg" yields it once.
        if (names.contains(QLatin1String(row.key)) || (row.altKey && names.contains(QLatin1String(row.altKey))))
            rows << row;
    }
    return rows;
}

// For png and gif the result has four entries: all images with "*.png *.gif", then PNG, GIF, and
// all files with "*".
QString imageOpenFilterFor(const QList<QByteArray>& readableFormats)
{
    QStringList patterns;
    QStringList entries;
    for (const ImageFormatRow& row : formatRowsFor(readableFormats)) {
        patterns << QLatin1String(row.patterns);
        entries << QStringLiteral("%1 (%2)").arg(QLatin1String(row.label), QLatin1String(row.patterns));
    }
    // With no known format, PNG stands in, so the combined entry below never has an empty pattern
    // list.
    if (entries.isEmpty()) {
        patterns << QStringLiteral("*.png");
        entries << QStringLiteral("PNG (*.png)");
    }
    entries.prepend(QStringLiteral("%1 (%2)").arg(
        QCoreApplication::translate("tessary", "所有支持的图片"), patterns.join(QLatin1Char(' '))));
    entries.append(QStringLiteral("%1 (*)").arg(QCoreApplication::translate("tessary", "所有文件")));
    return entries.join(QStringLiteral(";;"));
}

}  // namespace detail

QString imageOpenFilter()
{
    return detail::imageOpenFilterFor(QImageReader::supportedImageFormats());
}

// Unlike the open filter, this has no combined or all-files entry: each choice stands for one
// format.
QString imageSaveFilter()
{
    QStringList entries;
    for (const detail::ImageFormatRow& row : detail::formatRowsFor(QImageWriter::supportedImageFormats()))
        entries << QStringLiteral("%1 (%2)").arg(QLatin1String(row.label), QLatin1String(row.patterns));
    if (entries.isEmpty())
        entries << QStringLiteral("PNG (*.png)");
    return entries.join(QStringLiteral(";;"));
}

QString regularFileProblem(const QString& path)
{
    if (path.isEmpty())
        return trFiles(QT_TRANSLATE_NOOP("tessary::RegularFile", "没有给出文件"));
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    // stat follows links, so a link is judged by what it points to.
    if (::stat(native.constData(), &st) != 0)
        return systemProblem(errno, path);
    struct statfs fs {};
    // A failing statfs is tolerated here and only skips the kernel file system test;
    // openRegularFile repeats that test and treats a failure there as an error.
    const bool haveFs = S_ISREG(st.st_mode) && ::statfs(native.constData(), &fs) == 0;
    return problemOf(st, haveFs ? &fs : nullptr, path);
}

bool openRegularFile(QFile& file, const QString& path, QString* why)
{
    auto fail = [why](const QString& text) {
        if (why)
            *why = text;
        return false;
    };
    // Checked before opening because opening a device or FIFO can itself have effects or block.
    const QString problem = regularFileProblem(path);
    if (!problem.isEmpty())
        return fail(problem);
    // Non-blocking, so a FIFO put in its place since the check cannot hold
    // the open; what was opened is checked again through its descriptor.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return fail(systemProblem(errno, path));
    struct stat st {};
    struct statfs fs {};
    QString again;
    // Looks at the descriptor, not the path, so the verdict holds for the very file that will be
    // read.
    if (::fstat(fd, &st) != 0 || ::fstatfs(fd, &fs) != 0)
        again = systemProblem(errno, path);
    else
        again = problemOf(st, &fs, path);
    if (!again.isEmpty()) {
        ::close(fd);
        return fail(again);
    }
    // O_NONBLOCK was wanted only for the open. F_SETFL replaces the status flags as a whole, so
    // the current ones are fetched and passed back without it.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    // Opening by descriptor doesn't set a name, and QFile wants the name set before it is open.
    file.setFileName(path);
    // AutoCloseHandle hands the descriptor to file once the open succeeds; until then it must be
    // closed here.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return fail(trFiles(QT_TRANSLATE_NOOP("tessary::RegularFile", "读不了文件：%1（%2）")).arg(pathdisplay::forDisplay(path), file.errorString()));
    }
    if (why)
        why->clear();
    return true;
}

// bytes must not be null, and is assigned only on success. A file of exactly maxBytes is accepted.
bool readRegularFile(const QString& path, qint64 maxBytes, QByteArray* bytes, QString* why)
{
    QFile file;
    if (!openRegularFile(file, path, why))
        return false;
    // One byte past the limit is enough to know it is too big.
    QByteArray data = file.read(maxBytes + 1);
    // Tested before the size, since a read that broke off may return little data and would
    // otherwise pass as a complete small file.
    if (file.error() != QFileDevice::NoError) {
        if (why)
            *why = trFiles(QT_TRANSLATE_NOOP("tessary::RegularFile", "读不了文件：%1（%2）")).arg(pathdisplay::forDisplay(path), file.errorString());
        return false;
    }
    if (data.size() > maxBytes) {
        if (why)
            *why = trFiles(QT_TRANSLATE_NOOP("tessary::RegularFile", "文件太大：%1 超过 %2 的上限")).arg(pathdisplay::forDisplay(path), bytesize::forDisplay(maxBytes));
        return false;
    }
    *bytes = std::move(data);
    return true;
}

// refused tells two kinds of null image apart: true when the file was turned away before decoding,
// false when the decoder itself failed. On success why is left as it was.
QImage readRegularImage(const QString& path, QString* why, bool* refused)
{
    if (refused)
        *refused = false;
    // Declared before the reader, which keeps a pointer to it and so must be destroyed first.
    QFile file;
    QString problem;
    if (!openRegularFile(file, path, &problem)) {
        if (why)
            *why = problem;
        if (refused)
            *refused = true;
        return {};
    }
    // The suffix only hints: a file whose content is another format is
    // still read by its content.
    QImageReader reader(&file, QFileInfo(path).suffix().toLower().toLatin1());
    reader.setDecideFormatFromContent(true);
    // Applies the orientation stored in the metadata, so a photo taken sideways comes out upright.
    reader.setAutoTransform(true);
    // Asked before read(), so an image that is refused is never decoded here.
    if (const QString problem = imagebounds::problem(reader, file.size()); !problem.isEmpty()) {
        if (why)
            *why = trFiles(QT_TRANSLATE_NOOP("tessary::RegularFile", "%1，不会打开：%2"))
                       .arg(problem, pathdisplay::forDisplay(path));
        if (refused)
            *refused = true;
        return {};
    }
    QImage image = reader.read();
    if (image.isNull() && why)
        *why = reader.errorString();
    return image;
}

bool writeImageWhole(const QImage& image, const QString& path, int quality, QString* error, const char* format)
{
    // Encoded straight into the temporary file: the encoded bytes of a long
    // capture (tens of MB) are never held whole beside its pixels.
    atomicfile::AtomicFile file(path);
    if (!file.open(error))
        return false;
    file.setDropsWritesAfterFailure();
    // Without an explicit format the suffix decides: "shot.JPG" is written as "jpg". A path whose
    // suffix names no image format needs the format argument.
    QImageWriter writer(file.device(), format ? QByteArray(format) : QFileInfo(path).suffix().toLower().toLatin1());
    writer.setQuality(quality);
    const bool written = writer.write(image);
    // Asked before the encoder's result and whatever that says: a disk error is reported in its
    // own words, and an encoder that claims success doesn't count if its bytes were not stored.
    if (const QString disk = file.writeFailure(); !disk.isEmpty()) {
        if (error)
            *error = disk;
        return false;
    }
    if (!written) {
        if (error)
            *error = writer.errorString();
        return false;
    }
    // The returns above leave without reaching this, so a failed encoding is never committed to
    // the target path.
    return file.commit(error);
}

// Goes by the name alone and never touches the file. Only the last suffix counts, in either case:
// "trip.old.MP4" is a video, "trip.mp4.txt" is not.
bool isVideoFile(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix.isEmpty())
        return false;
    for (const char* v : kVideoSuffixes) {
        if (suffix == QLatin1String(v))
            return true;
    }
    return false;
}

}  // namespace tessary
