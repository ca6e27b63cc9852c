// The eleven background-desktop tools through the dispatcher, over a fake
// background desktop (switchable support and running state, recorded hook
// calls, given windows, image, elements, OCR boxes, results and error
// texts): the unavailable answer that this platform gives, the running
// check, the handle rules, and every answer of the seven desktop tools and
// the four input tools. Also the answer of the program's own hooks, bound to
// its background service at start-up.
#include "core/configmanager.h"
#include "history/storageservice.h"
#include "mcp/tools/mcptools_families.h"
#include "mcp/mcptooldispatcher.h"
#include "mcp/mcptools_common.h"
#include "tests/mcp/mcptest.h"
#include "tests/mcp/tools/toolstest.h"
#include "tests/support/testenv.h"

#include <QJsonDocument>
#include <QSettings>

using namespace tessary;
using namespace tessary::mcptest;
using namespace tessary::toolstest;

namespace {

using Dispatcher = McpToolDispatcher;

// What every background tool answers where there is no background desktop,
// before any gate or argument check.
QString unavailable(const QString& tool)
{
    // The tool's own name opens the sentence, so one wording serves the whole family and the tests
    // can compare the answer in full.
    return tool + QStringLiteral(" is not supported on this desktop: Tessary has no background desktop here. Use the "
                                 "normal tools on the user's desktop instead (screenshot_window, find_ocr_text, click).");
}
// Start of a refusal by the argument check. %1 takes the tool name, and each test appends the
// complaint it expects.
const QString kInvalid = QStringLiteral("Invalid arguments for %1: ");
const QString kNotRunning = QStringLiteral("后台模式未启动 —— 先调 background_start。");
// Answer for a handle that passes as an integer but cannot be used: 0, -5 or 2^64. An absent hwnd
// is refused earlier, with the kInvalid wording.
const QString kMissingHwnd = QStringLiteral("Missing 'hwnd' (来自 background_windows)");

// The order counts: declarations() compares it position by position with the catalogue. A tool
// added here also needs the count of 11 in that loop raised.
const char* const kAllTools[] = {"background_start", "background_stop", "background_launch",
                                 "background_windows", "background_screenshot", "background_elements",
                                 "background_click", "background_ocr", "background_scroll",
                                 "background_type", "background_press_key"};

// A background desktop made up by the test. Every hook notes its call.
struct FakeBackground {
    // Both state answers start as true, so a test that changes nothing sees a background desktop
    // that exists and runs.
    bool supported = true;
    bool running = true;
    // launchApp follows this too, though it returns a number: the pid on success, 0 on failure.
    bool result = true;  // what the bool hooks answer
    bool ocrResult = true;
    quint64 pid = 4242;
    // Written on success as well as on failure, so a test can set it apart from the result and see
    // which of the two a tool goes by.
    QString error;       // what the hooks put into their error text
    // Empty by default; the click answer then speaks of a default action instead of naming one.
    QString action;      // what invokeElement names
    QList<Dispatcher::BgWindow> windows;
    QImage image;
    QList<Dispatcher::BgElement> elements;
    QList<Dispatcher::OcrTextBox> boxes;
    // In the order of the calls, with the arguments as the hook received them. The tests compare
    // these strings literally, so a change of format here means changing the expected rows too.
    QStringList calls;

    // The hooks capture this object's address and read its fields when they are called. A test can
    // therefore change a field after installing, but the object must stay where it is for as long
    // as the hooks are in place.
    void install(bool withOcr = true)
    {
        Dispatcher::BackgroundHooks h;
        h.isSupported = [this] { calls << "isSupported"; return supported; };
        h.isRunning = [this] { calls << "isRunning"; return running; };
        // The error pointer is written without a null check, here and in the other desktop hooks,
        // so the tool under test has to pass one.
        h.start = [this](QString* e) { calls << "start"; *e = error; return result; };
        h.stop = [this] { calls << "stop"; };
        // Arguments are joined with a bar inside brackets, which keeps blanks and empty entries
        // visible: " -x ", "" and "y" are noted as [ -x ||y]. The two-argument arg() fills both
        // places in one pass, so a percent sign in the path is left alone.
        h.launchApp = [this](const QString& p, const QStringList& a, QString* e) {
            calls << QStringLiteral("launchApp %1 [%2]").arg(p, a.join('|'));
            *e = error;
            // A pid of 0 is how this hook reports failure, as it has no bool to return.
            return result ? pid : 0;
        };
        h.listWindows = [this] { calls << "listWindows"; return windows; };
        h.captureWindow = [this](quint64 hwnd, QString* e) {
            calls << QStringLiteral("captureWindow %1").arg(hwnd);
            *e = error;
            return image;
        };
        // The limit is noted as it arrives, which lets elements() prove that the tool neither
        // clamps nor replaces it.
        h.listElements = [this](quint64 hwnd, int max, QString* e) {
            calls << QStringLiteral("listElements %1 %2").arg(hwnd).arg(max);
            *e = error;
            return elements;
        };
        h.invokeElement = [this](const QString& id, QString* act, QString* e) {
            calls << QStringLiteral("invokeElement %1").arg(id);
            *act = action;
            *e = error;
            return result;
        };
        h.setElementValue = [this](const QString& id, const QString& v, QString* e) {
            calls << QStringLiteral("setElementValue %1 %2").arg(id, v);
            *e = error;
            return result;
        };
        // The button arrives as a number, 0 for left, 1 for right and 2 for middle, and the double
        // flag is noted as 0 or 1. A middle double click at 0,0 in window 5 reads "clickPoint 5 0
        // 0 2 1".
        h.clickPoint = [this](quint64 hwnd, int x, int y, int b, bool dbl, QString* e) {
            calls << QStringLiteral("clickPoint %1 %2 %3 %4 %5").arg(hwnd).arg(x).arg(y).arg(b).arg(dbl);
            *e = error;
            return result;
        };
        // The last number is the horizontal flag: 1 for a horizontal scroll, 0 for a vertical one.
        h.scrollPoint = [this](quint64 hwnd, int x, int y, int steps, bool hor, QString* e) {
            calls << QStringLiteral("scrollPoint %1 %2 %3 %4 %5").arg(hwnd).arg(x).arg(y).arg(steps).arg(hor);
            *e = error;
            return result;
        };
        // The three modifiers are written as adjacent digits in the order ctrl, shift, alt,
        // followed by the repeat count. Ctrl and alt with s, once, in window 2 reads "pressKey 2 s
        // 101 1".
        h.pressKey = [this](quint64 hwnd, const QString& k, bool c, bool s, bool a, int n, QString* e) {
            calls << QStringLiteral("pressKey %1 %2 %3%4%5 %6").arg(hwnd).arg(k).arg(c).arg(s).arg(a).arg(n);
            *e = error;
            return result;
        };
        h.typeText = [this](quint64 hwnd, const QString& t, QString* e) {
            calls << QStringLiteral("typeText %1 %2").arg(hwnd).arg(t);
            *e = error;
            return result;
        };
        Dispatcher::setBackgroundHooks(h);
        if (withOcr) {
            // OCR has a slot of its own, apart from the background hooks. Noting the size of the
            // pixmap shows that the captured image is what gets read, and the last number is the
            // limit the tool passes.
            Dispatcher::setOcrHook([this](const QPixmap& p, QList<Dispatcher::OcrTextBox>* out, QString* e, int ms) {
                calls << QStringLiteral("ocr %1x%2 %3").arg(p.width()).arg(p.height()).arg(ms);
                // Both outputs are optional in this hook, unlike the error text of the desktop
                // hooks above.
                if (out)
                    *out = boxes;
                if (e)
                    *e = error;
                return ocrResult;
            });
        } else {
            // The slot is emptied rather than left alone, since it is static and may still hold
            // the hook of an earlier install.
            Dispatcher::setOcrHook({});
        }
    }
    // The hooks other than the two state questions.
    QStringList actions() const
    {
        // Leaving out the state questions means the tests don't fix how often a tool asks them,
        // only what it does to the desktop. An empty list therefore proves that a refused call
        // touched nothing.
        QStringList out;
        for (const QString& c : calls) {
            if (c != QLatin1String("isSupported") && c != QLatin1String("isRunning"))
                out << c;
        }
        return out;
    }
};

// The title is passed through untouched, so a test can give one with a placeholder in it, and the
// handle is 64 bits wide to carry values a double can't hold.
Dispatcher::BgWindow bgWindow(quint64 hwnd, const QString& title, const QRect& rect, quint64 pid)
{
    Dispatcher::BgWindow w;
    w.hwnd = hwnd;
    w.title = title;
    w.rect = rect;
    w.pid = pid;
    return w;
}

}  // namespace

