// The recording flow on the X server: a region recorded to the finished GIF
// with its clipboard entry, history row (read back by sqlite3) and delays
// (read back by gifsicle); the trim hand-off with the real gifski; refusals
// while a recording finishes, waits for its trim or exports; the after
// actions and the trim dialog's copy; the duration limit of an AI client's
// recording; the screen, window and region scopes, with real windows.
#include "core/application.h"
#include "core/configmanager.h"
#include "history/storageservice.h"
#include "platform/winquery.h"
#include "recording/desktopopen.h"
#include "recording/recordingflow.h"
#include "recording/recordingindicator.h"
#include "recording/recordingservice.h"
#include "tests/recording/gifpeers.h"
#include "tests/recording/recordingtest.h"
#include "tests/support/apphost.h"
#include "tests/support/testenv.h"
#include "tests/support/timerorder.h"
#include "tests/support/windowwait.h"

#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QRegularExpression>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>

#include <memory>

using namespace tessary;

namespace {

bool toastSays(const QString& fragment)
{
    for (const QString& t : test::toastTexts())
        if (t.contains(fragment))
            return true;
    return false;
}

class Painted : public QWidget {
public:
    explicit Painted(const QColor& c) : m_colour(c) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), m_colour);
    }

private:
    QColor m_colour;
};

struct Row {
    QString category;
    int durationMs = -1;
    int fps = -1;
    QString path;
};

// The history rows as sqlite3 reads them, newest first.
QList<Row> sqliteRows()
{
    QByteArray out;
    const QString db = StorageService::instance().dbPath();
    if (test::runProgram(QStringLiteral("sqlite3"),
                         {QStringLiteral("-separator"), QStringLiteral("|"), db,
                          QStringLiteral("SELECT category, duration_ms, fps, path FROM shots ORDER BY id DESC")},
                         &out) != 0)
        return {};
    QList<Row> rows;
    for (const QByteArray& line : out.split('\n')) {
        const QList<QByteArray> f = line.split('|');
        if (f.size() < 4)
            continue;
        rows.append({QString::fromUtf8(f[0]), f[1].toInt(), f[2].toInt(), QString::fromUtf8(f[3])});
    }
    return rows;
}

QList<QUrl> clipboardUrls()
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data ? data->urls() : QList<QUrl>{};
}

}  // namespace

