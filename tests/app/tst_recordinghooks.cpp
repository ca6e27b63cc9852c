// The tool dispatcher's recording hooks in the tray program as it is
// brought up, called exactly as the dispatcher stores them: status while
// paused and for a user's recording, start (an MP4 request records a GIF
// here; refused while a recording runs or is still finishing), stop with its
// finished file checked by gifsicle and its history row by sqlite3, the
// wait through the trim step, the time-out, and the duration limit that
// stops only its own recording.

#include "app/bringup.h"
#include "app/startupoptions.h"
#include "core/application.h"
#include "core/configmanager.h"
#include "core/singleinstance.h"
#include "mcp/mcptooldispatcher.h"
#include "recording/recordingflow.h"
#include "recording/recordingservice.h"
#include "tests/recording/gifpeers.h"
#include "tests/support/testenv.h"
#include "tests/support/timerorder.h"
#include "tests/support/trayhost.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace tessary;
namespace gif = tessary::test::gif;

namespace {

const QRect kRegion(100, 100, 200, 150);

McpToolDispatcher::RecordingHooks& hooks() { return mcptools::recordingHooks(); }

struct Stopped {
    bool ok = false;
    QString path;
    qint64 size = -1;
    int durationMs = -1;
    qint64 id = -1;
    QString error = QStringLiteral("(unset)");
    qint64 tookMs = 0;
};

Stopped stopHook(int timeoutMs)
{
    Stopped s;
    QElapsedTimer t;
    t.start();
    s.ok = hooks().stop(timeoutMs, &s.path, &s.size, &s.durationMs, &s.id, &s.error);
    s.tookMs = t.elapsed();
    return s;
}

QString sqlite(const QString& query)
{
    QByteArray out;
    test::runProgram(QStringLiteral("sqlite3"), {Application::dataPath() + QStringLiteral("/history.db"), query}, &out);
    return QString::fromUtf8(out).trimmed();
}

void gifskiMode(const QString& folder, const QString& mode)
{
    static const QString base = qEnvironmentVariable("PATH");
    qputenv("PATH", (folder.isEmpty() ? base : folder + QLatin1Char(':') + base).toLocal8Bit());
    qputenv("FAKE_GIFSKI_MODE", mode.toLocal8Bit());
}

}  // namespace

