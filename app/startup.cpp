#include "app/startup.h"

#include "mcp/mcpserver.h"
#include "app/startupoptions.h"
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
#include "workflow/workflowhooks.h"
#include "workflow/workflowstore.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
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
    if (!txCore().isInfoEnabled())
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
// overwriting. The file is created here, exclusively, and then written.
bool reserveFreshFile(const QString& folder, QFile* file)
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss"));
    for (int n = 0; n < 1000; ++n) {
        const QString name = n == 0 ? QStringLiteral("Tessary_%1.png").arg(stamp)
                                    : QStringLiteral("Tessary_%1_%2.png").arg(stamp).arg(n);
        file->setFileName(folder + QLatin1Char('/') + name);
        if (file->open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return true;
        if (file->error() != QFileDevice::OpenError || !QFile::exists(file->fileName()))
            return false;
    }
    return false;
}

// The program's own PNG writer: a screen's rows deflated on every core at
// once, in one write to the file. Level 8 makes a screen's file as small as
// ImageMagick's `import` of it (level 6 was 5-8 % larger) for a few
// milliseconds more across the cores. Deflate's filtered strategy suits the
// rows that a picture on the screen has filtered: a wallpaper with a photo
// came out 5 % smaller with it, text and panels as small as before.
bool writePng(QFile* file, const QImage& image)
{
    png::Options options;
    options.level = 8;
    options.strategy = Z_FILTERED;
    return png::write(file, image, options) && file->flush();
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

int runHeadlessScreenshot(const StartupOptions& options)
{
    if (options.screenshotMode != QLatin1String("full")) {
        std::fputs("Usage: tessary --screenshot full <output.png>\n", stderr);
        return 2;
    }
    const QPixmap shot = ScreenCaptureService::instance().captureFullScreen();
    if (shot.isNull()) {
        std::fputs("Capture failed\n", stderr);
        return 1;
    }
    QFile file;
    bool ok = false;
    if (options.screenshotOutput.isEmpty()) {
        const QString folder = ConfigManager::instance().saveDirFor(ConfigManager::SaveCategory::Screenshot);
        QDir().mkpath(folder);
        if (reserveFreshFile(folder, &file)) {
            ok = writePng(&file, shot.toImage());
            file.close();
            if (!ok)
                file.remove();
        }
    } else {
        file.setFileName(options.screenshotOutput);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            ok = writePng(&file, shot.toImage());
            file.close();
        }
    }
    const QByteArray line = QByteArray(ok ? "OK: " : "FAIL: ") + file.fileName().toLocal8Bit() + '\n';
    std::fputs(line.constData(), stdout);
    std::fflush(stdout);
    return ok ? 0 : 1;
}

int runHeadlessMcpServer()
{
    StorageService::instance().initialize();
    WorkflowStore::instance().initialize();
    installWorkflowIntoDispatcher();
    McpServer::instance().start();
    if (txCore().isInfoEnabled())
        qCInfo(txCore).noquote() << "MCP server ready · listening stdin";
    return QCoreApplication::exec();
}

}  // namespace tessary::startup
