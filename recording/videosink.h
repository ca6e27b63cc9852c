#pragma once

// Where the frames of a recording go: one sink per recording, behind one
// interface. The PNG dump fills the gifski frame folder; the GIF sink writes
// the file directly with the built-in encoder. The MP4 sink is a platform
// object (recording/mediaplatform.h).

#include <QByteArray>
#include <QImage>
#include <QString>

#include <memory>

namespace tessary {

class GifEncoder;

// The audio track of an output, owned by its sink.
class AudioTrackSink {
public:
    virtual ~AudioTrackSink() = default;
    virtual bool configureAudio(int sampleRate, int channels, QString* error) = 0;
    virtual void writeAudio(const QByteArray& pcm, qint64 ptsUs) = 0;
    virtual QString audioError() const { return QString(); }
};

class VideoSink {
public:
    virtual ~VideoSink() = default;
    virtual AudioTrackSink* audioTrack() { return nullptr; }
    virtual bool open(QString* error) = 0;
    virtual void writeFrame(const QImage& frame, int delayMs) = 0;
    virtual bool close(QString* error) = 0;
    virtual QString name() const = 0;
};

// Every frame as folder/frame_NNNNNN.png; the delays are not kept (gifski
// gets one frame rate).
class PngDumpSink : public VideoSink {
public:
    explicit PngDumpSink(const QString& folder) : m_folder(folder) {}
    bool open(QString* error) override;
    void writeFrame(const QImage& frame, int delayMs) override;
    bool close(QString* error) override;
    QString name() const override { return QStringLiteral("png-dump"); }

    static QString frameFileName(int number);

private:
    QString m_folder;
    int m_next = 0;
};

// The GIF written as the frames come, with the built-in encoder. The first
// write error is kept; close then fails, naming the file, and removes it.
class GifSink : public VideoSink {
public:
    GifSink(const QString& path, int width, int height);
    ~GifSink() override;
    bool open(QString* error) override;
    void writeFrame(const QImage& frame, int delayMs) override;
    bool close(QString* error) override;
    QString name() const override { return QStringLiteral("gif"); }

private:
    QString m_path;
    int m_width;
    int m_height;
    std::unique_ptr<GifEncoder> m_encoder;
    QString m_firstError;
};

std::unique_ptr<VideoSink> makePngDumpSink(const QString& folder);
std::unique_ptr<VideoSink> makeGifSink(const QString& path, int width, int height);

}  // namespace tessary
