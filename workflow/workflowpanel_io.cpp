// Export and import of workflow files (".workflow.json"). An import is
// checked whole (workflowimport.cpp) and shown to the user before anything
// is stored; an export replaces an existing file only once the new one is
// completely written.

#include "workflow/workflowpanel.h"

#include "core/atomicfile.h"
#include "core/filetypes.h"
#include "mcp/mcptooldispatcher.h"
#include "workflow/workflowstore.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

namespace tessary {

namespace workflowpage {

QString exportFileName(const QString& workflowName)
{
    QString name;
    for (const QChar ch : workflowName) {
        if (ch == QLatin1Char('/') || ch == QLatin1Char('\\') || ch.category() == QChar::Other_Control)
            continue;
        name += ch;
    }
    while (name.startsWith(QLatin1Char('.')))
        name.remove(0, 1);
    name = name.trimmed();
    if (name.isEmpty())
        name = QStringLiteral("workflow");
    return name + QStringLiteral(".workflow.json");
}

}  // namespace workflowpage

namespace {

// Lines shown of each kind of step; a file with more says how many more.
constexpr int kShownPerKind = 12;
constexpr int kShownOthers = 30;

QString previewText(const workflowpage::ImportCheck& check)
{
    const WorkflowRecord& r = check.record;
    QString text = WorkflowPanel::tr("「%1」· %n 步。", nullptr, int(r.steps.size())).arg(r.name);
    auto section = [&text](const QString& what, const QStringList& lines) {
        if (lines.isEmpty())
            return;
        text += QStringLiteral("\n\n") + WorkflowPanel::tr("%1：", "a kind of step, then its steps").arg(what);
        for (int i = 0; i < lines.size() && i < kShownPerKind; ++i)
            text += QStringLiteral("\n  ") + lines.at(i);
        if (lines.size() > kShownPerKind)
            text += QStringLiteral("\n  ") +
                    WorkflowPanel::tr("…还有 %n 步，导入后在步骤表里都能看到", nullptr, int(lines.size() - kShownPerKind));
    };
    const bool acts = !check.launches.isEmpty() || !check.deletes.isEmpty() || !check.keys.isEmpty() ||
                      !check.typing.isEmpty() || !check.mouse.isEmpty() || !check.clipboard.isEmpty();
    if (acts)
        text += QStringLiteral("\n") + WorkflowPanel::tr("运行时这些步骤会动到你的电脑：");
    section(WorkflowPanel::tr("启动程序"), check.launches);
    section(WorkflowPanel::tr("删除截图"), check.deletes);
    section(WorkflowPanel::tr("按键"), check.keys);
    section(WorkflowPanel::tr("输入文字"), check.typing);
    section(WorkflowPanel::tr("操作鼠标"), check.mouse);
    section(WorkflowPanel::tr("改写剪贴板"), check.clipboard);
    if (!check.others.isEmpty()) {
        QStringList shown = check.others.mid(0, kShownOthers);
        if (check.others.size() > kShownOthers)
            shown << WorkflowPanel::tr("…还有 %n 步", nullptr, int(check.others.size() - kShownOthers));
        section(acts ? WorkflowPanel::tr("其余步骤") : WorkflowPanel::tr("步骤"), {shown.join(WorkflowPanel::tr("，", "between the steps of a list"))});
    }
    text += QStringLiteral("\n\n") + WorkflowPanel::tr("只导入，不会运行。");
    if (!check.launches.isEmpty())
        text += WorkflowPanel::tr("第一次运行前，会再问你一次是否让它启动这些程序。");
    text += WorkflowPanel::tr("要导入吗？");
    return text;
}

}  // namespace

void WorkflowPanel::onExport()
{
    if (m_current.id <= 0)
        return;
    const QString path = saveFile(tr("导出操作流"), workflowpage::exportFileName(m_current.name),
                                  tr("操作流 (*.json)"));
    if (path.isEmpty())
        return;
    // Written whole: a full disk leaves an older file of that name as it was.
    QString reason;
    if (!atomicfile::writeFile(path, QJsonDocument(m_current.toJson()).toJson(QJsonDocument::Indented), &reason)) {
        message(1, tr("导出失败"), tr("写不了文件：%1").arg(reason));
        return;
    }
    toast(tr("已导出「%1」").arg(m_current.name));
}

void WorkflowPanel::onImport()
{
    const QString path = openFile(tr("导入操作流"), tr("操作流 (*.json)"));
    if (path.isEmpty())
        return;
    const QString failTitle = tr("导入失败");
    // Only a regular file: a FIFO would hold the window until someone
    // writes to it, a device would never end.
    QFile file;
    QString why;
    if (!openRegularFile(file, path, &why)) {
        message(1, failTitle, why);
        return;
    }
    // One byte past the limit is enough to know it is too big.
    const QByteArray bytes = file.read(workflowpage::kMaxImportBytes + 1);
    if (file.error() != QFileDevice::NoError) {
        message(1, failTitle, tr("读不了文件：%1").arg(file.errorString()));
        return;
    }
    const auto& dispatcher = McpToolDispatcher::instance();
    workflowpage::ImportCheck check = workflowpage::checkWorkflowFile(
        bytes, [&dispatcher](const QString& tool) { return dispatcher.hasTool(tool); });
    if (!check.ok) {
        message(1, failTitle, check.error);
        return;
    }
    if (!confirm(tr("导入操作流"), previewText(check), tr("导入"), tr("取消")))
        return;

    WorkflowRecord record = check.record;
    auto& store = WorkflowStore::instance();
    const QString base = record.name;
    for (int n = 2; store.findByName(record.name); ++n)
        record.name = QStringLiteral("%1 (%2)").arg(base).arg(n);
    // The store's change notice reloads the list while the edits shown so far
    // still count as edits; switching to the new row below reports them.
    if (!store.save(record)) {
        message(1, failTitle, tr("写入数据库失败。"));
        return;
    }
    toast(tr("已导入「%1」· %n 步", nullptr, int(record.steps.size())).arg(record.name));
    switchTo(record.id);
}

}  // namespace tessary
