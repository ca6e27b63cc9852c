// The check of a workflow file before it is imported: the whole file is read
// and judged before anything is stored, and every step that touches the
// computer is named for the user with what it acts on.

#include "workflow/workflowimport.h"

#include "workflow/workflowpanel.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

namespace tessary {

namespace workflowpage {

namespace {

// The page's own texts, in its translation context.
struct WorkflowImportText {
    // The macro gives the struct a static tr() in the panel's context, so the free functions here
    // can translate without a QObject.
    Q_DECLARE_TR_FUNCTIONS(tessary::WorkflowPanel)
};

// Looks for category Cc, which takes in newline, tab and NUL; an empty text has none.
bool hasControlCharacter(const QString& text)
{
    for (const QChar ch : text)
        if (ch.category() == QChar::Other_Control)
            return true;
    return false;
}

// What each tool does to the computer when the workflow runs.
enum class Effect { None, Launch, Delete, Keys, Typing, Mouse, Clipboard };

struct ToolEffect {
    const char* tool;
    Effect effect;
};

// Searched from the top by exact, case-sensitive name. A tool without a row counts as Effect::None
// and is listed under others by its bare name, so a new tool that acts on the computer needs a row
// here to have its arguments shown.
constexpr ToolEffect kToolEffects[] = {
    {"launch_app", Effect::Launch},
    {"background_launch", Effect::Launch},
    {"delete_shot", Effect::Delete},
    {"press_key", Effect::Keys},
    {"background_press_key", Effect::Keys},
    {"type_text", Effect::Typing},
    {"type_into_element", Effect::Typing},
    {"background_type", Effect::Typing},
    {"clipboard_set", Effect::Clipboard},
    {"copy_shot_to_clipboard", Effect::Clipboard},
    {"click", Effect::Mouse},
    {"mouse_move", Effect::Mouse},
    {"scroll", Effect::Mouse},
    {"drag", Effect::Mouse},
    {"click_element_by_id", Effect::Mouse},
    {"click_text", Effect::Mouse},
    {"click_mark", Effect::Mouse},
    {"click_ocr_text", Effect::Mouse},
    {"select_text", Effect::Mouse},
    {"scroll_element_into_view", Effect::Mouse},
    {"dismiss_dialog", Effect::Mouse},
    {"handle_file_dialog", Effect::Mouse},
    {"window_control", Effect::Mouse},
    {"activate_window", Effect::Mouse},
    {"background_click", Effect::Mouse},
    {"background_scroll", Effect::Mouse},
};

Effect effectOf(const QString& tool)
{
    for (const ToolEffect& e : kToolEffects)
        if (tool == QLatin1String(e.tool))
            return e.effect;
    return Effect::None;
}

// Characters that break a line or turn the text around are written out, so
// what the user reads is all there is.
QString visible(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar ch : text) {
        const char16_t u = ch.unicode();
        if (u == '\n')
            out += QStringLiteral("\\n");
        else if (u == '\t')
            out += QStringLiteral("\\t");
        else if (u == '\r')
            out += QStringLiteral("\\r");
        else if (ch.category() == QChar::Other_Control || ch.category() == QChar::Other_Format ||
                 ch.category() == QChar::Separator_Line || ch.category() == QChar::Separator_Paragraph)
            out += QStringLiteral("\\u{%1}").arg(int(u), 4, 16, QLatin1Char('0'));
        else
            out += ch;
    }
    return out;
}

// Long texts keep their start and say how long they are.
QString shortened(const QString& text, int most)
{
    // Lengths count UTF-16 units. A text of 250 with a limit of 200 keeps its first 200 units,
    // then gets the ellipsis and a note giving 250, the full length. The cut comes before
    // effectLine runs visible(), so escapes can make the shown line longer than the limit.
    if (text.size() <= most)
        return text;
    return text.left(most) + QStringLiteral("…") +
           WorkflowImportText::tr("（共 %n 个字符）", nullptr, int(text.size()));
}

QString jsonText(const QJsonValue& value)
{
    if (value.isString())
        return value.toString();
    // Sixteen digits keep whole ids readable: 12345678 stays 12345678, where the default six
    // digits would give 1.23457e+07.
    if (value.isDouble())
        return QString::number(value.toDouble(), 'g', 16);
    const QJsonDocument doc = value.isArray() ? QJsonDocument(value.toArray()) : QJsonDocument(value.toObject());
    return QString::fromUtf8(doc.toJson(QJsonDocument::Compact));
}

// No arguments give an empty text rather than {}, which lets effectLine leave out the separator.
QString compactArgs(const QJsonObject& args)
{
    return args.isEmpty() ? QString() : QString::fromUtf8(QJsonDocument(args).toJson(QJsonDocument::Compact));
}

QString quotedText(const QString& text)
{
    // The limit applies inside the quotes, so the closing quote still shows after a cut.
    return QLatin1Char('"') + shortened(text, 200) + QLatin1Char('"');
}

QString shotText(const QJsonObject& args)
{
    return WorkflowImportText::tr("截图 %1").arg(jsonText(args.value(QStringLiteral("id"))));
}

QString launchText(const QString& tool, const QJsonObject& args)
{
    const QJsonValue program = args.value(tool == QLatin1String("background_launch") ? QStringLiteral("path")
                                                                                     : QStringLiteral("target"));
    const QJsonValue list = args.value(QStringLiteral("args"));
    QStringList arguments;
    // One part of the wrong type is enough to give up the command line. With args ["-n", 5] the 5
    // is no string and toString() would turn it into an empty word, so the whole argument object
    // is shown instead. A missing args is fine, a null one is not.
    bool plain = program.isString() && (list.isUndefined() || list.isArray());
    for (const QJsonValue& a : list.toArray()) {
        plain = plain && a.isString();
        arguments << a.toString();
    }
    // A program or arguments of another shape are shown as the file has them.
    if (!plain)
        return compactArgs(args);
    return commandLine(program.toString(), arguments);
}

// Modifiers ctrl and shift, key s and repeat 3 give ctrl+shift+s ×3. A repeat that is missing or
// not a whole number counts as 1 and is not shown.
QString keysText(const QJsonObject& args)
{
    QStringList parts;
    for (const QJsonValue& m : args.value(QStringLiteral("modifiers")).toArray())
        parts << jsonText(m);
    parts << jsonText(args.value(QStringLiteral("key")));
    QString text = parts.join(QLatin1Char('+'));
    const int repeat = args.value(QStringLiteral("repeat")).toInt(1);
    if (repeat > 1)
        text += QStringLiteral(" ×%1").arg(repeat);
    return text;
}

// The result is still unescaped; effectLine passes it through visible(). An empty result leaves
// just the number and the tool on the line.
QString detailOf(Effect effect, const WorkflowStep& step)
{
    const QJsonObject& args = step.args;
    switch (effect) {
    case Effect::Launch:
        return shortened(launchText(step.tool, args), 1000);
    case Effect::Delete:
        return shotText(args);
    case Effect::Keys:
        return keysText(args);
    case Effect::Typing: {
        QString text = quotedText(args.value(QStringLiteral("text")).toString());
        const QString element = args.value(QStringLiteral("_elementName")).toString();
        const QString id = args.value(QStringLiteral("id")).toString();
        // The element name wins over the id as the target; with neither, the typed text stands
        // alone.
        if (!element.isEmpty() || !id.isEmpty())
            text += WorkflowImportText::tr(" → %1").arg(element.isEmpty() ? id : element);
        return text;
    }
    case Effect::Clipboard:
        return step.tool == QLatin1String("copy_shot_to_clipboard")
                   ? shotText(args)
                   : quotedText(args.value(QStringLiteral("text")).toString());
    case Effect::Mouse: {
        // When targetText has nothing to name, the raw arguments take its place, so the line still
        // tells what the step was given.
        const QString target = targetText(args);
        return shortened(target.isEmpty() ? compactArgs(args) : target, 200);
    }
    case Effect::None:
        break;
    }
    return {};
}

}  // namespace

QString commandLine(const QString& program, const QStringList& arguments)
{
    static const QString kSpecial = QStringLiteral(" \t\"'\\$`;&|<>()*?[]{}!#~");
    auto quote = [](const QString& word) {
        // An empty word counts as not bare and becomes "", so an empty argument stays visible in
        // the line.
        bool bare = !word.isEmpty();
        for (const QChar ch : word)
            bare = bare && !kSpecial.contains(ch);
        if (bare)
            return word;
        QString escaped = word;
        // Backslashes are doubled before quotes are escaped. The other way round, the backslash
        // put before a quote would itself be doubled and a"b would come out as a\\"b instead of
        // a\"b.
        escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('"'), QStringLiteral("\\\""));
        return QLatin1Char('"') + escaped + QLatin1Char('"');
    };
    QStringList words{quote(program)};
    for (const QString& a : arguments)
        words << quote(a);
    return words.join(QLatin1Char(' '));
}

