#pragma once

// Gain for one audio path: a fixed boost in decibels or an automatic gain
// that follows the level, with a limiter just under full scale. A plain value
// without a lock: each path owns one and uses it from one thread at a time.

#include <QByteArray>

namespace tessary {

// The largest |sample| of interleaved signed 16-bit PCM (-32768 counts as
// 32768); 0 for a block shorter than one sample.
int pcmPeak(const QByteArray& pcm);

class AudioGain {
public:
    enum class Mode : int { Off = 0, Auto = 1, Manual = 2 };

    static constexpr int kLimit = 29195;  // about -1 dBFS

    Mode mode() const { return m_mode; }
    void setMode(Mode mode) { m_mode = mode; }
    // 0 to 30 dB; more acts as 30, zero, negative or NaN as no boost.
    void setManualDb(double db);
    double manualGain() const { return m_manualGain; }
    double autoGain() const { return m_autoGain; }
    void setAutoGain(double gain) { m_autoGain = gain; }
    bool clipped() const { return m_clipped; }
    void clearClipped() { m_clipped = false; }

    // Interleaved signed 16-bit PCM, changed in place.
    void process(QByteArray& pcm);

private:
    Mode m_mode = Mode::Auto;
    double m_autoGain = 1.0;
    double m_manualGain = 1.0;
    bool m_clipped = false;
};

}  // namespace tessary
