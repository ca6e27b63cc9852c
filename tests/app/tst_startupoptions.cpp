// The command line: options, the message a second start hands over, the
// dispatch of received messages and the interface-scale rule.
#include "app/bringup.h"
#include "app/messagedispatch.h"
#include "app/startup.h"
#include "app/startupoptions.h"
#include "core/navigation.h"
#include "platform/hotkeyservice.h"
#include "platform/hotkeytable.h"
#include "tests/support/testenv.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>

#include <sys/stat.h>

using namespace tessary;

// Checks a start from its command line to its visible result, mostly with table-driven cases.
// Arguments are parsed into options, the options become a message for an instance that already
// runs, and that message is dispatched to callbacks. Further cases cover which paths a start
// accepts, the scale factor, the start-up notice and the image decode limit. Qt Test runs
// initTestCase first, so the sample paths it stores are ready when the _data functions build their
// rows.
class TestStartupOptions : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    // Slots run in declaration order, so this one changes the process-wide decode limit before the
    // table-driven cases run, and restores it at its end.
    void tallImagesDecodeAfterStartUp();
    void parsing_data();
    void parsing();
    void messages_data();
    void messages();
    void startRefusesWhatIsNoRegularFile_data();
    void startRefusesWhatIsNoRegularFile();
    void dispatch_data();
    void dispatch();
    void scale_data();
    void scale();
    void notice_data();
    void notice();

private:
    // Holds the sample files and deletes them with the test object, so no case has to clean up
    // after itself.
    QTemporaryDir m_dir;
    // Empty until initTestCase has run. The rows copy these paths, so they cannot be built any
    // earlier.
    QString m_png, m_jpgUpper, m_txt, m_fifo;
};

