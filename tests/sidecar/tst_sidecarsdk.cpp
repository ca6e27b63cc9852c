// tessary-mcp as an AI client sees it: the official MCP SDK's Client and
// StdioClientTransport (tests/support/mcp-sdk-client.mjs) start it with a
// client's environment, before any tessary ran, with tessary running in
// this desktop, and after it quit.

#include "core/identity.h"
#include "tests/sidecar/sidecartest.h"
#include "tests/support/testenv.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>

#include <memory>

using namespace tessary;
using namespace tessary::test;

namespace {

// The pinned SDK and Inspector CLI that the MCP tests install.
const QString kNodeDir = QStringLiteral(TESSARY_MCP_NODE_DIR);

// One run of the client script. result stays empty when no RESULT line was printed or its text was
// not a JSON object, so later lookups then give undefined values.
struct SdkRun {
    int rc = -1;
    QByteArray out;
    QJsonObject result;
};

// Runs the client script once in the given mode, handing it the sidecar's path and the options as
// one compact JSON argument. It asserts nothing itself, so callers check rc first and then read
// result.
SdkRun runSdk(const QString& mode, QJsonObject options, const QStringList& env = {})
{
    SdkRun r;
    QByteArray err;
    // This replaces any value the caller set under the same key. options is taken by value, so
    // againstRunningTessary can pass the same object to two runs.
    options.insert(QStringLiteral("exitWaitMs"), scaledMs(60000));
    r.rc = runProgram(QStringLiteral("node"),
                      {QStringLiteral(TESSARY_SOURCE_DIR "/tests/support/mcp-sdk-client.mjs"), mode,
                       QStringLiteral(TESSARY_MCP_EXE),
                       QString::fromUtf8(QJsonDocument(options).toJson(QJsonDocument::Compact))},
                      &r.out, &err, 180000, env + QStringList{QStringLiteral("SDK_DIR=") + kNodeDir});
    if (!err.isEmpty())
        qWarning().noquote() << "node stderr:" << err;
    // The result has to fit on one line: "RESULT " is seven bytes, so mid(7) leaves just the JSON.
    // If several such lines came, the last would win; other non-empty lines go to the test log.
    for (const QByteArray& l : r.out.split('\n')) {
        if (l.startsWith("RESULT "))
            r.result = QJsonDocument::fromJson(l.mid(7)).object();
        else if (!l.isEmpty())
            qInfo().noquote() << mode << "·" << l;
    }
    return r;
}

// The sidecar the client started ended by itself once its input closed, and
// said nothing of a sanitizer's finding on the way (its standard error, read
// to its end, is shown).
void checkSidecarEnd(const SdkRun& r)
{
    const QString err = r.result.value("stderr").toString();
    if (!err.isEmpty())
        qInfo().noquote() << "tessary-mcp stderr:" << err;
    // The default of -1 matters: a missing or null exit code, as after death by a signal, would
    // become 0 with plain toInt() and pass for a normal end.
    QVERIFY2(r.result.value("exitCode").toInt(-1) == 0,
             qPrintable(QStringLiteral("exit %1, signal %2")
                            .arg(r.result.value("exitCode").toVariant().toString(),
                                 r.result.value("exitSignal").toVariant().toString())));
    // Looked for even after exit code 0, because UndefinedBehaviorSanitizer by default prints its
    // "runtime error:" line and lets the program go on.
    for (const char* finding : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:"})
        QVERIFY2(!err.contains(QLatin1String(finding)), qPrintable(err));
}

// Whether a program in that place counts as a developer build.
QString serverName()
{
    // Judged from the sidecar's own path, while initTestCase judges that of the tray program;
    // TESSARY_DEV plays no part in the name expected here.
    return identity::looksLikeDevBuildPath(QStringLiteral(TESSARY_MCP_EXE)) ? QStringLiteral("tessary-dev")
                                                                            : QStringLiteral("tessary");
}

}  // namespace

// Qt Test runs the slots in the order they are declared, and that order counts:
// beforeAnyTessaryRun needs a data folder without a catalogue, and againstRunningTessary starts
// the program that brings one. initTestCase fills both fields first.
class TestSidecarSdk : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void beforeAnyTessaryRun();
    void inspectorCli_data();
    void inspectorCli();
    void againstRunningTessary();
    void developerInstanceBesideNormal();

private:
    QString m_dataFolder;
    // Extra environment for the sidecar's clients: empty for a normal instance, otherwise the
    // single entry TESSARY_DEV=1.
    QStringList m_devEnv;
};

