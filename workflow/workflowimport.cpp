// The check of a workflow file before it is imported: the whole file is read
// and judged before anything is stored, and the steps that touch the
// computer are named for the user.

#include "workflow/workflowimport.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonParseError>

namespace tessary {

namespace workflowpage {

namespace {

// The page's own texts, in its translation context.
struct WorkflowImportText {
    Q_DECLARE_TR_FUNCTIONS(tessary::WorkflowPanel)
};

bool hasControlCharacter(const QString& text)
{
    for (const QChar ch : text)
        if (ch.category() == QChar::Other_Control)
            return true;
    return false;
}

// The steps an import names before the user agrees: what each tool does to
// the computer when the workflow runs.
enum class Effect { None, Launch, Clipboard, Delete, Mouse };

struct ToolEffect {
    const char* tool;
    Effect effect;
};

constexpr ToolEffect kToolEffects[] = {
    {"launch_app", Effect::Launch},
    {"background_launch", Effect::Launch},
    {"clipboard_set", Effect::Clipboard},
    {"copy_shot_to_clipboard", Effect::Clipboard},
    {"delete_shot", Effect::Delete},
    {"click", Effect::Mouse},
    {"mouse_move", Effect::Mouse},
    {"scroll", Effect::Mouse},
    {"drag", Effect::Mouse},
    {"click_element_by_id", Effect::Mouse},
    {"click_text", Effect::Mouse},
    {"click_mark", Effect::Mouse},
    {"click_ocr_text", Effect::Mouse},
    {"dismiss_dialog", Effect::Mouse},
    {"handle_file_dialog", Effect::Mouse},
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

}  // namespace

ImportCheck checkWorkflowFile(const QByteArray& bytes, const std::function<bool(const QString&)>& toolKnown)
{
    ImportCheck check;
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
    if (record.name.trimmed().isEmpty() || record.steps.isEmpty()) {
        check.error = WorkflowImportText::tr("文件里没有可用的步骤。");
        return check;
    }
    if (record.name.size() > kMaxImportNameLength || hasControlCharacter(record.name)) {
        check.error = WorkflowImportText::tr("流程名含有换行等控制字符，或长于 %1 个字符。").arg(kMaxImportNameLength);
        return check;
    }
    for (int i = 0; i < record.steps.size(); ++i) {
        const QString& tool = record.steps.at(i).tool;
        if (tool.isEmpty() || !toolKnown || !toolKnown(tool)) {
            check.error = tool.isEmpty() ? WorkflowImportText::tr("第 %1 步没有工具名。").arg(i + 1)
                                         : WorkflowImportText::tr("第 %1 步的工具「%2」这里没有。").arg(i + 1).arg(tool);
            return check;
        }
        const QString line = QStringLiteral("%1. %2").arg(i + 1).arg(tool);
        switch (effectOf(tool)) {
        case Effect::Launch:
            check.launches << line;
            break;
        case Effect::Clipboard:
            check.clipboard << line;
            break;
        case Effect::Delete:
            check.deletes << line;
            break;
        case Effect::Mouse:
            check.mouse << line;
            break;
        case Effect::None:
            break;
        }
    }
    record.id = -1;
    record.hotkey.clear();
    check.record = record;
    check.ok = true;
    return check;
}

}  // namespace workflowpage

}  // namespace tessary
