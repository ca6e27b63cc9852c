// Recording service: start, pause, resume, stop, the encoder thread and the
// outcome of a recording. The frame step and the export have files of their own.
#include "recording/recordingservice.h"

#include "core/configmanager.h"
#include "core/logging.h"
#include "recording/recordingencoder.h"
#include "recording/recordingframe.h"

#include <QCoreApplication>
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

int evenDown(int v) { return v - (v % 2); }

}  // namespace

RecordingService::RecordingService()
{
    m_timer = new QTimer(this);
    m_timer->setTimerType(Qt::PreciseTimer);
    m_timer->setInterval(100);
    connect(m_timer, &QTimer::timeout, this, &RecordingService::onTick);
}

RecordingService::~RecordingService()
{
    stopInputMonitor();
    teardownEncoderThread();
    // The process-wide instance goes after the application object; a widget
    // can no longer be deleted then, and the process is ending anyway.
    if (m_frame && QCoreApplication::instance())
        delete m_frame.data();
}

int RecordingService::timerIntervalMs() const { return m_timer->interval(); }

QString RecordingService::frameFolder() const
{
    return m_frameDir ? m_frameDir->path() : QString();
}

void RecordingService::setFrameGrabber(FrameGrabber grabber) { m_grabber = std::move(grabber); }

ScreenGrab RecordingService::grab(const QPoint& point) const
{
    if (m_grabber)
        return m_grabber(point);
    return ScreenCaptureService::instance().grabScreenContaining(point, true);
}

bool RecordingService::start(const QRect& region, const QString& outPath, Format format,
                             Audio audio)
{
    if (m_recording)
        return false;
    if (m_busy) {
        // Its frames may still wait for the trim step or be exporting.
        qCInfo(txService) << "Recording · start refused · the previous recording has not "
                             "delivered its outcome yet";
        return false;
    }
    if (region.right() < region.left() || region.bottom() < region.top())
        return false;

    stopInputMonitor();

    m_format = format;
    m_audio = audio;
    m_fps = format == Format::Mp4 ? 30 : 10;
    const int configured = ConfigManager::instance().recordingFps();
    if (configured > 0)
        m_fps = configured;
    m_firstFrame = QImage();
    m_timer->setInterval(1000 / m_fps);

    // The encode size follows the pixels of the screen the region starts on.
    const ScreenGrab snap = grab(region.topLeft());
    double ratio = snap.devicePixelRatio > 0 ? snap.devicePixelRatio : 1.0;
    int width = 0;
    int height = 0;
    if (!snap.image.isNull()) {
        width = int(region.width() * ratio);
        height = int(region.height() * ratio);
    }
    if (snap.image.isNull() || width <= 0 || height <= 0) {
        if (QScreen* primary = QGuiApplication::primaryScreen())
            ratio = primary->devicePixelRatio();
        width = int(region.width() * ratio);
        height = int(region.height() * ratio);
    }
    width = evenDown(width);
    height = evenDown(height);

    m_downscale = false;
    const int maxWidth = ConfigManager::instance().gifMaxWidth();
    if (format == Format::Gif && maxWidth > 0 && width > maxWidth) {
        m_downscale = true;
        const double scale = double(maxWidth) / double(width);
        width = evenDown(maxWidth);
        height = evenDown(int(height * scale));
    }
    m_encodeSize = QSize(width, height);

    m_gifskiPath = format == Format::Gif ? findGifski() : QString();
    m_useGifski = !m_gifskiPath.isEmpty();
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

    AudioFormat audioFormat;
    if (format == Format::Mp4) {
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
        audioFormat = setupAudioSource();
    }

    setupEncoderThread();
    if (format == Format::Mp4) {
        QMetaObject::invokeMethod(m_encoder, "beginMp4Encode", Qt::QueuedConnection,
                                  Q_ARG(QString, outPath), Q_ARG(int, width), Q_ARG(int, height),
                                  Q_ARG(int, m_fps), Q_ARG(int, 0),
                                  Q_ARG(int, audioFormat.sampleRate),
                                  Q_ARG(int, audioFormat.channels));
    } else if (m_useGifski) {
        QMetaObject::invokeMethod(m_encoder, "beginPngDump", Qt::QueuedConnection,
                                  Q_ARG(QString, m_frameDir->path()));
    } else {
        QMetaObject::invokeMethod(m_encoder, "beginGifEncode", Qt::QueuedConnection,
                                  Q_ARG(QString, outPath), Q_ARG(int, width), Q_ARG(int, height));
    }

    m_region = QRect(region.topLeft(), QSize(evenDown(region.width()), evenDown(region.height())));
    m_outPath = outPath;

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
    startAudioCapture();

    qCInfo(txService) << "Recording started · region =" << m_region << "path =" << outPath
                      << "fps =" << m_fps << "format =" << (format == Format::Mp4 ? "mp4" : "gif")
                      << "showClicks =" << m_showClicks << "showKeys =" << m_showKeys
                      << "gifMaxWidth =" << maxWidth << "encode =" << m_encodeSize;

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
    m_pauseStart = m_clock.elapsed();
    m_timer->stop();
    if (m_audioSource)
        m_audioSource->setPaused(true);
    if (m_frame)
        m_frame->setPaused(true);
    qCInfo(txService) << "Recording paused at" << m_pauseStart;
    emit pauseStateChanged(true);
}

