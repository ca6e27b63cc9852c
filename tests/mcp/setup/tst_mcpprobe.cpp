// The connection self-test against the real tessary-mcp (compared with what
// the official MCP SDK client gets from it) and against small stand-in
// sidecars that split, reorder, refuse, exit early or stay silent.

#include "mcp/setup/mcpprobe.h"
#include "mcpsetuptest.h"

#include <QElapsedTimer>
#include <QJsonArray>

#include <csignal>
#include <sys/types.h>

using namespace tessary;
using namespace mcpsetuptest;

namespace {

// Replies are matched by id: 1 answers initialize and 2 answers tools/list. Neither constant ends
// in a line feed, so each row decides where a line ends. The server name and build in here are
// what standIns() expects on success.
const QString kInit = QStringLiteral(
    R"({"jsonrpc":"2.0","id":1,"result":{"protocolVersion":"2024-11-05","serverInfo":{"name":"tessary","version":"9","build":"prod"},"capabilities":{}}})");
const QString kList = QStringLiteral(
    R"({"jsonrpc":"2.0","id":2,"result":{"tools":[{"name":"a"},{"name":"b"},{"name":"c"}]}})");

// Signal 0 delivers nothing and only checks that the process exists. The pid must be positive,
// because kill() takes 0 and negative values as process groups. A child that has ended but not
// been waited for still exists, so a false result also means it was reaped.
bool processAlive(qint64 pid)
{
    return pid > 0 && ::kill(pid_t(pid), 0) == 0;
}

}  // namespace

// The real sidecar is reached by overriding the program path; the other tests write a shell script
// in its place inside a ProgramFolder of their own. No state passes from one row to the next
// through that folder.
class TestMcpProbe : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void realSidecarMatchesSdkClient();
    void standIns_data();
    void standIns();
    void missingOrNotExecutable();
    void silentSidecarTimesOutAndIsEnded_data();
    void silentSidecarTimesOutAndIsEnded();
};

void TestMcpProbe::realSidecarMatchesSdkClient()
{
    const QString exe = QStringLiteral(TESSARY_MCP_EXE);
    QVERIFY(QFileInfo(exe).isExecutable());
    QVERIFY2(QFile::exists(QStringLiteral(MCP_NODE_SDK_DIR "/node_modules/@modelcontextprotocol/sdk/package.json")),
             "the SDK is installed by the mcp_node_sdk fixture");
    // A catalogue of four tools in both data folders, whichever world the
    // build folder puts the sidecar in.
    QJsonArray tools;
    for (const char* name : {"one", "two", "three", "four"})
        tools.append(QJsonObject{{QStringLiteral("name"), QString::fromLatin1(name)},
                                 {QStringLiteral("description"), QStringLiteral("d")},
                                 {QStringLiteral("inputSchema"), QJsonObject{{QStringLiteral("type"), QStringLiteral("object")}}}});
    const QByteArray catalogue = QJsonDocument(QJsonObject{{QStringLiteral("tools"), tools}}).toJson();
    const QString data = QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME"));
    QVERIFY(writeFile(data + QStringLiteral("/Morvane/Tessary/mcp-tools.json"), catalogue));
    QVERIFY(writeFile(data + QStringLiteral("/Morvane/Tessary-Dev/mcp-tools.json"), catalogue));

    // The override names a program beside the real sidecar, because the probe looks for the
    // sidecar in the program's folder.
    mcpsetup::detail::setProgramPathOverride(QFileInfo(exe).absolutePath() + QStringLiteral("/tessary"));
    const int limitMs = test::scaledMs(30000);
    const mcpsetup::ProbeResult r = mcpsetup::probeMcpServer(limitMs);
    // Cleared before the first check on the result: a failing check returns from the test at once
    // and would leave the override in force for the tests after it.
    mcpsetup::detail::setProgramPathOverride(QString());
    QVERIFY2(r.ok, qPrintable(r.error));
    QVERIFY(r.error.isEmpty());
    QCOMPARE(r.toolCount, 4);
    QCOMPARE(r.protocolVersion, QStringLiteral("2024-11-05"));
    QVERIFY(r.serverName == QLatin1String("tessary") || r.serverName == QLatin1String("tessary-dev"));
    // Name and build have to tell of the same world: "tessary" goes with "prod" and "tessary-dev"
    // with "dev".
    QCOMPARE(r.serverBuild, r.serverName == QLatin1String("tessary") ? QStringLiteral("prod") : QStringLiteral("dev"));
    QVERIFY(r.elapsedMs > 0 && r.elapsedMs < limitMs);

    QByteArray out;
    QByteArray err;
    // The SDK client starts the same executable and prints what it learned as one JSON object. The
    // probe is then held against an independent client and not only against the constants above.
    const int rc = test::runProgram(QStringLiteral("node"), {QStringLiteral(MCPSETUP_TEST_DIR "/sdkprobe.mjs"), exe},
                                    &out, &err, 30000, {QStringLiteral("SDK_DIR=" MCP_NODE_SDK_DIR)});
    QVERIFY2(rc == 0, err.constData());
    // Output that isn't JSON gives an empty object, whose toolCount reads as 0 and so fails
    // against the 4 found by the probe.
    const QJsonObject sdk = QJsonDocument::fromJson(out.trimmed()).object();
    QCOMPARE(sdk.value(QStringLiteral("toolCount")).toInt(), r.toolCount);
    QCOMPARE(sdk.value(QStringLiteral("protocolVersion")).toString(), r.protocolVersion);
    QCOMPARE(sdk.value(QStringLiteral("name")).toString(), r.serverName);
    QCOMPARE(sdk.value(QStringLiteral("build")).toString(), r.serverBuild);
}

