// Stand-ins until the remaining MCP tool families exist (history, capture,
// window and element tools live in mcp/tools): each registration adds no
// tool.
// Each goes with the issue that builds its family.
#include "mcp/mcptoolfamilies.h"

#include "core/logging.h"

namespace tessary::mcptools {

namespace {

void notBuiltYet(const char* family)
{
    qCDebug(txCore) << "placeholder ·" << family << "MCP tools · none registered yet";
}

}  // namespace

void registerBackgroundTools(McpToolDispatcher&) { notBuiltYet("background-desktop"); }
void registerMiscTools(McpToolDispatcher&) { notBuiltYet("clipboard, key and launch"); }
void registerRecordingTools(McpToolDispatcher&) { notBuiltYet("recording"); }

}  // namespace tessary::mcptools
