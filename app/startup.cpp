#include "app/startup.h"

#include "mcp/mcpserver.h"
#include "app/startupoptions.h"
#include "core/atomicfile.h"
#include "core/configmanager.h"
#include "core/datafolder.h"
#include "core/ownfiles.h"
#include "core/filetypes.h"
#include "core/imagebounds.h"
#include "core/identity.h"
#include "core/logging.h"
#include "core/pathdisplay.h"
#include "core/pngwriter.h"
#include "history/storageservice.h"
#include "platform/screencaptureservice.h"
#include "mcp/tools/mcptools_families.h"
#include "workflow/workflowhooks.h"
#include "workflow/workflowstore.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QSettings>
#include <QStandardPaths>

#include <cstdio>

#include <zlib.h>

namespace tessary::startup {

QElapsedTimer& stopwatch()
{
    static QElapsedTimer sClock;
    return sClock;
}

void mark(const char* label)
{
    // A program that never started the clock (a test bringing the tray up
    // in its own process) has no start to measure from.
    if (!txCore().isInfoEnabled() || !stopwatch().isValid())
        return;
    qCInfo(txCore).noquote() << QStringLiteral("perf · %1 · %2 ms")
                                    .arg(QLatin1String(label), -22)
                                    .arg(stopwatch().elapsed());
}

QString scaleFactorFor(const QString& setting)
{
    bool ok = false;
    const int value = setting.toInt(&ok, 10);
    if (!ok || value < 100 || value > 300)
        return {};
    return QString::number(value / 100.0, 'f', 2);
}

void raiseImageAllocationLimit()
{
    imagebounds::applyDecoderLimit();
}

void prepareEnvironment()
{
    raiseImageAllocationLimit();
    // With TZ unset, glibc looks at /etc/localtime again on every local-time
    // conversion; naming the file once lets it cache the zone. Listing a
    // thousand history rows went from ~20 ms to ~4 ms with this.
    if (!qEnvironmentVariableIsSet("TZ") && QFile::exists(QStringLiteral("/etc/localtime")))
        qputenv("TZ", ":/etc/localtime");
    if (!qEnvironmentVariableIsEmpty("QT_SCALE_FACTOR"))
        return;
    identity::applyDevInstanceRule(identity::executablePath());
    QCoreApplication::setOrganizationName(QLatin1String(identity::kOrganizationName));
    QCoreApplication::setApplicationName(identity::applicationName());
    const QString ini = datafolder::path() + QStringLiteral("/config.ini");
    // A file that is no settings file, or not this user's own, is set aside
    // by the settings store later; it is not parsed here either.
    if (!ownfiles::fileProblem(ini).isEmpty() || !ConfigManager::insaneFileReason(ini).isEmpty())
        return;
    const QSettings settings(ini, QSettings::IniFormat);
    const QString factor =
        scaleFactorFor(settings.value(QStringLiteral("ui/scale"), QStringLiteral("auto")).toString());
    if (!factor.isEmpty())
        qputenv("QT_SCALE_FACTOR", factor.toLatin1());
}

namespace {

// A time-stamped name that no other capture holds: a second capture in the
// same second (this process or another) gets a counter instead of
// overwriting. The name is taken here by creating the file, exclusively;
// the capture is then written over it.
QString reserveFreshName(const QString& folder, QString* error)
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss"));
    for (int n = 0; n < 1000; ++n) {
        const QString name = n == 0 ? QStringLiteral("Tessary_%1.png").arg(stamp)
                                    : QStringLiteral("Tessary_%1_%2.png").arg(stamp).arg(n);
        QFile file(folder + QLatin1Char('/') + name);
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return file.fileName();
        if (file.error() != QFileDevice::OpenError || !file.exists()) {
            *error = file.errorString();
            return QString();
        }
    }
    *error = QStringLiteral("no free file name in %1").arg(folder);
    return QString();
}

// The program's own PNG writer: a screen's rows deflated on every core at
// once, in one write to the file. Level 8 makes a screen's file as small as
// ImageMagick's `import` of it (level 6 was 5-8 % larger) for a few
// milliseconds more across the cores. Deflate's filtered strategy suits the
// rows that a picture on the screen has filtered: a wallpaper with a photo
// came out 5 % smaller with it, text and panels as small as before.
// Written to a temporary name beside the target and renamed, so a full disk
// leaves the file that was there as it was.
bool writePng(const QString& path, const QImage& image, QString* error)
{
    png::Options options;
    options.level = 8;
    options.strategy = Z_FILTERED;
    atomicfile::AtomicFile file(path);
    return file.open(error) && png::write(file.device(), image, options, error) && file.commit(error);
}

}  // namespace

