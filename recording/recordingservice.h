#pragma once

// Records a rectangle of the desktop into a GIF (or, where the platform has
// it, MP4). A precise timer grabs the screen on the GUI thread, the encoder
// thread writes the frames; with gifski the frames wait as PNG files for the
// trim step and an export call, without it the built-in encoder writes the
// GIF as the recording goes.
//
// One recording at a time, its finishing, trim wait and export included:
// isBusy() holds from a successful start() until that recording's last
// recordingFinished or recordingFailed, and start() refuses meanwhile, so the
// frames of a recording are never replaced by a newer one's.

#include "core/singleton.h"
#include "platform/screencaptureservice.h"
#include "recording/audiogain.h"
#include "recording/mediaplatform.h"
#include "recording/soundtap.h"

#include <QElapsedTimer>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>

class QPainter;
class QThread;
class QTimer;
class QTemporaryDir;

namespace tessary {

class RecordingEncoder;
class RecordingFrame;

class RecordingService : public QObject, public Singleton<RecordingService> {
    Q_OBJECT
public:
    enum class Format : int { Gif = 0, Mp4 = 1 };
    enum class Audio : int { FromSettings = 0, ForceOff = 1 };

    struct ClickFx {
        QPoint position;  // global logical
        qint64 time = 0;  // recording-time ms
    };
    struct KeyFx {
        QString label;
        qint64 time = 0;
    };
    using FrameRange = QPair<int, int>;
    // Where frames come from: the snapshot of the screen holding a point.
    using FrameGrabber = std::function<ScreenGrab(const QPoint& logicalPoint)>;

    RecordingService();
    ~RecordingService() override;

    bool start(const QRect& region, const QString& outPath, Format format = Format::Gif,
               Audio audio = Audio::FromSettings);
    void pause();
    void resume();
    void stop();

    qint64 recordedMs() const;
    int measuredFps() const;
    static int measuredFpsFor(int frames, qint64 lastFrameTime, int nominalFps);
    bool isRecording() const { return m_recording; }
    bool isPaused() const { return m_paused; }
    bool isBusy() const { return m_busy; }
    int frameCount() const { return m_frameCount; }
    QImage firstFrame() const { return m_firstFrame; }
    int lastDurationMs() const { return m_lastDurationMs; }
    int lastFps() const { return m_lastFps; }

    // What start() settled on, for callers and the log.
    QRect region() const { return m_region; }
    QSize encodeSize() const { return m_encodeSize; }
    bool isDownscaled() const { return m_downscale; }
    int nominalFps() const { return m_fps; }
    int timerIntervalMs() const;
    bool usesGifski() const { return m_useGifski; }
    QString gifskiPath() const { return m_gifskiPath; }
    // The frame folder of the running gifski recording, empty otherwise.
    QString frameFolder() const;

    // gifski export of the frames that wait after recordingReadyForTrim.
    void exportSegments(const QList<FrameRange>& ranges);
    void exportTrimmed(int first, int last);
    static QString findGifski();
    static qint64 commandLineLength(const QString& program, const QStringList& arguments);
    // Bytes the kernel takes for a child's arguments: the system's bound less
    // this process's environment and a margin. A positive override replaces it.
    static qint64 commandLineLimit();
    static void setCommandLineLimitOverride(qint64 bytes);
    static qint64 argumentBytes(const QString& program, const QStringList& arguments);

    // Sound, for MP4 recordings and the level test. No source opens on this
    // platform: recordings stay silent and the level test reports failure.
    bool startInputMonitor(AudioSourceKind kind);
    void stopInputMonitor();
    bool inputMonitorRunning() const { return m_monitor.hasSource(); }
    static double levelFromPeak(int peak);
    // "recording/gain": off, auto (also empty or unreadable) or decibels.
    static void applyGainFromConfig(AudioGain& gain);
    // The end-of-recording notice for a recording's peak; empty: none.
    static QString quietNotice(int peak);

    // Test seams: where sound sources and the MP4 sink come from. The program
    // never sets them, so it always uses makeAudioSource and makeMp4Sink.
    using AudioSourceFactory = std::function<std::unique_ptr<AudioSource>(AudioSourceKind)>;
    void setAudioSourceFactory(AudioSourceFactory factory) { m_audioFactory = std::move(factory); }
    using Mp4SinkFactory = std::function<std::unique_ptr<VideoSink>(const QString& outPath, int width,
                                                                    int height, int fps, int bitrate)>;
    void setMp4SinkFactory(Mp4SinkFactory factory) { m_mp4Factory = std::move(factory); }