void TestStartupOptions::initTestCase()
{
    m_png = m_dir.filePath(QStringLiteral("shot.png"));
    m_jpgUpper = m_dir.filePath(QStringLiteral("PHOTO.JPG"));
    m_txt = m_dir.filePath(QStringLiteral("notes.txt"));
    // One byte is enough: the rows that expect these files to be taken show that neither parsing
    // nor the start's check decodes the picture. Each QFile closes, and so flushes, at the end of
    // its turn.
    for (const QString& p : {m_png, m_jpgUpper, m_txt}) {
        QFile f(p);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    // The name ends in .png on purpose: the pipe passes a test of the suffix, and only a look at
    // the kind of file can tell it from a picture.
    m_fifo = m_dir.filePath(QStringLiteral("pipe.png"));
    QCOMPARE(::mkfifo(QFile::encodeName(m_fifo).constData(), 0600), 0);
}

// Each row: arguments, then "field=value" facts about the parsed options.
void TestStartupOptions::parsing_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QStringList>("facts");
    // Lets a row be written with plain brace lists. A row states just the facts it cares about;
    // parsing() leaves the other fields unchecked.
    auto row = [](const char* name, QStringList args, QStringList facts) {
        QTest::newRow(name) << args << facts;
    };
    // The defaults: -1 stands for no settings tab chosen, and an empty string for a text option
    // that was not given.
    row("nothing", {}, {"silent=0", "screenshotMode=", "imageToOpen=", "settingsTab=-1"});
    row("minimized is silent", {"--minimized"}, {"silent=1"});
    row("ensure-running is silent", {"--ensure-running"}, {"silent=1", "ensureRunning=1"});
    row("elevated restart is silent", {"--elevated-restart"}, {"silent=1", "elevatedRestart=1"});
    row("mcp", {"--mcp"}, {"mcpServer=1"});
    row("screenshot alone is not recognised", {"--screenshot"}, {"screenshotMode="});
    row("screenshot full", {"--screenshot", "full"}, {"screenshotMode=full", "screenshotOutput="});
    // The second value is taken without a look at its dashes, so --silent becomes the output name
    // and the silent flag stays 0.
    row("screenshot takes whatever follows", {"--screenshot", "full", "--silent"},
        {"screenshotMode=full", "screenshotOutput=--silent", "silent=0"});
    row("settings with a word", {"--settings", "abc"}, {"settings=1", "settingsTab=-1"});
    row("settings with a number", {"--settings", "2"}, {"settings=1", "settingsTab=2"});
    // Unlike --run-workflow below, --settings does not swallow a following option: --ai-chat is
    // still read as an option of its own, and the tab stays -1.
    row("settings then an option", {"--settings", "--ai-chat"}, {"settings=1", "settingsTab=-1", "aiChat=1"});
    row("hub then ai-chat", {"--hub", "--ai-chat"}, {"hub=1", "hubPage=", "aiChat=1"});
    row("hub with a page", {"--hub", "mcp"}, {"hub=1", "hubPage=mcp"});
    row("run-workflow trimmed", {"--run-workflow", "  daily "}, {"runWorkflow=daily"});
    row("run-workflow without a value", {"--run-workflow"}, {"runWorkflow="});
    row("dump probe with folder", {"--dump-softs", "/tmp/x"}, {"dumpSofts=/tmp/x"});
    // A missing value leaves the field empty, but the option still counts as known.
    row("dump probe without folder", {"--dump-softs"}, {"dumpSofts=", "unknownOption="});
    row("edit kept as written", {"--edit", "rel/a.png"}, {"imageToOpen=rel/a.png"});
    // The first unknown option is the one kept: --bogus comes later and does not replace
    // --frobnicate. The --quit between them still takes effect.
    row("unknown option noted, the rest still read", {"--frobnicate", "--quit", "--bogus"},
        {"quit=1", "unknownOption=--frobnicate"});
    row("options are case-sensitive", {"--QUIT"}, {"quit=0", "unknownOption=--QUIT"});
    row("help", {"--help"}, {"help=1", "unknownOption="});
    row("short help", {"-h"}, {"help=1"});
    row("a known option without its value is no unknown one", {"--screenshot"}, {"unknownOption="});
    row("Qt's session option and its value", {"-session", "1a2b", "--quit"},
        {"quit=1", "unknownOption=", "imageToOpen="});
    row("Qt's style option with two dashes", {"--style", "fusion"}, {"unknownOption="});
    row("Qt's flag", {"-reverse"}, {"unknownOption="});
    row("a value that looks like an option is a value", {"--run-workflow", "-x"}, {"runWorkflow=-x", "unknownOption="});
    // A bare argument needs an image suffix, in either case, and something at that path. The rows
    // below drop a text file and a missing picture without an error.
    row("bare image", {m_png}, {QStringLiteral("imageToOpen=") + m_png});
    row("bare image, upper-case suffix", {m_jpgUpper}, {QStringLiteral("imageToOpen=") + m_jpgUpper});
    row("bare text file ignored", {m_txt}, {"imageToOpen="});
    row("missing image ignored", {m_dir.filePath(QStringLiteral("gone.png"))}, {"imageToOpen="});
    // Taken, so that the start refuses it aloud rather than capturing.
    row("bare FIFO with an image's name taken", {m_fifo}, {QStringLiteral("imageToOpen=") + m_fifo});
    // Both ways of naming a picture write the same field, so the bare path, coming last, replaces
    // a.png.
    row("later value wins", {"--edit", "a.png", m_png}, {QStringLiteral("imageToOpen=") + m_png});
}

void TestStartupOptions::parsing()
{
    QFETCH(QStringList, args);
    QFETCH(QStringList, facts);
    const StartupOptions o = StartupOptions::parse(args);
    // Turns the fields into text so that one loop can compare them: flags read "0" or "1", numbers
    // are decimal, strings stay as they are. A new field needs an entry here before a row can name
    // it.
    const QHash<QString, QString> fields = {
        {"silent", QString::number(o.silent)},
        {"ensureRunning", QString::number(o.ensureRunning)},
        {"elevatedRestart", QString::number(o.elevatedRestart)},
        {"mcpServer", QString::number(o.mcpServer)},
        {"quit", QString::number(o.quit)},
        {"screenshotMode", o.screenshotMode},
        {"screenshotOutput", o.screenshotOutput},
        {"imageToOpen", o.imageToOpen},
        {"settings", QString::number(o.settings)},
        {"settingsTab", QString::number(o.settingsTab)},
        {"hub", QString::number(o.hub)},
        {"hubPage", o.hubPage},
        {"aiChat", QString::number(o.aiChat)},
        {"runWorkflow", o.runWorkflow},
        {"dumpSofts", o.dumpSofts},
        {"help", QString::number(o.help)},
        {"unknownOption", o.unknownOption},
    };
    for (const QString& fact : facts) {
        const QString key = fact.section(QLatin1Char('='), 0, 0);
        // Takes everything after the first '=', so a value may hold further ones:
        // "imageToOpen=/t/a=b.png" gives "/t/a=b.png", and "hubPage=" gives an empty value.
        const QString value = fact.section(QLatin1Char('='), 1);
        // Without this check a misspelt field with an empty expected value would pass, since
        // value() returns an empty string for a missing key.
        QVERIFY2(fields.contains(key), qPrintable(key));
        QCOMPARE(fields.value(key), value);
    }
}

