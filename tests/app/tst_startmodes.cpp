// tessary as a user starts it: two real processes and the lock between them,
// "--quit", a killed instance, the headless capture, and a desktop without a
// tray.
#include "tests/app/apptest.h"
#include "tests/support/smalltmpfs.h"
#include "tests/support/testenv.h"
#include "tests/support/windowwait.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QLocalSocket>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <signal.h>

using namespace tessary;
using test::kExe;

namespace {

// A tray instance in the background whose standard error we watch.
class Instance {
public:
    // A non-empty prefix runs the program through it (taskset -c 0 …).
    explicit Instance(const QStringList& args = {}, const QStringList& env = {},
                      const QStringList& prefix = {})
    {
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        for (const QString& kv : env)
            e.insert(kv.section(QLatin1Char('='), 0, 0), kv.section(QLatin1Char('='), 1));
        m_p.setProcessEnvironment(e);
        m_p.setProcessChannelMode(QProcess::SeparateChannels);
        if (prefix.isEmpty())
            m_p.start(kExe, args);
        else
            m_p.start(prefix.first(), prefix.mid(1) + QStringList{kExe} + args);
    }
    ~Instance()
    {
        if (m_p.state() != QProcess::NotRunning) {
            m_p.kill();
            m_p.waitForFinished(3000);
        }
    }
    // Within the suite's bound for what the program does at once (started,
    // handed a request) on a loaded machine; it ends as soon as the line comes.
    bool waitFor(const QString& text) { return waitFor(text, test::eventWaitMs()); }
    bool waitFor(const QString& text, int ms)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            m_err += m_p.readAllStandardError();
            if (QString::fromLocal8Bit(m_err).contains(text))
                return true;
            if (m_p.state() == QProcess::NotRunning)
                break;
            m_p.waitForReadyRead(100);
        }
        m_err += m_p.readAllStandardError();
        return QString::fromLocal8Bit(m_err).contains(text);
    }
    int count(const QString& text)
    {
        m_err += m_p.readAllStandardError();
        return QString::fromLocal8Bit(m_err).count(text);
    }
    QString log() const { return QString::fromLocal8Bit(m_err); }
    QProcess& process() { return m_p; }

private:
    QProcess m_p;
    QByteArray m_err;
};

int run(const QStringList& args, QByteArray* out = nullptr, QByteArray* err = nullptr,
        const QStringList& env = {})
{
    return test::runProgram(kExe, args, out, err, 30000, env);
}

// ImageMagick decides whether two images are the same, pixel for pixel.
bool sameImage(const QString& a, const QString& b, QString* detail)
{
    QByteArray out, err;
    const int rc = test::runProgram(QStringLiteral("compare"),
                                    {QStringLiteral("-metric"), QStringLiteral("AE"), a, b,
                                     QStringLiteral("null:")},
                                    &out, &err);
    *detail = QString::fromLocal8Bit(err).trimmed();
    return rc == 0 && detail->startsWith(QLatin1Char('0'));
}

const QString kOwner = QStringLiteral("Single instance owner · listening");

}  // namespace

