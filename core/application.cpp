/*
 * Brings up the Qt application and keeps its language and theme in step with the settings. The
 * constructor sets the identity, names and font; initialize() must then run once to prepare the
 * data folder, logger and settings before the first language and theme are applied. After that,
 * signals from ConfigManager and ColorSchemeAdapter call the same apply slots again, which reread
 * the settings rather than take a value from the signal. The theme result is shared through the
 * adapter, ui::detail::darkFlag and m_effectiveDark, and effectiveThemeChanged tells listeners
 * about a switch.
 */
#include "core/application.h"

#include "core/colorscheme.h"
#include "core/configmanager.h"
#include "core/darkflag.h"
#include "core/datafolder.h"
#include "core/identity.h"
#include "core/interfacelanguage.h"
#include "core/logging.h"

#include <QDir>
#include <QFile>
#include <QFont>
#include <QLibraryInfo>
#include <QLocale>
#include <QStandardPaths>
#include <QTranslator>

#include <sys/stat.h>

namespace tessary {

Application::Application(int& argc, char** argv) : QApplication(argc, argv)
{
    identity::applyDevInstanceRule(identity::executablePath());
    identity::applyNames();
    setApplicationDisplayName(identity::displayName());
    // Closing the last window does not end the program; something has to call quit().
    setQuitOnLastWindowClosed(false);
    // Starts from a copy of the current font, so its size and weight stay and only the family
    // changes.
    QFont font = QApplication::font();
    font.setFamily(QStringLiteral("Microsoft YaHei UI"));
    QApplication::setFont(font);
}

Application::~Application() = default;

Application* Application::instance()
{
    // Gives null when there is no application object yet or when it is of another class.
    return qobject_cast<Application*>(QCoreApplication::instance());
}

bool Application::isDevInstance()
{
    return identity::isDevInstance();
}

QString Application::dataPath()
{
    return datafolder::path();
}

bool Application::looksLikeDevBuildPath(const QString& path)
{
    return identity::looksLikeDevBuildPath(path);
}

void Application::initialize()
{
    // Captures, chat history and settings live here: a folder of this user
    // only, checked (and made when missing) before anything reads from it.
    dataPath();
    installEventFilter(this);
    initLogger();
    ConfigManager::instance().load();
    applyLanguage();
    connect(&ConfigManager::instance(), &ConfigManager::languageChanged, this,
            &Application::applyLanguage);
    // Stores the opposite of the real state so that applyTheme() sees a change and emits
    // effectiveThemeChanged at start. Otherwise a dark start would equal the initial true and emit
    // nothing. Listeners must be connected before initialize() to hear this first signal.
    m_effectiveDark = !isEffectiveDark();
    applyTheme();
    connect(&ColorSchemeAdapter::instance(), &ColorSchemeAdapter::systemSchemeChanged, this,
            &Application::onSystemColorSchemeChanged);
    connect(&ConfigManager::instance(), &ConfigManager::themeChanged, this,
            &Application::applyTheme);
    qCInfo(txCore) << "Application initialized · v" << applicationVersion();
}

bool Application::eventFilter(QObject* watched, QEvent* event)
{
    return QApplication::eventFilter(watched, event);
}

bool Application::isEffectiveDark()
{
    // Before the application object exists the answer is dark, without touching the settings.
    if (!QCoreApplication::instance())
        return true;
    const QString theme = ConfigManager::instance().theme();
    if (theme == QLatin1String("light"))
        return false;
    if (theme == QLatin1String("dark"))
        return true;
    // Whatever the system reports other than Light counts as dark, the same test applyTheme()
    // uses.
    return ColorSchemeAdapter::instance().systemScheme() != ColorScheme::Light;
}

void Application::applyTheme()
{
    const QString theme = ConfigManager::instance().theme();
    ColorScheme scheme;
    if (theme == QLatin1String("light"))
        scheme = ColorScheme::Light;
    else if (theme == QLatin1String("dark"))
        scheme = ColorScheme::Dark;
    else
        scheme = ColorSchemeAdapter::instance().systemScheme();
    // The adapter, the flag and m_effectiveDark are all updated before the signal goes out, so a
    // listener that reads any of them gets the new theme.
    ColorSchemeAdapter::instance().setScheme(scheme);
    const bool dark = scheme != ColorScheme::Light;
    qCInfo(txCore) << "Theme applied · user choice =" << theme << "· effective ="
                   << (dark ? "dark" : "light");
    ui::detail::darkFlag = dark;
    // Emits only when the outcome differs: going from "light" to following a light system changes
    // the setting but sends no signal.
    if (dark != m_effectiveDark) {
        m_effectiveDark = dark;
        Q_EMIT effectiveThemeChanged(dark);
    }
}

void Application::onSystemColorSchemeChanged()
{
    // An explicit light or dark choice outranks the system, so its changes are ignored then.
    if (ConfigManager::instance().theme() == QLatin1String("auto"))
        applyTheme();
}

// The source strings are Chinese, so only English needs a translator for the program's own texts.
// Every other value takes the Chinese path, where just Qt's built-in texts are translated.
void Application::applyLanguage()
{
    const QString language = ConfigManager::instance().language();
    // The old translators go first, or their texts would remain active beneath the new ones.
    // deleteLater() postpones the deletion to the event loop.
    if (m_appTranslator) {
        removeTranslator(m_appTranslator);
        m_appTranslator->deleteLater();
        m_appTranslator = nullptr;
    }
    if (m_qtTranslator) {
        removeTranslator(m_qtTranslator);
        m_qtTranslator->deleteLater();
        m_qtTranslator = nullptr;
    }
    const QString qtTranslations = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (language == QLatin1String(interfacelanguage::kEnglish)) {
        m_appTranslator = new QTranslator(this);
        // After a failed load the object stays in m_appTranslator without being installed; the
        // next language change disposes of it.
        if (m_appTranslator->load(QLatin1String(interfacelanguage::kEnglishTranslation))) {
            installTranslator(m_appTranslator);
            qCInfo(txCore).noquote() << "Language → en_US · loaded tessary_en_US.qm";
        } else {
            qCWarning(txCore).noquote()
                << "Failed to load tessary_en_US.qm · falling back to source (zh_CN)";
        }
        m_qtTranslator = new QTranslator(this);
        if (m_qtTranslator->load(QLocale(QLocale::English), QStringLiteral("qtbase"),
                                 QStringLiteral("_"), qtTranslations))
            installTranslator(m_qtTranslator);
        return;
    }
    m_qtTranslator = new QTranslator(this);
    bool loaded = m_qtTranslator->load(QStringLiteral(":/i18n/qtbase_zh_CN"));
    // The copy in the program's resources is preferred; Qt's translations folder is the fallback.
    if (!loaded)
        loaded = m_qtTranslator->load(QStringLiteral("qtbase_zh_CN"), qtTranslations);
    if (loaded) {
        installTranslator(m_qtTranslator);
        qCInfo(txCore).noquote() << "Language → zh_CN(source language)· loaded qtbase_zh_CN.qm "
                                    "for built-in widget menus";
    } else {
        qCWarning(txCore) << "Language → zh_CN · qtbase_zh_CN.qm not found (resource :/i18n nor"
                          << qtTranslations
                          << ")· built-in menus (right-click 复制/全选) will stay English";
        m_qtTranslator->deleteLater();
        m_qtTranslator = nullptr;
    }
}

void Application::applyWindowRounding(QWidget*) {}

}  // namespace tessary
