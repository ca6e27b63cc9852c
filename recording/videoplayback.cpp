/*
 * Plays a source frame by frame on a timer. makeTrimFrameSource() picks a reader for a folder of
 * PNG files, an animated image or a video, and VideoPlayback asks it for one pixmap per position.
 * setPlaying() finds the start and tick() each following position, and both hand that frame's
 * sound to the renderer. The optional callbacks m_playStart and m_nextFrame let the owner skip
 * frames; a negative answer keeps playback from starting or ends it.
 */
#include "recording/videoplayback.h"

#include "core/filetypes.h"
#include "core/logging.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QMovie>
#include <QTimer>

#include <algorithm>

namespace tessary {

// ---- frame sources -----------------------------------------------------------

PngDirFrameSource::PngDirFrameSource(const QString& dir)
{
    const QDir d(dir);
    // The dump writes zero-padded numbers, so name order is frame order.
    const QStringList names =
        d.entryList({QStringLiteral("frame_*.png")}, QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    m_paths.reserve(names.size());
    for (const QString& n : names)
        m_paths.append(d.filePath(n));
}

QPixmap PngDirFrameSource::frameAt(int index)
{
    if (index < 0 || index >= frameCount())
        return QPixmap();
    if (index != m_cachedIndex) {
        // Emptied first, so a file that fails to load gives a null pixmap and not the previous
        // frame. The index is remembered either way, and the failed file is not read again on the
        // next call for it.
        m_cached = QPixmap();
        m_cached.load(m_paths.at(index));
        m_cachedIndex = index;
    }
    return m_cached;
}

AnimatedImageFrameSource::AnimatedImageFrameSource(const QString& path) : m_path(path)
{
    reopen();
    if (m_reader) {
        m_count = std::max(0, m_reader->imageCount());
        // A count of 0 can also mean that the format does not tell; a readable file then counts as
        // one frame.
        if (m_count == 0 && m_reader->canRead())
            m_count = 1;
    }
}

AnimatedImageFrameSource::~AnimatedImageFrameSource() = default;

void AnimatedImageFrameSource::reopen()
{
    m_reader = std::make_unique<QImageReader>(m_path);
    m_reader->setAutoTransform(true);
    m_readerNext = 0;
}

// Keeps only the last frame. After frame 5 the next read gives 6; asking for 3 reopens the file
// and decodes 0 to 3, so stepping backwards costs more the further in it happens.
QPixmap AnimatedImageFrameSource::frameAt(int index)
{
    if (index < 0 || index >= m_count)
        return QPixmap();
    if (index == m_cachedIndex)
        return m_cached;
    // GIF frames build on their predecessors, so the reader only goes
    // forward; going back starts over from the first frame.
    if (!m_reader || index < m_readerNext)
        reopen();
    QImage image;
    while (m_readerNext <= index) {
        image = m_reader->read();
        ++m_readerNext;
        if (image.isNull())
            break;
    }
    // A failed frame is cached as null, so asking for it again does not decode the file once more.
    m_cached = image.isNull() ? QPixmap() : QPixmap::fromImage(image);
    m_cachedIndex = index;
    if (image.isNull())
        reopen();  // a broken frame leaves the reader unusable
    return m_cached;
}

bool AnimatedImageFrameSource::isAnimation(const QString& path)
{
    QImageReader reader(path);
    return reader.canRead() && reader.supportsAnimation() && reader.imageCount() > 1;
}

std::unique_ptr<TrimFrameSource> makePngDirFrameSource(const QString& dir)
{
    return std::make_unique<PngDirFrameSource>(dir);
}

// Anything that is a file but not an animation goes to the video reader, still images included. A
// path that is neither file nor folder yields an empty source, not null.
std::unique_ptr<TrimFrameSource> makeTrimFrameSource(const QString& path, int fps)
{
    const QFileInfo info(path);
    if (info.isDir())
        return makePngDirFrameSource(path);
    if (info.isFile()) {
        if (!isVideoFile(path) && AnimatedImageFrameSource::isAnimation(path))
            return std::make_unique<AnimatedImageFrameSource>(path);
        return makeVideoFrameSource(path, fps);
    }
    qCWarning(txService) << "TrimFrameSource · 源既不是目录也不是文件 ·" << path;
    return std::make_unique<EmptyFrameSource>();
}

// ---- playback -------------------------------------------------------------------

VideoPlayback::VideoPlayback(const QString& path, int frameCount, int fps, QObject* parent) : QObject(parent)
{
    m_fps = std::max(1, fps);
    m_source = makeTrimFrameSource(path, m_fps);
    // A count given by the caller wins over the source's own. The result is at least 1, so the
    // last index is never negative; sourceUsable() tells whether there are real frames.
    m_frameCount = frameCount >= 1 ? frameCount : (m_source ? m_source->frameCount() : 0);
    m_frameCount = std::max(1, m_frameCount);
    m_isVideo = path.endsWith(QLatin1String(".mp4"), Qt::CaseInsensitive);
    if (m_isVideo) {
        m_audio = makeTrimAudioSource(path, m_fps);
        if (m_audio && m_audio->isValid()) {
            m_renderer = makeAudioRenderer();
            QString error;
            // The third argument is one frame's length in microseconds, 40000 at 25 fps. If the
            // output cannot be opened, playback goes on without sound, and hasAudio() still
            // reports the track.
            if (!m_renderer
                || !m_renderer->open(m_audio->sampleRate(), m_audio->channels(), 1000000 / m_fps, &error)) {
                qCWarning(txService) << "VideoPlayback · 出声不可用,静音播放 ·" << error;
                m_renderer.reset();
            }
        }
    }
    m_timer = new QTimer(this);
    m_timer->setInterval(timerInterval());
    connect(m_timer, &QTimer::timeout, this, &VideoPlayback::tick);
}

VideoPlayback::~VideoPlayback() = default;

int VideoPlayback::timerInterval() const
{
    // Whole milliseconds: 30 fps gives 33. Rates above 1000 would give 0, which makes a QTimer
    // fire as fast as the event loop allows.
    return std::max(1, 1000 / m_fps);
}

bool VideoPlayback::sourceUsable() const
{
    return m_source && m_source->frameCount() > 0;
}

bool VideoPlayback::hasAudio() const
{
    return m_audio && m_audio->isValid();
}

// A frame that cannot be read leaves the last good picture and sends no signal. One already shown
// is announced again without decoding.
void VideoPlayback::showFrame(int index)
{
    if (!m_source || index < 0 || index >= m_frameCount)
        return;
    if (index == m_shownIndex && !m_current.isNull()) {
        Q_EMIT frameChanged(index);
        return;
    }
    const QPixmap frame = m_source->frameAt(index);
    if (frame.isNull())
        return;
    m_current = frame;
    m_shownIndex = index;
    Q_EMIT frameChanged(index);
}

void VideoPlayback::seekTo(int index)
{
    m_position = index;
    showFrame(index);
    Q_EMIT positionChanged(m_position);
}

void VideoPlayback::setPlaying(bool playing)
{
    if (playing == m_playing)
        return;
    if (playing) {
        int start = 0;
        // Without a callback, playback resumes where it is, or from 0 when it stands on the last
        // frame.
        if (m_playStart)
            start = m_playStart(m_position);
        else
            start = m_position >= m_frameCount - 1 ? 0 : m_position;
        if (start < 0)
            return;
        m_position = start;
        showFrame(m_position);
        Q_EMIT positionChanged(m_position);
        if (m_renderer) {
            // Drops what was still queued at the pause before the output runs again, so old sound
            // is not heard.
            m_renderer->flush();
            m_renderer->resume();
        }
        pushAudioFor(m_position);
        m_playing = true;
        m_timer->start();
        Q_EMIT playingChanged(true);
        return;
    }
    m_timer->stop();
    if (m_renderer)
        m_renderer->pause();
    m_playing = false;
    Q_EMIT playingChanged(false);
}

void VideoPlayback::tick()
{
    int next = 0;
    if (m_nextFrame) {
        next = m_nextFrame(m_position);
    } else {
        next = m_position + 1;
        if (next >= m_frameCount)
            next = -1;
    }
    // Ending goes through setPlaying(), so the timer and the sound stop and playingChanged is sent
    // as for a pause by hand.
    if (next < 0) {
        setPlaying(false);
        return;
    }
    m_position = next;
    showFrame(m_position);
    Q_EMIT positionChanged(m_position);
    pushAudioFor(m_position);
}

void VideoPlayback::pushAudioFor(int index)
{
    if (!m_renderer || !m_audio || !m_audio->isValid())
        return;
    // Sound is queued without a break only for consecutive frames. After 12, frame 13 is appended,
    // while a jump to 40 over a cut or after a seek first drops what still waits.
    if (index != m_lastPushedAudio + 1)
        dropQueuedAudio();
    const QByteArray pcm = m_audio->pcmForFrame(index);
    // Muting writes silence of the same length, so the queue keeps its timing and unmuting needs
    // no restart.
    m_renderer->write(m_muted ? QByteArray(pcm.size(), '\0') : pcm);
    m_lastPushedAudio = index;
}

void VideoPlayback::dropQueuedAudio()
{
    if (m_renderer)
        m_renderer->flush();
    // One past -2 is -1, which no frame index equals, so the next push counts as a jump, even for
    // frame 0.
    m_lastPushedAudio = -2;
}

// Stops a movie at its last frame, so it does not loop. A movie that is not running, or whose
// format gives no frame count (0), is left alone. The movie is also the connection's context, so
// the handler goes when it is destroyed; the caller can disconnect earlier with the returned
// handle.
QMetaObject::Connection makeMoviePlayOnce(QMovie* movie)
{
    if (!movie)
        return QMetaObject::Connection();
    return QObject::connect(movie, &QMovie::frameChanged, movie, [movie](int frame) {
        const int count = movie->frameCount();
        if (movie->state() == QMovie::Running && count > 0 && frame >= count - 1)
            movie->stop();
    });
}

}  // namespace tessary
