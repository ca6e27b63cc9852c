// The background desktop service: the platform's answers, and the worker path
// driven by a scripted back end (windows, captures, recorded input, rising
// launch ids).

#include "platform/hiddendesktopservice.h"
#include "platform/sandboxpanel.h"
#include "platform/vdesk.h"
#include "tests/support/testenv.h"
#include "tests/support/windowwait.h"

#include <QMutex>
#include <QPointer>
#include <QPushButton>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace tessary;

namespace {

const QString kNotStarted = QStringLiteral("后台模式未启动(先调 background_start)");

// Answers from fixed data and records what it is asked to do, so a test can compare the exact
// calls that reached the desk. vdesk is handed a raw pointer to it; the test class keeps ownership
// and has to stop the service before freeing it.
class FakeDesk : public vdesk::Backend {
public:
    // Guards input and jobThreads, which note() appends to from the worker thread. The tests read
    // both without it, after the Sync call that caused the entry has returned.
    QMutex lock;
    QList<vdesk::DeskWindow> windows{{0x10, "Notes", QRect(0, 0, 640, 480), 77},
                                     {0x20, "Calc", QRect(10, 10, 200, 300), 78}};
    QHash<quint64, quint64> parents{{0x11, 0x10}};  // 0x11 lies inside 0x10
    QStringList input;                                // posted input, in order
    QList<quint64> terminated;
    QList<QThread*> jobThreads;
    // Rises on successful launches alone: notepad.exe gets 1000, missing.exe gets 0 and uses up no
    // id, calc.exe gets 1001.
    quint64 nextPid = 1000;
    int created = 0;
    int destroyed = 0;
    bool bound = false;
    bool restored = false;
    bool failCreate = false;

    // Called inside the back end's own methods, so currentThread() is the thread the service chose
    // for the job. windowOps compares it with workerThread().
    void note(const QString& what)
    {
        QMutexLocker g(&lock);
        input << what;
        jobThreads << QThread::currentThread();
    }

    bool isSupported() override { return true; }
    void* create(const QString&, QString* error) override
    {
        if (failCreate) {
            *error = "no desk";
            return nullptr;
        }
        ++created;
        // A non-null pointer is enough as the handle. The methods that take the handle ignore it
        // and destroy() just counts, so the fake is not freed through its own handle.
        return this;
    }
    void destroy(void*) override { ++destroyed; }
    bool bindCurrentThread(void*, void** previous, QString*) override
    {
        *previous = reinterpret_cast<void*>(0x5);
        bound = true;
        return true;
    }
    void restoreCurrentThread(void* previous) override { restored = previous == reinterpret_cast<void*>(0x5); }
    // The note is taken before the target is looked at, so a failed launch is recorded too.
    // left(10) keeps the "TessaryBg_" prefix of the desk name and drops the rest.
    quint64 launchIn(const QString& desk, const QString& target, const QList<QString>&, QString* error) override
    {
        note("launch " + target + " in " + desk.left(10));
        if (target == "missing.exe") {
            *error = "not found";
            return 0;
        }
        return nextPid++;
    }
    QList<vdesk::DeskWindow> topLevelWindows(void*) override { return windows; }
    QImage captureWindow(quint64 hwnd, QString*) override
    {
        note(QStringLiteral("capture %1").arg(hwnd, 0, 16));
        QImage img(64, 32, QImage::Format_ARGB32);
        img.fill(Qt::red);
        return img;
    }
    // Builds the text windowOps_data expects: handle in hex, point, button number, then " x2" for
    // a double click. (0x10, 5, 6, Right, true) gives "click 10 5,6 b1 x2", Right being 1.
    bool postClick(quint64 hwnd, int x, int y, vdesk::MouseButton b, bool dbl, QString*) override
    {
        note(QStringLiteral("click %1 %2,%3 b%4%5").arg(hwnd, 0, 16).arg(x).arg(y).arg(int(b)).arg(dbl ? " x2" : ""));
        return true;
    }
    bool postScroll(quint64 hwnd, int x, int y, int steps, bool h, QString*) override
    {
        note(QStringLiteral("scroll %1 %2,%3 %4%5").arg(hwnd, 0, 16).arg(x).arg(y).arg(steps).arg(h ? " h" : ""));
        return true;
    }
    // A window counts as lying inside itself. For a handle with no entry parents.value() gives 0,
    // which equals neither 0x10 nor 0x20, so 0x99 is refused; 0x11 maps to 0x10 and passes. One
    // level of nesting is looked at.
    bool isDescendantOf(quint64 hwnd, quint64 ancestor) override
    {
        return hwnd == ancestor || parents.value(hwnd) == ancestor;
    }
    bool postKey(quint64 hwnd, const QString& key, bool ctrl, bool, bool, int repeat, QString*) override
    {
        note(QStringLiteral("key %1 %2%3 x%4").arg(hwnd, 0, 16).arg(ctrl ? "ctrl+" : "", key).arg(repeat));
        return true;
    }
    bool postText(quint64 hwnd, const QString& text, QString*) override
    {
        note(QStringLiteral("text %1 %2").arg(hwnd, 0, 16).arg(text));
        return true;
    }
    void terminateProcessTree(quint64 pid) override { terminated << pid; }
};

}  // namespace

