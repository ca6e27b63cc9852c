#pragma once

// One running sound source and what its chunks pass through: the gain, the
// peak of each chunk and the highest since the start, and a level report due
// at most every 50 ms. A recording's sound and the level test each hold one.

#include "recording/audiogain.h"
#include "recording/mediaplatform.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

namespace tessary {

class SoundTap {
public:
    // A chunk after the gain, with its peak; on the source's thread.
    using Chunk = std::function<void(const QByteArray& pcm, qint64 ptsUs, int peak)>;

    ~SoundTap();

    bool hasSource() const { return bool(m_source); }
    // An opened source, taken over (null drops the one held, unstarted).
    void setSource(std::unique_ptr<AudioSource> source) { m_source = std::move(source); }
    // Set before start().
    AudioGain& gain() { return m_gain; }
    // Starts the source from a peak of 0: false (and the source dropped)
    // when it does not start.
    bool start(Chunk chunk, QString* error);
    // Stops and drops the source; the peak stays.
    void stop();
    void setPaused(bool paused);

    int peak() const { return m_peak.load(); }
    // True at most once in 50 ms: whether a level report goes out now.
    bool reportDue();

private:
    std::unique_ptr<AudioSource> m_source;
    AudioGain m_gain;
    std::atomic<int> m_peak{0};
    qint64 m_lastReport = 0;
};

}  // namespace tessary