void TestMcpProbe::standIns_data()
{
    QTest::addColumn<QString>("script");  // body of a /bin/sh script
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("error");   // expected error text (exact), empty when ok
    QTest::addColumn<int>("toolCount");
    QTest::addColumn<QString>("protocol");

    // Makes a shell command that prints the text unchanged. Each ' becomes '\'' (close the quote,
    // an escaped quote, open it again), so it's turns into 'it'\''s'. With '%s' printf leaves
    // percent signs and backslashes in the text alone and adds no line feed of its own.
    auto lines = [](const QString& text) {
        QString quoted = text;
        quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
        return QStringLiteral("printf '%s' '") + quoted + QStringLiteral("'\n");
    };
    // The script takes two lines of input before it answers. A probe that held back its second
    // line until the first was answered would wait here until its limit.
    const QString readBoth = QStringLiteral("read a\nread b\n");
    // The two marks tell which replies were accepted before the process ended, so each failing row
    // pins down how far the handshake got.
    const QString early = QStringLiteral("MCP 子进程提前退出或响应异常 — 收到 initialize=%1 tools/list=%2");

    QTest::newRow("both in one write")
        << readBoth + lines(kInit + QLatin1Char('\n') + kList + QLatin1Char('\n')) << true << QString() << 3
        << QStringLiteral("2024-11-05");
    // Cut after 20 characters of the first reply and after 7 of the second. The middle write thus
    // holds the end of one message and the start of the next, and the probe has to keep the
    // unfinished part between reads.
    QTest::newRow("split across reads")
        << readBoth + lines(kInit.left(20)) + QStringLiteral("sleep 0.2\n") + lines(kInit.mid(20) + QLatin1Char('\n') + kList.left(7))
               + QStringLiteral("sleep 0.2\n") + lines(kList.mid(7) + QLatin1Char('\n'))
        << true << QString() << 3 << QStringLiteral("2024-11-05");
    QTest::newRow("blank lines between")
        << readBoth + lines(QStringLiteral("\n  \n") + kInit + QStringLiteral("\n\n\t\n") + kList + QLatin1Char('\n'))
        << true << QString() << 3 << QStringLiteral("2024-11-05");
    // The id decides which reply is which, not the order of arrival.
    QTest::newRow("reversed order")
        << readBoth + lines(kList + QLatin1Char('\n') + kInit + QLatin1Char('\n')) << true << QString() << 3
        << QStringLiteral("2024-11-05");
    // Lines that aren't JSON and ids nobody asked for are passed over. The text id "1" must not be
    // taken for the number 1.
    QTest::newRow("noise and unknown ids")
        << readBoth + lines(QStringLiteral("not json\n{\"id\":7,\"result\":{}}\n{\"id\":\"1\",\"result\":{}}\n") + kInit + QLatin1Char('\n') + kList + QLatin1Char('\n'))
        << true << QString() << 3 << QStringLiteral("2024-11-05");
    QTest::newRow("exits at once") << QStringLiteral("exit 0\n") << false << early.arg(QStringLiteral("✗"), QStringLiteral("✗"))
                                   << 0 << QString();
    // A line counts only once its line feed has come, so the complete JSON of the second reply is
    // still ignored when the process exits. What the first reply gave is kept: the protocol
    // version is reported although the probe fails.
    QTest::newRow("last line without line feed")
        << readBoth + lines(kInit + QLatin1Char('\n') + kList) << false
        << early.arg(QStringLiteral("✓"), QStringLiteral("✗")) << 0 << QStringLiteral("2024-11-05");
    // An error reply leaves its request marked ✗, and its message is appended to the error text.
    QTest::newRow("error reply to tools/list")
        << readBoth + lines(kInit + QStringLiteral("\n{\"jsonrpc\":\"2.0\",\"id\":2,\"error\":{\"code\":-32601,\"message\":\"Method not found\"}}\n"))
        << false << early.arg(QStringLiteral("✓"), QStringLiteral("✗")) + QStringLiteral(" · 错误回复：Method not found") << 0
        << QStringLiteral("2024-11-05");
    // A reply with both a result and an error counts as an error: the version "x" is not taken
    // over. The other reply still counts, hence 3 tools in a failed result.
    QTest::newRow("error reply to initialize")
        << readBoth + lines(QStringLiteral("{\"jsonrpc\":\"2.0\",\"id\":1,\"result\":{\"protocolVersion\":\"x\"},\"error\":{\"code\":-1,\"message\":\"boom\"}}\n") + kList + QLatin1Char('\n'))
        << false << early.arg(QStringLiteral("✗"), QStringLiteral("✓")) + QStringLiteral(" · 错误回复：boom") << 3 << QString();
}