namespace {
// Runs a shell snippet against the session's display; its standard output.
QString sh(const QString& script)
{
    QByteArray out;
    test::runProgram(QStringLiteral("sh"), {QStringLiteral("-c"), script}, &out);
    return QString::fromLocal8Bit(out).trimmed();
}
// A question to the X server through xdotool (and xwininfo), asked again
// while it ends on an X error: xdotool's search gives up halfway, listing
// nothing, when a window vanishes under it, as the overlays of these tests do.
QString xquery(const QString& program, const QStringList& args)
{
    QByteArray out;
    for (int attempt = 0; attempt < 5; ++attempt) {
        QByteArray err;
        out.clear();
        test::runProgram(program, args, &out, &err);
        if (!err.contains("X Error"))
            break;
    }
    return QString::fromLocal8Bit(out).trimmed();
}
QString xquery(const QString& script) { return xquery(QStringLiteral("sh"), {QStringLiteral("-c"), script}); }
// The sizes in xdotool's getwindowgeometry lines, as "WxH" per line. One
// xdotool run answers what a shell loop over xwininfo would, at a fraction
// of the processes (these are asked many times a second while a test waits).
QString geometries(const QString& answer)
{
    QStringList sizes;
    for (const QString& line : answer.split(QLatin1Char('\n'))) {
        const QString t = line.trimmed();
        if (t.startsWith(QLatin1String("Geometry:")))
            sizes << t.mid(9).trimmed();
    }
    return sizes.join(QLatin1Char('\n'));
}
// The mapped top-level windows of tessary, as "WxH" per line.
QString tessaryWindows()
{
    return geometries(xquery(QStringLiteral("xdotool"),
                             {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--classname"),
                              QStringLiteral("tessary"), QStringLiteral("getwindowgeometry"), QStringLiteral("%@")}));
}
// The size of the window that has the keyboard focus, as "WxH".
QString focusedSize()
{
    return geometries(xquery(QStringLiteral("xdotool"),
                             {QStringLiteral("getwindowfocus"), QStringLiteral("getwindowgeometry")}));
}
// Escape for the full-screen overlay: pressed once the overlay holds the
// keyboard focus, since a busy window manager hands it over late and a key
// pressed before that goes to another window. False (and no key) when the
// overlay never got the focus.
bool escapeOverlay()
{
    if (!QTest::qWaitFor([] { return focusedSize() == QLatin1String("1920x1080"); }, test::windowWaitMs()))
        return false;
    sh(QStringLiteral("xdotool key Escape"));
    return true;
}
// Why escapeOverlay() failed, for the message.
QString focusText() { return QStringLiteral("the overlay never got the keyboard focus, %1 has it").arg(focusedSize()); }
}  // namespace

class TestStartModes : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void secondStartHandsOverAndQuitEnds();
    void aFifoToEditIsRefusedAndTheTrayAnswers();
    void helpAndUnknownOptionsLeaveTheInstanceAlone();
    void secondStartRightAfterEscapeOpensAgain_data();
    void secondStartRightAfterEscapeOpensAgain();
    void killedInstanceLeavesARecoverableSocket();
    void screenshotEqualsImageMagick();
    void screenshotDefaultNamesNeverCollide();
    void screenshotFailures_data();
    void screenshotFailures();
    void screenshotOnFullDisk_data();
    void screenshotOnFullDisk();
    void noTrayShowsTheBoxAndExitsOne();
    void noDisplayTellsWhy_data();
    void noDisplayTellsWhy();
    void interfaceScaleFromSettings_data();
    void interfaceScaleFromSettings();
    void headlessMcpServerEndsWithItsInput();
    void trayClickCapturesAndMenuQuits();
};

