// The registry and the road of one call, on a real history database and a
// "config.ini" written by the settings store: declarations and the three
// catalogue shapes, the settings copy seeing every write at once, get_presence_state,
// the gates in their order with a presence double, verdicts, the overlay
// hooks, the last-shot flag, the workflow recorder, and the audit rows as
// the sqlite3 tool and ImageMagick read them. A settings file that cannot be
// read or parsed closes every gate.
#include "core/configmanager.h"
#include "history/storageservice.h"
#include "mcp/tools/mcptools_families.h"
#include "mcp/mcptoolfamilies.h"
#include "mcp/mcptooldispatcher.h"
#include "mcp/mcptools_common.h"
#include "tests/mcp/mcptest.h"
#include "tests/support/english.h"
#include "tests/support/testenv.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QPainter>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <stdexcept>

using namespace tessary;
using namespace tessary::mcptest;

namespace {

QString configPath()
{
    return ConfigManager::instance().filePath();
}

// Takes the key out through a separate QSettings object, as an outside writer would, and syncs so
// the file has changed before the next read. With the key absent, a read falls back to the default
// its caller gives.
void removeRawKey(const QString& key)
{
    QSettings ini(configPath(), QSettings::IniFormat);
    ini.remove(key);
    ini.sync();
}

// Ids grow with each row, so the largest belongs to the latest call to finish. Tests read it right
// after a dispatch, before another call can add a row.
qint64 lastAuditId()
{
    return sqlite(QStringLiteral("SELECT max(id) FROM mcp_audit")).toLongLong();
}

// The column goes into the statement as plain SQL text, which lets callers ask for expressions
// such as "thumb IS NULL" or "substr(params, 295)" as well as column names. It is meant for
// literals written in the tests.
QString auditField(qint64 id, const char* column)
{
    return sqlite(QStringLiteral("SELECT %1 FROM mcp_audit WHERE id = %2").arg(QLatin1String(column)).arg(id));
}

QByteArray pngOf(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A tool result holding one single-coloured image of the given size, built through the same helper
// the tools use. QPixmap needs a GUI application to be running.
QJsonObject imageResult(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(QColor(20, 160, 90));
    return mcptools::mcpOkImage(QPixmap::fromImage(image));
}

// Root reads any file whatever its mode; for the unreadable-file case this
// thread gives up that override while it runs (capabilities are per thread).
class WithoutFileOverride {
public:
    // Leaves m_active false when nothing was changed, either because the process is not root or
    // because a system call failed; usable() tells these two apart.
    WithoutFileOverride()
    {
        if (geteuid() != 0)
            return;
        // Version 3 of the interface spreads the capability bits over two data records, hence the
        // arrays of two. A pid of 0 means the calling thread.
        m_header.version = _LINUX_CAPABILITY_VERSION_3;
        m_header.pid = 0;
        if (syscall(SYS_capget, &m_header, m_saved) != 0)
            return;
        __user_cap_data_struct reduced[2] = {m_saved[0], m_saved[1]};
        // Either of the two capabilities would let root open a file of mode 000, so both go. Only
        // the effective set is reduced: the permitted set keeps them, and that is what allows the
        // destructor to raise them again.
        reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        m_active = syscall(SYS_capset, &m_header, reduced) == 0;
    }
    // Restores the saved sets only if the constructor really reduced them; after a failed capget,
    // m_saved would hold nothing worth writing back.
    ~WithoutFileOverride()
    {
        if (m_active)
            syscall(SYS_capset, &m_header, m_saved);
    }
    // True when file modes now bind this thread: it never was root, or the override was dropped.
    // Check it before relying on an unreadable file, since root with its override would still read
    // it.
    bool usable() const { return geteuid() != 0 || m_active; }

private:
    __user_cap_header_struct m_header{};
    __user_cap_data_struct m_saved[2]{};
    bool m_active = false;
};

}  // namespace

// Qt Test runs initTestCase() once, then init() before every test function and every data row, in
// the order the slots are declared. The dispatcher, its tools, the audit table and the settings
// file outlive each test, so init() resets what the tests change, and auditRowsAsSqliteReadsThem()
// can count on rows written by the slots before it.
class TestMcpDispatch : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void registryReplacesInPlace();
    void builtinsRegisterOnce();
    void catalogueShapes();
    void settingsCopy();
    void settingsSeenAtOnce_data();
    void settingsSeenAtOnce();
    void settingsFileForms_data();
    void settingsFileForms();
    void presenceStateOnThisDesktop();
    void presenceStateWithDouble();
    void gates_data();
    void gates();
    void refusalsNameTheLabelsShown_data();
    void refusalsNameTheLabelsShown();
    void settingsStoreChangeAppliesToTheNextCall();
    void unreadableSettingsCloseEveryGate_data();
    void unreadableSettingsCloseEveryGate();
    void verdicts_data();
    void verdicts();
    void exceptionsAreCaught();
    void unknownTool();
    void lastShotFlag();
    void auditRowsAsSqliteReadsThem();
    void auditSummaries_data();
    void auditSummaries();
    void auditThumbnail();
    void reentrantCallsKeepTheirFrames();
    void hookRecords();
    void cleanupTestCase();

private:
    void addTestTools();
    void installDoubles();
    void setGate(const QString& key, const QString& value);

    // The shared instance: a tool registered on it stays for the tests that follow. Tests that
    // need a registry of their own create a local dispatcher instead.
    McpToolDispatcher& d = McpToolDispatcher::instance();
    // What the tools from addTestTools() hand back; a test sets it before dispatching.
    QJsonObject m_nextResult;
    // Counts handler runs of those tools, which is how a test tells a refused call from one that
    // ran.
    int m_runs = 0;
    // One text line per overlay hook call, in the order they came.
    QStringList m_overlay;
    // The presence double.
    bool m_yield = false;
    bool m_secure = false;
    qint64 m_msSinceInput = 4611686018427387903LL;
    // The window last passed to shouldYield; it stays 0 when presence was not asked.
    int m_askedWindow = 0;
    // How often the dispatcher reported automation activity.
    int m_stamps = 0;
    int m_tracking = 0;
};

// The order matters. The message handler goes in first so later output is caught, the tool
// families are installed before registerBuiltinTools() draws on them, and the test tools come
// last, because a later registration replaces an earlier tool of the same name: "click" and its
// like then run the test handler instead of acting on the desktop.
void TestMcpDispatch::initTestCase()
{
    QLoggingCategory::setFilterRules(QStringLiteral("tessary.core.debug=true"));
    g_previousHandler = qInstallMessageHandler(catchMessage);
    ConfigManager::instance().load();
    // What the workflow recorder would be told, as one line per call.
    McpToolDispatcher::setCallObserver(
        [](const QString& tool, const QJsonObject&, bool ok, const QString& acted) {
            // Gives lines like "call observer · noteCall click ok Save button". verdicts()
            // compares the whole line and other tests count its start, so changing the wording
            // here means changing them too.
            QString line = QStringLiteral("call observer · noteCall %1 %2")
                               .arg(tool, ok ? QStringLiteral("ok") : QStringLiteral("failed"));
            // Added only when there is a name, so a plain success ends in "ok" with no blank
            // behind it.
            if (!acted.isEmpty())
                line += QLatin1Char(' ') + acted;
            // Goes out as a log message, which the installed handler collects. Without noquote()
            // the stream would put the string in quotation marks and the exact comparisons would
            // fail.
            qInfo().noquote() << line;
        });
    StorageService::instance().initialize();
    QVERIFY(StorageService::instance().isReady());
    QVERIFY(QFile::exists(configPath()));
    mcptools::installBuiltinToolFamilies();
    d.registerBuiltinTools();
    addTestTools();
}

// Puts in both sets of hooks, each reading or writing this object's members. init() calls it
// before every test because presenceStateOnThisDesktop() takes the presence checks away.
void TestMcpDispatch::installDoubles()
{
    McpToolDispatcher::PresenceChecks p;
    p.ensureTracking = [this] { ++m_tracking; };
    // Notes the window before answering, so a test can see the length the dispatcher settled on
    // after applying its bounds.
    p.shouldYield = [this](int window) {
        m_askedWindow = window;
        return m_yield;
    };
    p.msSinceLastUserInput = [this] { return m_msSinceInput; };
    p.noteAutomationActivity = [this] { ++m_stamps; };
    p.isSecureContext = [this] { return m_secure; };
    // The text turns up again in the expected refusals, in the audit summary and as the "blocker"
    // member of get_presence_state.
    p.lastSecureReason = [this] { return QStringLiteral("Start menu open"); };
    McpToolDispatcher::setPresenceChecks(p);

    McpToolDispatcher::ActionOverlayHooks o;
    // The rectangle is ignored. Trimming drops the blank left by an empty detail, so a click at
    // 10,20 is noted as "show 点击 10,20".
    o.show = [this](const QRect&, const QPoint& pt, const QString& title, const QString& detail) {
        m_overlay << QStringLiteral("show %1 %2,%3 %4").arg(title).arg(pt.x()).arg(pt.y()).arg(detail).trimmed();
    };
    o.finished = [this](bool ok, const QString& note) {
        m_overlay << QStringLiteral("finished %1 %2").arg(ok ? "ok" : "failed", note).trimmed();
    };
    o.hide = [this] { m_overlay << QStringLiteral("hide"); };
    McpToolDispatcher::setActionOverlayHooks(o);
}

