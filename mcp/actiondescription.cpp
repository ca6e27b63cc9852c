// Action descriptions for the overlay, one table row per tier-2 tool.
#include "mcp/actiondescription.h"

#include "mcp/mcptools_common.h"
#include "platform/uia.h"
#include "platform/winquery.h"

#include <QCoreApplication>
#include <QHash>
#include <QJsonArray>

#include <functional>

namespace tessary::mcptools {

namespace {

// Counted in UTF-16 units and applied once, in describeAction, so the rows can set a detail of any
// length.
constexpr int kDetailLimit = 24;

// The titles are read off the overlay by the user, in the overlay's context.
struct ActionText {
    Q_DECLARE_TR_FUNCTIONS(tessary::AiActionOverlay)
};

// A missing key or a value that is not a string gives an empty string: an id sent as the number 5
// reads as no id.
QString stringArg(const QJsonObject& arguments, const char* key)
{
    return arguments.value(QLatin1String(key)).toString();
}

// Target and detail from the UI-element layer; without an answer, the id.
void elementStep(ActionDescription& d, const QString& id)
{
    QRect physical;
    quint64 hwnd = 0;
    QString name;
    // The rectangle arrives in physical pixels and is stored in logical ones, converted with the
    // handle of the element's window. An element without a name is shown by its id.
    if (uia::elementBriefById(id, &physical, &hwnd, &name)) {
        d.rect = winquery::physicalRectToLogical(hwnd, physical);
        d.detail = name.isEmpty() ? id : name;
    } else {
        // No rectangle is set in this case, so the description has text but no place on screen.
        d.detail = id;
    }
}

void pointerStep(ActionDescription& d, const QString& toolName, const QJsonObject& arguments)
{
    // Both coordinates are needed; with one missing, the action keeps its title and gets no point.
    if (!arguments.contains(QStringLiteral("x")) || !arguments.contains(QStringLiteral("y")))
        return;
    int x = argInt(arguments, QStringLiteral("x"), 0);
    int y = argInt(arguments, QStringLiteral("y"), 0);
    QString ignored;
    // The point is taken from x and y after the origin has been resolved, with a default origin
    // that depends on the tool. A failure leaves the point unset, and its message is dropped
    // because the description has no field filled with errors.
    if (resolveOrigin(arguments, x, y, &ignored, defaultOriginFor(toolName)))
        d.point = QPoint(x, y);
}

// Modifiers come first, in the order given: "ctrl" and "shift" with key "s" give "ctrl+shift+s".
// Without modifiers the key stands alone, with no leading plus.
QString keyChord(const QJsonObject& arguments)
{
    const QString key = stringArg(arguments, "key");
    const QJsonArray modifiers = arguments.value(QStringLiteral("modifiers")).toArray();
    if (modifiers.isEmpty())
        return key;
    QStringList parts;
    for (const QJsonValue& m : modifiers)
        parts << m.toString();
    return parts.join(QLatin1Char('+')) + QLatin1Char('+') + key;
}

using Row = std::function<void(ActionDescription&, const QString& tool, const QString& id,
                               const QJsonObject& args)>;

// Maps a tool name to the function that fills in its description. The table is built on the first
// call and shared afterwards. Keys must match the tool names exactly, and a new tool needs a row
// here before describeAction marks it for showing.
const QHash<QString, Row>& rows()
{
    static const QHash<QString, Row> kRows = {
        {QStringLiteral("click_element_by_id"),
         [](ActionDescription& d, const QString&, const QString& id, const QJsonObject& a) {
             d.title = argBool(a, QStringLiteral("raw"), false) ? ActionText::tr("像素点击") : ActionText::tr("点击");
             elementStep(d, id);
         }},
        {QStringLiteral("click_mark"),
         [](ActionDescription& d, const QString&, const QString&, const QJsonObject& a) {
             d.title = ActionText::tr("点击");
             // The mark's index is turned into an element id, so index 7 looks up "el_7". A
             // missing index becomes "el_-1", which is shown as it is when the lookup finds
             // nothing.
             elementStep(d, QStringLiteral("el_%1").arg(argInt(a, QStringLiteral("index"), -1)));
         }},
        {QStringLiteral("type_into_element"),
         [](ActionDescription& d, const QString&, const QString& id, const QJsonObject& a) {
             d.title = ActionText::tr("输入");
             // Without an id there is no element to look up, and the step is described by its text
             // alone.
             if (!id.isEmpty())
                 elementStep(d, id);
             // Has to follow elementStep, which also writes detail: the rectangle then comes from
             // the element and the text from the arguments. The typed text passes through
             // redactedTyping and is not copied directly.
             d.detail = redactedTyping(stringArg(a, "text"));
         }},
        {QStringLiteral("scroll_element_into_view"),
         [](ActionDescription& d, const QString&, const QString& id, const QJsonObject&) {
             d.title = ActionText::tr("滚动到可见");
             if (!id.isEmpty())
                 elementStep(d, id);
         }},
        {QStringLiteral("click_text"),
         [](ActionDescription& d, const QString&, const QString&, const QJsonObject& a) {
             d.title = ActionText::tr("点击文字");
             // The arguments hold the words to find and not their position, so neither a rectangle
             // nor a point is set.
             d.detail = stringArg(a, "text");
         }},
        {QStringLiteral("click_ocr_text"),
         [](ActionDescription& d, const QString&, const QString&, const QJsonObject& a) {
             d.title = ActionText::tr("点击文字(OCR)");
             d.detail = stringArg(a, "text");
         }},
        {QStringLiteral("click"),
         [](ActionDescription& d, const QString& tool, const QString&, const QJsonObject& a) {
             const QJsonValue button = a.value(QStringLiteral("button"));
             // A missing button, or one that is not a string, counts as "left".
             const QString b = button.isString() ? button.toString() : QStringLiteral("left");
             // Double is tested first, so a double click with the right button is titled as a
             // double click. Other buttons, such as "middle", get the plain click title.
             if (argBool(a, QStringLiteral("double"), false))
                 d.title = ActionText::tr("双击");
             else if (b == QLatin1String("right"))
                 d.title = ActionText::tr("右键点击");
             else
                 d.title = ActionText::tr("点击");
             pointerStep(d, tool, a);
         }},
        {QStringLiteral("mouse_move"),
         [](ActionDescription& d, const QString& tool, const QString&, const QJsonObject& a) {
             d.title = ActionText::tr("移动鼠标");
             pointerStep(d, tool, a);
         }},
        {QStringLiteral("drag"),
         [](ActionDescription& d, const QString& tool, const QString&, const QJsonObject& a) {
             d.title = ActionText::tr("拖拽");
             // pointerStep reads just x and y, so at most one point of the drag is marked.
             pointerStep(d, tool, a);
         }},
        {QStringLiteral("scroll"),
         [](ActionDescription& d, const QString& tool, const QString&, const QJsonObject& a) {
             d.title = ActionText::tr("滚动");
             pointerStep(d, tool, a);
         }},
        {QStringLiteral("type_text"),
         [](ActionDescription& d, const QString&, const QString&, const QJsonObject& a) {
             d.title = ActionText::tr("输入");
             // Goes through the same redactedTyping as type_into_element; keep the two alike when
             // changing how typed text is shown.
             d.detail = redactedTyping(stringArg(a, "text"));
         }},
        {QStringLiteral("press_key"),
         [](ActionDescription& d, const QString&, const QString&, const QJsonObject& a) {
             d.title = ActionText::tr("按键");
             d.detail = keyChord(a);
         }},
        {QStringLiteral("activate_window"),
         [](ActionDescription& d, const QString&, const QString&, const QJsonObject& a) {
             d.title = ActionText::tr("激活窗口");
             // This is the fragment to search for, not the full title of the window that gets
             // activated.
             d.detail = stringArg(a, "title_contains");
         }},
        {QStringLiteral("launch_app"),
         [](ActionDescription& d, const QString&, const QString&, const QJsonObject& a) {
             d.title = ActionText::tr("启动");
             d.detail = stringArg(a, "target");
         }},
        {QStringLiteral("dismiss_dialog"),
         [](ActionDescription& d, const QString&, const QString&, const QJsonObject&) {
             d.title = ActionText::tr("关闭弹窗");
         }},
        {QStringLiteral("handle_file_dialog"),
         [](ActionDescription& d, const QString&, const QString&, const QJsonObject&) {
             d.title = ActionText::tr("处理文件框");
         }},
        {QStringLiteral("select_text"),
         [](ActionDescription& d, const QString&, const QString&, const QJsonObject& a) {
             d.title = ActionText::tr("选中文字");
             d.detail = stringArg(a, "text");
         }},
        {QStringLiteral("window_control"),
         [](ActionDescription& d, const QString&, const QString&, const QJsonObject& a) {
             d.title = ActionText::tr("窗口");
             d.detail = stringArg(a, "action");
         }},
    };
    return kRows;
}

}  // namespace

ActionDescription describeAction(const QString& toolName, const QJsonObject& arguments)
{
    ActionDescription d;
    // Tools with this prefix leave before the table is consulted, so adding a row for one would
    // have no effect.
    if (toolName.startsWith(QLatin1String("background_")))
        return d;
    const QString id = stringArg(arguments, "id");
    const auto row = rows().constFind(toolName);
    // Comparing iterators from separate rows() calls works because each call returns the same
    // static table.
    if (row == rows().constEnd())
        return d;
    (*row)(d, toolName, id, arguments);
    // Set on this path alone; the two early returns hand back the description as constructed.
    d.show = true;
    // Runs after the row, so element names, search words and key chords are all cut alike: a
    // 40-character name keeps its first 24, with no ellipsis added.
    d.detail.truncate(kDetailLimit);
    return d;
}

// Separates a tool that threw from one that merely reported failure, in the same translation
// context as the titles.
QString actionFailedNote(bool threw)
{
    return threw ? ActionText::tr("异常") : ActionText::tr("失败");
}

}  // namespace tessary::mcptools
