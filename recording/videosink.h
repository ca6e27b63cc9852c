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

namespace atomicfile {
class AtomicFile;
}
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
    // Set once a frame could not be written, in words for the user: the
    // recording cannot go on (the disk is full). Empty while all is well.
    virtual QString failure() const { return QString(); }
};

// Every frame as folder/frame_NNNNNN.png; the delays are not kept (gifski
// gets one frame rate). The files are only gifski's input, read once and
// removed: written fast (deflate's run-length strategy on every core)
// rather than small. A full disk is the sink's failure.
class PngDumpSink : public VideoSink {
public:
    explicit PngDumpSink(const QString& folder) : m_folder(folder) {}
    bool open(QString* error) override;
    void writeFrame(const QImage& frame, int delayMs) override;
    bool close(QString* error) override;
    QString name() const override { return QStringLiteral("png-dump"); }
    QString failure() const override { return m_failure; }
    static QString frameFileName(int number);
    // The frame as this sink writes it.
    static QByteArray encodeFrame(const QImage& frame);

private:
    QString m_folder;
    int m_next = 0;
    QString m_failure;
};

// The GIF written as the frames come, with the built-in encoder, to a
// temporary name beside the file that close renames into place. The first
// write error is kept; close then fails, naming the file, and removes it.
// Destroyed without close (the program ending mid-recording), it still
// puts the well-formed GIF of the frames so far in place.
class GifSink : public VideoSink {
public:
    GifSink(const QString& path, int width, int height);
    ~GifSink() override;
    bool open(QString* error) override;
    void writeFrame(const QImage& frame, int delayMs) override;
    bool close(QString* error) override;
    QString name() const override { return QStringLiteral("gif"); }
    QString failure() const override { return m_firstError; }

private:
    QString m_path;
    std::unique_ptr<atomicfile::AtomicFile> m_file;  // the temporary file the GIF grows in
    int m_width;
    int m_height;
    std::unique_ptr<GifEncoder> m_encoder;
    QString m_firstError;
};

std::unique_ptr<VideoSink> makePngDumpSink(const QString& folder);
std::unique_ptr<VideoSink> makeGifSink(const QString& path, int width, int height);

}  // namespace tessary