    // The frame step's pieces.
    static int frameDelayMs(qint64 lastFrameTime, qint64 t, int nominalFps);
    static int backlogLimit(int nominalFps) { return int(nominalFps * 1.2); }
    // Crop rectangle in the snapshot image (before intersecting with it).
    static QRect frameCrop(const QRect& region, const QRect& screenGeometry, double ratio,
                           const QSize& encodeSize, bool downscale, int* inset = nullptr);
    static void paintEffects(QImage& frame, const QRect& region, double ratio, int inset,
                             qint64 t, const QList<ClickFx>& clicks, const QList<KeyFx>& keys);

    // Replaces the screen grab (tests, other frame sources); empty restores it.
    void setFrameGrabber(FrameGrabber grabber);
    // Nothing on this platform observes clicks or key presses; an observer
    // would append here while a recording runs.
    void appendClickEffect(const ClickFx& fx) { m_clicks.append(fx); }
    void appendKeyEffect(const KeyFx& fx) { m_keys.append(fx); }

signals:
    void recordingStarted();
    void recordingProgress(int frames, int elapsedMs);
    void pauseStateChanged(bool paused);
    void recordingReadyForTrim(const QString& framesDir, int frameCount, int fps,
                               const QString& outPath);
    void recordingFinished(const QString& gifPath, qint64 fileSize);
    void recordingFailed(const QString& reason);
    void trimProgress(int percent);
    void recordingDegraded(const QString& reason);
    void audioLevel(double level);

private slots:
    void onTick();
    void onEncoderFinished();
    void onEncoderFailed(const QString& reason);

private:
    void setupEncoderThread();
    void teardownEncoderThread();
    void finishWith(const QString& path, qint64 size, int frames, int fps);
    // recordingFailed; ends=true when it is the outcome of the busy recording.
    void failWith(const QString& reason, bool ends);
    AudioFormat setupAudioSource();
    void startAudioCapture();
    void stopAudioCapture(bool checkLevel);
    void reportAudioLevel(int peak);
    void reportMonitorLevel(int peak);
    std::unique_ptr<AudioSource> makeSource(AudioSourceKind kind) const;
    void exportMp4Segments(const QList<FrameRange>& ranges);
    void exportWithBuiltInEncoder(const QStringList& files, const QString& folder, int fps);
    ScreenGrab grab(const QPoint& point) const;

    // Parameters
    QRect m_region;
    QString m_outPath;
    Format m_format = Format::Gif;
    Audio m_audio = Audio::FromSettings;
    int m_fps = 10;
    QSize m_encodeSize;
    bool m_downscale = false;
    QString m_gifskiPath;
    bool m_useGifski = false;
    std::unique_ptr<QTemporaryDir> m_frameDir;
    bool m_showClicks = true;
    bool m_showKeys = true;

    // Run state
    bool m_recording = false;
    bool m_paused = false;
    bool m_busy = false;
    QElapsedTimer m_clock;
    qint64 m_pauseStart = 0;
    qint64 m_pausedTotal = 0;
    qint64 m_lastFrameTime = -1;
    int m_frameCount = 0;
    QImage m_firstFrame;
    QList<ClickFx> m_clicks;
    QList<KeyFx> m_keys;

    QTimer* m_timer = nullptr;
    QThread* m_encoderThread = nullptr;
    RecordingEncoder* m_encoder = nullptr;
    // The recording's sound, and the level test's (which runs only between recordings).
    SoundTap m_sound;
    std::atomic<bool> m_heardSound{false};
    SoundTap m_monitor;
    AudioSourceKind m_monitorKind = AudioSourceKind::Microphone;
    AudioSourceFactory m_audioFactory;
    Mp4SinkFactory m_mp4Factory;
    QPointer<RecordingFrame> m_frame;
    FrameGrabber m_grabber;

    // Frames awaiting export (gifski) and the last results
    std::unique_ptr<QTemporaryDir> m_awaitingDir;
    QString m_awaitingOutPath;
    int m_awaitingFrames = 0;
    int m_awaitingFps = 0;
    int m_awaitingWidth = 0;
    Format m_awaitingFormat = Format::Gif;
    int m_lastDurationMs = 0;
    int m_lastFps = 0;
};

}  // namespace tessary
