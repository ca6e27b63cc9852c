#pragma once

// The settings store over "config.ini". This first cut carries only the keys
// the application object needs (theme, language); the full key table follows.

#include "core/singleton.h"

#include <QObject>
#include <QString>

namespace tessary {

class ConfigManager : public QObject, public Singleton<ConfigManager> {
    Q_OBJECT
public:
    ConfigManager();

    void load();
    QString filePath() const;

    QString theme() const { return m_theme; }
    bool setTheme(const QString& value);
    QString language() const { return m_language; }
    bool setLanguage(const QString& value);

    // Secret settings (sealed; implemented in secretsettings.cpp)
    QString aiProfileKey(const QString& id) const;
    void setAiProfileKey(const QString& id, const QString& key);
    QString aiApiKey() const;
    void setAiApiKey(const QString& key);
    QString s3SecretKey() const;
    void setS3SecretKey(const QString& key);
    QString networkProxyPassword() const;
    void setNetworkProxyPassword(const QString& password);

Q_SIGNALS:
    void networkProxyChanged();
    void themeChanged();
    void languageChanged();

private:
    bool writeValue(const QString& key, const QString& value);

    QString m_theme = QStringLiteral("dark");
    QString m_language = QStringLiteral("zh_CN");
};

}  // namespace tessary
