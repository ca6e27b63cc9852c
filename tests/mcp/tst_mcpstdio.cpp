// tessary --mcp against the official MCP client (npm, pinned) and the
// Inspector's command-line mode: the methods it answers itself, shot
// resources read back through pngcheck and ImageMagick with no audit row
// (sqlite3), the transport's stripped environment, and tool calls
// with the tray program running, absent and not allowed to start ("[need_gui]"
// with no process left, the process list), absent and started on demand; a tray killed
// with -9 listens again on its next start.
#include "core/configmanager.h"
#include "core/identity.h"
#include "history/storageservice.h"
#include "mcp/mcpprotocol.h"
#include "tests/mcp/mcptest.h"
#include "tests/support/testenv.h"
#include "tests/support/windowwait.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QPainter>
#include <QPixmap>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include <signal.h>

using namespace tessary;
using mcptest::writeRawKey;

namespace {

// Runs the real program as a child process and compares what it sends with this process's view of
// the same settings, database and socket name. runClient starts the Node client for one scenario
// and returns its JSON report; bridgeCall goes around the server and talks to the tray's socket
// directly. writeRawKey sets the switches before a run. QtTest runs the slots in the order of
// their declaration: initTestCase stores the shot that later tests read back, and the tests that
// start a tray end it with quitTray, because others need to begin without one.
const QString kExe = QStringLiteral(TESSARY_EXE);
const QString kNodeDir = QStringLiteral(TESSARY_MCP_NODE_DIR);

// Counts with the sqlite3 program, independently of the storage code. The name is put into the SQL
// text as it stands, so callers pass plain literals such as "resources/list". Empty output gives
// 0.
qint64 auditCount(const QString& tool)
{
    QByteArray out;
    test::runProgram("sqlite3", {StorageService::instance().dbPath(),
                                 QStringLiteral("SELECT count(*) FROM mcp_audit WHERE tool = '%1'").arg(tool)},
                     &out);
    return out.trimmed().toLongLong();
}

// A tray program of this test's own session: other tests running beside
// this one start the same program, each with a home folder of its own.
bool trayProcessRunning()
{
    // Written as it appears in a process's environment block, so it can be compared with a whole
    // entry there.
    const QByteArray home = "HOME=" + qgetenv("HOME");
    const QDir proc(QStringLiteral("/proc"));
    for (const QString& pid : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile cmdline(proc.filePath(pid + QStringLiteral("/cmdline")));
        // Folders such as "/proc/sys" have no cmdline, and a process can end between the listing
        // and the open. Both cases are skipped.
        if (!cmdline.open(QIODevice::ReadOnly))
            continue;
        // The kernel separates the arguments with NUL bytes. A process that has ended but is not
        // yet collected shows an empty command line and so does not count as running.
        const QList<QByteArray> argv = cmdline.readAll().split('\0');
        // The server started with "--mcp" is the same program, so the name alone is not enough;
        // one of the two tray options must be there as well.
        if (argv.isEmpty() || !argv.first().endsWith("/tessary")
            || !(argv.contains("--ensure-running") || argv.contains("--minimized")))
            continue;
        QFile environ(proc.filePath(pid + QStringLiteral("/environ")));
        if (environ.open(QIODevice::ReadOnly) && environ.readAll().split('\0').contains(home))
            return true;
    }
    return false;
}

// Sends one request line and returns one reply line without its newline. An empty result means
// that no one accepted the connection or nothing came back, which lets callers poll with it until
// the tray listens.
QByteArray bridgeCall(const QByteArray& line)
{
    QLocalSocket s;
    s.connectToServer(mcpproto::socketName());
    if (!s.waitForConnected(1000))
        return {};
    s.write(line + "\n");
    QByteArray got;
    // A reply can arrive in pieces. The loop ends at the newline, or when a wait of 5 seconds
    // brings no more data.
    while (!got.contains('\n') && s.waitForReadyRead(5000))
        got += s.readAll();
    return got.left(got.indexOf('\n'));
}

// The "--quit" process is a separate one, so its end does not prove that the tray is gone; the
// socket name and then the process list are watched for that. On a timeout the macros mark the
// test as failed but return from this helper only, and the caller goes on.
void quitTray()
{
    test::runProgram(kExe, {"--quit"}, nullptr, nullptr, 15000);
    QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(mcpproto::socketName()), 10000);
    // A busy machine can take a while to let a quitting tray go.
    QTRY_VERIFY_WITH_TIMEOUT(!trayProcessRunning(), test::scaledMs(30000));
}

}  // namespace