// Registers one tool for each combination of tier and capture or record mark that the gates tell
// apart. They share one handler, so differences between calls come from the declarations and the
// settings, not from what a tool does.
void TestMcpDispatch::addTestTools()
{
    auto add = [this](const char* name, int tier, bool captures, bool records) {
        ToolSpec s;
        s.name = QLatin1String(name);
        s.description = QStringLiteral("test tool");
        s.inputSchema = mcptools::schemaNoProps();
        s.tier = ToolTier(tier);
        s.capturesScreen = captures;
        s.recordsScreen = records;
        // Counts the run and returns the prepared result, ignoring the arguments. It captures this
        // object, which therefore has to outlive the registration.
        s.handler = [this](const QJsonObject&) {
            ++m_runs;
            return m_nextResult;
        };
        // What the real tools of these names declare of themselves.
        const QString n = s.name;
        // The delete gate needs a tool with this mark. t_change has the same tier without it, and
        // gates() shows that one running while deletion is switched off.
        s.deletes = n == QLatin1String("delete_shot");
        // These marks steer the audit log: arguments of a typing tool are recorded as lengths, and
        // so is the text a reading tool returns.
        s.typesText = n == QLatin1String("type_text") || n == QLatin1String("clipboard_set");
        s.readsUserText = n == QLatin1String("clipboard_get");
        d.registerTool(std::move(s));
    };
    add("t_read", 0, false, false);
    add("t_change", 1, false, false);
    add("delete_shot", 1, false, false);
    add("t_capture", 0, true, false);
    add("t_record", 1, false, true);
    add("click", 2, false, false);
    // Falls under two gates at once, which makes it the tool that shows which of them is asked
    // first.
    add("t_capture_click", 2, true, false);
    add("type_text", 2, false, false);
    add("clipboard_set", 1, false, false);
    add("clipboard_get", 0, false, false);
    // The two screenshot names matter to lastShotFlag(): an image from the full-screen tool clears
    // the caller's last-shot record, while one from the window tool does not.
    add("screenshot_window", 0, true, false);
    add("screenshot_fullscreen", 0, true, false);
}

// Applies one "key=value" setting, through the store's own setter for the keys listed and straight
// into the file for others, such as ai/mcpYieldToUser. The next dispatch must notice either way of
// writing.
void TestMcpDispatch::setGate(const QString& key, const QString& value)
{
    ConfigManager& c = ConfigManager::instance();
    // Anything but "true" counts as off for the switches. The grant's end is a number and is read
    // from the value itself.
    const bool on = value == QLatin1String("true");
    if (key == QLatin1String("ai/mcpAllowScreenshot"))
        c.setMcpAllowScreenshot(on);
    else if (key == QLatin1String("ai/mcpAllowRecording"))
        c.setMcpAllowRecording(on);
    else if (key == QLatin1String("ai/mcpAllowDelete"))
        c.setMcpAllowDelete(on);
    else if (key == QLatin1String("ai/mcpAllowAutomation"))
        c.setMcpAllowAutomation(on);
    else if (key == QLatin1String("ai/mcpAutomationAlwaysAllow"))
        c.setMcpAutomationAlwaysAllow(on);
    else if (key == QLatin1String("ai/mcpAutomationArmedUntil"))
        c.setMcpAutomationArmedUntil(value.toLongLong());
    else if (key == QLatin1String("ai/mcpAuditKeepImages"))
        c.setMcpAuditKeepImages(on);
    else
        writeRawKey(key, value);
}

// Every case starts from the store's defaults, with automation granted
// for good so the tier-2 cases pass the arming gate unless they say so.
void TestMcpDispatch::init()
{
    keepCatching();
    installDoubles();
    ConfigManager& c = ConfigManager::instance();
    c.setMcpAllowScreenshot(true);
    c.setMcpAllowRecording(false);
    c.setMcpAllowDelete(true);
    c.setMcpAllowAutomation(true);
    c.setMcpAutomationAlwaysAllow(true);
    // No timed grant is running, so a case that switches always-allow off is unarmed until it sets
    // an end time itself.
    c.setMcpAutomationArmedUntil(0);
    c.setMcpAuditKeepImages(false);
    // Removed instead of set, so the dispatcher's own defaults apply; gates() relies on this when
    // it expects a window of 2500 ms.
    removeRawKey(QStringLiteral("ai/mcpYieldToUser"));
    removeRawKey(QStringLiteral("ai/mcpYieldWindowMs"));
    removeRawKey(QStringLiteral("ai/mcpShowActionOverlay"));
    // "done" serves twice in gates(), as the reply's text and as the audit summary of a call that
    // ran.
    m_nextResult = mcptools::mcpOkText(QStringLiteral("done"));
    m_runs = 0;
    m_overlay.clear();
    m_yield = false;
    m_secure = false;
    m_msSinceInput = 4611686018427387903LL;
    m_askedWindow = 0;
    m_stamps = 0;
    m_tracking = 0;
    // Cleared last, so messages logged by the setters above do not count towards the test.
    g_messages.clear();
}

// Registering a known name swaps the tool but keeps its place in the list, so clients see a stable
// order. Uses a local dispatcher to control exactly which names exist.
void TestMcpDispatch::registryReplacesInPlace()
{
    McpToolDispatcher local;
    for (const char* name : {"alpha", "beta", "gamma"}) {
        ToolSpec s;
        s.name = QLatin1String(name);
        s.description = QStringLiteral("first");
        local.registerTool(s);
    }
    ToolSpec again;
    again.name = QStringLiteral("beta");
    again.description = QStringLiteral("second");
    again.tier = ToolTier(2);
    again.capturesScreen = true;
    again.handler = [](const QJsonObject&) { return mcptools::mcpOkText(QStringLiteral("new")); };
    local.registerTool(again);
    // Names differ by case: "Beta" does not replace "beta" but joins the list as a fourth tool.
    ToolSpec cased;
    cased.name = QStringLiteral("Beta");
    local.registerTool(cased);

    const QJsonArray list = local.toolsList();
    QStringList names;
    for (const QJsonValue& v : list)
        names << v.toObject().value("name").toString();
    QCOMPARE(names, (QStringList{"alpha", "beta", "gamma", "Beta"}));
    QCOMPARE(list.at(1).toObject().value("description").toString(), QStringLiteral("second"));
    QVERIFY(local.hasTool(QStringLiteral("beta")));
    QVERIFY(!local.hasTool(QStringLiteral("BETA")));
    QCOMPARE(local.errorResult(QStringLiteral("x")), mcptools::mcpError(QStringLiteral("x")));
}

// Both installing the families and registering the built-ins are repeated here, and initTestCase()
// already installed them once before. The tool lists show whether a repeat adds or moves anything.
void TestMcpDispatch::builtinsRegisterOnce()
{
    McpToolDispatcher local;
    mcptools::installBuiltinToolFamilies();
    local.registerBuiltinTools();
    const QJsonArray first = local.toolsList();
    QVERIFY(!first.isEmpty());
    QCOMPARE(first.last().toObject().value("name").toString(), QStringLiteral("get_presence_state"));
    ToolSpec extra;
    extra.name = QStringLiteral("added_later");
    local.registerTool(extra);
    mcptools::installBuiltinToolFamilies();
    local.registerBuiltinTools();  // as the chat window would, after start-up
    const QJsonArray second = local.toolsList();
    QCOMPARE(second.size(), first.size() + 1);
    // Still last, so the second registration neither appended the built-ins again nor moved them
    // behind the later tool.
    QCOMPARE(second.last().toObject().value("name").toString(), QStringLiteral("added_later"));
    // Every family registered once: no name twice, the background set among
    // them (declared, though this desktop leaves it out of the catalogue).
    QStringList names = local.toolNames();
    // removeDuplicates() returns how many entries it dropped, so 0 means every name was there
    // once.
    QCOMPARE(names.removeDuplicates(), 0);
    // toolNames() lists what is registered, whereas the catalogue leaves out tools whose
    // isAvailable() is false. A tool can therefore be known by name and still not be offered.
    QVERIFY(names.contains(QStringLiteral("background_start")));
    QVERIFY(!local.isAvailable(QStringLiteral("background_start")));
}

