// The encoder thread's worker: one sink, frames in queue order, then finish.
#include "recording/recordingencoder.h"

#include "core/logging.h"
#include "recording/mediaplatform.h"

namespace tessary {

RecordingEncoder::RecordingEncoder(QObject* parent) : QObject(parent) {}

// The sink goes without close: a GIF sink's encoder still ends its file.
RecordingEncoder::~RecordingEncoder() = default;

void RecordingEncoder::beginPngDump(const QString& dir)
{
    startSink(makePngDumpSink(dir));
}

void RecordingEncoder::beginGifEncode(const QString& outPath, int width, int height)
{
    startSink(makeGifSink(outPath, width, height));
}

void RecordingEncoder::beginMp4Encode(const QString& outPath, int width, int height, int fps,
                                      int bitrate, int audioRate, int audioChannels)
{
    std::unique_ptr<VideoSink> sink = m_mp4Factory ? m_mp4Factory(outPath, width, height, fps, bitrate)
                                                   : makeMp4Sink(outPath, width, height, fps, bitrate);
    if (sink && audioChannels > 0) {
        if (AudioTrackSink* track = sink->audioTrack()) {
            QString error;
            if (!track->configureAudio(audioRate, audioChannels, &error)) {
                qCWarning(txService) << "RecordingEncoder · 音频轨配置被拒 ·" << error;
                emit degraded(error);
            }
        }
    }
    startSink(std::move(sink));
}

void RecordingEncoder::encodeAudio(const QByteArray& pcm, qint64 ptsUs)
{
    if (!m_sink)
        return;
    if (AudioTrackSink* track = m_sink->audioTrack())
        track->writeAudio(pcm, ptsUs);
}

void RecordingEncoder::setFrameSize(const QSize& size)
{
    m_frameSize = size;
}

void RecordingEncoder::encodeFrame(const QImage& frame, int delayMs)
{
    if (m_sink) {
        // Brought to the encode size here rather than on the GUI thread,
        // whose frame step then costs a grab and a copy only.
        if (m_frameSize.isValid() && frame.size() != m_frameSize)
            m_sink->writeFrame(frame.scaled(m_frameSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation), delayMs);
        else
            m_sink->writeFrame(frame, delayMs);
        if (const QString lost = m_sink->failure(); !lost.isEmpty())
            stopOnLostFrame(lost);
    } else if (!m_lostFrame) {
        qCWarning(txService) << "RecordingEncoder · encodeFrame 时无 sink;丢帧";
    }
    pendingFrames.fetch_sub(1);
}

void RecordingEncoder::stopOnLostFrame(const QString& reason)
{
    // A frame that could not be written ends the recording at once: the
    // output would miss it (and every later one, on a full disk). The sink
    // closes without putting a file in place; what it wrote goes with it.
    QString closeError;
    m_sink->close(&closeError);
    m_sink.reset();
    m_lostFrame = true;
    qCWarning(txService) << "RecordingEncoder · 帧写入失败,录制停止 ·" << reason << closeError;
    emit failed(closeError.isEmpty() ? reason : closeError);
}

void RecordingEncoder::finish()
{
    if (m_lostFrame)
        return;  // failed already said how this recording ended
    if (m_sink) {
        QString error;
        const bool closed = m_sink->close(&error);
        m_sink.reset();
        if (!closed) {
            // A sink that could not complete its file has lost the recording:
            // say so instead of reporting a finished file.
            qCWarning(txService) << "RecordingEncoder · 收尾失败 ·" << error;
            emit failed(error);
            return;
        }
    }
    emit finished();
}

void RecordingEncoder::startSink(std::unique_ptr<VideoSink> sink)
{
    m_sink.reset();
    if (!sink) {
        emit failed(tr("内部错误:未能创建视频输出"));
        return;
    }
    QString error;
    if (!sink->open(&error)) {
        qCWarning(txService) << "RecordingEncoder ·" << sink->name() << "打开失败 ·" << error;
        emit failed(error);
        return;
    }
    qCInfo(txService) << "RecordingEncoder · sink =" << sink->name();
    if (AudioTrackSink* track = sink->audioTrack()) {
        if (!track->audioError().isEmpty())
            emit degraded(track->audioError());
    }
    m_sink = std::move(sink);
}

}  // namespace tessary
