// Not a test: puts the tray icon with its menu into the session's tray host
// for a look (trayprobe light|dark [en_US]); quits from the menu's last row.
#include "core/application.h"
#include "core/configmanager.h"
#include "shell/trayservice.h"

using namespace tessary;

int main(int argc, char** argv)
{
    Application app(argc, argv);
    app.initialize();
    ConfigManager::instance().setTheme(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("light"));
    if (argc > 2)
        ConfigManager::instance().setLanguage(QString::fromLocal8Bit(argv[2]));
    TrayService& tray = TrayService::instance();
    tray.initialize();
    QObject::connect(&tray, &TrayService::quitRequested, &app, &QCoreApplication::quit);
    tray.setUpdatePhase(UpdateService::Downloading, 42);
    return QApplication::exec();
}
