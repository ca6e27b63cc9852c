// Starts an MCP stdio server the way an AI client does, with the official
// SDK's Client and StdioClientTransport, and checks what it answers.
//   SDK_DIR=<folder holding node_modules> node mcp-sdk-client.mjs <mode> <server> [options as JSON]
// Modes:
//   offline  no tessary running: housekeeping, empty tool list, "[need_gui]"
//   online   tessary running: the catalogue, real tool calls, resources
//   gone     tessary quit after running: "[need_gui]" and -32002
// Prints one line per passed check and a last line "RESULT <json>"; exits 1
// at the first failed check. The server gets only the variables a client
// passes (the SDK's default set) plus HOME, the XDG folders, TESSARY_DEV and
// the sanitizers' settings (ASAN_OPTIONS and the like, so that a sanitized
// server reports where the suite looks). Its standard error, all of it to
// its exit, is in the result ("stderr", with "exitCode" and "exitSignal"):
// the option "exitWaitMs" bounds the wait for that exit.
import { readFileSync } from "node:fs";
import { pathToFileURL } from "node:url";

// The SDK is installed once in the build folder, not beside this script.
const sdk = (file) =>
  import(pathToFileURL(`${process.env.SDK_DIR}/node_modules/@modelcontextprotocol/sdk/dist/esm/${file}`).href);
const { Client } = await sdk("client/index.js");
const { StdioClientTransport, getDefaultEnvironment } = await sdk("client/stdio.js");
const { McpError } = await sdk("types.js");

const [mode, server, optionsText] = process.argv.slice(2);
const options = optionsText ? JSON.parse(optionsText) : {};
const out = {};

function check(cond, what, detail) {
  if (!cond) {
    console.log(`FAIL ${what}${detail === undefined ? "" : ": " + JSON.stringify(detail)}`);
    process.exit(1);
  }
  console.log(`ok ${what}`);
}

async function expectMcpError(promise, code, what) {
  try {
    const r = await promise;
    check(false, what, r);
  } catch (e) {
    check(e instanceof McpError && e.code === code, what, { code: e.code, message: e.message });
    return e;
  }
}

// The same JSON whatever the order of object members.
function canonical(v) {
  if (Array.isArray(v)) return "[" + v.map(canonical).join(",") + "]";
  if (v && typeof v === "object")
    return "{" + Object.keys(v).sort().map((k) => JSON.stringify(k) + ":" + canonical(v[k])).join(",") + "}";
  return JSON.stringify(v);
}

function firstText(result) {
  const item = (result.content || []).find((c) => c.type === "text");
  return item ? item.text : "";
}

const env = getDefaultEnvironment();
for (const k of ["HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR",
                 "TESSARY_DEV", "TESSARY_MCP_YIELD_RETRY"]) {
  if (process.env[k] !== undefined) env[k] = process.env[k];
}
for (const k of Object.keys(process.env)) {
  if (/^(ASAN|LSAN|UBSAN|TSAN|MSAN)_/.test(k)) env[k] = process.env[k];
}
const transport = new StdioClientTransport({ command: server, args: [], env, stderr: "pipe" });
let transportErrors = [];
transport.onerror = (e) => transportErrors.push(String(e));
let stderrText = "";

const client = new Client({ name: "tessary-sdk-check", version: "1.0.0" });
await client.connect(transport);
transport.stderr?.on("data", (d) => (stderrText += d));
// The SDK's own onerror replaces ours on connect; keep both.
const sdkOnError = transport.onerror;
transport.onerror = (e) => {
  transportErrors.push(String(e));
  if (sdkOnError) sdkOnError(e);
};

const info = client.getServerVersion();
check(info && info.name === (options.serverName || "tessary"), "serverInfo name", info);
check(info.version === "0.8.2", "serverInfo version", info);
out.serverInfo = info;
out.instructions = client.getInstructions();
const caps = client.getServerCapabilities();
check(caps && caps.tools && caps.prompts && caps.resources, "capabilities", caps);

await client.ping();
check(true, "ping");

// A notification must never be answered: an answer without a matching
// request would reach the transport's error handler.
await client.notification({ method: "ping" });
await client.ping();
check(transportErrors.length === 0, "notification ping leaves no stray message", transportErrors);

if (mode === "offline") {
  const prompts = await client.listPrompts();
  check(Array.isArray(prompts.prompts) && prompts.prompts.length === 5, "prompts/list", prompts);
  out.prompts = prompts.prompts.map((p) => p.name);
  const first = prompts.prompts[0];
  const args = {};
  for (const a of first.arguments || []) args[a.name] = "50";
  const got = await client.getPrompt({ name: first.name, arguments: args });
  check(got.messages.length >= 1 && got.messages[0].content.type === "text", "prompts/get known", got);
  await expectMcpError(client.getPrompt({ name: "no-such-prompt" }), -32602, "prompts/get unknown");

  const tools = await client.listTools();
  check(JSON.stringify(tools) === JSON.stringify({ tools: [] }), "tools/list empty", tools);
}

if (mode === "offline" || mode === "gone") {
  const t0 = Date.now();
  const call = await client.callTool({ name: "list_recent_shots", arguments: {} });
  out.needGuiMs = Date.now() - t0;
  check(call.isError === true && firstText(call).startsWith("[need_gui]"), "tools/call need_gui", call);
  const resources = await client.listResources();
  check(Array.isArray(resources.resources) && resources.resources.length === 0, "resources/list empty", resources);
  await expectMcpError(client.readResource({ uri: "tessary://shot/1" }), -32002, "resources/read -32002");
}

