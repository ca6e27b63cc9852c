// The background-desktop tools: start and stop a hidden desktop, launch
// programs into it, list, picture, read and drive its windows, all through
// the background hooks and the OCR hook. Where the hooks say there is no
// such desktop (this platform), the tools are left out of the catalogue.
#include "mcp/mcptoolfamilies.h"
#include "mcp/tools/mcptools_families.h"
#include "mcp/mcptooldispatcher.h"
#include "mcp/mcptools_common.h"
#include "mcp/tools/mcptools_jsonargs.h"
#include "mcp/tools/mcptools_toolspec.h"
#include "mcp/tools/mcptools_windowtools.h"

#include <QFileInfo>
#include <QJsonArray>

#include <cmath>
#include <optional>

namespace tessary::mcptools {

namespace {

using Hooks = McpToolDispatcher::BackgroundHooks;

// Shared by bgWindowTarget and by the handlers that run their own checks, so a call made before
// background_start gets the same refusal whichever of those tools was named.
const QString kNotRunning = QStringLiteral("后台模式未启动 —— 先调 background_start。");
// Used where a handle is the one way to name the target. background_click and background_type also
// accept an element id, so they word their own refusal for a missing handle.
const QString kMissingHwnd = QStringLiteral("Missing 'hwnd' (来自 background_windows)");

// Returns the ready error reply when there is no background desktop, or nullopt when the caller
// may go on. Callers therefore write "if (auto r = ...) return *r", and a filled optional means
// refusal, not success.
std::optional<QJsonObject> bgUnavailable()
{
    // The hooks are fetched anew on each call and held by reference just for that call, so this
    // file keeps no state of its own between two tool calls.
    const Hooks& h = backgroundHooks();
    // The hook is tested before it is called. One that was not set reads as "not supported", which
    // gives an ordinary error reply instead of a call through an empty hook.
    if (h.isSupported && h.isSupported())
        return std::nullopt;
    return mcpError(QStringLiteral("后台模式不可用:仅 Windows 支持(隐藏桌面是 Windows Desktop 对象特性)。"));
}

// Asks the hook for the current state on every call instead of remembering an earlier start or
// stop. An unset hook reads as not running.
bool bgRunning()
{
    const Hooks& h = backgroundHooks();
    return h.isRunning && h.isRunning();
}

// A JSON number with its fraction dropped; anything else, a negative number
// or one past the 64-bit range counts as missing.
quint64 bgHandle(const QJsonObject& arguments)
{
    // A missing key yields an undefined value, which is not a double, so it takes the same exit as
    // a handle sent as a string such as "1234": zero, the value the callers treat as missing.
    const QJsonValue v = arguments.value(QStringLiteral("hwnd"));
    if (!v.isDouble())
        return 0;
    // Truncation comes before the range test, so 12.9 becomes 12 and is accepted, while 0.5
    // becomes 0 and is refused by the d < 1 test.
    const double d = std::trunc(v.toDouble());
    // The upper bound is 2 to the power 64, the first value that no longer fits in quint64.
    // Converting a double outside the target's range is undefined behaviour, so this test has to
    // precede the casts below.
    if (!std::isfinite(d) || d < 1 || d >= 18446744073709551616.0)
        return 0;
    // Integers written in the JSON text keep all their digits this way.
    const qint64 exact = v.toInteger(-1);
    if (exact > 0 && double(exact) == d)
        return quint64(exact);
    // Reached when toInteger had no exact signed value to give and returned -1: a number with a
    // fraction, such as 12.9, or one from 2 to the power 63 upwards. The truncated double is then
    // the best value there is.
    return quint64(d);
}

// What every tool aimed at one background window checks first: the platform,
// the running background mode and the window handle. The refusal, or none
// with *hwnd set.
std::optional<QJsonObject> bgWindowTarget(const QJsonObject& arguments, quint64* hwnd)
{
    // The order decides which refusal the caller sees: an unsupported platform is reported before
    // a stopped mode, and a stopped mode before a bad handle, since asking for a handle would be
    // pointless until the first two hold.
    if (auto r = bgUnavailable())
        return r;
    if (!bgRunning())
        return mcpError(kNotRunning);
    *hwnd = bgHandle(arguments);
    // The output has already been written at this point, so after this refusal *hwnd is 0. Callers
    // use it only when the returned optional is empty.
    if (*hwnd == 0)
        return mcpError(kMissingHwnd);
    // An empty result says the handle is a nonzero number, not that such a window exists. Whether
    // it still does shows up when the hook is called with it.
    return std::nullopt;
}

// Only the JSON value true is true.
bool bgJsonTrue(const QJsonObject& arguments, const char* key)
{
    // A missing key, the number 1 and the string "true" all give false, so flags such as double,
    // horizontal or ctrl stay off unless the caller plainly asks for them.
    const QJsonValue v = arguments.value(QLatin1String(key));
    return v.isBool() && v.toBool();
}

// Failure is signalled by a null image. With no capture hook set the image is null too and *error
// keeps what it held, which is empty in both callers.
QImage bgCaptureBg(quint64 hwnd, QString* error)
{
    const Hooks& h = backgroundHooks();
    return h.captureWindow ? h.captureWindow(hwnd, error) : QImage();
}

// Gives the screenshot and OCR tools the same wording for a failed capture. An empty error, as
// left by an unset hook, selects the sentence that suggests the window may have closed; otherwise
// the hook's own text is appended.
QJsonObject bgCaptureError(const QString& error)
{
    return mcpError(error.isEmpty() ? QStringLiteral("抓图失败(窗口可能已关闭)")
                                    : QStringLiteral("抓图失败: ") + error);
}

// Takes no arguments, but keeps the parameter so that it has the same signature as the other
// handlers passed to toolSpec.
QJsonObject toolBackgroundStart(const QJsonObject&)
{
    if (auto r = bgUnavailable())
        return *r;
    // A second start is answered with success and does not reach the start hook, so a client that
    // is unsure of the state can call this again without disturbing programs already running on
    // the hidden desktop.
    if (bgRunning())
        return mcpOkText(QStringLiteral("后台模式已在运行(本调用无副作用)。"));
    const Hooks& h = backgroundHooks();
    QString error;
    // The && stops at an unset hook, so that case and a start that returns false share the failure
    // reply below. With no hook the error text after the colon is simply empty.
    if (h.start && h.start(&error)) {
        return mcpOkText(QStringLiteral(
            "后台模式已启动 —— 已创建独立桌面,在其中启动的应用不会碰用户的鼠标/键盘/焦点。\n"
            "下一步:background_launch 启动目标应用 → background_windows 找窗口 → "
            "background_screenshot 看画面。用完请 background_stop 清理。"));
    }
    return mcpError(QStringLiteral("启动后台模式失败: ") + error);
}

// The counterpart of toolBackgroundStart. Once it has run, handlers that check bgRunning refuse
// again as soon as the hook reports the stopped state.
QJsonObject toolBackgroundStop(const QJsonObject&)
{
    if (auto r = bgUnavailable())
        return *r;
    // Stopping when nothing runs is a success, not an error, so a client can call it
    // unconditionally as its last step.
    if (!bgRunning())
        return mcpOkText(QStringLiteral("后台模式本就未运行。"));
    const Hooks& h = backgroundHooks();
    if (h.stop)
        h.stop();
    return mcpOkText(QStringLiteral("后台模式已停止:桌面内启动的进程(含子进程树)已终止,桌面已销毁。"));
}

// Starts the program and answers at once, without waiting for a window. The reply therefore sends
// the client to background_windows to poll, and hands out the process id but no window handle.
QJsonObject toolBackgroundLaunch(const QJsonObject& arguments)
{
    if (auto r = bgUnavailable())
        return *r;
    // Trimmed before the test, so a path made up of blanks is reported as missing instead of being
    // handed to the launch hook.
    const QString path = jsonString(arguments, QStringLiteral("path")).trimmed();
    if (path.isEmpty())
        return mcpError(QStringLiteral("Missing 'path' (要启动的 exe 绝对路径)"));
    const QStringList args = jsonStringList(arguments, QStringLiteral("args"));
    const Hooks& h = backgroundHooks();
    QString error;
    // Zero is the failure value for the process id. An unset hook also yields zero, so the single
    // test below covers both cases.
    const quint64 pid = h.launchApp ? h.launchApp(path, args, &error) : 0;
    if (pid != 0) {
        // arg() binds to the last literal alone, because a member call comes before +. The file
        // name is joined outside it, so a program whose name contains "%1" is shown unchanged and
        // the pid still lands in its own place.
        return mcpOkText(QStringLiteral("已在后台桌面启动 \"") + QFileInfo(path).fileName()
                         + QStringLiteral("\" (pid=%1)。\nGUI 应用需要几秒才会出现窗口 —— 用 "
                                          "background_windows 轮询查看。")
                               .arg(pid));
    }
    // The hook's error is followed by advice on single-instance programs. There the new process
    // hands over to the running one and exits, which from here looks like a launch with no window.
    return mcpError(QStringLiteral("在后台桌面启动失败: ") + error
                    + QStringLiteral(
                        "\n⚠️ 若目标应用做了**单实例保护**且已在用户桌面运行,新进程通常会把请求转交给"
                        "已有实例后自己退出 —— 此时后台桌面里什么都不会出现。请先退出已运行的实例;"
                        "Chromium 系可加 --user-data-dir=<独立目录> 绕过。"));
}

// Produces the handles that the other window tools take as hwnd. It needs the mode to be running
// but has no target window, so it makes the first two checks itself instead of using
// bgWindowTarget.
QJsonObject toolBackgroundWindows(const QJsonObject&)
{
    if (auto r = bgUnavailable())
        return *r;
    if (!bgRunning())
        return mcpError(kNotRunning);
    const Hooks& h = backgroundHooks();
    const QList<McpToolDispatcher::BgWindow> windows =
        h.listWindows ? h.listWindows() : QList<McpToolDispatcher::BgWindow>();
    // No windows is an ordinary state just after a launch, so the answer is a success with a hint
    // to retry. An error would suggest to the client that polling is useless.
    if (windows.isEmpty()) {
        return mcpOkText(QStringLiteral(
            "后台桌面上暂无顶层窗口。应用可能还在启动(GUI 冷启动几秒很常见),稍等重试;"
            "若一直为空,多半是目标进程已退出(单实例保护)。"));
    }
    QString text = QStringLiteral("后台桌面上有 %1 个窗口:\n").arg(windows.size());
    QJsonArray array;
    for (const McpToolDispatcher::BgWindow& w : windows) {
        // QRect's right() and bottom() name the last pixel inside the rectangle, one less than
        // left plus width. With left 100 and right 899 the width is 899 - 100 + 1 = 800.
        const int width = w.rect.right() - w.rect.left() + 1;
        const int height = w.rect.bottom() - w.rect.top() + 1;
        // The title comes from a foreign program and may contain "%1", so it is joined by +. The
        // four numbers go through one arg() call with several strings, which fills the places in a
        // single pass.
        text += QStringLiteral("  · \"") + w.title
                + QStringLiteral("\"  %1x%2  hwnd=%3 pid=%4\n")
                      .arg(QString::number(width), QString::number(height),
                           QString::number(w.hwnd), QString::number(w.pid));
        // QJsonValue has a constructor for qint64 and none for quint64, hence the casts. Stored as
        // integers, handles above 2 to the power 53 keep all their digits, which bgHandle relies
        // on when the client sends them back.
        array.append(QJsonObject{{QStringLiteral("hwnd"), QJsonValue(qint64(w.hwnd))},
                                 {QStringLiteral("title"), w.title},
                                 {QStringLiteral("w"), width},
                                 {QStringLiteral("h"), height},
                                 {QStringLiteral("pid"), QJsonValue(qint64(w.pid))}});
    }
    // The list goes out twice, as lines for reading and as compact JSON for parsing, because the
    // reply is a single text. The note on physical pixels tells the client not to apply the
    // scaling of the user's desktop.
    text += QStringLiteral("\n注:尺寸是**物理像素**(该桌面无 DPI 缩放上下文)。用 "
                           "background_screenshot{hwnd} 看画面。\nJSON: ")
            + compactJson(array);
    return mcpOkText(text);
}

// The reply carries the picture at the size the hook delivered. That matters to background_click,
// whose x and y are pixel positions in this very image.
QJsonObject toolBackgroundScreenshot(const QJsonObject& arguments)
{
    quint64 hwnd = 0;
    if (auto r = bgWindowTarget(arguments, &hwnd))
        return *r;
    QString error;
    const QImage image = bgCaptureBg(hwnd, &error);
    // The null test is what detects failure. The error string is just the explanation and may be
    // empty even when the capture failed.
    if (image.isNull())
        return bgCaptureError(error);
    // Builds the reply by hand, because mcpOkText makes text content and this one holds a single
    // image item. The QImage is turned into a QPixmap since that is what the helper is given.
    return QJsonObject{{QStringLiteral("content"),
                        QJsonArray{pixmapToImageContent(QPixmap::fromImage(image))}}};
}

// Lists the elements whose ids background_click and background_type accept. Running it again makes
// the earlier ids expire, so a client should work with the ids of its latest listing.
QJsonObject toolBackgroundElements(const QJsonObject& arguments)
{
    quint64 hwnd = 0;
    if (auto r = bgWindowTarget(arguments, &hwnd))
        return *r;
    // 120 is used when the key is absent and is also the fallback handed to argInt. The same
    // number stands as the default in the tool's schema, so a change has to be made in all three
    // places.
    const int maxCount = arguments.contains(QStringLiteral("max"))
                             ? argInt(arguments, QStringLiteral("max"), 120)
                             : 120;
    const Hooks& h = backgroundHooks();
    QString error;
    const QList<McpToolDispatcher::BgElement> elements =
        h.listElements ? h.listElements(hwnd, maxCount, &error) : QList<McpToolDispatcher::BgElement>();
    // Unlike background_windows, an empty list is an error here. The hook's own message comes
    // first; without one the reply explains that self-drawn interfaces may expose no elements and
    // points to the screenshot.
    if (elements.isEmpty()) {
        if (!error.isEmpty())
            return mcpError(error);
        return mcpError(QStringLiteral("该窗口内没有可交互元素(自绘/Canvas 界面可能没有 UIA 元素;"
                                       "可改用 background_screenshot 看图后判断)"));
    }
    QString text = QStringLiteral("%1 个可交互元素:\n").arg(elements.size());
    QJsonArray array;
    for (const McpToolDispatcher::BgElement& e : elements) {
        // Disabled elements are listed and marked instead of dropped, so the client can tell a
        // greyed-out button from one that is not there.
        text += QStringLiteral("  [") + e.id + QStringLiteral("] ") + e.controlType
                + QStringLiteral(" \"") + e.name + QLatin1Char('"')
                + (e.enabled ? QString() : QStringLiteral(" (disabled)")) + QLatin1Char('\n');
        // The patterns appear in the JSON alone. They tell the client what a control can do, for
        // instance whether ValuePattern is there before it tries background_type with this id.
        array.append(QJsonObject{{QStringLiteral("id"), e.id},
                                 {QStringLiteral("name"), e.name},
                                 {QStringLiteral("controlType"), e.controlType},
                                 {QStringLiteral("enabled"), e.enabled},
                                 {QStringLiteral("patterns"), QJsonArray::fromStringList(e.patterns)}});
    }
    text += QStringLiteral("\n用 background_click{id} 点击 —— 走 UIA Invoke,不移动任何鼠标"
                           "(后台桌面本就有自己的光标)。\nJSON: ")
            + compactJson(array);
    return mcpOkText(text);
}

// Joins the capture hook and the OCR hook: picture the window, recognise the text, then turn each
// box into a point that background_click accepts unchanged.
QJsonObject toolBackgroundOcr(const QJsonObject& arguments)
{
    if (auto r = bgUnavailable())
        return *r;
    if (!bgRunning())
        return mcpError(kNotRunning);
    // This check sits between the running test and the handle test, which is why bgWindowTarget is
    // not used here. Without an OCR implementation the client learns that first, even if its hwnd
    // is missing too.
    const McpToolDispatcher::OcrHook& ocr = ocrHook();
    if (!ocr)
        return mcpError(QStringLiteral("OCR unavailable(未注入 OCR 实现)"));
    const quint64 hwnd = bgHandle(arguments);
    if (hwnd == 0)
        return mcpError(kMissingHwnd);
    // A filter of blanks alone becomes empty after trimming and then means no filter, so every
    // recognised box is listed.
    const QString filter = jsonString(arguments, QStringLiteral("text")).trimmed();
    QString error;
    const QImage image = bgCaptureBg(hwnd, &error);
    if (image.isNull())
        return bgCaptureError(error);

    QList<McpToolDispatcher::OcrTextBox> boxes;
    QString ocrError;
    // A false return is a failed recognition and becomes an error. A true return with no boxes
    // means the window was read but holds no text, and that is answered as a success below.
    if (!ocr(QPixmap::fromImage(image), &boxes, &ocrError, 20000))
        return mcpError(QStringLiteral("OCR 失败: ") + ocrError);
    if (boxes.isEmpty())
        return mcpOkText(QStringLiteral("后台窗口里没识别到文字(纯图形界面?可用 background_screenshot 看图判断)"));
    QString lines;
    int counted = 0;
    for (const McpToolDispatcher::OcrTextBox& b : boxes) {
        // The filter is a substring test on each box by itself, ignoring case: "save" matches
        // "Save As", but a phrase that the OCR split over two boxes matches neither of them.
        if (!filter.isEmpty() && !b.text.contains(filter, Qt::CaseInsensitive))
            continue;
        // The box is measured in the captured image, whose origin is the window's top-left corner,
        // so its centre is already a valid click position. Adding the window's place on the
        // desktop would move the click off target.
        const QPoint c = centreOf(b.rect);
        lines += QStringLiteral("  \"") + b.text
                 + QStringLiteral("\" → (%1,%2)\n").arg(QString::number(c.x()), QString::number(c.y()));
        ++counted;
    }
    // Kept apart from the case of no boxes at all, so the client sees that text was found and that
    // its filter, not the recognition, left the list empty.
    if (counted == 0) {
        return mcpOkText(QStringLiteral("识别到 %1 段文字,但没有包含 \"").arg(boxes.size()) + filter
                         + QStringLiteral("\" 的。去掉 text 参数可看全部。"));
    }
    // The + operators bind tighter than ?:, so the whole phrase belongs to the branch with a
    // filter; without one nothing is inserted into the heading.
    const QString matching =
        filter.isEmpty() ? QString() : QStringLiteral("匹配 \"") + filter + QStringLiteral("\" 的");
    // The count and the handle are filled into their own literals, and the recognised lines are
    // joined between them. Had arg() been applied to the whole text, a "%1" read from the screen
    // would have been replaced.
    return mcpOkText(QStringLiteral("后台窗口里") + matching
                     + QStringLiteral(" %1 段文字(坐标=文字中心,已是 background_click 要的口径,"
                                      "**不用任何换算**直接传):\n")
                           .arg(counted)
                     + lines
                     + QStringLiteral("\n点它:background_click{hwnd:%1, x:…, y:…} —— "
                                      "注意那是合成消息,只保证投递,点完请 background_screenshot 确认。")
                           .arg(hwnd));
}

// Two modes in one tool: a given id goes to the element hook, and without one x, y and hwnd go to
// the hook that posts mouse messages. bgWindowTarget does not fit, because the id mode needs no
// handle.
QJsonObject toolBackgroundClick(const QJsonObject& arguments)
{
    if (auto r = bgUnavailable())
        return *r;
    if (!bgRunning())
        return mcpError(kNotRunning);
    // An id of blanks counts as absent and leads to the coordinate mode, so a client that fills in
    // every field with an empty id still gets its click by position.
    const QString id = jsonString(arguments, QStringLiteral("id")).trimmed();
    // Both coordinates must be present. With x alone the point counts as missing and the call is
    // refused, instead of clicking at a y of 0 that nobody asked for.
    const bool hasPoint = arguments.contains(QStringLiteral("x")) && arguments.contains(QStringLiteral("y"));
    const quint64 hwnd = bgHandle(arguments);
    const Hooks& h = backgroundHooks();
    // The id wins even when coordinates are given as well. A failed element call returns its error
    // and does not fall back to the point, because the two modes give different guarantees and the
    // client should choose between them.
    if (!id.isEmpty()) {
        QString action;
        QString error;
        if (h.invokeElement && h.invokeElement(id, &action, &error)) {
            // An element can be invoked, toggled or selected, so the hook reports which action it
            // took. When it names none, the reply speaks of the default action.
            return mcpOkText(QStringLiteral("已在后台桌面执行 ")
                             + (action.isEmpty() ? QStringLiteral("默认动作") : action)
                             + QStringLiteral("(元素 ") + id
                             + QStringLiteral(")。用 background_screenshot 确认界面变化。"));
        }
        return mcpError(QStringLiteral("点击失败: ") + error
                        + QStringLiteral("(elementId 会在下次 background_elements 后失效,必要时重新枚举)"));
    }
    // Tested before the handle, so a call with neither id nor point gets the message that explains
    // both modes; the next message is for a caller who already chose coordinates.
    if (!hasPoint)
        return mcpError(QStringLiteral("需要 'id'(来自 background_elements,首选)或 'hwnd'+'x'+'y'(坐标兜底)。"));
    if (hwnd == 0)
        return mcpError(QStringLiteral("坐标模式还需要 'hwnd'(来自 background_windows) —— 坐标是相对该窗口左上角的。"));
    const int x = argInt(arguments, QStringLiteral("x"), 0);
    const int y = argInt(arguments, QStringLiteral("y"), 0);
    const QJsonValue b = arguments.value(QStringLiteral("button"));
    const QString button = (b.isString() ? b.toString() : QStringLiteral("left")).toLower();
    // The hook takes the button as a number: 0 left, 1 right, 2 middle. The name was lower-cased,
    // so "Right" gives 1, while an absent, non-string or unknown button gives 0 and clicks left.
    const int code = button == QLatin1String("right") ? 1 : button == QLatin1String("middle") ? 2 : 0;
    const bool doubleClick = bgJsonTrue(arguments, "double");
    QString error;
    if (h.clickPoint && h.clickPoint(hwnd, x, y, code, doubleClick, &error)) {
        // Indexed by the code above, so the order left, right, middle must follow the same
        // numbering. The entries are narrow strings, hence fromUtf8 when one is put into the
        // reply.
        static const char* const kSide[] = {"左", "右", "中"};
        return mcpOkText(
            QStringLiteral("已向后台窗口 (%1,%2) 投递%3键%4消息。\n")
                .arg(QString::number(x), QString::number(y), QString::fromUtf8(kSide[code]),
                     doubleClick ? QStringLiteral("双击") : QStringLiteral("单击"))
            + QStringLiteral(
                "⚠️ 这是**合成窗口消息**,只保证消息已送达目标控件,**不保证应用真的响应** ——"
                "Qt/Chromium 只部分吃,游戏类(RawInput)完全不吃。**务必用 background_screenshot "
                "确认界面真的变了**。\n提示:能用 background_elements 拿到 id 就优先走 id 模式,"
                "那条路是 UIA 程序化调用,成功与否是确定的。"));
    }
    return mcpError(QStringLiteral("坐标点击失败: ") + error);
}

// Posts wheel messages at a point in the window. The sign of steps carries the direction, and the
// point decides which scrollable area receives them.
QJsonObject toolBackgroundScroll(const QJsonObject& arguments)
{
    quint64 hwnd = 0;
    if (auto r = bgWindowTarget(arguments, &hwnd))
        return *r;
    // Only the presence of the key is tested. There is no sensible default for a direction, so
    // leaving it out is refused instead of being read as 0.
    if (!arguments.contains(QStringLiteral("steps")))
        return mcpError(QStringLiteral("Missing 'steps'(正数向上滚,负数向下滚)"));
    const int steps = argInt(arguments, QStringLiteral("steps"), 0);
    const bool horizontal = bgJsonTrue(arguments, "horizontal");
    const bool hasPoint = arguments.contains(QStringLiteral("x")) && arguments.contains(QStringLiteral("y"));
    int x = argInt(arguments, QStringLiteral("x"), 0);
    int y = argInt(arguments, QStringLiteral("y"), 0);
    const Hooks& h = backgroundHooks();
    // Without a full point the wheel goes to the window's centre. A call with x alone lands here
    // as well, and its x is replaced together with y, so the position is never half given and half
    // computed.
    if (!hasPoint && h.listWindows) {
        for (const McpToolDispatcher::BgWindow& w : h.listWindows()) {
            // When no listed window has this handle the loop ends without a match, and x and y
            // keep the values read from the arguments.
            if (w.hwnd != hwnd)
                continue;
            // Relative to the window, so left and top are used for the size and not added
            // afterwards. A window with left 100 and right 899 is 800 wide and gives x = 400,
            // wherever it stands on the desktop.
            x = (w.rect.right() - w.rect.left() + 1) / 2;
            y = (w.rect.bottom() - w.rect.top() + 1) / 2;
            break;
        }
    }
    QString error;
    if (h.scrollPoint && h.scrollPoint(hwnd, x, y, steps, horizontal, &error)) {
        return mcpOkText(
            QStringLiteral("已向后台窗口 (%1,%2) 投递 %3 格%4滚动消息。\n")
                .arg(QString::number(x), QString::number(y), QString::number(steps),
                     horizontal ? QStringLiteral("水平") : QStringLiteral("垂直"))
            + QStringLiteral("⚠️ 同 background_click 的坐标模式:只保证消息已投递,不保证应用响应 ——"
                             "用 background_screenshot 确认内容真的滚了。"));
    }
    return mcpError(QStringLiteral("滚动失败: ") + error);
}

// With an id the element's whole value is replaced; with a handle the text is typed into whichever
// control has the focus. The replies spell out the difference, since input events and
// autocompletion fire in the second mode alone.
QJsonObject toolBackgroundType(const QJsonObject& arguments)
{
    if (auto r = bgUnavailable())
        return *r;
    if (!bgRunning())
        return mcpError(kNotRunning);
    const QString id = jsonString(arguments, QStringLiteral("id")).trimmed();
    // Presence is tested, not content, so an empty string is let through. In the id mode that is
    // how a client clears a field.
    if (!arguments.contains(QStringLiteral("text")))
        return mcpError(QStringLiteral("Missing 'text'"));
    // Not trimmed, unlike the id above: blanks at either end are part of what the user wants
    // entered.
    const QString text = jsonString(arguments, QStringLiteral("text"));
    // Shortens the echo in the reply to 60 QChars, so a long text does not come back in full. The
    // hooks below receive the complete text.
    const QString shown = text.left(60);
    const Hooks& h = backgroundHooks();
    QString error;
    // As in background_click, a given id settles the mode. A control without ValuePattern produces
    // an error that says so, and no typing is attempted even if a handle was sent too.
    if (!id.isEmpty()) {
        if (h.setElementValue && h.setElementValue(id, text, &error)) {
            return mcpOkText(QStringLiteral("已把元素 ") + id + QStringLiteral(" 的值设为 \"") + shown
                             + QStringLiteral(
                                 "\"。\n注:这是**整体替换**(ValuePattern::SetValue),不是逐字符输入,"
                                 "所以不触发按键级的输入联想/补全。用 background_elements 或 "
                                 "background_screenshot 确认。"));
        }
        return mcpError(QStringLiteral("设值失败: ") + error
                        + QStringLiteral("\n该控件可能没有 ValuePattern(富文本/自绘编辑器常见)。"
                                         "后台桌面只能靠 ValuePattern 写值 —— 往它的输入队列送键盘"
                                         "事件目前不支持。"));
    }
    // Read after the id branch because the handle matters for typing alone. Having neither is
    // refused with a text that names both ways in.
    const quint64 hwnd = bgHandle(arguments);
    if (hwnd == 0) {
        return mcpError(QStringLiteral("需要 'id'(来自 background_elements,走 UIA 设值,首选)或 "
                                       "'hwnd'(来自 background_windows,走逐字符打字,兜底)。"));
    }
    if (h.typeText && h.typeText(hwnd, text, &error)) {
        return mcpOkText(
            QStringLiteral("已向后台窗口的**焦点控件**逐字符打入 \"") + shown
            + QStringLiteral(
                "\"。\n先决条件:目标输入框必须**已获得焦点** —— 通常先 background_click 点它一下。\n"
                "与 id 模式的差别:这是逐字符输入,会触发 input/change 事件与输入联想/实时校验,"
                "而 id 模式是 ValuePattern 整体替换。\n⚠️ **不会触发逐字符的 keydown**(只发 "
                "WM_CHAR;补发 WM_KEYDOWN 会被应用自己的 TranslateMessage 再翻一次,同一个字输两遍 "
                "—— 实测过)。靠 keydown 而非 input 驱动逻辑的界面会收不到字符,那种情况改用 "
                "background_press_key 一个个按。\n⚠️ 只保证投递,用 background_screenshot "
                "确认真的输进去了。"));
    }
    return mcpError(QStringLiteral("打字失败: ") + error);
}

// Sends the key to the focused control of the window, so the client usually clicks the field
// first. Success means that the message was delivered; the reply asks for a screenshot to confirm
// the effect.
QJsonObject toolBackgroundPressKey(const QJsonObject& arguments)
{
    quint64 hwnd = 0;
    if (auto r = bgWindowTarget(arguments, &hwnd))
        return *r;
    // Trimming turns a literal blank into an empty key, which is refused. The space bar is
    // therefore asked for by its name, "space".
    const QString key = jsonString(arguments, QStringLiteral("key")).trimmed();
    if (key.isEmpty())
        return mcpError(QStringLiteral("Missing 'key' (如 enter/tab/esc/f5/a)"));
    const bool ctrl = bgJsonTrue(arguments, "ctrl");
    const bool shift = bgJsonTrue(arguments, "shift");
    const bool alt = bgJsonTrue(arguments, "alt");
    // Goes to the hook as a count in a single call, so the presses are not repeated from here. In
    // the reply the count is shown only above 1.
    const int repeat = arguments.contains(QStringLiteral("repeat"))
                           ? argInt(arguments, QStringLiteral("repeat"), 1)
                           : 1;
    const Hooks& h = backgroundHooks();
    QString error;
    // An unset hook and a refused key share this exit. With no hook the error after the colon is
    // empty.
    if (!(h.pressKey && h.pressKey(hwnd, key, ctrl, shift, alt, repeat, &error)))
        return mcpError(QStringLiteral("按键失败: ") + error);
    // Puts the modifiers in a fixed order before the key as the client spelled it: ctrl and shift
    // with "s" read "Ctrl+Shift+s". It serves the reply only; the hook got the flags separately.
    const QString combo = (ctrl ? QStringLiteral("Ctrl+") : QString())
                          + (shift ? QStringLiteral("Shift+") : QString())
                          + (alt ? QStringLiteral("Alt+") : QString()) + key;
    QString text = QStringLiteral("已向后台窗口的焦点控件投递 ") + combo + QStringLiteral(" 键")
                   + (repeat > 1 ? QStringLiteral(" ×%1").arg(repeat) : QString())
                   + QStringLiteral("。\n⚠️ 只保证消息已投递,不保证应用响应 —— 用 "
                                    "background_screenshot 确认。");
    // Added just when a modifier was asked for. Posted messages do not change the keyboard state
    // that GetKeyState reads, so a delivered Ctrl+S may act as a plain S, and the text offers the
    // menu item or button instead.
    if (ctrl || shift || alt) {
        text += QStringLiteral(
            "\n🔴 **修饰键在后台基本不可靠**:应用多用 GetKeyState() 判组合键,而它读的是线程级键盘"
            "状态,PostMessage 改不了它 —— Ctrl+S 这类快捷键很可能没生效。更稳的替代:用 "
            "background_elements 找到对应菜单项/按钮,走 background_click{id}。");
    }
    return mcpOkText(text);
}

// Builds the schema of one parameter: its type, its description and extras such as default, enum
// or items. An integer with {{"default", 120}} becomes an object with those three keys.
QJsonObject bgProp(const char* type, const QString& description,
                 std::initializer_list<std::pair<const char*, QJsonValue>> extra = {})
{
    // The extras go in first. insert replaces an existing key, so the type and description passed
    // as arguments win over entries of the same name among the extras.
    QJsonObject o = objType(extra);
    o.insert(QStringLiteral("type"), QLatin1String(type));
    o.insert(QStringLiteral("description"), description);
    return o;
}

// Only where the background desktop exists; elsewhere the tools are left
// out of the catalogue and, called by name, say so.
void registerBg(McpToolDispatcher& dispatcher, ToolSpec spec)
{
    // The lambda captures nothing and looks the hooks up whenever it is asked, so the answer
    // follows the hooks of that moment and not those present at registration.
    spec.available = [] {
        const Hooks& h = backgroundHooks();
        return h.isSupported && h.isSupported();
    };
    // Written in English for the client's model and naming foreground tools it can use instead.
    // The name is copied in here, which has to happen before spec is moved into the dispatcher
    // below.
    spec.unavailableText = QStringLiteral("%1 is not supported on this desktop: Tessary has no background desktop "
                                          "here. Use the normal tools on the user's desktop instead "
                                          "(screenshot_window, find_ocr_text, click).")
                               .arg(spec.name);
    dispatcher.registerTool(std::move(spec));
}

}  // namespace

// Every tool here goes through registerBg, which gives it the availability test. Tools that start,
// stop or send input are in the Automation tier; those that just list, picture or read are
// ReadOnly. A tool added here needs both choices made.
void registerBackgroundTools(McpToolDispatcher& dispatcher)
{
    const QString fromWindows = QStringLiteral("Window handle from background_windows");
    // The second argument of schemaOf lists the required parameters. Declaring hwnd there tells
    // clients to send it, but bgWindowTarget still checks it, since a client may ignore the
    // schema.
    const QJsonObject hwndOnly =
        schemaOf(objType({{"hwnd", bgProp("integer", fromWindows)}}), {QStringLiteral("hwnd")});

    // The description sets the limits for the model: just programs launched into the hidden
    // desktop can be reached, and windows the user already has open need the foreground tools.
    registerBg(dispatcher, toolSpec(
        "background_start", ToolTier::Automation,
        QStringLiteral(
            "Start BACKGROUND MODE: creates a separate Windows desktop that has its OWN cursor and "
            "input queue. Apps launched into it cannot touch the user's mouse, keyboard or window "
            "focus at all \u2014 you get a private workspace. Scope: only apps YOU launch into it "
            "with background_launch; it cannot reach windows the user already has open (use the "
            "normal foreground tools click / type_text / screenshot_window for those). Call "
            "background_stop when done."),
        schemaNoProps(), toolBackgroundStart));
    // Takes no arguments because there is one background desktop, not several to choose from. The
    // text urges the model to call it, as nobody can see or close what is left running there.
    registerBg(dispatcher, toolSpec(
        "background_stop", ToolTier::Automation,
        QStringLiteral("Stop background mode: terminates every process launched into the hidden "
                       "desktop (including child process trees) and destroys the desktop. Always "
                       "call this when finished \u2014 otherwise those processes keep running on a "
                       "desktop the user cannot see or close."),
        schemaNoProps(), toolBackgroundStop));
    // Only path is required. args is an array, so its schema also describes the items as strings,
    // in line with the string list that toolBackgroundLaunch reads.
    registerBg(dispatcher, toolSpec(
        "background_launch", ToolTier::Automation,
        QStringLiteral(
            "Launch an application INSIDE the hidden desktop (call background_start first). Its "
            "windows never appear on the user's screen. Gotcha: if the target app has "
            "single-instance protection and is already running on the user's desktop, the new "
            "process hands off to the existing instance and exits, so nothing shows up in the "
            "background desktop \u2014 ask the user to close the running instance first, or for "
            "Chromium-based apps pass \"--user-data-dir=<temp folder>\" in args."),
        schemaOf(objType({{"path", bgProp("string", QStringLiteral("Absolute path of the program file to start"))},
                        {"args", bgProp("array", QStringLiteral("Command-line arguments"),
                                      {{"items", QJsonObject{{QStringLiteral("type"), QStringLiteral("string")}}}})}}),
               {QStringLiteral("path")}),
        toolBackgroundLaunch));
    // Takes no arguments and is meant to be called repeatedly after a launch, which is why the
    // text mentions the delay before a window appears.
    registerBg(dispatcher, toolSpec(
        "background_windows", ToolTier::ReadOnly,
        QStringLiteral("List top-level windows on the hidden desktop. Poll this after "
                       "background_launch \u2014 GUI apps take a few seconds to show a window. "
                       "Sizes are PHYSICAL pixels (that desktop has no DPI scaling context); these "
                       "coordinates are only meaningful within background mode."),
        schemaNoProps(), toolBackgroundWindows));
    registerBg(dispatcher, toolSpec(
        "background_screenshot", ToolTier::ReadOnly,
        QStringLiteral(
            "Capture a window on the hidden desktop (hwnd from background_windows). Uses "
            "PrintWindow with PW_RENDERFULLCONTENT \u2014 the only way that works there, because "
            "the hidden desktop never renders to the screen and ordinary screen capture returns "
            "nothing. Verified against Chromium, WebView2 (Tauri) and Qt apps."),
        hwndOnly, toolBackgroundScreenshot, true));
    // The default of 120 is information for the client; the value that takes effect when max is
    // left out is the one in toolBackgroundElements.
    registerBg(dispatcher, toolSpec(
        "background_elements", ToolTier::ReadOnly,
        QStringLiteral(
            "List interactive UI elements inside a background-desktop window (hwnd from "
            "background_windows) via UI Automation. Same idea as list_ui_elements, for background "
            "mode: prefer it to reading the screenshot and guessing coordinates, then call "
            "background_click with an id. Returns nothing for canvas / custom-drawn interfaces "
            "that expose no UI Automation elements \u2014 fall back to background_screenshot then."),
        schemaOf(objType({{"hwnd", bgProp("integer", fromWindows)},
                        {"max", bgProp("integer", QStringLiteral("Maximum number of elements, 120 by default"),
                                     {{"default", 120}})}}),
               {QStringLiteral("hwnd")}),
        toolBackgroundElements));
    // No parameter is marked as required, because the choice is between id alone and hwnd with x
    // and y. toolBackgroundClick enforces it and explains what is missing.
    registerBg(dispatcher, toolSpec(
        "background_click", ToolTier::Automation,
        QStringLiteral(
            "Click in the background desktop. Two modes: (1) PREFERRED \u2014 pass 'id' from "
            "background_elements: UI Automation Invoke / Toggle / Select, a programmatic call "
            "whose success is definite. (2) FALLBACK \u2014 pass 'hwnd'+'x'+'y' when the target "
            "has no UI Automation elements (canvas, custom-drawn, legacy UI): x/y are pixels "
            "relative to the window's top-left, exactly the pixel coordinates of the "
            "background_screenshot image, no scaling. Mode 2 posts synthesized window messages, "
            "so it only guarantees delivery, not that the app reacted: Win32/MFC controls "
            "generally obey, Qt/Chromium partially, RawInput games not at all \u2014 ALWAYS "
            "verify with background_screenshot afterwards. In either mode no real mouse moves "
            "(the background desktop has its own cursor and input queue), so the user cannot be "
            "disturbed. Element ids expire when background_elements is run again."),
        schemaOf(objType(
            {{"id", bgProp("string", QStringLiteral("Preferred: element id from background_elements"))},
             {"hwnd", bgProp("integer", QStringLiteral("Coordinate mode: window handle from background_windows"))},
             {"x", bgProp("integer", QStringLiteral("Coordinate mode: X relative to the window's top-left "
                                                  "(= pixel X in the background_screenshot image)"))},
             {"y", bgProp("integer", QStringLiteral("Coordinate mode: Y relative to the window's top-left"))},
             {"button", bgProp("string", QStringLiteral("Coordinate mode only"),
                             {{"enum", QJsonArray{QStringLiteral("left"), QStringLiteral("right"),
                                                  QStringLiteral("middle")}},
                              {"default", QStringLiteral("left")}})},
             {"double", bgProp("boolean", QStringLiteral("Coordinate mode only: double click"),
                             {{"default", false}})}})),
        toolBackgroundClick));
    // The answer gives centres in the frame that background_click uses, and the text forbids
    // scaling them, because a model used to screen coordinates might otherwise convert the
    // numbers.
    registerBg(dispatcher, toolSpec(
        "background_ocr", ToolTier::ReadOnly,
        QStringLiteral(
            "OCR the text inside a background-desktop window (hwnd from background_windows) and "
            "get coordinates you can feed straight into background_click. This is how to act on "
            "background apps that expose no UI Automation elements (canvas, custom-drawn or "
            "legacy UI) \u2014 the role click_ocr_text plays for foreground windows. The returned "
            "x/y are the CENTRE of each text box, already in the exact frame background_click "
            "expects (pixels relative to the window's top-left = the background_screenshot "
            "image); do NOT scale them. 'text' filters the result to matching strings. Prefer "
            "background_elements when the app does expose UI Automation elements: that path is "
            "programmatic and its success is definite."),
        schemaOf(objType({{"hwnd", bgProp("integer", fromWindows)},
                        {"text", bgProp("string", QStringLiteral("Optional substring filter (case-insensitive); "
                                                               "omitted, all text is returned"))}}),
               {QStringLiteral("hwnd")}),
        toolBackgroundOcr, true));
    // hwnd and steps are required while x and y are optional, matching the handler's fallback to
    // the centre. The fallback applies unless both are given, so one coordinate on its own has no
    // effect.
    registerBg(dispatcher, toolSpec(
        "background_scroll", ToolTier::Automation,
        QStringLiteral(
            "Scroll inside a background-desktop window (hwnd from background_windows) by posting "
            "synthesized wheel messages. steps > 0 scrolls up, < 0 down; one step is one wheel "
            "notch. x/y are optional pixels relative to the window's top-left (the "
            "background_screenshot frame) choosing which scrollable area gets the wheel; the "
            "window centre when omitted. Like background_click's coordinate mode it only "
            "guarantees that the message was delivered, not that the app scrolled \u2014 verify "
            "with background_screenshot."),
        schemaOf(objType({{"hwnd", bgProp("integer", fromWindows)},
                        {"steps", bgProp("integer", QStringLiteral("Wheel notches: positive up, negative down"))},
                        {"x", bgProp("integer", QStringLiteral("Optional X relative to the window's top-left "
                                                             "(centre by default)"))},
                        {"y", bgProp("integer", QStringLiteral("Optional Y relative to the window's top-left "
                                                             "(centre by default)"))},
                        {"horizontal", bgProp("boolean", QStringLiteral("Use the horizontal wheel instead"),
                                            {{"default", false}})}}),
               {QStringLiteral("hwnd"), QStringLiteral("steps")}),
        toolBackgroundScroll));
    // Only text is required, as it is common to both modes. That an id or a hwnd must come with it
    // is checked in toolBackgroundType.
    registerBg(dispatcher, toolSpec(
        "background_type", ToolTier::Automation,
        QStringLiteral(
            "Put text into an input in the background desktop. Two modes: (1) PREFERRED \u2014 "
            "'id' from background_elements: UI Automation ValuePattern replaces the whole value, "
            "no keystrokes, needs neither focus nor the desktop's input queue (so per-keystroke "
            "autocomplete / validation do not fire); only for controls exposing ValuePattern "
            "(Edit, ComboBox, ...). (2) FALLBACK \u2014 'hwnd' from background_windows: types "
            "character by character with WM_CHAR into whatever control has the focus right now. "
            "This is the only way into web inputs and custom-drawn editors: a browser keeps its "
            "page content out of the UI Automation tree, so background_elements shows only the "
            "browser frame. Click the field first (background_click) so it holds the focus, then "
            "type. Being real keystrokes, mode 2 does fire autocomplete and validation; it only "
            "guarantees delivery \u2014 verify with background_screenshot."),
        schemaOf(objType({{"id", bgProp("string", QStringLiteral("Preferred: element id from background_elements"))},
                        {"hwnd", bgProp("integer", QStringLiteral("Keystroke mode: window from background_windows; "
                                                                "typing goes to its focused control"))},
                        {"text", bgProp("string", QStringLiteral("Text to enter; a line feed becomes the Enter "
                                                               "key in keystroke mode"))}}),
               {QStringLiteral("text")}),
        toolBackgroundType));
    // Lists the key names in the description instead of an enum, because single letters and digits
    // are accepted too. The warning about modifiers stands here so that the model can pick the
    // menu route before trying a shortcut.
    registerBg(dispatcher, toolSpec(
        "background_press_key", ToolTier::Automation,
        QStringLiteral(
            "Press a key in the background desktop \u2014 sent to the window's currently FOCUSED "
            "control (hwnd from background_windows). For Enter to submit, Tab to move the focus, "
            "Esc to dismiss, arrows / PageDown through a list, F5 to refresh. Key names: "
            "enter/tab/esc/space/backspace/delete/insert/home/end/pageup/pagedown/up/down/left/"
            "right/f1..f12, or a single letter or digit. Modifiers (ctrl/shift/alt) are "
            "UNRELIABLE here: apps usually test combinations with GetKeyState(), which reads the "
            "thread-level keyboard state that posted messages do not change, so Ctrl+S will very "
            "likely not save \u2014 drive the app's menu item or button instead "
            "(background_elements + background_click). Like every synthesized-message tool it "
            "only guarantees delivery \u2014 verify with background_screenshot."),
        schemaOf(objType({{"hwnd", bgProp("integer", fromWindows)},
                        {"key", bgProp("string", QStringLiteral("Key name, e.g. enter / tab / esc / down / f5 / a"))},
                        {"ctrl", bgProp("boolean", QStringLiteral("Unreliable, see the description"), {{"default", false}})},
                        {"shift", bgProp("boolean", QStringLiteral("Unreliable, see the description"), {{"default", false}})},
                        {"alt", bgProp("boolean", QStringLiteral("Unreliable, see the description"), {{"default", false}})},
                        {"repeat", bgProp("integer", QStringLiteral("How many times to press (max 20)"),
                                        {{"default", 1}})}}),
               {QStringLiteral("hwnd"), QStringLiteral("key")}),
        toolBackgroundPressKey));
}

}  // namespace tessary::mcptools