class TestHiddenDesktop : public QObject {
    Q_OBJECT

    HiddenDesktopService& svc() { return HiddenDesktopService::instance(); }
    std::unique_ptr<FakeDesk> m_fake;

private Q_SLOTS:
    // Runs after each test and each data row, failed ones included. stop() calls into the back end
    // to end processes and destroy the desktop, so it comes before the back end is detached, and
    // the fake is freed last, when vdesk no longer points to it.
    void cleanup()
    {
        svc().stop();
        vdesk::setBackend(nullptr);
        m_fake.reset();
    }

    // The platform's own back end: nothing runs, every call says so.
    void unsupported()
    {
        QSignalSpy running(&svc(), &HiddenDesktopService::runningChanged);
        QVERIFY(!svc().isSupported());
        QString error;
        QVERIFY(!svc().start(&error));
        QCOMPARE(error, QStringLiteral("后台模式仅 Windows 支持"));
        QVERIFY(!svc().isRunning());
        QVERIFY(!svc().workerThread());
        svc().stop();
        QCOMPARE(running.count(), 0);
    }

    void syncWhileStopped_data()
    {
        QTest::addColumn<QString>("op");
        for (const char* op : {"capture", "click", "key", "text", "scroll", "elements", "invoke", "setValue", "launch"})
            QTest::newRow(op) << QString(op);
    }
    // The calls fail in different shapes: a null image, false, an empty list or id 0. Each branch
    // turns its own shape into failed, so one check of the flag and of the error text serves them
    // all.
    void syncWhileStopped()
    {
        QFETCH(QString, op);
        QString error;
        bool failed = false;
        if (op == "capture")
            failed = svc().captureWindowSync(1, &error).isNull();
        else if (op == "click")
            failed = !svc().clickPointSync(1, 1, 1, vdesk::MouseButton::Left, false, &error);
        else if (op == "key")
            failed = !svc().pressKeySync(1, "a", false, false, false, 1, &error);
        else if (op == "text")
            failed = !svc().typeTextSync(1, "hi", &error);
        else if (op == "scroll")
            failed = !svc().scrollPointSync(1, 1, 1, 2, false, &error);
        else if (op == "elements")
            failed = svc().listElementsSync(1, 10, &error).isEmpty();
        else if (op == "invoke")
            failed = !svc().invokeElementSync("e1", nullptr, &error);
        else if (op == "setValue")
            failed = !svc().setElementValueSync("e1", "v", &error);
        else if (op == "launch")
            failed = svc().launchAppSync("notepad.exe", {}, &error) == 0;
        QVERIFY(failed);
        QCOMPARE(error, kNotStarted);
        QVERIFY(svc().listWindowsSync().isEmpty());
    }

    // A callback adds 1 when it gets the empty answer and the right text, and 0 otherwise. They
    // capture calls by reference, which suits callbacks that run before this function goes on.
    void asyncWhileStopped()
    {
        int calls = 0;
        svc().listWindows([&](const QList<vdesk::DeskWindow>& w) { calls += w.isEmpty(); });
        svc().captureWindow(1, [&](const QImage& img, const QString& e) {
            calls += img.isNull() && e == QStringLiteral("后台模式未启动(先调 start)");
        });
        svc().launchApp("x", {}, [&](quint64 pid, const QString& e) {
            calls += pid == 0 && e == QStringLiteral("后台模式未启动(先调 start)");
        });
        QCOMPARE(calls, 3);  // at once, not later
    }

