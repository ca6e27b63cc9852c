#pragma once

// Puts the workflows into the MCP registry, which sits below them: the
// recorder hears of every handled call, and the workflow tools join the
// built-in set. Called once by the tray start-up and by the headless MCP mode,
// before the registry's first registerBuiltinTools.

namespace tessary {

void installWorkflowIntoDispatcher();

}  // namespace tessary