class TestRecordingFlow : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        m_appHost.start(QStringLiteral("zh_CN"));
        test::rec::originalPath();
        const QString tmp = test::testHome() + QStringLiteral("/tmp");
        QDir().mkpath(tmp);
        qputenv("TMPDIR", tmp.toLocal8Bit());
        StorageService::instance().initialize();
        QVERIFY(StorageService::instance().isReady());
        m_context = new QObject(this);
        RecordingFlow::Hooks hooks;
        hooks.context = m_context;
        hooks.setTrayRecording = [this](bool on) { m_tray.append(on); };
        hooks.requestRegionPick = [this] { ++m_regionPicks; };
        hooks.menuStyleSheet = [] { return QStringLiteral("QMenu{background:#123456;}"); };
        RecordingFlow::instance().install(std::move(hooks));
        recording::setDesktopOpener([this](const QUrl& url) {
            m_opened.append(url);
            return true;
        });
    }

    void init()
    {
        test::rec::useGifskiFolder(QString());
        ConfigManager& c = ConfigManager::instance();
        c.setRecordingAfterAction(QStringLiteral("copy"));
        c.setRecordingOpenTrim(true);
        c.setRecordingFps(10);
        c.setRecordingScope(QStringLiteral("region"));
        m_tray.clear();
        m_opened.clear();
        m_regionPicks = 0;
        RecordingFlow::instance().setTrimRunner({});
        QGuiApplication::clipboard()->clear();
    }

    void cleanup()
    {
        RecordingService& s = RecordingService::instance();
        if (s.isRecording())
            s.stop();
        QVERIFY(QTest::qWaitFor([&s] { return !s.isBusy(); }, test::scaledMs(15000)));
        RecordingFlow::instance().setTrimRunner({});
        test::hideToasts();
    }

    void cleanupTestCase()
    {
        recording::setDesktopOpener({});
        m_appHost.stop();
    }

    void pureRules_data()
    {
        QTest::addColumn<int>("w");
        QTest::addColumn<int>("h");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("39 x 200") << 39 << 200 << false;
        QTest::newRow("200 x 39") << 200 << 39 << false;
        QTest::newRow("39 x 39") << 39 << 39 << false;
        QTest::newRow("40 x 40") << 40 << 40 << true;
        QTest::newRow("1920 x 1080") << 1920 << 1080 << true;
    }
    void pureRules()
    {
        QFETCH(int, w);
        QFETCH(int, h);
        QTEST(RecordingFlow::windowSizeAllowed(QRect(100, 100, w, h)), "allowed");
    }

    void menuText()
    {
        const QString t61 = QString(60, QLatin1Char('a')) + QLatin1Char('b');
        QCOMPARE(RecordingFlow::windowMenuText(t61), QString(60, QLatin1Char('a')));
        QCOMPARE(RecordingFlow::windowMenuText(QStringLiteral("xterm")), QStringLiteral("xterm"));
    }

    void trimProgressSeries()
    {
        // Reports 10, 30, 40, 60, 80, 100 toast 30, 60 and 80; 0 starts a new series.
        int last = -1;
        QList<int> shown;
        for (int p : {10, 30, 40, 60, 80, 100, 0, 26}) {
            if (p == 0) {
                last = -1;
                continue;
            }
            if (RecordingFlow::trimProgressToasts(p, last)) {
                last = p;
                shown << p;
            }
        }
        QCOMPARE(shown, QList<int>({30, 60, 80, 26}));
    }

    // Without gifski: the built-in encoder writes the GIF as it goes.
    void regionToFinishedGif()
    {
        RecordingFlow& flow = RecordingFlow::instance();
        RecordingService& service = RecordingService::instance();
        QSignalSpy finished(&service, &RecordingService::recordingFinished);
        const QRect region(300, 200, 320, 240);
        const int generation = flow.generation();
        flow.beginRecording(region, QString(), false, 0);
        QVERIFY(service.isRecording());
        QCOMPARE(flow.generation(), generation + 1);
        QCOMPARE(m_tray, QList<bool>({true}));
        QVERIFY(flow.indicator() && flow.indicator()->isVisible());
        QVERIFY(!flow.indicator()->geometry().intersects(region));
        QVERIFY(!flow.indicator()->levelBar()->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(service.frameCount() >= 8, test::scaledMs(60000));
        Q_EMIT flow.indicator()->stopRequested();
        QVERIFY(finished.wait(10000));
        QVERIFY(!flow.indicator()->isVisible());
        QCOMPARE(m_tray, QList<bool>({true, false}));

        const QString path = finished.at(0).at(0).toString();
        const QFileInfo info(path);
        QVERIFY(info.exists());
        QCOMPARE(info.absolutePath(), QDir(ConfigManager::instance().saveDirFor(ConfigManager::Recording)).absolutePath());
        QVERIFY(info.absolutePath().endsWith(QLatin1String("Recordings")));
        QVERIFY(QRegularExpression(QStringLiteral("^Tessary_\\d{8}_\\d{6}\\.gif$")).match(info.fileName()).hasMatch());
        QCOMPARE(finished.at(0).at(1).toLongLong(), info.size());

        QCOMPARE(clipboardUrls(), QList<QUrl>({QUrl::fromLocalFile(path)}));
        QTRY_VERIFY(toastSays(QStringLiteral("已复制到剪贴板 · 点击打开位置")));

        const QList<Row> rows = sqliteRows();
        QVERIFY(!rows.isEmpty());
        QCOMPARE(rows.first().category, QStringLiteral("recording"));
        QCOMPARE(rows.first().path, path);
        QCOMPARE(rows.first().durationMs, service.lastDurationMs());
        QCOMPARE(rows.first().fps, service.lastFps());
        QVERIFY(flow.lastShotId() > 0);
        const test::gif::Info gif = test::gif::gifsicleInfo(path);
        QVERIFY2(gif.ok, qPrintable(gif.text));
        QVERIFY(gif.frames >= 8);
        int sum = 0;
        for (int d : gif.delaysCs)
            sum += d;
        // The row's duration is frames over the rate; the delays are the
        // frames' own times, which a loaded machine may stretch. The rate is
        // a whole number: rounding it moves the duration by up to
        // duration / (2 * rate - 1), much at the few frames a second of a
        // machine that slow, nothing at a usual rate.
        const int durationMs = service.lastDurationMs();
        QCOMPARE(durationMs, int(qint64(gif.frames) * 1000 / service.lastFps()));
        const int rounding = durationMs / (2 * service.lastFps() - 1);
        QVERIFY2(std::abs(sum * 10 - durationMs) <= 150 + gif.frames * 60 + rounding,
                 qPrintable(QStringLiteral("%1 cs vs %2 ms").arg(sum).arg(durationMs)));
    }

    void afterActions_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("trimCopy");
        QTest::addColumn<bool>("clipboard");
        QTest::addColumn<QString>("opens");  // "folder", "file" or ""
        QTest::addColumn<QString>("toast");
        QTest::newRow("copy") << "copy" << false << true << "" << "已复制到剪贴板 · 点击打开位置";
        QTest::newRow("copy, copied in the dialog") << "copy" << true << true << "" << "已存到本地 · 点击打开位置";
        QTest::newRow("none") << "none" << false << false << "" << "";
        QTest::newRow("none, copied in the dialog") << "none" << true << true << "" << "";
        QTest::newRow("folder") << "folder" << false << false << "folder" << "";
        QTest::newRow("open, copied in the dialog") << "open" << true << true << "file" << "";
    }
    // With the real gifski: the trim step decides, the after action follows.
    void afterActions()
    {
        QFETCH(QString, action);
        QFETCH(bool, trimCopy);
        QFETCH(QString, opens);
        QFETCH(QString, toast);
        test::rec::useGifskiFolder(test::rec::realGifskiFolder());
        ConfigManager::instance().setRecordingAfterAction(action);
        RecordingFlow& flow = RecordingFlow::instance();
        RecordingService& service = RecordingService::instance();
        int trims = 0;
        flow.setTrimRunner([&](const QString&, int n, int) {
            ++trims;
            return RecordingFlow::TrimChoice{{{0, n - 1}}, trimCopy};
        });
        QSignalSpy finished(&service, &RecordingService::recordingFinished);
        flow.beginRecording(QRect(100, 100, 200, 120), QStringLiteral("gif"), false, 0);
        QVERIFY(service.usesGifski());
        QTRY_VERIFY_WITH_TIMEOUT(service.frameCount() >= 4, 5000);
        service.stop();
        QVERIFY(finished.wait(test::scaledMs(20000)));
        QCOMPARE(trims, 1);
        const QString path = finished.at(0).at(0).toString();
        QTEST(clipboardUrls() == QList<QUrl>({QUrl::fromLocalFile(path)}), "clipboard");
        if (opens == QLatin1String("folder"))
            QCOMPARE(m_opened, QList<QUrl>({QUrl::fromLocalFile(QFileInfo(path).absolutePath())}));
        else if (opens == QLatin1String("file"))
            QCOMPARE(m_opened, QList<QUrl>({QUrl::fromLocalFile(path)}));
        else
            QVERIFY(m_opened.isEmpty());
        if (!toast.isEmpty())
            QTRY_VERIFY(toastSays(toast));
        else
            QVERIFY(!toastSays(QStringLiteral("点击打开位置")));
        QVERIFY(!flow.copyRequested());
        QCOMPARE(sqliteRows().value(0).path, path);
        QCOMPARE(sqliteRows().value(0).category, QStringLiteral("recording"));
    }

    // The trim dialog waits: the tray, the hotkey and the region pick are all
    // refused, and the waiting frames export as the dialog says.
    void refusedWhileTheTrimWaits()
    {
        test::rec::useGifskiFolder(test::rec::realGifskiFolder());
        RecordingFlow& flow = RecordingFlow::instance();
        RecordingService& service = RecordingService::instance();
        int frames = 0;
        int rate = 0;
        int generationInTrim = -1;
        bool refusedInTrim = false;
        QList<bool> trayInTrim;
        flow.setTrimRunner([&](const QString& dir, int n, int fps) -> RecordingFlow::TrimChoice {
            trayInTrim = m_tray;
            frames = n;
            rate = fps;
            const bool waiting = service.isBusy() && !service.isRecording() && flow.trimDialogOpen();
            generationInTrim = flow.generation();
            flow.requestRecording(QStringLiteral("screen"));
            flow.requestRecording();
            flow.beginRecording(QRect(0, 0, 300, 300), QString(), false, 0);
            refusedInTrim = waiting && !service.isRecording() && flow.generation() == generationInTrim && m_regionPicks == 0
                            && toastSays(RecordingFlow::alreadyRecordingText());
            // The frames are still all there.
            refusedInTrim = refusedInTrim
                            && QDir(dir).entryList({QStringLiteral("frame_*.png")}, QDir::Files).size() == n;
            return RecordingFlow::TrimChoice{{{1, 2}, {n - 2, n - 1}}, false};
        });
        // Every frame different, so gifski merges none of them.
        auto grabber = std::make_shared<test::rec::CountingGrabber>();
        service.setFrameGrabber([grabber](const QPoint& p) { return (*grabber)(p); });
        QSignalSpy finished(&service, &RecordingService::recordingFinished);
        flow.beginRecording(QRect(50, 50, 160, 100), QString(), false, 0);
        QTRY_VERIFY_WITH_TIMEOUT(service.frameCount() >= 8, test::scaledMs(60000));
        service.stop();
        service.setFrameGrabber({});
        // Stopped, not yet handed off: refused too.
        QVERIFY(service.isBusy());
        flow.requestRecording(QStringLiteral("screen"));
        QVERIFY(!service.isRecording());
        QVERIFY(finished.wait(test::scaledMs(20000)));
        QVERIFY(refusedInTrim);
        // The tray stopped showing a recording once its frames waited.
        QCOMPARE(trayInTrim, QList<bool>({true, false}));
        QVERIFY(frames >= 8);
        const test::gif::Info gif = test::gif::gifsicleInfo(finished.at(0).at(0).toString());
        QVERIFY2(gif.ok, qPrintable(gif.text));
        QCOMPARE(gif.frames, 4);
        int sum = 0;
        for (int d : gif.delaysCs)
            sum += d;
        // The kept frames over the rate the frames really came at (a busy machine
        // grabs fewer than asked), in hundredths; gifski rounds each delay.
        QVERIFY(rate > 0);
        QVERIFY2(qAbs(sum - 4 * 100 / rate) <= 4, qPrintable(QStringLiteral("sum %1 at %2 fps").arg(sum).arg(rate)));
        QVERIFY(!flow.fromMcp());
    }

    void singleFrameSkipsTheDialog()
    {
        test::rec::useGifskiFolder(test::rec::realGifskiFolder());
        RecordingFlow& flow = RecordingFlow::instance();
        RecordingService& service = RecordingService::instance();
        int trims = 0;
        flow.setTrimRunner([&](const QString&, int, int) {
            ++trims;
            return RecordingFlow::TrimChoice{};
        });
        QSignalSpy finished(&service, &RecordingService::recordingFinished);
        QSignalSpy handed(&flow, &RecordingFlow::trimHandedOff);
        flow.beginRecording(QRect(50, 50, 160, 100), QString(), false, 0);
        QTRY_VERIFY_WITH_TIMEOUT(service.frameCount() >= 1, 5000);
        service.stop();
        QVERIFY(finished.wait(test::scaledMs(20000)));
        if (handed.value(0).value(0).toInt() < 2) {
            QCOMPARE(trims, 0);
            QCOMPARE(test::gif::gifsicleInfo(finished.at(0).at(0).toString()).frames, 1);
        }
    }

    void aiClientRecording()
    {
        test::rec::useGifskiFolder(test::rec::realGifskiFolder());
        RecordingFlow& flow = RecordingFlow::instance();
        RecordingService& service = RecordingService::instance();
        // The runner outlives this function: the last recording below is
        // stopped by cleanup(), so it must not point into this frame.
        auto trims = std::make_shared<int>(0);
        flow.setTrimRunner([trims](const QString&, int, int) {
            ++*trims;
            return RecordingFlow::TrimChoice{};
        });
        QSignalSpy finished(&service, &RecordingService::recordingFinished);
        // A limit of 1 s stops it by itself, without the trim dialog.
        flow.beginRecording(QRect(40, 40, 120, 80), QStringLiteral("gif"), true, 1);
        QVERIFY(service.isRecording());
        QVERIFY(flow.fromMcp());
        QVERIFY(finished.wait(test::scaledMs(20000)));
        QCOMPARE(*trims, 0);
        QVERIFY(!flow.fromMcp());
        QCOMPARE(clipboardUrls(), QList<QUrl>({QUrl::fromLocalFile(finished.at(0).at(0).toString())}));

        // A user-stopped AI recording's timer does not stop the next one.
        finished.clear();
        flow.beginRecording(QRect(40, 40, 120, 80), QStringLiteral("gif"), true, 1);
        QTRY_VERIFY(service.frameCount() >= 2);
        service.stop();
        QVERIFY(finished.wait(test::scaledMs(20000)));
        flow.beginRecording(QRect(40, 40, 120, 80), QStringLiteral("gif"), true, 0);
        QVERIFY(test::timerOfLengthFired(1000));  // the stopped one's limit has come and gone
        QVERIFY(service.isRecording());
        service.stop();
        QVERIFY(finished.wait(test::scaledMs(20000)));

        // The limit only applies to an AI client's recording.
        flow.beginRecording(QRect(40, 40, 120, 80), QString(), false, 1);
        QVERIFY(test::timerOfLengthFired(1000));  // a limit it wrongly set would have fired before
        QVERIFY(service.isRecording());
    }

    void mp4IsAGifHere()
    {
        RecordingFlow& flow = RecordingFlow::instance();
        ConfigManager::instance().setRecordingAudio(QStringLiteral("both"));
        flow.beginRecording(QRect(40, 40, 120, 80), QStringLiteral("MP4"), false, 0);
        QVERIFY(RecordingService::instance().isRecording());
        QVERIFY(flow.lastOutputPath().endsWith(QLatin1String(".gif")));
        QVERIFY(!flow.indicator()->levelBar()->isVisible());
        // A second start while recording: refused, nothing changes.
        const int generation = flow.generation();
        flow.beginRecording(QRect(0, 0, 100, 100), QString(), true, 5);
        QCOMPARE(flow.generation(), generation);
        QVERIFY(!flow.fromMcp());
        QTRY_VERIFY(toastSays(RecordingFlow::alreadyRecordingText()));
    }

    void screenAndRegionScopes()
    {
        RecordingFlow& flow = RecordingFlow::instance();
        RecordingService& service = RecordingService::instance();
        // "Screen" is not "screen": it opens the region pick.
        flow.requestRecording(QStringLiteral("Screen"));
        QCOMPARE(m_regionPicks, 1);
        QVERIFY(!service.isRecording());
        flow.requestRecording();
        QCOMPARE(m_regionPicks, 2);

        QCursor::setPos(400, 300);
        flow.requestRecording(QStringLiteral("screen"));
        QVERIFY(service.isRecording());
        QCOMPARE(service.region(), QGuiApplication::primaryScreen()->geometry());
        // The tray and the hotkey do not stop it; they are refused.
        flow.requestRecording();
        QCOMPARE(m_regionPicks, 2);
        QVERIFY(service.isRecording());
    }

    void windowScope()
    {
        RecordingFlow& flow = RecordingFlow::instance();
        RecordingService& service = RecordingService::instance();
        Painted narrow(Qt::red);
        narrow.setWindowTitle(QStringLiteral("narrow-39x200"));
        narrow.setFixedSize(39, 200);
        narrow.move(100, 100);
        Painted small(Qt::green);
        small.setWindowTitle(QStringLiteral("small-40x40 <b>&amp;</b>"));
        small.setFixedSize(40, 40);
        small.move(300, 300);
        narrow.show();
        small.show();
        QVERIFY(test::waitExposed(&narrow));
        QVERIFY(test::waitExposed(&small));
        // The menu lists what the window list has: both, at their sizes.
        const auto listed = [&narrow, &small] {
            int found = 0;
            for (const winquery::WindowInfo& w : winquery::listVisibleWindows()) {
                const bool ours = w.title.startsWith(narrow.windowTitle()) || w.title.startsWith(small.windowTitle());
                found += ours && !w.rect.isEmpty();
            }
            return found == 2;
        };
        QTRY_VERIFY_WITH_TIMEOUT(listed(), test::scaledMs(30000));

        ConfigManager::instance().setRecordingScope(QStringLiteral("window"));
        flow.requestRecording();
        QMenu* menu = flow.windowMenu();
        QVERIFY(menu);
        QCOMPARE(menu->styleSheet(), QStringLiteral("QMenu{background:#123456;}"));
        // The rule counts the window's own pixels: at scale 2 the narrow
        // window is 78 pixels wide and is offered.
        const qreal dpr = narrow.devicePixelRatioF();
        const bool narrowOffered = 39 * dpr >= 40;
        QAction* smallAction = nullptr;
        bool narrowSeen = false;
        for (QAction* a : menu->actions()) {
            if (a->text().startsWith(QLatin1String("narrow")))
                narrowSeen = true;
            if (a->text().startsWith(QLatin1String("small")))
                smallAction = a;
        }
        QCOMPARE(narrowSeen, narrowOffered);
        QVERIFY(smallAction);
        // The window manager's title may carry the program's name after it.
        QVERIFY2(smallAction->text().startsWith(QStringLiteral("small-40x40 <b>&&amp;</b>")),
                 qPrintable(smallAction->text()));
        const QString size = QStringLiteral("%1 × %1").arg(qRound(40 * dpr));
        QVERIFY2(smallAction->toolTip().contains(size), qPrintable(smallAction->toolTip()));
        QVERIFY(smallAction->toolTip().contains(QStringLiteral("&lt;b&gt;")));  // shown as typed
        smallAction->trigger();
        menu->close();
        QVERIFY(!service.isRecording());  // waits for the window to settle
        QTRY_VERIFY(service.isRecording());
        // Handed over in logical units: the window itself at any scale.
        const QRect recorded = service.region();
        QCOMPARE(recorded.size(), QSize(40, 40));
        QCOMPARE(recorded.topLeft(), small.geometry().topLeft());
        if (dpr > 1)
            QCOMPARE(service.encodeSize(), QSize(qRound(40 * dpr), qRound(40 * dpr)));
        service.stop();
        QVERIFY(QTest::qWaitFor([&service] { return !service.isBusy(); }, 10000));

        // A window that goes away within the wait: the toast, no recording.
        flow.requestRecording(QStringLiteral("window"));
        menu = flow.windowMenu();
        QVERIFY(menu);
        for (QAction* a : menu->actions())
            if (a->text().startsWith(QLatin1String("small")))
                a->trigger();
        menu->close();
        small.close();
        QTRY_VERIFY(toastSays(QStringLiteral("可能已经关掉了")));
        QVERIFY(!service.isRecording());
    }

private:
    test::AppHost m_appHost{"tst_recordingflow"};
    QObject* m_context = nullptr;
    QList<bool> m_tray;
    QList<QUrl> m_opened;
    int m_regionPicks = 0;
};

TESSARY_TEST_MAIN_NOAPP(TestRecordingFlow)
#include "tst_recordingflow.moc"