// Each slot with a _data partner runs once per row of it, and init() runs before every row. A row
// can therefore change m_bg or the hooks freely, but settings it writes last into the following
// tests and have to be put back.
class TestMcpBackgroundTools : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void declarations();
    void unavailableEverywhere_data();
    void unavailableEverywhere();
    void programHooksAnswerUnavailable();
    void notRunning_data();
    void notRunning();
    void startStop();
    void launch_data();
    void launch();
    void windowsList();
    void handles_data();
    void handles();
    void screenshot();
    void elements_data();
    void elements();
    void ocr_data();
    void ocr();
    void click_data();
    void click();
    void scroll_data();
    void scroll();
    void typeText_data();
    void typeText();
    void pressKey_data();
    void pressKey();
    void gatesBeforeC1();

private:
    // A member rather than a local, because the installed hooks hold its address between init()
    // and the end of the test.
    FakeBackground m_bg;
};

void TestMcpBackgroundTools::initTestCase()
{
    // Has to come first, as it loads the settings and registers the tools that the calls below go
    // through. When it fails, Qt Test runs none of the test functions.
    QVERIFY(startTools());
    // Automation is allowed and needs no arming, so the dispatcher's own refusals stay out of the
    // way of the tools' answers. gatesBeforeC1() withdraws this for its own run.
    writeRawKey(QStringLiteral("ai/mcpAllowAutomation"), true);
    writeRawKey(QStringLiteral("ai/mcpAutomationAlwaysAllow"), true);
    writeRawKey(QStringLiteral("ai/mcpShowActionOverlay"), false);
}

void TestMcpBackgroundTools::init()
{
    // Assigning a fresh value resets every field and the call record but keeps the object's
    // address, which the hooks rely on.
    m_bg = FakeBackground();
    // Installed anew each time because some tests leave empty hooks, or hooks without stop, behind
    // them.
    m_bg.install();
}

void TestMcpBackgroundTools::declarations()
{
    const QJsonArray listed = Dispatcher::instance().toolsList();
    // The list of names keeps the catalogue's order for the position checks, while the hash gives
    // the declarations by name.
    QStringList names;
    QHash<QString, QJsonObject> byName;
    for (const QJsonValue& v : listed) {
        names << v.toObject().value("name").toString();
        byName.insert(names.last(), v.toObject());
    }
    // Second set of the catalogue, right after the eight history tools.
    const int first = int(names.indexOf(QStringLiteral("background_start")));
    // indexOf gives -1 for a name that is absent. The right side is never below 0, so a missing
    // background_start fails here instead of shifting the loop below.
    QCOMPARE(first, int(names.indexOf(QStringLiteral("copy_shot_to_clipboard"))) + 1);
    // value() gives an empty string past the end of the list, so a catalogue that is too short
    // fails the comparison instead of asserting.
    for (int i = 0; i < 11; ++i)
        QCOMPARE(names.value(first + i), QString::fromLatin1(kAllTools[i]));
    QVERIFY(byName.value("background_start").value("description").toString().startsWith(
        "Start BACKGROUND MODE: creates a separate Windows desktop that has its OWN cursor and input queue."));
    // Listed only where the background desktop exists (here: the fake one).
    QVERIFY(!byName.value("background_start").value("description").toString().contains("Windows only"));
    // Only the handle and the steps are required, since the scroll point has a fallback that
    // scroll() checks. The parentheses around the braces keep the macro from splitting the list at
    // its comma.
    QCOMPARE(byName.value("background_scroll").value("inputSchema").toObject().value("required").toArray(),
             (QJsonArray{"hwnd", "steps"}));
    QCOMPARE(byName.value("background_click").value("inputSchema").toObject().value("properties").toObject()
                 .value("button").toObject().value("enum").toArray(),
             (QJsonArray{"left", "right", "middle"}));
    // The click has two forms, by element id or by handle and coordinates, so no single argument
    // can be declared as required. The tool itself checks which form is complete; see
    // click_data().
    QVERIFY(!byName.value("background_click").value("inputSchema").toObject().contains("required"));
    // The same 120 that the default row of elements_data() expects to reach the hook.
    QCOMPARE(byName.value("background_elements").value("inputSchema").toObject().value("properties").toObject()
                 .value("max").toObject().value("default").toInt(),
             120);
}