void TestStartupOptions::messages_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");
    // A region capture is the fallback: options that name no other action, such as --minimized,
    // lead to it too.
    QTest::newRow("none") << QStringList{} << "capture-region";
    QTest::newRow("minimized") << QStringList{"--minimized"} << "capture-region";
    QTest::newRow("annotate") << QStringList{"--annotate"} << "capture-region";
    // Precedence does not follow the order of the arguments here: --settings comes first, yet the
    // message is the one that does nothing.
    QTest::newRow("ensure-running wins") << QStringList{"--settings", "--ensure-running"} << "noop";
    QTest::newRow("settings no number") << QStringList{"--settings"} << "settings:-1";
    QTest::newRow("settings 3") << QStringList{"--settings", "3"} << "settings:3";
    QTest::newRow("workflows") << QStringList{"--workflows"} << "workflows";
    // The colon stays when the page is empty; dispatch_data feeds the same "hub:" back in.
    QTest::newRow("hub empty") << QStringList{"--hub"} << "hub:";
    QTest::newRow("hub page") << QStringList{"--hub", "history"} << "hub:history";
    QTest::newRow("ai chat") << QStringList{"--ai-chat"} << "ai-chat";
    QTest::newRow("run workflow") << QStringList{"--run-workflow", "7"} << "run-workflow:7";
    // The running instance has its own working folder.
    QTest::newRow("edit relative, resolved where written")
        << QStringList{"--edit", "rel/a.png"} << QDir::current().absoluteFilePath(QStringLiteral("rel/a.png")).prepend("edit:");
}

// A start that names something to open checks it before handing it over.
void TestStartupOptions::startRefusesWhatIsNoRegularFile_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("accepted");
    // With no picture named there is nothing to refuse, so the start goes on.
    QTest::newRow("nothing to open") << QStringList{} << true;
    QTest::newRow("a picture") << QStringList{"--edit", m_png} << true;
    // Parsing keeps what --edit names even if it does not exist, so the refusal has to come from
    // this check; a bare missing path never gets this far.
    QTest::newRow("missing file") << QStringList{"--edit", m_dir.filePath("gone.png")} << false;
    // Opening a pipe for reading normally blocks until a writer appears, so a check that simply
    // opened the path could hang the start.
    QTest::newRow("fifo by --edit") << QStringList{"--edit", m_fifo} << false;
    QTest::newRow("fifo by its bare path") << QStringList{m_fifo} << false;
    QTest::newRow("device") << QStringList{"--edit", "/dev/zero"} << false;
    // The kernel reports such a file as a regular one of size 0, so its type alone would not turn
    // it away.
    QTest::newRow("proc file") << QStringList{"--edit", "/proc/self/status"} << false;
}

void TestStartupOptions::startRefusesWhatIsNoRegularFile()
{
    QFETCH(QStringList, args);
    QFETCH(bool, accepted);
    QCOMPARE(startup::imageToOpenIsAccepted(StartupOptions::parse(args)), accepted);
}

void TestStartupOptions::messages()
{
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    QCOMPARE(StartupOptions::parse(args).singleInstanceMessage(), message);
}