bool imageToOpenIsAccepted(const StartupOptions& options)
{
    if (options.imageToOpen.isEmpty())
        return true;
    QString why;
    // A request to the running instance is one line: a name with a line
    // feed would reach it cut short, as a file that does not exist.
    if (options.imageToOpen.contains(QLatin1Char('\n')) || options.imageToOpen.contains(QLatin1Char('\r')))
        why = QCoreApplication::translate("tessary::Startup", "文件名里有换行符，Tessary 打不开这样的文件名：%1")
                  .arg(pathdisplay::forDisplay(options.imageToOpen).replace(QLatin1Char('\n'), QStringLiteral("\\n")));
    else if (isRegularFile(options.imageToOpen, &why))
        return true;
    qCWarning(txCore).noquote() << "Open · refused at start ·" << why;
    const QByteArray line = "tessary: " + why.toLocal8Bit() + '\n';
    std::fputs(line.constData(), stderr);
    std::fflush(stderr);
    return false;
}

namespace {

// Saves the capture where the options say; the exit code.
int saveHeadlessShot(const StartupOptions& options, const QImage& shot)
{
    QString path = options.screenshotOutput;
    QString error;
    bool ok = false;
    if (path.isEmpty()) {
        ConfigManager::instance().load();
        const QString folder = ConfigManager::instance().saveDirFor(ConfigManager::SaveCategory::Screenshot);
        QDir().mkpath(folder);
        path = reserveFreshName(folder, &error);
        if (!path.isEmpty()) {
            ok = writePng(path, shot, &error);
            if (!ok)
                QFile::remove(path);
        } else {
            path = folder;
        }
    } else {
        ok = writePng(path, shot, &error);
    }
    mark("PNG written");
    const QByteArray line = QByteArray(ok ? "OK: " : "FAIL: ") + path.toLocal8Bit() + '\n';
    std::fputs(line.constData(), stdout);
    std::fflush(stdout);
    if (!ok) {
        const QByteArray why = "tessary: cannot save " + path.toLocal8Bit() + ": " + error.toLocal8Bit() + '\n';
        std::fputs(why.constData(), stderr);
    }
    return ok ? 0 : 1;
}

}  // namespace

void runHeadlessCapture(int& argc, char** argv, const StartupOptions& options)
{
    // The capture needs the screen and nothing else the tray brings up: no
    // widgets or fonts, no settings (but for the save folder when no path is
    // given), translations, theme, log file, proxy or window icon. Where the
    // display allows, not even Qt's X connection, whose making (plugins,
    // extensions, keymap) cost more than the grab.
    identity::applyDevInstanceRule(identity::executablePath());
    identity::applyNames();
    int code = 2;
    if (options.screenshotMode != QLatin1String("full")) {
        std::fputs("Usage: tessary --screenshot full <output.png>\n", stderr);
    } else if (const QImage shot = ScreenCaptureService::captureFullScreenWithoutGui(); !shot.isNull()) {
        mark("screen grabbed");
        const QCoreApplication app(argc, argv);  // for the settings' folders
        code = saveHeadlessShot(options, shot);
    } else {
        const QGuiApplication app(argc, argv);
        ScreenCaptureService::instance().dumpScreensToLog();
        const QPixmap pixmap = ScreenCaptureService::instance().captureFullScreen();
        mark("screen grabbed");
        if (pixmap.isNull()) {
            std::fputs("Capture failed\n", stderr);
            code = 1;
        } else {
            code = saveHeadlessShot(options, pixmap.toImage());
        }
    }
    // It leaves nothing open: its file is closed and its line flushed.
    // Ending here spares the teardown of Qt, which took longer than the
    // capture's own encoding.
    std::fflush(nullptr);
    std::_Exit(code);
}

int runHeadlessMcpServer()
{
    StorageService::instance().initialize();
    WorkflowStore::instance().initialize();
    mcptools::installBuiltinToolFamilies();
    installWorkflowIntoDispatcher();
    McpServer::instance().start();
    if (txCore().isInfoEnabled())
        qCInfo(txCore).noquote() << "MCP server ready · listening stdin";
    return QCoreApplication::exec();
}

}  // namespace tessary::startup
