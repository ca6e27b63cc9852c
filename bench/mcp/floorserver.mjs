// The floor: a minimal stdio server on the SDK's own server classes with one
// tool answering like get_presence_state, in-process and without a bridge.
import { McpServer } from "@modelcontextprotocol/sdk/server/mcp.js";
import { StdioServerTransport } from "@modelcontextprotocol/sdk/server/stdio.js";

const server = new McpServer({ name: "floor", version: "1.0.0" });
server.tool("get_presence_state", "presence", async () => ({
  content: [{ type: "text", text: "CLEAR — no recent user input; automation may proceed." }],
}));
await server.connect(new StdioServerTransport());
