// The tray rows that carry a global hotkey: the key the user configured is
// shown at the row's right and follows the setting (muted, with a note, where
// the desktop has no global hotkeys), and a self-check makes sure no hotkey
// meant for the tray was left without its row.

#include "shell/trayservice.h"

#include "core/hotkeysettings.h"
#include "core/logging.h"
#include "platform/keylevel.h"
#include "ui/keymenu.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>

#include <cstring>

namespace tessary {

namespace {

// The hotkeys that have no tray row, each with why (UTF-8, never
// translated) and where its action is reached instead (translated in the
// context "tessary::TrayService"); every other hotkey has one.
struct NoRow {
    const char* id;  // the key in the settings group "hotkey"
    const char* reason;
    const char* reach;
};

const NoRow kNoRows[] = {
    {"killSwitch", "自动化急停:要在 AI 正控鼠键时一秒内按下,绕开鼠标才有意义,放托盘等于入口失效",
     QT_TRANSLATE_NOOP("tessary::TrayService", "在控制中心「开始」页的自动化提示条或「MCP 接入」页点「立即收回」")},
};

const NoRow* noRowOf(const char* id)
{
    for (const NoRow& row : kNoRows) {
        if (std::strcmp(row.id, id) == 0)
            return &row;
    }
    return nullptr;
}

// A setting stored as the symbol a shifted key types ("Ctrl+Shift+!", as Qt
// reported Ctrl+Shift+1 before the Shortcuts tab recorded the key) goes on
// the row as the key pressed with Shift, as the tab records it now; the
// setting itself stays as it was written.
void showKeys(QAction* action, const QString& keys)
{
    ui::KeyMenu::setRowKey(action, keylevel::unshifted(QKeySequence::fromString(keys, QKeySequence::PortableText)),
                           ui::KeyReach::Global,
                           QCoreApplication::translate("tessary::TrayService", "点托盘菜单里的这一行"));
}

}  // namespace

QAction* TrayService::addMenuRow(QMenu* menu, const QString& text, const char* hotkeyId)
{
    QAction* action = menu->addAction(text);
    if (!hotkeyId)
        return action;
    if (!hotkeysettings::find(hotkeyId) ||
        !hotkeysettings::follow(hotkeyId, action, [action](const QString& keys) { showKeys(action, keys); })) {
        qCWarning(txService).noquote() << "托盘菜单引用了未登记的热键 id ·" << QString::fromLatin1(hotkeyId);
        return action;
    }
    m_menuHotkeyIds << QString::fromLatin1(hotkeyId);
    return action;
}

QStringList TrayService::declaredHotkeyIds()
{
    QStringList ids;
    for (const hotkeysettings::Setting* row : hotkeysettings::all())
        ids << QString::fromLatin1(row->id);
    return ids;
}

QStringList TrayService::missingHotkeyRows() const
{
    QStringList missing;
    for (const hotkeysettings::Setting* row : hotkeysettings::all()) {
        const QString id = QString::fromLatin1(row->id);
        if (!noRowOf(row->id) && !m_menuHotkeyIds.contains(id))
            missing << id;
    }
    return missing;
}

QString TrayService::reachWithoutTrayRow(int hotkeyId)
{
    // A workflow's hotkey has no row of its own: the workflows row opens
    // the page that runs it.
    if (hotkeyId >= hotkeyid::FirstWorkflow)
        return tr("从托盘菜单「%1」打开操作流页运行它").arg(tr("操作流…"));
    const hotkeysettings::Setting* setting = hotkeysettings::findId(hotkeyId);
    const NoRow* row = setting ? noRowOf(setting->id) : nullptr;
    if (!row)
        return {};
    return tr(row->reach);
}

QString TrayService::hotkeyRowSkipReason(const QString& id)
{
    const QByteArray key = id.toLatin1();
    const NoRow* row = noRowOf(key.constData());
    if (!row)
        return {};
    return QString::fromUtf8(row->reason);
}

}  // namespace tessary
