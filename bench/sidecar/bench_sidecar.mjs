// Spawn → initialize reply for tessary-mcp and for a minimal SDK server, run
// alternately so both see the same machine; the resident memory of each
// right after its reply; a C++ echo as the process-start floor; and the time
// from a tools/call to the sidecar's "[need_gui]" when no tessary runs.
// Prints medians over the runs and the ratios against the SDK server.
import { spawn } from "node:child_process";
import { readFileSync, mkdtempSync } from "node:fs";
import { tmpdir } from "node:os";
import { fileURLToPath } from "node:url";
import { dirname, join } from "node:path";

const args = Object.fromEntries(
  process.argv.slice(2).reduce((a, v, i, all) => (v.startsWith("--") ? [...a, [v.slice(2), all[i + 1]]] : a), []));
const runs = Number(args.runs || 100);
const here = dirname(fileURLToPath(import.meta.url));

// A throw-away home, so no real catalogue, log or bridge is touched.
const home = mkdtempSync(join(tmpdir(), "bench-sidecar-"));
const runtime = mkdtempSync(join(tmpdir(), "bench-sidecar-run-"));
const env = { PATH: process.env.PATH, HOME: home, XDG_DATA_HOME: home + "/data", XDG_RUNTIME_DIR: runtime,
              SDK_DIR: args["sdk-dir"] };

const initialize = JSON.stringify({ jsonrpc: "2.0", id: 1, method: "initialize",
  params: { protocolVersion: "2025-06-18", capabilities: {}, clientInfo: { name: "bench", version: "1" } } }) + "\n";
const call = JSON.stringify({ jsonrpc: "2.0", id: 2, method: "tools/call",
  params: { name: "list_recent_shots", arguments: {} } }) + "\n";

function rssKb(pid) {
  const m = /VmRSS:\s+(\d+) kB/.exec(readFileSync(`/proc/${pid}/status`, "utf8"));
  return m ? Number(m[1]) : NaN;
}

function once(command, argv, withCall) {
  return new Promise((resolve, reject) => {
    const t0 = process.hrtime.bigint();
    const child = spawn(command, argv, { env, stdio: ["pipe", "pipe", "ignore"] });
    let buffer = "";
    let initMs, rss, t1, callMs;
    child.stdout.on("data", (d) => {
      buffer += d;
      let nl;
      while ((nl = buffer.indexOf("\n")) >= 0) {
        const line = buffer.slice(0, nl);
        buffer = buffer.slice(nl + 1);
        const msg = JSON.parse(line);
        if (msg.id === 1) {
          initMs = Number(process.hrtime.bigint() - t0) / 1e6;
          rss = rssKb(child.pid);
          if (withCall) {
            t1 = process.hrtime.bigint();
            child.stdin.write(call);
          } else {
            child.stdin.end();
          }
        } else if (msg.id === 2) {
          callMs = Number(process.hrtime.bigint() - t1) / 1e6;
          if (!JSON.stringify(msg).includes("[need_gui]")) reject(new Error("no [need_gui]: " + line));
          child.stdin.end();
        }
      }
    });
    child.on("exit", () => resolve({ initMs, rss, callMs }));
    child.on("error", reject);
    child.stdin.write(initialize);
  });
}

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};

const sidecar = [], sdk = [], echo = [];
for (let i = 0; i < runs; i++) {
  sidecar.push(await once(args.sidecar, [], true));
  sdk.push(await once(process.execPath, [join(here, "sdkserver.mjs")], false));
  echo.push(await once(args.echo, [], false));
}
const m = (xs, k) => median(xs.map((x) => x[k]));
const f = (x) => x.toFixed(2);
console.log(`runs: ${runs}`);
console.log(`spawn → initialize reply, median ms: tessary-mcp ${f(m(sidecar, "initMs"))}, SDK server ${f(m(sdk, "initMs"))}, C++ echo ${f(m(echo, "initMs"))}`);
console.log(`resident memory after initialize, median KiB: tessary-mcp ${m(sidecar, "rss")}, SDK server ${m(sdk, "rss")}, C++ echo ${m(echo, "rss")}`);
console.log(`ratio tessary-mcp / SDK server: time ${f(m(sidecar, "initMs") / m(sdk, "initMs"))} (target ≤ 0.50), memory ${f(m(sidecar, "rss") / m(sdk, "rss"))} (target ≤ 0.25)`);
console.log(`tools/call → "[need_gui]" without tessary, median ms: ${f(m(sidecar, "callMs"))}`);