    // One full cycle, with runningChanged counted on the way: 1 after the first start, still 1
    // after the second, 2 after stop and still 2 after the second stop.
    void startStopWithFake()
    {
        m_fake = std::make_unique<FakeDesk>();
        vdesk::setBackend(m_fake.get());
        QSignalSpy running(&svc(), &HiddenDesktopService::runningChanged);
        QVERIFY(svc().start());
        QVERIFY(svc().isRunning());
        QVERIFY(svc().desktopName().startsWith("TessaryBg_"));
        QCOMPARE(svc().workerThread()->objectName(), QStringLiteral("HiddenDesktopWorker"));
        const QString name = svc().desktopName();
        const QDateTime at = svc().startedAt();
        QVERIFY(svc().start());  // running: kept as is
        QCOMPARE(svc().desktopName(), name);
        QCOMPARE(svc().startedAt(), at);
        QCOMPARE(running.count(), 1);

        QCOMPARE(svc().listWindowsSync().size(), 2);
        QTRY_VERIFY(m_fake->bound);
        QCOMPARE(svc().launchAppSync("notepad.exe", {}), quint64(1000));
        QCOMPARE(svc().launchAppSync("missing.exe", {}), quint64(0));
        QCOMPARE(svc().launchAppSync("calc.exe", {}), quint64(1001));
        // The failed launch of missing.exe must not leave its 0 here; the ids that stop() ends are
        // compared with the same list below.
        QCOMPARE(svc().launchedForTesting(), (QList<quint64>{1000, 1001}));

        svc().stop();
        QVERIFY(!svc().isRunning());
        QVERIFY(!svc().startedAt().isValid());
        QCOMPARE(m_fake->terminated, (QList<quint64>{1000, 1001}));
        QCOMPARE(m_fake->destroyed, 1);
        QVERIFY(m_fake->restored);
        QCOMPARE(running.count(), 2);
        QCOMPARE(running.last().first().toBool(), false);
        svc().stop();
        QCOMPARE(running.count(), 2);
    }

    void createFails()
    {
        m_fake = std::make_unique<FakeDesk>();
        m_fake->failCreate = true;
        vdesk::setBackend(m_fake.get());
        QString error;
        QVERIFY(!svc().start(&error));
        QCOMPARE(error, QStringLiteral("创建隐藏桌面失败: no desk"));
        QVERIFY(!svc().workerThread());
    }

