#pragma once

// The four MCP workflow tools (list, run, record start and stop): thin fronts
// over the store, the recorder and the player. They live with the workflows,
// above the registry, so start-up installs their registration into it (see
// workflowhooks.h) before the registry's first registerBuiltinTools.

namespace tessary {

class McpToolDispatcher;

namespace mcptools {

void registerWorkflowTools(McpToolDispatcher& dispatcher);

}  // namespace mcptools

}  // namespace tessary
