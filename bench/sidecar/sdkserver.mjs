// A minimal MCP stdio server on the official SDK's own classes, as the peer
// the sidecar's start-up is measured against. SDK_DIR names the folder whose
// node_modules holds the SDK.
import { pathToFileURL } from "node:url";

const base = process.env.SDK_DIR + "/node_modules/@modelcontextprotocol/sdk/dist/esm/server/";
const { McpServer } = await import(pathToFileURL(base + "mcp.js"));
const { StdioServerTransport } = await import(pathToFileURL(base + "stdio.js"));

const server = new McpServer({ name: "bench-peer", version: "1.0.0" });
server.tool("noop", "Does nothing", async () => ({ content: [{ type: "text", text: "ok" }] }));
await server.connect(new StdioServerTransport());