    // Window operations run on the worker and only on this desktop's windows
    // (a child of one of them counts).
    void windowOps_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<quint64>("hwnd");
        QTest::addColumn<QString>("posted");
        QTest::newRow("click") << "click" << quint64(0x10) << "click 10 5,6 b1 x2";
        // 0x11 is not in the window list. It passes because isDescendantOf finds 0x10 as its
        // parent, and the click still goes to 0x11, not to the parent.
        QTest::newRow("click child") << "click" << quint64(0x11) << "click 11 5,6 b1 x2";
        QTest::newRow("key") << "key" << quint64(0x20) << "key 20 ctrl+s x2";
        QTest::newRow("text") << "text" << quint64(0x20) << "text 20 你好";
        QTest::newRow("scroll") << "scroll" << quint64(0x10) << "scroll 10 5,6 -3 h";
        QTest::newRow("capture") << "capture" << quint64(0x20) << "capture 20";
        QTest::newRow("click foreign") << "click" << quint64(0x99) << "";
        QTest::newRow("key foreign") << "key" << quint64(0x99) << "";
        QTest::newRow("text foreign") << "text" << quint64(0x99) << "";
        QTest::newRow("scroll foreign") << "scroll" << quint64(0x99) << "";
        QTest::newRow("capture foreign") << "capture" << quint64(0x99) << "";
        QTest::newRow("capture none") << "capture" << quint64(0) << "";
        QTest::newRow("elements foreign") << "elements" << quint64(0x99) << "";
    }
    void windowOps()
    {
        QFETCH(QString, op);
        QFETCH(quint64, hwnd);
        QFETCH(QString, posted);
        m_fake = std::make_unique<FakeDesk>();
        vdesk::setBackend(m_fake.get());
        QVERIFY(svc().start());
        QString error;
        bool ok = false;
        // The arguments match the posted column: Right is b1, true is the double click, key "s"
        // with Ctrl and repeat 2 gives "ctrl+s x2", and a capture is told by the fake's 64 by 32
        // size.
        if (op == "click")
            ok = svc().clickPointSync(hwnd, 5, 6, vdesk::MouseButton::Right, true, &error);
        else if (op == "key")
            ok = svc().pressKeySync(hwnd, "s", true, false, false, 2, &error);
        else if (op == "text")
            ok = svc().typeTextSync(hwnd, "你好", &error);
        else if (op == "scroll")
            ok = svc().scrollPointSync(hwnd, 5, 6, -3, true, &error);
        else if (op == "capture")
            ok = svc().captureWindowSync(hwnd, &error).size() == QSize(64, 32);
        else if (op == "elements")
            ok = !svc().listElementsSync(hwnd, 10, &error).isEmpty();
        if (posted.isEmpty()) {
            QVERIFY(!ok);
            QCOMPARE(error, HiddenDesktopService::kNotOnThisDeskText);
            // Nothing recorded means that the refusal came before the back end was asked to act,
            // not after.
            QVERIFY(m_fake->input.isEmpty());
        } else {
            QVERIFY2(ok, qPrintable(error));
            QVERIFY(error.isEmpty());
            QCOMPARE(m_fake->input, QStringList{posted});
            QCOMPARE(m_fake->jobThreads.first(), svc().workerThread());
        }
    }

    // An element id is resolved to its window before anything is done; this
    // platform resolves none, so both are refused, on the desktop or not.
    void elementOpsRefusedUnresolved()
    {
        m_fake = std::make_unique<FakeDesk>();
        vdesk::setBackend(m_fake.get());
        QVERIFY(svc().start());
        // The sentinel shows that a refused call leaves the caller's action as it was.
        QString error, action = "untouched";
        QVERIFY(!svc().invokeElementSync("el-1", &action, &error));
        QCOMPARE(error, HiddenDesktopService::kNotOnThisDeskText);
        QCOMPARE(action, QStringLiteral("untouched"));
        error.clear();
        QVERIFY(!svc().setElementValueSync("el-1", "x", &error));
        QCOMPARE(error, HiddenDesktopService::kNotOnThisDeskText);
    }

    // A blocking call made on the worker would wait for a job that the worker itself has to run.
    // The service must notice this and refuse with kWorkerThreadText instead of hanging.
    void syncFromWorkerRefused()
    {
        m_fake = std::make_unique<FakeDesk>();
        vdesk::setBackend(m_fake.get());
        QVERIFY(svc().start());
        QString error;
        bool ok = true;
        QSemaphore done;
        svc().postToWorker([&] {
            ok = svc().clickPointSync(0x10, 1, 1, vdesk::MouseButton::Left, false, &error);
            done.release();
        });
        // release() comes after ok and error are written, so once the acquire succeeds both can be
        // read here. The 5 s limit turns a hang into a failure.
        QVERIFY(done.tryAcquire(1, 5000));
        QVERIFY(!ok);
        QCOMPARE(error, HiddenDesktopService::kWorkerThreadText);
    }

    void asyncRunning()
    {
        m_fake = std::make_unique<FakeDesk>();
        vdesk::setBackend(m_fake.get());
        QVERIFY(svc().start());
        QList<vdesk::DeskWindow> windows;
        QImage image;
        quint64 pid = 0;
        QThread* callbackThread = nullptr;
        svc().listWindows([&](const QList<vdesk::DeskWindow>& w) { windows = w; });
        svc().captureWindow(0x99, [&](const QImage& img, const QString&) { image = img; });  // no desk test
        svc().launchApp("paint.exe", {}, [&](quint64 p, const QString&) {
            pid = p;
            callbackThread = QThread::currentThread();
        });
        // The launch is asked last and is the one waited for; the checks on windows and image
        // right after it rely on the answers coming in the order asked.
        QTRY_COMPARE(pid, quint64(1000));
        QCOMPARE(windows.size(), 2);
        QVERIFY(!image.isNull());
        QCOMPARE(callbackThread, QThread::currentThread());
        QCOMPARE(svc().launchedForTesting(), QList<quint64>{1000});
    }

    // A worker stuck in a job past the wait is not deleted under itself: stop
    // reports the mode stopped, and the leftovers are freed once it finishes.
    void stopKeepsStuckWorker()
    {
        m_fake = std::make_unique<FakeDesk>();
        vdesk::setBackend(m_fake.get());
        QVERIFY(svc().start());
        // Short wait, so that the test need not sit through the full one. It is put back to 3000
        // right after stop(), because the service outlives this test.
        svc().setStopWaitForTesting(100);
        QSemaphore entered, leave;
        svc().postToWorker([&] {
            entered.release();
            leave.acquire();
        });
        QVERIFY(entered.tryAcquire(1, 5000));
        QPointer<QThread> thread = svc().workerThread();
        QSignalSpy running(&svc(), &HiddenDesktopService::runningChanged);
        // The text says 3s even with the wait set to 100 ms. QTest fails the test if this exact
        // warning does not come.
        QTest::ignoreMessage(QtWarningMsg, "HiddenDesktop · worker 线程 3s 未退出");
        svc().stop();
        svc().setStopWaitForTesting(3000);
        QCOMPARE(running.count(), 1);
        QVERIFY(!svc().isRunning());
        QVERIFY(thread && thread->isRunning());  // still there, not deleted
        QCOMPARE(m_fake->destroyed, 0);
        QString error;
        QVERIFY(!svc().clickPointSync(0x10, 1, 1, vdesk::MouseButton::Left, false, &error));
        // The old thread still runs, yet the call is refused as stopped: running is judged by the
        // service's state, not by the thread.
        QCOMPARE(error, kNotStarted);

        leave.release();
        // With the job released the thread ends, and the polling turns the event loop that lets
        // the cleanup happen. The desktop must be destroyed by the time the thread object is gone,
        // since the next check does not poll.
        QTRY_VERIFY(!thread);
        QCOMPARE(m_fake->destroyed, 1);
        QVERIFY(svc().start());  // a fresh desktop afterwards
        QCOMPARE(m_fake->created, 2);
    }

    // Below one hour the form is mm:ss, from one hour on h:mm:ss with the hours unpadded: 3725 = 1
    // * 3600 + 2 * 60 + 5 gives "1:02:05". Hours do not roll over into days, so 100 hours stay
    // "100:00:00". A start in the future gives the placeholder.
    void uptime_data()
    {
        QTest::addColumn<qint64>("secs");
        QTest::addColumn<QString>("text");
        QTest::newRow("7 s") << qint64(7) << "00:07";
        QTest::newRow("59:59") << qint64(59 * 60 + 59) << "59:59";
        QTest::newRow("3725 s") << qint64(3725) << "1:02:05";
        QTest::newRow("100 h") << qint64(100 * 3600) << "100:00:00";
        QTest::newRow("future") << qint64(-5) << "--:--";
    }
    void uptime()
    {
        QFETCH(qint64, secs);
        const QDateTime now = QDateTime::currentDateTime();
        QTEST(SandboxPanel::formatUptime(now.addSecs(-secs), now), "text");
        QCOMPARE(SandboxPanel::formatUptime(QDateTime(), now), QStringLiteral("--:--"));
    }

    // This build's page: the explanation only, no timer, the summary on
    // every show.
    void unsupportedPage()
    {
        SandboxPanel page;
        QSignalSpy summary(&page, &SandboxPanel::summaryChanged);
        QVERIFY(!SandboxPanel::isSupported());
        QVERIFY(page.findChildren<QPushButton*>().isEmpty());
        page.resize(980, 700);
        // The second round shows that the summary is sent on a repeated show, though its text is
        // the same.
        for (int i = 1; i <= 2; ++i) {
            page.show();
            QVERIFY(test::waitExposed(&page));
            QCOMPARE(summary.count(), i);
            QCOMPARE(summary.last().first().toString(), QStringLiteral("隔离桌面 · 仅 Windows 可用"));
            QVERIFY(!page.previewTimer()->isActive() && !page.uptimeTimer()->isActive());
            page.hide();
        }
        QCOMPARE(page.selectedWindow().hwnd, quint64(0));
        QVERIFY(!page.previewIsLive());
    }
};

TESSARY_TEST_MAIN(TestHiddenDesktop)
#include "tst_hiddendesktop.moc"
