// Gain, mixer and mixed source against sox: manual and automatic gain and
// the limiter measured with "sox -n stats" beside sox's own vol, the mixer's
// rate and channel conversion beside sox's rate, the lag rule, clamping,
// late buffers and flush; the mixed source over sources on threads of their
// own, and over this platform's sources, which refuse.
#include "recording/audiogain.h"
#include "recording/audiomixer.h"
#include "recording/mixedaudiosource.h"
#include "tests/recording/fakeaudiosource.h"
#include "tests/support/testenv.h"

#include <QMutex>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <cmath>
#include <limits>

using namespace tessary;
namespace audio = tessary::test::audio;

namespace {

QByteArray samples(std::initializer_list<int> values)
{
    QByteArray out(int(values.size() * 2), Qt::Uninitialized);
    int i = 0;
    for (int v : values)
        qToLittleEndian<qint16>(qint16(v), out.data() + 2 * i++);
    return out;
}

int sampleAt(const QByteArray& pcm, int i) { return qFromLittleEndian<qint16>(pcm.constData() + 2 * i); }

// A constant block: `frames` frames of `channels` channels at `value`.
QByteArray constant(int frames, int channels, int value)
{
    QByteArray out(frames * channels * 2, Qt::Uninitialized);
    for (int i = 0; i < frames * channels; ++i)
        qToLittleEndian<qint16>(qint16(value), out.data() + 2 * i);
    return out;
}

// Runs a buffer through a gain in 10 ms blocks.
QByteArray throughGain(AudioGain& gain, const QByteArray& pcm, int rate, int channels)
{
    const int block = rate / 100 * channels * 2;
    QByteArray out;
    for (int at = 0; at < pcm.size(); at += block) {
        QByteArray b = pcm.mid(at, block);
        gain.process(b);
        out += b;
    }
    return out;
}

}  // namespace

