#pragma once

// Frame sources over a recording (a folder of numbered PNG frames, an
// animated image, a video file) and the playback clock the trim dialog and
// the player window share: frames at the recording's rate, play and pause,
// a position that follows seeks, and owner rules for the next frame and the
// start frame (so cut ranges can be skipped).

#include "recording/mediaplatform.h"

#include <QMetaObject>
#include <QObject>
#include <QPixmap>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QImageReader;
class QMovie;
class QTimer;

namespace tessary {

// The "frame_*.png" files of a folder in name order, decoded on demand with
// one frame cached.
class PngDirFrameSource : public TrimFrameSource {
public:
    explicit PngDirFrameSource(const QString& dir);
    int frameCount() const override { return int(m_paths.size()); }
    QPixmap frameAt(int index) override;
    QString name() const override { return QStringLiteral("png-dir"); }
    const QStringList& paths() const { return m_paths; }
    int cachedIndex() const { return m_cachedIndex; }

private:
    QStringList m_paths;
    QPixmap m_cached;
    int m_cachedIndex = -1;
};

// The frames of an animated image (GIF, animated WebP …) through
// QImageReader, decoded on demand with one frame cached. Stepping forward
// reads on from the last frame; stepping back reopens the file.
class AnimatedImageFrameSource : public TrimFrameSource {
public:
    explicit AnimatedImageFrameSource(const QString& path);
    ~AnimatedImageFrameSource() override;
    int frameCount() const override { return m_count; }
    QPixmap frameAt(int index) override;
    QString name() const override { return QStringLiteral("animated-image"); }
    int cachedIndex() const { return m_cachedIndex; }
    // Whether QImageReader reads the file as an animation of 2 frames or more.
    static bool isAnimation(const QString& path);

private:
    void reopen();

    QString m_path;
    std::unique_ptr<QImageReader> m_reader;
    int m_readerNext = 0;  // index of the frame the reader gives next
    int m_count = 0;
    QPixmap m_cached;
    int m_cachedIndex = -1;
};

class EmptyFrameSource : public TrimFrameSource {
public:
    int frameCount() const override { return 0; }
    QPixmap frameAt(int) override { return QPixmap(); }
    QString name() const override { return QStringLiteral("empty"); }
};

std::unique_ptr<TrimFrameSource> makePngDirFrameSource(const QString& dir);
// A folder: its PNG frames. A file: an animated image when it is not a video
// file and reads as an animation, else the platform's video frames.
std::unique_ptr<TrimFrameSource> makeTrimFrameSource(const QString& path, int fps);

class VideoPlayback : public QObject {
    Q_OBJECT
public:
    VideoPlayback(const QString& path, int frameCount, int fps, QObject* parent = nullptr);
    ~VideoPlayback() override;

    bool sourceUsable() const;
    bool hasAudio() const;
    int frameCount() const { return m_frameCount; }
    int fps() const { return m_fps; }
    bool isVideoFile() const { return m_isVideo; }
    bool isPlaying() const { return m_playing; }
    int position() const { return m_position; }
    QPixmap currentFrame() const { return m_current; }
    int shownIndex() const { return m_shownIndex; }
    bool isMuted() const { return m_muted; }
    void setMuted(bool muted) { m_muted = muted; }
    int timerInterval() const;

    void setNextFrameFn(std::function<int(int)> fn) { m_nextFrame = std::move(fn); }
    void setPlayStartFn(std::function<int(int)> fn) { m_playStart = std::move(fn); }

    void showFrame(int index);
    void seekTo(int index);
    void setPlaying(bool playing);

Q_SIGNALS:
    void frameChanged(int index);
    void positionChanged(int index);
    void playingChanged(bool playing);

public Q_SLOTS:
    void tick();

private:
    void pushAudioFor(int index);
    void dropQueuedAudio();

    std::unique_ptr<TrimFrameSource> m_source;
    std::unique_ptr<TrimAudioSource> m_audio;
    std::unique_ptr<AudioRenderer> m_renderer;
    int m_frameCount = 1;
    int m_fps = 1;
    bool m_isVideo = false;
    QTimer* m_timer = nullptr;
    bool m_playing = false;
    int m_position = 0;
    QPixmap m_current;
    int m_shownIndex = -1;
    int m_lastPushedAudio = -1;
    bool m_muted = false;
    std::function<int(int)> m_nextFrame;
    std::function<int(int)> m_playStart;
};

// Makes an animated image stop on its last frame instead of looping.
QMetaObject::Connection makeMoviePlayOnce(QMovie* movie);

}  // namespace tessary