void RecordingService::resume()
{
    if (!m_recording || !m_paused)
        return;
    m_pausedTotal += m_clock.elapsed() - m_pauseStart;
    m_paused = false;
    m_pauseStart = 0;
    m_timer->start();
    if (m_audioSource)
        m_audioSource->setPaused(false);
    if (m_frame)
        m_frame->setPaused(false);
    qCInfo(txService) << "Recording resumed · pausedTotal =" << m_pausedTotal;
    emit pauseStateChanged(false);
}

void RecordingService::stop()
{
    if (!m_recording)
        return;
    m_timer->stop();
    m_recording = false;
    m_paused = false;
    if (m_audioSource) {
        m_audioSource->stop();
        m_audioSource.reset();
    }
    if (m_frame)
        m_frame->hide();
    if (!m_encoder) {
        teardownEncoderThread();
        m_frameDir.reset();
        failWith(QStringLiteral("录制未正确初始化"), true);
        return;
    }
    qCInfo(txService) << "Recording stopping · flushing encoder · frames =" << m_frameCount;
    QMetaObject::invokeMethod(m_encoder, "finish", Qt::QueuedConnection);
}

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
    m_encoder = new RecordingEncoder(nullptr);
    m_encoder->moveToThread(m_encoderThread);
    connect(m_encoder, &RecordingEncoder::finished, this, &RecordingService::onEncoderFinished);
    connect(m_encoder, &RecordingEncoder::failed, this, &RecordingService::onEncoderFailed);
    connect(m_encoder, &RecordingEncoder::degraded, this, &RecordingService::recordingDegraded);
    m_encoderThread->start(QThread::InheritPriority);
}

void RecordingService::teardownEncoderThread()
{
    if (m_encoderThread) {
        m_encoderThread->quit();
        m_encoderThread->wait();
        delete m_encoderThread;
        m_encoderThread = nullptr;
    }
    if (m_encoder) {
        delete m_encoder;
        m_encoder = nullptr;
    }
}

void RecordingService::onEncoderFinished()
{
    // A finish that was already queued when the encoder failed is stale.
    if (!m_encoder || (sender() && sender() != m_encoder))
        return;
    teardownEncoderThread();
    if (m_useGifski) {
        m_useGifski = false;
        if (m_frameCount > 0) {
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
            emit recordingReadyForTrim(m_awaitingDir->path(), m_frameCount, m_awaitingFps,
                                       m_outPath);
        } else {
            m_frameDir.reset();
            failWith(QStringLiteral("未录到任何帧"), true);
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
        emit recordingReadyForTrim(m_outPath, m_frameCount, m_awaitingFps, m_outPath);
        return;
    }
    if (m_frameCount > 0) {
        const qint64 size = QFileInfo(m_outPath).size();
        qCInfo(txService) << "Recording finished · frames =" << m_frameCount << "size =" << size
                          << "fps nominal =" << m_fps << "measured =" << measuredFps();
        finishWith(m_outPath, size, m_frameCount, measuredFps());
    } else {
        failWith(QStringLiteral("未录到任何帧"), true);
    }
}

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
    if (m_audioSource) {
        m_audioSource->stop();
        m_audioSource.reset();
    }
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
        m_lastDurationMs = frames > 0 ? int(qint64(frames) * 1000 / fps) : 0;
    }
    m_busy = false;
    emit recordingFinished(path, size);
}