void TestMcpProbe::standIns()
{
    QFETCH(QString, script);
    QFETCH(bool, ok);
    QFETCH(QString, error);
    QFETCH(int, toolCount);
    QFETCH(QString, protocol);

    ProgramFolder program;
    QVERIFY(writeFile(program.sidecar, (QStringLiteral("#!/bin/sh\n") + script).toUtf8()));
    QElapsedTimer clock;
    clock.start();
    // The limit is 30 s and the check at the end allows 20 s, both scaled alike, so a probe that
    // ran into its limit can't pass.
    const mcpsetup::ProbeResult r = mcpsetup::probeMcpServer(test::scaledMs(30000));
    QCOMPARE(r.ok, ok);
    QCOMPARE(r.error, error);
    QCOMPARE(r.toolCount, toolCount);
    QCOMPARE(r.protocolVersion, protocol);
    // Checked for successful rows only, since some of the failing ones never deliver a usable
    // initialize reply.
    if (ok) {
        QCOMPARE(r.serverName, QStringLiteral("tessary"));
        QCOMPARE(r.serverBuild, QStringLiteral("prod"));
    }
    // None of these makes the probe wait for its limit.
    QVERIFY2(clock.elapsed() < test::scaledMs(20000), qPrintable(QString::number(clock.elapsed())));
}