// Registers a tool without arguments, one with optional and nested arguments, and one whose schema
// is no object, then compares the three lists built from the same specs. The tools stay in
// registration order, so index 1 is some_args in each list.
void TestMcpDispatch::catalogueShapes()
{
    McpToolDispatcher local;
    ToolSpec none;
    none.name = QStringLiteral("no_args");
    none.description = QStringLiteral("d1");
    none.inputSchema = mcptools::schemaNoProps();
    local.registerTool(none);
    ToolSpec some;
    some.name = QStringLiteral("some_args");
    some.description = QStringLiteral("d2");
    // One property is itself named "items" and holds an array of objects. Code that completes the
    // schema must not mistake it for the array keyword or reach into the nested object.
    some.inputSchema = json(R"({"type":"object","properties":{"a":{"type":"string"},"b":{"type":"integer"},
        "items":{"type":"array","items":{"type":"object","properties":{"k":{"type":"string"}}}}},"required":["a"]})");
    local.registerTool(some);
    ToolSpec other;
    other.name = QStringLiteral("odd_schema");
    // Not an object schema, so there are no properties to complete; the last check expects it to
    // pass through unchanged.
    other.inputSchema = json(R"({"type":"string"})");
    local.registerTool(other);

    const QJsonArray mcp = local.toolsList();
    QCOMPARE(mcp.at(1).toObject(), (QJsonObject{{"name", "some_args"}, {"description", "d2"},
                                                 {"inputSchema", some.inputSchema},
                                                 {"annotations", QJsonObject{{"readOnlyHint", true}}}}));
    // Same schema under input_schema instead of inputSchema, and no annotations.
    const QJsonArray claude = local.toolsListForClaude();
    QCOMPARE(claude.at(1).toObject(), (QJsonObject{{"name", "some_args"}, {"description", "d2"},
                                                    {"input_schema", some.inputSchema}}));

    // Here the schema moves to "parameters" and is completed at its top level:
    // additionalProperties false, and an empty required list where none was declared.
    const QJsonArray openai = local.toolsListForOpenAi();
    QCOMPARE(openai.at(0).toObject(),
             json(R"({"type":"function","name":"no_args","description":"d1","strict":false,
                 "parameters":{"additionalProperties":false,"properties":{},"required":[],"type":"object"}})"));
    const QJsonObject p = openai.at(1).toObject().value("parameters").toObject();
    QCOMPARE(p.value("required").toArray(), QJsonArray{"a"});  // declared list kept, b stays optional
    QCOMPARE(p.value("additionalProperties"), QJsonValue(false));
    QCOMPARE(p.value("properties").toObject().value("items").toObject(),
             some.inputSchema.value("properties").toObject().value("items").toObject());  // nested untouched
    // QJsonObject returns its keys sorted, so this compares the set of members and says nothing
    // about the order in which they were added.
    QCOMPARE(openai.at(1).toObject().keys(),
             (QStringList{"description", "name", "parameters", "strict", "type"}));
    QCOMPARE(openai.at(2).toObject().value("parameters").toObject(), other.inputSchema);
}

void TestMcpDispatch::settingsCopy()
{
    // A value that is no number yields the default given by the caller. The two reads pass
    // different defaults, 2500 and -5, to show that it is really the caller's.
    writeRawKey(QStringLiteral("ai/mcpYieldWindowMs"), QStringLiteral("lots"));
    QCOMPARE(McpToolDispatcher::readConfigInt("ai/mcpYieldWindowMs", 2500), 2500);
    QCOMPARE(McpToolDispatcher::readConfigLongLong("ai/mcpYieldWindowMs", -5), qint64(-5));
    QCOMPARE(McpToolDispatcher::readConfigInt("ai/noSuchKey", 17), 17);
    QCOMPARE(McpToolDispatcher::readConfigBool("ai/noSuchKey", true), true);
}

// Whoever writes the file, and however, the next read sees the new value,
// though the copy was synchronised just before.
void TestMcpDispatch::settingsSeenAtOnce_data()
{
    QTest::addColumn<QString>("writer");
    QTest::newRow("the settings store") << QStringLiteral("store");
    QTest::newRow("another settings writer") << QStringLiteral("qsettings");
    QTest::newRow("another process, replacing the file") << QStringLiteral("sed");
    QTest::newRow("rewritten in place, same size") << QStringLiteral("inplace");
}

void TestMcpDispatch::settingsSeenAtOnce()
{
    QFETCH(QString, writer);
    // Start value for the loop, whose first check expects 4000.
    writeRawKey(QStringLiteral("ai/mcpYieldWindowMs"), 4000);
    // All values have four digits, so the file keeps its size from one round to the next and a
    // comparison of sizes alone would miss the change. Each round first reads the old value to
    // bring the copy up to date, then writes and reads again at once.
    for (int value = 4001; value <= 4004; ++value) {
        QCOMPARE(McpToolDispatcher::readConfigInt("ai/mcpYieldWindowMs", 2500), value - 1);  // synchronises
        if (writer == QLatin1String("store")) {
            QVERIFY(ConfigManager::instance().setMcpYieldWindowMs(value));
        } else if (writer == QLatin1String("qsettings")) {
            writeRawKey(QStringLiteral("ai/mcpYieldWindowMs"), value);
        } else if (writer == QLatin1String("sed")) {
            // sed -i writes a new file and renames it over the old one, so the path suddenly
            // belongs to another file. A reader that held on to the old one would go on seeing the
            // previous value.
            QCOMPARE(test::runProgram(QStringLiteral("sed"),
                                      {QStringLiteral("-i"),
                                       QStringLiteral("s/^mcpYieldWindowMs=.*/mcpYieldWindowMs=%1/").arg(value),
                                       configPath()}),
                     0);
        } else {
            QFile f(configPath());
            // Opened without truncation, so the same file is overwritten where it lies, the
            // opposite of what sed does.
            QVERIFY(f.open(QIODevice::ReadWrite));
            QByteArray bytes = f.readAll();
            const QByteArray from = "mcpYieldWindowMs=" + QByteArray::number(value - 1) + '\n';
            // Without this check a line written in another form would leave replace() with nothing
            // to do, and the failure would show up later as a stale read.
            QVERIFY(bytes.contains(from));
            bytes.replace(from, "mcpYieldWindowMs=" + QByteArray::number(value) + '\n');
            // readAll() left the position at the end; writing from there would append a second
            // copy of the settings.
            QVERIFY(f.seek(0));
            QCOMPARE(f.write(bytes), qint64(bytes.size()));
            // Closing flushes QFile's buffer. Until then the new bytes may not be in the file the
            // dispatcher reads.
            f.close();
        }
        QCOMPARE(McpToolDispatcher::readConfigInt("ai/mcpYieldWindowMs", 2500), value);
        // yieldWindowMs() keeps its result between 300 and 600000, so these values come back as
        // they are.
        QCOMPARE(McpToolDispatcher::yieldWindowMs(), value);
    }
}

void TestMcpDispatch::settingsFileForms_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("trusted");
    QTest::addColumn<int>("window");  // ai/mcpYieldWindowMs as read, default 2500
    QTest::newRow("byte-order mark and CRLF") << QByteArray("\xEF\xBB\xBF[ai]\r\nmcpYieldWindowMs=1234\r\n") << true
                                              << 1234;
    QTest::newRow("quoted value") << QByteArray("[ai]\nmcpYieldWindowMs=\"1235\"\n") << true << 1235;
    // The key stands in two sections: the 9 under General must not win over the 77 under ai, and
    // the blanks around the equals sign and after the number are dropped.
    QTest::newRow("comments, blanks, General") << QByteArray("; settings\n# more\n\n[General]\nmcpYieldWindowMs=9\n[ai]\n"
                                                             "mcpYieldWindowMs = 77 \n")
                                               << true << 77;
    // The key exists only under General, so ai/mcpYieldWindowMs is absent and the default comes
    // back, while the file itself counts as sound.
    QTest::newRow("top-level key is no group key") << QByteArray("[General]\nmcpYieldWindowMs=9\n") << true << 2500;
    // %59 is the escaped letter Y, so the key reads mcpYieldWindowMs once decoded.
    QTest::newRow("escaped key") << QByteArray("[ai]\nmcp%59ieldWindowMs=88\n") << true << 88;
    QTest::newRow("line without =") << QByteArray("[ai]\nmcpYieldWindowMs 1234\n") << false << 2500;
    QTest::newRow("open section") << QByteArray("[ai\nmcpYieldWindowMs=1\n") << false << 2500;
    // The key before the bad bytes is well formed, and still its 1 is not used: a file is taken as
    // a whole or not at all.
    QTest::newRow("not UTF-8") << QByteArray("[ai]\nmcpYieldWindowMs=1\nname=\xff\xfe\n") << false << 2500;
    // An empty file is valid and merely sets nothing, which keeps a fresh installation working on
    // the defaults.
    QTest::newRow("empty file") << QByteArray() << true << 2500;
}

