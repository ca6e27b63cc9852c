/*
 * Hands the MCP layer two callbacks: one registers the workflow tools, the other passes each
 * handled call, with its arguments and outcome, on to the workflow recorder.
 */
#include "workflow/workflowhooks.h"

#include "mcp/mcptooldispatcher.h"
#include "mcp/mcptoolfamilies.h"
#include "workflow/mcptools_workflow.h"
#include "workflow/workflowrecorder.h"

namespace tessary {

void installWorkflowIntoDispatcher()
{
    mcptools::setWorkflowToolsRegistration(&mcptools::registerWorkflowTools);
    McpToolDispatcher::setCallObserver(
        [](const QString& tool, const QJsonObject& arguments, bool ok, const QString& acted) {
            WorkflowRecorder::instance().noteCall(tool, arguments, ok, acted);
        });
}

}  // namespace tessary
