#pragma once

// The connection self-test: start tessary-mcp where the client entries point,
// make the first two requests an MCP client makes and report what came back.
// Blocks its thread for the whole exchange; never touches the GUI.

#include <QString>

namespace tessary::mcpsetup {

struct ProbeResult {
    bool ok = false;          // both replies arrived in time, each with a result
    int toolCount = 0;        // size of the tools/list reply's "tools"
    qint64 elapsedMs = 0;     // start of the call until the reading ended; 0 when nothing started
    QString protocolVersion;  // initialize reply
    QString serverName;
    QString serverBuild;
    QString error;            // user text when !ok
};

// `timeoutMs` limits the whole exchange, counted from the call. Ending the
// child afterwards takes at most 3000 ms more.
ProbeResult probeMcpServer(int timeoutMs);

}  // namespace tessary::mcpsetup