void TestMcpDispatch::settingsFileForms()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, trusted);
    QFETCH(int, window);
    QFile f(configPath());
    QVERIFY(f.open(QIODevice::ReadOnly));
    // Kept so the real settings can be written back below; later tests share this file.
    const QByteArray kept = f.readAll();
    f.close();
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(file);
    f.close();
    const bool gotTrusted = McpToolDispatcher::configFileTrustworthy();
    const int gotWindow = McpToolDispatcher::readConfigInt("ai/mcpYieldWindowMs", 2500);
    // t_capture shows the effect on a real gate: with a sound file the absent switch means
    // allowed, with a refused file the call is turned down.
    const bool screenshotsAllowed =
        !d.dispatch(QStringLiteral("ai_chat"), QStringLiteral("t_capture"), {}).value("isError").toBool();
    // The file is restored before the first comparison. QCOMPARE leaves the function when it
    // fails, and a damaged file would then spill over into the tests that follow.
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(kept);
    f.close();
    QCOMPARE(gotTrusted, trusted);
    QCOMPARE(gotWindow, window);
    QCOMPARE(screenshotsAllowed, trusted);  // absent switch: the table's default, on
}

void TestMcpDispatch::presenceStateOnThisDesktop()
{
    // An empty record takes the doubles out for this test only; init() installs them again before
    // the next.
    McpToolDispatcher::setPresenceChecks({});  // the real services
    const QJsonObject r = d.dispatch(QStringLiteral("external_mcp"), QStringLiteral("get_presence_state"),
                                     QJsonObject{{"ignored", 1}});
    QCOMPARE(firstText(r), QStringLiteral("CLEAR — no recent user input and no sensitive window in focus; "
                                          "automation may proceed."));
    QCOMPARE(r.value("yielding"), QJsonValue(false));
    // -1 says that no input time is known, which the reply treats as no recent input and not as
    // input a moment ago.
    QCOMPARE(r.value("ms_since_user_input").toInteger(), -1);
    QCOMPARE(r.value("retry_after_ms").toInteger(), 0);
    QCOMPARE(r.value("secure_focus"), QJsonValue(false));
    QCOMPARE(r.value("blocker"), QJsonValue(QString()));
    QVERIFY(!r.contains("isError"));
    QCOMPARE(auditField(lastAuditId(), "verdict"), QStringLiteral("auto"));
}

void TestMcpDispatch::presenceStateWithDouble()
{
    struct Row {
        const char* window;
        int used;
    };
    // The window is held between 300 and 600000 ms: 100 is raised to 300, 900000 lowered to
    // 600000, and 1200 used as it is.
    for (const Row& row : {Row{"100", 300}, Row{"900000", 600000}, Row{"1200", 1200}}) {
        writeRawKey(QStringLiteral("ai/mcpYieldWindowMs"), QLatin1String(row.window));
            m_yield = true;
        // With the last input 40 ms ago, the wait is the window less 40: 260, 599960 and 1160 ms
        // for the three rows.
        m_msSinceInput = 40;
        const QJsonObject r = d.dispatch(QStringLiteral("ai_chat"), QStringLiteral("get_presence_state"), {});
        QCOMPARE(m_askedWindow, row.used);
        QCOMPARE(firstText(r), QStringLiteral("YIELDING — the user is active (last input 40 ms ago). Wait ~%1 ms "
                                              "before retrying automation.")
                                   .arg(row.used - 40));
        QCOMPARE(r.value("retry_after_ms").toInteger(), row.used - 40);
        QCOMPARE(r.value("ms_since_user_input").toInteger(), 40);
    }
    // m_yield is still true from the loop, so both conditions hold, and the sensitive window is
    // the one reported. Waiting alone would not clear it.
    m_secure = true;
    const QJsonObject r = d.dispatch(QStringLiteral("ai_chat"), QStringLiteral("get_presence_state"), {});
    QVERIFY(firstText(r).startsWith(QStringLiteral("BLOCKED by a sensitive/system window — Start menu open.")));
    QCOMPARE(r.value("blocker").toString(), QStringLiteral("Start menu open"));
    QCOMPARE(m_stamps, 0);  // asking is no automation
    // Asking for the state must not start the input tracking either.
    QCOMPARE(m_tracking, 0);
}

// Each row starts from the settings of init() and lists only what differs. The stamps column tells
// how far a refused call got, since the automation stamp comes after the yield check.
void TestMcpDispatch::gates_data()
{
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QStringList>("settings");  // key=value pairs
    QTest::addColumn<int>("presence");          // 0 quiet, 1 user active, 2 sensitive focus
    QTest::addColumn<QString>("summary");       // audit summary; "done" when the tool ran
    QTest::addColumn<QString>("textStart");
    QTest::addColumn<int>("stamps");

    // NOW and SOON stand for this second and two seconds on, when the row runs.
    QTest::newRow("capturing tier 2, screenshots off: screenshot gate first")
        << "t_capture_click" << QStringList{"ai/mcpAllowScreenshot=false", "ai/mcpAllowAutomation=false"} << 0
        << "screenshot disabled by user" << "Screenshot via AI is disabled by the user. Ask them to turn on 「允许 AI 截屏」"
        << 0;
    // No settings are listed because init() already leaves recording off, as the store's default
    // does.
    QTest::newRow("recording off out of the box")
        << "t_record" << QStringList{} << 0 << "recording disabled by user"
        << "Screen RECORDING via AI is disabled (this one is OFF out of the box" << 0;
    QTest::newRow("recording on") << "t_record" << QStringList{"ai/mcpAllowRecording=true"} << 0 << "done" << "done" << 0;
    QTest::newRow("delete off") << "delete_shot" << QStringList{"ai/mcpAllowDelete=false"} << 0
                                << "delete disabled by user" << "Delete via AI is disabled by the user." << 0;
    // All the switches listed are off and the user is active, yet the call runs without a stamp:
    // of the tier 1 tools, only those that delete or record meet a gate here.
    QTest::newRow("other tier 1 never gated")
        << "t_change" << QStringList{"ai/mcpAllowDelete=false", "ai/mcpAllowAutomation=false",
                                     "ai/mcpAllowScreenshot=false", "ai/mcpAutomationAlwaysAllow=false"}
        << 1 << "done" << "done" << 0;
    QTest::newRow("automation off") << "click" << QStringList{"ai/mcpAllowAutomation=false"} << 0
                                    << "automation disabled by user"
                                    << "Mouse/keyboard automation via AI is disabled by the user." << 0;
    // The end of the grant is exclusive: once the clock reads the very second stored, the grant is
    // over. Should a second pass before the dispatch, the row still holds.
    QTest::newRow("not armed: grant ends this second")
        << "click" << QStringList{"ai/mcpAutomationAlwaysAllow=false", "ai/mcpAutomationArmedUntil=NOW"} << 0
        << "not armed" << "Automation is not armed." << 0;
    // Two seconds leave room for the clock to turn over between writing the setting and
    // dispatching; one second could already have run out.
    QTest::newRow("armed: grant runs on") << "click"
                                          << QStringList{"ai/mcpAutomationAlwaysAllow=false",
                                                         "ai/mcpAutomationArmedUntil=SOON"}
                                          << 0 << "done" << "done" << 1;
    QTest::newRow("user active") << "click" << QStringList{} << 1 << "yielded to user"
                                 << "Yielded: the user is interacting with the screen right now (last input 500 ms ago)."
                                 << 0;
    // The setting only lifts the refusal. The call is still stamped, as any automation that gets
    // past the yield check.
    QTest::newRow("yield off: runs, still stamped") << "click" << QStringList{"ai/mcpYieldToUser=false"} << 1
                                                    << "done" << "done" << 1;
    // Refused and yet stamped once, unlike the yielded call above: the focus check comes after the
    // stamp.
    QTest::newRow("sensitive focus") << "type_text" << QStringList{} << 2 << "secure focus: Start menu open"
                                     << "Automation rejected: a sensitive/system window currently has focus — Start "
                                        "menu open. Retrying alone will NOT clear this;"
                                     << 1;
    QTest::newRow("tier 0 never asks presence") << "t_read" << QStringList{"ai/mcpAllowAutomation=false"} << 2
                                                << "done" << "done" << 0;
}

