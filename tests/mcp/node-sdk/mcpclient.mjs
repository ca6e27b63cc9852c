// The official MCP client against `tessary --mcp`: one run per scenario,
// printing what it saw as one JSON object; the Qt test judges it.
//   node mcpclient.mjs <scenario> <tessary> [out-folder]
// Scenarios: "full" (every method the server answers, one tool call),
// "stripped" (the transport's default environment: no DISPLAY, no
// XDG_RUNTIME_DIR), "resources-off" (reads under the screenshot switch),
// "bench" (N tool calls, their times).
import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StdioClientTransport, getDefaultEnvironment } from "@modelcontextprotocol/sdk/client/stdio.js";
import { LATEST_PROTOCOL_VERSION } from "@modelcontextprotocol/sdk/types.js";
import { writeFileSync } from "node:fs";

const [scenario, exe, outDir] = process.argv.slice(2);
const env = scenario === "stripped" ? getDefaultEnvironment() : { ...process.env };
const transport = new StdioClientTransport({ command: exe, args: ["--mcp"], env, stderr: "pipe" });
let stderr = "";
transport.stderr?.on("data", (d) => { stderr += d.toString(); });
const out = { scenario, asked: LATEST_PROTOCOL_VERSION };

// Keep the raw initialize answer: the SDK does not hand the echoed version out.
let handler;
Object.defineProperty(transport, "onmessage", {
  configurable: true,
  get() { return handler; },
  set(fn) {
    handler = fn && ((m) => {
      if (m && m.result && m.result.protocolVersion && out.echoed === undefined) out.echoed = m.result.protocolVersion;
      fn(m);
    });
  },
});

async function errorOf(promise) {
  try { await promise; return null; } catch (e) { return { code: e.code, message: e.message }; }
}

const client = new Client({ name: "tessary-check", version: "1.0.0" });
try {
  await client.connect(transport);
  out.serverInfo = client.getServerVersion();
  out.instructionsHead = (client.getInstructions() || "").slice(0, 40);
  out.ping = await client.ping();
  if (scenario === "bench") {
    const n = Number(process.env.BENCH_N || 200);
    out.times = [];
    for (let i = 0; i < n; i++) {
      const t = process.hrtime.bigint();
      const r = await client.callTool({ name: "get_presence_state", arguments: {} });
      out.times.push(Number(process.hrtime.bigint() - t) / 1e6);
      if (r.isError) { out.error = r.content?.[0]?.text; break; }
    }
  } else if (scenario === "resources-off") {
    const list = await client.listResources();
    out.resourceCount = list.resources.length;
    out.readError = await errorOf(client.readResource({ uri: list.resources[0]?.uri ?? "tessary://shot/1" }));
  } else {
    const prompts = await client.listPrompts();
    out.prompts = prompts.prompts.map((p) => p.name);
    const got = await client.getPrompt({ name: "archive-recent", arguments: { count: "50" } });
    out.archiveText = got.messages[0].content.text;
    out.unknownPrompt = await errorOf(client.getPrompt({ name: "Archive-Recent", arguments: {} }));
    const tools = await client.listTools();
    out.tools = tools.tools.map((t) => t.name);
    if (scenario === "full") {
      const resources = await client.listResources();
      out.resources = resources.resources;
      if (resources.resources.length > 0 && outDir) {
        const read = await client.readResource({ uri: resources.resources[0].uri });
        out.readUri = read.contents[0].uri;
        out.readMime = read.contents[0].mimeType;
        writeFileSync(`${outDir}/resource.png`, Buffer.from(read.contents[0].blob, "base64"));
      }
      out.badRead = await errorOf(client.readResource({ uri: "tessary://shot/abc" }));
      const t = Date.now();
      const call = await client.callTool({ name: "get_presence_state", arguments: {} });
      out.callMs = Date.now() - t;
      out.call = call;
    }
  }
} catch (e) {
  out.failure = String(e && e.stack || e);
}
await client.close().catch(() => {});
out.stderrTail = stderr.slice(-2000);
process.stdout.write(JSON.stringify(out) + "\n");
process.exit(out.failure ? 1 : 0);
