// The floor: a minimal stdio server on the SDK's own server classes with one
// no-op tool of the benchmarked name (BENCH_TOOL, default
// get_presence_state), in-process and without a bridge.
import { McpServer } from "@modelcontextprotocol/sdk/server/mcp.js";
import { StdioServerTransport } from "@modelcontextprotocol/sdk/server/stdio.js";

const server = new McpServer({ name: "floor", version: "1.0.0" });
server.tool(process.env.BENCH_TOOL || "get_presence_state", "no-op", async () => ({
  content: [{ type: "text", text: "ok" }],
}));
await server.connect(new StdioServerTransport());