void TestStartModes::secondStartHandsOverAndQuitEnds()
{
    Instance first;
    QVERIFY2(first.waitFor(kOwner), qPrintable(first.log()));

    QByteArray err;
    QCOMPARE(run({}, nullptr, &err), 0);
    QVERIFY(QString::fromLocal8Bit(err).contains(QStringLiteral("Already running · forwarded command: capture-region")));
    // The running instance opens the capture overlay over the whole screen.
    QTRY_VERIFY_WITH_TIMEOUT(tessaryWindows().contains(QStringLiteral("1920x1080")), test::windowWaitMs());
    QVERIFY2(escapeOverlay(), qPrintable(focusText()));
    QTRY_VERIFY_WITH_TIMEOUT(!tessaryWindows().contains(QStringLiteral("1920x1080")), test::windowWaitMs());

    // The same message from a tool nobody here wrote, sent once: a request
    // right after a closed session is never dropped.
    QCOMPARE(test::runProgram(QStringLiteral("sh"),
                              {QStringLiteral("-c"),
                               QStringLiteral("printf 'capture-region\\n' | socat - UNIX-CONNECT:\"$XDG_RUNTIME_DIR/Tessary.SingleInstance.v1\"")}),
             0);
    QTRY_VERIFY_WITH_TIMEOUT(tessaryWindows().contains(QStringLiteral("1920x1080")), test::windowWaitMs());
    QVERIFY2(escapeOverlay(), qPrintable(focusText()));
    QTRY_VERIFY_WITH_TIMEOUT(!tessaryWindows().contains(QStringLiteral("1920x1080")), test::windowWaitMs());

    QCOMPARE(run({QStringLiteral("--quit")}), 0);
    QVERIFY(first.process().waitForFinished(test::eventWaitMs()));
    QCOMPARE(first.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(first.process().exitCode(), 0);
    QCOMPARE(first.count(QStringLiteral("收到 quit 命令")), 1);

    // No instance left: "--quit" still ends with 0.
    QCOMPARE(run({QStringLiteral("--quit")}), 0);
}

// A FIFO named for editing: the second start refuses it itself, says so and
// ends with 2. The same path handed over raw is refused by the running
// instance without its GUI thread waiting in the open (nobody ever writes to
// the FIFO), so the bridge answers and the next hand-off opens at once.
void TestStartModes::aFifoToEditIsRefusedAndTheTrayAnswers()
{
    Instance first;
    QVERIFY2(first.waitFor(kOwner), qPrintable(first.log()));
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("pipe.png"));
    QCOMPARE(test::runProgram(QStringLiteral("mkfifo"), {fifo}), 0);
    const QString picture = dir.filePath(QStringLiteral("after.png"));
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QVERIFY(image.save(picture));

    for (const QStringList& args : {QStringList{QStringLiteral("--edit"), fifo}, QStringList{fifo}}) {
        QByteArray err;
        QCOMPARE(run(args, nullptr, &err), 2);
        const QString said = QString::fromLocal8Bit(err);
        QVERIFY2(said.contains(QStringLiteral("这是命名管道（FIFO），不是普通文件，不会打开")), err.constData());
        QVERIFY2(!said.contains(QStringLiteral("forwarded command")), err.constData());
    }

    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    QLocalSocket handOff;
    handOff.connectToServer(runtime + QStringLiteral("/Tessary.SingleInstance.v1"));
    QVERIFY2(handOff.waitForConnected(test::scaledMs(15000)), qPrintable(handOff.errorString()));
    handOff.write(QStringLiteral("edit:%1\n").arg(fifo).toUtf8());
    QVERIFY(handOff.waitForBytesWritten(test::scaledMs(15000)));
    handOff.disconnectFromServer();

    // The bridge lives on the GUI thread: its answer shows that thread free.
    // It listens a while after the single instance does: a connection tried
    // before would find no server and fail at once.
    QVERIFY2(first.waitFor(QStringLiteral("McpBridge listening")), qPrintable(first.log()));
    QLocalSocket bridge;
    bridge.connectToServer(runtime + QStringLiteral("/Tessary.McpBridge.v1"));
    QVERIFY2(bridge.waitForConnected(test::scaledMs(15000)), qPrintable(bridge.errorString()));
    bridge.write("{\"name\":\"no_such_tool\",\"arguments\":{}}\n");
    QVERIFY(QTest::qWaitFor([&] { return bridge.canReadLine() || (bridge.waitForReadyRead(200) && bridge.canReadLine()); },
                            test::scaledMs(30000)));
    const QByteArray reply = bridge.readLine();
    QVERIFY2(reply.contains("Unknown tool"), reply.constData());
    QVERIFY2(first.waitFor(QStringLiteral("Open · refused ·")), qPrintable(first.log()));
    QVERIFY2(first.log().contains(QStringLiteral("命名管道")), qPrintable(first.log()));

    QByteArray err;
    QCOMPARE(run({QStringLiteral("--edit"), picture}, nullptr, &err), 0);
    QVERIFY2(QString::fromLocal8Bit(err).contains(QStringLiteral("forwarded command")), err.constData());
    QVERIFY2(first.waitFor(QStringLiteral("after.png (64x48)")), qPrintable(first.log()));

    QCOMPARE(run({QStringLiteral("--quit")}), 0);
    QVERIFY(first.process().waitForFinished(test::scaledMs(15000)));
    QCOMPARE(first.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(first.process().exitCode(), 0);
}

// "--help" and a mistyped option end at once, neither handing the running
// instance the capture a bare second start asks for.
void TestStartModes::helpAndUnknownOptionsLeaveTheInstanceAlone()
{
    Instance first;
    QVERIFY2(first.waitFor(kOwner), qPrintable(first.log()));
    const struct {
        QStringList args;
        int code;
        const char* out;
        const char* err;
    } cases[] = {
        {{"--help"}, 0, "Usage: tessary", ""},
        {{"-h"}, 0, "--run-workflow NAME", ""},
        {{"--frobnicate"}, 2, "", "tessary: unknown option '--frobnicate'"},
        {{"--settings", "2", "-x"}, 2, "", "unknown option '-x'"},
    };
    for (const auto& c : cases) {
        QByteArray out, err;
        QCOMPARE(run(c.args, &out, &err), c.code);
        QVERIFY2(out.contains(c.out), out.constData());
        QVERIFY2(err.contains(c.err), err.constData());
        QVERIFY2(!err.contains("forwarded command"), err.constData());
    }
    // The "--quit" is the first request the instance gets.
    QCOMPARE(run({QStringLiteral("--quit")}), 0);
    QVERIFY(first.process().waitForFinished(test::scaledMs(15000)));
    QVERIFY2(!first.log().contains(QStringLiteral("Region capture")), qPrintable(first.log()));
}

void TestStartModes::secondStartRightAfterEscapeOpensAgain_data()
{
    QTest::addColumn<QStringList>("prefix");
    QTest::newRow("all cores") << QStringList();
    // One core makes the overlay's teardown compete with the second start.
    QTest::newRow("one core") << QStringList{QStringLiteral("taskset"), QStringLiteral("-c"), QStringLiteral("0")};
}

// As a user does it: second start, Escape, and at once the next second start,
// twenty times; each start opens its own overlay.
void TestStartModes::secondStartRightAfterEscapeOpensAgain()
{
    QFETCH(QStringList, prefix);
    Instance first({}, {}, prefix);
    QVERIFY2(first.waitFor(kOwner), qPrintable(first.log()));
    const QString spawned = QStringLiteral("Region capture · spawning");
    const QString program = prefix.isEmpty() ? kExe : prefix.first();
    const QStringList args = prefix.isEmpty() ? QStringList() : prefix.mid(1) + QStringList{kExe};
    const auto secondStart = [&] { return test::runProgram(program, args, nullptr, nullptr, 30000); };

    QCOMPARE(secondStart(), 0);
    for (int round = 1; round <= 20; ++round) {
        // A loaded machine maps a full-screen overlay slowly; the count of
        // opened sessions is what tells a dropped request.
        QTRY_VERIFY2_WITH_TIMEOUT(first.count(spawned) == round,
                                  qPrintable(QStringLiteral("round %1: %2 overlays opened")
                                                 .arg(round)
                                                 .arg(first.count(spawned))),
                                  test::eventWaitMs());
        QTRY_VERIFY2_WITH_TIMEOUT(tessaryWindows().contains(QStringLiteral("1920x1080")),
                                  qPrintable(QStringLiteral("round %1: no overlay on screen").arg(round)),
                                  test::scaledMs(60000));
        QVERIFY2(escapeOverlay(), qPrintable(focusText()));
        if (round < 20)
            QCOMPARE(secondStart(), 0);
    }
    QTRY_VERIFY_WITH_TIMEOUT(!tessaryWindows().contains(QStringLiteral("1920x1080")), test::windowWaitMs());
    QTRY_COMPARE_WITH_TIMEOUT(first.count(QStringLiteral("Capture cancelled by user")), 20, test::eventWaitMs());
    QCOMPARE(first.count(spawned), 20);
    QCOMPARE(run({QStringLiteral("--quit")}), 0);
    QVERIFY(first.process().waitForFinished(test::eventWaitMs()));
}

void TestStartModes::killedInstanceLeavesARecoverableSocket()
{
    {
        Instance doomed;
        QVERIFY(doomed.waitFor(kOwner));
        ::kill(pid_t(doomed.process().processId()), SIGKILL);
        QVERIFY(doomed.process().waitForFinished(5000));
    }
    QVERIFY(QFileInfo::exists(qEnvironmentVariable("XDG_RUNTIME_DIR") +
                              QStringLiteral("/Tessary.SingleInstance.v1")));
    Instance next;
    QVERIFY2(next.waitFor(kOwner), qPrintable(next.log()));
    QCOMPARE(run({QStringLiteral("--quit")}), 0);
    QVERIFY(next.process().waitForFinished(test::eventWaitMs()));
}

void TestStartModes::screenshotEqualsImageMagick()
{
    QTemporaryDir dir;
    const QString ours = dir.filePath(QStringLiteral("ours.png"));
    const QString theirs = dir.filePath(QStringLiteral("theirs.png"));
    QByteArray out;
    QCOMPARE(run({QStringLiteral("--screenshot"), QStringLiteral("full"), ours}, &out), 0);
    QCOMPARE(QString::fromLocal8Bit(out), QStringLiteral("OK: ") + ours + QLatin1Char('\n'));
    QCOMPARE(test::runProgram(QStringLiteral("import"),
                              {QStringLiteral("-window"), QStringLiteral("root"), theirs}),
             0);
    QString detail;
    QVERIFY2(sameImage(ours, theirs, &detail), qPrintable(detail));
}

void TestStartModes::screenshotDefaultNamesNeverCollide()
{
    QByteArray out1, out2;
    QCOMPARE(run({QStringLiteral("--screenshot"), QStringLiteral("full")}, &out1), 0);
    QCOMPARE(run({QStringLiteral("--screenshot"), QStringLiteral("full")}, &out2), 0);
    const QRegularExpression line(QStringLiteral("^OK: (.*/Screenshots/Tessary_\\d{8}_\\d{6}(_\\d+)?\\.png)\\n$"));
    const auto m1 = line.match(QString::fromLocal8Bit(out1));
    const auto m2 = line.match(QString::fromLocal8Bit(out2));
    QVERIFY2(m1.hasMatch(), out1.constData());
    QVERIFY2(m2.hasMatch(), out2.constData());
    QVERIFY(m1.captured(1) != m2.captured(1));
    QVERIFY(QFileInfo(m1.captured(1)).size() > 0);
    QVERIFY(QFileInfo(m2.captured(1)).size() > 0);
}

void TestStartModes::screenshotFailures_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("stdoutStart");
    QTest::addColumn<QString>("stderrHas");
    QTest::newRow("missing folder") << QStringList{"--screenshot", "full", "/nonexistent/dir/x.png"} << 1
                                    << "FAIL: /nonexistent/dir/x.png" << "";
    QTest::newRow("unknown mode") << QStringList{"--screenshot", "window"} << 2 << ""
                                  << "Usage: tessary --screenshot full <output.png>";
}

