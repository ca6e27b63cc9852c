// The PNG dump and GIF sinks of the encoder thread.
#include "recording/videosink.h"

#include "core/atomicfile.h"
#include "core/logging.h"
#include "core/pathdisplay.h"
#include "core/pngwriter.h"
#include "recording/gifencoder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include <zlib.h>

namespace tessary {

QString PngDumpSink::frameFileName(int number)
{
    return QStringLiteral("frame_%1.png").arg(number, 6, 10, QLatin1Char('0'));
}

bool PngDumpSink::open(QString* error)
{
    if (m_folder.isEmpty() || !QFileInfo(m_folder).isDir()) {
        if (error)
            *error = QCoreApplication::translate("PngDumpSink", "PNG 输出目录不存在:") + m_folder;
        return false;
    }
    m_next = 0;
    return true;
}

namespace {

// The whole of `bytes` in a new file; 0, or the errno of what failed.
int writeWhole(const QString& path, const QByteArray& bytes)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return errno;
    const char* p = bytes.constData();
    qint64 left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const int code = n < 0 ? errno : ENOSPC;
            ::close(fd);
            return code;
        }
        p += n;
        left -= n;
    }
    return ::close(fd) == 0 ? 0 : errno;
}

}  // namespace

QByteArray PngDumpSink::encodeFrame(const QImage& frame)
{
    // Level 1 with the run-length strategy: a screen's panels and text still
    // shrink to little, a photo or video is written nearly as it is, and
    // either costs a tenth of the default (a 1920x1080 frame with video in
    // it: 110 against 810 ms on two busy cores).
    png::Options options;
    options.level = 1;
    options.filter = png::Filter::Up;
    options.strategy = Z_RLE;
    return png::encode(frame, options);
}

void PngDumpSink::writeFrame(const QImage& frame, int delayMs)
{
    Q_UNUSED(delayMs);
    const QString path = m_folder + QLatin1Char('/') + frameFileName(m_next++);
    if (!m_failure.isEmpty())
        return;  // the recording is ending: no frame after a lost one
    const QByteArray bytes = encodeFrame(frame);
    const int code = bytes.isEmpty() ? EINVAL : writeWhole(path, bytes);
    if (code == 0)
        return;
    if (!QFileInfo(path).isDir())
        QFile::remove(path);
    qCWarning(txService) << "PngDumpSink · 存帧失败 ·" << path << QString::fromLocal8Bit(std::strerror(code));
    // A full disk loses this frame and every later one: the recording ends.
    if (code == ENOSPC || code == EDQUOT)
        m_failure = QCoreApplication::translate("PngDumpSink", "磁盘已满：录制帧写不进临时文件夹 %1，录制已停止。")
                        .arg(pathdisplay::forDisplay(m_folder));
}

bool PngDumpSink::close(QString* error)
{
    Q_UNUSED(error);
    return true;
}

GifSink::GifSink(const QString& path, int width, int height)
    : m_path(path), m_width(width), m_height(height)
{
}

GifSink::~GifSink()
{
    if (!m_encoder)
        return;
    // Ended without close: the frames so far still make a whole GIF (the
    // temporary file goes with m_file otherwise).
    const bool closed = m_encoder->close();
    m_encoder.reset();
    if (closed && m_firstError.isEmpty())
        m_file->commit();
}

bool GifSink::open(QString* error)
{
    m_firstError.clear();
    // The encoder writes the temporary file (by its name, through a file of
    // its own), which close renames into place.
    m_file = std::make_unique<atomicfile::AtomicFile>(m_path);
    m_encoder = m_file->open() ? std::make_unique<GifEncoder>(m_file->tempPath(), m_width, m_height) : nullptr;
    if (!m_encoder || !m_encoder->open()) {
        m_encoder.reset();
        m_file.reset();
        if (error)
            *error = QCoreApplication::translate("GifSink", "无法写入 GIF 文件:") + m_path;
        return false;
    }
    if (!m_encoder->writeError().isEmpty())
        m_firstError = m_encoder->writeError();
    return true;
}

void GifSink::writeFrame(const QImage& frame, int delayMs)
{
    if (!m_encoder)
        return;
    if (!m_encoder->addFrame(frame, delayMs) && m_firstError.isEmpty()) {
        m_firstError = m_encoder->writeError();
        if (m_firstError.isEmpty())
            m_firstError = QStringLiteral("frame refused");
        qCWarning(txService) << "GifSink · 写入失败 ·" << m_path << m_firstError;
    }
}

bool GifSink::close(QString* error)
{
    if (!m_encoder)
        return m_firstError.isEmpty();
    const bool closed = m_encoder->close();
    if (!closed && m_firstError.isEmpty())
        m_firstError = m_encoder->writeError();
    m_encoder.reset();
    if (m_firstError.isEmpty() && m_file->commit(&m_firstError))
        return true;
    // A truncated GIF is worse than none: players show a part as if whole.
    m_file.reset();
    if (error)
        *error = QCoreApplication::translate("GifSink", "GIF 写入失败（%1）：%2").arg(m_firstError, m_path);
    return false;
}

std::unique_ptr<VideoSink> makePngDumpSink(const QString& folder)
{
    return std::make_unique<PngDumpSink>(folder);
}

std::unique_ptr<VideoSink> makeGifSink(const QString& path, int width, int height)
{
    return std::make_unique<GifSink>(path, width, height);
}

}  // namespace tessary