// Applies the row's settings, dispatches once, and then checks the outcome from several sides:
// handler runs, reply, stamps, and the one audit row the call must leave behind.
void TestMcpDispatch::gates()
{
    QFETCH(QString, tool);
    QFETCH(QStringList, settings);
    QFETCH(int, presence);
    QFETCH(QString, summary);
    QFETCH(QString, textStart);
    QFETCH(int, stamps);
    for (const QString& kv : settings) {
        const int eq = kv.indexOf(QLatin1Char('='));
        QString value = kv.mid(eq + 1);
        // The times are worked out here because Qt Test builds the whole table before running its
        // first row; a time stored there could be out of date by the time its row runs.
        if (value == QLatin1String("NOW") || value == QLatin1String("SOON"))
            value = QString::number(QDateTime::currentSecsSinceEpoch() + (value == QLatin1String("SOON") ? 2 : 0));
        setGate(kv.left(eq), value);
    }
    m_yield = presence == 1;
    m_secure = presence == 2;
    m_msSinceInput = 500;
    const qint64 before = lastAuditId();
    const QJsonObject r = d.dispatch(QStringLiteral("external_mcp"), tool, QJsonObject{{"x", 1}, {"y", 2}});
    const bool ran = summary == QLatin1String("done");
    QCOMPARE(m_runs, ran ? 1 : 0);
    QVERIFY2(firstText(r).startsWith(textStart), qPrintable(firstText(r)));
    QCOMPARE(r.value("isError").toBool(), !ran);
    // A tool or gate may mark a result with _denied for the dispatcher's own use; the caller must
    // not see it.
    QVERIFY(!r.contains("_denied"));
    QCOMPARE(m_stamps, stamps);
    const qint64 id = lastAuditId();
    // Exactly one row for each call, refused ones included, so no refusal goes unlogged and none
    // is logged twice.
    QCOMPARE(id, before + 1);
    QCOMPARE(auditField(id, "tool"), tool);
    QCOMPARE(auditField(id, "source"), QStringLiteral("external_mcp"));
    QCOMPARE(auditField(id, "result"), summary);
    QCOMPARE(auditField(id, "verdict"), ran ? QStringLiteral("auto") : QStringLiteral("denied"));
    if (!ran) {
        QVERIFY(m_overlay.isEmpty());  // a refused call never touches the overlay
        QCOMPARE(auditField(id, "thumb IS NULL"), QStringLiteral("1"));
        QCOMPARE(countMessages(QStringLiteral("call observer")), 0);
    }
    if (summary == QLatin1String("yielded to user")) {
        QCOMPARE(m_askedWindow, 2500);
        // 2500 ms of window less the 500 ms since the last input. Only a yielded call carries this
        // member, since other refusals do not clear by waiting.
        QCOMPARE(r.value("retry_after_ms").toInteger(), 2000);
        QVERIFY(firstText(r).contains(QStringLiteral("Wait ~2000 ms and retry.")));
    } else {
        QVERIFY(!r.contains("retry_after_ms"));
    }
    if (summary == QLatin1String("not armed"))
        QVERIFY(firstText(r).endsWith(QStringLiteral("The user can revoke the grant at any time on the same page.")));
}

// What a refusal tells the model to have the user click is named as the
// interface shows it: the Chinese labels in Chinese, the English ones when
// the English translation is in force.
void TestMcpDispatch::refusalsNameTheLabelsShown_data()
{
    QTest::addColumn<bool>("english");
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QStringList>("settings");
    QTest::addColumn<QString>("text");
    const QStringList screenshotsOff{"ai/mcpAllowScreenshot=false"};
    const QStringList automationOff{"ai/mcpAllowAutomation=false"};
    // Both ways to be armed have to be off; either one alone would let the click through to the
    // presence checks.
    const QStringList unarmed{"ai/mcpAutomationAlwaysAllow=false", "ai/mcpAutomationArmedUntil=0"};
    QTest::newRow("zh screenshots") << false << "t_capture" << screenshotsOff
                                    << "Screenshot via AI is disabled by the user. Ask them to turn on 「允许 AI 截屏」 on "
                                       "Tessary's 「MCP 接入」 page (「安全门控」 section). Do not retry before that.";
    QTest::newRow("en screenshots") << true << "t_capture" << screenshotsOff
                                    << "Screenshot via AI is disabled by the user. Ask them to turn on \"Allow AI to take "
                                       "screenshots\" on Tessary's \"MCP access\" page (\"Safety gates\" section). Do not "
                                       "retry before that.";
    QTest::newRow("en automation") << true << "click" << automationOff
                                   << "Mouse/keyboard automation via AI is disabled by the user. Ask them to turn on "
                                      "\"Allow AI to control mouse and keyboard\" on Tessary's \"MCP access\" page "
                                      "(\"Mouse and keyboard automation\" section).";
    QTest::newRow("zh unarmed") << false << "click" << unarmed
                                << "Automation is not armed. Ask the user to open Tessary's 「MCP 接入」 page, 「鼠键自动化」 "
                                   "section, and click 「立即授权」 (a time-limited grant) or turn on 「始终允许（不限时）」";
    QTest::newRow("en unarmed") << true << "click" << unarmed
                                << "Automation is not armed. Ask the user to open Tessary's \"MCP access\" page, \"Mouse "
                                   "and keyboard automation\" section, and click \"Arm now\" (a time-limited grant) or "
                                   "turn on \"Always allow (no time limit)\"";
}

void TestMcpDispatch::refusalsNameTheLabelsShown()
{
    QFETCH(bool, english);
    QFETCH(QString, tool);
    QFETCH(QStringList, settings);
    QFETCH(QString, text);
    // The key is what precedes the first equals sign, the value all that follows it.
    for (const QString& kv : settings)
        setGate(kv.section(QLatin1Char('='), 0, 0), kv.section(QLatin1Char('='), 1));
    test::English texts(english);
    QVERIFY(texts.ok());
    const QJsonObject r = d.dispatch(QStringLiteral("external_mcp"), tool, QJsonObject{{"x", 1}, {"y", 2}});
    // The translation is ended as soon as the reply is in hand, before any check can leave the
    // function early.
    texts.end();
    QVERIFY(r.value("isError").toBool());
    QVERIFY2(firstText(r).startsWith(text), qPrintable(firstText(r)));
    // The corner brackets appear only around the Chinese labels, so this catches a label left
    // untranslated further along, past the part compared above.
    QCOMPARE(firstText(r).contains(QStringLiteral("「")), !english);
    QCOMPARE(m_runs, 0);
}

// The first call has already read the switch as on, so the second would go through if the
// dispatcher kept that answer. The change comes from the store while the dispatcher is running,
// with nothing told to it directly.
void TestMcpDispatch::settingsStoreChangeAppliesToTheNextCall()
{
    QCOMPARE(d.dispatch(QStringLiteral("ai_chat"), QStringLiteral("t_capture"), {}).value("isError").toBool(), false);
    ConfigManager::instance().setMcpAllowScreenshot(false);
    const QJsonObject later = d.dispatch(QStringLiteral("ai_chat"), QStringLiteral("t_capture"), {});
    QCOMPARE(later.value("isError").toBool(), true);
    QVERIFY(firstText(later).startsWith(QStringLiteral("Screenshot via AI is disabled")));
}

void TestMcpDispatch::unreadableSettingsCloseEveryGate_data()
{
    QTest::addColumn<QString>("damage");
    QTest::newRow("garbage") << "garbage";
    QTest::newRow("binary") << "binary";
    QTest::newRow("unreadable (chmod 000)") << "chmod";
    QTest::newRow("a folder in its place") << "folder";
    // The file itself parses here and only one switch has an unusable value, yet the gates of the
    // other switches close as well.
    QTest::newRow("a switch that is no boolean") << "maybe";
}

