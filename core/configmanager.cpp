#include "core/configmanager.h"

#include "core/logging.h"

#include <QSettings>
#include <QStandardPaths>

namespace tessary {

ConfigManager::ConfigManager() = default;

QString ConfigManager::filePath() const
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
           QStringLiteral("/config.ini");
}

void ConfigManager::load()
{
    QSettings ini(filePath(), QSettings::IniFormat);
    m_theme = ini.value(QStringLiteral("ui/theme"), QStringLiteral("dark")).toString();
    m_language = ini.value(QStringLiteral("ui/language"), QStringLiteral("zh_CN")).toString();
}

bool ConfigManager::writeValue(const QString& key, const QString& value)
{
    QSettings ini(filePath(), QSettings::IniFormat);
    ini.setValue(key, value);
    ini.sync();
    if (ini.status() != QSettings::NoError) {
        qCWarning(txConfig) << "Failed to write" << key;
        return false;
    }
    return true;
}

bool ConfigManager::setTheme(const QString& value)
{
    m_theme = value;
    const bool ok = writeValue(QStringLiteral("ui/theme"), value);
    Q_EMIT themeChanged();
    return ok;
}

bool ConfigManager::setLanguage(const QString& value)
{
    m_language = value;
    const bool ok = writeValue(QStringLiteral("ui/language"), value);
    Q_EMIT languageChanged();
    return ok;
}

}  // namespace tessary
