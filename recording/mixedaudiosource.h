#pragma once

// One sound source over two: system sound (mixer input 0) and the
// microphone (input 1), mixed through an AudioMixer. Either may fail to open;
// the mix then carries the other alone. Each source delivers on a thread of
// its own, so a mutex serialises the mixer; the downstream callback is called
// outside it and must hand the audio on.

#include "recording/audiomixer.h"
#include "recording/mediaplatform.h"

#include <QMutex>

#include <atomic>
#include <memory>

namespace tessary {

class MixedAudioSource : public AudioSource {
public:
    MixedAudioSource(std::unique_ptr<AudioSource> system, std::unique_ptr<AudioSource> mic);
    ~MixedAudioSource() override;

    bool open(AudioFormat* format, QString* error) override;
    bool start(AudioCallback callback, QString* error) override;
    void stop() override;
    void setPaused(bool paused) override;
    QString name() const override;

private:
    void deliver(int input, const QByteArray& pcm, qint64 ptsUs);

    std::unique_ptr<AudioSource> m_source[2];
    bool m_open[2] = {false, false};
    std::unique_ptr<AudioMixer> m_mixer;
    std::atomic<bool> m_heardInput[2] = {false, false};
    std::atomic<bool> m_heardOutput{false};
    AudioFormat m_format;
    QMutex m_mutex;
    AudioCallback m_callback;
};

// Takes ownership of both sources.
std::unique_ptr<AudioSource> makeMixedAudioSource(std::unique_ptr<AudioSource> system,
                                                  std::unique_ptr<AudioSource> mic);

}  // namespace tessary
