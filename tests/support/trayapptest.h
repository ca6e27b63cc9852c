#pragma once

// For tests of the tray program in one process: its application made in the
// language TESSARY_TEST_START_LANGUAGE names (written to the settings file,
// where a user's start finds it), and the tray brought up as a silent start.

#include "app/bringup.h"
#include "app/startupoptions.h"
#include "core/application.h"
#include "core/configmanager.h"
#include "core/singleinstance.h"
#include "tests/support/apptest.h"

#include <QDir>
#include <QFile>

#include <memory>

namespace tessary::test {

// False when the settings file could not be written, the language did not
// take or the single-instance lock was not had.
inline bool startTrayInLanguage(std::unique_ptr<Application>& app, std::unique_ptr<SingleInstance>& lock,
                                int& argc, char** argv)
{
    app = std::make_unique<Application>(argc, argv);
    if (startLanguage() != QLatin1String("zh_CN")) {
        QDir().mkpath(Application::dataPath());
        QFile ini(Application::dataPath() + QStringLiteral("/config.ini"));
        if (!ini.open(QIODevice::WriteOnly))
            return false;
        ini.write("[ui]\nlanguage=" + startLanguage().toLatin1() + "\n");
    }
    app->initialize();
    if (ConfigManager::instance().language() != startLanguage())
        return false;
    ConfigManager::instance().setMinimizeToTrayOnStart(true);
    lock = std::make_unique<SingleInstance>();
    if (!lock->tryAcquire(QString()))
        return false;
    StartupOptions options;
    options.silent = true;
    bringUpTray(options, *lock);
    return true;
}

}  // namespace tessary::test