void TestStartModes::screenshotFailures()
{
    QFETCH(QStringList, args);
    QFETCH(int, code);
    QFETCH(QString, stdoutStart);
    QFETCH(QString, stderrHas);
    QByteArray out, err;
    QCOMPARE(run(args, &out, &err), code);
    if (stdoutStart.isEmpty())
        QVERIFY(out.isEmpty());
    else
        QVERIFY(QString::fromLocal8Bit(out).startsWith(stdoutStart));
    QVERIFY(QString::fromLocal8Bit(err).contains(stderrHas));
}

void TestStartModes::screenshotOnFullDisk_data()
{
    QTest::addColumn<bool>("existing");
    QTest::newRow("a good file is kept") << true;
    QTest::newRow("no broken file is left") << false;
}

// A capture that does not fit leaves the file that was there whole (and no
// half file of its own, under its name or a temporary one), and says why.
void TestStartModes::screenshotOnFullDisk()
{
    QFETCH(bool, existing);
    test::SmallTmpfs disk;
    if (!disk.mount(64))
        QSKIP("needs a small tmpfs, which only root can mount");
    const QString target = disk.filePath(QStringLiteral("keep.png"));
    QByteArray good;
    if (existing) {
        QImage picture(40, 30, QImage::Format_RGB32);
        picture.fill(QColor(10, 120, 200));
        QVERIFY(picture.save(target));
        QFile f(target);
        QVERIFY(f.open(QIODevice::ReadOnly));
        good = f.readAll();
    }
    disk.fill();
    QByteArray out, err;
    QCOMPARE(run({QStringLiteral("--screenshot"), QStringLiteral("full"), target}, &out, &err), 1);
    QCOMPARE(QString::fromLocal8Bit(out), QStringLiteral("FAIL: ") + target + QLatin1Char('\n'));
    QVERIFY2(QString::fromLocal8Bit(err).contains(QStringLiteral("cannot save ") + target + QStringLiteral(": 磁盘已满")),
             err.constData());
    QCOMPARE(disk.files(), existing ? QStringList{QStringLiteral("keep.png")} : QStringList{});
    if (existing) {
        QFile f(target);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(f.readAll() == good);
    }
}

