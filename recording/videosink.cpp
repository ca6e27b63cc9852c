// The PNG dump and GIF sinks of the encoder thread.
#include "recording/videosink.h"

#include "core/logging.h"
#include "recording/gifencoder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tessary {

QString PngDumpSink::frameFileName(int number)
{
    return QStringLiteral("frame_%1.png").arg(number, 6, 10, QLatin1Char('0'));
}

bool PngDumpSink::open(QString* error)
{
    if (m_folder.isEmpty() || !QFileInfo(m_folder).isDir()) {
        if (error)
            *error = QStringLiteral("PNG 输出目录不存在:") + m_folder;
        return false;
    }
    m_next = 0;
    return true;
}

void PngDumpSink::writeFrame(const QImage& frame, int delayMs)
{
    Q_UNUSED(delayMs);
    const QString path = m_folder + QLatin1Char('/') + frameFileName(m_next++);
    if (!frame.save(path, "PNG"))
        qCWarning(txService) << "PngDumpSink · 存帧失败 ·" << path;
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

GifSink::~GifSink() = default;

bool GifSink::open(QString* error)
{
    m_encoder = std::make_unique<GifEncoder>(m_path, m_width, m_height);
    m_firstError.clear();
    if (!m_encoder->open()) {
        m_encoder.reset();
        if (error)
            *error = QStringLiteral("无法写入 GIF 文件:") + m_path;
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
    if (m_firstError.isEmpty())
        return true;
    // A truncated GIF is worse than none: players show a part as if whole.
    QFile::remove(m_path);
    if (error)
        *error = QStringLiteral("GIF 写入失败（%1）：%2").arg(m_firstError, m_path);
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
