// The official MCP client timing tools/call against a stdio server: N calls
// after one warm-up, their median and spread. BENCH_TOOL names the tool
// (default get_presence_state), BENCH_ARGS its arguments as JSON.
//   node benchclient.mjs <N> <command> [args...]
import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StdioClientTransport } from "@modelcontextprotocol/sdk/client/stdio.js";

const [n, command, ...args] = process.argv.slice(2);
const name = process.env.BENCH_TOOL || "get_presence_state";
const toolArgs = JSON.parse(process.env.BENCH_ARGS || "{}");
const transport = new StdioClientTransport({ command, args, env: { ...process.env }, stderr: "ignore" });
const client = new Client({ name: "tessary-bench", version: "1.0.0" });
await client.connect(transport);
await client.callTool({ name, arguments: toolArgs });
const times = [];
for (let i = 0; i < Number(n); i++) {
  const t = process.hrtime.bigint();
  const r = await client.callTool({ name, arguments: toolArgs });
  times.push(Number(process.hrtime.bigint() - t) / 1e6);
  if (r.isError) {
    console.error("tool error:", r.content?.[0]?.text);
    process.exit(1);
  }
}
await client.close();
times.sort((a, b) => a - b);
const q = (p) => times[Math.min(times.length - 1, Math.floor(p * times.length))];
console.log(JSON.stringify({ n: times.length, median: q(0.5), p10: q(0.1), p90: q(0.9), max: times[times.length - 1] }));
