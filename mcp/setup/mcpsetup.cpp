// The client table, the program facts our entry rests on, the entry in each
// format and the Claude Code targets.

#include "mcp/setup/mcpsetup.h"
#include "mcp/setup/mcpsetup_p.h"

#include "core/identity.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMutex>
#include <QObject>
#include <QRegularExpression>

#include <algorithm>

namespace tessary::mcpsetup {

namespace {

// Guards the override below, which one thread may set while another works out a path.
QMutex g_programPathMutex;
QString g_programPathOverride;

// Every path, the entry name and the developer test start here, so one override moves them all
// together. The lock covers only the override; the lookups below run without it.
QString programPath()
{
    {
        QMutexLocker lock(&g_programPathMutex);
        if (!g_programPathOverride.isEmpty())
            return g_programPathOverride;
    }
    // applicationFilePath() needs an application object; a process without one asks `identity`
    // instead.
    if (QCoreApplication::instance())
        return QCoreApplication::applicationFilePath();
    return identity::executablePath();
}

// `relative` must begin with a slash, because it is appended to the home path as it is.
QString homeJoin(const QString& relative)
{
    return QDir::toNativeSeparators(QDir::homePath() + relative);
}

}  // namespace

void detail::setProgramPathOverride(const QString& path)
{
    QMutexLocker lock(&g_programPathMutex);
    g_programPathOverride = path;
}

bool isDevWorld()
{
    // Only emptiness is tested, so TESSARY_DEV=0 counts as set too.
    return !qgetenv("TESSARY_DEV").isEmpty();
}

bool isDevBuild()
{
    return isDevWorld() || identity::looksLikeDevBuildPath(programPath());
}

QString currentExePath()
{
    return QDir::toNativeSeparators(programPath());
}

QString sidecarExePath()
{
    // The folder is taken from the path as given, without resolving links: /opt/t/tessary leads to
    // /opt/t/tessary-mcp.
    const QString folder = QFileInfo(programPath()).absolutePath();
    return QDir::toNativeSeparators(folder + QStringLiteral("/tessary-mcp"));
}

QString sidecarPathForEntry()
{
    // Native separators to forward slashes. On Linux a backslash is an
    // ordinary file-name character, so it is kept: turning it into a slash
    // would name another file.
    return QDir::fromNativeSeparators(sidecarExePath());
}

bool entryCarriesDevEnv()
{
    return isDevBuild();
}

QString serverEntryName()
{
    // A separate name lets a developer entry and a production entry stand side by side in one
    // client file, neither replacing the other.
    return isDevBuild() ? QStringLiteral("tessary-dev") : QStringLiteral("tessary");
}

QString claudeCodeConfigPath()
{
    return homeJoin(isDevBuild() ? QStringLiteral("/.claude-dev/.claude.json")
                                 : QStringLiteral("/.claude.json"));
}

QString claudeDesktopConfigPath() { return homeJoin(QStringLiteral("/.config/Claude/claude_desktop_config.json")); }
QString codexConfigPath() { return homeJoin(QStringLiteral("/.codex/config.toml")); }
QString cursorConfigPath() { return homeJoin(QStringLiteral("/.cursor/mcp.json")); }
QString clineConfigPath() { return homeJoin(QStringLiteral("/.cline/mcp.json")); }
QString zedConfigPath() { return homeJoin(QStringLiteral("/.config/zed/settings.json")); }
QString openCodeConfigPath() { return homeJoin(QStringLiteral("/.config/opencode/opencode.json")); }

QString claudeCodeCliCommand()
{
    // The user pastes this into a shell: single quotes keep every character
    // of the path literal, and a quote inside it is closed, escaped, reopened.
    QString quoted = sidecarPathForEntry();
    // For example /a/it's becomes '/a/it'\''s' once the outer quotes are added. The replacement
    // has to come first, or it would also hit those outer quotes.
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    quoted = QLatin1Char('\'') + quoted + QLatin1Char('\'');
    // The two-argument arg() fills both places in one pass, so a %1 inside the path is not taken
    // for a placeholder.
    return QStringLiteral("claude mcp add %1 -- %2").arg(serverEntryName(), quoted);
}

QList<McpClient> knownClients()
{
    struct Row {
        const char* key;
        const char* displayName;
        // A function rather than a string: the table is built once, while the paths depend on the
        // home folder and the developer state at the time of the call.
        QString (*path)();
        ClientFormat format;
        bool hasCli;
    };
    static const Row kClients[] = {
        {"claude-code", "Claude Code", &claudeCodeConfigPath, ClientFormat::JsonMcpServers, true},
        {"claude-desktop", "Claude Desktop", &claudeDesktopConfigPath, ClientFormat::JsonMcpServers, false},
        {"codex", "Codex", &codexConfigPath, ClientFormat::TomlCodex, false},
        {"cursor", "Cursor", &cursorConfigPath, ClientFormat::JsonMcpServers, false},
        {"cline", "Cline", &clineConfigPath, ClientFormat::JsonMcpServers, false},
        {"zed", "Zed Editor", &zedConfigPath, ClientFormat::JsonZed, false},
        {"opencode", "OpenCode", &openCodeConfigPath, ClientFormat::JsonOpenCode, false},
    };
    QList<McpClient> clients;
    for (const Row& row : kClients) {
        McpClient c;
        c.key = QLatin1String(row.key);
        c.displayName = QLatin1String(row.displayName);
        c.configPath = row.path();
        c.format = row.format;
        c.hasCli = row.hasCli;
        if (row.hasCli)
            c.cliCommand = claudeCodeCliCommand();
        clients.append(c);
    }
    return clients;
}

QString jsonTopKey(ClientFormat format)
{
    switch (format) {
    case ClientFormat::JsonZed:
        return QStringLiteral("context_servers");
    case ClientFormat::JsonOpenCode:
        return QStringLiteral("mcp");
    // TomlCodex lands here as well, but has no JSON key; buildMcpServerSnippet() branches off
    // before asking for one.
    default:
        return QStringLiteral("mcpServers");
    }
}

bool writesComments(ClientFormat format)
{
    // Zed's settings file is JSON with comments, its header written by Zed.
    return format == ClientFormat::JsonZed;
}

QJsonObject buildMcpServerEntry()
{
    QJsonObject entry{{QStringLiteral("command"), sidecarPathForEntry()},
                      {QStringLiteral("args"), QJsonArray()}};
    // The client starts the sidecar, not this program, so the variable has to travel in the entry
    // to reach it.
    if (entryCarriesDevEnv())
        entry.insert(QStringLiteral("env"), QJsonObject{{QStringLiteral("TESSARY_DEV"), QStringLiteral("1")}});
    return entry;
}

// Each shape here has its counterpart in extractCommand(), which must find the program again;
// change the two together. Zed nests path and args under "command", OpenCode uses an array whose
// first element is the program, the rest take a plain string.
QJsonObject buildJsonEntry(ClientFormat format)
{
    const QString p = sidecarPathForEntry();
    switch (format) {
    case ClientFormat::JsonZed:
        return QJsonObject{{QStringLiteral("command"),
                            QJsonObject{{QStringLiteral("path"), p}, {QStringLiteral("args"), QJsonArray()}}}};
    case ClientFormat::JsonOpenCode:
        return QJsonObject{{QStringLiteral("type"), QStringLiteral("local")},
                           {QStringLiteral("command"), QJsonArray{p}},
                           {QStringLiteral("enabled"), true}};
    default:
        return buildMcpServerEntry();
    }
}

// Never fails: a missing key, a value of another type or an empty array gives an empty string,
// since Qt's conversions return empty values on a mismatch.
QString extractCommand(ClientFormat format, const QJsonValue& entry)
{
    const QJsonValue command = entry.toObject().value(QStringLiteral("command"));
    switch (format) {
    case ClientFormat::JsonZed:
        return command.toObject().value(QStringLiteral("path")).toString();
    case ClientFormat::JsonOpenCode: {
        const QJsonArray parts = command.toArray();
        return parts.isEmpty() ? QString() : parts.first().toString();
    }
    default:
        return command.toString();
    }
}

namespace {
QString tomlBasicEscape(QString s)
{
    // Backslashes go first. In the other order the backslash added before a quote would itself be
    // doubled, and the quote would end the string early.
    s.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    s.replace(QLatin1Char('"'), QStringLiteral("\\\""));
    return s;
}
}  // namespace

// Names made of letters, digits, underscore and hyphen stay bare, so tessary-dev is written
// unquoted; a name such as a.b is quoted, because a bare dot would split it into two nested
// tables.
QString tomlEntryKey(const QString& name)
{
    static const QRegularExpression sBare(QStringLiteral("^[A-Za-z0-9_-]+$"));
    if (sBare.match(name).hasMatch())
        return name;
    return QLatin1Char('"') + tomlBasicEscape(name) + QLatin1Char('"');
}

// The lines carry no line ends; the caller joins them and adds the last one.
QStringList codexOurSectionLines()
{
    QStringList lines;
    lines << QStringLiteral("[mcp_servers.%1]").arg(tomlEntryKey(serverEntryName()))
          << QStringLiteral("command = \"%1\"").arg(tomlBasicEscape(sidecarPathForEntry()))
          << QStringLiteral("args = []");
    if (entryCarriesDevEnv())
        lines << QStringLiteral("env = { TESSARY_DEV = \"1\" }");
    return lines;
}

QString buildMcpServerSnippet(ClientFormat format)
{
    if (format == ClientFormat::TomlCodex)
        return codexOurSectionLines().join(QLatin1Char('\n')) + QLatin1Char('\n');
    // Nested as in the client's file, for example {"mcpServers": {"tessary": {"command": ...,
    // "args": []}}}.
    const QJsonObject doc{{jsonTopKey(format), QJsonObject{{serverEntryName(), buildJsonEntry(format)}}}};
    return QString::fromUtf8(QJsonDocument(doc).toJson(QJsonDocument::Indented));
}

QString buildMcpServerJsonSnippet()
{
    return buildMcpServerSnippet(ClientFormat::JsonMcpServers);
}

// The default target always comes first and is the only preselected one, whether or not its file
// exists. Instance folders follow by number, and their files are not checked for existence either.
QList<ClaudeCodeTarget> discoverClaudeCodeTargets()
{
    const bool dev = isDevBuild();
    QList<ClaudeCodeTarget> targets;
    ClaudeCodeTarget def;
    def.label = dev ? QObject::tr("开发环境（默认）") : QObject::tr("本地生产环境（全局）");
    def.path = homeJoin(dev ? QStringLiteral("/.claude-dev/.claude.json") : QStringLiteral("/.claude.json"));
    def.preselected = true;
    targets.append(def);

    // The anchors keep the two worlds apart: the folder filter below lets .claude-dev-instance-3
    // through, but only the developer pattern matches it.
    static const QRegularExpression sProd(QStringLiteral("^\\.claude-instance-(\\d+)$"));
    static const QRegularExpression sDev(QStringLiteral("^\\.claude-dev-instance-(\\d+)$"));
    const QRegularExpression& pattern = dev ? sDev : sProd;

    const QDir home = QDir::home();
    // The names start with a dot, so without QDir::Hidden the listing would leave them out.
    const QStringList names = home.entryList({QStringLiteral(".claude-*")},
                                             QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    struct Numbered {
        int n;
        ClaudeCodeTarget target;
    };
    QList<Numbered> instances;
    for (const QString& name : names) {
        const QRegularExpressionMatch m = pattern.match(name);
        if (!m.hasMatch())
            continue;
        bool ok = false;
        int n = m.captured(1).toInt(&ok, 10);
        // Only digits get this far, so the conversion fails just when the number exceeds an int;
        // such a folder is kept, labelled and sorted as 0.
        if (!ok)
            n = 0;
        ClaudeCodeTarget t;
        t.path = QDir::toNativeSeparators(home.absolutePath() + QLatin1Char('/') + name + QStringLiteral("/.claude.json"));
        t.label = (dev ? QObject::tr("开发实例 %1") : QObject::tr("实例 %1")).arg(n);
        instances.append({n, t});
    }
    // The listing is in name order, which puts instance 10 before instance 2; sorting by number
    // corrects that. Being stable, it leaves equal numbers, such as 01 and 1, in name order.
    std::stable_sort(instances.begin(), instances.end(),
                     [](const Numbered& a, const Numbered& b) { return a.n < b.n; });
    for (const Numbered& i : instances)
        targets.append(i.target);
    return targets;
}

}  // namespace tessary::mcpsetup