if (mode === "gone") {
  const tools = await client.listTools();
  const file = JSON.parse(readFileSync(options.catalogue, "utf8"));
  check(canonical(tools.tools) === canonical(file.tools), "tools/list still the last catalogue");
}

if (mode === "online") {
  const tools = await client.listTools();
  const file = JSON.parse(readFileSync(options.catalogue, "utf8"));
  check(tools.tools.length > 0 && canonical(tools.tools) === canonical(file.tools),
        "tools/list equals mcp-tools.json", { listed: tools.tools.length, file: file.tools.length });
  out.toolCount = tools.tools.length;

  // An honest catalogue: no mechanism of another desktop promised, the
  // read-only tools marked so, and no listed tool that answers that it is
  // not supported here when called (with arguments that harm nothing: ids
  // no shot has, and automation left unarmed).
  const foreign = /PrintWindow|\bDWM\b|\bUIA\b|UI Automation|\bUAC\b|Start menu|WM_CLOSE|SendInput|Win32|WebView2/;
  for (const t of tools.tools)
    check(!foreign.test(t.description), `description of ${t.name} names no foreign mechanism`, t.description.match(foreign));
  const readOnly = ["list_recent_shots", "get_shot", "search_shots", "count_shots", "get_shot_ocr_text",
                    "screenshot_fullscreen", "screenshot_region", "get_screen_info", "compare_screenshots",
                    "list_visible_windows", "screenshot_active_window", "screenshot_window", "diagnose_coordinates",
                    "clipboard_get", "cursor_position", "wait_for_ui_idle", "wait_for_change", "find_ocr_text",
                    "workflow_list", "recording_status", "list_recordings", "get_recording", "get_presence_state"];
  const names = tools.tools.map((t) => t.name);
  for (const n of readOnly)
    check(names.includes(n), `read-only ${n} listed`);
  for (const t of tools.tools) {
    const hints = t.annotations || {};
    check(typeof hints.readOnlyHint === "boolean", `${t.name} carries readOnlyHint`, hints);
    check(hints.readOnlyHint === readOnly.includes(t.name), `${t.name} readOnlyHint as its tier says`, hints);
    if (!hints.readOnlyHint)
      check(typeof hints.destructiveHint === "boolean", `${t.name} says whether it destroys`, hints);
  }
  const sample = (schema) => {
    if (!schema || typeof schema !== "object") return "x";
    if (schema.enum) return schema.enum[0];
    switch (schema.type) {
      case "integer": return /id$/.test(schema.description || "") ? 987654321 : (schema.minimum ?? 987654321);
      case "number": return 1;
      case "boolean": return false;
      case "array": return schema.minItems ? [sample(schema.items)] : [];
      case "object": {
        const o = {};
        for (const k of schema.required || []) o[k] = sample((schema.properties || {})[k]);
        return o;
      }
      default: return "x";
    }
  };
  const notSupported = [];
  for (const t of tools.tools) {
    if (t.name.startsWith("workflow_record")) continue;  // would start a take
    const args = {};
    const props = (t.inputSchema && t.inputSchema.properties) || {};
    for (const k of t.inputSchema.required || []) args[k] = sample(props[k]);
    for (const k of Object.keys(props)) if (/timeout_ms$/.test(k)) args[k] = props[k].minimum ?? 300;
    const r = await client.callTool({ name: t.name, arguments: args });
    const text = (r.content || []).filter((c) => c.type === "text").map((c) => c.text).join("\n");
    if (/not supported/i.test(text)) notSupported.push({ name: t.name, text });
  }
  check(notSupported.length === 0, "no listed tool answers 'not supported'", notSupported);

  const recent = await client.callTool({ name: "list_recent_shots", arguments: {} });
  check(Array.isArray(recent.content) && !firstText(recent).startsWith("[need_gui]")
        && !firstText(recent).startsWith("[timeout]"), "list_recent_shots answers", recent);
  out.recentText = firstText(recent);

  const shot = await client.callTool({ name: "screenshot_fullscreen", arguments: {} });
  const image = (shot.content || []).find((c) => c.type === "image");
  check(!shot.isError && image && image.mimeType === "image/png" && image.data.length > 100,
        "screenshot_fullscreen returns an image", { isError: shot.isError, text: firstText(shot) });
  out.image = image.data;

  const resources = await client.listResources();
  check(Array.isArray(resources.resources), "resources/list answers", resources);
  out.resourceCount = resources.resources.length;
  if (resources.resources.length > 0) {
    const uri = resources.resources[0].uri;
    const read = await client.readResource({ uri });
    check(Array.isArray(read.contents) && read.contents.length > 0, "resources/read answers", { uri });
    out.readUri = uri;
    out.readMime = read.contents[0].mimeType;
    out.readBlob = read.contents[0].blob || "";
  }
  await expectMcpError(client.readResource({ uri: "tessary://shot/999999999" }), -32002,
                       "resources/read unknown shot -32002");
}

check(transportErrors.length === 0, "no transport errors", transportErrors);
// The server's end: its input closed, as a client's close does, and its exit
// waited for, longer than the SDK's close waits before it kills (2 s): a
// sanitized server checks for leaks on its way out, which takes a busy
// machine seconds, and what it writes last must be read.
const child = transport._process;
if (child) {
  const exited = new Promise((resolve) => {
    if (child.exitCode !== null || child.signalCode !== null) resolve();
    else child.once("close", resolve);
  });
  child.stdin?.end();
  const limit = new Promise((resolve) => setTimeout(resolve, options.exitWaitMs || 60000).unref());
  await Promise.race([exited, limit]);
  out.exitCode = child.exitCode;
  out.exitSignal = child.signalCode;
}
await client.close();
out.stderr = stderrText;
console.log("RESULT " + JSON.stringify(out));