void TestSidecarSdk::initTestCase()
{
    // A failure in initTestCase keeps the other tests from running, so a missing SDK is reported
    // once, here.
    QVERIFY2(QFile::exists(kNodeDir + QStringLiteral("/node_modules/@modelcontextprotocol/sdk/package.json")),
             "the SDK is installed by the mcp_node_sdk fixture");
    // tessary run from a build folder is a developer instance; its sidecar
    // then gets TESSARY_DEV from the client's configuration, as here.
    const bool dev = identity::looksLikeDevBuildPath(QStringLiteral(TESSARY_EXE));
    if (dev)
        m_devEnv << QStringLiteral("TESSARY_DEV=1");
    // Has to name the folder of the instance under test, since the tests wait for its
    // mcp-tools.json there. With XDG_DATA_HOME=/tmp/x a developer instance gives a path under
    // /tmp/x that ends in Tessary-Dev.
    m_dataFolder = QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME")) +
                   (dev ? QStringLiteral("/Morvane/Tessary-Dev") : QStringLiteral("/Morvane/Tessary"));
}

void TestSidecarSdk::beforeAnyTessaryRun()
{
    // Checks the precondition: a catalogue left in this data folder by an earlier run would mean
    // the sidecar is not being tried before the first start.
    QVERIFY(!QFile::exists(m_dataFolder + QStringLiteral("/mcp-tools.json")));
    const SdkRun r = runSdk(QStringLiteral("offline"), {{QStringLiteral("serverName"), serverName()}}, m_devEnv);
    QVERIFY2(r.rc == 0, r.out.constData());
    checkSidecarEnd(r);
    QCOMPARE(r.result.value("serverInfo").toObject().value("name").toString(), serverName());
    QVERIFY(r.result.value("instructions").toString().contains(QStringLiteral("Tessary")));
    // "[need_gui]" comes back without waiting for anything (retries take 8 s).
    QVERIFY2(r.result.value("needGuiMs").toInt() < test::scaledMs(6000),
             qPrintable(QString::number(r.result.value("needGuiMs").toInt())));
}

void TestSidecarSdk::inspectorCli_data()
{
    // The names must match the QFETCH calls in inspectorCli, and each row streams its values in
    // this order: arguments, exit code, expected text.
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("rc");
    QTest::addColumn<QString>("expected");  // in its output
    // Matched literally, space included, so the row also depends on how the Inspector lays out its
    // JSON.
    QTest::newRow("tools/list") << QStringList{"--method", "tools/list"} << 0 << R"("tools": [])";
    QTest::newRow("prompts/list") << QStringList{"--method", "prompts/list"} << 0 << R"("name": "annotate-active-window")";
    // A tool that fails still answers with a normal result carrying the error text, so exit code 0
    // is expected; the rows below that end in a protocol error expect 1.
    QTest::newRow("tools/call") << QStringList{"--method", "tools/call", "--tool-name", "list_recent_shots"} << 0
                                << "[need_gui] Tessary 主程序未运行";
    QTest::newRow("resources/list") << QStringList{"--method", "resources/list"} << 0 << R"("resources": [])";
    QTest::newRow("resources/read") << QStringList{"--method", "resources/read", "--uri", "tessary:shot/1"} << 1
                                    << "MCP error -32002: Cannot read resource — Tessary 主程序未运行或无响应";
    QTest::newRow("prompts/get unknown") << QStringList{"--method", "prompts/get", "--prompt-name", "nope"} << 1
                                         << "MCP error -32602: Unknown prompt: nope";
}

