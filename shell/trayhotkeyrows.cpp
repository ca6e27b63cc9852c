// The tray rows that carry a global hotkey: the key the user configured is
// shown at the row's right and follows the setting (muted, with a note, where
// the desktop has no global hotkeys), and a self-check makes sure no hotkey
// meant for the tray was left without its row.

#include "shell/trayservice.h"

#include "core/configmanager.h"
#include "core/logging.h"
#include "ui/keymenu.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>

#include <cstring>

namespace tessary {

namespace {

struct HotkeyRow {
    const char* id;  // the key in the settings group "hotkey"
    QKeySequence (ConfigManager::*getter)() const;
    void (ConfigManager::*changed)(const QKeySequence&);
    bool inTray;
    const char* skipReason;  // UTF-8, never translated
};

const HotkeyRow kHotkeyRows[] = {
    {"captureRegion", &ConfigManager::captureRegionHotkey, &ConfigManager::captureRegionHotkeyChanged, true, ""},
    {"captureFullscreen", &ConfigManager::captureFullscreenHotkey,
     &ConfigManager::captureFullscreenHotkeyChanged, true, ""},
    {"toggleHistory", &ConfigManager::toggleHistoryHotkey, &ConfigManager::toggleHistoryHotkeyChanged, true, ""},
    {"recording", &ConfigManager::recordingHotkey, &ConfigManager::recordingHotkeyChanged, true, ""},
    {"pasteAsPin", &ConfigManager::pasteAsPinHotkey, &ConfigManager::pasteAsPinHotkeyChanged, true, ""},
    {"hidePins", &ConfigManager::hidePinsHotkey, &ConfigManager::hidePinsHotkeyChanged, true, ""},
    {"restorePins", &ConfigManager::restorePinsHotkey, &ConfigManager::restorePinsHotkeyChanged, true, ""},
    {"aiChat", &ConfigManager::aiChatHotkey, &ConfigManager::aiChatHotkeyChanged, true, ""},
    {"killSwitch", &ConfigManager::killSwitchHotkey, &ConfigManager::killSwitchHotkeyChanged, false,
     "自动化急停:要在 AI 正控鼠键时一秒内按下,绕开鼠标才有意义,放托盘等于入口失效"},
    {"cheatsheet", &ConfigManager::cheatsheetHotkey, &ConfigManager::cheatsheetHotkeyChanged, true, ""},
    {"screenAnnotate", &ConfigManager::screenAnnotateHotkey, &ConfigManager::screenAnnotateHotkeyChanged, true,
     ""},
};

const HotkeyRow* findRow(const char* id)
{
    for (const HotkeyRow& row : kHotkeyRows) {
        if (std::strcmp(row.id, id) == 0)
            return &row;
    }
    return nullptr;
}

void showKeys(QAction* action, const QKeySequence& keys)
{
    ui::KeyMenu::setRowKey(action, keys, ui::KeyReach::Global,
                           QCoreApplication::translate("tessary::TrayService", "点托盘菜单里的这一行"));
}

}  // namespace

QAction* TrayService::addMenuRow(QMenu* menu, const QString& text, const char* hotkeyId)
{
    QAction* action = menu->addAction(text);
    if (!hotkeyId)
        return action;
    const HotkeyRow* row = findRow(hotkeyId);
    if (!row) {
        qCWarning(txService).noquote() << "托盘菜单引用了未登记的热键 id ·" << QString::fromLatin1(hotkeyId);
        return action;
    }
    ConfigManager& config = ConfigManager::instance();
    showKeys(action, (config.*row->getter)());
    const auto getter = row->getter;
    connect(&config, row->changed, action,
            [action, getter](const QKeySequence&) { showKeys(action, (ConfigManager::instance().*getter)()); });
    m_menuHotkeyIds << QString::fromLatin1(hotkeyId);
    return action;
}

QStringList TrayService::declaredHotkeyIds()
{
    QStringList ids;
    for (const HotkeyRow& row : kHotkeyRows)
        ids << QString::fromLatin1(row.id);
    return ids;
}

QStringList TrayService::missingHotkeyRows() const
{
    QStringList missing;
    for (const HotkeyRow& row : kHotkeyRows) {
        const QString id = QString::fromLatin1(row.id);
        if (row.inTray && !m_menuHotkeyIds.contains(id))
            missing << id;
    }
    return missing;
}

QString TrayService::hotkeyRowSkipReason(const QString& id)
{
    const QByteArray key = id.toLatin1();
    const HotkeyRow* row = findRow(key.constData());
    if (!row || row->inTray)
        return {};
    return QString::fromUtf8(row->skipReason);
}

}  // namespace tessary
