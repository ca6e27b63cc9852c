// Calls MCP tools through a stdio server the way an AI client does, with
// the official SDK's Client and StdioClientTransport, one session for a
// list of calls.
//   node toolcalls.mjs <server> <calls.json> <outdir> [server arguments...]
// calls.json: [{"name": ..., "arguments": {...}}, ...]. For each call one
// line "CALL <json>" with isError, the texts, the image files written to
// outdir (call-<i>-<j>.png) and the milliseconds the call took; "TOOLS
// <json>" first with the listed tool names. Exits 1 when the session fails.
import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import {
  StdioClientTransport,
  getDefaultEnvironment,
} from "@modelcontextprotocol/sdk/client/stdio.js";
import { readFileSync, writeFileSync } from "node:fs";

const [server, callsFile, outDir, ...serverArgs] = process.argv.slice(2);
const calls = JSON.parse(readFileSync(callsFile, "utf8"));

const env = getDefaultEnvironment();
for (const k of ["HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR",
                 "TESSARY_DEV"]) {
  if (process.env[k] !== undefined) env[k] = process.env[k];
}
const transport = new StdioClientTransport({ command: server, args: serverArgs, env, stderr: "inherit" });
const client = new Client({ name: "tessary-tool-calls", version: "1.0.0" });
try {
  await client.connect(transport);
  const listed = await client.listTools();
  console.log("TOOLS " + JSON.stringify(listed.tools.map((t) => t.name)));
  for (let i = 0; i < calls.length; ++i) {
    const started = performance.now();
    const r = await client.callTool({ name: calls[i].name, arguments: calls[i].arguments || {} });
    const ms = performance.now() - started;
    const texts = [];
    const images = [];
    (r.content || []).forEach((c, j) => {
      if (c.type === "text") texts.push(c.text);
      if (c.type === "image") {
        const file = `${outDir}/call-${i}-${j}.png`;
        writeFileSync(file, Buffer.from(c.data, "base64"));
        images.push({ file, mimeType: c.mimeType });
      }
    });
    console.log("CALL " + JSON.stringify({ name: calls[i].name, isError: !!r.isError, texts, images, ms }));
  }
  await client.close();
} catch (e) {
  console.log("FAIL " + String(e && e.stack ? e.stack : e));
  process.exit(1);
}