void TestSidecarSdk::inspectorCli()
{
    // The Inspector's command-line client, a second peer nobody here wrote.
    // It finds its own package file from the folder it runs in.
    QFETCH(QStringList, args);
    QFETCH(int, rc);
    QFETCH(QString, expected);
    const QString build = kNodeDir + QStringLiteral("/node_modules/@modelcontextprotocol/inspector-cli/build");
    QByteArray out, err;
    const int code = runProgram(QStringLiteral("node"),
                                QStringList{build + QStringLiteral("/index.js"), QStringLiteral(TESSARY_MCP_EXE)} + args,
                                &out, &err, 60000, m_devEnv, build);
    // Both streams are joined so that a row need not say which of them carries its text.
    const QString all = QString::fromUtf8(out + err);
    // Compared before the exit code, so that a mismatch shows the whole output and not just two
    // numbers.
    QVERIFY2(all.contains(expected), qPrintable(all));
    QCOMPARE(code, rc);
}

void TestSidecarSdk::againstRunningTessary()
{
    QProcess tessary;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    tessary.setProcessEnvironment(env);
    tessary.setProcessChannelMode(QProcess::ForwardedChannels);
    tessary.start(QStringLiteral(TESSARY_EXE), {QStringLiteral("--minimized")});
    QVERIFY(tessary.waitForStarted());
    // Whatever fails below, the program does not outlive the test.
    const std::unique_ptr<QProcess, void (*)(QProcess*)> stopper(&tessary, [](QProcess* p) {
        // The deleter frees nothing, as tessary lives on the stack. It is declared after the
        // process and so runs before its destructor, also when a failed check returns early; after
        // the orderly quit below it finds NotRunning and does nothing.
        if (p->state() != QProcess::NotRunning) {
            p->kill();
            p->waitForFinished(5000);
        }
    });
    const QString catalogue = m_dataFolder + QStringLiteral("/mcp-tools.json");
    // The file's appearance is taken as the sign that the program is up. This works because
    // beforeAnyTessaryRun found no such file; an old one would end the wait at once.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(catalogue), test::scaledMs(60000));

    const QJsonObject options{{QStringLiteral("serverName"), serverName()},
                              {QStringLiteral("catalogue"), catalogue}};
    SdkRun r = runSdk(QStringLiteral("online"), options, m_devEnv);
    QVERIFY2(r.rc == 0, r.out.constData());
    checkSidecarEnd(r);

    // The screenshot is a real PNG of this desktop, for ImageMagick too.
    const QString png = testHome() + QStringLiteral("/fullscreen.png");
    {
        // The inner scope closes the file, and so flushes it, before identify reads it.
        QFile f(png);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray::fromBase64(r.result.value("image").toString().toLatin1()));
    }
    QByteArray identified;
    QCOMPARE(runProgram(QStringLiteral("identify"), {QStringLiteral("-format"), QStringLiteral("%m %w %h"), png},
                        &identified),
             0);
    // Holds only on a desktop of exactly 1920 by 1080 pixels.
    QCOMPARE(identified.trimmed(), QByteArray("PNG 1920 1080"));
    // The blob is optional in the result. When present, it need only be some image format that
    // identify knows, so no type or size is fixed.
    if (r.result.contains("readBlob")) {
        const QString shot = testHome() + QStringLiteral("/resource.bin");
        QFile f(shot);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray::fromBase64(r.result.value("readBlob").toString().toLatin1()));
        f.close();
        QByteArray kind;
        QCOMPARE(runProgram(QStringLiteral("identify"), {QStringLiteral("-format"), QStringLiteral("%m"), shot}, &kind), 0);
        QVERIFY(!kind.trimmed().isEmpty());
    }

    QCOMPARE(runProgram(QStringLiteral(TESSARY_EXE), {QStringLiteral("--quit")}, nullptr, nullptr, 30000), 0);
    // The quit command returning 0 is not enough: the "gone" run must start only after the tray
    // process itself has ended.
    QVERIFY(tessary.waitForFinished(test::scaledMs(30000)));

    r = runSdk(QStringLiteral("gone"), options, m_devEnv);
    QVERIFY2(r.rc == 0, r.out.constData());
    checkSidecarEnd(r);
}

