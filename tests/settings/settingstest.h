#pragma once

// Look-ups the settings tests share: a widget by its accessible name, a
// value as config.ini holds it, and the history database's connection (and
// emptying its shots table).

#include "core/configmanager.h"
#include "history/storageservice.h"

#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QTest>
#include <QVariant>
#include <QWidget>

namespace settingstest {

template <typename T>
T* named(QWidget* root, const QString& name)
{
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

}  // namespace settingstest
