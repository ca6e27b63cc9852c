// Load, Apply, OK and Cancel over all tabs, and the two actions that act on
// all of them: the reset to factory values and the wipe of local data.

#include "settings/settingspanel.h"

#include "core/configmanager.h"
#include "core/logging.h"
#include "settings/settingsdata.h"
#include "settings/settingstab.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>

namespace tessary {

namespace {

QList<QVariant> storeValues()
{
    const ConfigManager& config = ConfigManager::instance();
    QList<QVariant> values;
    values.reserve(ConfigManager::keyCount());
    for (int i = 0; i < ConfigManager::keyCount(); ++i)
        values << config.valueOf(ConfigManager::Key(i));
    return values;
}

}  // namespace

void SettingsPanel::loadFromConfig()
{
    for (SettingsTab* tab : std::as_const(m_tabs))
        tab->load();
    m_storeAtBaseline = storeValues();
}

void SettingsPanel::followStore()
{
    // A capture shows its prompt on the row; the next show catches up. A
    // page still being built has no values yet.
    if (!isBuilt() || m_hotkeys->isCapturing() || storeValues() == m_storeAtBaseline)
        return;
    for (SettingsTab* tab : std::as_const(m_tabs))
        tab->follow();
    m_storeAtBaseline = storeValues();
}

bool SettingsPanel::writeToConfig()
{
    bool ok = true;
    for (SettingsTab* tab : std::as_const(m_tabs))
        ok = tab->apply() && ok;
    m_storeAtBaseline = storeValues();
    Q_EMIT themeChanged(ConfigManager::instance().theme());
    Q_EMIT settingsApplied();
    qCInfo(txConfig) << "Settings applied";
    return ok;
}

bool SettingsPanel::hasUnsavedEdits() const
{
    for (const SettingsTab* tab : m_tabs)
        if (tab->hasUnsavedEdits())
            return true;
    return false;
}

void SettingsPanel::onApplyClicked()
{
    QString message;
    if (!m_hotkeys->detectConflicts(&message)) {
        m_hotkeys->showConflict(message);
        return;
    }
    writeToConfig();
    m_hotkeys->dropPending();
    // The host registers the hotkeys again on hotkeysChanged; the rows then
    // show what really happened.
    QTimer::singleShot(0, m_hotkeys, &HotkeysTab::refreshStatus);
}

void SettingsPanel::onOkClicked()
{
    QString message;
    if (!m_hotkeys->detectConflicts(&message)) {
        m_hotkeys->showConflict(message);
        return;
    }
    const bool written = writeToConfig();
    m_hotkeys->dropPending();
    QTimer::singleShot(0, m_hotkeys, &HotkeysTab::refreshStatus);
    // A value Apply refused (a relative save folder) keeps the page open on its error.
    if (written)
        Q_EMIT closeRequested();
}

void SettingsPanel::onCancelClicked()
{
    m_hotkeys->dropPending();
    leaveTabs();
    loadFromConfig();
    Q_EMIT closeRequested();
}

// Reset ------------------------------------------------------------------

void SettingsPanel::resetToFactory(bool keepCapacity)
{
    SettingsData::restoreFactoryValues(keepCapacity);
    loadFromConfig();
    Q_EMIT hotkeysChanged();
    Q_EMIT settingsApplied();
    Q_EMIT ConfigManager::instance().localDataReset();
}

void SettingsPanel::onResetDefaultsClicked()
{
    const QString text =
        tr("会恢复成全新安装时的样子：\n"
           "  · 外观、启动、关闭行为与全部快捷键\n"
           "  · 截图与输出、水印、录屏、文字识别\n"
           "  · 上传设置，连同已保存的上传密钥\n"
           "  · 钉图、历史容量、全局鼠标手势（这个桌面上不起作用）\n"
           "  · 「始终允许 AI 操作鼠键」关闭，正在进行的授权立即收回\n\n"
           "保持不变：界面语言、AI 配置档与各档 API Key、网络代理、MCP 的各项权限开关（截屏、删除、录屏、鼠键控制、"
           "自动启动界面、保留 AI 截图）和授权时长、MCP 审计保留天数、操作流与它们的快捷键、历史记录本身。"
           "历史容量变小会删掉截图时，会先告诉你删几张、再问一次。\n\n"
           "确定恢复默认？");
    if (!SettingsData::confirm(this, tr("Tessary · 恢复默认"), text, tr("恢复默认")))
        return;
    const int capacity = ConfigManager::instance().historyCapacity();
    const int factory = SettingsData::factoryValueOf(ConfigManager::Key::HistoryCapacity).toInt();
    const bool keepCapacity = !SettingsData::confirmCapacity(this, capacity, factory);
    resetToFactory(keepCapacity);
    showInlineToast(keepCapacity ? tr("已恢复默认设置，历史容量保持 %1 张").arg(capacity) : tr("已恢复默认设置"),
                    Success);
}

// Wipe -------------------------------------------------------------------

void SettingsPanel::onWipeLocalData()
{
    const std::optional<QString> answer = SettingsData::askText(
        this, tr("Tessary · 清空所有本地数据"),
        tr("将删除：历史记录与缩略图、OCR 缓存、钉图会话、操作流、AI 对话记录、MCP 审计、日志、各 AI 配置档的 "
           "API Key，并把设置恢复出厂（界面语言、MCP 权限开关保持不变）。\n保存目录里的原图「不会」被动。\n\n"
           "此操作不可撤销。确认请输入 DELETE:"));
    if (!answer || answer->trimmed().toUpper() != QLatin1String("DELETE"))
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QList<SettingsData::WipeNote> done = SettingsData::wipeLocalData();
    // The reset reloads the page, its sizes and statistics included. No
    // captures are left for a lower capacity to remove.
    resetToFactory(false);
    done << SettingsData::WipeNote{QT_TRANSLATE_NOOP("tessary::SettingsData", "设置已恢复出厂"), QString()};
    QApplication::restoreOverrideCursor();
    // The views that follow the reset reload first; a box shown here would
    // wait inside the click on the wipe button while they do. The report
    // waits for the event loop.
    QPointer<SettingsPanel> self(this);
    QMetaObject::invokeMethod(
        qApp,
        [self, done] {
            const QStringList lines = SettingsData::wipeReport(done);
            qCInfo(txConfig).noquote() << "local data wiped:" << lines.join(QStringLiteral("; "));
            SettingsData::inform(self, tr("Tessary"),
                                 tr("已清空：\n· %1\n\n保存目录里的原图没有动。").arg(lines.join(QStringLiteral("\n· "))));
        },
        Qt::QueuedConnection);
}

}  // namespace tessary
