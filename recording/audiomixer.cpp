// Conversion, accumulation and the lag rule of the two-input mixer.
#include "recording/audiomixer.h"

#include <QtEndian>

#include <algorithm>
#include <cmath>

namespace tessary {

namespace {

bool valid(const AudioFormat& f) { return f.sampleRate > 0 && f.channels > 0; }

}  // namespace

AudioMixer::AudioMixer(AudioFormat in0, AudioFormat in1)
{
    m_in[0] = in0;
    m_in[1] = in1;
    int rate = 0;
    // A missing input has no say in the rate; with both missing the output falls back to 48000 Hz.
    for (const AudioFormat& f : m_in)
        if (valid(f))
            rate = std::max(rate, f.sampleRate);
    m_out.sampleRate = rate > 0 ? rate : 48000;
    m_out.channels = 2;
}

std::vector<qint32> AudioMixer::toOutputFormat(int input, const QByteArray& pcm) const
{
    const AudioFormat& in = m_in[input > 0 ? 1 : 0];
    if (!valid(in) || pcm.isEmpty())
        return {};
    // Whole frames only: trailing bytes that don't fill a frame are dropped.
    const qint64 inFrames = pcm.size() / (2 * in.channels);
    if (inFrames == 0)
        return {};
    const qint64 outRate = m_out.sampleRate;
    // Multiplied before dividing to keep precision: 441 frames at 44100 Hz become 480 at 48000 Hz.
    const qint64 outFrames = inFrames * outRate / in.sampleRate;
    std::vector<qint32> out(size_t(outFrames * 2));
    const uchar* src = reinterpret_cast<const uchar*>(pcm.constData());
    const int inCh = in.channels;
    const int ch0 = 0;
    // Mono feeds both output channels; of more than two channels just the first two are used.
    const int ch1 = inCh == 1 ? 0 : std::min(1, inCh - 1);
    auto sample = [src, inCh](qint64 frame, int ch) {
        return qFromLittleEndian<qint16>(src + 2 * (frame * inCh + ch));
    };
    if (in.sampleRate == outRate) {
        for (qint64 i = 0; i < outFrames; ++i) {
            out[size_t(2 * i)] = sample(i, ch0);
            out[size_t(2 * i + 1)] = sample(i, ch1);
        }
        return out;
    }
    for (qint64 i = 0; i < outFrames; ++i) {
        // The source position is worked out afresh from i, so rounding doesn't build up within a
        // block. From 24000 to 48000 Hz, output frame 3 sits at 1.5, halfway between source frames
        // 1 and 2.
        const double p = double(qint64(in.sampleRate) * i) / double(outRate);
        const qint64 i0 = qint64(p);
        const double frac = p - double(i0);
        // The last source frame has no successor and is paired with itself, which avoids a read
        // past the block.
        const qint64 i1 = std::min(i0 + 1, inFrames - 1);
        for (int c = 0; c < 2; ++c) {
            const int ch = c == 0 ? ch0 : ch1;
            const int a = sample(i0, ch);
            const int b = sample(i1, ch);
            out[size_t(2 * i + c)] = qint32(std::trunc(a + (b - a) * frac));
        }
    }
    return out;
}

void AudioMixer::accumulate(qint64 start, const std::vector<qint32>& samples)
{
    const qint64 frames = qint64(samples.size() / 2);
    if (frames == 0 || start + frames <= m_outPos)
        return;  // late: that audio has left already
    if (start < m_outPos)
        start = m_outPos;  // shifted, not cut
    if (m_acc.empty())
        m_accStart = start;
    // The block begins before the held audio: silence goes in front and the origin moves back, so
    // samples already summed keep their place on the output clock.
    if (start < m_accStart) {
        m_acc.insert(m_acc.begin(), size_t((m_accStart - start) * 2), 0);
        m_accStart = start;
    }
    const size_t offset = size_t((start - m_accStart) * 2);
    if (offset + samples.size() > m_acc.size())
        m_acc.resize(offset + samples.size(), 0);
    qint32* dst = m_acc.data() + offset;
    // Sums stay in 32 bits and are clamped only when they leave in push, so a loud input can still
    // be offset by the other one.
    for (size_t i = 0; i < samples.size(); ++i)
        dst[i] += samples[i];
}

QByteArray AudioMixer::push(int input, const QByteArray& pcm, qint64 ptsUs, qint64* outPts)
{
    const int idx = input > 0 ? 1 : 0;
    const qint64 rate = m_out.sampleRate;
    const std::vector<qint32> converted = toOutputFormat(idx, pcm);
    const qint64 start = ptsUs * rate / 1000000;
    const qint64 frames = qint64(converted.size() / 2);
    accumulate(start, converted);
    // The end never moves back, so an old timestamp or the empty block from flush leaves it as it
    // was.
    m_end[idx] = std::max(m_end[idx], start + frames);

    // 200 ms in frames, 9600 at 48000 Hz. If input 0 has reached frame 48000 and input 1 has sent
    // nothing, input 1 is taken to have reached 38400, and output may run up to there.
    const qint64 lag = rate / 5;
    const int other = 1 - idx;
    if (m_end[idx] - m_end[other] > lag)
        m_end[other] = m_end[idx] - lag;

    const qint64 ready = std::min(m_end[0], m_end[1]);
    if (m_outPos >= ready) {
        if (outPts)
            *outPts = 0;
        return {};
    }
    const qint64 count = ready - m_outPos;
    QByteArray out(int(count * 4), Qt::Uninitialized);
    uchar* dst = reinterpret_cast<uchar*>(out.data());
    const qint64 accFrames = qint64(m_acc.size() / 2);
    for (qint64 f = 0; f < count; ++f) {
        const qint64 at = m_outPos + f - m_accStart;
        for (int c = 0; c < 2; ++c) {
            qint32 v = 0;
            // Frames outside the accumulator were covered by time but got no samples; they go out
            // as silence.
            if (at >= 0 && at < accFrames)
                v = std::clamp<qint32>(m_acc[size_t(at * 2 + c)], -32768, 32767);
            qToLittleEndian<qint16>(qint16(v), dst + 4 * f + 2 * c);
        }
    }
    // Computed before m_outPos moves on, so it is the time of this block's first frame.
    if (outPts)
        *outPts = m_outPos * 1000000 / rate;
    m_outPos = ready;
    if (!m_acc.empty()) {
        const qint64 drop = std::clamp<qint64>(ready - m_accStart, 0, accFrames);
        m_acc.erase(m_acc.begin(), m_acc.begin() + size_t(drop * 2));
    }
    m_accStart = ready;
    return out;
}

QByteArray AudioMixer::flush(qint64* outPts)
{
    // Raising both ends to the later one makes all covered audio ready. The empty push then adds
    // nothing and just collects it; a second flush in a row returns an empty block.
    const qint64 end = std::max(m_end[0], m_end[1]);
    m_end[0] = end;
    m_end[1] = end;
    return push(0, QByteArray(), 0, outPts);
}

}  // namespace tessary
