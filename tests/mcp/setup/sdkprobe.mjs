// What the official MCP SDK client sees of a stdio server that it asks for
// protocol version 2024-11-05 (the version our self-test asks for): the
// initialize reply's version and server info, and the tool list.
//   SDK_DIR=<folder holding node_modules> node sdkprobe.mjs <server>
// Prints one JSON line.
import { pathToFileURL } from "node:url";

const sdk = (file) =>
  import(pathToFileURL(`${process.env.SDK_DIR}/node_modules/@modelcontextprotocol/sdk/dist/esm/${file}`).href);
const { Client } = await sdk("client/index.js");
const { StdioClientTransport, getDefaultEnvironment } = await sdk("client/stdio.js");

const env = getDefaultEnvironment();
for (const k of ["HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR", "TESSARY_DEV"]) {
  if (process.env[k] !== undefined) env[k] = process.env[k];
}
const inner = new StdioClientTransport({ command: process.argv[2], args: [], env, stderr: "ignore" });
let initResult = null;
// The SDK always asks for its newest version; the request is rewritten on
// its way out so both clients ask the same, and the raw reply is kept for
// the server info members the SDK's schema would drop.
const transport = {
  start: () => inner.start(),
  close: () => inner.close(),
  send: (message, options) => {
    if (message.method === "initialize")
      message = { ...message, params: { ...message.params, protocolVersion: "2024-11-05" } };
    return inner.send(message, options);
  },
  set onmessage(handler) {
    inner.onmessage = (message) => {
      if (initResult === null && message.result && message.result.protocolVersion) initResult = message.result;
      handler(message);
    };
  },
  set onclose(handler) { inner.onclose = handler; },
  set onerror(handler) { inner.onerror = handler; },
};
const client = new Client({ name: "tessary-probe-peer", version: "1.0" }, { capabilities: {} });
await client.connect(transport);
const tools = await client.listTools();
console.log(JSON.stringify({
  protocolVersion: initResult.protocolVersion,
  name: client.getServerVersion().name,
  build: initResult.serverInfo.build,
  toolCount: tools.tools.length,
}));
await client.close();
