#pragma once

// Merges two timestamped PCM streams of any rate and channel count into one
// stereo stream at the higher of the two rates. Each input is converted by
// linear interpolation and summed into an accumulator on the output clock;
// mixed audio leaves once both inputs have covered it, and an input that
// falls more than 200 ms behind (silent, stalled or missing) is let off, so
// it never holds the output back longer than that.

#include "recording/mediaplatform.h"

#include <QByteArray>

#include <vector>

namespace tessary {

class AudioMixer {
public:
    // A format of 0 Hz or 0 channels marks a missing input.
    AudioMixer(AudioFormat in0, AudioFormat in1);

    AudioFormat outputFormat() const { return m_out; }

    // The mixed PCM that became complete (possibly empty), with its start time
    // in microseconds through outPts (0 when nothing is returned). An input
    // number of 0 or below is input 0, above 0 input 1.
    QByteArray push(int input, const QByteArray& pcm, qint64 ptsUs, qint64* outPts);
    // Everything still held.
    QByteArray flush(qint64* outPts);

    // The converted samples of one input, interleaved stereo at the output rate.
    std::vector<qint32> toOutputFormat(int input, const QByteArray& pcm) const;

    qint64 outputPosition() const { return m_outPos; }

private:
    void accumulate(qint64 startFrame, const std::vector<qint32>& samples);

    AudioFormat m_in[2];
    AudioFormat m_out;
    std::vector<qint32> m_acc;
    qint64 m_accStart = 0;
    qint64 m_end[2] = {0, 0};
    qint64 m_outPos = 0;
};

}  // namespace tessary