class TestMcpStdio : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void noTrayAndNoLaunch();
    void screenshotSwitchOff();
    void strippedEnvironment();
    void inspectorCli_data();
    void inspectorCli();
    void trayStartedOnDemand();
    void withTrayRunning();
    void rawJsonRpcEdges();

private:
    QJsonObject runClient(const QString& scenario);
    QTemporaryDir m_out;
    // Path of the PNG that initTestCase stores; the image read back through the protocol is
    // compared with it.
    QString m_stored;
};

void TestMcpStdio::initTestCase()
{
    // A failure in initTestCase makes QtTest skip the tests, so a missing SDK gives this one
    // message and not a row of client failures.
    QVERIFY2(QFile::exists(kNodeDir + "/node_modules/@modelcontextprotocol/sdk/package.json"),
             "the SDK is installed by the mcp_node_sdk fixture");
    // A program in a build folder is a developer instance; this process then
    // shares its data folder.
    if (identity::looksLikeDevBuildPath(kExe))
        qputenv("TESSARY_DEV", "1");
    // Comes after the variable is set and before settings and storage are opened, so that both use
    // the data folder the child process will use.
    identity::applyNames();
    ConfigManager::instance().load();
    StorageService::instance().initialize();
    QVERIFY(StorageService::instance().isReady());
    QImage image(120, 80, QImage::Format_RGB32);
    image.fill(QColor(30, 90, 200));
    // The temporary painter is destroyed at the end of this statement, so painting is finished
    // before the image is saved.
    QPainter(&image).fillRect(10, 10, 40, 20, Qt::yellow);
    m_stored = m_out.path() + "/stored.png";
    QVERIFY(image.save(m_stored));
    QVERIFY(StorageService::instance().insertShot(QPixmap::fromImage(image), m_stored, "test", "screenshot") > 0);
}

// A failed check returns from its test before quitTray is reached; a tray left over in that way is
// ended here.
void TestMcpStdio::cleanupTestCase()
{
    if (trayProcessRunning())
        quitTray();
}

// Does not fail the test itself. A bad exit code or unreadable output is logged, and the caller
// gets whatever was parsed, possibly an empty object, so the callers must check the keys they
// need.
QJsonObject TestMcpStdio::runClient(const QString& scenario)
{
    QByteArray out;
    QByteArray err;
    const int rc = test::runProgram("node", {kNodeDir + "/mcpclient.mjs", scenario, kExe, m_out.path()}, &out, &err,
                                    90000, {}, kNodeDir);
    const QJsonObject o = QJsonDocument::fromJson(out).object();
    if (rc != 0 || o.isEmpty())
        qWarning().noquote() << "client" << scenario << rc << out.left(3000) << err.left(2000);
    return o;
}

