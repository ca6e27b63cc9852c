/*
 * Makes and measures raw 16-bit sound with the sox program, and stands in for both ends of a
 * recording so that its audio can be compared. A tone from soxTone() goes into FakeAudioSource,
 * which passes it block by block to a callback on its own thread; AudioKeepingSink gathers the
 * audio written to it, for soxStats() or soxProcess() to examine. The test follows both through
 * shared SourceLog and Kept objects, which can outlive the source and the sink. When sox fails,
 * the helpers answer with an empty buffer or with ok left false.
 */
#pragma once

// Stand-ins for sound: raw s16le tones made by sox, a source that delivers
// canned blocks on a thread of its own, and an MP4 sink that keeps the audio
// it is handed. This platform has neither sound capture nor MP4 output.

#include "recording/mediaplatform.h"
#include "tests/support/testenv.h"

#include <QByteArray>
#include <QFile>
#include <QMutex>
#include <QRegularExpression>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace tessary::test::audio {

inline QStringList rawArgs(int rate, int channels)
{
    // Raw data has no header, so sox must be told the format. These options apply to the next file
    // named, so they have to stand directly before it.
    return {QStringLiteral("-t"), QStringLiteral("raw"), QStringLiteral("-r"), QString::number(rate),
            QStringLiteral("-c"), QString::number(channels), QStringLiteral("-b"), QStringLiteral("16"),
            QStringLiteral("-e"), QStringLiteral("signed-integer")};
}

// A sine of `hz` at `dbfs`, `seconds` long, as raw interleaved s16le.
inline QByteArray soxTone(int rate, int channels, double dbfs, double seconds = 1.0, int hz = 440)
{
    QByteArray out;
    // "-n" means no input, as synth makes the signal, and the later "-" sends the result to
    // standard output. One second at 48000 Hz in stereo is 48000 * 2 * 2 = 192000 bytes; at -20
    // dBFS the peak is a tenth of full scale.
    QStringList args{QStringLiteral("-n")};
    args << rawArgs(rate, channels) << QStringLiteral("-")
         << QStringLiteral("synth") << QString::number(seconds) << QStringLiteral("sine") << QString::number(hz)
         << QStringLiteral("vol") << QStringLiteral("%1dB").arg(dbfs);
    if (runProgram(QStringLiteral("sox"), args, &out) != 0)
        return {};
    return out;
}

struct Stats {
    // Set only when all three figures could be read. Look at it before using them, as 0 dB is also
    // a possible level.
    bool ok = false;
    double peakDb = 0;
    double rmsDb = 0;
    qint64 samples = 0;  // all channels, from the length sox reports
    QString text;
};

// sox's own measurement of a raw buffer ("-n stats", the Overall column).
inline Stats soxStats(const QByteArray& pcm, int rate, int channels, const QString& scratch,
                      const QStringList& effects = {})
{
    Stats s;
    // The file name is fixed and overwritten on each call, so calls that run at the same time need
    // different scratch folders.
    const QString path = scratch + QStringLiteral("/stats-in.raw");
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(pcm) != pcm.size())
        return s;
    f.close();
    QStringList args = rawArgs(rate, channels);
    args << path << QStringLiteral("-n") << effects << QStringLiteral("stats");
    // The stats effect writes its table to standard error, so that is the stream to parse, and the
    // one to keep as text when sox fails.
    QByteArray err;
    if (runProgram(QStringLiteral("sox"), args, nullptr, &err) != 0) {
        s.text = QString::fromLocal8Bit(err);
        return s;
    }
    s.text = QString::fromLocal8Bit(err);
    auto field = [&](const QString& name) {
        // Takes the first value after the name at the start of a line, which is the Overall
        // column; those of the single channels follow it.
        const QRegularExpression re(QStringLiteral("^%1\\s+(\\S+)").arg(QRegularExpression::escape(name)),
                                    QRegularExpression::MultilineOption);
        return re.match(s.text).captured(1);
    };
    bool a = false, b = false, c = false;
    s.peakDb = field(QStringLiteral("Pk lev dB")).toDouble(&a);
    s.rmsDb = field(QStringLiteral("RMS lev dB")).toDouble(&b);
    // The length is time, the same for all channels: 1 s at 48000 Hz in stereo gives 48000 * 2 =
    // 96000 samples.
    s.samples = qRound64(field(QStringLiteral("Length s")).toDouble(&c) * rate) * channels;
    s.ok = a && b && c;
    return s;
}

// Runs sox over a raw buffer and returns its raw output.
inline QByteArray soxProcess(const QByteArray& pcm, int rate, int channels, const QStringList& outSpec,
                             const QStringList& effects, const QString& scratch)
{
    const QString in = scratch + QStringLiteral("/proc-in.raw");
    const QString outPath = scratch + QStringLiteral("/proc-out.raw");
    QFile f(in);
    if (!f.open(QIODevice::WriteOnly) || f.write(pcm) != pcm.size())
        return {};
    f.close();
    QStringList args = rawArgs(rate, channels);
    // The order matters to sox: outSpec describes the output file only because it stands before
    // its path, and effects come last.
    args << in << outSpec << outPath << effects;
    if (runProgram(QStringLiteral("sox"), args) != 0)
        return {};
    QFile o(outPath);
    return o.open(QIODevice::ReadOnly) ? o.readAll() : QByteArray();
}

