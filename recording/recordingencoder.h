#pragma once

// The worker of one recording, living on the thread "tessary-rec-encoder":
// takes the frames the GUI thread queues and hands them to its one sink.
// Every slot is reached through a queued call by name.

#include "recording/videosink.h"

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

namespace tessary {

class RecordingEncoder : public QObject {
    Q_OBJECT
public:
    explicit RecordingEncoder(QObject* parent = nullptr);
    ~RecordingEncoder() override;

    // Frames queued but not yet written: the GUI thread adds one before it
    // queues a frame, this thread takes one off after writing (or dropping) it.
    std::atomic<int> pendingFrames{0};

    bool hasSink() const { return bool(m_sink); }

    // Tests put their own MP4 sink here; empty: makeMp4Sink. Set before the
    // encoder moves to its thread.
    using Mp4SinkFactory = std::function<std::unique_ptr<VideoSink>(const QString& outPath, int width,
                                                                    int height, int fps, int bitrate)>;
    void setMp4SinkFactory(Mp4SinkFactory factory) { m_mp4Factory = std::move(factory); }

signals:
    void failed(const QString& reason);
    void degraded(const QString& reason);
    void finished();

public slots:
    void beginPngDump(const QString& dir);
    void beginGifEncode(const QString& outPath, int width, int height);
    void beginMp4Encode(const QString& outPath, int width, int height, int fps, int bitrate,
                        int audioRate, int audioChannels);
    void encodeAudio(const QByteArray& pcm, qint64 ptsUs);
    // The size every frame is brought to before it is written (none: as
    // they come).
    void setFrameSize(const QSize& size);
    void encodeFrame(const QImage& frame, int delayMs);
    void finish();

private:
    void startSink(std::unique_ptr<VideoSink> sink);
    void stopOnLostFrame(const QString& reason);

    std::unique_ptr<VideoSink> m_sink;
    QSize m_frameSize;
    bool m_lostFrame = false;
    Mp4SinkFactory m_mp4Factory;
};

}  // namespace tessary
