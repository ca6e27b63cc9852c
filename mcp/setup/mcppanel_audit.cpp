// The MCP page's call audit card.
#include "mcp/setup/mcppanel.h"

namespace tessary {

namespace {
QString g_exportPathOverride;
}  // namespace

void McpPanel::setExportPathOverride(const QString& path) { g_exportPathOverride = path; }

ui::Card* McpPanel::buildAuditCard() { return nullptr; }

void McpPanel::refreshAudit() {}

void McpPanel::exportAuditCsv() {}

}  // namespace tessary
