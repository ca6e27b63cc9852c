// The history and capture tools by the road an AI client takes: the official
// SDK's client → tessary-mcp → the bridge → the running tray program.
//   - tools/call list_recent_shots over a history of 1,000 shots, against a
//     "noop" tool of a minimal server on the SDK's own classes (the floor of
//     any stdio MCP call), alternately;
//   - screenshot_fullscreen against `import -window root png:-`, alternately.
// Prints medians and the ratios. Not run by CI; run inside the private
// desktop, with a throw-away data folder:
//   tests/sidecar/node/install.sh /tmp/sdk      (once: the pinned SDK)
//   tests/support/session.sh node bench/mcptools/bench_mcptools.mjs \
//     --tessary <build>/bin/tessary --sidecar <build>/bin/tessary-mcp \
//     --sdk-dir /tmp/sdk [--runs 200] [--shots 30]
import { spawn, spawnSync } from "node:child_process";
import { existsSync, mkdtempSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";

const args = Object.fromEntries(
  process.argv.slice(2).reduce((a, v, i, all) => (v.startsWith("--") ? [...a, [v.slice(2), all[i + 1]]] : a), []));
const runs = Number(args.runs || 200);
const shotRuns = Number(args.shots || 30);
const here = dirname(fileURLToPath(import.meta.url));
const sdk = args["sdk-dir"] + "/node_modules/@modelcontextprotocol/sdk/dist/esm/";
const { Client } = await import(pathToFileURL(sdk + "client/index.js"));
const { StdioClientTransport } = await import(pathToFileURL(sdk + "client/stdio.js"));

const home = mkdtempSync(join(tmpdir(), "bench-mcptools-"));
const env = { PATH: process.env.PATH, DISPLAY: process.env.DISPLAY, HOME: home, XDG_DATA_HOME: home + "/data",
              XDG_CONFIG_HOME: home + "/config", XDG_CACHE_HOME: home + "/cache",
              XDG_RUNTIME_DIR: process.env.XDG_RUNTIME_DIR, DBUS_SESSION_BUS_ADDRESS: process.env.DBUS_SESSION_BUS_ADDRESS,
              TESSARY_DEV: "1", SDK_DIR: args["sdk-dir"] };
const dataDir = home + "/data/Morvane/Tessary-Dev";

const median = (xs) => { const s = [...xs].sort((a, b) => a - b); const m = s.length >> 1; return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2; };
const ms = (t0) => Number(process.hrtime.bigint() - t0) / 1e6;
const sleep = (t) => new Promise((r) => setTimeout(r, t));

async function connect(command, argv) {
  const client = new Client({ name: "bench-mcptools", version: "1.0.0" });
  await client.connect(new StdioClientTransport({ command, args: argv, env, stderr: "ignore" }));
  return client;
}

const tessary = spawn(args.tessary, ["--minimized"], { env, stdio: "ignore" });
for (let i = 0; i < 600 && !existsSync(dataDir + "/mcp-tools.json"); ++i) await sleep(100);
if (!existsSync(dataDir + "/mcp-tools.json")) throw new Error("tessary did not start its bridge");

const ours = await connect(args.sidecar, []);
const floor = await connect(process.execPath, [join(here, "../sidecar/sdkserver.mjs")]);

// A history of 1,000 shots: one real shot, copied row by row.
const first = await ours.callTool({ name: "screenshot_region", arguments: { x: 0, y: 0, w: 64, h: 64 } });
if (first.isError) throw new Error(JSON.stringify(first));
const columns = "filename, path, width, height, size_bytes, format, sha256, ocr_text, created_at, pinned, category";
const filled = spawnSync("sqlite3", [dataDir + "/history.db",
  "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 999) " +
  `INSERT INTO shots(${columns}) SELECT ${columns.replace("filename", "'copy' || i || '-' || filename")} FROM shots, n;`]);
if (filled.status !== 0) throw new Error(String(filled.stderr));
const count = await ours.callTool({ name: "count_shots", arguments: {} });
console.log(count.content[0].text);

const list = [];
const noop = [];
for (let i = 0; i < runs; ++i) {
  let t0 = process.hrtime.bigint();
  const r = await ours.callTool({ name: "list_recent_shots", arguments: {} });
  list.push(ms(t0));
  if (r.isError || !r.content[0].text.startsWith("10 recent shots:")) throw new Error(JSON.stringify(r));
  t0 = process.hrtime.bigint();
  await floor.callTool({ name: "noop", arguments: {} });
  noop.push(ms(t0));
}
console.log(`list_recent_shots via tessary-mcp + bridge: median ${median(list).toFixed(2)} ms over ${runs}`);
console.log(`noop on the SDK's minimal server:          median ${median(noop).toFixed(2)} ms over ${runs}`);
console.log(`ratio: ${(median(list) / median(noop)).toFixed(2)}x`);

const shot = [];
const imp = [];
for (let i = 0; i < shotRuns; ++i) {
  let t0 = process.hrtime.bigint();
  const r = await ours.callTool({ name: "screenshot_fullscreen", arguments: {} });
  shot.push(ms(t0));
  if (r.isError) throw new Error(JSON.stringify(r));
  t0 = process.hrtime.bigint();
  const p = spawnSync("import", ["-window", "root", "png:-"], { env, maxBuffer: 64 << 20 });
  imp.push(ms(t0));
  if (p.status !== 0) throw new Error("import failed");
}
console.log(`screenshot_fullscreen via tessary-mcp + bridge: median ${median(shot).toFixed(1)} ms over ${shotRuns}`);
console.log(`import -window root png:-:                    median ${median(imp).toFixed(1)} ms over ${shotRuns}`);
console.log(`ratio: ${(median(shot) / median(imp)).toFixed(2)}x`);

await ours.close();
await floor.close();
spawnSync(args.tessary, ["--quit"], { env });
await new Promise((r) => (tessary.exitCode !== null ? r() : tessary.on("exit", r)));
