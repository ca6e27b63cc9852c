// The hub in the real program: "--hub" opens it, a second start's "--hub
// PAGE" reaches the same window, a plain start opens it when the program is
// not set to start in the tray, and "--quit" ends the program while the hub
// is open (its close only hides it, which must not hold up the quit).
#include "tests/support/testenv.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>

using namespace tessary;

namespace {

const QString kExe = QStringLiteral(TESSARY_EXE);

// The visible top-level windows titled "控制中心", as X ids.
QStringList hubWindows()
{
    return test::xdotoolSearch({QStringLiteral("--onlyvisible"), QStringLiteral("--name"), QStringLiteral("^控制中心$")});
}

bool waitForHubWindows(int count, int ms = 15000)
{
    QElapsedTimer t;
    t.start();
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
        m_p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_p.start(kExe, args);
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
};

}  // namespace

class TestHubApp : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void hubOptionAndSecondStart()
    {
        writeConfig(QStringLiteral("[ui]\ncloseAction=tray\n"));
        Instance first({QStringLiteral("--hub")});
        QVERIFY2(waitForHubWindows(1), "--hub opened no hub window");
        const QStringList before = hubWindows();

        // A later start hands "hub:SETTINGS" over and ends; the same window stays.
        QCOMPARE(test::runProgram(kExe, {QStringLiteral("--hub"), QStringLiteral("SETTINGS")}), 0);
        QTest::qWait(500);
        QCOMPARE(hubWindows(), before);

        // The hub is open and closes only by hiding: "--quit" still ends the program.
        QCOMPARE(test::runProgram(kExe, {QStringLiteral("--quit")}), 0);
        QVERIFY2(first.process().waitForFinished(10000), "the program did not end while its hub was open");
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
        if (windows > 0) {
            QVERIFY(waitForHubWindows(windows));
        } else {
            QTest::qWait(2500);
            QCOMPARE(hubWindows().size(), 0);
        }
        QCOMPARE(test::runProgram(kExe, {QStringLiteral("--quit")}), 0);
        QVERIFY(first.process().waitForFinished(10000));
        QCOMPARE(first.process().exitCode(), 0);
    }
};

TESSARY_TEST_MAIN(TestHubApp)
#include "tst_hubapp.moc"
