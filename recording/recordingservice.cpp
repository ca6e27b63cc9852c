// Recording service: start, pause, resume, stop, the encoder thread and the
// outcome of a recording. The frame step and the export have files of their own.
#include "recording/recordingservice.h"

#include "core/configmanager.h"
#include "core/logging.h"
#include "recording/recordingencoder.h"
#include "recording/mixedaudiosource.h"
#include "recording/recordingframe.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMetaObject>
#include <QScreen>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <cmath>

namespace tessary {

namespace {

// The remainder is dropped, so 801 becomes 800 and 800 stays. start() uses this for the encode
// size and, separately, for the region.
int evenDown(int v) { return v - (v % 2); }

}  // namespace

RecordingService::RecordingService()
{
    m_timer = new QTimer(this);
    // The coarse timer Qt uses by default may drift by about five percent, which would show up as
    // uneven frame spacing.
    m_timer->setTimerType(Qt::PreciseTimer);
    // Only a starting value: start() replaces it with 1000 / m_fps for each recording.
    m_timer->setInterval(100);
    connect(m_timer, &QTimer::timeout, this, &RecordingService::onTick);
}

RecordingService::~RecordingService()
{
    // The source's thread calls into this object: it ends first.
    m_sound.stop();
    stopInputMonitor();
    // Comes after the sound source has stopped, because the callback given to m_sound holds a raw
    // pointer to the encoder that is deleted here.
    teardownEncoderThread();
    // The process-wide instance goes after the application object; a widget
    // can no longer be deleted then, and the process is ending anyway.
    if (m_frame && QCoreApplication::instance())
        delete m_frame.data();
}

int RecordingService::timerIntervalMs() const { return m_timer->interval(); }

// Empty when no PNG frames are being dumped, and again once onEncoderFinished() has moved the
// folder to m_awaitingDir.
QString RecordingService::frameFolder() const
{
    return m_frameDir ? m_frameDir->path() : QString();
}

void RecordingService::setFrameGrabber(FrameGrabber grabber) { m_grabber = std::move(grabber); }

ScreenGrab RecordingService::grab(const QPoint& point) const
{
    // An installed grabber replaces the real screen capture entirely, so start() can size a
    // recording without touching a screen.
    if (m_grabber)
        return m_grabber(point);
    return ScreenCaptureService::instance().grabScreenContaining(point, true);
}

// Settles sizes, output route and sound format first, then starts the encoder thread, and only
// then marks the recording as running. Of the ways to return false, only the one for an MP4 that
// is too narrow also emits recordingFailed; the others leave the caller with the return value
// alone.
bool RecordingService::start(const QRect& region, const QString& outPath, Format format,
                             Audio audio)
{
    if (m_recording)
        return false;
    // m_busy outlives m_recording: stop() clears the latter at once, while the former stays set
    // through flushing and the trim step until finishWith() or an ending failWith() clears it.
    if (m_busy) {
        // Its frames may still wait for the trim step or be exporting.
        qCInfo(txService) << "Recording · start refused · the previous recording has not "
                             "delivered its outcome yet";
        return false;
    }
    // QRect's right() is left() + width() - 1, so a width of 0 gives right() one below left() and
    // is refused, while a width of 1 passes.
    if (region.right() < region.left() || region.bottom() < region.top())
        return false;

    // A microphone test and a recording both report through audioLevel, so the test has to end,
    // device included, before the recording opens its own source.
    stopInputMonitor();

    m_format = format;
    m_audio = audio;
    m_fps = format == Format::Mp4 ? 30 : 10;
    // A positive setting overrides the default rate of both formats; zero or less keeps 30 for MP4
    // and 10 for GIF.
    const int configured = ConfigManager::instance().recordingFps();
    if (configured > 0)
        m_fps = configured;
    m_firstFrame = QImage();
    // Integer division: 30 fps gives 33 ms and 10 fps gives 100 ms. The rate really reached is
    // worked out later by measuredFps().
    m_timer->setInterval(1000 / m_fps);

    // The encode size follows the pixels of the screen the region starts on.
    const ScreenGrab snap = grab(region.topLeft());
    double ratio = snap.devicePixelRatio > 0 ? snap.devicePixelRatio : 1.0;
    int width = 0;
    int height = 0;
    if (!snap.image.isNull()) {
        // The region is in logical units and the encoder works in pixels: 801 units at a ratio of
        // 1.5 give 1201.5, cut to 1201 and then to 1200 by evenDown().
        width = int(region.width() * ratio);
        height = int(region.height() * ratio);
    }
    // Without a usable grab the size comes from the primary screen's ratio. If there is no primary
    // screen either, the ratio chosen above stays in force.
    if (snap.image.isNull() || width <= 0 || height <= 0) {
        if (QScreen* primary = QGuiApplication::primaryScreen())
            ratio = primary->devicePixelRatio();
        width = int(region.width() * ratio);
        height = int(region.height() * ratio);
    }
    // Video with 4:2:0 chroma stores one colour sample per 2×2 block and so needs even sides. GIF
    // sizes are rounded the same way.
    width = evenDown(width);
    height = evenDown(height);

    m_downscale = false;
    const int maxWidth = ConfigManager::instance().gifMaxWidth();
    if (format == Format::Gif && maxWidth > 0 && width > maxWidth) {
        m_downscale = true;
        // The scale uses the unrounded limit. With 1920×1080 and a limit of 801, the width becomes
        // 800 and the height int(450.56) = 450. Only GIF is ever shrunk.
        const double scale = double(maxWidth) / double(width);
        width = evenDown(maxWidth);
        height = evenDown(int(height * scale));
    }
    m_encodeSize = QSize(width, height);

    // An empty path selects the built-in GIF encoder. A non-empty one selects the PNG dump, whose
    // frames wait in a folder for the trim step.
    m_gifskiPath = format == Format::Gif ? findGifski() : QString();
    m_useGifski = !m_gifskiPath.isEmpty();
    // Dropping a QTemporaryDir normally deletes its folder from disk, so the reset also clears
    // frames left from an earlier run.
    m_frameDir.reset();
    if (m_useGifski) {
        m_frameDir = std::make_unique<QTemporaryDir>(QDir::tempPath() +
                                                     QStringLiteral("/tessary-rec-XXXXXX"));
        if (!m_frameDir->isValid()) {
            qCWarning(txService) << "Cannot create temp dir for gifski frames, falling back";
            m_useGifski = false;
            m_frameDir.reset();
        } else {
            // Screen contents, and the folder may be kept after a failure.
            QFile::setPermissions(m_frameDir->path(), QFileDevice::ReadOwner |
                                                          QFileDevice::WriteOwner |
                                                          QFileDevice::ExeOwner);
        }
    }
    if (format == Format::Gif && !m_useGifski)
        qCInfo(txService) << "Recording · no usable gifski · the built-in GIF encoder writes "
                             "this recording, without a trim step";

    // Stays default-constructed for GIF and whenever no sound source opens; beginMp4Encode
    // receives its rate and channels either way.
    AudioFormat audioFormat;
    if (format == Format::Mp4) {
        // Tested after rounding, so 161 becomes 160 and passes while 159 becomes 158 and fails. No
        // device is open and neither m_recording nor m_busy is set yet, so the caller can start
        // again at once.
        if (width < 160) {
            const QString reason =
                tr("录制区域太小（%1×%2），MP4 编码要求宽度至少 %3 像素。请框选大一点的区域，或在设置里把录屏格式改成 GIF。")
                    .arg(width)
                    .arg(height)
                    .arg(160);
            qCWarning(txService).noquote() << "Recording ·" << reason;
            m_frameDir.reset();
            emit recordingFailed(reason);
            return false;
        }
        // Must precede beginMp4Encode, which needs the sample rate and channel count of the source
        // actually opened.
        audioFormat = setupAudioSource();
    }

    setupEncoderThread();
    // Queued calls run on the encoder's thread in the order they are posted, so the frame size is
    // set before encoding begins. Methods are found by name and argument types at run time;
    // renaming one in the encoder would still compile here.
    QMetaObject::invokeMethod(m_encoder, "setFrameSize", Qt::QueuedConnection,
                              Q_ARG(QSize, QSize(width, height)));
    if (format == Format::Mp4) {
        QMetaObject::invokeMethod(m_encoder, "beginMp4Encode", Qt::QueuedConnection,
                                  Q_ARG(QString, outPath), Q_ARG(int, width), Q_ARG(int, height),
                                  Q_ARG(int, m_fps), Q_ARG(int, 0),
                                  Q_ARG(int, audioFormat.sampleRate),
                                  Q_ARG(int, audioFormat.channels));
    } else if (m_useGifski) {
        // The dump gets only the folder. The real output path is handed on later with
        // recordingReadyForTrim.
        QMetaObject::invokeMethod(m_encoder, "beginPngDump", Qt::QueuedConnection,
                                  Q_ARG(QString, m_frameDir->path()));
    } else {
        QMetaObject::invokeMethod(m_encoder, "beginGifEncode", Qt::QueuedConnection,
                                  Q_ARG(QString, outPath), Q_ARG(int, width), Q_ARG(int, height));
    }

    // Rounded in logical units, independently of the encode size, which is in pixels and may also
    // have been scaled down.
    m_region = QRect(region.topLeft(), QSize(evenDown(region.width()), evenDown(region.height())));
    m_outPath = outPath;

    // Not a valid time: until a frame sets it, measuredFpsFor() falls back to the nominal rate.
    m_lastFrameTime = -1;
    m_frameCount = 0;
    m_pausedTotal = 0;
    m_pauseStart = 0;
    m_recording = true;
    m_paused = false;
    m_busy = true;
    m_clicks.clear();
    m_keys.clear();
    m_showClicks = ConfigManager::instance().recordingShowClicks();
    m_showKeys = ConfigManager::instance().recordingShowKeys();

    m_clock.start();
    m_timer->start();
    // Runs after the begin call has been queued and m_encoder is set, so the first sound block
    // cannot reach the encoder ahead of the call that opens its output.
    startAudioCapture();

    qCInfo(txService) << "Recording started · region =" << m_region << "path =" << outPath
                      << "fps =" << m_fps << "format =" << (format == Format::Mp4 ? "mp4" : "gif")
                      << "showClicks =" << m_showClicks << "showKeys =" << m_showKeys
                      << "gifMaxWidth =" << maxWidth << "encode =" << m_encodeSize;

    // Created on first use and kept: stop() merely hides it, and the next recording shows it
    // again.
    if (!m_frame)
        m_frame = new RecordingFrame(nullptr);
    m_frame->showOnRegion(m_region);
    m_frame->setPaused(false);

    emit recordingStarted();
    return true;
}

void RecordingService::pause()
{
    if (!m_recording || m_paused)
        return;
    m_paused = true;
    // The clock itself keeps running through a pause. This mark lets resume() and recordedMs()
    // subtract the gap.
    m_pauseStart = m_clock.elapsed();
    m_timer->stop();
    m_sound.setPaused(true);
    if (m_frame)
        m_frame->setPaused(true);
    qCInfo(txService) << "Recording paused at" << m_pauseStart;
    emit pauseStateChanged(true);
}

void RecordingService::resume()
{
    if (!m_recording || !m_paused)
        return;
    // Pausing at 4000 ms and resuming at 6500 ms adds 2500 to the total. Must be computed before
    // m_pauseStart is cleared below.
    m_pausedTotal += m_clock.elapsed() - m_pauseStart;
    m_paused = false;
    m_pauseStart = 0;
    m_timer->start();
    m_sound.setPaused(false);
    if (m_frame)
        m_frame->setPaused(false);
    qCInfo(txService) << "Recording resumed · pausedTotal =" << m_pausedTotal;
    emit pauseStateChanged(false);
}

// Returns before the file is complete: it queues the encoder's finish, and the outcome arrives
// through onEncoderFinished() or onEncoderFailed(). Until then m_busy stays set, so start()
// refuses, although recordedMs() already returns 0.
void RecordingService::stop()
{
    if (!m_recording)
        return;
    m_timer->stop();
    m_recording = false;
    m_paused = false;
    // Before the encoder's finish is queued: the last blocks go ahead of it.
    stopAudioCapture(true);
    if (m_frame)
        m_frame->hide();
    if (!m_encoder) {
        teardownEncoderThread();
        m_frameDir.reset();
        failWith(tr("录制未正确初始化"), true);
        return;
    }
    qCInfo(txService) << "Recording stopping · flushing encoder · frames =" << m_frameCount;
    QMetaObject::invokeMethod(m_encoder, "finish", Qt::QueuedConnection);
}

// Clock time less finished pauses and the current one. At 10000 ms, with 2000 ms of earlier pauses
// and a pause begun at 9000, the result is 10000 - 2000 - 1000 = 7000, and it stays there until
// resume().
qint64 RecordingService::recordedMs() const
{
    if (!m_recording)
        return 0;
    const qint64 elapsed = m_clock.elapsed();
    qint64 ms = elapsed - m_pausedTotal;
    if (m_paused)
        ms -= elapsed - m_pauseStart;
    return qMax<qint64>(0, ms);
}

int RecordingService::measuredFps() const
{
    return measuredFpsFor(m_frameCount, m_lastFrameTime, m_fps);
}

// Frames divided by the time of the last frame, rounded and held between 1 and 60: 90 frames by
// 3600 ms give 25, and 45 by 10000 ms give 4.5, rounded to 5. With no frames, or a sole frame at
// time 0, the nominal rate is returned as it is.
int RecordingService::measuredFpsFor(int frames, qint64 lastFrameTime, int nominalFps)
{
    if (frames > 0 && lastFrameTime > 0) {
        const double f = frames * 1000.0 / double(lastFrameTime);
        if (f > 60)
            return 60;
        if (f > 1)
            return int(f + 0.5);
        return 1;
    }
    return nominalFps;
}

void RecordingService::setupEncoderThread()
{
    teardownEncoderThread();
    m_encoderThread = new QThread();
    m_encoderThread->setObjectName(QStringLiteral("tessary-rec-encoder"));
    // Has no parent because Qt refuses to move an object with a parent to another thread.
    // teardownEncoderThread() therefore deletes it by hand.
    m_encoder = new RecordingEncoder(nullptr);
    m_encoder->setMp4SinkFactory(m_mp4Factory);
    m_encoder->moveToThread(m_encoderThread);
    // The encoder lives on the other thread, so these automatic connections are queued and the
    // handlers run on the service's thread. That is what lets them tear the encoder thread down
    // and wait for it.
    connect(m_encoder, &RecordingEncoder::finished, this, &RecordingService::onEncoderFinished);
    connect(m_encoder, &RecordingEncoder::failed, this, &RecordingService::onEncoderFailed);
    connect(m_encoder, &RecordingEncoder::degraded, this, &RecordingService::recordingDegraded);
    m_encoderThread->start(QThread::InheritPriority);
}

void RecordingService::teardownEncoderThread()
{
    if (m_encoderThread) {
        m_encoderThread->quit();
        // Blocks without a time limit until the encoder's current call returns. The encoder may be
        // deleted from here only once its thread has ended, so this order must stay.
        m_encoderThread->wait();
        delete m_encoderThread;
        m_encoderThread = nullptr;
    }
    if (m_encoder) {
        delete m_encoder;
        m_encoder = nullptr;
    }
}

// Picks one of three outcomes: PNG frames wait for trimming, an MP4 waits for trimming where that
// is supported, or the file is already final. Zero frames count as a failure on each route.
void RecordingService::onEncoderFinished()
{
    // A finish that was already queued when the encoder failed is stale.
    if (!m_encoder || (sender() && sender() != m_encoder))
        return;
    teardownEncoderThread();
    if (m_useGifski) {
        m_useGifski = false;
        if (m_frameCount > 0) {
            // Ownership of the folder moves along with the pending trim, so resetting m_frameDir
            // no longer removes the frames.
            m_awaitingDir = std::move(m_frameDir);
            m_awaitingOutPath = m_outPath;
            m_awaitingFrames = m_frameCount;
            m_awaitingFps = measuredFps();
            m_awaitingWidth = m_encodeSize.width();
            m_awaitingFormat = m_format;
            qCInfo(txService) << "Recording stopped · awaiting trim · frames =" << m_frameCount
                              << "dir =" << m_awaitingDir->path();
            qCInfo(txService) << "Recording fps · nominal =" << m_fps
                              << "measured =" << m_awaitingFps;
            // m_busy stays set here, since the recording has no outcome until the trim step
            // delivers one.
            emit recordingReadyForTrim(m_awaitingDir->path(), m_frameCount, m_awaitingFps,
                                       m_outPath);
        } else {
            m_frameDir.reset();
            failWith(tr("未录到任何帧"), true);
        }
        return;
    }
    if (m_format == Format::Mp4 && videoTrimSupported() && m_frameCount > 0) {
        m_awaitingDir.reset();
        m_awaitingOutPath = m_outPath;
        m_awaitingFrames = m_frameCount;
        m_awaitingFps = measuredFps();
        m_awaitingFormat = m_format;
        qCInfo(txService) << "Recording stopped · awaiting trim(mp4) · frames =" << m_frameCount;
        // Here the source to trim is the finished MP4 itself, so the same path is passed as both
        // input and output; the PNG route passes a folder first.
        emit recordingReadyForTrim(m_outPath, m_frameCount, m_awaitingFps, m_outPath);
        return;
    }
    // Reached by the built-in GIF encoder and by MP4 where trimming is not supported; with no
    // frames, MP4 gets here too.
    if (m_frameCount > 0) {
        const qint64 size = QFileInfo(m_outPath).size();
        qCInfo(txService) << "Recording finished · frames =" << m_frameCount << "size =" << size
                          << "fps nominal =" << m_fps << "measured =" << measuredFps();
        finishWith(m_outPath, size, m_frameCount, measuredFps());
    } else {
        failWith(tr("未录到任何帧"), true);
    }
}

// The encoder can fail during recording or after stop() while it flushes. Only the first case
// still has a timer and frame to shut down; the rest of the cleanup serves both.
void RecordingService::onEncoderFailed(const QString& reason)
{
    if (!m_encoder || (sender() && sender() != m_encoder))
        return;
    qCWarning(txService) << "Recording encoder failed:" << reason;
    if (m_recording) {
        m_timer->stop();
        m_recording = false;
        m_paused = false;
        if (m_frame)
            m_frame->hide();
    }
    // Before the teardown, because the sound callback posts to the encoder through a raw pointer.
    // False skips the loudness notice, which would only add noise to a failure.
    stopAudioCapture(false);
    teardownEncoderThread();
    m_useGifski = false;
    m_frameDir.reset();
    m_awaitingDir.reset();
    failWith(reason, true);
}

void RecordingService::finishWith(const QString& path, qint64 size, int frames, int fps)
{
    if (fps <= 0) {
        m_lastDurationMs = 0;
        m_lastFps = 0;
    } else {
        m_lastFps = fps;
        // 75 frames at 25 fps give 3000 ms. The product is taken in 64 bits because frames * 1000
        // would overflow an int beyond about 2.1 million frames.
        m_lastDurationMs = frames > 0 ? int(qint64(frames) * 1000 / fps) : 0;
    }
    // Cleared before the signal, so a directly connected slot may call start() again.
    m_busy = false;
    emit recordingFinished(path, size);
}

// Pass false for ends when the failure leaves the recording pending: m_busy then stays set and
// start() keeps refusing.
void RecordingService::failWith(const QString& reason, bool ends)
{
    if (ends)
        m_busy = false;
    emit recordingFailed(reason);
}

// ---- sound ----------------------------------------------------------------------
// This platform opens no source; the calls still go the whole way so a
// recording reports what it did not get.

std::unique_ptr<AudioSource> RecordingService::makeSource(AudioSourceKind kind) const
{
    return m_audioFactory ? m_audioFactory(kind) : makeAudioSource(kind);
}

AudioFormat RecordingService::setupAudioSource()
{
    // Without this, a source from the previous recording would make startAudioCapture() run even
    // when this one is meant to be silent.
    m_sound.setSource(nullptr);
    if (m_audio == Audio::ForceOff) {
        qCInfo(txService) << "Recording · 本场强制静音(Audio::ForceOff),不打开任何音频设备";
        return {};
    }
    const QString which = ConfigManager::instance().recordingAudio();
    std::unique_ptr<AudioSource> source;
    if (which == QLatin1String("system"))
        source = makeSource(AudioSourceKind::System);
    else if (which == QLatin1String("mic"))
        source = makeSource(AudioSourceKind::Microphone);
    else if (which == QLatin1String("both")) {
        // In this order: system sound is the mixer's input 0.
        std::unique_ptr<AudioSource> system = makeSource(AudioSourceKind::System);
        std::unique_ptr<AudioSource> mic = makeSource(AudioSourceKind::Microphone);
        source = makeMixedAudioSource(std::move(system), std::move(mic));
    }
    // An unrecognised setting also ends here, giving a video without sound and no notice to the
    // user.
    if (!source)
        return {};
    AudioFormat format;
    QString error;
    // A device that will not open costs the sound, not the recording: the reason goes out as
    // recordingDegraded and the default format is returned. m_sound receives the source only after
    // a successful open.
    if (!source->open(&format, &error)) {
        qCWarning(txService).noquote() << "Recording · 音频设备打开失败,降级为纯视频 ·" << error;
        emit recordingDegraded(error);
        return {};
    }
    qCInfo(txService).noquote() << "Recording · 音频源 =" << source->name() << "· rate =" << format.sampleRate
                                << "channels =" << format.channels;
    m_sound.setSource(std::move(source));
    return format;
}

// Accepts "off", "auto" or a number in dB, ignoring case and outer spaces: "-6.5" selects manual
// gain at -6.5 dB. Empty or unreadable text means automatic.
void RecordingService::applyGainFromConfig(AudioGain& gain)
{
    const QString s = ConfigManager::instance().recordingGain().trimmed().toLower();
    if (s == QLatin1String("off")) {
        gain.setMode(AudioGain::Mode::Off);
    } else if (s.isEmpty() || s == QLatin1String("auto")) {
        gain.setMode(AudioGain::Mode::Auto);
    } else {
        bool ok = false;
        const double db = s.toDouble(&ok);
        if (ok) {
            gain.setMode(AudioGain::Mode::Manual);
            gain.setManualDb(db);
        } else {
            gain.setMode(AudioGain::Mode::Auto);
        }
    }
    gain.clearClipped();
}

void RecordingService::startAudioCapture()
{
    if (!m_sound.hasSource())
        return;
    m_heardSound = false;
    applyGainFromConfig(m_sound.gain());
    // The encoder outlives the source: every path that ends the recording
    // stops the source before the encoder goes.
    RecordingEncoder* encoder = m_encoder;
    QString error;
    const bool started = m_sound.start(
        [this, encoder](const QByteArray& pcm, qint64 ptsUs, int peak) {
            // The atomic exchange lets the first peak above 500 log once per recording;
            // startAudioCapture() clears the flag.
            if (peak > 500 && !m_heardSound.exchange(true))
                qCInfo(txService) << "Recording · 已采到声音 · 首个明显峰值 =" << peak;
            // This callback runs on the source's thread, so the level is queued to the service's
            // own thread before m_sound's throttle is consulted and the signal emitted.
            QMetaObject::invokeMethod(this, [this, peak] { reportAudioLevel(peak); }, Qt::QueuedConnection);
            if (encoder)
                QMetaObject::invokeMethod(encoder, "encodeAudio", Qt::QueuedConnection, Q_ARG(QByteArray, pcm),
                                          Q_ARG(qint64, ptsUs));
        },
        &error);
    if (!started) {
        qCWarning(txService).noquote() << "Recording · 音频采集启动失败 ·" << error;
        emit recordingDegraded(error);
    }
}

void RecordingService::stopAudioCapture(bool checkLevel)
{
    if (!m_sound.hasSource())
        return;
    m_sound.stop();
    if (!checkLevel)
        return;
    const int peak = m_sound.peak();
    // Relative to the 16-bit maximum: 32767 is 0 dB and 3277 about -20 dB. A peak of 0 has no
    // finite logarithm, so -99 stands in for silence.
    const double db = peak > 0 ? 20.0 * std::log10(peak / 32767.0) : -99.0;
    qCInfo(txService).noquote() << "Recording · 音频整场峰值 =" << peak << "/ 32767"
                                << QStringLiteral("(%1 dB)").arg(db, 0, 'f', 1);
    const QString notice = quietNotice(peak);
    if (!notice.isEmpty())
        emit recordingDegraded(notice);
}

QString RecordingService::quietNotice(int peak)
{
    if (peak <= 0)
        return tr("这次完全没有采到声音。检查录音设备是否被静音，或在设置里换一个录音来源。");
    // 3276 is just under a tenth of full scale, about -20 dB. A peak of 328 is reported as -40 dB;
    // anything above 3276 returns an empty string, meaning no notice.
    if (peak <= 3276) {
        const double db = 20.0 * std::log10(peak / 32767.0);
        return tr("这次录到的声音很轻（峰值仅 %1 dB） —— 放出来可能几乎听不见。\n去系统的声音设置里把麦克风输入音量调大，或确认要录的系统声音确实在本机播放（远程桌面会把声音带走）。")
            .arg(db, 0, 'f', 0);
    }
    return QString();
}

void RecordingService::reportAudioLevel(int peak)
{
    // Peaks that arrive when no report is due are dropped, which limits how often the meter is
    // redrawn.
    if (m_sound.reportDue())
        emit audioLevel(levelFromPeak(peak));
}

void RecordingService::reportMonitorLevel(int peak)
{
    // A report still queued when the test ended would light the meter again.
    if (m_recording || !m_monitor.hasSource())
        return;
    if (m_monitor.reportDue())
        emit audioLevel(levelFromPeak(peak));
}

bool RecordingService::startInputMonitor(AudioSourceKind kind)
{
    if (m_recording)
        return false;
    // Asking again for the kind already being tested keeps the open device; a different kind
    // closes it and opens the other.
    if (m_monitor.hasSource() && m_monitorKind == kind)
        return true;
    stopInputMonitor();
    std::unique_ptr<AudioSource> source = makeSource(kind);
    AudioFormat format;
    QString error;
    if (!source || !source->open(&format, &error)) {
        qCInfo(txService).noquote() << "InputMonitor · 打不开设备 ·" << error;
        return false;
    }
    applyGainFromConfig(m_monitor.gain());
    m_monitor.setSource(std::move(source));
    const bool started = m_monitor.start(
        [this](const QByteArray&, qint64, int peak) {
            QMetaObject::invokeMethod(this, [this, peak] { reportMonitorLevel(peak); }, Qt::QueuedConnection);
        },
        &error);
    if (!started) {
        qCInfo(txService).noquote() << "InputMonitor · 启动采集失败 ·" << error;
        return false;
    }
    m_monitorKind = kind;
    qCInfo(txService) << "InputMonitor · 开始试麦 ·"
                      << (kind == AudioSourceKind::Microphone ? "mic" : "loopback");
    return true;
}

void RecordingService::stopInputMonitor()
{
    if (!m_monitor.hasSource())
        return;
    m_monitor.stop();
    qCInfo(txService) << "InputMonitor · 已停止试麦(采集通路关闭)";
    // Returns the meter to zero. The guard above keeps an idle call, such as the one in start(),
    // from emitting a level.
    emit audioLevel(0.0);
}

// Maps -60..0 dB linearly onto 0..1: 3277 is about -20 dB and gives 0.67, while 32 falls just
// below -60 dB and is held at 0. Zero is caught before the logarithm, and a peak of 32768 gives 1.
double RecordingService::levelFromPeak(int peak)
{
    const double x = peak / 32767.0;
    if (x > 1)
        return 1.0;
    if (x <= 0)
        return 0.0;
    return qBound(0.0, (20.0 * std::log10(x) + 60.0) / 60.0, 1.0);
}

}  // namespace tessary
