#include "platform/hotkeytable.h"

#include "core/configmanager.h"
#include "platform/hotkeyservice.h"

namespace tessary {

QHash<int, qint64> g_workflowHotkeys;

namespace {

WorkflowHotkeySource g_workflowSource;

struct FixedHotkey {
    int id;
    const char* label;  // shown to the user as it is, never translated
    QKeySequence (ConfigManager::*getter)() const;
    std::function<void()> HotkeyActions::*action;
};

// Hide comes before show: the order is part of what the user sees in lists.
const FixedHotkey kFixedHotkeys[] = {
    {hotkeyid::CaptureRegion, "区域截图", &ConfigManager::captureRegionHotkey, &HotkeyActions::captureRegion},
    {hotkeyid::CaptureFullscreen, "全屏截图", &ConfigManager::captureFullscreenHotkey, &HotkeyActions::captureFullscreen},
    {hotkeyid::ToggleHistory, "打开历史", &ConfigManager::toggleHistoryHotkey, &HotkeyActions::toggleHistory},
    {hotkeyid::Recording, "录屏", &ConfigManager::recordingHotkey, &HotkeyActions::recording},
    {hotkeyid::PasteAsPin, "钉图", &ConfigManager::pasteAsPinHotkey, &HotkeyActions::pasteAsPin},
    {hotkeyid::HidePins, "隐藏钉图", &ConfigManager::hidePinsHotkey, &HotkeyActions::hidePins},
    {hotkeyid::RestorePins, "恢复钉图", &ConfigManager::restorePinsHotkey, &HotkeyActions::restorePins},
    {hotkeyid::KillSwitch, "自动化紧急停止", &ConfigManager::killSwitchHotkey, &HotkeyActions::killSwitch},
    {hotkeyid::AiChat, "AI 对话", &ConfigManager::aiChatHotkey, &HotkeyActions::aiChat},
    {hotkeyid::Cheatsheet, "快捷键速查", &ConfigManager::cheatsheetHotkey, &HotkeyActions::cheatsheet},
    {hotkeyid::ScreenAnnotate, "屏幕批注", &ConfigManager::screenAnnotateHotkey, &HotkeyActions::screenAnnotate},
};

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
    for (const FixedHotkey& row : kFixedHotkeys)
        specs.append({row.id, (config.*row.getter)(), QString::fromUtf8(row.label)});

    g_workflowHotkeys.clear();
    if (!g_workflowSource)
        return specs;
    int nextId = hotkeyid::FirstWorkflow;
    const QList<WorkflowHotkeyEntry> workflows = g_workflowSource();
    for (const WorkflowHotkeyEntry& wf : workflows) {
        const QKeySequence keys = workflowHotkeyKeys(wf.hotkey);
        if (keys.isEmpty())
            continue;
        g_workflowHotkeys.insert(nextId, wf.workflowId);
        specs.append({nextId, keys, QStringLiteral("操作流「%1」").arg(wf.name)});
        ++nextId;
    }
    return specs;
}

QStringList reregisterAllHotkeys(HotkeyService& service, ConfigManager& config)
{
    service.unregisterAll();
    QStringList failures;
    const QList<HotkeySpec> specs = allHotkeySpecs(config);
    for (const HotkeySpec& spec : specs) {
        if (!service.registerHotkey(spec.id, spec.keys))
            failures << spec.label + QLatin1Char('(') +
                            spec.keys.toString(QKeySequence::PortableText) + QLatin1Char(')');
    }
    return failures;
}

bool dispatchHotkey(int id, const HotkeyActions& actions)
{
    if (id >= hotkeyid::FirstWorkflow) {
        if (!actions.workflow)
            return false;
        actions.workflow(id);
        return true;
    }
    for (const FixedHotkey& row : kFixedHotkeys) {
        if (row.id != id)
            continue;
        const std::function<void()>& action = actions.*row.action;
        if (!action)
            return false;
        action();
        return true;
    }
    return false;
}

}  // namespace tessary
