#pragma once

// What tessary-mcp hands the shared MCP session: the catalogue for
// tools/list, tool calls and resource requests forwarded over the bridge,
// and its line in the log for each "initialize".

#include "mcp/mcprpcsession.h"

namespace tessary::sidecar {

mcprpc::RpcSession::Hooks sessionHooks();

}  // namespace tessary::sidecar
