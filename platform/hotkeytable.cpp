#include "platform/hotkeytable.h"

#include "core/configmanager.h"
#include "platform/hotkeyservice.h"
#include "platform/keylevel.h"

#include <QCoreApplication>

namespace tessary {

QHash<int, qint64> g_workflowHotkeys;

namespace {

WorkflowHotkeySource g_workflowSource;

}  // namespace

QKeySequence workflowHotkeyKeys(const QString& stored)
{
    // Stored in portable form, so the interface language does not change its meaning.
    return QKeySequence::fromString(stored.trimmed(), QKeySequence::PortableText);
}

void setWorkflowHotkeySource(WorkflowHotkeySource source)
{
    g_workflowSource = std::move(source);
}

QList<HotkeySpec> allHotkeySpecs(ConfigManager& config)
{
    QList<HotkeySpec> specs;
    for (const hotkeysettings::Setting* row : hotkeysettings::inServiceOrder())
        specs.append({row->hotkeyId, keylevel::unshifted((config.*row->getter)()),
                      QCoreApplication::translate("tessary::HotkeyService", row->serviceLabel)});

    g_workflowHotkeys.clear();
    if (!g_workflowSource)
        return specs;
    int nextId = hotkeyid::FirstWorkflow;
    const QList<WorkflowHotkeyEntry> workflows = g_workflowSource();
    for (const WorkflowHotkeyEntry& wf : workflows) {
        const QKeySequence keys = keylevel::unshifted(workflowHotkeyKeys(wf.hotkey));
        if (keys.isEmpty())
            continue;
        g_workflowHotkeys.insert(nextId, wf.workflowId);
        specs.append({nextId, keys, QCoreApplication::translate("tessary::HotkeyService", "操作流「%1」").arg(wf.name)});
        ++nextId;
    }
    return specs;
}

QList<HotkeyFailure> reregisterHotkeyTable(HotkeyService& service, ConfigManager& config)
{
    service.unregisterAll();
    QList<HotkeyFailure> failures;
    const QList<HotkeySpec> specs = allHotkeySpecs(config);
    for (const HotkeySpec& spec : specs) {
        if (!service.registerHotkey(spec.id, spec.keys))
            failures.append(
                {spec.id, hotkeysettings::withKey(spec.label, spec.keys.toString(QKeySequence::PortableText))});
    }
    return failures;
}

QStringList failureTexts(const QList<HotkeyFailure>& failures)
{
    QStringList texts;
    for (const HotkeyFailure& failure : failures)
        texts << failure.text;
    return texts;
}

QStringList reregisterAllHotkeys(HotkeyService& service, ConfigManager& config)
{
    return failureTexts(reregisterHotkeyTable(service, config));
}

bool dispatchHotkey(int id, const HotkeyActions& actions)
{
    if (id >= hotkeyid::FirstWorkflow) {
        if (!actions.workflow)
            return false;
        actions.workflow(id);
        return true;
    }
    const hotkeysettings::Setting* row = hotkeysettings::findId(id);
    if (!row || !(actions.*row->action))
        return false;
    (actions.*row->action)();
    return true;
}

}  // namespace tessary