void TestMcpStdio::noTrayAndNoLaunch()
{
    QVERIFY(!trayProcessRunning());
    // Written before the client starts the server, so the server finds the setting in place.
    writeRawKey("ai/mcpAutoLaunchGui", false);
    // The counts are taken before the run and compared afterwards, so rows already in the table do
    // not matter.
    const qint64 lists = auditCount("resources/list");
    const qint64 reads = auditCount("resources/read");
    const QJsonObject o = runClient("full");
    QVERIFY2(!o.contains("failure"), qPrintable(o.value("failure").toString()));
    // The version asked for when this server speaks it, else its latest.
    QCOMPARE(o.value("echoed").toString(), mcpproto::negotiatedProtocolVersion(o.value("asked").toString()));
    const QString entry = identity::looksLikeDevBuildPath(kExe) ? "tessary-dev" : "tessary";
    QCOMPARE(o.value("serverInfo").toObject().value("name").toString(), entry);
    QCOMPARE(o.value("ping").toObject(), QJsonObject());
    QCOMPARE(o.value("prompts").toArray().size(), 5);
    // The default is 30, so 50 shows that the client's argument reached the prompt.
    QVERIFY(o.value("archiveText").toString().contains("count = 50"));
    // -32602 is the JSON-RPC code for invalid parameters: the method exists, but the prompt name
    // is unknown.
    QCOMPARE(o.value("unknownPrompt").toObject().value("code").toInt(), -32602);
    QVERIFY(o.value("tools").toArray().contains(QJsonValue("get_presence_state")));

    // The newest shot, read back whole.
    const QJsonArray resources = o.value("resources").toArray();
    QVERIFY(!resources.isEmpty());
    // The client reads the first entry of the list. It has to be the shot stored by initTestCase,
    // as the size and pixel checks below compare it with that image.
    QCOMPARE(o.value("readUri").toString(), resources.at(0).toObject().value("uri").toString());
    QCOMPARE(o.value("readMime").toString(), QStringLiteral("image/png"));
    const QString png = m_out.path() + "/resource.png";
    QCOMPARE(test::runProgram("pngcheck", {"-q", png}), 0);
    QByteArray size;
    QCOMPARE(test::runProgram("identify", {"-format", "%wx%h", png}, &size), 0);
    QCOMPARE(size, QByteArray("120x80"));
    QByteArray ae;
    // compare prints its metric on stderr, so the error buffer is the one captured. AE is the
    // number of differing pixels, and 0 means the image came through unchanged.
    QCOMPARE(test::runProgram("compare", {"-metric", "AE", png, m_stored, "null:"}, nullptr, &ae), 0);
    QCOMPARE(ae.trimmed(), QByteArray("0"));
    QCOMPARE(o.value("badRead").toObject().value("code").toInt(), -32002);
    // Reading resources leaves no audit rows: the audit is of tool calls.
    QCOMPARE(auditCount("resources/list"), lists);
    QCOMPARE(auditCount("resources/read"), reads);

    // No tray and no permission: "[need_gui]" after the 300 ms attempt, and
    // nothing was started.
    const QJsonObject call = o.value("call").toObject();
    QCOMPARE(call.value("isError").toBool(), true);
    QVERIFY(call.value("content").toArray().at(0).toObject().value("text").toString().startsWith("[need_gui] "));
    // (and without the retries' 8 s)
    QVERIFY2(o.value("callMs").toInt() < test::scaledMs(6000), qPrintable(QString::number(o.value("callMs").toInt())));
    qInfo() << "[need_gui] after" << o.value("callMs").toInt() << "ms";
    QVERIFY(!trayProcessRunning());
    // The refused call must not leave a socket name behind, since a later start or connection
    // would come upon it.
    QVERIFY(!QFile::exists(mcpproto::socketName()));
}

void TestMcpStdio::screenshotSwitchOff()
{
    writeRawKey("ai/mcpAllowScreenshot", false);
    const QJsonObject o = runClient("resources-off");
    // Turned on again before the checks, because a failing one returns at once and would leave
    // screenshots off for the tests that follow.
    writeRawKey("ai/mcpAllowScreenshot", true);
    // The switch blocks reading and not listing: the shots are still named, but their content is
    // refused.
    QVERIFY(o.value("resourceCount").toInt() > 0);
    const QJsonObject e = o.value("readError").toObject();
    QCOMPARE(e.value("code").toInt(), -32002);
    // The prefix with the code is added by the client SDK; the rest is the server's own message.
    QCOMPARE(e.value("message").toString(),
             QStringLiteral("MCP error -32002: Screenshot access via AI is disabled by the user. Ask them to turn on "
                            "「允许 AI 截屏」 on Tessary's 「MCP 接入」 page."));
}

void TestMcpStdio::strippedEnvironment()
{
    // What MCP clients often hand a server: no DISPLAY, no XDG_RUNTIME_DIR.
    const QJsonObject o = runClient("stripped");
    QVERIFY2(!o.contains("failure"), qPrintable(o.value("failure").toString() + o.value("stderrTail").toString()));
    // The version asked for when this server speaks it, else its latest.
    QCOMPARE(o.value("echoed").toString(), mcpproto::negotiatedProtocolVersion(o.value("asked").toString()));
    QCOMPARE(o.value("prompts").toArray().size(), 5);
    QVERIFY(!o.value("tools").toArray().isEmpty());
    // The ready message belongs on stderr, because stdout carries the protocol.
    QVERIFY(o.value("stderrTail").toString().contains("MCP server ready"));
}

void TestMcpStdio::inspectorCli_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("expected");
    QTest::newRow("tools/list") << QStringList{"--method", "tools/list"} << R"("name": "get_presence_state")";
    QTest::newRow("prompts/get") << QStringList{"--method", "prompts/get", "--prompt-name", "make-tutorial",
                                                "--prompt-args", "steps=3"}
                                 << "我们做一份 3 步的操作教程";
    QTest::newRow("resources/list") << QStringList{"--method", "resources/list"} << R"("uri": "tessary://shot/)";
    QTest::newRow("resources/read bad") << QStringList{"--method", "resources/read", "--uri", "tessary://shot/0"}
                                        << "MCP error -32002: Bad shot id in resource URI: tessary://shot/0";
    // With no tray running and starting one not allowed, the call has to come back as a readable
    // tool error.
    QTest::newRow("tools/call") << QStringList{"--method", "tools/call", "--tool-name", "get_presence_state"}
                                << "[need_gui] Tessary 主程序未运行";
}