void TestMcpBackgroundTools::unavailableEverywhere_data()
{
    QTest::addColumn<QString>("tool");
    QTest::addColumn<bool>("emptySlot");
    // Two rows for each tool: one where the hook answers that there is no support, and one where
    // there is no hook to ask. Both must end in the same text.
    for (const char* t : kAllTools) {
        QTest::newRow(qPrintable(QStringLiteral("%1 unsupported").arg(t))) << QString::fromLatin1(t) << false;
        QTest::newRow(qPrintable(QStringLiteral("%1 empty slot").arg(t))) << QString::fromLatin1(t) << true;
    }
}

void TestMcpBackgroundTools::unavailableEverywhere()
{
    QFETCH(QString, tool);
    QFETCH(bool, emptySlot);
    m_bg.supported = false;
    if (emptySlot) {
        // Replaces the fake altogether, so in these rows nothing is noted at all.
        Dispatcher::setBackgroundHooks({});
    }
    // One set of arguments that holds a member for every tool, so that the answer can't be a
    // refusal over a missing argument.
    const QJsonObject r = call(tool, json(R"({"hwnd":5,"path":"/bin/true","id":"e","text":"t","key":"a","steps":1,"x":1,"y":1})"));
    QVERIFY(isError(r));
    QCOMPARE(firstText(r), unavailable(tool));
    QCOMPARE(m_bg.actions(), QStringList());
    // The support question comes before the running question, and a negative answer ends the call
    // there.
    QVERIFY(!m_bg.calls.contains("isRunning"));
    // Nor are they in the catalogue.
    for (const QJsonValue& v : Dispatcher::instance().toolsList())
        QVERIFY(!v.toObject().value("name").toString().startsWith(QStringLiteral("background_")));
}

void TestMcpBackgroundTools::programHooksAnswerUnavailable()
{
    // The headless program leaves every slot empty: the same answer.
    Dispatcher::setBackgroundHooks({});
    // OCR is emptied too, so background_ocr has neither a desktop nor a reader to fall back on.
    Dispatcher::setOcrHook({});
    // Called without any arguments, even the tools that require some answer that they are
    // unavailable. That places the check ahead of the argument check.
    for (const char* t : kAllTools)
        QCOMPARE(firstText(call(QString::fromLatin1(t))), unavailable(QString::fromLatin1(t)));
}

// The arguments of each row are complete, so the stopped desktop is the only reason a tool has to
// refuse.
void TestMcpBackgroundTools::notRunning_data()
{
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QByteArray>("arguments");
    QTest::addColumn<bool>("error");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("actions");
    QTest::newRow("windows") << "background_windows" << QByteArray("{}") << true << kNotRunning << QStringList();
    QTest::newRow("screenshot") << "background_screenshot" << QByteArray(R"({"hwnd":1})") << true << kNotRunning << QStringList();
    QTest::newRow("elements") << "background_elements" << QByteArray(R"({"hwnd":1})") << true << kNotRunning << QStringList();
    QTest::newRow("ocr") << "background_ocr" << QByteArray(R"({"hwnd":1})") << true << kNotRunning << QStringList();
    QTest::newRow("click") << "background_click" << QByteArray(R"({"id":"e"})") << true << kNotRunning << QStringList();
    QTest::newRow("scroll") << "background_scroll" << QByteArray(R"({"hwnd":1,"steps":1})") << true << kNotRunning << QStringList();
    QTest::newRow("type") << "background_type" << QByteArray(R"({"id":"e","text":"x"})") << true << kNotRunning << QStringList();
    QTest::newRow("press_key") << "background_press_key" << QByteArray(R"({"hwnd":1,"key":"a"})") << true << kNotRunning << QStringList();
    // Stopping what is not running is no error, as the wanted state is already there. The hook is
    // not called either.
    QTest::newRow("stop") << "background_stop" << QByteArray("{}") << false << QStringLiteral("后台模式本就未运行。") << QStringList();
    // launch asks no running question; its hook answers.
    QTest::newRow("launch") << "background_launch" << QByteArray(R"({"path":"/opt/x"})") << false
                            << QStringLiteral("已在后台桌面启动 \"x\" (pid=4242)。\nGUI 应用需要几秒才会出现窗口 —— 用 background_windows 轮询查看。")
                            << QStringList{"launchApp /opt/x []"};
}

void TestMcpBackgroundTools::notRunning()
{
    QFETCH(QString, tool);
    QFETCH(QByteArray, arguments);
    QFETCH(bool, error);
    QFETCH(QString, text);
    QFETCH(QStringList, actions);
    // Support stays true, so the call gets past the unavailable answer and reaches the running
    // check.
    m_bg.running = false;
    const QJsonObject r = call(tool, QJsonDocument::fromJson(arguments).object());
    QCOMPARE(isError(r), error);
    QCOMPARE(firstText(r), text);
    // The refused tools must leave this empty. Only the launch row expects a hook call.
    QCOMPARE(m_bg.actions(), actions);
    if (tool == QLatin1String("background_launch"))
        QVERIFY(!m_bg.calls.contains("isRunning"));
}

