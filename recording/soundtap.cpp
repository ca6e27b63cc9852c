/*
 * Runs each chunk of a source through the gain, measures it and passes it on. start() installs the
 * callback that does this on the source's thread, which is why the running peak is atomic. stop()
 * and a failed start() both drop the source, so another start() needs setSource() first.
 */
#include "recording/soundtap.h"

#include <QDateTime>

namespace tessary {

namespace {

constexpr qint64 kReportEveryMs = 50;

}  // namespace

SoundTap::~SoundTap()
{
    stop();
}

bool SoundTap::start(Chunk chunk, QString* error)
{
    if (!m_source)
        return false;
    m_peak = 0;
    const bool started = m_source->start(
        [this, chunk = std::move(chunk)](const QByteArray& pcm, qint64 ptsUs) {
            QByteArray copy = pcm;
            m_gain.process(copy);
            const int peak = pcmPeak(copy);
            // A failed exchange reloads seen, so the loop ends once the stored peak is no lower
            // than this one.
            int seen = m_peak.load();
            while (peak > seen && !m_peak.compare_exchange_weak(seen, peak)) {
            }
            chunk(copy, ptsUs, peak);
        },
        error);
    if (!started)
        m_source.reset();
    return started;
}

void SoundTap::stop()
{
    if (!m_source)
        return;
    m_source->stop();
    m_source.reset();
}

void SoundTap::setPaused(bool paused)
{
    if (m_source)
        m_source->setPaused(paused);
}

bool SoundTap::reportDue()
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (now - m_lastReport < kReportEveryMs)
        return false;
    m_lastReport = now;
    return true;
}

}  // namespace tessary