void TestStartupOptions::dispatch_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("effect");
    QTest::newRow("capture") << "capture-region" << "region";
    QTest::newRow("edit") << "edit:/tmp/a b.png" << "open:/tmp/a b.png";
    QTest::newRow("settings number") << "settings:3" << "settings:3";
    // Text that is no number falls back to -1, the value a start without a tab number sends.
    QTest::newRow("settings letters") << "settings:abc" << "settings:-1";
    QTest::newRow("hub empty") << "hub:" << "hub:";
    QTest::newRow("hub page") << "hub:mcp" << "hub:mcp";
    QTest::newRow("ai chat") << "ai-chat" << "aichat";
    // The message and the page key differ: "workflows" opens the hub at "workflow".
    QTest::newRow("workflows") << "workflows" << "hub:workflow";
    QTest::newRow("run workflow") << "run-workflow:daily" << "run:daily";
    QTest::newRow("noop") << "noop" << "";
    QTest::newRow("case-sensitive") << "Quit" << "";
    QTest::newRow("unknown") << "frobnicate" << "";
}

void TestStartupOptions::dispatch()
{
    QFETCH(QString, message);
    QFETCH(QString, effect);
    // Collects one entry per callback, in call order, in the notation of the effect column.
    QStringList seen;
    MessageTargets targets;
    targets.requestRegion = [&] { seen << QStringLiteral("region"); };
    targets.openFile = [&](const QString& p) { seen << QStringLiteral("open:") + p; };
    targets.runWorkflow = [&](const QString& r) { seen << QStringLiteral("run:") + r; };
    // These three are globals, not members of MessageTargets, and their lambdas refer to the local
    // list above. They must not outlive this function.
    g_openSettingsPage = [&](int tab) { seen << QStringLiteral("settings:%1").arg(tab); };
    g_openHubAtPage = [&](const QString& key) { seen << QStringLiteral("hub:") + key; };
    g_openEmptyAiChat = [&] { seen << QStringLiteral("aichat"); };
    dispatchSingleInstanceMessage(message, targets);
    // Cleared before the comparison, because QCOMPARE returns from the function on a mismatch and
    // would leave callbacks pointing at a dead list.
    g_openSettingsPage = nullptr;
    g_openHubAtPage = nullptr;
    g_openEmptyAiChat = nullptr;
    // The join also exposes extra calls: two captures would read "region|region". An empty effect
    // demands that no callback ran.
    QCOMPARE(seen.join(QLatin1Char('|')), effect);
    // Without the callbacks installed nothing happens (and nothing crashes).
    dispatchSingleInstanceMessage(message, MessageTargets{});
}

void TestStartupOptions::scale_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("factor");
    QTest::newRow("auto") << "auto" << "";
    QTest::newRow("empty") << "" << "";
    // The setting is a whole percentage from 100 to 300, both ends included, and the factor is
    // that number over 100 with two decimals: 125 gives "1.25". Anything else, "1.5" among them,
    // gives an empty factor.
    QTest::newRow("99") << "99" << "";
    QTest::newRow("301") << "301" << "";
    QTest::newRow("1.5") << "1.5" << "";
    QTest::newRow("100") << "100" << "1.00";
    QTest::newRow("125") << "125" << "1.25";
    QTest::newRow("300") << "300" << "3.00";
}

void TestStartupOptions::scale()
{
    QFETCH(QString, setting);
    QFETCH(QString, factor);
    QCOMPARE(startup::scaleFactorFor(setting), factor);
}

