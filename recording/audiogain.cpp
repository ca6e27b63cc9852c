// Manual and automatic gain with the limiter.
#include "recording/audiogain.h"

#include <QtEndian>
#include <QtGlobal>

#include <cmath>

namespace tessary {

namespace {

constexpr double kFull = 32767.0;
// In step with kLimit: 0.891 * 32767 is 29195.4, so the last sample let through and the value
// written for louder ones meet without a jump.
constexpr double kLimitLevel = 0.891;
// 10^1.5, the same 30 dB ceiling as the manual boost.
constexpr double kAutoCap = 31.62;
constexpr double kAutoTarget = 0.5;
constexpr double kQuiet = 0.001;

}  // namespace

int pcmPeak(const QByteArray& pcm)
{
    const uchar* p = reinterpret_cast<const uchar*>(pcm.constData());
    const qsizetype count = pcm.size() / 2;
    int peak = 0;
    for (qsizetype i = 0; i < count; ++i) {
        const int v = qFromLittleEndian<qint16>(p + 2 * i);
        const int a = v < 0 ? -v : v;
        if (a > peak)
            peak = a;
    }
    return peak;
}

void AudioGain::setManualDb(double db)
{
    double exponent = 0.0;
    // 20 dB gives exponent 1 and gain 10. NaN fails both comparisons and keeps exponent 0, gain 1.
    if (db > 30.0)
        exponent = 1.5;
    else if (db > 0.0)
        exponent = db / 20.0;
    m_manualGain = std::pow(10.0, exponent);
}

void AudioGain::process(QByteArray& pcm)
{
    if (m_mode == Mode::Off || pcm.size() < 2)
        return;
    const int count = int(pcm.size() / 2);
    // Little-endian loads and stores: a slice of a larger array need not be
    // aligned for 16-bit access.
    uchar* samples = reinterpret_cast<uchar*>(pcm.data());

    const double peak = pcmPeak(pcm) / kFull;

    double gain = m_manualGain;
    if (m_mode == Mode::Auto) {
        // A near-silent block (peak of 32 or less) leaves the gain where it was, so pauses don't
        // pump up the noise.
        if (peak > kQuiet) {
            // Peak 0.25 asks for gain 2; peak 0.8 would ask for 0.625 and gets 1, so the target
            // never attenuates. From gain 4 towards 1, one block reaches 1.9.
            const double target = qBound(1.0, kAutoTarget / peak, kAutoCap);
            // Down fast, up slowly: a sudden loud sound is tamed at once.
            if (m_autoGain > target)
                m_autoGain += (target - m_autoGain) * 0.7;
            else
                m_autoGain += (target - m_autoGain) * 0.02;
        }
        gain = m_autoGain;
    }
    // At unity the block stays untouched and the limiter is skipped too.
    if (qFuzzyCompare(gain, 1.0))
        return;

    for (int i = 0; i < count; ++i) {
        const double v = qFromLittleEndian<qint16>(samples + 2 * i) / kFull * gain;
        qint16 out;
        if (v > kLimitLevel) {
            out = qint16(kLimit);
            m_clipped = true;
        } else if (v < -kLimitLevel) {
            out = qint16(-kLimit);
            m_clipped = true;
        } else {
            out = qint16(std::trunc(v * kFull));
        }
        qToLittleEndian<qint16>(out, samples + 2 * i);
    }
}

}  // namespace tessary
