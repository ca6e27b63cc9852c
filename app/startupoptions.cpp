#include "app/startupoptions.h"

#include "core/logging.h"

#include <QFileInfo>

namespace tessary {

const QStringList mainopts::kImageSuffixes = {
    QStringLiteral("png"), QStringLiteral("jpg"),  QStringLiteral("jpeg"), QStringLiteral("bmp"),
    QStringLiteral("gif"), QStringLiteral("webp"), QStringLiteral("tif"),  QStringLiteral("tiff"),
};

StartupOptions StartupOptions::parse(const QStringList& args)
{
    StartupOptions o;
    // Options that take one folder or path argument, each into its field.
    const struct {
        const char* name;
        QString StartupOptions::*field;
    } valued[] = {
        {"--edit", &StartupOptions::imageToOpen},
        {"--dump-aichat", &StartupOptions::dumpAiChat},
        {"--dump-hubpanels", &StartupOptions::dumpHubPanels},
        {"--dump-softs", &StartupOptions::dumpSofts},
        {"--dump-histlist", &StartupOptions::dumpHistList},
        {"--dump-mcppin", &StartupOptions::dumpMcpPin},
        {"--dump-aiset", &StartupOptions::dumpAiSet},
    };

    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args.at(i);
        const bool hasNext = i + 1 < args.size();
        if (a == QLatin1String("--minimized") || a == QLatin1String("--silent")) {
            o.silent = true;
        } else if (a == QLatin1String("--annotate")) {
            o.annotate = true;
        } else if (a == QLatin1String("--mcp-server") || a == QLatin1String("--mcp")) {
            o.mcpServer = true;
        } else if (a == QLatin1String("--ensure-running")) {
            o.ensureRunning = true;
            o.silent = true;
        } else if (a == QLatin1String("--quit")) {
            o.quit = true;
        } else if (a == QLatin1String("--elevated-restart")) {
            o.elevatedRestart = true;
            o.silent = true;
        } else if (a == QLatin1String("--screenshot") && hasNext) {
            o.screenshotMode = args.at(++i);
            if (i + 1 < args.size())
                o.screenshotOutput = args.at(++i);
        } else if (auto it = std::find_if(std::begin(valued), std::end(valued),
                                          [&](const auto& v) { return a == QLatin1String(v.name); });
                   it != std::end(valued) && hasNext) {
            o.*(it->field) = args.at(++i);
        } else if (a == QLatin1String("--settings")) {
            o.settings = true;
            o.settingsTab = -1;
            if (hasNext) {
                bool ok = false;
                const int tab = args.at(i + 1).toInt(&ok, 10);
                if (ok) {
                    o.settingsTab = tab;
                    ++i;
                }
            }
        } else if (a == QLatin1String("--workflows")) {
            o.workflows = true;
        } else if (a == QLatin1String("--hub")) {
            o.hub = true;
            if (hasNext && !args.at(i + 1).startsWith(QLatin1Char('-')))
                o.hubPage = args.at(++i);
        } else if (a == QLatin1String("--ai-chat")) {
            o.aiChat = true;
        } else if (a == QLatin1String("--run-workflow")) {
            if (hasNext)
                o.runWorkflow = args.at(++i).trimmed();
            else
                qCWarning(txCore).noquote() << "--run-workflow 后面要跟操作流的名字或 id,已忽略";
        } else if (!a.startsWith(QLatin1Char('-'))) {
            // What exists under an image's name but is no regular file (a
            // FIFO, a device) is taken too, so the start refuses it aloud.
            const QFileInfo info(a);
            if (info.exists() && !info.isDir() &&
                mainopts::kImageSuffixes.contains(info.suffix().toLower()))
                o.imageToOpen = info.absoluteFilePath();
        }
    }
    return o;
}

QString StartupOptions::singleInstanceMessage() const
{
    if (ensureRunning)
        return QStringLiteral("noop");
    if (settings)
        return QStringLiteral("settings:%1").arg(settingsTab);
    if (workflows)
        return QStringLiteral("workflows");
    if (hub)
        return QStringLiteral("hub:") + hubPage;
    if (aiChat)
        return QStringLiteral("ai-chat");
    if (!runWorkflow.isEmpty())
        return QStringLiteral("run-workflow:") + runWorkflow;
    // The running instance has a working folder of its own: a relative path
    // is resolved here, where it was written.
    if (!imageToOpen.isEmpty())
        return QStringLiteral("edit:") + QFileInfo(imageToOpen).absoluteFilePath();
    return QStringLiteral("capture-region");
}

}  // namespace tessary