// What the test watches of the sources it handed out.
struct SourceLog {
    // Counts refused attempts too, as open() adds to it before it decides.
    std::atomic<int> opened{0};
    std::atomic<int> started{0};
    std::atomic<int> stopped{0};
    std::atomic<int> blocks{0};
    std::atomic<bool> paused{false};
    QMutex mutex;
    QStringList made;  // "system"/"mic" per factory call
};

// Delivers `pcm` in blocks of `blockFrames` frames with running timestamps on
// its own thread, one block every `intervalMs` (0: as fast as it can), and
// then, when `repeat`, starts over until stopped.
class FakeAudioSource : public AudioSource {
public:
    // A blockFrames of 0 means a hundredth of a second, 480 frames at 48000 Hz. With the default
    // interval of 10 ms that comes to roughly real time.
    FakeAudioSource(AudioFormat format, QByteArray pcm, std::shared_ptr<SourceLog> log = {},
                    QString name = QStringLiteral("fake"), bool opens = true, int blockFrames = 0,
                    int intervalMs = 10, bool repeat = true)
        : m_format(format), m_pcm(std::move(pcm)), m_log(std::move(log)), m_name(std::move(name)),
          m_opens(opens), m_blockFrames(blockFrames > 0 ? blockFrames : format.sampleRate / 100),
          m_intervalMs(intervalMs), m_repeat(repeat)
    {
    }
    // The thread uses this object's members, and destroying a std::thread that is still joinable
    // would end the process.
    ~FakeAudioSource() override { stop(); }

    bool open(AudioFormat* format, QString* error) override
    {
        if (m_log)
            ++m_log->opened;
        if (!m_opens) {
            if (error)
                *error = m_name + QStringLiteral(" refuses");
            return false;
        }
        if (format)
            *format = m_format;
        return true;
    }
    bool start(AudioCallback callback, QString*) override
    {
        if (m_log)
            ++m_log->started;
        // Must be set before the thread starts, or its loop could end at once. Call stop() before
        // starting again, even if the sound has run out: assigning to a joinable thread ends the
        // process.
        m_run = true;
        m_thread = std::thread([this, callback] {
            const int blockBytes = m_blockFrames * m_format.channels * 2;
            qint64 frame = 0;
            int at = 0;
            while (m_run) {
                if (at >= m_pcm.size()) {
                    if (!m_repeat)
                        break;
                    at = 0;
                }
                // While paused neither the position nor the frame count moves, so the timestamps
                // go on afterwards without a gap.
                if (!m_pausedFlag) {
                    const QByteArray block = m_pcm.mid(at, blockBytes);
                    at += blockBytes;
                    // The time of the block's first frame in microseconds: with 480 frames at
                    // 48000 Hz the second block has 480 * 1000000 / 48000 = 10000. The count runs
                    // on when the sound repeats, so time never jumps back.
                    callback(block, frame * 1000000 / m_format.sampleRate);
                    frame += block.size() / (2 * m_format.channels);
                    if (m_log)
                        ++m_log->blocks;
                }
                if (m_intervalMs > 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(m_intervalMs));
            }
        });
        return true;
    }
    // Once this returns no further callback comes. A second call finds nothing to join and is not
    // counted. It must not be called from the callback, as the thread would be joining itself.
    void stop() override
    {
        m_run = false;
        if (m_thread.joinable()) {
            m_thread.join();
            if (m_log)
                ++m_log->stopped;
        }
    }
    void setPaused(bool paused) override
    {
        m_pausedFlag = paused;
        if (m_log)
            m_log->paused = paused;
    }
    QString name() const override { return m_name; }

private:
    AudioFormat m_format;
    QByteArray m_pcm;
    std::shared_ptr<SourceLog> m_log;
    QString m_name;
    bool m_opens;
    int m_blockFrames;
    int m_intervalMs;
    bool m_repeat;
    std::atomic<bool> m_run{false};
    std::atomic<bool> m_pausedFlag{false};
    std::thread m_thread;
};

// An MP4 sink that opens, takes frames and keeps every audio block.
class AudioKeepingSink : public VideoSink, public AudioTrackSink {
public:
    // Kept apart from the sink so that the test can read it after the sink is gone. Take the mutex
    // to read it while writing may still go on.
    struct Kept {
        QMutex mutex;
        QByteArray audio;
        int rate = 0;
        int channels = 0;
        int frames = 0;
    };
    explicit AudioKeepingSink(std::shared_ptr<Kept> kept) : m_kept(std::move(kept)) {}
    AudioTrackSink* audioTrack() override { return this; }
    bool open(QString*) override { return true; }
    void writeFrame(const QImage&, int) override
    {
        QMutexLocker l(&m_kept->mutex);
        ++m_kept->frames;
    }
    bool close(QString*) override { return true; }
    QString name() const override { return QStringLiteral("mp4-test"); }
    bool configureAudio(int rate, int channels, QString*) override
    {
        QMutexLocker l(&m_kept->mutex);
        m_kept->rate = rate;
        m_kept->channels = channels;
        return true;
    }
    void writeAudio(const QByteArray& pcm, qint64) override
    {
        QMutexLocker l(&m_kept->mutex);
        // Blocks are joined in the order they arrive and their timestamps are dropped, so a gap in
        // time does not show in the kept audio.
        m_kept->audio += pcm;
    }

private:
    std::shared_ptr<Kept> m_kept;
};

}  // namespace tessary::test::audio