void TestStartModes::noDisplayTellsWhy_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::newRow("tray") << QStringList{};
    QTest::newRow("headless capture") << QStringList{"--screenshot", "full", "/tmp/never.png"};
    QTest::newRow("hub") << QStringList{"--hub", "history"};
}

// Started outside a desktop: a plain reason and exit code 1, not Qt's abort.
void TestStartModes::noDisplayTellsWhy()
{
    QFETCH(QStringList, args);
    QByteArray out, err;
    QCOMPARE(run(args, &out, &err, {QStringLiteral("DISPLAY="), QStringLiteral("WAYLAND_DISPLAY")}), 1);
    const QString text = QString::fromLocal8Bit(err);
    QVERIFY2(text.contains(QStringLiteral("no X display (DISPLAY is not set)")), qPrintable(text));
    QVERIFY2(!text.contains(QStringLiteral("Reinstalling")), qPrintable(text));
    QVERIFY(!QFileInfo::exists(QStringLiteral("/tmp/never.png")));
}

void TestStartModes::noTrayShowsTheBoxAndExitsOne()
{
    // A second, bare X server: no window manager, no tray.
    QProcess xvfb;
    QTemporaryDir dir;
    xvfb.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    xvfb.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"),
                                        QStringLiteral("-screen"), QStringLiteral("0"),
                                        QStringLiteral("800x600x24"), QStringLiteral("-nolisten"),
                                        QStringLiteral("tcp")});
    QVERIFY(xvfb.waitForStarted());
    QByteArray number;
    QElapsedTimer t;
    t.start();
    while (!number.contains('\n') && t.elapsed() < 10000) {
        xvfb.waitForReadyRead(200);
        number += xvfb.readAllStandardOutput();
    }
    QVERIFY(number.contains('\n'));
    const QString display = QLatin1Char(':') + QString::fromLatin1(number.trimmed());

    Instance lonely({}, {QStringLiteral("DISPLAY=") + display,
                         QStringLiteral("XDG_RUNTIME_DIR=") + dir.path()});
    // The box appears; a user dismisses it with Enter.
    // (up to 30 s for the box, stretched as the suite's bounds are: the
    // program starts on a busy machine)
    const int looks = test::scaledMs(30000) / 100;
    const QString script = QStringLiteral(
        "for i in $(seq 1 %1); do w=$(xdotool search --name '^Tessary$' 2>/dev/null | head -n1); "
        "[ -n \"$w\" ] && break; sleep 0.1; done; [ -n \"$w\" ] || exit 3; "
        "xdotool windowfocus --sync $w; sleep 0.3; xdotool key Return").arg(looks);
    const int rc = test::runProgram(QStringLiteral("sh"), {QStringLiteral("-c"), script}, nullptr,
                                    nullptr, test::scaledMs(60000), {QStringLiteral("DISPLAY=") + display});
    QCOMPARE(rc, 0);
    QVERIFY(lonely.process().waitForFinished(test::scaledMs(10000)));
    QCOMPARE(lonely.process().exitCode(), 1);
    xvfb.terminate();
    xvfb.waitForFinished(3000);
}