QString effectLine(int index, const WorkflowStep& step)
{
    const QString detail = visible(detailOf(effectOf(step.tool), step));
    const QString head = QStringLiteral("%1. %2").arg(index + 1).arg(visible(step.tool));
    // The detail is joined with + rather than arg(), so a %1 inside the step's own text is not
    // taken for a placeholder.
    return detail.isEmpty() ? head : head + QStringLiteral(" · ") + detail;
}

// Each line keeps the step's place in the whole record: launches at indexes 0 and 3 are numbered 1
// and 4, not 1 and 2.
QStringList launchLines(const WorkflowRecord& record)
{
    QStringList lines;
    for (int i = 0; i < record.steps.size(); ++i)
        if (effectOf(record.steps.at(i).tool) == Effect::Launch)
            lines << effectLine(i, record.steps.at(i));
    return lines;
}

// The first failed test sets error and returns with ok still false. The step loop fills the lists
// as it goes, so a refusal at step 5 leaves lines of steps 1 to 4 behind: look at ok before using
// anything else.
ImportCheck checkWorkflowFile(const QByteArray& bytes, const std::function<bool(const QString&)>& toolKnown)
{
    ImportCheck check;
    // Tested before parsing, so an oversized file costs no parse. Exactly 4194304 bytes still
    // pass.
    if (bytes.size() > kMaxImportBytes) {
        check.error = WorkflowImportText::tr("文件超过 4 MiB，不像是一条操作流。");
        return check;
    }
    QJsonParseError parseError{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        check.error = WorkflowImportText::tr("这不是合法的 JSON:%1").arg(parseError.errorString());
        return check;
    }
    if (!doc.isObject()) {
        check.error = WorkflowImportText::tr("这不是合法的 JSON:%1").arg(WorkflowImportText::tr("最外层不是一个对象"));
        return check;
    }
    const QJsonObject object = doc.object();
    if (object.value(QStringLiteral("kind")).toString() != QLatin1String("tessary.workflow")) {
        check.error = WorkflowImportText::tr("这个文件不是 Tessary 操作流。");
        return check;
    }
    WorkflowRecord record = WorkflowRecord::fromJson(object);
    // A name made of spaces is refused here, but an accepted name is kept untrimmed.
    if (record.name.trimmed().isEmpty() || record.steps.isEmpty()) {
        check.error = WorkflowImportText::tr("文件里没有可用的步骤。");
        return check;
    }
    if (record.name.size() > kMaxImportNameLength || hasControlCharacter(record.name)) {
        check.error = WorkflowImportText::tr("流程名含有换行等控制字符，或长于 %1 个字符。").arg(kMaxImportNameLength);
        return check;
    }
    for (int i = 0; i < record.steps.size(); ++i) {
        const WorkflowStep& step = record.steps.at(i);
        // Without a toolKnown function each step counts as unknown and the file is refused;
        // calling an empty std::function would throw.
        if (step.tool.isEmpty() || !toolKnown || !toolKnown(step.tool)) {
            check.error = step.tool.isEmpty()
                              ? WorkflowImportText::tr("第 %1 步没有工具名。").arg(i + 1)
                              : WorkflowImportText::tr("第 %1 步的工具「%2」这里没有。").arg(i + 1).arg(step.tool);
            return check;
        }
        const Effect effect = effectOf(step.tool);
        QStringList* kind = effect == Effect::Launch      ? &check.launches
                            : effect == Effect::Delete    ? &check.deletes
                            : effect == Effect::Keys      ? &check.keys
                            : effect == Effect::Typing    ? &check.typing
                            : effect == Effect::Mouse     ? &check.mouse
                            : effect == Effect::Clipboard ? &check.clipboard
                                                          : nullptr;
        if (kind)
            *kind << effectLine(i, step);
        else
            check.others << QStringLiteral("%1. %2").arg(i + 1).arg(step.tool);
    }
    // Set after fromJson so that nothing in the file can override it: the id becomes -1, which the
    // panel treats as not stored, the file brings no hotkey along, and the imported mark is on
    // whatever the file says.
    record.id = -1;
    record.hotkey.clear();
    record.imported = true;
    check.record = record;
    check.ok = true;
    return check;
}

}  // namespace workflowpage

}  // namespace tessary
