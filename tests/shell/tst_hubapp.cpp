// The hub in the real program: "--hub" opens it, a second start's "--hub
// PAGE" reaches the same window, a plain start opens it when the program is
// not set to start in the tray, and "--quit" ends the program while the hub
// is open (its close only hides it, which must not hold up the quit).
#include "tests/support/testbounds.h"
#include "tests/support/testenv.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>

#include <cstdio>

using namespace tessary;

namespace {

const QString kExe = QStringLiteral(TESSARY_EXE);

// The visible windows titled "控制中心" (with the program's name after it, as
// the window manager shows it), found by the name's UTF-8 in any locale.
QList<quint64> hubWindows()
{
    QList<quint64> ids;
    for (const test::XWindow& w : test::windowsNamed(QStringLiteral("^控制中心 — Tessary$")))
        ids << w.id;
    return ids;
}

// The first hub takes seconds to build on a busy machine; a minute is the
// bound, not the expectation.
bool waitForHubWindows(int count, int ms = 60000)
{
    QElapsedTimer t;
    t.start();
    ms = test::scaledMs(ms);
    while (t.elapsed() < ms) {
        if (hubWindows().size() == count)
            return true;
        QTest::qWait(100);
    }
    return hubWindows().size() == count;
}

void writeConfig(const QString& text)
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                           QStringLiteral("/Morvane/Tessary");
    QDir().mkpath(folder);
    QFile f(folder + QStringLiteral("/config.ini"));
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text.toUtf8());
}

class Instance {
public:
    explicit Instance(const QStringList& args)
    {
        // Its log comes on standard error: kept to wait on, and passed on.
        m_p.setProcessChannelMode(QProcess::ForwardedOutputChannel);
        QObject::connect(&m_p, &QProcess::readyReadStandardError, &m_p, [this] {
            const QByteArray chunk = m_p.readAllStandardError();
            m_log += chunk;
            fputs(chunk.constData(), stderr);
        });
        m_p.start(kExe, args);
    }
    // The program has brought its tray up and is about to run its event loop.
    bool waitUntilReady()
    {
        return waitForLog("Tessary ready", 120000);
    }
    bool waitForLog(const QByteArray& line, int ms)
    {
        return QTest::qWaitFor([&] { return m_log.contains(line); }, test::scaledMs(ms));
    }
    ~Instance()
    {
        if (m_p.state() != QProcess::NotRunning) {
            m_p.kill();
            m_p.waitForFinished(3000);
        }
    }
    QProcess& process() { return m_p; }

private:
    QProcess m_p;
    QByteArray m_log;
};

}  // namespace

class TestHubApp : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void hubOptionAndSecondStart()
    {
        writeConfig(QStringLiteral("[ui]\ncloseAction=tray\n"));
        Instance first({QStringLiteral("--hub")});
        QVERIFY2(first.waitUntilReady(), "the program did not come up");
        QVERIFY2(waitForHubWindows(1), "--hub opened no hub window");
        const QList<quint64> before = hubWindows();

        // A later start hands "hub:SETTINGS" over and ends; the same window
        // stays (no second one shows in the next second).
        QCOMPARE(test::runProgram(kExe, {QStringLiteral("--hub"), QStringLiteral("SETTINGS")}), 0);
        QTest::qWait(1000);
        QCOMPARE(hubWindows(), before);

        // The hub is open and closes only by hiding: "--quit" still ends the program.
        QCOMPARE(test::runProgram(kExe, {QStringLiteral("--quit")}), 0);
        QVERIFY2(first.waitForLog("收到 quit 命令", 30000), "the program did not take the quit");
        // Its exit (the sanitizers' leak check included) is what may take long.
        QVERIFY2(first.process().waitForFinished(test::scaledMs(30000)),
                 "the program did not end while its hub was open");
        QCOMPARE(first.process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(first.process().exitCode(), 0);
    }

    void plainStart_data()
    {
        QTest::addColumn<QString>("config");
        QTest::addColumn<int>("windows");
        QTest::newRow("start in the tray") << "[startup]\nminimizeToTray=true\n" << 0;
        QTest::newRow("start with the hub") << "[startup]\nminimizeToTray=false\n" << 1;
    }
    void plainStart()
    {
        QFETCH(QString, config);
        QFETCH(int, windows);
        writeConfig(config);
        Instance first({});
        QVERIFY2(first.waitUntilReady(), "the program did not come up");
        if (windows > 0) {
            QVERIFY(waitForHubWindows(windows));
        } else {
            // Its start-up mode runs on the first turn of its event loop,
            // just after "ready": no hub shows in the seconds after.
            QTest::qWait(2500);
            QCOMPARE(hubWindows().size(), 0);
        }
        QCOMPARE(test::runProgram(kExe, {QStringLiteral("--quit")}), 0);
        QVERIFY(first.process().waitForFinished(test::scaledMs(30000)));
        QCOMPARE(first.process().exitCode(), 0);
    }
};

TESSARY_TEST_MAIN(TestHubApp)
#include "tst_hubapp.moc"