void TestMcpBackgroundTools::startStop()
{
    // Already running: no start.
    QJsonObject r = call("background_start");
    // A second start is harmless: the tool sees that the desktop runs and answers without reaching
    // the start hook.
    QCOMPARE(firstText(r), QStringLiteral("后台模式已在运行(本调用无副作用)。"));
    QCOMPARE(m_bg.actions(), QStringList());

    // The fake's start doesn't change this field. It stays false after a successful start, which
    // is why the later calls in this test reach the hook again.
    m_bg.running = false;
    r = call("background_start");
    QVERIFY(!isError(r));
    QVERIFY(firstText(r).startsWith(QStringLiteral("后台模式已启动 —— 已创建独立桌面")));
    QVERIFY(firstText(r).contains(QStringLiteral("\n下一步:background_launch")));
    // The record has not been cleared since the first call, so this also shows that the first call
    // added no start.
    QCOMPARE(m_bg.actions(), QStringList{"start"});

    // A failure without a reason ends after the colon and the space.
    m_bg.result = false;
    r = call("background_start");
    QVERIFY(isError(r));
    QCOMPARE(firstText(r), QStringLiteral("启动后台模式失败: "));
    // The same failure with a reason: the hook's text follows the colon unchanged.
    m_bg.error = QStringLiteral("no desk");
    QCOMPARE(firstText(call("background_start")), QStringLiteral("启动后台模式失败: no desk"));

    // Running: stop is called; an empty stop slot still answers stopped.
    m_bg.running = true;
    // Drops the three starts noted above, so that stop can be checked as the only action.
    m_bg.calls.clear();
    const QString stopped = QStringLiteral("后台模式已停止:桌面内启动的进程(含子进程树)已终止,桌面已销毁。");
    // The result field is still false here, but the stop hook returns nothing, so there is no
    // failure the tool could report.
    QCOMPARE(firstText(call("background_stop")), stopped);
    QCOMPARE(m_bg.actions(), QStringList{"stop"});
    // h is a copy, so emptying its stop slot takes effect only once it is set again. The other
    // slots are kept, and the tool still finds the desktop supported and running.
    Dispatcher::BackgroundHooks h = mcptools::backgroundHooks();
    h.stop = nullptr;
    Dispatcher::setBackgroundHooks(h);
    QCOMPARE(firstText(call("background_stop")), stopped);
}

void TestMcpBackgroundTools::launch_data()
{
    QTest::addColumn<QByteArray>("arguments");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("actions");
    // The blanks around the path are removed before the launch, and the answer names only the last
    // part of the path.
    QTest::newRow("trimmed path, file name in the answer")
        << QByteArray(R"({"path":"  /opt/tools/editor  "})") << true
        << QStringLiteral("已在后台桌面启动 \"editor\" (pid=4242)。\nGUI 应用需要几秒才会出现窗口 —— 用 background_windows 轮询查看。")
        << QStringList{"launchApp /opt/tools/editor []"};
    // A single string is refused rather than taken as a list of one argument.
    QTest::newRow("args as a string")
        << QByteArray(R"({"path":"/a/b","args":"-x"})") << false
        << kInvalid.arg("background_launch") + "\"args\" must be an array, got the string \"-x\"" << QStringList();
    // The refusal names the entry by its index counted from 0, so the 7 in second place is
    // args[1]. The valid entries beside it don't start the program.
    QTest::newRow("a number in args")
        << QByteArray(R"({"path":"/a/b","args":[" -x ",7,"y"]})") << false
        << kInvalid.arg("background_launch") + "\"args[1]\" must be a string, got the number 7" << QStringList();
    // Unlike the path, arguments reach the program exactly as given, including blanks and an empty
    // one, since these can carry meaning for it. The empty text column means that the answer is
    // not compared.
    QTest::newRow("args untrimmed")
        << QByteArray(R"({"path":"/a/b","args":[" -x ","","y"]})") << true << QString()
        << QStringList{"launchApp /a/b [ -x ||y]"};
    // Three blanks satisfy the argument check as a string. It is the trimming that leaves nothing,
    // so the tool's own message appears instead of the kInvalid one.
    QTest::newRow("missing path") << QByteArray(R"({"path":"   "})") << false
                                  << QStringLiteral("Missing 'path' (要启动的 exe 绝对路径)") << QStringList();
}

void TestMcpBackgroundTools::launch()
{
    QFETCH(QByteArray, arguments);
    QFETCH(bool, ok);
    QFETCH(QString, text);
    QFETCH(QStringList, actions);
    const QJsonObject r = call("background_launch", QJsonDocument::fromJson(arguments).object());
    QCOMPARE(isError(r), !ok);
    // Only the start is compared, because the argument refusals go on with a sentence that these
    // rows leave out.
    if (!text.isEmpty())
        QVERIFY2(firstText(r).startsWith(text), qPrintable(firstText(r)));
    QCOMPARE(m_bg.actions(), actions);
}

void TestMcpBackgroundTools::windowsList()
{
    QCOMPARE(firstText(call("background_windows")),
             QStringLiteral("后台桌面上暂无顶层窗口。应用可能还在启动(GUI 冷启动几秒很常见),稍等重试;若一直为空,多半是目标进程已退出(单实例保护)。"));
    // The second handle is 2^53 + 1, the first whole number a double can't hold; passed through
    // one it would end in 992. Its title contains %1, which would be overwritten if the line were
    // built by filling in the title before other values.
    m_bg.windows = {bgWindow(11, QStringLiteral("Editor"), QRect(0, 0, 801, 600), 100),
                    bgWindow(9007199254740993ULL, QStringLiteral("Big %1"), QRect(10, 20, 30, 40), 101)};
    const QJsonObject r = call("background_windows");
    QVERIFY(!isError(r));
    const QString text = firstText(r);
    QVERIFY2(text.startsWith(QStringLiteral("后台桌面上有 2 个窗口:\n  · \"Editor\"  801x600  hwnd=11 pid=100\n"
                                            "  · \"Big %1\"  30x40  hwnd=9007199254740993 pid=101\n"
                                            "\n注:尺寸是**物理像素**(该桌面无 DPI 缩放上下文)。用 background_screenshot{hwnd} 看画面。\nJSON: ")),
             qPrintable(text));
    // Compared as text, which pins every digit of the large handle as well as the order of the
    // keys. The 6 is the length of "JSON: ".
    QCOMPARE(text.mid(text.indexOf(QStringLiteral("JSON: ")) + 6),
             QStringLiteral(R"([{"h":600,"hwnd":11,"pid":100,"title":"Editor","w":801},)"
                            R"({"h":40,"hwnd":9007199254740993,"pid":101,"title":"Big %1","w":30}])"));
}