void TestMcpProbe::missingOrNotExecutable()
{
    ProgramFolder program;
    QFile::remove(program.sidecar);
    mcpsetup::ProbeResult r = mcpsetup::probeMcpServer(6000);
    QVERIFY(!r.ok);
    QVERIFY2(r.error.startsWith(QStringLiteral("无法启动 MCP sidecar 子进程（tessary-mcp）：")), qPrintable(r.error));
    // The fixed prefix ends in a colon, and a reason has to follow it.
    QVERIFY(r.error.size() > QStringLiteral("无法启动 MCP sidecar 子进程（tessary-mcp）：").size());
    // A process that never started reports no elapsed time.
    QCOMPARE(r.elapsedMs, qint64(0));

    QVERIFY(writeFile(program.sidecar, "#!/bin/sh\nexit 0\n"));
    // setPermissions() replaces the whole set, so this removes every execute bit. The file is now
    // present but can't be started, which must be reported like a missing one.
    QFile::setPermissions(program.sidecar, QFile::ReadOwner | QFile::WriteOwner);
    r = mcpsetup::probeMcpServer(6000);
    QVERIFY(!r.ok);
    QVERIFY2(r.error.startsWith(QStringLiteral("无法启动 MCP sidecar 子进程")), qPrintable(r.error));
    QCOMPARE(r.elapsedMs, qint64(0));
}

void TestMcpProbe::silentSidecarTimesOutAndIsEnded_data()
{
    QTest::addColumn<int>("timeoutMs");
    QTest::addColumn<QString>("tail");  // what the silent sidecar does
    QTest::addColumn<int>("endMs");     // the most that ending it may add
    // Ends on its closed input, as tessary-mcp does.
    QTest::newRow("ends on closed input") << 6000 << QStringLiteral("exec cat >/dev/null\n") << 1000;
    // Ignores its input: killed after the 2000 ms grace.
    QTest::newRow("ignores its input") << 1500 << QStringLiteral("exec sleep 30\n") << 3000;
}

void TestMcpProbe::silentSidecarTimesOutAndIsEnded()
{
    QFETCH(int, timeoutMs);
    QFETCH(QString, tail);
    QFETCH(int, endMs);

    ProgramFolder program;
    const QString pidFile = program.folder + QStringLiteral("/pid");
    // $$ is the shell's own pid, and exec in the tail keeps it. The number in the file is
    // therefore that of the silent program itself.
    QVERIFY(writeFile(program.sidecar,
                      (QStringLiteral("#!/bin/sh\necho $$ > '") + pidFile + QStringLiteral("'\n") + tail).toUtf8()));
    QElapsedTimer clock;
    clock.start();
    const mcpsetup::ProbeResult r = mcpsetup::probeMcpServer(timeoutMs);
    // Measured around the whole call, so it includes ending the process, which the upper bound on
    // `took` allows for through `endMs`.
    const qint64 took = clock.elapsed();
    QVERIFY(!r.ok);
    QCOMPARE(r.error, QStringLiteral("MCP 握手超时（%1ms）— 收到 initialize=✗ tools/list=✗").arg(timeoutMs));
    // Its limit, not early; ending it takes no longer than its grace (well
    // before the 30 s the one that ignores its input would sleep).
    QVERIFY2(r.elapsedMs >= timeoutMs && r.elapsedMs < timeoutMs + test::scaledMs(5000),
             qPrintable(QString::number(r.elapsedMs)));
    QVERIFY2(took < timeoutMs + endMs + test::scaledMs(5000), qPrintable(QString::number(took)));
    // A missing or empty pid file gives 0, which fails the next check, so a script that never ran
    // can't pass as one that was ended.
    const qint64 pid = readFile(pidFile).trimmed().toLongLong();
    QVERIFY(pid > 0);
    QVERIFY2(!processAlive(pid), "the sidecar was left running");
}

TESSARY_TEST_MAIN(TestMcpProbe)
#include "tst_mcpprobe.moc"