// Damages the settings file in the way the row names, calls one tool for each gate, and then puts
// the file back to see the gates open again. The file's bytes are saved first because the later
// tests need them.
void TestMcpDispatch::unreadableSettingsCloseEveryGate()
{
    QFETCH(QString, damage);
    // Everything open first: the damage alone must close the gates.
    ConfigManager::instance().setMcpAllowRecording(true);
    // With yielding switched off in the file, a gate still closed for "click" cannot be blamed on
    // the active user simulated below.
    writeRawKey(QStringLiteral("ai/mcpYieldToUser"), QStringLiteral("false"));
    writeRawKey(QStringLiteral("ai/mcpShowActionOverlay"), QStringLiteral("false"));
    const QString path = configPath();
    QFile original(path);
    QVERIFY(original.open(QIODevice::ReadOnly));
    const QByteArray kept = original.readAll();
    original.close();

    // Held by pointer so that only the chmod row gives up the override, and so that it can be
    // returned before the function ends.
    std::unique_ptr<WithoutFileOverride> noOverride;
    if (damage == QLatin1String("garbage") || damage == QLatin1String("binary")) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The length is given because the bytes contain zeros; without it QByteArray would stop at
        // the first one.
        f.write(damage == QLatin1String("garbage") ? QByteArray("this is not a settings file\n{\"ai\": 1}\n")
                                                   : QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
    } else if (damage == QLatin1String("chmod")) {
        QVERIFY(QFile::setPermissions(path, QFileDevice::Permissions()));
        noOverride = std::make_unique<WithoutFileOverride>();
        QVERIFY2(noOverride->usable(), "could not give up root's file override");
        QFile probe(path);
        // Makes sure the file really cannot be opened. If it could, the gates would stay open and
        // the failure would point to the wrong place.
        QVERIFY(!probe.open(QIODevice::ReadOnly));
    } else if (damage == QLatin1String("folder")) {
        // The path still exists but names a directory, so a test for mere existence would not
        // notice anything wrong.
        QVERIFY(QFile::rename(path, path + QStringLiteral(".aside")));
        QVERIFY(QDir().mkdir(path));
    } else {
        writeRawKey(QStringLiteral("ai/mcpAllowDelete"), QStringLiteral("maybe"));
    }

    // The user appears active, yet "click" has to answer with the settings reason: unreadable
    // settings are reported before presence is asked.
    m_yield = true;
    m_msSinceInput = 100;
    struct Call {
        const char* tool;
        const char* textStart;
    };
    // The reply names the unreadable setting, never a user's choice.
    const QString reason = damage == QLatin1String("maybe")
                               ? QStringLiteral("the setting ai/mcpAllowDelete in Tessary's config.ini holds "
                                                "\"maybe\", which is not true or false")
                               : QStringLiteral("Tessary's settings file (config.ini) cannot be read or is not a "
                                                "settings file");
    // One tool for each of the four gates. With "maybe", every one of them names
    // ai/mcpAllowDelete, the setting at fault, and not the switch belonging to its own gate.
    for (const Call& c : {Call{"t_capture", "Screenshot via AI is blocked: "},
                          Call{"t_record", "Screen recording via AI is blocked: "},
                          Call{"delete_shot", "Delete via AI is blocked: "},
                          Call{"click", "Mouse/keyboard automation via AI is blocked: "}}) {
        const QJsonObject r = d.dispatch(QStringLiteral("external_mcp"), QLatin1String(c.tool), {});
        QVERIFY2(firstText(r).startsWith(QLatin1String(c.textStart) + reason), qPrintable(firstText(r)));
        // "disabled" is the word for a choice the user made. Here it would send the model to ask
        // for a switch that may well be on.
        QVERIFY2(!firstText(r).contains(QLatin1String("disabled")), qPrintable(firstText(r)));
        // The log keeps the two cases apart too, with the same summary for all four gates.
        QCOMPARE(auditField(lastAuditId(), "result"), QStringLiteral("settings unreadable"));
    }
    QCOMPARE(m_runs, 0);
    // Ungated tools still run.
    QCOMPARE(d.dispatch(QStringLiteral("external_mcp"), QStringLiteral("t_change"), {}).value("isError").toBool(),
             false);
    QCOMPARE(m_runs, 1);
    // Gives root its file override back before the file is restored.
    noOverride.reset();

    // Put back: the gates open again, also when the file comes back as it
    // was (same size and time), as after a chmod or a rename.
    if (damage == QLatin1String("folder")) {
        // The folder has to go first, because QFile::rename() does not replace something already
        // at the target.
        QVERIFY(QDir().rmdir(path));
        QVERIFY(QFile::rename(path + QStringLiteral(".aside"), path));
    } else if (damage == QLatin1String("chmod")) {
        QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    } else {
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(kept);
    }
    // t_record is the telling choice: recording is off by default and was switched on at the top
    // of this test, so success means the restored file was read and not just the defaults assumed.
    const QJsonObject again = d.dispatch(QStringLiteral("external_mcp"), QStringLiteral("t_record"), {});
    QVERIFY2(!again.value("isError").toBool(), qPrintable(firstText(again)));
}

void TestMcpDispatch::verdicts_data()
{
    QTest::addColumn<QByteArray>("result");
    QTest::addColumn<QString>("verdict");
    QTest::addColumn<QString>("overlay");
    QTest::addColumn<QString>("recorder");  // the recorder's line ending
    // The words "Refused:" at the start of an error text turn the verdict into denied; the next
    // row, an error without them, is logged as error.
    QTest::newRow("Refused: text") << QByteArray(R"({"content":[{"type":"text","text":"Refused: not here"}],"isError":true})")
                                   << "denied" << "finished failed 失败" << "failed";
    QTest::newRow("plain failure") << QByteArray(R"({"content":[{"type":"text","text":"It broke"}],"isError":true})")
                                   << "error" << "finished failed 失败" << "failed";
    // The three listeners judge differently here: the audit log says denied, the recorder hears
    // failed, and the overlay shows ok because it goes by isError alone.
    QTest::newRow("_denied without isError")
        << QByteArray(R"({"content":[{"type":"text","text":"no thanks"}],"_denied":true})") << "denied" << "finished ok"
        << "failed";
    // The element's name reaches the recorder, and verdicts() checks that it is taken out of the
    // reply.
    QTest::newRow("success with acted element")
        << QByteArray(R"({"content":[{"type":"text","text":"clicked"}],"_actedElementName":"Save button"})") << "auto"
        << "finished ok" << "ok Save button";
    // The value counts and not the member's presence, though the member is removed from the reply
    // all the same.
    QTest::newRow("_denied false is no refusal")
        << QByteArray(R"({"content":[{"type":"text","text":"fine"}],"_denied":false})") << "auto" << "finished ok"
        << "ok";
}

// Sends each prepared result through "click", a tool that has an overlay description, and checks
// what the caller, the overlay, the audit row and the recorder each make of it.
void TestMcpDispatch::verdicts()
{
    QFETCH(QByteArray, result);
    QFETCH(QString, verdict);
    QFETCH(QString, overlay);
    QFETCH(QString, recorder);
    m_nextResult = QJsonDocument::fromJson(result).object();
    const QJsonObject r = d.dispatch(QStringLiteral("workflow_replay"), QStringLiteral("click"),
                                     QJsonObject{{"x", 10}, {"y", 20}});
    QVERIFY(!r.contains("_denied"));
    QVERIFY(!r.contains("_actedElementName"));
    QCOMPARE(r.value("content"), m_nextResult.value("content"));
    // The whole list is compared, so the overlay is shown once, at the point given by x and y, and
    // finished once.
    QCOMPARE(m_overlay, (QStringList{"show 点击 10,20", overlay}));
    const qint64 id = lastAuditId();
    QCOMPARE(auditField(id, "verdict"), verdict);
    QCOMPARE(auditField(id, "source"), QStringLiteral("workflow_replay"));
    // Filtering on the tool's name and comparing with a list of one also proves that the recorder
    // was told exactly once.
    QCOMPARE(g_messages.filter(QStringLiteral("call observer · noteCall click ")),
             QStringList{QStringLiteral("call observer · noteCall click ") + recorder});
}

// A throwing handler must end as an ordinary error reply with an audit row, not leave the
// dispatcher. The tools go into a local dispatcher so the "click" of the shared one stays as it
// is; presence checks and overlay hooks are static and apply to both.
void TestMcpDispatch::exceptionsAreCaught()
{
    ToolSpec s;
    s.name = QStringLiteral("click");  // tier 2 and described, so the overlay shows
    s.tier = ToolTier(2);
    s.handler = [](const QJsonObject&) -> QJsonObject { throw std::runtime_error("disk on fire"); };
    McpToolDispatcher local;
    local.registerTool(s);
    mcptools::lastShotSlot().valid = true;
    QJsonObject r = local.dispatch(QStringLiteral("ai_chat"), QStringLiteral("click"), {});
    QCOMPARE(r, mcptools::mcpError(QStringLiteral("Internal exception: disk on fire")));
    // Without arguments the point is 0,0. The overlay is closed with its own note, 异常, so an
    // exception does not leave it standing on the screen.
    QCOMPARE(m_overlay, (QStringList{"show 点击 0,0", "finished failed 异常"}));
    qint64 id = lastAuditId();
    QCOMPARE(auditField(id, "verdict"), QStringLiteral("error"));
    QCOMPARE(auditField(id, "result"), QStringLiteral("Internal exception: disk on fire"));

    s.tier = ToolTier(0);
    // Something that does not derive from std::exception has no message to pass on, hence the
    // fixed text.
    s.handler = [](const QJsonObject&) -> QJsonObject { throw 42; };
    local.registerTool(s);
    r = local.dispatch(QStringLiteral("ai_chat"), QStringLiteral("click"), {});
    QCOMPARE(r, mcptools::mcpError(QStringLiteral("Internal exception (unknown)")));
    QCOMPARE(auditField(lastAuditId(), "verdict"), QStringLiteral("error"));

    // A tool registered without a handler fails when called, through the same path as a throwing
    // one. Only the start of the reply is compared, since the rest depends on the library's
    // wording.
    ToolSpec empty;
    empty.name = QStringLiteral("no_handler");
    local.registerTool(empty);
    r = local.dispatch(QStringLiteral("ai_chat"), QStringLiteral("no_handler"), {});
    QVERIFY(firstText(r).startsWith(QStringLiteral("Internal exception: ")));
    QVERIFY(mcptools::lastShotSlot().valid);  // a throwing tool never clears it
    // Calls that ended in an exception are not passed to the recorder at all, not even as failed.
    QCOMPARE(countMessages(QStringLiteral("call observer")), 0);
}