class TestRecordingHooks : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_host.start());
        ConfigManager& config = ConfigManager::instance();
        config.setRecordingAfterAction(QStringLiteral("none"));
        config.setRecordingFps(10);
        QVERIFY(!hooks().status && !hooks().start && !hooks().stop);
        m_host.bringUp();
        QVERIFY(hooks().status && hooks().start && hooks().stop);

        // A gifski stand-in whose mode each test chooses; none on the PATH by default.
        m_gifski = test::testHome() + QStringLiteral("/gifski-bin");
        QDir().mkpath(m_gifski);
        QFile::copy(QStringLiteral(TESSARY_SOURCE_DIR "/tests/support/fake-gifski"), m_gifski + QStringLiteral("/gifski"));
        QFile::setPermissions(m_gifski + QStringLiteral("/gifski"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    void init()
    {
        gifskiMode(QString(), QStringLiteral("ok"));
        ConfigManager::instance().setRecordingFormat(QStringLiteral("gif"));
        ConfigManager::instance().setRecordingOpenTrim(false);
        RecordingFlow::instance().setTrimRunner({});
    }
    void cleanup()
    {
        RecordingService& service = RecordingService::instance();
        if (service.isRecording())
            service.stop();
        for (QProcess* p : service.findChildren<QProcess*>())
            p->kill();
        QTRY_VERIFY_WITH_TIMEOUT(!service.isBusy(), 10000);
    }

    void idleAnswers()
    {
        QVERIFY(!hooks().status(nullptr, nullptr, nullptr, nullptr));
        int elapsed = 7, frames = 7;
        bool paused = true, byMcp = true;
        QVERIFY(!hooks().status(&elapsed, &frames, &paused, &byMcp));
        QCOMPARE(elapsed, 0);
        QCOMPARE(frames, 0);
        QVERIFY(!paused && !byMcp);
        const Stopped s = stopHook(5000);
        QVERIFY(!s.ok);
        QCOMPARE(s.error, QStringLiteral("Not recording."));
        QCOMPARE(s.path, QString());
        // A rectangle the service refuses.
        QString error;
        QVERIFY(!hooks().start(QRect(QPoint(300, 300), QPoint(200, 200)), false, 0, &error));
        QCOMPARE(error, QStringLiteral("Recording did not start. Most likely the region is too small for the chosen "
                                       "format (MP4 needs a minimum width), or screen capture failed. Try a bigger "
                                       "region, or format \"gif\"."));
        QVERIFY(!RecordingService::instance().isRecording());
    }

    // MP4 is asked for and a GIF is recorded; stop reports the file and its
    // history row as gifsicle and sqlite3 read them.
    void startAndStop()
    {
        ConfigManager::instance().setRecordingFormat(QStringLiteral("mp4"));
        QSignalSpy progress(&RecordingService::instance(), &RecordingService::recordingProgress);
        QString error = QStringLiteral("untouched");
        QVERIFY(hooks().start(kRegion, true, 0, &error));
        QCOMPARE(error, QStringLiteral("untouched"));
        QVERIFY(RecordingFlow::instance().lastOutputPath().endsWith(QLatin1String(".gif")));
        int frames = 0;
        bool byMcp = false;
        QTRY_VERIFY(hooks().status(nullptr, &frames, nullptr, &byMcp) && frames >= 6);
        QVERIFY(byMcp);
        QVERIFY(hooks().status(nullptr, nullptr, nullptr, nullptr));

        const Stopped s = stopHook(10000);
        QVERIFY2(s.ok, qPrintable(s.error));
        QCOMPARE(s.error, QStringLiteral("(unset)"));
        QCOMPARE(s.path, RecordingFlow::instance().lastOutputPath());
        QCOMPARE(s.size, QFileInfo(s.path).size());
        QVERIFY(s.size > 0);
        const gif::Info info = gif::gifsicleInfo(s.path);
        QVERIFY2(info.ok, qPrintable(info.text));
        QVERIFY(info.frames >= 6);
        QCOMPARE(s.durationMs, RecordingService::instance().lastDurationMs());
        // The frame delays gifsicle reads add up to about the time from the
        // first frame to the last, as the frames really came (the first one
        // lasting one nominal interval); a busy machine may take a while to
        // grab the first frame, which the duration reported counts in.
        int firstMs = -1, lastMs = -1, counted = 0;
        for (const QList<QVariant>& p : progress) {
            if (p.at(0).toInt() <= counted)
                continue;  // a frame dropped for the encoder's backlog
            counted = p.at(0).toInt();
            if (firstMs < 0)
                firstMs = p.at(1).toInt();
            lastMs = p.at(1).toInt();
        }
        QVERIFY(firstMs >= 0);
        const int spanMs = lastMs - firstMs + 100;
        int delayCs = 0;
        for (int d : info.delaysCs)
            delayCs += d;
        QVERIFY2(s.durationMs > 0 && qAbs(delayCs * 10 - spanMs) <= qMax(500, spanMs / 2),
                 qPrintable(QStringLiteral("%1 cs vs %2 ms").arg(delayCs).arg(spanMs)));
        QVERIFY(s.id > 0);
        QCOMPARE(sqlite(QStringLiteral("SELECT category || '|' || duration_ms || '|' || (size_bytes > 0) FROM shots WHERE id = %1").arg(s.id)),
                 QStringLiteral("recording|%1|1").arg(s.durationMs));
        QCOMPARE(sqlite(QStringLiteral("SELECT max(id) FROM shots")), QString::number(s.id));
        QVERIFY(!RecordingFlow::instance().fromMcp());
    }

    void pausedStatusFreezes()
    {
        QString error;
        QVERIFY(hooks().start(kRegion, false, 0, &error));
        QTest::qWait(300);
        RecordingService::instance().pause();
        int before = 0, after = 0;
        bool paused = false;
        QVERIFY(hooks().status(&before, nullptr, &paused, nullptr));
        QVERIFY(paused);
        QVERIFY(before >= 250);
        QTest::qWait(400);
        QVERIFY(hooks().status(&after, nullptr, &paused, nullptr));
        QCOMPARE(after, before);
        QElapsedTimer resumed;
        resumed.start();
        RecordingService::instance().resume();
        QTest::qWait(150);
        QVERIFY(hooks().status(&after, nullptr, &paused, nullptr));
        QVERIFY(!paused);
        // On again from where it stood: no more than the time since the
        // resume, which the 400 ms of the pause would pass.
        QVERIFY2(after > before && after - before <= resumed.elapsed() + 300,
                 qPrintable(QStringLiteral("%1 → %2 in %3 ms").arg(before).arg(after).arg(resumed.elapsed())));
    }

    // A user's recording is not the client's, and start leaves it running.
    void userRecordingIsNotReplaced()
    {
        RecordingFlow::instance().beginRecording(kRegion, QStringLiteral("gif"), false, 0);
        QVERIFY(RecordingService::instance().isRecording());
        bool byMcp = true;
        QVERIFY(hooks().status(nullptr, nullptr, nullptr, &byMcp));
        QVERIFY(!byMcp);
        QString error;
        QVERIFY(!hooks().start(QRect(0, 0, 300, 300), false, 30, &error));
        QCOMPARE(error, QStringLiteral("A recording is already running."));
        QVERIFY(RecordingService::instance().isRecording());
        QCOMPARE(RecordingService::instance().region(), kRegion);
    }

    // The user's recording with the trim step on: while the trim step is
    // open the recording is over but still busy, and start refuses; stop
    // returns once the step has closed and the file is saved.
    void stopWaitsForTheTrimStep()
    {
        gifskiMode(m_gifski, QStringLiteral("ok"));
        ConfigManager::instance().setRecordingOpenTrim(true);
        bool trimClosed = false;
        QString refusal;
        bool busyDuringTrim = false;
        RecordingFlow::instance().setTrimRunner([&](const QString&, int, int) {
            busyDuringTrim = RecordingService::instance().isBusy() && !RecordingService::instance().isRecording();
            hooks().start(kRegion, false, 0, &refusal);
            QEventLoop wait;
            QTimer::singleShot(1200, &wait, &QEventLoop::quit);
            wait.exec();
            trimClosed = true;
            return RecordingFlow::TrimChoice{};
        });
        RecordingFlow::instance().beginRecording(kRegion, QStringLiteral("gif"), false, 0);
        QVERIFY(RecordingService::instance().usesGifski());
        QTRY_VERIFY(RecordingService::instance().frameCount() >= 4);
        const Stopped s = stopHook(20000);
        QVERIFY2(s.ok, qPrintable(s.error));
        QVERIFY(trimClosed);
        QVERIFY(busyDuringTrim);
        QCOMPARE(refusal, QStringLiteral("A recording is already running."));
        QVERIFY(s.tookMs >= 1200);
        QVERIFY(gif::gifsicleInfo(s.path).ok);
        QCOMPARE(sqlite(QStringLiteral("SELECT category FROM shots WHERE id = %1").arg(s.id)), QStringLiteral("recording"));
    }

    // An export that does not finish: a time-out of 500 ms waits 1000 ms and
    // answers with an empty error; the recording goes on finishing.
    void stopTimesOut()
    {
        gifskiMode(m_gifski, QStringLiteral("hang"));
        QString error;
        QVERIFY(hooks().start(kRegion, false, 0, &error));
        QTRY_VERIFY(RecordingService::instance().frameCount() >= 3);
        const Stopped s = stopHook(500);
        QVERIFY(!s.ok);
        QCOMPARE(s.error, QString());
        QVERIFY2(s.tookMs >= 950 && s.tookMs < test::scaledMs(20000), qPrintable(QString::number(s.tookMs)));
        QVERIFY(RecordingService::instance().isBusy());
        QCOMPARE(s.path, QString());
        QCOMPARE(s.id, qint64(-1));
    }

    // The limit stops the client's recording by itself, and a stale limit of
    // an earlier one never stops a later recording.
    void durationLimitStopsOnlyItsOwn()
    {
        QString error;
        QVERIFY(hooks().start(kRegion, false, 1, &error));
        QElapsedTimer t;
        t.start();
        QTRY_VERIFY_WITH_TIMEOUT(!RecordingService::instance().isRecording(), 5000);
        QVERIFY2(t.elapsed() >= 900, qPrintable(QString::number(t.elapsed())));
        QTRY_VERIFY(!RecordingService::instance().isBusy());

        QVERIFY(hooks().start(kRegion, false, 1, &error));
        QTRY_VERIFY(RecordingService::instance().frameCount() >= 2);
        const Stopped early = stopHook(10000);
        QVERIFY2(early.ok, qPrintable(early.error));
        RecordingFlow::instance().beginRecording(kRegion, QStringLiteral("gif"), false, 0);
        QVERIFY(RecordingService::instance().isRecording());
        QVERIFY(test::timerOfLengthFired(1000));  // the earlier one's limit has come and gone
        QVERIFY(RecordingService::instance().isRecording());
        const Stopped user = stopHook(10000);
        QVERIFY2(user.ok, qPrintable(user.error));
    }

private:
    test::TrayHost m_host{"tst_recordinghooks"};
    QString m_gifski;
};

TESSARY_TEST_MAIN_NOAPP(TestRecordingHooks)
#include "tst_recordinghooks.moc"
