// The reset to factory values, computed from the key table's reset column,
// the question before a lower history capacity, and the wipe of local data.

#include "settings/settingsdata.h"

#include "core/application.h"
#include "core/desktopintegration.h"
#include "core/logging.h"
#include "history/storagedb.h"
#include "history/storageservice.h"
#include "history/storagewipe.h"
#include "platform/automationarmer.h"
#include "settings/settingsbuilders.h"
#include "ui/qsstemplate.h"
#include "workflow/workflowstore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tessary {

namespace {

struct ResetRow {
    ConfigManager::Key key;
    const char* name;
    const char* def;
    config::Reset reset;
};

#define TX_RESET_ROW(kind, api, getter, Setter, key, def, initial, rule, write, sig, reset) \
    ResetRow{ConfigManager::Key::Setter, key, def, config::Reset::reset},
const ResetRow kResetRows[] = {TESSARY_CONFIG_KEYS(TX_RESET_ROW)};
#undef TX_RESET_ROW

}  // namespace

const QList<SettingsData::FactoryValue>& SettingsData::factoryValues()
{
    static const QList<FactoryValue> values = [] {
        QList<FactoryValue> out;
        for (const ResetRow& row : kResetRows)
            if (row.reset == config::Reset::Default)
                out.append({row.key, QLatin1String(row.name), QString::fromUtf8(row.def)});
        return out;
    }();
    return values;
}

QString SettingsData::factoryValueOf(ConfigManager::Key key)
{
    for (const ResetRow& row : kResetRows)
        if (row.key == key)
            return QString::fromUtf8(row.def);
    return {};
}

QStringList SettingsData::keysWith(config::Reset reset)
{
    QStringList keys;
    for (const ResetRow& row : kResetRows)
        if (row.reset == reset)
            keys << QLatin1String(row.name);
    return keys;
}

void SettingsData::restoreFactoryValues(bool keepCapacity)
{
    ConfigManager& config = ConfigManager::instance();
    for (const FactoryValue& row : factoryValues()) {
        if (keepCapacity && row.key == ConfigManager::Key::HistoryCapacity)
            continue;
        config.setValueOf(row.key, row.value);
        if (row.key == ConfigManager::Key::AutoStart)
            AutoStart::setEnabled(false);
    }
    config.setS3SecretKey(QString());
    // Ends a running grant and clears its expiry ("ai/mcpAutomationArmedUntil")
    // in the armer too, not only in the file.
    AutomationArmer::instance().disarm();
    qCInfo(txConfig) << "Settings reset to factory values" << (keepCapacity ? "(history capacity kept)" : "");
}

bool SettingsData::confirmCapacity(QWidget* parent, int from, int to)
{
    if (to >= from)
        return true;
    const int lost = storagewipe::trimCount(to);
    if (lost <= 0)
        return true;
    const QString text =
        tr("历史容量要从 %1 张降到 %2 张。").arg(from).arg(to) +
        tr("下一次截图入库时，会按新上限删掉 %n 张截图，连同它们的标签和识别出的文字："
           "先删 AI 客户端存下的，再删你自己截的，都从最旧的删起（收藏的不受影响）。",
           nullptr, lost) +
        QStringLiteral("\n\n") + tr("要降低容量吗？不降就保留 %1 张的上限，什么都不删。").arg(from);
    return confirm(parent, tr("Tessary · 历史容量"), text, tr("降低容量"));
}

// Wipe -------------------------------------------------------------------

QList<SettingsData::WipeNote> SettingsData::wipeLocalData()
{
    QList<WipeNote> done;
    StorageService& store = StorageService::instance();
    if (store.isReady()) {
        const storagewipe::WipeResult wiped = storagewipe::wipeAll();
        if (wiped.emptied) {
            done << WipeNote{QT_TR_NOOP("历史记录、钉图会话、AI 对话、操作流和 MCP 审计已从数据库删除"), QString()};
            if (wiped.compacted)
                done << WipeNote{QT_TR_NOOP("数据库已压缩，删掉的内容不再留在文件里"), QString()};
            else
                done << WipeNote{QT_TR_NOOP("数据库压缩失败（%1），删掉的内容可能仍留在文件的空闲页里"), wiped.error};
        } else {
            qCWarning(txConfig).noquote() << "wipe: database delete failed:" << wiped.error;
            done << WipeNote{QT_TR_NOOP("数据库没有清空（%1），里面的记录都还在"), wiped.error};
        }
        Q_EMIT store.historyChanged();
        if (WorkflowStore::instance().isReady())
            Q_EMIT WorkflowStore::instance().workflowsChanged();
    } else {
        done << WipeNote{QT_TR_NOOP("历史数据库没有打开，数据库里的记录没有动"), QString()};
    }

    // AI keys: emptied through the store first, so nothing stays cached, then
    // the file goes.
    ConfigManager& config = ConfigManager::instance();
    for (const AiProfile& profile : config.aiProfiles())
        config.setAiProfileKey(profile.id, QString());
    const QString dataDir = Application::dataPath();
    const QString aiSecrets = dataDir + QStringLiteral("/ai-secrets.ini");
    if (!QFileInfo::exists(aiSecrets) || QFile::remove(aiSecrets))
        done << WipeNote{QT_TR_NOOP("AI 密钥已删除（配置档保留）"), QString()};
    else
        done << WipeNote{QT_TR_NOOP("ai-secrets.ini 删不掉，AI 密钥已清空"), QString()};

    const QString thumbs = storagedb::thumbDir();
    if (!QFileInfo::exists(thumbs) || QDir(thumbs).removeRecursively())
        done << WipeNote{QT_TR_NOOP("内部副本与缩略图已删除"), QString()};
    else
        done << WipeNote{QT_TR_NOOP("thumbnails 文件夹没能删干净"), QString()};

    // Icons drawn for style sheets; drawn again when next needed.
    const QString cache = dataDir + QStringLiteral("/cache");
    if (QFileInfo::exists(cache)) {
        QDir(cache).removeRecursively();
        // The open windows' style sheets name these files, and a widget
        // polished from now on reads them again: without them combo boxes,
        // spin boxes and check boxes lose their marks until the next start.
        for (const bool dark : {false, true})
            for (const bool dim : {false, true})
                ui::chevronUpAsset(dark, dim);  // draws the down chevron too
        checkMarkAsset();
    }
    removeUnfinishedExports();

    const QString logs = dataDir + QStringLiteral("/logs");
    if (!QFileInfo::exists(logs) || QDir(logs).removeRecursively()) {
        // The open log file went with its folder; start a fresh one.
        initLogger();
        done << WipeNote{QT_TR_NOOP("日志已删除，之后的日志写进新文件"), QString()};
    } else {
        done << WipeNote{QT_TR_NOOP("logs 文件夹没能删干净"), QString()};
    }
    return done;
}

QStringList SettingsData::wipeReport(const QList<WipeNote>& notes)
{
    QStringList lines;
    for (const WipeNote& note : notes) {
        const QString line = tr(note.text);
        lines << (line.contains(QLatin1String("%1")) ? line.arg(note.arg) : line);
    }
    return lines;
}

}  // namespace tessary