class TestAudioMix : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY2(test::runProgram(QStringLiteral("sox"), {QStringLiteral("--version")}) == 0,
                 "sox is missing (scripts/deps.sh lists it with the test packages)");
    }

    void manualDb_data()
    {
        QTest::addColumn<double>("db");
        QTest::addColumn<double>("gain");
        QTest::newRow("6") << 6.0 << 1.9953;
        QTest::newRow("20") << 20.0 << 10.0;
        QTest::newRow("30") << 30.0 << 31.6228;
        QTest::newRow("40 acts as 30") << 40.0 << 31.6228;
        QTest::newRow("0") << 0.0 << 1.0;
        QTest::newRow("-5 never attenuates") << -5.0 << 1.0;
        QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN() << 1.0;
    }
    void manualDb()
    {
        QFETCH(double, db);
        QFETCH(double, gain);
        AudioGain g;
        g.setManualDb(db);
        QVERIFY2(qAbs(g.manualGain() - gain) < 0.001, qPrintable(QString::number(g.manualGain())));
    }

    void autoGainSteps_data()
    {
        QTest::addColumn<double>("before");
        QTest::addColumn<int>("peak");
        QTest::addColumn<double>("after");
        // peak 0.25: target 2, up by 2 % of the distance.
        QTest::newRow("slow rise") << 1.0 << 8192 << 1.02;
        // gain 2 and peak 0.9: target 1 (never below), down by 70 %.
        QTest::newRow("fast fall") << 2.0 << 29490 << 1.3;
        // peak 0.01: target 50 capped at 31.62.
        QTest::newRow("capped target") << 1.0 << 328 << 1.6124;
        // peak 0.0005: too quiet to move the gain.
        QTest::newRow("quiet block") << 1.0 << 16 << 1.0;
    }
    void autoGainSteps()
    {
        QFETCH(double, before);
        QFETCH(int, peak);
        QFETCH(double, after);
        AudioGain g;
        g.setAutoGain(before);
        QByteArray pcm = samples({peak / 2, -peak, 0});
        const QByteArray original = pcm;
        g.process(pcm);
        QVERIFY2(qAbs(g.autoGain() - after) < 0.001, qPrintable(QString::number(g.autoGain())));
        if (after == 1.0)
            QCOMPARE(pcm, original);  // gain 1: untouched
    }

    void samplesAndLimiter_data()
    {
        QTest::addColumn<double>("db");
        QTest::addColumn<QByteArray>("in");
        QTest::addColumn<QByteArray>("out");
        QTest::addColumn<bool>("clipped");
        // 1.5 is 3.52 dB.
        QTest::newRow("gain 1.5") << 20 * std::log10(1.5) << samples({10000, -10000, 0}) << samples({15000, -15000, 0})
                                  << false;
        QTest::newRow("gain 2 limits") << 20 * std::log10(2.0) << samples({16384, -16384, 100})
                                       << samples({29195, -29195, 200}) << true;
        QTest::newRow("-32768") << 30.0 << samples({-32768}) << samples({-29195}) << true;
    }
    void samplesAndLimiter()
    {
        QFETCH(double, db);
        QFETCH(QByteArray, in);
        QFETCH(QByteArray, out);
        QFETCH(bool, clipped);
        AudioGain g;
        g.setMode(AudioGain::Mode::Manual);
        g.setManualDb(db);
        g.process(in);
        QCOMPARE(in, out);
        QCOMPARE(g.clipped(), clipped);
    }

    void offAndShortBuffers()
    {
        AudioGain g;
        g.setMode(AudioGain::Mode::Off);
        QByteArray pcm = samples({100, 200});
        g.process(pcm);
        QCOMPARE(pcm, samples({100, 200}));
        g.setMode(AudioGain::Mode::Manual);
        g.setManualDb(20);
        QByteArray odd("\x10", 1);
        g.process(odd);
        QCOMPARE(odd, QByteArray("\x10", 1));
        QCOMPARE(pcmPeak(odd), 0);
        QCOMPARE(pcmPeak(samples({-32768, 5})), 32768);
    }

    // Tones at -40, -20 and -6 dBFS, mono 44.1 kHz and stereo 48 kHz,
    // through manual gain: sox's vol gives the same peak and RMS unless the
    // limiter takes over, which holds the peak at 29195 (-1.0 dBFS).
    void manualGainAgainstSox_data()
    {
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("channels");
        QTest::addColumn<double>("dbfs");
        QTest::addColumn<double>("gainDb");
        for (const auto& f : {std::pair<int, int>{44100, 1}, {48000, 2}})
            for (double dbfs : {-40.0, -20.0, -6.0})
                for (double gainDb : {6.0, 30.0})
                    QTest::addRow("%d Hz x%d, %g dBFS, +%g dB", f.first, f.second, dbfs, gainDb)
                        << f.first << f.second << dbfs << gainDb;
    }
    void manualGainAgainstSox()
    {
        QFETCH(int, rate);
        QFETCH(int, channels);
        QFETCH(double, dbfs);
        QFETCH(double, gainDb);
        const QByteArray tone = audio::soxTone(rate, channels, dbfs);
        QCOMPARE(tone.size(), rate * channels * 2);
        AudioGain g;
        g.setMode(AudioGain::Mode::Manual);
        g.setManualDb(gainDb);
        const QByteArray ours = throughGain(g, tone, rate, channels);
        const audio::Stats mine = audio::soxStats(ours, rate, channels, m_dir.path());
        QVERIFY2(mine.ok, qPrintable(mine.text));
        const audio::Stats theirs =
            audio::soxStats(tone, rate, channels, m_dir.path(), {QStringLiteral("vol"), QStringLiteral("%1dB").arg(gainDb)});
        QVERIFY2(theirs.ok, qPrintable(theirs.text));
        const double limitDb = 20 * std::log10(29195 / 32768.0);
        if (theirs.peakDb < limitDb - 0.05) {
            QVERIFY2(qAbs(mine.peakDb - theirs.peakDb) <= 0.1,
                     qPrintable(QStringLiteral("%1 vs sox %2").arg(mine.peakDb).arg(theirs.peakDb)));
            QVERIFY(qAbs(mine.rmsDb - theirs.rmsDb) <= 0.1);
            QVERIFY(!g.clipped());
        } else {
            QVERIFY2(qAbs(mine.peakDb - limitDb) <= 0.01, qPrintable(QString::number(mine.peakDb)));
            QCOMPARE(pcmPeak(ours), 29195);
            QVERIFY(g.clipped());
        }
    }

    // Automatic gain on a steady tone in 10 ms blocks: the gain climbs 2 % of
    // the way to 0.5 / peak per block; sox measures the last block at the
    // level that rule predicts, and a tone already at -6 dBFS stays as it is.
    void autoGainAgainstSox_data()
    {
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("channels");
        QTest::addColumn<double>("dbfs");
        for (const auto& f : {std::pair<int, int>{44100, 1}, {48000, 2}})
            for (double dbfs : {-40.0, -20.0, -6.0})
                QTest::addRow("%d Hz x%d, %g dBFS", f.first, f.second, dbfs) << f.first << f.second << dbfs;
    }
    void autoGainAgainstSox()
    {
        QFETCH(int, rate);
        QFETCH(int, channels);
        QFETCH(double, dbfs);
        const QByteArray tone = audio::soxTone(rate, channels, dbfs);
        AudioGain g;
        const QByteArray ours = throughGain(g, tone, rate, channels);
        QCOMPARE(ours.size(), tone.size());
        // The rule, block by block, on sox's own measurement of the input.
        const audio::Stats in = audio::soxStats(tone, rate, channels, m_dir.path());
        QVERIFY(in.ok);
        const double peak = std::pow(10.0, in.peakDb / 20) * 32768 / 32767;
        const double target = qBound(1.0, 0.5 / peak, 31.62);
        double expect = 1.0;
        for (int i = 0; i < 100; ++i)
            expect += (target - expect) * (expect > target ? 0.7 : 0.02);
        QVERIFY2(qAbs(g.autoGain() - expect) / expect < 0.01, qPrintable(QString::number(g.autoGain())));
        const audio::Stats last =
            audio::soxStats(ours, rate, channels, m_dir.path(), {QStringLiteral("trim"), QStringLiteral("0.99")});
        QVERIFY2(last.ok, qPrintable(last.text));
        QVERIFY2(qAbs(last.peakDb - (in.peakDb + 20 * std::log10(expect))) <= 0.1,
                 qPrintable(QStringLiteral("%1 vs %2").arg(last.peakDb).arg(in.peakDb + 20 * std::log10(expect))));
        if (dbfs == -6.0)
            QCOMPARE(ours, tone);
    }

    void mixerFormats_data()
    {
        QTest::addColumn<int>("rate0");
        QTest::addColumn<int>("ch0");
        QTest::addColumn<int>("rate1");
        QTest::addColumn<int>("ch1");
        QTest::addColumn<int>("outRate");
        QTest::newRow("48k stereo + 44.1k mono") << 48000 << 2 << 44100 << 1 << 48000;
        QTest::newRow("both invalid") << 0 << 0 << 44100 << 0 << 48000;
        QTest::newRow("16k mono alone") << 16000 << 1 << 0 << 0 << 16000;
        QTest::newRow("microphone higher") << 22050 << 2 << 96000 << 1 << 96000;
    }
    void mixerFormats()
    {
        QFETCH(int, rate0);
        QFETCH(int, ch0);
        QFETCH(int, rate1);
        QFETCH(int, ch1);
        QFETCH(int, outRate);
        AudioMixer mixer({rate0, ch0}, {rate1, ch1});
        QCOMPARE(mixer.outputFormat().sampleRate, outRate);
        QCOMPARE(mixer.outputFormat().channels, 2);
    }

    // 441 mono frames at 44.1 kHz become 480 stereo frames at 48 kHz, the
    // sample in both channels; a second's tone so converted measures as
    // sox's rate makes it.
    void conversionAgainstSox()
    {
        AudioMixer mixer({48000, 2}, {44100, 1});
        const QByteArray tone = audio::soxTone(44100, 1, -20, 1.0, 1000);
        const std::vector<qint32> block = mixer.toOutputFormat(1, tone.left(441 * 2));
        QCOMPARE(int(block.size()), 480 * 2);
        for (int i = 0; i < 480; ++i)
            QCOMPARE(block[size_t(2 * i)], block[size_t(2 * i + 1)]);
        QCOMPARE(block[0], qint32(sampleAt(tone, 0)));
        // Frame 1 sits 0.91875 of the way from input frame 0 to frame 1.
        const int a = sampleAt(tone, 0), b = sampleAt(tone, 1);
        QCOMPARE(block[2], qint32(std::trunc(a + (b - a) * 0.91875)));

        QByteArray converted;
        for (int at = 0; at < tone.size(); at += 441 * 2) {
            for (qint32 v : mixer.toOutputFormat(1, tone.mid(at, 441 * 2))) {
                char two[2];
                qToLittleEndian<qint16>(qint16(v), two);
                converted.append(two, 2);
            }
        }
        QCOMPARE(converted.size(), 48000 * 2 * 2);
        const audio::Stats mine = audio::soxStats(converted, 48000, 2, m_dir.path());
        const QByteArray theirsPcm = audio::soxProcess(tone, 44100, 1, audio::rawArgs(48000, 2), {}, m_dir.path());
        QCOMPARE(theirsPcm.size(), converted.size());
        const audio::Stats theirs = audio::soxStats(theirsPcm, 48000, 2, m_dir.path());
        QVERIFY2(mine.ok && theirs.ok, qPrintable(mine.text + theirs.text));
        QCOMPARE(mine.samples, theirs.samples);
        QVERIFY2(qAbs(mine.peakDb - theirs.peakDb) <= 0.1, qPrintable(QStringLiteral("%1 vs %2").arg(mine.peakDb).arg(theirs.peakDb)));
        QVERIFY2(qAbs(mine.rmsDb - theirs.rmsDb) <= 0.1, qPrintable(QStringLiteral("%1 vs %2").arg(mine.rmsDb).arg(theirs.rmsDb)));
    }

    // Only input 0 delivers: after 1 s of it, 0.8 s has left; flush gives the rest.
    void lagRule()
    {
        AudioMixer mixer({48000, 2}, {44100, 1});
        const QByteArray tone = audio::soxTone(48000, 2, -20);
        QByteArray out;
        qint64 firstPts = -1;
        for (int i = 0; i < 100; ++i) {
            qint64 pts = -1;
            const QByteArray piece = mixer.push(0, tone.mid(i * 480 * 4, 480 * 4), qint64(i) * 10000, &pts);
            if (!piece.isEmpty() && firstPts < 0)
                firstPts = pts;
            if (piece.isEmpty())
                QCOMPARE(pts, 0);
            out += piece;
        }
        QCOMPARE(firstPts, 0);
        const audio::Stats held = audio::soxStats(out, 48000, 2, m_dir.path());
        QVERIFY(held.ok);
        QCOMPARE(held.samples, qint64(38400 * 2));
        qint64 pts = -1;
        out += mixer.flush(&pts);
        QCOMPARE(pts, qint64(800000));
        QCOMPARE(out, tone);  // alone, the input passes through unchanged
    }

    // Both inputs cover the same 0.5 s: the output is their sum, clamped, as
    // "sox -m" at unit volume measures it.
    void sumAndClamp()
    {
        AudioMixer mixer({48000, 2}, {48000, 2});
        const QByteArray a = audio::soxTone(48000, 2, -20, 0.5, 440);
        const QByteArray b = audio::soxTone(48000, 2, -20, 0.5, 1000);
        QByteArray out;
        for (int i = 0; i < 50; ++i) {
            out += mixer.push(0, a.mid(i * 480 * 4, 480 * 4), qint64(i) * 10000, nullptr);
            out += mixer.push(1, b.mid(i * 480 * 4, 480 * 4), qint64(i) * 10000, nullptr);
        }
        QCOMPARE(out.size(), a.size());
        for (int i = 0; i < a.size() / 2; ++i)
            QCOMPARE(sampleAt(out, i), sampleAt(a, i) + sampleAt(b, i));
        const audio::Stats mine = audio::soxStats(out, 48000, 2, m_dir.path());
        const QString bPath = m_dir.filePath(QStringLiteral("b.raw"));
        QFile f(bPath);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(b);
        f.close();
        QStringList mixArgs{QStringLiteral("-m")};
        const QString aPath = m_dir.filePath(QStringLiteral("a.raw"));
        QFile fa(aPath);
        QVERIFY(fa.open(QIODevice::WriteOnly));
        fa.write(a);
        fa.close();
        mixArgs << audio::rawArgs(48000, 2) << QStringLiteral("-v") << QStringLiteral("1") << aPath
                << audio::rawArgs(48000, 2) << QStringLiteral("-v") << QStringLiteral("1") << bPath
                << QStringLiteral("-n") << QStringLiteral("stats");
        QByteArray err;
        QCOMPARE(test::runProgram(QStringLiteral("sox"), mixArgs, nullptr, &err), 0);
        const QRegularExpression rms(QStringLiteral("^RMS lev dB\\s+(\\S+)"), QRegularExpression::MultilineOption);
        const double theirs = rms.match(QString::fromLocal8Bit(err)).captured(1).toDouble();
        QVERIFY2(qAbs(mine.rmsDb - theirs) <= 0.05, qPrintable(QStringLiteral("%1 vs %2").arg(mine.rmsDb).arg(theirs)));

        // Two loud constants clamp at the 16-bit ends.
        AudioMixer loud({48000, 1}, {48000, 1});
        loud.push(0, constant(480, 1, 30000), 0, nullptr);
        QByteArray up = loud.push(1, constant(480, 1, 30000), 0, nullptr);
        QCOMPARE(sampleAt(up, 0), 32767);
        loud.push(0, constant(480, 1, -30000), 10000, nullptr);
        QByteArray down = loud.push(1, constant(480, 1, -30000), 10000, nullptr);
        QCOMPARE(sampleAt(down, 1), -32768);
    }

    // flush after 1 s of input 0 and 0.5 s of input 1 emits everything up to 1 s.
    void flushEmitsTheRest()
    {
        AudioMixer mixer({48000, 2}, {48000, 2});
        QByteArray out;
        for (int i = 0; i < 100; ++i) {
            out += mixer.push(0, constant(480, 2, 200), qint64(i) * 10000, nullptr);
            if (i < 50)
                out += mixer.push(1, constant(480, 2, 100), qint64(i) * 10000, nullptr);
        }
        QCOMPARE(sampleAt(out, 0), 300);
        QVERIFY(out.size() < 48000 * 4);
        qint64 pts = 0;
        const QByteArray tail = mixer.flush(&pts);
        QCOMPARE(pts, qint64(out.size() / 4) * 1000000 / 48000);
        QCOMPARE(out.size() + tail.size(), 48000 * 4);
        QCOMPARE(sampleAt(tail, tail.size() / 2 - 1), 200);
        QVERIFY(mixer.flush(nullptr).isEmpty());
    }

    // A buffer that ends before the output position is dropped; one that
    // straddles it is moved up whole, never mixed into audio already out.
    void lateBuffers()
    {
        AudioMixer mixer({48000, 1}, {48000, 1});
        mixer.push(0, constant(480, 1, 10), 0, nullptr);
        QCOMPARE(mixer.push(1, constant(480, 1, 20), 0, nullptr).size(), 480 * 4);
        QCOMPARE(mixer.outputPosition(), 480);
        // Entirely late: nothing changes.
        QVERIFY(mixer.push(1, constant(240, 1, 99), 0, nullptr).isEmpty());
        // Straddling: 480 frames from frame 240 become frames 480..959.
        mixer.push(1, constant(480, 1, 5), 5000, nullptr);
        // Its input's end stays where its own time put it (720).
        const QByteArray out = mixer.push(0, constant(480, 1, 1), 10000, nullptr);
        QCOMPARE(out.size(), 240 * 4);
        QCOMPARE(sampleAt(out, 0), 6);
        const QByteArray tail = mixer.flush(nullptr);
        QCOMPARE(tail.size(), 240 * 4);
        QCOMPARE(sampleAt(tail, 2 * 239 + 1), 6);
    }

    void mixedSourceOpen_data()
    {
        QTest::addColumn<bool>("open0");
        QTest::addColumn<bool>("open1");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("rate");
        QTest::newRow("both") << true << true << true << "mixed(system+mic)" << "" << 48000;
        QTest::newRow("microphone only") << false << true << true << "mic" << "" << 44100;
        QTest::newRow("system only") << true << false << true << "system" << "" << 48000;
        QTest::newRow("none") << false << false << false << "mixed(none)" << "system refuses;mic refuses" << 0;
    }
    void mixedSourceOpen()
    {
        QFETCH(bool, open0);
        QFETCH(bool, open1);
        QFETCH(bool, ok);
        QFETCH(QString, name);
        QFETCH(QString, error);
        QFETCH(int, rate);
        auto sys = std::make_unique<audio::FakeAudioSource>(AudioFormat{48000, 2}, QByteArray(), nullptr,
                                                            QStringLiteral("system"), open0);
        auto mic = std::make_unique<audio::FakeAudioSource>(AudioFormat{44100, 1}, QByteArray(), nullptr,
                                                            QStringLiteral("mic"), open1);
        std::unique_ptr<AudioSource> mixed = makeMixedAudioSource(std::move(sys), std::move(mic));
        QString err;
        QString beforeOpen;
        QVERIFY(!mixed->start([](const QByteArray&, qint64) {}, &beforeOpen));
        QCOMPARE(beforeOpen, QStringLiteral("混音器未初始化"));
        AudioFormat format;
        QCOMPARE(mixed->open(&format, &err), ok);
        QCOMPARE(mixed->name(), name);
        QCOMPARE(err, error);
        if (ok) {
            QCOMPARE(format.sampleRate, rate);
            QCOMPARE(format.channels, 2);
        }
    }

    // This platform's sources: both refuse, and so does the mix, with both texts.
    void platformSourcesRefuse()
    {
        std::unique_ptr<AudioSource> mixed =
            makeMixedAudioSource(makeAudioSource(AudioSourceKind::System), makeAudioSource(AudioSourceKind::Microphone));
        AudioFormat format{1, 1};
        QString error;
        QVERIFY(!mixed->open(&format, &error));
        QCOMPARE(error, UnsupportedAudioSource::message() + QLatin1Char(';') + UnsupportedAudioSource::message());
        QCOMPARE(mixed->name(), QStringLiteral("mixed(none)"));
        QVERIFY(!mixed->open(nullptr, nullptr));
    }

    // Two sources delivering on threads of their own, at 48 kHz stereo and
    // 44.1 kHz mono: the callback gets one gap-free stereo stream, and stop
    // hands over the tail, so the whole shorter second arrives.
    void mixedSourceThreads()
    {
        const QByteArray sys = audio::soxTone(48000, 2, -20, 1.0, 440);
        const QByteArray mic = audio::soxTone(44100, 1, -20, 1.0, 1000);
        auto log = std::make_shared<audio::SourceLog>();
        std::unique_ptr<AudioSource> mixed = makeMixedAudioSource(
            std::make_unique<audio::FakeAudioSource>(AudioFormat{48000, 2}, sys, log, QStringLiteral("s"), true, 480, 10, false),
            std::make_unique<audio::FakeAudioSource>(AudioFormat{44100, 1}, mic, log, QStringLiteral("m"), true, 441, 10, false));
        QMutex mutex;
        QByteArray got;
        qint64 expectPts = 0;
        bool contiguous = true;
        QVERIFY(mixed->open(nullptr, nullptr));
        QVERIFY(mixed->start(
            [&](const QByteArray& pcm, qint64 pts) {
                QMutexLocker l(&mutex);
                if (pts != expectPts)
                    contiguous = false;
                got += pcm;
                expectPts = (got.size() / 4) * 1000000LL / 48000;
            },
            nullptr));
        QTRY_VERIFY_WITH_TIMEOUT(log->blocks.load() == 200, 10000);
        mixed->stop();
        QCOMPARE(log->stopped.load(), 2);
        QMutexLocker l(&mutex);
        QVERIFY(contiguous);
        QCOMPARE(got.size(), 48000 * 4);
        const audio::Stats s = audio::soxStats(got, 48000, 2, m_dir.path());
        QVERIFY(s.ok);
        // Two uncorrelated tones of equal level: 3 dB above either where
        // both are heard. A source that lags past 200 ms on a loaded machine
        // loses its late blocks, so the whole may come out a little lower.
        const audio::Stats one = audio::soxStats(sys, 48000, 2, m_dir.path());
        QVERIFY2(s.rmsDb <= one.rmsDb + 3.01 + 0.05 && s.rmsDb > one.rmsDb + 1.5, qPrintable(QString::number(s.rmsDb)));
    }

private:
    QTemporaryDir m_dir;
};

TESSARY_TEST_MAIN_CORE(TestAudioMix)
#include "tst_audiomix.moc"
