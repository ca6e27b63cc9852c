#include "platform/hotkeytable.h"

#include "core/configmanager.h"
#include "platform/hotkeyservice.h"

#include <QCoreApplication>

namespace tessary {

QHash<int, qint64> g_workflowHotkeys;

namespace {

WorkflowHotkeySource g_workflowSource;

struct FixedHotkey {
    int id;
    const char* label;  // translated when shown (the failure notices name it)
    QKeySequence (ConfigManager::*getter)() const;
    std::function<void()> HotkeyActions::*action;
};

// Hide comes before show: the order is part of what the user sees in lists.
const FixedHotkey kFixedHotkeys[] = {
    {hotkeyid::CaptureRegion, QT_TRANSLATE_NOOP("tessary::HotkeyService", "区域截图"),
     &ConfigManager::captureRegionHotkey, &HotkeyActions::captureRegion},
    {hotkeyid::CaptureFullscreen, QT_TRANSLATE_NOOP("tessary::HotkeyService", "全屏截图"),
     &ConfigManager::captureFullscreenHotkey, &HotkeyActions::captureFullscreen},
    {hotkeyid::ToggleHistory, QT_TRANSLATE_NOOP("tessary::HotkeyService", "打开历史"),
     &ConfigManager::toggleHistoryHotkey, &HotkeyActions::toggleHistory},
    {hotkeyid::Recording, QT_TRANSLATE_NOOP("tessary::HotkeyService", "录屏"),
     &ConfigManager::recordingHotkey, &HotkeyActions::recording},
    {hotkeyid::PasteAsPin, QT_TRANSLATE_NOOP("tessary::HotkeyService", "钉图"),
     &ConfigManager::pasteAsPinHotkey, &HotkeyActions::pasteAsPin},
    {hotkeyid::HidePins, QT_TRANSLATE_NOOP("tessary::HotkeyService", "隐藏钉图"),
     &ConfigManager::hidePinsHotkey, &HotkeyActions::hidePins},
    {hotkeyid::RestorePins, QT_TRANSLATE_NOOP("tessary::HotkeyService", "恢复钉图"),
     &ConfigManager::restorePinsHotkey, &HotkeyActions::restorePins},
    {hotkeyid::KillSwitch, QT_TRANSLATE_NOOP("tessary::HotkeyService", "自动化紧急停止"),
     &ConfigManager::killSwitchHotkey, &HotkeyActions::killSwitch},
    {hotkeyid::AiChat, QT_TRANSLATE_NOOP("tessary::HotkeyService", "AI 对话"),
     &ConfigManager::aiChatHotkey, &HotkeyActions::aiChat},
    {hotkeyid::Cheatsheet, QT_TRANSLATE_NOOP("tessary::HotkeyService", "快捷键速查"),
     &ConfigManager::cheatsheetHotkey, &HotkeyActions::cheatsheet},
    {hotkeyid::ScreenAnnotate, QT_TRANSLATE_NOOP("tessary::HotkeyService", "屏幕批注"),
     &ConfigManager::screenAnnotateHotkey, &HotkeyActions::screenAnnotate},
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
        specs.append(
            {row.id, (config.*row.getter)(), QCoreApplication::translate("tessary::HotkeyService", row.label)});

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
        specs.append({nextId, keys, QCoreApplication::translate("tessary::HotkeyService", "操作流「%1」").arg(wf.name)});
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
