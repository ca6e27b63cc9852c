#pragma once

// The media facilities of the operating system that recording and playback
// would use: MP4 output, sound capture and playback, reading and cutting
// video files. This build has none of them; every function answers in a fixed,
// harmless way (no, an object that refuses to open, an empty list, -1), and
// the callers hide or fall back on exactly these answers.

#include "recording/videosink.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QPixmap>
#include <QString>

#include <functional>
#include <memory>

namespace tessary {

// 0 system sound (loopback), 1 microphone.
enum class AudioSourceKind : int { System = 0, Microphone = 1 };

// Interleaved signed 16-bit PCM; 0 Hz or 0 channels means no format.
struct AudioFormat {
    int sampleRate = 0;
    int channels = 0;
};

using AudioCallback = std::function<void(const QByteArray& pcm, qint64 ptsUs)>;

struct AudioDevice {
    QString id;
    QString name;
};

class AudioSource {
public:
    virtual ~AudioSource() = default;
    virtual bool open(AudioFormat* format, QString* error) = 0;
    virtual bool start(AudioCallback callback, QString* error) = 0;
    virtual void stop() = 0;
    virtual void setPaused(bool paused) = 0;
    virtual QString name() const = 0;
};

class AudioRenderer {
public:
    virtual ~AudioRenderer() = default;
    virtual bool open(int sampleRate, int channels, qint64 frameUs, QString* error) = 0;
    virtual bool isOpen() const = 0;
    virtual void write(const QByteArray& pcm) = 0;
    virtual void pause() = 0;
    virtual void resume() = 0;
    virtual void flush() = 0;
    virtual void close() = 0;
    virtual qint64 framesRendered() const = 0;
    virtual QString name() const = 0;
};

class TrimFrameSource {
public:
    virtual ~TrimFrameSource() = default;
    virtual int frameCount() const = 0;
    virtual QPixmap frameAt(int index) = 0;
    virtual QString name() const = 0;
};

class TrimAudioSource {
public:
    virtual ~TrimAudioSource() = default;
    virtual bool isValid() const = 0;
    virtual int sampleRate() const = 0;
    virtual int channels() const = 0;
    virtual QByteArray pcmForFrame(int index) = 0;
    virtual QString name() const = 0;
};

// The refusing objects of this build.
class UnsupportedSink : public VideoSink {
public:
    bool open(QString* error) override;
    void writeFrame(const QImage&, int) override {}
    bool close(QString*) override { return true; }
    QString name() const override { return QStringLiteral("mp4-unsupported"); }
    static QString message();
};

class UnsupportedAudioSource : public AudioSource {
public:
    bool open(AudioFormat* format, QString* error) override;
    bool start(AudioCallback, QString*) override { return false; }
    void stop() override {}
    void setPaused(bool) override {}
    QString name() const override { return QStringLiteral("audio-unsupported"); }
    static QString message();
};

class UnsupportedAudioRenderer : public AudioRenderer {
public:
    bool open(int sampleRate, int channels, qint64 frameUs, QString* error) override;
    bool isOpen() const override { return false; }
    void write(const QByteArray&) override {}
    void pause() override {}
    void resume() override {}
    void flush() override {}
    void close() override {}
    qint64 framesRendered() const override { return 0; }
    QString name() const override { return QStringLiteral("render-unsupported"); }
    static QString message();
};

class UnsupportedVideoFrameSource : public TrimFrameSource {
public:
    int frameCount() const override { return 0; }
    QPixmap frameAt(int) override { return QPixmap(); }
    QString name() const override { return QStringLiteral("video-unsupported"); }
};

class UnsupportedTrimAudioSource : public TrimAudioSource {
public:
    bool isValid() const override { return false; }
    int sampleRate() const override { return 0; }
    int channels() const override { return 0; }
    QByteArray pcmForFrame(int) override { return QByteArray(); }
    QString name() const override { return QStringLiteral("audio-unsupported"); }
};

bool mp4RecordingSupported();
std::unique_ptr<VideoSink> makeMp4Sink(const QString& outPath, int width, int height, int fps,
                                       int bitrate);
bool audioCaptureSupported();
std::unique_ptr<AudioSource> makeAudioSource(AudioSourceKind kind);
QString defaultAudioDeviceName(AudioSourceKind kind);
QList<AudioDevice> enumerateAudioDevices(AudioSourceKind kind);
std::unique_ptr<AudioRenderer> makeAudioRenderer();
bool videoTrimSupported();
// Whether the recorder sees the user's clicks and keys, which the click
// rings and key labels are drawn from; never here (no global input hook).
bool inputEffectsSupported();
// keepRanges: (start, end) in microseconds, end exclusive, ascending.
bool trimVideo(const QString& inPath, const QString& outPath,
               const QList<QPair<qint64, qint64>>& keepRanges,
               const std::function<void(int)>& progress, const std::function<bool()>& cancelled,
               QString* error);
QString videoTrimUnsupportedMessage();
std::unique_ptr<TrimFrameSource> makeVideoFrameSource(const QString& path, int fps);
std::unique_ptr<TrimAudioSource> makeTrimAudioSource(const QString& path, int fps);
// Graphics and interface object counters of the process; -1: not available.
int gdiObjectCount();
int userObjectCount();
int gdiObjectLimit();

}  // namespace tessary
