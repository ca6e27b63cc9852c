// Stand-ins until the MCP tool families exist: each registration adds no
// tool, and the last-shot record stays invalid because nothing captures a
// window yet. Each goes with the issue that builds its family.
#include "mcp/mcptoolfamilies.h"

#include "core/logging.h"

namespace tessary::mcptools {

namespace {

void notBuiltYet(const char* family)
{
    qCDebug(txCore) << "placeholder ·" << family << "MCP tools · none registered yet";
}

}  // namespace

void registerHistoryTools(McpToolDispatcher&) { notBuiltYet("history"); }
void registerBackgroundTools(McpToolDispatcher&) { notBuiltYet("background-desktop"); }
void registerCaptureTools(McpToolDispatcher&) { notBuiltYet("capture"); }
void registerWindowTools(McpToolDispatcher&) { notBuiltYet("window"); }
void registerMiscTools(McpToolDispatcher&) { notBuiltYet("clipboard, key and launch"); }
void registerElementTools(McpToolDispatcher&) { notBuiltYet("UI-element"); }
void registerWorkflowTools(McpToolDispatcher&) { notBuiltYet("workflow"); }
void registerRecordingTools(McpToolDispatcher&) { notBuiltYet("recording"); }

LastShot& lastShotSlot()
{
    static LastShot slot;
    return slot;
}

}  // namespace tessary::mcptools