// One tool stands for the handle rules. A row gives either the hook call that an accepted handle
// leads to, or the start of the refusal.
void TestMcpBackgroundTools::handles_data()
{
    QTest::addColumn<QByteArray>("arguments");
    QTest::addColumn<QString>("capture");  // the hook call, empty when refused
    QTest::addColumn<QString>("refusal");  // its start
    const QString invalid = kInvalid.arg("background_screenshot");
    // A string of digits is accepted as an integer; a word is not.
    QTest::newRow("numeric string") << QByteArray(R"({"hwnd":"123"})") << QStringLiteral("captureWindow 123") << QString();
    QTest::newRow("a word") << QByteArray(R"({"hwnd":"one"})") << QString()
                            << invalid + "\"hwnd\" must be an integer, got the string \"one\"";
    QTest::newRow("missing") << QByteArray("{}") << QString() << invalid + "\"hwnd\" is required (an integer)";
    // This and the next two rows pass or fail on the value, not the type: 0, a negative number and
    // one past 64 bits all count as no handle.
    QTest::newRow("zero") << QByteArray(R"({"hwnd":0})") << QString() << kMissingHwnd;
    QTest::newRow("negative") << QByteArray(R"({"hwnd":-5})") << QString() << kMissingHwnd;
    QTest::newRow("2^64") << QByteArray(R"({"hwnd":18446744073709551616})") << QString() << kMissingHwnd;
    // A fraction is refused instead of being cut to 123, which could be the handle of another
    // window.
    QTest::newRow("fraction") << QByteArray(R"({"hwnd":123.9})") << QString()
                              << invalid + "\"hwnd\" must be an integer, got the number 123.9";
    // The same 2^53 + 1 as in windowsList(), here on its way in: the hook must get the exact
    // number.
    QTest::newRow("large exact") << QByteArray(R"({"hwnd":9007199254740993})")
                                 << QStringLiteral("captureWindow 9007199254740993") << QString();
}

void TestMcpBackgroundTools::handles()
{
    QFETCH(QByteArray, arguments);
    QFETCH(QString, capture);
    QFETCH(QString, refusal);
    const QJsonObject r = call("background_screenshot", QJsonDocument::fromJson(arguments).object());
    if (capture.isEmpty()) {
        QVERIFY2(firstText(r).startsWith(refusal), qPrintable(firstText(r)));
        QCOMPARE(m_bg.actions(), QStringList());
    } else {
        // The fake has no image in this test, so an accepted handle still ends in a failed
        // capture. That is why only the hook call is checked and not the answer.
        QCOMPARE(m_bg.actions(), QStringList{capture});
    }
}

void TestMcpBackgroundTools::screenshot()
{
    // The fake starts with a null image, which the tool takes as a failed capture. Without an
    // error text it offers a likely reason of its own; with one, it passes that on.
    QJsonObject r = call("background_screenshot", json(R"({"hwnd":7})"));
    QVERIFY(isError(r));
    QCOMPARE(firstText(r), QStringLiteral("抓图失败(窗口可能已关闭)"));
    m_bg.error = QStringLiteral("gone");
    QCOMPARE(firstText(call("background_screenshot", json(R"({"hwnd":7})"))), QStringLiteral("抓图失败: gone"));

    // With the error cleared and an image given, the same call succeeds.
    m_bg.error.clear();
    m_bg.image = QImage(64, 48, QImage::Format_RGB32);
    m_bg.image.fill(QColor(10, 200, 30));
    r = call("background_screenshot", json(R"({"hwnd":7})"));
    QVERIFY(!isError(r));
    const QJsonArray content = r.value("content").toArray();
    // The picture is the only item, with no text beside it.
    QCOMPARE(content.size(), 1);
    QCOMPARE(content.first().toObject().value("type").toString(), QStringLiteral("image"));
    const QImage got = QImage::fromData(QByteArray::fromBase64(content.first().toObject().value("data").toString().toLatin1()), "PNG");
    QCOMPARE(got.size(), QSize(64, 48));
    // PNG loses nothing, so the colour can be compared exactly after encoding and decoding.
    QCOMPARE(got.pixelColor(5, 5), QColor(10, 200, 30));
}

void TestMcpBackgroundTools::elements_data()
{
    QTest::addColumn<QByteArray>("arguments");
    QTest::addColumn<int>("max");
    // An absent max becomes the declared default of 120, and a string of digits is converted.
    QTest::newRow("default") << QByteArray(R"({"hwnd":3})") << 120;
    QTest::newRow("string 50") << QByteArray(R"({"hwnd":3,"max":"50"})") << 50;
    // The tool sets no lower bound of its own: 0 and -4 go to the hook, which decides what they
    // mean.
    QTest::newRow("zero passed on") << QByteArray(R"({"hwnd":3,"max":0})") << 0;
    QTest::newRow("negative passed on") << QByteArray(R"({"hwnd":3,"max":-4})") << -4;
}

void TestMcpBackgroundTools::elements()
{
    QFETCH(QByteArray, arguments);
    QFETCH(int, max);
    // Independent of the row, and placed first so that the empty record after it shows that a
    // refused limit never reaches the hook.
    QVERIFY(firstText(call("background_elements", json(R"({"hwnd":3,"max":2.5})")))
                .startsWith(kInvalid.arg("background_elements") + "\"max\" must be an integer, got the number 2.5"));
    QCOMPARE(m_bg.actions(), QStringList());
    const QJsonObject args = QJsonDocument::fromJson(arguments).object();
    QJsonObject r = call("background_elements", args);
    QCOMPARE(m_bg.actions(), QStringList{QStringLiteral("listElements 3 %1").arg(max)});
    // An empty list without an error text means a window that has no elements. The same empty list
    // with a text is reported as an error.
    QCOMPARE(firstText(r), QStringLiteral("该窗口内没有可交互元素(自绘/Canvas 界面可能没有 UIA 元素;可改用 background_screenshot 看图后判断)"));
    m_bg.error = QStringLiteral("E");
    r = call("background_elements", args);
    QVERIFY(isError(r));
    QCOMPARE(firstText(r), QStringLiteral("E"));

    // One enabled element and one whose enabled flag and patterns are left at their defaults. The
    // second must show as disabled, with an empty pattern list, and must keep the %1 in its name.
    Dispatcher::BgElement save;
    save.id = QStringLiteral("e1");
    save.name = QStringLiteral("Save");
    save.controlType = QStringLiteral("Button");
    save.patterns = QStringList{QStringLiteral("Invoke")};
    save.enabled = true;
    Dispatcher::BgElement off;
    off.id = QStringLiteral("e2");
    off.name = QStringLiteral("Name %1");
    off.controlType = QStringLiteral("Edit");
    m_bg.elements = {save, off};
    r = call("background_elements", args);
    QVERIFY(!isError(r));
    // Compared whole, so the readable lines and the JSON are checked to describe the same elements
    // in the same order.
    QCOMPARE(firstText(r),
             QStringLiteral("2 个可交互元素:\n  [e1] Button \"Save\"\n  [e2] Edit \"Name %1\" (disabled)\n"
                            "\n用 background_click{id} 点击 —— 走 UIA Invoke,不移动任何鼠标(后台桌面本就有自己的光标)。\nJSON: "
                            R"([{"controlType":"Button","enabled":true,"id":"e1","name":"Save","patterns":["Invoke"]},)"
                            R"({"controlType":"Edit","enabled":false,"id":"e2","name":"Name %1","patterns":[]}])"));
}