void TestMcpDispatch::unknownTool()
{
    const QString longName = QStringLiteral("n").repeated(400);
    QJsonObject r = d.dispatch(QStringLiteral("external_mcp"), QStringLiteral("nope"), QJsonObject{{"a", 1}});
    // The name comes back in the reply, and the call is logged as an error although no tool was
    // there to run.
    QCOMPARE(r, mcptools::mcpError(QStringLiteral("Unknown tool: nope")));
    qint64 id = lastAuditId();
    QCOMPARE(auditField(id, "tool"), QStringLiteral("nope"));
    QCOMPARE(auditField(id, "result"), QStringLiteral("unknown tool"));
    QCOMPARE(auditField(id, "verdict"), QStringLiteral("error"));
    QCOMPARE(auditField(id, "params"), QStringLiteral("{\"a\":1}"));
    d.dispatch(QStringLiteral("external_mcp"), longName, {});
    id = lastAuditId();
    // Long names are cut to 300 characters and given an ellipsis, so 400 become 301. The name
    // comes from the caller and would otherwise set the size of the row.
    QCOMPARE(auditField(id, "length(tool)"), QStringLiteral("301"));
    QCOMPARE(auditField(id, "tool"), longName.left(300) + QChar(0x2026));
    QCOMPARE(countMessages(QStringLiteral("call observer")), 0);
}

// Each caller has a last-shot record of its own. It is cleared only when that same caller receives
// an image from the full-screen tool; the calls below change one of these conditions at a time,
// with the clearing case at the end.
void TestMcpDispatch::lastShotFlag()
{
    m_nextResult = imageResult(8, 8);
    mcptools::lastShotSlotFor(QStringLiteral("ai_chat")).valid = true;
    d.dispatch(QStringLiteral("ai_chat"), QStringLiteral("screenshot_window"), {});
    QVERIFY(mcptools::lastShotSlotFor(QStringLiteral("ai_chat")).valid);
    m_nextResult = mcptools::mcpOkText(QStringLiteral("no image"));
    // Right tool, right caller, but the result has no image, so the record must survive.
    d.dispatch(QStringLiteral("ai_chat"), QStringLiteral("screenshot_fullscreen"), {});
    QVERIFY(mcptools::lastShotSlotFor(QStringLiteral("ai_chat")).valid);
    // An image for another caller leaves this caller's record alone.
    m_nextResult = imageResult(8, 8);
    d.dispatch(QStringLiteral("external_mcp"), QStringLiteral("screenshot_fullscreen"), {});
    QVERIFY(mcptools::lastShotSlotFor(QStringLiteral("ai_chat")).valid);
    d.dispatch(QStringLiteral("ai_chat"), QStringLiteral("screenshot_fullscreen"), {});
    QVERIFY(!mcptools::lastShotSlotFor(QStringLiteral("ai_chat")).valid);
    // A capturing tool hides the overlay first; a capturing tier-2 tool
    // then shows it.
    m_overlay.clear();
    d.dispatch(QStringLiteral("ai_chat"), QStringLiteral("t_capture_click"), {});
    // The list holds "hide" alone: an overlay that was never shown is not finished either.
    QCOMPARE(m_overlay, QStringList{"hide"});  // no description for this tool
    m_overlay.clear();
    writeRawKey(QStringLiteral("ai/mcpShowActionOverlay"), QStringLiteral("false"));
    // "click" does have a description and would be shown, so the empty list is the work of the
    // setting.
    d.dispatch(QStringLiteral("ai_chat"), QStringLiteral("click"), {});
    QVERIFY(m_overlay.isEmpty());
}

void TestMcpDispatch::auditRowsAsSqliteReadsThem()
{
    // Builds arguments whose compact JSON is exactly n characters long, to land on either side of
    // the 300-character cut: 300 takes a value of 292.
    auto paramsOfLength = [](int n) {
        // {"k":"xxx…"} is 8 characters around the value.
        return QJsonObject{{"k", QString(n - 8, QLatin1Char('x'))}};
    };
    d.dispatch(QStringLiteral("external_mcp"), QStringLiteral("t_read"), paramsOfLength(300));
    const qint64 whole = lastAuditId();
    d.dispatch(QStringLiteral("external_mcp"), QStringLiteral("t_read"), paramsOfLength(301));
    const qint64 cutRow = lastAuditId();
    QCOMPARE(auditField(whole, "length(params)"), QStringLiteral("300"));
    // Positions in SQLite start at 1. The value fills 7 to 298, so from 295 on there are four x
    // and the closing two characters, nothing cut.
    QCOMPARE(auditField(whole, "substr(params, 295)"), QStringLiteral("xxxx\"}"));
    QCOMPARE(auditField(cutRow, "length(params)"), QStringLiteral("301"));
    // 301 characters are cut to 300 plus an ellipsis, which again makes 301. The length alone
    // cannot tell that from an uncut row, but the missing brace can.
    QCOMPARE(auditField(cutRow, "substr(params, 299)"), QStringLiteral("x\"") + QChar(0x2026));

    // Typed text stays out of the log, before the cut too.
    const QString secret = QStringLiteral("hunter2-correct-horse");
    // The text of 21 characters is logged as its length, while the coordinate stays readable.
    d.dispatch(QStringLiteral("ai_chat"), QStringLiteral("type_text"), QJsonObject{{"text", secret}, {"x", 1}});
    const qint64 typed = lastAuditId();
    QCOMPARE(auditField(typed, "params"), QStringLiteral("{\"text\":\"21 字\",\"x\":1}"));
    // 21 and 400 characters make 421. The number under "value" is masked as well, as the five
    // digits it is written with, so a secret sent as a number does not slip through.
    d.dispatch(QStringLiteral("ai_chat"), QStringLiteral("clipboard_set"),
               QJsonObject{{"text", secret + QString(400, QLatin1Char('y'))}, {"value", 12345}});
    const qint64 clip = lastAuditId();
    QCOMPARE(auditField(clip, "params"), QStringLiteral("{\"text\":\"421 字\",\"value\":\"5 字\"}"));
    // Read-back tools: kind and size only.
    m_nextResult = mcptools::mcpOkText(secret);
    d.dispatch(QStringLiteral("ai_chat"), QStringLiteral("clipboard_get"), {});
    const qint64 got = lastAuditId();
    QCOMPARE(auditField(got, "result"), QStringLiteral("text, 21 chars"));
    // An error from the same tool is logged in full: it is a message about the clipboard, not its
    // contents.
    m_nextResult = mcptools::mcpError(QStringLiteral("Clipboard is empty"));
    d.dispatch(QStringLiteral("ai_chat"), QStringLiteral("clipboard_get"), {});
    QCOMPARE(auditField(lastAuditId(), "result"), QStringLiteral("Clipboard is empty"));

    // Searches the whole table, not just the rows above, and the tool name along with arguments
    // and results.
    QCOMPARE(sqlite(QStringLiteral("SELECT count(*) FROM mcp_audit WHERE params LIKE '%hunter2%' OR result LIKE "
                                   "'%hunter2%' OR tool LIKE '%hunter2%'")),
             QStringLiteral("0"));
    // Every verdict there is, all written by the runs above.
    QCOMPARE(sqlite(QStringLiteral("SELECT group_concat(v, ',') FROM (SELECT DISTINCT verdict AS v FROM mcp_audit "
                                   "ORDER BY v)")),
             QStringLiteral("auto,denied,error"));
    QCOMPARE(sqlite(QStringLiteral("SELECT count(*) FROM mcp_audit WHERE created_at IS NULL OR created_at = ''")),
             QStringLiteral("0"));
}

void TestMcpDispatch::auditSummaries_data()
{
    QTest::addColumn<QJsonObject>("result");
    QTest::addColumn<QString>("summary");
    QString lines;
    // Numbers are padded to two digits, so each line is 11 characters long with its line feed.
    for (int i = 0; i < 50; ++i)
        lines += QStringLiteral("line %1 ok\n").arg(i, 2, 10, QLatin1Char('0'));
    QTest::newRow("image only") << imageResult(4, 4) << "image/png";
    // With nothing to summarise, the summary falls back to "ok", so the column is not left blank.
    QTest::newRow("no content") << QJsonObject() << "ok";
    QTest::newRow("empty text") << mcptools::mcpOkText(QString()) << "ok";
    // One text part is limited to 120 characters: ten whole lines of 11 and the first ten
    // characters of the eleventh. Line feeds become blanks, and this cut adds no ellipsis.
    QTest::newRow("500 characters with line feeds") << mcptools::mcpOkText(lines)
                                                    << lines.left(120).replace(QLatin1Char('\n'), QLatin1Char(' '));
    QJsonArray many;
    for (int i = 0; i < 3; ++i)
        many.append(mcptools::textContent(QString(100, QLatin1Char('a' + i))));
    many.append(QJsonObject{{"type", "resource"}, {"text", "not summarised"}});
    // The parts are under 120 characters each, so only the overall limit applies: 100 a, a
    // separator of 3 and 97 b make 200, then the ellipsis. The c part is never reached.
    QTest::newRow("parts joined and cut at 200")
        << QJsonObject{{"content", many}}
        << QString(100, 'a') + QStringLiteral(" · ") + QString(97, 'b') + QChar(0x2026);
}

