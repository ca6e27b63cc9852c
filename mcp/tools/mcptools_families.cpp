/*
 * Builds the ordered list of tool registration functions from their addresses, except that
 * workflowToolsSlot() is called on the spot for its entry, and installs it in McpToolDispatcher.
 */
#include "mcp/tools/mcptools_families.h"

#include "mcp/mcptoolfamilies.h"

namespace tessary::mcptools {

QList<McpToolDispatcher::ToolFamily> builtinToolFamilies()
{
    return {&registerHistoryTools, &registerBackgroundTools, &registerCaptureTools,
            &registerWindowTools,  &registerMiscTools,       &registerElementTools,
            workflowToolsSlot(),   &registerRecordingTools};
}

void installBuiltinToolFamilies()
{
    McpToolDispatcher::setToolFamilies(builtinToolFamilies());
}

}  // namespace tessary::mcptools
