#pragma once

// Which AI clients we integrate with, where they keep their configuration,
// what our MCP server entry looks like, and the operations that write, check
// and remove that entry. Qt Core only: tessary-mcp links this too.

#include <QJsonObject>
#include <QList>
#include <QString>

namespace tessary::mcpsetup {

enum class ClientFormat {
    JsonMcpServers = 0,  // top-level "mcpServers"
    JsonZed = 1,         // top-level "context_servers"
    JsonOpenCode = 2,    // top-level "mcp"
    TomlCodex = 3,       // one table [mcp_servers.<entry>]
};

struct McpClient {
    QString key;
    QString displayName;
    QString configPath;  // absolute, native separators
    ClientFormat format = ClientFormat::JsonMcpServers;
    bool hasCli = false;
    QString cliCommand;  // empty when hasCli is false
};

struct InstallResult {
    bool ok = false;
    QString path;        // as passed in
    QString backupPath;  // empty when no backup was made
    bool replaced = false;
    int staleRemoved = 0;
    QString error;       // for the user; empty when ok
};

enum class IntegrationStatus {
    NotInstalled = 0,
    Installed = 1,
    PointsElsewhere = 2,
    Unreadable = 3,
};

struct IntegrationCheck {
    IntegrationStatus status = IntegrationStatus::NotInstalled;
    QString command;  // the entry's program exactly as written; empty without an entry
};

struct ClaudeCodeTarget {
    QString label;
    QString path;  // native separators
    bool preselected = false;
};

// TESSARY_DEV set and not empty.
bool isDevWorld();
// isDevWorld(), or the program runs from a build folder.
bool isDevBuild();
QString currentExePath();
// tessary-mcp beside the program.
QString sidecarExePath();
// "tessary-dev" for a developer build, else "tessary".
QString serverEntryName();

QString claudeCodeConfigPath();
QString claudeDesktopConfigPath();
QString codexConfigPath();
QString cursorConfigPath();
QString clineConfigPath();
QString zedConfigPath();
QString openCodeConfigPath();

// "claude mcp add <entry> -- '<sidecar>'", the path quoted for a POSIX shell.
QString claudeCodeCliCommand();

// The seven clients in display order, computed afresh on every call.
QList<McpClient> knownClients();

QJsonObject buildMcpServerEntry();
QString buildMcpServerSnippet(ClientFormat format);
QString buildMcpServerJsonSnippet();

InstallResult installToFile(const QString& path, ClientFormat format);
InstallResult removeFromFile(const QString& path, ClientFormat format);
IntegrationCheck checkIntegration(const QString& path, ClientFormat format);

// The production or developer default Claude Code file, then one file per
// numbered instance folder of the same world.
QList<ClaudeCodeTarget> discoverClaudeCodeTargets();

namespace detail {
// Tests stand the program somewhere else (a build folder, a folder with a
// space) without copying executables around. Empty restores the real path.
void setProgramPathOverride(const QString& path);
}  // namespace detail

}  // namespace tessary::mcpsetup