void TestMcpBackgroundTools::ocr_data()
{
    QTest::addColumn<QByteArray>("arguments");
    QTest::addColumn<QString>("text");
    const QString tail = QStringLiteral("\n点它:background_click{hwnd:8, x:…, y:…} —— 注意那是合成消息,只保证投递,点完请 background_screenshot 确认。");
    // The centre is the sum of the opposite edges halved. For "Save file" that is (10+29)/2 = 19
    // and (20+39)/2 = 29. For "Open" the vertical sum is -1, and half of it becomes 0 and not -1,
    // which is the case this row is after.
    QTest::newRow("all boxes, centres rounded toward zero")
        << QByteArray(R"({"hwnd":8})")
        << QStringLiteral("后台窗口里 2 段文字(坐标=文字中心,已是 background_click 要的口径,**不用任何换算**直接传):\n"
                          "  \"Save file\" → (19,29)\n  \"Open\" → (100,0)\n") + tail;
    // The filter is trimmed and ignores case, while the answer quotes it trimmed but in the
    // caller's own capitals.
    QTest::newRow("filter in capitals")
        << QByteArray(R"({"hwnd":8,"text":" SAVE "})")
        << QStringLiteral("后台窗口里匹配 \"SAVE\" 的 1 段文字(坐标=文字中心,已是 background_click 要的口径,**不用任何换算**直接传):\n"
                          "  \"Save file\" → (19,29)\n") + tail;
    // The answer gives the number of texts found before filtering, so the caller can tell a poor
    // filter from a window without text.
    QTest::newRow("filter matching nothing")
        << QByteArray(R"({"hwnd":8,"text":"quit"})")
        << QStringLiteral("识别到 2 段文字,但没有包含 \"quit\" 的。去掉 text 参数可看全部。");
}

void TestMcpBackgroundTools::ocr()
{
    QFETCH(QByteArray, arguments);
    QFETCH(QString, text);
    // Left unfilled, as only its size matters: the fake reader returns the boxes below whatever
    // the pixels are.
    m_bg.image = QImage(200, 100, QImage::Format_RGB32);
    Dispatcher::OcrTextBox a;
    a.text = QStringLiteral("Save file");
    // Built from two corners, both of which belong to the rectangle, so the edges used for the
    // centre are exactly the numbers written here.
    a.rect = QRect(QPoint(10, 20), QPoint(29, 39));
    Dispatcher::OcrTextBox b;
    b.text = QStringLiteral("Open");
    b.rect = QRect(QPoint(100, -1), QPoint(101, 0));
    m_bg.boxes = {a, b};
    const QJsonObject r = call("background_ocr", QJsonDocument::fromJson(arguments).object());
    // Holds for the row without a match too: finding nothing is an answer, not an error.
    QVERIFY(!isError(r));
    QCOMPARE(firstText(r), text);
    // Capture comes first and its image goes to the reader. The 20000 is the limit passed with it,
    // and the 200x100 shows that the image was not scaled.
    QCOMPARE(m_bg.actions(), (QStringList{"captureWindow 8", "ocr 200x100 20000"}));
}

void TestMcpBackgroundTools::click_data()
{
    QTest::addColumn<QByteArray>("arguments");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("actions");
    const QString warn = QStringLiteral(
        "⚠️ 这是**合成窗口消息**,只保证消息已送达目标控件,**不保证应用真的响应** ——Qt/Chromium 只部分吃,游戏类(RawInput)完全不吃。"
        "**务必用 background_screenshot 确认界面真的变了**。\n提示:能用 background_elements 拿到 id 就优先走 id 模式,那条路是 UIA 程序化调用,成功与否是确定的。");
    // With an id present, the handle and the coordinates are ignored and no click message is sent.
    // The id is trimmed, and the fake names no action, so the answer uses its default wording.
    QTest::newRow("id wins over coordinates")
        << QByteArray(R"({"id":" e1 ","hwnd":5,"x":1,"y":2})") << true
        << QStringLiteral("已在后台桌面执行 默认动作(元素 e1)。用 background_screenshot 确认界面变化。")
        << QStringList{"invokeElement e1"};
    QTest::newRow("right")
        << QByteArray(R"({"hwnd":5,"x":1,"y":2,"button":"right"})") << true
        << QStringLiteral("已向后台窗口 (1,2) 投递右键单击消息。\n") + warn << QStringList{"clickPoint 5 1 2 1 0"};
    // Coordinates follow the same integer rule as handles, so "7" is accepted. A negative one is
    // passed on, not refused.
    QTest::newRow("numeric string x")
        << QByteArray(R"({"hwnd":5,"x":"7","y":-3})") << true
        << QStringLiteral("已向后台窗口 (7,-3) 投递左键单击消息。\n") + warn << QStringList{"clickPoint 5 7 -3 0 0"};
    // Button names are matched exactly. The refusal comes before any hook is called, so it does
    // not fall back to a left click.
    QTest::newRow("a button of another case")
        << QByteArray(R"({"hwnd":5,"x":1,"y":2,"button":"RIGHT"})") << false
        << kInvalid.arg("background_click")
               + "\"button\" must be one of \"left\", \"right\", \"middle\", got the string \"RIGHT\". Nothing was "
                 "done; call it again with the arguments its input schema declares."
        << QStringList();
    // Digits in a string are accepted as integers, but the word "true" is not accepted as a
    // boolean.
    QTest::newRow("double as a string")
        << QByteArray(R"({"hwnd":5,"x":1,"y":2,"double":"true"})") << false
        << kInvalid.arg("background_click")
               + "\"double\" must be true or false, got the string \"true\". Nothing was done; call it again with the "
                 "arguments its input schema declares."
        << QStringList();
    // Coordinates of 0,0 count as given, so the tool must test whether they are present and not
    // whether they are nonzero.
    QTest::newRow("middle double")
        << QByteArray(R"({"hwnd":5,"x":0,"y":0,"button":"middle","double":true})") << true
        << QStringLiteral("已向后台窗口 (0,0) 投递中键双击消息。\n") + warn << QStringList{"clickPoint 5 0 0 2 1"};
    QTest::newRow("coordinates without hwnd")
        << QByteArray(R"({"x":1,"y":2})") << false
        << QStringLiteral("坐标模式还需要 'hwnd'(来自 background_windows) —— 坐标是相对该窗口左上角的。") << QStringList();
    // A missing y is not taken as 0; the call is refused and the message names both ways to click.
    QTest::newRow("hwnd and only x")
        << QByteArray(R"({"hwnd":5,"x":1})") << false
        << QStringLiteral("需要 'id'(来自 background_elements,首选)或 'hwnd'+'x'+'y'(坐标兜底)。") << QStringList();
}