void TestMcpStdio::inspectorCli()
{
    QFETCH(QStringList, args);
    QFETCH(QString, expected);
    writeRawKey("ai/mcpAutoLaunchGui", false);
    const QString build = kNodeDir + "/node_modules/@modelcontextprotocol/inspector-cli/build";
    QByteArray out;
    QByteArray err;
    // The exit code is not looked at, since some rows expect an error; the expected text decides.
    // Both streams are joined because an error may be printed on either.
    test::runProgram("node", QStringList{build + "/index.js", kExe, "--mcp"} + args, &out, &err, 60000, {}, build);
    const QString all = QString::fromUtf8(out + err);
    QVERIFY2(all.contains(expected), qPrintable(all.left(3000)));
}

void TestMcpStdio::trayStartedOnDemand()
{
    QVERIFY(!trayProcessRunning());
    // Earlier tests wrote false here, so the key has to be removed again to get the default.
    writeRawKey("ai/mcpAutoLaunchGui", QVariant());  // missing: allowed
    const QJsonObject o = runClient("full");
    const QJsonObject call = o.value("call").toObject();
    QVERIFY2(!call.value("isError").toBool(), qPrintable(QJsonDocument(call).toJson()));
    QVERIFY(call.value("content").toArray().at(0).toObject().value("text").toString().contains("automation"));
    QVERIFY(QFile::exists(mcpproto::socketName()));
    // The client and its server have ended by now, but the tray they started lives on, which is
    // why this test must quit it.
    QVERIFY(trayProcessRunning());
    quitTray();
}

