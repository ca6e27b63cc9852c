#pragma once

// Look-ups the settings tests share: a widget by its control id or name, a
// value as config.ini holds it, the history database's connection (and
// emptying its shots table), and one settings page for a whole test program.

#include "core/configmanager.h"
#include "history/storageservice.h"
#include "settings/settingspanel.h"
#include "ui/controlid.h"

#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QTest>
#include <QVariant>
#include <QWidget>

#include <memory>

namespace settingstest {

// By its control id ("general-autostart"), else by the name a screen
// reader reads ("复制全部构建信息").
template <typename T>
T* named(QWidget* root, const QString& name)
{
    if (T* w = tessary::ui::findByControlId<T>(root, name))
        return w;
    for (T* w : root->findChildren<T*>()) {
        if (w->accessibleName() == name)
            return w;
    }
    return nullptr;
}

inline QVariant fileValue(const QString& key)
{
    QSettings ini(tessary::ConfigManager::instance().filePath(), QSettings::IniFormat);
    return ini.value(key);
}

inline QSqlDatabase db()
{
    return QSqlDatabase::database(tessary::StorageService::dbConnectionName());
}

inline void clearShots()
{
    QSqlQuery q(db());
    QVERIFY(q.exec(QStringLiteral("DELETE FROM shots")));
}

inline std::unique_ptr<tessary::SettingsPanel>& pageSlot()
{
    static std::unique_ptr<tessary::SettingsPanel> page;
    return page;
}

// The program's one page, as a page just built would show the store now:
// hidden, on the first tab, nothing edited, no capture under way. Building
// the page is most of what a case costs, and a case needs nothing of one
// before it. Connections a case makes to it need a context of the case's own.
inline tessary::SettingsPanel& page()
{
    std::unique_ptr<tessary::SettingsPanel>& p = pageSlot();
    if (!p) {
        p = std::make_unique<tessary::SettingsPanel>();
        return *p;
    }
    p->hide();
    p->onCancelClicked();  // drops what was edited and fills every tab again
    p->showTab(tessary::SettingsPanel::TabGeneral);
    return *p;
}

// Before the application goes.
inline void dropPage()
{
    pageSlot().reset();
}

}  // namespace settingstest
