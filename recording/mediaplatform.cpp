// The answers of this build to every media question: nothing is supported.
#include "recording/mediaplatform.h"

#include <QCoreApplication>

namespace tessary {

namespace {

// The refusals reach the recorder's notices, so they are translated.
struct MediaText {
    // Gives the struct a tr() under this context name; translations are looked up by it, so
    // renaming it would orphan them.
    Q_DECLARE_TR_FUNCTIONS(tessary::MediaPlatform)
};

}  // namespace

// Worded for what this build does; no other platform is named.
QString UnsupportedSink::message()
{
    return MediaText::tr("此版本不支持 MP4 录制，请改用 GIF");
}

bool UnsupportedSink::open(QString* error)
{
    if (error)
        *error = message();
    return false;
}

QString UnsupportedAudioSource::message()
{
    return MediaText::tr("此版本不支持录音");
}

bool UnsupportedAudioSource::open(AudioFormat* format, QString* error)
{
    // Reset to 0 Hz and 0 channels, so a caller reusing the variable can't go on with an earlier
    // format.
    if (format)
        *format = AudioFormat{};
    if (error)
        *error = message();
    return false;
}

QString UnsupportedAudioRenderer::message()
{
    return MediaText::tr("此版本预览时不出声");
}

// The requested format plays no part in the answer, so its parameters stay unnamed.
bool UnsupportedAudioRenderer::open(int, int, qint64, QString* error)
{
    if (error)
        *error = message();
    return false;
}

bool mp4RecordingSupported() { return false; }

// The factories return a real object, not null, so callers need no null check; here the refusal
// comes from open(), with its message.
std::unique_ptr<VideoSink> makeMp4Sink(const QString&, int, int, int, int)
{
    return std::make_unique<UnsupportedSink>();
}

bool audioCaptureSupported() { return false; }

std::unique_ptr<AudioSource> makeAudioSource(AudioSourceKind)
{
    return std::make_unique<UnsupportedAudioSource>();
}

QString defaultAudioDeviceName(AudioSourceKind) { return QString(); }

QList<AudioDevice> enumerateAudioDevices(AudioSourceKind) { return {}; }

std::unique_ptr<AudioRenderer> makeAudioRenderer()
{
    return std::make_unique<UnsupportedAudioRenderer>();
}

bool videoTrimSupported() { return false; }

bool inputEffectsSupported() { return false; }

QString videoTrimUnsupportedMessage()
{
    return MediaText::tr("此版本不支持视频裁剪");
}

// Neither callback is invoked and no file is touched: the caller sees no progress, just false and
// the message.
bool trimVideo(const QString&, const QString&, const QList<QPair<qint64, qint64>>&,
               const std::function<void(int)>&, const std::function<bool()>&, QString* error)
{
    if (error)
        *error = videoTrimUnsupportedMessage();
    return false;
}

// This interface has no open() to refuse with; a frame count of 0 tells the caller there is
// nothing to show.
std::unique_ptr<TrimFrameSource> makeVideoFrameSource(const QString&, int)
{
    return std::make_unique<UnsupportedVideoFrameSource>();
}

// Refuses through isValid(), with rate and channel count both 0.
std::unique_ptr<TrimAudioSource> makeTrimAudioSource(const QString&, int)
{
    return std::make_unique<UnsupportedTrimAudioSource>();
}

int gdiObjectCount() { return -1; }
int userObjectCount() { return -1; }
int gdiObjectLimit() { return -1; }

}  // namespace tessary