void TestMcpStdio::withTrayRunning()
{
    // With starting on demand turned off, a successful call can only have been answered by the
    // tray started below.
    writeRawKey("ai/mcpAutoLaunchGui", false);
    auto startTray = [] {
        auto p = std::make_unique<QProcess>();
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->setStandardOutputFile(QProcess::nullDevice());
        p->start(kExe, {"--minimized"});
        return p;
    };
    std::unique_ptr<QProcess> tray = startTray();
    QVERIFY(tray->waitForStarted());
    // waitForStarted tells no more than that the process exists. The bridge begins to listen some
    // time later, so it is asked until it answers.
    QTRY_VERIFY_WITH_TIMEOUT(!bridgeCall(R"({"name":"get_presence_state"})").isEmpty(), test::scaledMs(30000));

    // The catalogue the tray wrote names the tools the client lists.
    const QString catalogue = QFileInfo(ConfigManager::instance().filePath()).absolutePath() + "/mcp-tools.json";
    // Readable and writable by the owner alone.
    QCOMPARE(test::fileMode(catalogue), 0600);
    QByteArray names;
    QCOMPARE(test::runProgram("jq", {"-r", ".tools[].name", catalogue}, &names), 0);

    const QJsonObject o = runClient("full");
    QStringList listed;
    for (const QJsonValue& v : o.value("tools").toArray())
        listed << v.toString();
    // Compared as ordered lists: the same names in the same order, with none extra on either side.
    QCOMPARE(QString::fromUtf8(names).split('\n', Qt::SkipEmptyParts), listed);
    const QJsonObject call = o.value("call").toObject();
    QVERIFY2(!call.value("isError").toBool(), qPrintable(QJsonDocument(call).toJson()));
    // The bridge's reply, passed on as it is.
    const QJsonObject direct = QJsonDocument::fromJson(bridgeCall(R"({"name":"get_presence_state"})")).object();
    QCOMPARE(call.value("content"), direct.value("content"));
    QCOMPARE(call.value("blocker"), direct.value("blocker"));

    // Killed with -9 the name stays behind; the next start takes it over.
    ::kill(pid_t(tray->processId()), SIGKILL);
    // SIGKILL cannot be caught, so the tray has no chance to remove its socket file. The wait
    // makes sure it has ended before the leftover is examined.
    QVERIFY(tray->waitForFinished(5000));
    QVERIFY(QFile::exists(mcpproto::socketName()));
    // The file is still there but nobody listens behind it, so the connection fails and the result
    // is empty.
    QVERIFY(bridgeCall(R"({"name":"get_presence_state"})").isEmpty());
    // The assignment destroys the old QProcess, which has already finished at this point.
    tray = startTray();
    QVERIFY(tray->waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(!bridgeCall(R"({"name":"get_presence_state"})").isEmpty(), test::scaledMs(30000));
    quitTray();
    // Lets the QProcess notice the end of its child before it is destroyed. The result is ignored,
    // as the end may have been noticed during quitTray.
    tray->waitForFinished(5000);
}

void TestMcpStdio::rawJsonRpcEdges()
{
    // Straight through the pipes, against a stand-in bridge whose reply is
    // not JSON: every line's answer (or silence), in order.
    const QString path = mcpproto::socketName();
    QProcess fake;
    // socat listens at the tray's own socket path, so no real tray may be running. For a
    // connection it reads one line and answers with text that does not parse; "fork" keeps it
    // listening for more.
    fake.start("socat", {"UNIX-LISTEN:" + path + ",fork", "SYSTEM:read l; echo 'not json {'"});
    QVERIFY(fake.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(path), test::windowWaitMs());
    // Twelve lines, seven answers. The blank line, the three messages without an id and the one
    // whose id is null get silence, even where the method is unknown. The array gets a single
    // -32600 for the whole line.
    const QByteArray input =
        "this is not json\n"
        "[1,2,3]\n"
        "\n"
        "{\"jsonrpc\":\"2.0\",\"method\":\"ping\"}\n"
        "{\"jsonrpc\":\"2.0\",\"method\":\"notifications/initialized\"}\n"
        "{\"jsonrpc\":\"2.0\",\"id\":\"abc\",\"method\":\"ping\"}\n"
        "{\"jsonrpc\":\"2.0\",\"id\":7,\"method\":\"no/such\"}\n"
        "{\"jsonrpc\":\"2.0\",\"id\":null,\"method\":\"no/such\"}\n"
        "{\"jsonrpc\":\"2.0\",\"method\":\"no/such\"}\n"
        "{\"jsonrpc\":\"2.0\",\"id\":8,\"method\":\"prompts/get\",\"params\":{\"name\":\"nope\"}}\n"
        "{\"jsonrpc\":\"2.0\",\"id\":9,\"method\":\"tools/call\",\"params\":{\"name\":\"get_presence_state\"}}\n"
        "{\"jsonrpc\":\"2.0\",\"id\":10,\"method\":\"initialize\",\"params\":{}}\n";
    QProcess server;
    server.start(kExe, {"--mcp"});
    QVERIFY(server.waitForStarted());
    server.write(input);
    // Closing the input tells the server to finish. The tool call may still be under way then, and
    // its answer must come out before the process ends.
    server.closeWriteChannel();
    QVERIFY(server.waitForFinished(test::scaledMs(30000)));
    fake.kill();
    fake.waitForFinished();
    // A killed socat leaves its socket file behind, and a leftover name would look like a tray to
    // later checks.
    QFile::remove(path);
    QCOMPARE(server.exitCode(), 0);
    QStringList got;
    for (const QByteArray& line : server.readAllStandardOutput().split('\n')) {
        if (line.isEmpty())
            continue;
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        QVERIFY2(!o.isEmpty(), line.constData());  // nothing but protocol on stdout
        // Wrapping the id in a one-element array keeps its type visible: the text "abc" becomes
        // ["abc"], the number 7 becomes [7] and null becomes [null]. A reply with no id at all
        // shows as "-".
        const QString id = o.contains("id") ? QString::fromUtf8(QJsonDocument(QJsonArray{o.value("id")}).toJson(QJsonDocument::Compact)) : "-";
        if (o.contains("error"))
            got << QStringLiteral("%1 %2").arg(id).arg(o.value("error").toObject().value("code").toInt());
        else if (o.value("result").toObject().contains("isError"))
            got << id + " " + o.value("result").toObject().value("content").toArray().at(0).toObject().value("text").toString();
        else
            got << id + " ok";
    }
    // The tool call runs beside the lines after it, so its answer may come
    // after theirs; the rest keep their order.
    const QString call = QStringLiteral("[9] [bad_reply] Tessary 主程序的回复无法解析");
    // The slow answer is counted and then taken out, so the order of the remaining six can be
    // compared exactly.
    QCOMPARE(got.count(call), 1);
    got.removeAll(call);
    const QStringList expected{"[null] -32700", "[null] -32600", "[\"abc\"] ok", "[7] -32601", "[8] -32602",
                               "[10] ok"};
    QCOMPARE(got, expected);
}

TESSARY_TEST_MAIN(TestMcpStdio)
#include "tst_mcpstdio.moc"
