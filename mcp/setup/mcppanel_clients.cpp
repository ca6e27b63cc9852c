// The MCP page's AI client cards and their install dialog.
#include "mcp/setup/mcppanel.h"

namespace tessary {

QWidget* McpPanel::buildClientSection() { return nullptr; }

ui::Card* McpPanel::makeClientCard(const mcpsetup::McpClient&) { return nullptr; }

void McpPanel::installWithDialog(const QString&, const QList<mcpsetup::ClaudeCodeTarget>&, mcpsetup::ClientFormat,
                                 const std::function<void()>&)
{
}

void McpPanel::updateAllStale() {}

}  // namespace tessary