void TestMcpBackgroundTools::click()
{
    QFETCH(QByteArray, arguments);
    QFETCH(bool, ok);
    QFETCH(QString, text);
    QFETCH(QStringList, actions);
    const QJsonObject r = call("background_click", QJsonDocument::fromJson(arguments).object());
    QCOMPARE(isError(r), !ok);
    QCOMPARE(firstText(r), text);
    QCOMPARE(m_bg.actions(), actions);
}

void TestMcpBackgroundTools::scroll_data()
{
    QTest::addColumn<QByteArray>("arguments");
    QTest::addColumn<QString>("hook");
    QTest::addColumn<QString>("start");
    // Without coordinates the point is the middle of the listed window, relative to its own
    // corner: 801/2 = 400 and 600/2 = 300. The window's position at 100,100 doesn't enter into it.
    QTest::newRow("centre of the listed window") << QByteArray(R"({"hwnd":5,"steps":-3})")
                                                 << "scrollPoint 5 400 300 -3 0" << "已向后台窗口 (400,300) 投递 -3 格垂直滚动消息。\n";
    // Handle 6 is not in the list that scroll() sets up, so there is no size to halve and the
    // point falls back to 0,0. The message is sent all the same.
    QTest::newRow("unlisted window at 0,0") << QByteArray(R"({"hwnd":6,"steps":2,"horizontal":true})")
                                            << "scrollPoint 6 0 0 2 1" << "已向后台窗口 (0,0) 投递 2 格水平滚动消息。\n";
    // Zero steps is a valid number and goes through. Only an absent steps member is refused.
    QTest::newRow("zero steps passed on") << QByteArray(R"({"hwnd":5,"steps":0,"x":3,"y":4})")
                                          << "scrollPoint 5 3 4 0 0" << "已向后台窗口 (3,4) 投递 0 格垂直滚动消息。\n";
}

void TestMcpBackgroundTools::scroll()
{
    QFETCH(QByteArray, arguments);
    QFETCH(QString, hook);
    QFETCH(QString, start);
    m_bg.windows = {bgWindow(5, QStringLiteral("W"), QRect(100, 100, 801, 600), 1)};
    const QJsonObject r = call("background_scroll", QJsonDocument::fromJson(arguments).object());
    QVERIFY(!isError(r));
    QVERIFY2(firstText(r).startsWith(start), qPrintable(firstText(r)));
    // Only the last action is compared, since finding the centre may take a window listing before
    // the scroll.
    QCOMPARE(m_bg.actions().last(), hook);

    QVERIFY(firstText(call("background_scroll", json(R"({"hwnd":5})")))
                .startsWith(kInvalid.arg("background_scroll") + "\"steps\" is required (an integer)"));
    // The row is called again with a failing hook, to show that its reason ends up in the answer.
    m_bg.result = false;
    m_bg.error = QStringLiteral("nope");
    QCOMPARE(firstText(call("background_scroll", QJsonDocument::fromJson(arguments).object())), QStringLiteral("滚动失败: nope"));
}

void TestMcpBackgroundTools::typeText_data()
{
    QTest::addColumn<QByteArray>("arguments");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QStringList>("actions");
    const QString hundred(100, QLatin1Char('q'));
    // An empty text is valid and clears the element. The noted call ends in a blank because the
    // value after it is empty.
    QTest::newRow("empty value through the element")
        << QByteArray(R"({"id":"e1","text":""})") << true << QStringLiteral("已把元素 e1 的值设为 \"\"。\n注:")
        << QStringList{"setElementValue e1 "};
    // All hundred letters must reach the hook, while the answer quotes just the first 60. A cut
    // applied before the hook call would show in the actions column.
    QTest::newRow("long text reaches the hook whole, answer cut to 60")
        << QStringLiteral(R"({"hwnd":4,"text":"%1"})").arg(hundred).toUtf8() << true
        << QStringLiteral("已向后台窗口的**焦点控件**逐字符打入 \"%1\"。\n").arg(hundred.left(60))
        << QStringList{QStringLiteral("typeText 4 ") + hundred};
    // An absent text is refused where an empty one is accepted, so that a forgotten argument can't
    // clear a field.
    QTest::newRow("no text member") << QByteArray(R"({"id":"e1"})") << false
                                    << kInvalid.arg("background_type") + "\"text\" is required (a string)" << QStringList();
    QTest::newRow("neither id nor hwnd")
        << QByteArray(R"({"text":"x"})") << false
        << QStringLiteral("需要 'id'(来自 background_elements,走 UIA 设值,首选)或 'hwnd'(来自 background_windows,走逐字符打字,兜底)。")
        << QStringList();
}

void TestMcpBackgroundTools::typeText()
{
    QFETCH(QByteArray, arguments);
    QFETCH(bool, ok);
    QFETCH(QString, start);
    QFETCH(QStringList, actions);
    const QJsonObject r = call("background_type", QJsonDocument::fromJson(arguments).object());
    QCOMPARE(isError(r), !ok);
    // Compares the start only, as the successful answers go on with advice that the rows don't
    // repeat.
    QVERIFY2(firstText(r).startsWith(start), qPrintable(firstText(r)));
    QCOMPARE(m_bg.actions(), actions);
}