void TestStartModes::interfaceScaleFromSettings_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("preset");  // QT_SCALE_FACTOR already in the environment
    QTest::addColumn<QString>("dpr");
    QTest::newRow("125") << "125" << "" << "1.25";
    QTest::newRow("300") << "300" << "" << "3";
    QTest::newRow("auto") << "auto" << "" << "1";
    QTest::newRow("99 ignored") << "99" << "" << "1";
    QTest::newRow("1.5 ignored") << "1.5" << "" << "1";
    QTest::newRow("environment wins") << "200" << "1.5" << "1.5";
}

void TestStartModes::interfaceScaleFromSettings()
{
    // The scale is read from config.ini before the application exists; the
    // screen layout line of the diagnostic log shows the ratio Qt then used.
    // The headless MCP server, ended at once by its closed input, brings the
    // application up as the tray does (the headless capture makes none).
    QFETCH(QString, setting);
    QFETCH(QString, preset);
    QFETCH(QString, dpr);
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                         QStringLiteral("/Morvane/Tessary");
    QDir().mkpath(data);
    {
        QFile ini(data + QStringLiteral("/config.ini"));
        QVERIFY(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ini.write("[ui]\nscale=" + setting.toUtf8() + "\n");
    }
    const QString diag = test::testHome() + QStringLiteral("/tessary-multimon.log");
    QFile::remove(diag);
    QStringList env = {QStringLiteral("TESSARY_MULTIMON_DIAG=1")};
    env << (preset.isEmpty() ? QStringLiteral("QT_SCALE_FACTOR") : QStringLiteral("QT_SCALE_FACTOR=") + preset);
    QCOMPARE(run({QStringLiteral("--mcp")}, nullptr, nullptr, env), 0);
    QFile log(diag);
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(log.readAll());
    QVERIFY2(text.contains(QStringLiteral(" dpr=") + dpr + QStringLiteral(" ")), qPrintable(text));
    QFile::remove(data + QStringLiteral("/config.ini"));
}

void TestStartModes::headlessMcpServerEndsWithItsInput()
{
    QByteArray err;
    // Standard input is closed at once: the server ends, without any tray.
    QCOMPARE(run({QStringLiteral("--mcp")}, nullptr, &err), 0);
    QVERIFY(QString::fromLocal8Bit(err).contains(QStringLiteral("MCP server ready · listening stdin")));
    QVERIFY(!QString::fromLocal8Bit(err).contains(kOwner));
    const QString db = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                       QStringLiteral("/Morvane/Tessary/history.db");
    QVERIFY(QFileInfo::exists(db));
}


void TestStartModes::trayClickCapturesAndMenuQuits()
{
    Instance tray({QStringLiteral("--minimized")});
    QVERIFY(tray.waitFor(QStringLiteral("Tessary ready")));
    // The icon sits in the tray host's panel; find it as a user would see it.
    QString where;
    QTRY_VERIFY_WITH_TIMEOUT(
        !(where = xquery(QStringLiteral("for w in $(xdotool search --classname tessary); do "
                                    "xwininfo -id $w | awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4} "
                                    "/Width:/{w=$2} /Height:/{h=$2} END{ if (w<=32 && h<=32 && w>8) print x+w/2, y+h/2 }'; "
                                    "done | head -n1"))).isEmpty(),
        test::windowWaitMs());
    const QStringList xy = where.split(QLatin1Char(' '));
    QCOMPARE(xy.size(), 2);

    // A click on the icon opens the capture overlay over the whole screen.
    sh(QStringLiteral("xdotool mousemove %1 %2 click 1").arg(xy[0], xy[1]));
    QTRY_VERIFY_WITH_TIMEOUT(tessaryWindows().contains(QStringLiteral("1920x1080")), test::windowWaitMs());
    QVERIFY2(escapeOverlay(), qPrintable(focusText()));
    QTRY_VERIFY_WITH_TIMEOUT(!tessaryWindows().contains(QStringLiteral("1920x1080")), test::windowWaitMs());

    // The menu's last entry ends the program cleanly. The keys go once the
    // menu is on screen (it holds the keyboard from then on); the server
    // hands them over in order, so Return follows Up.
    const QStringList before = tessaryWindows().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    sh(QStringLiteral("xdotool mousemove %1 %2 click 3").arg(xy[0], xy[1]));
    const auto menuShown = [&before] {
        QStringList now = tessaryWindows().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (const QString& size : before)
            now.removeOne(size);
        return !now.isEmpty();
    };
    QVERIFY2(QTest::qWaitFor(menuShown, test::scaledMs(30000)), qPrintable(tessaryWindows()));
    sh(QStringLiteral("xdotool key Up Return"));
    QVERIFY2(tray.process().waitForFinished(test::eventWaitMs()), qPrintable(tray.log()));
    QCOMPARE(tray.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(tray.process().exitCode(), 0);
}

TESSARY_TEST_MAIN(TestStartModes)
#include "tst_startmodes.moc"