void TestMcpDispatch::auditSummaries()
{
    QFETCH(QJsonObject, result);
    QFETCH(QString, summary);
    QCOMPARE(d.summarizeForAudit(result), summary);
}

void TestMcpDispatch::auditThumbnail()
{
    QImage wide(1000, 500, QImage::Format_RGB32);
    wide.fill(Qt::white);
    // The temporary painter ends with the statement, so the image is no longer being painted on
    // when pngOf() saves it.
    QPainter(&wide).fillRect(0, 0, 500, 500, QColor(200, 30, 30));
    // The first entry claims to be a PNG but cannot be decoded. The thumbnail has to come from the
    // second, so a bad image must not end the search.
    QJsonArray content{
        QJsonObject{{"type", "image"}, {"data", QString::fromLatin1(QByteArray("not an image").toBase64())}, {"mimeType", "image/png"}},
        QJsonObject{{"type", "image"}, {"data", QString::fromLatin1(pngOf(wide).toBase64())}, {"mimeType", "image/png"}}};
    m_nextResult = QJsonObject{{"content", content}};

    d.dispatch(QStringLiteral("ai_chat"), QStringLiteral("t_read"), {});
    QCOMPARE(auditField(lastAuditId(), "thumb IS NULL"), QStringLiteral("1"));  // images kept only when asked

    ConfigManager::instance().setMcpAuditKeepImages(true);
    d.dispatch(QStringLiteral("ai_chat"), QStringLiteral("t_read"), {});
    const qint64 id = lastAuditId();
    // The summary goes by the declared type and does not decode, so the broken image is listed
    // too.
    QCOMPARE(auditField(id, "result"), QStringLiteral("image/png · image/png"));
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("thumb.png"));
    // writefile() belongs to the sqlite3 command-line tool and stores the blob as a file, which
    // lets a separate program judge the bytes.
    sqlite(QStringLiteral("SELECT writefile('%1', thumb) FROM mcp_audit WHERE id = %2").arg(file).arg(id));
    QByteArray out;
    QCOMPARE(test::runProgram(QStringLiteral("identify"), {QStringLiteral("-format"), QStringLiteral("%m %w %h"), file},
                              &out),
             0);
    // Scaled by 0.24 in both directions, from 1000 by 500 to 240 by 120, so the proportions hold.
    QCOMPARE(QString::fromLatin1(out).trimmed(), QStringLiteral("PNG 240 120"));

    // A small image is kept at its size; a result without images stores none.
    m_nextResult = imageResult(30, 20);
    d.dispatch(QStringLiteral("ai_chat"), QStringLiteral("t_read"), {});
    // Decodes the thumbnail directly to show that 30 by 20 is not enlarged; the row is then only
    // checked for having one.
    QCOMPARE(QImage::fromData(McpToolDispatcher::auditThumbFrom(m_nextResult)).size(), QSize(30, 20));
    QCOMPARE(auditField(lastAuditId(), "length(thumb) > 0"), QStringLiteral("1"));
    QVERIFY(McpToolDispatcher::auditThumbFrom(mcptools::mcpOkText(QStringLiteral("x"))).isEmpty());
}

// While one call waits in an event loop, a second call runs to its end inside it. Each must keep
// its own arguments, source and audit row, which fails if the dispatcher stores the current call
// in a shared place.
void TestMcpDispatch::reentrantCallsKeepTheirFrames()
{
    // A tool that waits in a local loop while another call goes through.
    ToolSpec outer;
    outer.name = QStringLiteral("t_waits");
    outer.tier = ToolTier(0);
    outer.handler = [this](const QJsonObject& args) {
        QJsonObject inner;
        // The timer cannot fire yet: it needs the event loop that qWaitFor() runs below. The
        // second dispatch therefore starts while the outer handler is still on the stack, and
        // inner, captured by reference, is still there to receive its result.
        QTimer::singleShot(0, [&] {
            m_nextResult = mcptools::mcpOkText(QStringLiteral("inner"));
            inner = d.dispatch(QStringLiteral("ai_chat"), QStringLiteral("t_read"), QJsonObject{{"n", 2}});
            // Registering more tools meanwhile must not disturb the waiting call.
            for (int i = 0; i < 50; ++i) {
                ToolSpec extra;
                extra.name = QStringLiteral("t_extra_%1").arg(i);
                d.registerTool(extra);
            }
        });
        // Waits until the nested reply has arrived, at most five seconds, so a blocked inner call
        // ends in a readable error instead of a hanging test.
        if (!QTest::qWaitFor([&] { return !inner.isEmpty(); }, 5000))
            return mcptools::mcpError(QStringLiteral("the inner call never finished"));
        // The arguments are read only after the wait. If the inner call or the fifty registrations
        // had disturbed them, n would no longer be 1.
        return mcptools::mcpOkText(QStringLiteral("outer %1 after %2").arg(args.value("n").toInt()).arg(firstText(inner)));
    };
    d.registerTool(outer);
    const QJsonObject r = d.dispatch(QStringLiteral("external_mcp"), QStringLiteral("t_waits"), QJsonObject{{"n", 1}});
    QCOMPARE(firstText(r), QStringLiteral("outer 1 after inner"));
    const qint64 id = lastAuditId();
    QCOMPARE(auditField(id, "tool"), QStringLiteral("t_waits"));
    // A row is written when its call ends, so the inner call, started second, has the lower id.
    QCOMPARE(auditField(id - 1, "params"), QStringLiteral("{\"n\":2}"));
    QCOMPARE(auditField(id, "params"), QStringLiteral("{\"n\":1}"));
}

// Checks that the hook setters store what they are given, and that hooks left out of a record come
// back empty instead of keeping an earlier value.
void TestMcpDispatch::hookRecords()
{
    // A set replaces the whole record.
    McpToolDispatcher::BackgroundHooks full;
    full.listWindows = [] { return QList<McpToolDispatcher::BgWindow>{{1, QStringLiteral("w"), QRect(), 2}}; };
    full.isSupported = [] { return true; };
    McpToolDispatcher::setBackgroundHooks(full);
    QCOMPARE(mcptools::backgroundHooks().listWindows().size(), 1);
    McpToolDispatcher::BackgroundHooks partial;
    partial.isSupported = [] { return false; };
    McpToolDispatcher::setBackgroundHooks(partial);
    // listWindows was set a moment ago and is absent from the new record, so it must be empty now.
    // Code using these hooks has to test each one before calling it.
    QVERIFY(!mcptools::backgroundHooks().listWindows);
    QVERIFY(!mcptools::backgroundHooks().isSupported());

    McpToolDispatcher::setOcrHook([](const QPixmap&, QList<McpToolDispatcher::OcrTextBox>* boxes, QString* error,
                                     int) {
        if (boxes)
            boxes->append({QStringLiteral("text"), QRect(1, 2, 3, 4)});
        if (error)
            *error = QString();
        return true;
    });
    // Both output pointers may be null, which is why the double checks them before writing.
    QVERIFY(mcptools::ocrHook()(QPixmap(), nullptr, nullptr, 20000));

    McpToolDispatcher::RecordingHooks rec;
    rec.status = [](int* ms, int* frames, bool* paused, bool* mcp) {
        if (ms)
            *ms = 0;
        if (frames)
            *frames = 0;
        if (paused)
            *paused = false;
        if (mcp)
            *mcp = false;
        return false;
    };
    McpToolDispatcher::setRecordingHooks(rec);
    QVERIFY(!mcptools::recordingHooks().status(nullptr, nullptr, nullptr, nullptr));
    // Only status was set, so start stays empty.
    QVERIFY(!mcptools::recordingHooks().start);
    // Takes the doubles out again; init() does not touch these three records.
    McpToolDispatcher::setBackgroundHooks({});
    McpToolDispatcher::setOcrHook({});
    McpToolDispatcher::setRecordingHooks({});

    QVERIFY(!d.pinShotConnected());
    // The spy connects to the signal, and that connection alone is what turns pinShotConnected()
    // to true.
    QSignalSpy spy(&d, &McpToolDispatcher::pinShotRequested);
    QVERIFY(d.pinShotConnected());
}

// Runs after all the tests, so the check covers the database with everything they wrote. SQLite
// answers with the single word ok when it finds no damage.
void TestMcpDispatch::cleanupTestCase()
{
    QCOMPARE(sqlite(QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
    // Later output, such as the closing summary, goes to the handler that was there before.
    qInstallMessageHandler(g_previousHandler);
}

TESSARY_TEST_MAIN(TestMcpDispatch)
#include "tst_mcpdispatch.moc"
