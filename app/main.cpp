// The program entry: prepares the environment, brings up the application
// object, and runs the one mode the command line selects.

#include "app/bringup.h"
#include "app/probes.h"
#include "app/startup.h"
#include "app/startupoptions.h"
#include "core/application.h"
#include "core/configmanager.h"
#include "core/desktopintegration.h"
#include "core/freedmemory.h"
#include "core/logging.h"
#include "core/networkproxy.h"
#include "core/singleinstance.h"
#include "platform/screencaptureservice.h"
#include "ui/iconfactory.h"
#include "ui/messagebox.h"

#include <QElapsedTimer>
#include <QSystemTrayIcon>

#include <cstdio>
#include <cstdlib>

using namespace tessary;

int main(int argc, char** argv)
{
    startup::stopwatch().start();
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    const StartupOptions options = StartupOptions::parse(args);
    // Answered here, before any display or running instance is touched: a
    // bare second start means a capture, which neither of these asks for.
    if (options.help) {
        const QByteArray text = StartupOptions::usage().toLocal8Bit();
        std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
        return 0;
    }
    if (!options.unknownOption.isEmpty()) {
        std::fprintf(stderr, "tessary: unknown option '%s'\nTry 'tessary --help' for the options.\n",
                     options.unknownOption.toLocal8Bit().constData());
        return 2;
    }
    const bool headlessCapture =
        !options.quit && !options.screenshotMode.isEmpty() && !probes::anySelected(options);
    if (!headlessCapture)
        startup::prepareEnvironment();
    // The headless MCP server shows nothing, and MCP clients often start it
    // with a stripped environment: without a display named, Qt would abort.
    for (int i = 1; i < argc; ++i) {
        const QByteArray a(argv[i]);
        if ((a == "--mcp" || a == "--mcp-server") && qEnvironmentVariableIsEmpty("DISPLAY") &&
            qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // Every other mode needs an X display; without one Qt would abort with
    // advice to reinstall, which is not what is wrong. (Another platform
    // named in QT_QPA_PLATFORM, such as offscreen, needs none.)
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        (platform.isEmpty() || platform.startsWith("xcb"))) {
        std::fprintf(stderr, "tessary: no X display (DISPLAY is not set). Tessary runs on an X11 desktop: "
                             "start it from a desktop session, or set DISPLAY.\n");
        return 1;
    }

    if (headlessCapture)
        startup::runHeadlessCapture(argc, argv, options);

    Application app(argc, argv);
    startup::mark("QApplication ctor");
    app.initialize();
    startup::mark("app.initialize");

    if (options.quit) {
        SingleInstance probe;
        probe.tryAcquire(QStringLiteral("quit"));
        return 0;
    }
    ScreenCaptureService::instance().dumpScreensToLog();

    NetworkProxy::applyFromConfig();
    QObject::connect(&ConfigManager::instance(), &ConfigManager::networkProxyChanged, &app,
                     [] { NetworkProxy::applyFromConfig(); });
    QApplication::setWindowIcon(IconFactory::appLogoIcon());

    if (const int probe = probes::runSelected(options); probe >= 0)
        return probe;
    if (options.mcpServer)
        return startup::runHeadlessMcpServer();

    // Tray mode.
    if (!startup::imageToOpenIsAccepted(options))
        return 2;
    returnLargeBlocksOnFree();
    if (ConfigManager::instance().alwaysAdmin() && Elevation::isSupported() &&
        !Elevation::isRunningAsAdmin() && !options.elevatedRestart && !options.ensureRunning &&
        options.imageToOpen.isEmpty()) {
        if (Elevation::relaunchAsAdmin({QStringLiteral("--elevated-restart")}))
            return 0;
        qCWarning(txCore) << "alwaysAdmin: elevation declined/failed, continuing as standard user";
    }
    SingleInstance lock;
    if (options.elevatedRestart)
        lock.waitForPreviousExit(3000);
    if (!lock.tryAcquire(options.singleInstanceMessage())) {
        // Handed over; a request the running instance refused is said, and
        // the start ends as failed.
        if (lock.handOffRefusal().isEmpty())
            return 0;
        const QByteArray line = "tessary: " +
                                QObject::tr("正在运行的 Tessary 拒绝了这个请求：%1").arg(lock.handOffRefusal()).toLocal8Bit() + '\n';
        std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
        return 3;
    }
    if (options.ensureRunning && !lock.isOwner()) {
        qCWarning(txCore).noquote()
            << "--ensure-running: 未能干净获得单实例锁(降级态),放弃后台拉起,直接退出";
        return 0;
    }
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        TessaryMessageBox::critical(nullptr, QStringLiteral("Tessary"),
                                    QObject::tr("当前系统没有可用的托盘区,Tessary 无法在后台运行。"),
                                    TessaryMessageBox::Format::PlainText);
        return 1;
    }
    const QStringList failedHotkeys = bringUpTray(options, lock);
    const int code = QApplication::exec();
    Q_UNUSED(failedHotkeys);
    return code;
}
