/*
 * Builds the protocol-level pieces of the MCP servers: the handshake result, the prompts, tool
 * error results, the bridge's socket name and the time to wait for a reply. The prompts come from
 * one constant table that promptsList describes and promptGet searches, calling the row's builder
 * to produce the text. initializeResult joins the negotiated version, the capabilities and the
 * translated usage text, whose placeholders are filled with the labels shown in the interface.
 * Nothing here keeps mutable state, and the results are plain JSON values or strings for the
 * caller to send.
 */
#include "mcp/mcpprotocol.h"

#include "core/usersocket.h"
#include "mcp/setup/mcpsetup.h"

#include <QCoreApplication>
#include <QJsonValue>

#include <algorithm>
#include <cmath>
#include <limits>

namespace tessary::mcpproto {

namespace {

// One argument as promptsList announces it. `required` is only passed on to the client; promptGet
// does not check it, and the builders fall back to a default when an argument is absent.
struct PromptArgDef {
    const char* name;
    const char* description;
    bool required;
};

using PromptBuilder = QString (*)(const QJsonObject& arguments);

// One prompt. `args` must point to at least `argCount` entries, since promptsList indexes it by
// that count; with 0 it is not read and may be null. `build` gets the client's arguments
// unchecked.
struct PromptDef {
    const char* name;
    const char* description;
    const PromptArgDef* args;
    int argCount;
    PromptBuilder build;
};

// The default and range written in the description are what the client sees; they must agree with
// the numbers buildTutorial passes to promptArg. The same holds for the next table and
// buildArchive.
const PromptArgDef kArgsMakeTutorial[] = {
    {"steps", "教程总步数(默认 5,范围 2-10)", false},
};
const PromptArgDef kArgsArchiveRecent[] = {
    {"count", "考察最近多少张(默认 30,范围 5-200)", false},
};

// Only string arguments are read (MCP prompt arguments are strings); anything
// else, or a number outside the accepted range, gives the default rather
// than a clamped value.
int promptArg(const QJsonObject& arguments, const char* name, int defaultValue, int low, int high)
{
    const QJsonValue v = arguments.value(QLatin1String(name));
    const QString text = v.isString() ? v.toString().trimmed() : QString();
    // A missing argument, a JSON number and a string of blanks all end up here as empty text.
    if (text.isEmpty())
        return defaultValue;
    bool ok = false;
    const int n = text.toInt(&ok, 10);
    // For steps (default 5, range 2 to 10), " 7 " gives 7, while "12", "1" and "abc" all give 5. A
    // text too large for int clears ok and so gives the default as well.
    if (!ok || n < low || n > high)
        return defaultValue;
    return n;
}

// Puts the same number in every place marked %1: three in the tutorial text, two in the archive
// text. A template must therefore not use %1 for anything else.
QString fill(const char* tmpl, int n)
{
    QString text = QString::fromUtf8(tmpl);
    text.replace(QStringLiteral("%1"), QString::number(n));
    return text;
}

const char kTextAnnotate[] =
    "请按以下顺序帮我标注当前窗口:\n"
    "1. 调用 `screenshot_active_window` 截下当前活动窗口,记下返回的 shot id。\n"
    "2. 对这个 id 调用 `annotate_image`,用红色框出关键 UI 元素(按钮、输入框、警告、错误标记),"
    "并依次标上序号 ① ② ③。\n"
    "3. 对标注后新图的 id 调用 `copy_shot_to_clipboard`。\n"
    "4. 用 Markdown 列出每个序号标的是什么、它有什么用。\n"
    "最后告诉我:\"标注图已在剪贴板,可以 Ctrl+V 贴出来\"。";

// The flow spans two turns of the conversation. The stop after the baseline is what lets the user
// change the screen; without it both shots would show the same state.
const char kTextCompare[] =
    "我们做两步截图对比工作流。**不要跳过等待步骤**。\n"
    "\n"
    "**第一步:基线**\n"
    "1. 调用 `screenshot_fullscreen`(只关心某一个窗口时改用 `screenshot_active_window`)。\n"
    "2. 调用 `list_recent_shots`,count 为 1,拿到这张图的 id 并告诉用户。\n"
    "3. 然后停下来,说:\"基线已截 (id=N),请操作完后回复 OK\"。\n"
    "\n"
    "**第二步:用户回复 OK 之后**\n"
    "4. 再调用同一个截图工具截一次。\n"
    "5. 用 `get_shot` 查看两张图。\n"
    "6. 描述哪些内容出现了、消失了、移动了或发生了变化。\n"
    "7. 可选:用 `annotate_image` 在第二张图上用黄色框出变化的区域。";

const char kTextFindError[] =
    "请帮我诊断屏幕上的错误:\n"
    "1. 调用 `screenshot_fullscreen` 截全屏(用户明确说的是某一个窗口时,改用 "
    "`screenshot_active_window`)。\n"
    "2. 对这张图的 id 调用 `get_shot_ocr_text`,读出全屏文字。\n"
    "3. 在文字里找 \"Error:\"、\"Exception\"、\"Failed\"、\"堆栈跟踪\" 以及红色告警类字样。\n"
    "4. 把关键的错误行放进 Markdown 引用块里原样引出来。\n"
    "5. 先解释出错的原因。\n"
    "6. 再给出 2-3 个修复方案,最可能的放在最前面。\n"
    "7. 错误里提到了文件和行号时,提醒用户到 IDE 里跳转过去。\n"
    "如果 OCR 没有找到明确的错误,就列出屏幕上的主要文字,并问用户错误在哪里。";

// A template for fill(): %1 is the number of steps. The "N" in the heading pattern is left for the
// model to replace.
const char kTextTutorial[] =
    "我们做一份 %1 步的操作教程。**每步必须停下来等我确认**。\n"
    "\n"
    "下面的循环做 %1 次:\n"
    "1. 告诉我这一步要做什么操作(第一次先问我教程的主题,之后根据主题推断每一步)。\n"
    "2. 停下来,等我回复 \"OK\"。\n"
    "3. 调用 `screenshot_active_window` 截下当前窗口。\n"
    "4. 调用 `annotate_image`,在图上加一个圆圈和这一步的序号。\n"
    "5. 记下标注后新图的 id。\n"
    "\n"
    "%1 步全部完成后,输出一份 Markdown 教程:每一步一个三级标题(### 第 N 步:步骤名称),"
    "一句话说明,并注明对应标注图的 id(用户会从 Tessary 的历史面板里取出图片)。\n"
    "\n"
    "**严禁**自己截图凑数 — 必须等我每一步回 OK。";

// A template for fill(): %1 is the number of shots. The text keeps deletion behind ids the user
// has named, and the quoted English phrase is there for the model to look for in the tool's reply,
// so it must stay word for word.
const char kTextArchive[] =
    "请帮我整理历史截图:\n"
    "1. 调用 `list_recent_shots`(count = %1),列出最近 %1 张截图。\n"
    "2. 对每一张调用 `get_shot_ocr_text` 读出文字,读取失败的跳过。\n"
    "3. 按主题分组:代码、网页、报错、聊天、设计、其他。\n"
    "4. 输出一张 Markdown 表格,列为 组、张数、代表 id、建议,例如:\n"
    "\n"
    "| 组 | 张数 | 代表 id | 建议 |\n"
    "|---|---|---|---|\n"
    "| 代码 | 6 | 101 | 代码片段,建议保留 |\n"
    "| 重复截图 | 4 | 87 | 内容重复,每组留一张,其余建议删除 |\n"
    "\n"
    "5. 不要自己删除任何东西,给出建议后就停下。\n"
    "6. 只有在用户明确说出要删的 id 之后,才用 `delete_shot` 逐个删除。\n"
    "\n"
    "注意:\n"
    "- `delete_shot` 删除的是历史记录和 Tessary 内部的副本,不会删除用户保存目录里的图片文件;"
    "说能省出多少空间时,要讲清楚指的是哪一份。\n"
    "- 如果 `delete_shot` 的回复里含有 \"via AI is disabled\",说明删除开关是关着的:"
    "请用户到控制中心的「MCP 接入」页打开「允许 AI 删除历史记录」,不要反复重试。";

// These three take no arguments but keep the parameter, so that they fit PromptBuilder and can
// stand in the same table.
QString buildAnnotate(const QJsonObject&) { return QString::fromUtf8(kTextAnnotate); }
QString buildCompare(const QJsonObject&) { return QString::fromUtf8(kTextCompare); }
QString buildFindError(const QJsonObject&) { return QString::fromUtf8(kTextFindError); }
QString buildTutorial(const QJsonObject& a)
{
    return fill(kTextTutorial, promptArg(a, "steps", 5, 2, 10));
}
QString buildArchive(const QJsonObject& a)
{
    return fill(kTextArchive, promptArg(a, "count", 30, 5, 200));
}

// The row order is the order the client sees. Names must be unique, because promptGet stops at the
// first match, and plain ASCII, because they are compared as Latin-1. The count beside an argument
// table has to be kept equal to its length by hand.
const PromptDef kPromptDefs[] = {
    {"annotate-active-window", "截当前活动窗口 + AI 圈出关键 UI 元素 + 复制到剪贴板", nullptr, 0,
     buildAnnotate},
    {"compare-before-after", "截基线图 → 等用户操作 → 再截 → diff + 标差异", nullptr, 0,
     buildCompare},
    {"find-error-on-screen", "截屏 + OCR 抓堆栈/告警 → 解释错误 + 给修复建议", nullptr, 0,
     buildFindError},
    {"make-tutorial", "引导用户按步骤操作 + 连续截图加序号 → 输出 markdown 教程",
     kArgsMakeTutorial, 1, buildTutorial},
    {"archive-recent", "列最近 N 张历史截图 → 按主题分组 → 建议保留/删", kArgsArchiveRecent, 1,
     buildArchive},
};

// Both texts are translated with the interface: the client reads them to the
// user's model, whose answers name the labels the user sees. %1 is the MCP
// page's name, %2 and %3 its arming button and its always-allow switch.
const char kDevNote[] = QT_TRANSLATE_NOOP(
    "tessary::mcpproto",
    "**注意:你正连接的是 Tessary 开发实例**(TESSARY_DEV 世界)— 行为可能与生产版有差异;"
    "若用户报怪现象,先请他们尝试切到正式安装版。");

// QT_TRANSLATE_NOOP only marks the text for extraction; usageText does the lookup, under the same
// context and with this whole text as the key. Any edit here therefore loses the existing
// translation until the catalogues are updated. Translations must keep %1, %2 and %3.
const char kUsage[] = QT_TRANSLATE_NOOP(
    "tessary::mcpproto",
    "# Tessary MCP — 用户本机的截屏 + 标注 + 历史助手\n"
    "\n"
    "Tessary 是用户本机的桌面截屏程序。通过这些工具,你可以替用户截屏、浏览截图历史、标注、"
    "OCR 识别文字、贴图,以及在用户允许时控制鼠标键盘。每一次调用都要经过本机的门控开关,"
    "并记入审计日志;你拿不到任何凭据(用户的 AI 服务密钥加密保存在本机)。\n"
    "\n"
    "## 什么时候主动用工具\n"
    "\n"
    "用户这样说时,不必等他开口要工具,直接调用:\n"
    "- \"看看我的屏幕/桌面\" → `screenshot_fullscreen`\n"
    "- \"这个窗口\"\"当前程序\" → `screenshot_active_window`\n"
    "- \"屏幕的这一块\" → `screenshot_region`(x、y、w、h 为逻辑像素)\n"
    "- \"刚才那张\"\"最近 N 张\" → 先 `list_recent_shots`,再 `get_shot`\n"
    "- \"找之前截过的某张图\" → `search_shots`(按文件名和 OCR 文字搜索)\n"
    "- \"标一下\"\"框出来\"\"加箭头\"\"打码\" → `annotate_image`\n"
    "- \"图上写了什么\" → `get_shot_ocr_text`(没有存过文字的图,它会用本机 OCR 当场识别)\n"
    "- \"复制一下,我要粘贴\" → `copy_shot_to_clipboard`\n"
    "- \"钉在屏幕上\"\"浮在最上面\" → `pin_shot`\n"
    "- \"现在开着哪些窗口\" → `list_visible_windows`\n"
    "- \"截某一个窗口\" → `screenshot_window`(传 `hwnd` 或 `title_contains`;它从屏幕上截取窗口所在的区域,"
    "所以窗口要在屏幕上,挡在它前面的东西也会截进去)\n"
    "- \"有几块屏幕\"\"分辨率多少\" → `get_screen_info`\n"
    "- \"录一段屏幕\" → `recording_start`,做完操作后 `recording_stop`;以前的录屏用 "
    "`list_recordings` / `get_recording`。录屏默认关闭:第一次调用通常会被拒绝,拒绝文字里会写出"
    "开关名 `mcpAllowRecording`,把它原样转告用户,不要重试。由你发起的录屏一律没有声音,而且有时长上限"
    "(到时自动停止,录好的文件照样保存);要录声音,请用户自己在录屏页操作。\n"
    "\n"
    "## 推荐的工作顺序\n"
    "\n"
    "1. 不确定该截什么时,先用 `list_visible_windows` 列出窗口,问用户。\n"
    "2. 有多块屏幕时,先调用 `get_screen_info` 看每块屏的位置:`screenshot_fullscreen` 不带参数,截鼠标所在的"
    "那块屏;要截别的屏,用 `screenshot_region` 传那块屏的 x、y、w、h。\n"
    "3. 你截的图会带紫色 AI 角标进入用户的截图历史(除非用户在%1页关掉了这个开关)。"
    "每个 `screenshot_*` 或 `annotate_image` 的结果最后都有一段文字,写着新图的 shot id,"
    "后面的步骤直接用这个 id;开关关着时,这段文字会说明图片没有进入历史,基于 id 的工具就用不了它。\n"
    "4. 标注直接用这个 id;只有想先看一眼时才用 `get_shot` 取图。\n"
    "5. 删除、贴图、复制都按 id 来,绝不要用猜出来的路径。\n"
    "6. 操作某个程序的界面时:做完一个动作、截图之前先 `wait_for_ui_idle`;要找按钮、标签或报错文字,用 "
    "`find_ocr_text`(它用本机 OCR 在窗口里找字,给出可以直接点的坐标),点它用 `click_ocr_text`;找不到文字时"
    "才按截图上读出的坐标用 `click`。在这台桌面上读不到其他程序的界面元素,也不能替用户打字、按键、拖动或"
    "调整窗口:需要这些时请用户自己来,长文本可以先用 `clipboard_set` 放进剪贴板让用户粘贴。\n"
    "7. 想要结果可靠:操作之后用 `wait_for_change` 等界面出现变化(它会返回变化后的窗口图),或者前后各截一张,"
    "再用 `compare_screenshots` 比较。\n"
    "\n"
    "## 失败文字的含义和对策\n"
    "\n"
    "- 含 \"via AI is disabled\":%1页上的某个开关关着。把文字里写的开关名告诉用户,不要重试。\n"
    "- 含 \"Automation is not armed\":鼠标键盘自动化没有有效的授权(限时授权已过期或从未授予)。"
    "请用户在%1页点%2,或打开%3;在此之前不要重试。\n"
    "- 以 \"Refused:\" 开头:某项防护拒绝了这次操作。照文字说的做。\n"
    "- 含 \"[need_gui]\":Tessary 主程序没有运行。请用户先打开 Tessary(它会常驻托盘),然后重试;"
    "不要一遍又一遍地重发同一个调用。\n"
    "- 含 \"[timeout]\":Tessary 没有及时回应。稍等片刻,重试一次。\n"
    "- 其他失败文字会写明下一步该怎么做,照做即可。\n"
    "\n"
    "## 鼠标键盘自动化\n"
    "\n"
    "`mouse_move`、`click`、`scroll` 等会真的移动鼠标、点击和滚动,风险高。它们要先过两道门:"
    "%1页上的自动化开关,以及一份限时授权(默认 5 分钟,到期须由用户续期)——"
    "除非用户自己打开了%3开关。用户随时可以在%1页撤销授权或关掉开关。"
    "做这类调用之前,先读 `cursor_position` 和 `get_screen_info`,告诉用户你要点哪里,等他回复 OK 再动手。\n"
    "\n"
    "## 你的任务\n"
    "\n"
    "替用户自己截图、找图、标注、复制粘贴。绝不要让用户自己去截图,也不要让用户手动去 Tessary 里翻找。");

}  // namespace

// The answer for a client that names no version; it is the oldest of the supported ones.
QString protocolVersion() { return QStringLiteral("2024-11-05"); }

const QStringList& supportedProtocolVersions()
{
    // Oldest first: negotiatedProtocolVersion offers the last entry to a client whose version is
    // unknown, so a newer version belongs at the end.
    static const QStringList kVersions = {QStringLiteral("2024-11-05"), QStringLiteral("2025-03-26"),
                                          QStringLiteral("2025-06-18")};
    return kVersions;
}

QString negotiatedProtocolVersion(const QString& requested)
{
    if (requested.isEmpty())
        return protocolVersion();
    const QStringList& known = supportedProtocolVersions();
    // "2025-03-26" is returned as asked, an unknown "2099-01-01" gets "2025-06-18", and an empty
    // request has already got "2024-11-05". A client that cannot speak the offered version has to
    // end the connection itself.
    return known.contains(requested) ? requested : known.last();
}

bool protocolHasBatches(const QString& negotiated)
{
    // An exact match rather than "this version or later", because batches came with this revision
    // of the protocol and were removed again in the next.
    return negotiated == QLatin1String("2025-03-26");
}

QString socketBaseName()
{
    QString name = QStringLiteral("Tessary.McpBridge.v1");
    // The suffix gives a development instance its own socket name, so it and an installed one do
    // not meet on the same bridge. Both ends must therefore run in the same world to find each
    // other.
    if (mcpsetup::isDevWorld())
        name += QStringLiteral(".dev");
    return name;
}

QString socketName(QString* error) { return usersocket::socketPath(socketBaseName(), error); }

QJsonArray promptsList()
{
    QJsonArray list;
    for (const PromptDef& p : kPromptDefs) {
        QJsonObject o{{QStringLiteral("name"), QString::fromUtf8(p.name)},
                      {QStringLiteral("description"), QString::fromUtf8(p.description)}};
        // A prompt without arguments leaves the key out altogether instead of sending an empty
        // list.
        if (p.argCount > 0) {
            QJsonArray args;
            for (int i = 0; i < p.argCount; ++i) {
                args.append(QJsonObject{
                    {QStringLiteral("name"), QString::fromUtf8(p.args[i].name)},
                    {QStringLiteral("description"), QString::fromUtf8(p.args[i].description)},
                    {QStringLiteral("required"), p.args[i].required}});
            }
            o.insert(QStringLiteral("arguments"), args);
        }
        list.append(o);
    }
    return list;
}

// Looks the prompt up by its exact, case-sensitive name. An unknown name gives an empty object and
// sets *found to false, which is how the caller tells the two outcomes apart; `found` may be null.
QJsonObject promptGet(const QString& name, const QJsonObject& arguments, bool* found)
{
    for (const PromptDef& p : kPromptDefs) {
        if (name != QLatin1String(p.name))
            continue;
        if (found)
            *found = true;
        // In a prompt message the content is a single object, unlike a tool result, where it is an
        // array as in makeError.
        const QJsonObject content{{QStringLiteral("type"), QStringLiteral("text")},
                                  {QStringLiteral("text"), p.build(arguments)}};
        const QJsonObject message{{QStringLiteral("role"), QStringLiteral("user")},
                                  {QStringLiteral("content"), content}};
        return QJsonObject{{QStringLiteral("description"), QString::fromUtf8(p.description)},
                           {QStringLiteral("messages"), QJsonArray{message}}};
    }
    if (found)
        *found = false;
    return {};
}

// A failed tool result, not a JSON-RPC error: the text travels as ordinary content, so the model
// can read it and act on it. isError is the flag that forwardToolCall and withAutoWaitNote test.
QJsonObject makeError(const QString& text)
{
    return QJsonObject{
        {QStringLiteral("content"),
         QJsonArray{QJsonObject{{QStringLiteral("type"), QStringLiteral("text")},
                                {QStringLiteral("text"), text}}}},
        {QStringLiteral("isError"), true}};
}

QString interfaceLabel(const char* context, const char* source)
{
    const QString shown = QCoreApplication::translate(context, source);
    // Text that comes back unchanged means no translation applies, so the Chinese label gets
    // Chinese quotation marks: 「立即授权」. A label translated to, say, Authorize now is put between
    // straight double quotes instead.
    return shown == QString::fromUtf8(source) ? QStringLiteral("「%1」").arg(shown)
                                               : QStringLiteral("\"%1\"").arg(shown);
}

QString usageText()
{
    // All three labels go into one arg() call, which replaces in a single pass, so a percent sign
    // inside a label is not taken for a placeholder. Each context and source must match the one
    // the interface uses, down to the full-width brackets, or the usage text would name a label
    // the user does not see.
    return QCoreApplication::translate("tessary::mcpproto", kUsage)
        .arg(interfaceLabel("tessary::ControlCenter", "MCP 接入"), interfaceLabel("tessary::McpPanel", "立即授权"),
             interfaceLabel("tessary::McpPanel", "始终允许（不限时）"));
}

QJsonObject initializeResult(const QString& clientProtocolVersion)
{
    // Read once, so the note in the instructions and the "build" field cannot disagree.
    const bool dev = mcpsetup::isDevWorld();
    QString instructions = usageText();
    if (dev)
        instructions = QCoreApplication::translate("tessary::mcpproto", kDevNote) + QStringLiteral("\n\n") + instructions;
    // Each false tells the client to expect no change notifications and to ask for no
    // subscriptions; turning one on means also sending what it promises.
    const QJsonObject capabilities{
        {QStringLiteral("tools"), QJsonObject{{QStringLiteral("listChanged"), false}}},
        {QStringLiteral("prompts"), QJsonObject{{QStringLiteral("listChanged"), false}}},
        {QStringLiteral("resources"), QJsonObject{{QStringLiteral("subscribe"), false},
                                                  {QStringLiteral("listChanged"), false}}}};
    const QJsonObject serverInfo{
        {QStringLiteral("name"), mcpsetup::serverEntryName()},
        {QStringLiteral("version"), QStringLiteral("0.8.2")},
        {QStringLiteral("build"), dev ? QStringLiteral("dev") : QStringLiteral("prod")}};
    return QJsonObject{
        {QStringLiteral("protocolVersion"), negotiatedProtocolVersion(clientProtocolVersion)},
        {QStringLiteral("capabilities"), capabilities},
        {QStringLiteral("serverInfo"), serverInfo},
        {QStringLiteral("instructions"), instructions}};
}

// Gives how long to wait for a tool's reply: the time the tool itself may take, plus a margin, and
// never less than the floor. The margin lets the tool's own time-out answer arrive before the
// client gives up. With 500000 passed and a declared maximum of 60000, the wait is 60000 plus the
// margin, or the floor if that is larger.
int replyWaitMs(const QJsonObject& arguments, const QJsonObject& inputSchema)
{
    const QJsonObject properties = inputSchema.value(QStringLiteral("properties")).toObject();
    // A tool that declares no time-out keeps the plain limit, whatever the
    // call passes under that name.
    if (!properties.contains(QStringLiteral("timeout_ms")))
        return kReplyFloorMs;
    const QJsonObject prop = properties.value(QStringLiteral("timeout_ms")).toObject();
    // Negative stands for "nothing usable found" and is raised to 0 below.
    double w = -1;
    const QJsonValue given = arguments.value(QStringLiteral("timeout_ms"));
    bool numericText = false;
    // A whole number written as text is the number to the tool too (its
    // arguments are checked and read that way).
    const qlonglong fromText = given.isString() ? given.toString().trimmed().toLongLong(&numericText) : 0;
    // The call's own value comes first, as a number or as text such as " 30000 ", and the schema's
    // default only after that. Text like "abc" or "1.5" does not parse as a whole number and so
    // falls through to the default.
    if (given.isDouble() && std::isfinite(given.toDouble()))
        w = given.toDouble();
    else if (numericText)
        w = double(fromText);
    else if (prop.value(QStringLiteral("default")).isDouble())
        w = prop.value(QStringLiteral("default")).toDouble();
    // Catches both the unset marker and a negative time-out passed by the call; either then counts
    // as no waiting time of its own.
    if (w < 0)
        w = 0;
    // The tool never waits past its declared maximum, so neither does the client.
    if (prop.value(QStringLiteral("maximum")).isDouble())
        w = std::min(w, prop.value(QStringLiteral("maximum")).toDouble());
    // A call without a declared maximum still cannot push the wait past a day.
    w = std::min(w, 24.0 * 3600 * 1000);
    // The cast is in range because w is at most 86400000 after the cap of one day, which also
    // leaves room in an int for a modest margin. A fraction of a millisecond is dropped.
    return std::max(kReplyFloorMs, int(w) + kReplyMarginMs);
}

}  // namespace tessary::mcpproto