namespace {

// A tray program of the given instance, stopped at scope exit.
struct Tray {
    QProcess p;
    QStringList env;
    explicit Tray(const QStringList& e) : env(e)
    {
        QProcessEnvironment pe = QProcessEnvironment::systemEnvironment();
        // Must come before the loop: it drops a value inherited from the test's own environment,
        // and the loop puts it back for the developer instance only.
        pe.remove(QStringLiteral("TESSARY_DEV"));
        // Splits at the first equals sign: "TESSARY_DEV=1" gives the name TESSARY_DEV and the
        // value 1, and "A=b=c" would keep "b=c" whole.
        for (const QString& kv : env)
            pe.insert(kv.section(QLatin1Char('='), 0, 0), kv.section(QLatin1Char('='), 1));
        p.setProcessEnvironment(pe);
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(QStringLiteral(TESSARY_EXE), {QStringLiteral("--minimized")});
    }
    ~Tray()
    {
        if (p.state() == QProcess::NotRunning)
            return;
        // The quit command gets the environment of this instance, since another may be running
        // beside it. For the normal one that is the bare variable name, the same form as normalEnv
        // in the test below.
        runProgram(QStringLiteral(TESSARY_EXE), {QStringLiteral("--quit")}, nullptr, nullptr, 20000,
                   env.isEmpty() ? QStringList{QStringLiteral("TESSARY_DEV")} : env);
        if (!p.waitForFinished(test::scaledMs(20000)))
            p.kill();
        // After kill() this gathers the ended process before QProcess is destroyed; if it had
        // already finished, the call returns at once.
        p.waitForFinished(5000);
    }
};

// Asks a fresh sidecar for its resource list and counts the entries. A missing reply or an error
// counts as 0, the same as an empty history.
int resourceCount(const QStringList& env)
{
    const SidecarRun r = runSidecar(rpc(1, QStringLiteral("resources/list")), env);
    return r.replies.value(0).value("result").toObject().value("resources").toArray().size();
}

}  // namespace

void TestSidecarSdk::developerInstanceBesideNormal()
{
    // Two tray programs side by side; a capture through the developer one's
    // sidecar lands in its history only.
    if (identity::looksLikeDevBuildPath(QStringLiteral(TESSARY_EXE)))
        QSKIP("tessary lies in a build folder here, so both would be developer instances");
    const QString base = QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME")) + QStringLiteral("/Morvane/");
    // Catalogues from earlier tests would satisfy the waits below before either program was ready.
    QFile::remove(base + QStringLiteral("Tessary/mcp-tools.json"));
    QFile::remove(base + QStringLiteral("Tessary-Dev/mcp-tools.json"));
    Tray normal({});
    Tray dev({QStringLiteral("TESSARY_DEV=1")});
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(base + QStringLiteral("Tessary/mcp-tools.json")), test::scaledMs(60000));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(base + QStringLiteral("Tessary-Dev/mcp-tools.json")), test::scaledMs(60000));
    const QStringList devEnv{QStringLiteral("TESSARY_DEV=1")};
    const QStringList normalEnv{QStringLiteral("TESSARY_DEV")};
    // Counts are taken before the capture because earlier tests may have left shots behind. With 3
    // normal and 0 developer entries, the test expects 3 and 1 afterwards.
    const int normalBefore = resourceCount(normalEnv);
    const int devBefore = resourceCount(devEnv);

    const SidecarRun shot = runSidecar(toolCall(1, QStringLiteral("screenshot_fullscreen")), devEnv);
    const QJsonObject result = shot.replies.value(0).value("result").toObject();
    // Output is cut to 400 bytes because a reply holding a base64 image can be huge. A missing
    // reply has no isError and passes here, but then fails the type check on the next line.
    QVERIFY2(!result.value("isError").toBool(), shot.out.left(400).constData());
    QCOMPARE(result.value("content").toArray().first().toObject().value("type").toString(), QStringLiteral("image"));

    QCOMPARE(resourceCount(devEnv), devBefore + 1);
    QCOMPARE(resourceCount(normalEnv), normalBefore);
}

TESSARY_TEST_MAIN(TestSidecarSdk)
#include "tst_sidecarsdk.moc"
