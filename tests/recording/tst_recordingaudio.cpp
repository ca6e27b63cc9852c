// The recording service's sound: which sources "recording/audio" opens, the
// gain setting, the capture callback's gain, peak and level reports on the
// way to the encoder, the end-of-recording notices, pause, the level test,
// and this platform's sources, which refuse. Sources are stand-ins that
// deliver sox tones on threads of their own; an MP4 stand-in keeps the audio
// (this platform writes no MP4).
#include "core/configmanager.h"
#include "recording/audiogain.h"
#include "recording/recordingservice.h"
#include "tests/recording/fakeaudiosource.h"
#include "tests/support/eventorder.h"
#include "tests/support/testenv.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

using namespace tessary;
namespace audio = tessary::test::audio;

// init() gives each test and each data row a new service, log and kept-audio record; the two tones
// are made once. The sources deliver on threads of their own, which is why the tests read the log
// and the record through atomics or under their mutex.
class TestRecordingAudio : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        ConfigManager::instance().load();
        QVERIFY(m_dir.isValid());
        m_sys = audio::soxTone(48000, 2, -20, 1.0, 440);
        m_mic = audio::soxTone(44100, 1, -20, 1.0, 1000);
        QVERIFY2(!m_sys.isEmpty() && !m_mic.isEmpty(), "sox is missing");
    }
    void init()
    {
        // Tests change these settings in the shared ConfigManager, so they are set again before
        // each one.
        ConfigManager::instance().setRecordingAudio(QStringLiteral("both"));
        ConfigManager::instance().setRecordingGain(QStringLiteral("auto"));
        ConfigManager::instance().setRecordingFps(0);
        m_svc = std::make_unique<RecordingService>();
        m_log = std::make_shared<audio::SourceLog>();
        m_kept = std::make_shared<audio::AudioKeepingSink::Kept>();
        // The lambda takes a copy of the pointer, so the record lives as long as the factory or a
        // sink needs it, whatever happens to this object. The path is ignored, so no MP4 file
        // appears.
        auto kept = m_kept;
        m_svc->setMp4SinkFactory([kept](const QString&, int, int, int, int) {
            return std::make_unique<audio::AudioKeepingSink>(kept);
        });
        useTones(m_sys, m_mic);
    }
    void cleanup()
    {
        // A failed check leaves its test early, so a recording may still run. stop() may return
        // before the work is done; the service is destroyed after isBusy() turns false or 5
        // seconds have passed.
        if (m_svc && m_svc->isRecording())
            m_svc->stop();
        if (m_svc)
            (void)QTest::qWaitFor([this] { return !m_svc->isBusy(); }, 5000);
        m_svc.reset();
    }

    void gainFromConfig_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("mode");
        QTest::addColumn<double>("manual");
        QTest::newRow("auto with blanks") << "  Auto " << 1 << 1.0;
        QTest::newRow("empty") << "" << 1 << 1.0;
        // Decibels become a factor of 10^(dB / 20): 6 gives 1.9953. Mode 0 is off, 1 automatic and
        // 2 manual.
        QTest::newRow("6 dB") << "6" << 2 << 1.9953;
        QTest::newRow("decimal") << " 12.5 " << 2 << 4.2170;
        // A negative number stays manual but counts as 0 dB, a factor of 1; unreadable text falls
        // back to automatic.
        QTest::newRow("negative") << "-3" << 2 << 1.0;
        QTest::newRow("unreadable") << "loud" << 1 << 1.0;
        QTest::newRow("OFF") << "OFF" << 0 << 1.0;
    }
    void gainFromConfig()
    {
        QFETCH(QString, value);
        QFETCH(int, mode);
        QFETCH(double, manual);
        ConfigManager::instance().setRecordingGain(value);
        AudioGain gain;
        gain.setMode(AudioGain::Mode::Manual);
        // Two samples of 0x7f7f, or 32639, times about 31.6 for 30 dB pass the 16-bit limit and
        // set the clipped flag, so that the last check can see it cleared.
        QByteArray loud(4, '\x7f');
        gain.setManualDb(30);
        gain.process(loud);
        QVERIFY(gain.clipped());
        gain.setManualDb(0);
        RecordingService::applyGainFromConfig(gain);
        QCOMPARE(int(gain.mode()), mode);
        QVERIFY(qAbs(gain.manualGain() - manual) < 0.001);
        QVERIFY(!gain.clipped());
    }

    void quietNotice_data()
    {
        QTest::addColumn<int>("peak");
        QTest::addColumn<QString>("notice");
        // A tenth of full scale, 3276.8 of 32768, is the border: 3276 gives -20 dB and a notice,
        // 3277 none.
        QTest::newRow("3276 is very quiet") << 3276
            << QStringLiteral("这次录到的声音很轻（峰值仅 -20 dB） —— 放出来可能几乎听不见。\n去系统的声音设置里把麦克风输入音量调大，或确认要录的系统声音确实在本机播放（远程桌面会把声音带走）。");
        QTest::newRow("3277 is fine") << 3277 << QString();
        // 1 of 32768 is -90.3 dB, shown as -90. Zero has no decibel value and gets a text of its
        // own.
        QTest::newRow("1") << 1 << QStringLiteral("这次录到的声音很轻（峰值仅 -90 dB） —— 放出来可能几乎听不见。\n去系统的声音设置里把麦克风输入音量调大，或确认要录的系统声音确实在本机播放（远程桌面会把声音带走）。");
        QTest::newRow("nothing") << 0 << QStringLiteral("这次完全没有采到声音。检查录音设备是否被静音，或在设置里换一个录音来源。");
    }
    void quietNotice()
    {
        QFETCH(int, peak);
        QFETCH(QString, notice);
        QCOMPARE(RecordingService::quietNotice(peak), notice);
    }

    // The setting is compared exactly; system sound first for "both".
    void audioSetting_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QStringList>("made");
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("channels");
        QTest::newRow("system") << "system" << QStringList{"system"} << 48000 << 2;
        QTest::newRow("mic") << "mic" << QStringList{"mic"} << 44100 << 1;
        // Mixed sound arrives as 48000 Hz stereo, the system source's format, although the
        // microphone delivers 44100 Hz mono.
        QTest::newRow("both") << "both" << QStringList{"system", "mic"} << 48000 << 2;
        // Upper case matters here, unlike in the gain setting, where OFF and Auto are accepted.
        // Rate and channels of 0 mean that the sink gets no sound track.
        QTest::newRow("Both opens nothing") << "Both" << QStringList{} << 0 << 0;
        QTest::newRow("none") << "none" << QStringList{} << 0 << 0;
    }
    void audioSetting()
    {
        QFETCH(QString, value);
        QFETCH(QStringList, made);
        QFETCH(int, rate);
        QFETCH(int, channels);
        ConfigManager::instance().setRecordingAudio(value);
        QVERIFY(m_svc->start(QRect(0, 0, 320, 200), m_dir.filePath(QStringLiteral("a.mp4")),
                             RecordingService::Format::Mp4));
        {
            QMutexLocker l(&m_log->mutex);
            QCOMPARE(m_log->made, made);
        }
        // The count is the total of the sources made. With none the limit is 0 and the wait ends
        // at once.
        QTRY_VERIFY(m_log->blocks.load() >= 3 * made.size());
        m_svc->stop();
        QTRY_VERIFY(!m_svc->isBusy());
        QCOMPARE(m_log->stopped.load(), int(made.size()));
        QMutexLocker l(&m_kept->mutex);
        QCOMPARE(m_kept->rate, rate);
        QCOMPARE(m_kept->channels, channels);
        QCOMPARE(m_kept->audio.isEmpty(), made.isEmpty());
    }

    // A recording with Audio::ForceOff (an AI client's) opens no source.
    void forceOff()
    {
        // init() left the setting on both, so the argument has to win over it.
        QVERIFY(m_svc->start(QRect(0, 0, 320, 200), m_dir.filePath(QStringLiteral("b.mp4")),
                             RecordingService::Format::Mp4, RecordingService::Audio::ForceOff));
        m_svc->stop();
        QTRY_VERIFY(!m_svc->isBusy());
        QCOMPARE(m_log->opened.load(), 0);
    }

    // Every block goes through the gain to the encoder; the meter gets at
    // most one level per 50 ms; the end says whether the sound was too quiet.
    void captureToEncoder_data()
    {
        QTest::addColumn<QString>("gain");
        QTest::addColumn<double>("dbfs");  // 0: silence
        QTest::addColumn<double>("gainDb");
        QTest::addColumn<QString>("notice");
        // -20 dBFS raised by 6 dB is -14, above the -20 dB border of quietNotice, so no notice.
        QTest::newRow("manual 6 dB") << "6" << -20.0 << 6.0 << QString();
        // -40 dBFS is a hundredth of full scale: 32768 / 100 = 327.68, so a peak of 328.
        QTest::newRow("off, -40 dBFS is very quiet") << "off" << -40.0 << 0.0 << RecordingService::quietNotice(328);
        QTest::newRow("auto, silence") << "auto" << 0.0 << 0.0 << RecordingService::quietNotice(0);
    }
    void captureToEncoder()
    {
        QFETCH(QString, gain);
        QFETCH(double, dbfs);
        QFETCH(double, gainDb);
        QFETCH(QString, notice);
        ConfigManager::instance().setRecordingGain(gain);
        ConfigManager::instance().setRecordingAudio(QStringLiteral("mic"));
        const QByteArray tone = dbfs < 0 ? audio::soxTone(44100, 1, dbfs, 1.0, 1000) : QByteArray(88200, '\0');
        useTones(m_sys, tone);
        QSignalSpy level(m_svc.get(), &RecordingService::audioLevel);
        QSignalSpy degraded(m_svc.get(), &RecordingService::recordingDegraded);
        QElapsedTimer clock;
        clock.start();
        QVERIFY(m_svc->start(QRect(0, 0, 320, 200), m_dir.filePath(QStringLiteral("c.mp4")),
                             RecordingService::Format::Mp4));
        // A block is 441 samples, 10 ms at 44100 Hz, so 30 blocks hold 0.3 s of sound, enough for
        // several level reports.
        QTRY_VERIFY(m_log->blocks.load() >= 30);
        QVERIFY(test::deliverPosted());  // the level reports queued so far arrive
        m_svc->stop();
        const qint64 elapsed = clock.elapsed();
        QTRY_VERIFY(!m_svc->isBusy());
        QCOMPARE(degraded.count(), notice.isEmpty() ? 0 : 1);
        if (!notice.isEmpty())
            QCOMPARE(degraded.first().first().toString(), notice);
        // The + 1 is for the report at the very start: 320 ms allow 320 / 50 + 1 = 7.
        QVERIFY2(level.count() <= elapsed / 50 + 1, qPrintable(QString::number(level.count())));
        QVERIFY(level.count() >= 1);

        QMutexLocker l(&m_kept->mutex);
        const int blocks = m_log->blocks.load();
        // Each delivered block of 882 bytes must have been kept, the last ones before stop() too.
        QCOMPARE(m_kept->audio.size(), blocks * 441 * 2);
        if (dbfs < 0) {
            // What reached the encoder measures as sox's vol makes the same tone.
            const audio::Stats ours = audio::soxStats(m_kept->audio, 44100, 1, m_dir.path());
            // left() returns the whole second if more than that was kept; the steady tone has the
            // same peak either way.
            const QByteArray sent = tone.left(m_kept->audio.size());
            const audio::Stats theirs = audio::soxStats(sent, 44100, 1, m_dir.path(),
                                                        {QStringLiteral("vol"), QStringLiteral("%1dB").arg(gainDb)});
            QVERIFY2(ours.ok && theirs.ok, qPrintable(ours.text + theirs.text));
            QVERIFY2(qAbs(ours.peakDb - theirs.peakDb) <= 0.1,
                     qPrintable(QStringLiteral("%1 vs %2").arg(ours.peakDb).arg(theirs.peakDb)));
            // The tone is steady, so the last report, made from a short stretch, should match the
            // level of the peak over the entire recording.
            const double expected = RecordingService::levelFromPeak(pcmPeak(m_kept->audio));
            QVERIFY(qAbs(level.last().first().toDouble() - expected) < 0.02);
        } else {
            QCOMPARE(pcmPeak(m_kept->audio), 0);
        }
    }

    void pauseReachesTheSource()
    {
        ConfigManager::instance().setRecordingAudio(QStringLiteral("both"));
        QVERIFY(m_svc->start(QRect(0, 0, 320, 200), m_dir.filePath(QStringLiteral("d.mp4")),
                             RecordingService::Format::Mp4));
        m_svc->pause();
        // Checked without waiting: pause() and resume() must reach the source before they return.
        // cleanup() ends the recording.
        QVERIFY(m_log->paused.load());
        m_svc->resume();
        QVERIFY(!m_log->paused.load());
    }

    // The program's own sources: the mix fails with both texts, the MP4
    // goes on silent; the level test reports off.
    void platformSources()
    {
        // An empty factory makes the service fall back to the program's own sources.
        m_svc->setAudioSourceFactory({});
        QSignalSpy degraded(m_svc.get(), &RecordingService::recordingDegraded);
        QSignalSpy level(m_svc.get(), &RecordingService::audioLevel);
        QVERIFY(!m_svc->startInputMonitor(AudioSourceKind::Microphone));
        QVERIFY(!m_svc->startInputMonitor(AudioSourceKind::System));
        QVERIFY(m_svc->start(QRect(0, 0, 320, 200), m_dir.filePath(QStringLiteral("e.mp4")),
                             RecordingService::Format::Mp4));
        // The setting is both, so two refusals are joined by a semicolon. The notice is already
        // there when start() returns.
        QCOMPARE(degraded.count(), 1);
        QCOMPARE(degraded.first().first().toString(),
                 UnsupportedAudioSource::message() + QLatin1Char(';') + UnsupportedAudioSource::message());
        m_svc->stop();
        QTRY_VERIFY(!m_svc->isBusy());
        QCOMPARE(degraded.count(), 1);  // no end-of-recording notice without a source
        QCOMPARE(level.count(), 0);
        // The lock lasts to the end of the test, so nothing below may use the AudioKeepingSink;
        // the empty factory takes it out of use first.
        QMutexLocker l(&m_kept->mutex);
        QCOMPARE(m_kept->channels, 0);

        // Without the stand-in sink the MP4 itself fails, with the sink's text.
        m_svc->setMp4SinkFactory({});
        QSignalSpy failed(m_svc.get(), &RecordingService::recordingFailed);
        QVERIFY(m_svc->start(QRect(0, 0, 320, 200), m_dir.filePath(QStringLiteral("f.mp4")),
                             RecordingService::Format::Mp4));
        // start() succeeded, so the failure has to come later, through the event loop; wait()
        // counts just signals that arrive after it is called.
        QVERIFY(failed.wait(5000));
        QCOMPARE(failed.first().first().toString(), UnsupportedSink::message());
        QVERIFY(!m_svc->isBusy());
    }

    void inputMonitor()
    {
        QSignalSpy level(m_svc.get(), &RecordingService::audioLevel);
        m_svc->stopInputMonitor();
        QCOMPARE(level.count(), 0);  // nothing ran

        QVERIFY(m_svc->startInputMonitor(AudioSourceKind::Microphone));
        QVERIFY(m_svc->startInputMonitor(AudioSourceKind::Microphone));
        QCOMPARE(m_log->opened.load(), 1);
        QTRY_VERIFY(level.count() >= 2);
        // The tone's amplitude is a tenth of full scale, so the meter's value is not the plain
        // input amplitude.
        QVERIFY(level.last().first().toDouble() > 0.5);
        // The system-sound test replaces the microphone's.
        QVERIFY(m_svc->startInputMonitor(AudioSourceKind::System));
        QCOMPARE(m_log->opened.load(), 2);
        QCOMPARE(m_log->stopped.load(), 1);
        {
            QMutexLocker l(&m_log->mutex);
            QCOMPARE(m_log->made, (QStringList{"mic", "system"}));
        }
        // The new source's reports wait in the event queue. A call that runs the event loop before
        // this line would let them replace the 0.
        QCOMPARE(level.last().first().toDouble(), 0.0);  // the old one's stop
        level.clear();
        QElapsedTimer clock;
        clock.start();
        QTest::qWait(300);
        QVERIFY2(level.count() <= clock.elapsed() / 50 + 1, qPrintable(QString::number(level.count())));
        QVERIFY(level.count() >= 2);

        // A recording ends the test; during it the test cannot start.
        ConfigManager::instance().setRecordingAudio(QStringLiteral("none"));
        QVERIFY(m_svc->start(QRect(0, 0, 64, 64), m_dir.filePath(QStringLiteral("g.gif"))));
        QVERIFY(!m_svc->inputMonitorRunning());
        QCOMPARE(level.last().first().toDouble(), 0.0);
        QVERIFY(!m_svc->startInputMonitor(AudioSourceKind::Microphone));
        m_svc->stop();
        QTRY_VERIFY(!m_svc->isBusy());
    }

private:
    void useTones(const QByteArray& sys, const QByteArray& mic)
    {
        auto log = m_log;
        m_svc->setAudioSourceFactory([log, sys, mic](AudioSourceKind kind) -> std::unique_ptr<AudioSource> {
            const bool system = kind == AudioSourceKind::System;
            {
                QMutexLocker l(&log->mutex);
                log->made << (system ? QStringLiteral("system") : QStringLiteral("mic"));
            }
            // The formats must match the tones from initTestCase() and captureToEncoder(), because
            // the bytes carry none of their own.
            return std::make_unique<audio::FakeAudioSource>(system ? AudioFormat{48000, 2} : AudioFormat{44100, 1},
                                                            system ? sys : mic, log,
                                                            system ? QStringLiteral("system") : QStringLiteral("mic"));
        });
    }

    QTemporaryDir m_dir;
    QByteArray m_sys;
    QByteArray m_mic;
    std::unique_ptr<RecordingService> m_svc;
    std::shared_ptr<audio::SourceLog> m_log;
    std::shared_ptr<audio::AudioKeepingSink::Kept> m_kept;
};

TESSARY_TEST_MAIN(TestRecordingAudio)
#include "tst_recordingaudio.moc"