void TestStartupOptions::notice_data()
{
    QTest::addColumn<QList<HotkeyFailure>>("failed");
    QTest::addColumn<bool>("silent");
    QTest::addColumn<int>("pins");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    const HotkeyFailure region{hotkeyid::CaptureRegion, QStringLiteral("区域截图(F6)")};
    const HotkeyFailure fullscreen{hotkeyid::CaptureFullscreen, QStringLiteral("全屏截图(Ctrl+F6)")};
    const HotkeyFailure stop{hotkeyid::KillSwitch, QStringLiteral("自动化紧急停止(Ctrl+Alt+Esc)")};
    const HotkeyFailure workflow{hotkeyid::FirstWorkflow, QStringLiteral("操作流「周报」(Ctrl+Shift+1)")};
    // Opens each failure text. The sections that follow appear only if they have an entry, so the
    // emergency stop alone gets no tray-menu section.
    const QString head = QStringLiteral("这个桌面平台暂不支持全局快捷键，以下快捷键不会生效。\n");
    const QString stopLine = QStringLiteral(
        "自动化紧急停止(Ctrl+Alt+Esc)：在控制中心「开始」页的自动化提示条或「MCP 接入」页点「立即收回」");
    const QString title = HotkeyService::startupNoticeTitle();
    // Failed shortcuts outrank the silent flag; without failures, silence suppresses the notice
    // even if pins were restored.
    QTest::newRow("failures, even when silent")
        << QList<HotkeyFailure>{region, fullscreen} << true << 0 << title
        << head + QStringLiteral("请从托盘菜单使用这些功能：\n区域截图(F6)\n全屏截图(Ctrl+F6)");
    // Only the actions with a tray row are sent to the tray menu.
    QTest::newRow("the emergency stop and a workflow have no tray row")
        << QList<HotkeyFailure>{region, stop, workflow} << false << 0 << title
        << head + QStringLiteral("请从托盘菜单使用这些功能：\n区域截图(F6)\n这些功能不在托盘菜单里：\n") + stopLine
               + QStringLiteral("\n操作流「周报」(Ctrl+Shift+1)：从托盘菜单「操作流…」打开操作流页运行它");
    QTest::newRow("the emergency stop alone")
        << QList<HotkeyFailure>{stop} << false << 0 << title
        << head + QStringLiteral("这些功能不在托盘菜单里：\n") + stopLine;
    QTest::newRow("started") << QList<HotkeyFailure>{} << false << 0 << "Tessary · 已启动" << "按 F6 截图，或右键托盘图标。";
    // With pins restored, their count takes the place of the hint about the tray icon.
    QTest::newRow("started with pins") << QList<HotkeyFailure>{} << false << 3 << "Tessary · 已启动" << "按 F6 截图 · 已还原 3 个钉图";
    QTest::newRow("silent start, nothing") << QList<HotkeyFailure>{} << true << 3 << "" << "";
}

void TestStartupOptions::notice()
{
    QFETCH(QList<HotkeyFailure>, failed);
    QFETCH(bool, silent);
    QFETCH(int, pins);
    QFETCH(QString, title);
    QFETCH(QString, text);
    // The last argument is the capture shortcut as the user reads it; the "started" texts repeat
    // it.
    const StartupNotice n = startupNotice(failed, silent, pins, QStringLiteral("F6"));
    QCOMPARE(n.title, title);
    QCOMPARE(n.text, text);
}

// A capture taller than Qt's default 128 MB decode limit (a long scroll
// capture) opens once start-up has raised the limit; before, it does not.
void TestStartupOptions::tallImagesDecodeAfterStartUp()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tall.png"));
    {
        // 1200 × 30000 pixels at 4 bytes make 144,000,000 bytes, about 137 MiB, just over the
        // limit of 128 set below. The block frees this image before the file is read back.
        QImage tall(1200, 30000, QImage::Format_RGB32);  // 144 MB of pixels
        tall.fill(QColor(30, 90, 160));
        QVERIFY(tall.save(path, "PNG"));
    }
    const int before = QImageReader::allocationLimit();
    // Set explicitly, so that the failing read does not depend on the limit in force when the test
    // begins.
    QImageReader::setAllocationLimit(128);
    QVERIFY(QImageReader(path).read().isNull());
    startup::raiseImageAllocationLimit();
    QVERIFY(QImageReader::allocationLimit() >= 256 + 1);
    QImageReader reader(path);
    reader.setScaledSize(QSize(5, 96));
    const QImage thumb = reader.read();
    QCOMPARE(thumb.size(), QSize(5, 96));
    // The picture has a single colour, so scaling cannot change it, and one pixel shows that real
    // content was decoded.
    QCOMPARE(thumb.pixelColor(2, 50), QColor(30, 90, 160));
    QImageReader::setAllocationLimit(before);
}

TESSARY_TEST_MAIN(TestStartupOptions)
#include "tst_startupoptions.moc"
