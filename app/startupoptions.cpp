/*
 * Turns the arguments after the program name into a StartupOptions and then into the one line that
 * a running instance is handed. The parse walks the list once from left to right, and an option
 * that takes a value moves the index past it, so a value is never read again as an option. The
 * branches run from the program's own options through Qt's to unknown ones and bare file names,
 * and that order decides what an argument means. Parsing starts nothing itself: it fills fields
 * and at most logs a warning.
 */
#include "app/startupoptions.h"

#include "core/logging.h"

#include <QFileInfo>

namespace tessary {

// Suffixes stand here without the dot and in lower case, because they are compared with
// QFileInfo::suffix(), the text after the last dot, lowered first: "Photo.JPG" gives "jpg" and
// matches.
const QStringList mainopts::kImageSuffixes = {
    QStringLiteral("png"), QStringLiteral("jpg"),  QStringLiteral("jpeg"), QStringLiteral("bmp"),
    QStringLiteral("gif"), QStringLiteral("webp"), QStringLiteral("tif"),  QStringLiteral("tiff"),
};

namespace {

// The number of values one of Qt's own command-line options takes (Qt reads
// them with one dash or two), or -1 when the argument is none of them.
int qtOptionArity(const QString& arg)
{
    // A value count that is too low would leave the option's value in the argument list, where the
    // parse would read it as an argument of its own; one too high would swallow the argument that
    // follows.
    static const struct {
        const char* name;
        int values;
    } kQtOptions[] = {
        {"platform", 1}, {"platformpluginpath", 1}, {"platformtheme", 1}, {"plugin", 1},
        {"qwindowgeometry", 1}, {"qwindowicon", 1}, {"qwindowtitle", 1}, {"session", 1},
        {"style", 1}, {"stylesheet", 1}, {"display", 1}, {"geometry", 1},
        {"name", 1}, {"title", 1}, {"reverse", 0}, {"widgetcount", 0},
        {"nograb", 0}, {"dograb", 0}, {"sync", 0},
    };
    if (!arg.startsWith(QLatin1Char('-')))
        return -1;
    // Strips one dash or two, so "-style" and "--style" both become "style"; the comparison below
    // is exact and case-sensitive.
    const QString name = arg.mid(arg.startsWith(QLatin1String("--")) ? 2 : 1);
    for (const auto& o : kQtOptions) {
        if (name == QLatin1String(o.name))
            return o.values;
    }
    return -1;
}

}  // namespace

// This text is separate from parse(): an option added or renamed there has to be changed here by
// hand as well.
QString StartupOptions::usage()
{
    return QStringLiteral(
        "Usage: tessary [OPTION]... [IMAGE]\n"
        "Starts the Tessary tray program, or hands a request to the one already running.\n"
        "Without options, a running Tessary is asked for a region capture.\n"
        "\n"
        "  IMAGE                   open an image file (png, jpg, bmp, gif, webp, tif) in the editor\n"
        "  --edit PATH             open an image or video file\n"
        "  --minimized, --silent   start without showing the hub\n"
        "  --annotate              open (or close) the screen annotation\n"
        "  --settings [TAB]        open the settings, at tab number TAB\n"
        "  --hub [PAGE]            open the hub, at PAGE\n"
        "  --workflows             open the workflow page\n"
        "  --ai-chat               open a new AI chat\n"
        "  --run-workflow NAME     run a stored workflow by name or id\n"
        "  --ensure-running        start the tray program silently unless it runs\n"
        "  --quit                  ask the running Tessary to quit\n"
        "  --screenshot full [OUT] capture the whole screen into a PNG file and exit\n"
        "  --mcp, --mcp-server     serve MCP on standard input and output\n"
        "  -h, --help              show this help and exit\n");
}

// When an option is repeated, the later value replaces the earlier one, except for unknownOption,
// which keeps the first. "--edit" and a bare image name share imageToOpen, so the last of them
// wins.
StartupOptions StartupOptions::parse(const QStringList& args)
{
    StartupOptions o;
    // Options that take one folder or path argument, each into its field.
    const struct {
        // The name is matched in the loop below, and the pointer to member says which field of o
        // receives the argument after it. A further option of this kind needs only a field and a
        // row here.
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
        } else if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            o.help = true;
        } else if (a == QLatin1String("--screenshot")) {
            // Without its mode the option is known but does nothing.
            if (hasNext) {
                o.screenshotMode = args.at(++i);
                // The output path is optional. With "full out.png" both are taken; with "full"
                // alone screenshotOutput stays empty, and saveHeadlessShot then makes up a name in
                // the configured folder.
                if (i + 1 < args.size())
                    o.screenshotOutput = args.at(++i);
            }
        } else if (auto it = std::find_if(std::begin(valued), std::end(valued),
                                          [&](const auto& v) { return a == QLatin1String(v.name); });
                   it != std::end(valued)) {
            // The next argument is taken as it stands, even with a leading dash; as the last
            // argument the option leaves its field unchanged.
            if (hasNext)
                o.*(it->field) = args.at(++i);
        } else if (a == QLatin1String("--settings")) {
            o.settings = true;
            // Stands for "no tab named", and also clears the tab of an earlier "--settings".
            o.settingsTab = -1;
            if (hasNext) {
                bool ok = false;
                // The argument is only looked at here and consumed once it proves to be a number:
                // "--settings 3" takes the 3, while in "--settings --hub" the second word is left
                // for the next round.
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
            // A page name cannot start with a dash, so in "--hub --silent" the page stays empty
            // and "--silent" is still parsed.
            if (hasNext && !args.at(i + 1).startsWith(QLatin1Char('-')))
                o.hubPage = args.at(++i);
        } else if (a == QLatin1String("--ai-chat")) {
            o.aiChat = true;
        } else if (a == QLatin1String("--run-workflow")) {
            if (hasNext)
                o.runWorkflow = args.at(++i).trimmed();
            else
                qCWarning(txCore).noquote() << "--run-workflow 后面要跟操作流的名字或 id,已忽略";
        } else if (const int taken = qtOptionArity(a); taken >= 0) {
            // Qt reads its own options (a session manager restarts the
            // program with "-session ID"); they are no capture request.
            i += taken;
        } else if (a.startsWith(QLatin1Char('-'))) {
            // A bare second start means a capture: a mistyped option must not.
            if (o.unknownOption.isEmpty())
                o.unknownOption = a;
        } else {
            // What exists under an image's name but is no regular file (a
            // FIFO, a device) is taken too, so the start refuses it aloud.
            const QFileInfo info(a);
            // Folders, names that do not exist and files with other suffixes are dropped without a
            // message. The path is made absolute at once, unlike that of "--edit", which is kept
            // as typed.
            if (info.exists() && !info.isDir() &&
                mainopts::kImageSuffixes.contains(info.suffix().toLower()))
                o.imageToOpen = info.absoluteFilePath();
        }
    }
    return o;
}

// One request goes out per start, so the first match in this order wins: "--hub --ai-chat" sends
// the hub request only. "noop" comes first so that "--ensure-running" never sets off an action in
// the running instance, whatever else was given.
QString StartupOptions::singleInstanceMessage() const
{
    if (ensureRunning)
        return QStringLiteral("noop");
    // Without a tab number this sends "settings:-1".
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