void RecordingService::failWith(const QString& reason, bool ends)
{
    if (ends)
        m_busy = false;
    emit recordingFailed(reason);
}

// Sound. This platform opens no source; the calls still go the whole way so
// a recording reports what it did not get.
AudioFormat RecordingService::setupAudioSource()
{
    m_audioSource.reset();
    if (m_audio == Audio::ForceOff) {
        qCInfo(txService) << "Recording · 本场强制静音(Audio::ForceOff),不打开任何音频设备";
        return {};
    }
    const QString which = ConfigManager::instance().recordingAudio();
    QList<AudioSourceKind> kinds;
    if (which == QLatin1String("system"))
        kinds = {AudioSourceKind::System};
    else if (which == QLatin1String("mic"))
        kinds = {AudioSourceKind::Microphone};
    else if (which == QLatin1String("both"))
        kinds = {AudioSourceKind::System, AudioSourceKind::Microphone};
    else
        return {};
    QStringList errors;
    for (AudioSourceKind kind : kinds) {
        std::unique_ptr<AudioSource> source = makeAudioSource(kind);
        AudioFormat format;
        QString error;
        if (source && source->open(&format, &error)) {
            // Mixing two sources is not built; the first that opens is used.
            m_audioSource = std::move(source);
            return format;
        }
        errors << error;
    }
    const QString error = errors.join(QLatin1Char(';'));
    qCWarning(txService) << "Recording · 音频设备打开失败,降级为纯视频 ·" << error;
    emit recordingDegraded(error);
    return {};
}

void RecordingService::startAudioCapture()
{
    if (!m_audioSource)
        return;
    QPointer<RecordingEncoder> encoder = m_encoder;
    QString error;
    const bool started = m_audioSource->start(
        [encoder](const QByteArray& pcm, qint64 ptsUs) {
            if (encoder)
                QMetaObject::invokeMethod(encoder.data(), "encodeAudio", Qt::QueuedConnection,
                                          Q_ARG(QByteArray, pcm), Q_ARG(qint64, ptsUs));
        },
        &error);
    if (!started) {
        qCWarning(txService) << "Recording · 音频采集启动失败 ·" << error;
        emit recordingDegraded(error);
        m_audioSource.reset();
    }
}

bool RecordingService::startInputMonitor(AudioSourceKind kind)
{
    if (m_recording)
        return false;
    if (m_monitorSource && m_monitorKind == kind)
        return true;
    stopInputMonitor();
    std::unique_ptr<AudioSource> source = makeAudioSource(kind);
    AudioFormat format;
    QString error;
    if (!source || !source->open(&format, &error)) {
        qCInfo(txService) << "InputMonitor · 打不开设备 ·" << error;
        return false;
    }
    if (!source->start([](const QByteArray&, qint64) {}, &error)) {
        qCInfo(txService) << "InputMonitor · 启动采集失败 ·" << error;
        return false;
    }
    m_monitorSource = std::move(source);
    m_monitorKind = kind;
    qCInfo(txService) << "InputMonitor · 开始试麦 ·"
                      << (kind == AudioSourceKind::Microphone ? "mic" : "loopback");
    return true;
}

void RecordingService::stopInputMonitor()
{
    if (!m_monitorSource)
        return;
    m_monitorSource->stop();
    m_monitorSource.reset();
    qCInfo(txService) << "InputMonitor · 已停止试麦(采集通路关闭)";
    emit audioLevel(0.0);
}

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