void TestMcpBackgroundTools::pressKey_data()
{
    QTest::addColumn<QByteArray>("arguments");
    QTest::addColumn<QString>("head");
    QTest::addColumn<bool>("warned");
    QTest::addColumn<QString>("hook");
    // The key is trimmed, and a repeat above 1 is shown after the multiplication sign.
    QTest::newRow("f5 three times") << QByteArray(R"({"hwnd":2,"key":" f5 ","repeat":3})")
                                    << "已向后台窗口的焦点控件投递 f5 键 ×3。" << false << "pressKey 2 f5 000 3";
    QTest::newRow("ctrl alt s") << QByteArray(R"({"hwnd":2,"key":"s","ctrl":true,"alt":true})")
                                << "已向后台窗口的焦点控件投递 Ctrl+Alt+s 键。" << true << "pressKey 2 s 101 1";
    // The key name is not taken apart: "ctrl+s" goes to the hook as one name, and only the
    // separate shift flag sets a digit, giving 010. The warning comes from that flag.
    QTest::newRow("shift only, combination not split")
        << QByteArray(R"({"hwnd":2,"key":"ctrl+s","shift":true})")
        << "已向后台窗口的焦点控件投递 Shift+ctrl+s 键。" << true << "pressKey 2 ctrl+s 010 1";
    QTest::newRow("all three in order") << QByteArray(R"({"hwnd":2,"key":"a","ctrl":true,"shift":true,"alt":true})")
                                        << "已向后台窗口的焦点控件投递 Ctrl+Shift+Alt+a 键。" << true << "pressKey 2 a 111 1";
    // No upper limit is applied by the tool, so 50 arrives as 50.
    QTest::newRow("repeat 50 passed on") << QByteArray(R"({"hwnd":2,"key":"a","repeat":50})")
                                         << "已向后台窗口的焦点控件投递 a 键 ×50。" << false << "pressKey 2 a 000 50";
    // The hook gets the 0 unchanged, while the answer shows no count, just as it does for a single
    // press.
    QTest::newRow("repeat 0 passed on") << QByteArray(R"({"hwnd":2,"key":"a","repeat":0})")
                                        << "已向后台窗口的焦点控件投递 a 键。" << false << "pressKey 2 a 000 0";
}

void TestMcpBackgroundTools::pressKey()
{
    QFETCH(QByteArray, arguments);
    QFETCH(QString, head);
    QFETCH(bool, warned);
    QFETCH(QString, hook);
    const QJsonObject r = call("background_press_key", QJsonDocument::fromJson(arguments).object());
    QVERIFY(!isError(r));
    const QString text = firstText(r);
    QVERIFY2(text.startsWith(head + QStringLiteral("\n⚠️ 只保证消息已投递,不保证应用响应 —— 用 background_screenshot 确认。")), qPrintable(text));
    // The extra warning about modifiers appears when at least one of the three flags is set, and
    // must be absent otherwise.
    QCOMPARE(text.contains(QStringLiteral("\n🔴 **修饰键在后台基本不可靠**")), warned);
    // Checked before the calls below, which would add to the record.
    QCOMPARE(m_bg.actions(), QStringList{hook});

    // A key of blanks passes as a string and is refused after trimming. The two calls after it
    // show the difference between an absent handle and one of 0.
    QCOMPARE(firstText(call("background_press_key", json(R"({"hwnd":2,"key":"  "})"))), QStringLiteral("Missing 'key' (如 enter/tab/esc/f5/a)"));
    QVERIFY(firstText(call("background_press_key", json(R"({"key":"a"})")))
                .startsWith(kInvalid.arg("background_press_key") + "\"hwnd\" is required (an integer)"));
    QCOMPARE(firstText(call("background_press_key", json(R"({"hwnd":0,"key":"a"})"))), kMissingHwnd);
    m_bg.result = false;
    // The fake's error text is empty, so the answer ends after the colon and the blank.
    QCOMPARE(firstText(call("background_press_key", QJsonDocument::fromJson(arguments).object())), QStringLiteral("按键失败: "));
}

void TestMcpBackgroundTools::gatesBeforeC1()
{
    // Takes away the standing permission and any armed time together, as either one could let the
    // call through.
    writeRawKey(QStringLiteral("ai/mcpAutomationAlwaysAllow"), false);
    writeRawKey(QStringLiteral("ai/mcpAutomationArmedUntil"), 0);
    // Where there is no background desktop, that is the answer, armed or
    // not: arming would not help.
    m_bg.supported = false;
    QJsonObject r = call("background_click", json(R"({"id":"e"})"));
    QVERIFY(isError(r));
    QCOMPARE(firstText(r), unavailable(QStringLiteral("background_click")));
    // The full record is compared here, state questions included: one support question and nothing
    // after it.
    QCOMPARE(m_bg.calls, QStringList{QStringLiteral("isSupported")});
    m_bg.calls.clear();
    // Where there is one, the dispatcher's refusals come first: unarmed
    // tier 2, screenshots off.
    m_bg.supported = true;
    // The same call and settings as before; only the support answer has changed, and with it the
    // refusal.
    r = call("background_click", json(R"({"id":"e"})"));
    QVERIFY(isError(r));
    QVERIFY2(firstText(r).startsWith(QStringLiteral("Automation is not armed")), qPrintable(firstText(r)));
    QCOMPARE(m_bg.actions(), QStringList());
    m_bg.calls.clear();
    writeRawKey(QStringLiteral("ai/mcpAllowScreenshot"), false);
    // Automation is still unarmed at this point, yet the answer names the screenshot setting, so
    // that is the gate this tool meets.
    r = call("background_ocr", json(R"({"hwnd":1})"));
    QVERIFY(firstText(r).startsWith(QStringLiteral("Screenshot via AI is disabled by the user.")));
    QCOMPARE(m_bg.actions(), QStringList());
    // init() resets the fake but not the settings, so both permissions are put back for whatever
    // runs next.
    writeRawKey(QStringLiteral("ai/mcpAllowScreenshot"), true);
    writeRawKey(QStringLiteral("ai/mcpAutomationAlwaysAllow"), true);
}

// The test class is defined in this source file, so its generated meta-object code has to be
// included after it, which the next line does.
TESSARY_TEST_MAIN(TestMcpBackgroundTools)
#include "tst_mcpbackgroundtools.moc"
