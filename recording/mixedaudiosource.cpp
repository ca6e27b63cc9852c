// The mixed sound source: opening what opens, delivery through the mixer
// with its once-only log lines, the tail at stop.
#include "recording/mixedaudiosource.h"

#include "core/logging.h"
#include "recording/audiogain.h"

#include <QCoreApplication>

namespace tessary {

namespace {

// About 1.5 % of full scale. It decides only when the log lines in deliver appear, not what is
// mixed.
constexpr int kHeardPeak = 500;

// A failed start reaches the recorder's notice of a recording without sound.
struct MixText {
    Q_DECLARE_TR_FUNCTIONS(tessary::MixedAudioSource)
};

}  // namespace

MixedAudioSource::MixedAudioSource(std::unique_ptr<AudioSource> system,
                                   std::unique_ptr<AudioSource> mic)
{
    m_source[0] = std::move(system);
    m_source[1] = std::move(mic);
}

MixedAudioSource::~MixedAudioSource()
{
    // The sources hold callbacks into this object, so they are stopped before the mixer and the
    // sources themselves go. The tail may still reach the callback from here, so whatever it uses
    // must outlive this object.
    stop();
    m_mixer.reset();
    m_source[0].reset();
    m_source[1].reset();
}

bool MixedAudioSource::open(AudioFormat* format, QString* error)
{
    AudioFormat formats[2];
    QString errors[2];
    // Both inputs are tried even when the first fails; one is enough to go on. A null source
    // counts as not opened and leaves its error empty.
    for (int i = 0; i < 2; ++i)
        m_open[i] = m_source[i] && m_source[i]->open(&formats[i], &errors[i]);
    if (!m_open[0] && !m_open[1]) {
        if (error) {
            if (!errors[0].isEmpty() && !errors[1].isEmpty())
                *error = QStringLiteral("%1;%2").arg(errors[0], errors[1]);
            else
                *error = errors[0].isEmpty() ? errors[1] : errors[0];
        }
        return false;
    }
    if (!m_open[0] || !m_open[1])
        qCWarning(txService).noquote() << "Audio · 混音只有一路可用 ·" << (m_open[0] ? errors[1] : errors[0]);
    {
        QMutexLocker lock(&m_mutex);
        // An input that didn't open is passed as an empty format, which the mixer takes as
        // missing; its lag rule then lets the other one through 200 ms behind.
        m_mixer = std::make_unique<AudioMixer>(m_open[0] ? formats[0] : AudioFormat{},
                                               m_open[1] ? formats[1] : AudioFormat{});
        m_format = m_mixer->outputFormat();
    }
    if (format)
        *format = m_format;
    return true;
}

bool MixedAudioSource::start(AudioCallback callback, QString* error)
{
    if (!m_mixer) {
        if (error)
            *error = MixText::tr("混音器未初始化");
        return false;
    }
    // Stored before a source starts, because deliver reads it without taking the lock.
    m_callback = std::move(callback);
    bool any = false;
    for (int i = 0; i < 2; ++i) {
        if (!m_open[i])
            continue;
        // Started in a statement of its own: folded into the || below, a success of the first
        // would skip the second. Both share error, so it may hold one input's text although start
        // answers true.
        const bool started = m_source[i]->start(
            [this, i](const QByteArray& pcm, qint64 ptsUs) { deliver(i, pcm, ptsUs); }, error);
        any = any || started;
    }
    return any;
}

void MixedAudioSource::deliver(int input, const QByteArray& pcm, qint64 ptsUs)
{
    QByteArray mixed;
    qint64 outPts = 0;
    {
        // The lock covers just the mixer. Logging and the callback run after it is released, so a
        // slow receiver doesn't block the other input's push.
        QMutexLocker lock(&m_mutex);
        if (m_mixer)
            mixed = m_mixer->push(input, pcm, ptsUs, &outPts);
    }
    const int peak = pcmPeak(pcm);
    // exchange returns the earlier value, so only the first loud block of each input is logged;
    // quiet blocks don't set the flag.
    if (peak > kHeardPeak && !m_heardInput[input].exchange(true))
        qCInfo(txService).noquote() << "AudioMixer · 输入有声音 · 第" << input << "路 · 峰值 =" << peak;
    if (mixed.isEmpty())
        return;
    const int mixedPeak = pcmPeak(mixed);
    if (mixedPeak > kHeardPeak && !m_heardOutput.exchange(true))
        qCInfo(txService).noquote() << "AudioMixer · 混音输出有声音 · 峰值 =" << mixedPeak;
    if (m_callback)
        m_callback(mixed, outPts);
}

void MixedAudioSource::stop()
{
    // Sources stop before the flush, so that their last blocks are in the mixer when the tail is
    // taken.
    for (int i = 0; i < 2; ++i)
        if (m_open[i] && m_source[i])
            m_source[i]->stop();
    QByteArray tail;
    qint64 outPts = 0;
    {
        QMutexLocker lock(&m_mutex);
        // The tail is audio that one input had covered and the other had not. A repeated stop
        // finds nothing left and doesn't call back again.
        if (m_mixer)
            tail = m_mixer->flush(&outPts);
    }
    if (!tail.isEmpty() && m_callback)
        m_callback(tail, outPts);
}

void MixedAudioSource::setPaused(bool paused)
{
    for (int i = 0; i < 2; ++i)
        if (m_open[i] && m_source[i])
            m_source[i]->setPaused(paused);
}

QString MixedAudioSource::name() const
{
    if (m_open[0] && m_open[1])
        return QStringLiteral("mixed(system+mic)");
    // With a single usable input its own name is reported, so the caller can tell this from a real
    // mix.
    if (m_open[0])
        return m_source[0]->name();
    if (m_open[1])
        return m_source[1]->name();
    return QStringLiteral("mixed(none)");
}

std::unique_ptr<AudioSource> makeMixedAudioSource(std::unique_ptr<AudioSource> system,
                                                  std::unique_ptr<AudioSource> mic)
{
    return std::make_unique<MixedAudioSource>(std::move(system), std::move(mic));
}

}  // namespace tessary
