#!/bin/bash
# A tool call's round trip through the official MCP client, median of 200
# (several rounds), side by side in one run: the client against tessary-mcp
# (client → tessary-mcp → bridge → tray), against tessary --mcp (the same
# through the headless server), against a minimal stdio server on the SDK's
# own classes with a no-op tool of the same name (the floor), and the bridge
# alone (one connection per call, as tessary-mcp makes them). The tray's
# history holds 30 shots. BUSY=1 (the default) keeps one busy loop per core
# running meanwhile; BUSY=0 measures a quiet machine. Run inside the private
# desktop, after the mcp_node_sdk_install fixture:
#   tests/support/session.sh bench/mcp/bench_mcpcall.sh <build folder> [rounds] [tool]
set -euo pipefail
build=${1:?build folder}
rounds=${2:-3}
export BENCH_TOOL=${3:-list_recent_shots}
export BENCH_ARGS=${BENCH_ARGS:-'{}'}
busy=${BUSY:-1}
here=$(cd "$(dirname "$0")" && pwd)
node_dir=$build/node-sdk
exe=$build/bin/tessary
sidecar=$build/bin/tessary-mcp
[ -d "$node_dir/node_modules/@modelcontextprotocol/sdk" ] || { echo "run ctest -R mcp_node_sdk_install first" >&2; exit 1; }
cp "$here/benchclient.mjs" "$here/floorserver.mjs" "$node_dir/"

loops=()
cleanup() {
  for p in "${loops[@]}"; do kill "$p" 2>/dev/null || true; done
  "$exe" --quit >/dev/null 2>&1 || kill "$tray" 2>/dev/null || true
}
"$exe" --minimized >/dev/null 2>&1 &
tray=$!
trap cleanup EXIT
for _ in $(seq 1 150); do
  ls "$HOME"/.local/share/Morvane/Tessary*/mcp-tools.json >/dev/null 2>&1 && break
  sleep 0.2
done
sleep 1

# The history the listing reads, then the bridge alone.
python3 - "$BENCH_TOOL" "$BENCH_ARGS" <<'PY'
import glob, json, os, socket, statistics, sys, time
folders = [os.environ.get("XDG_RUNTIME_DIR", ""), f"/run/user/{os.getuid()}", f"/tmp/tessary-{os.getuid()}"]
path = next(p for d in folders if d for p in glob.glob(d + "/Tessary.McpBridge.v1*"))
def call(line):
    s = socket.socket(socket.AF_UNIX); s.connect(path); s.sendall(line)
    buf = b""
    while b"\n" not in buf:
        buf += s.recv(1 << 20)
    s.close()
    return buf
for _ in range(30):
    call(b'{"name":"screenshot_fullscreen"}\n')
line = json.dumps({"name": sys.argv[1], "arguments": json.loads(sys.argv[2])}).encode() + b"\n"
ts = []
for _ in range(200):
    t = time.perf_counter(); call(line); ts.append((time.perf_counter() - t) * 1000)
print(f"bridge alone: {sys.argv[1]} median {statistics.median(ts):.2f} ms")
PY

if [ "$busy" = 1 ]; then
  for _ in $(seq 1 "$(nproc)"); do (while :; do :; done) & loops+=($!); done
  echo "one busy loop on each of $(nproc) cores"
fi
cd "$node_dir"
for r in $(seq 1 "$rounds"); do
  s=$(node benchclient.mjs 200 "$sidecar")
  t=$(node benchclient.mjs 200 "$exe" --mcp)
  f=$(node benchclient.mjs 200 node floorserver.mjs)
  python3 - "$r" "$s" "$t" "$f" <<'PY'
import json, sys
r, s, t, f = sys.argv[1], *(json.loads(a) for a in sys.argv[2:])
line = lambda name, x: f"{name} median {x['median']:.2f} ms (p10 {x['p10']:.2f}, p90 {x['p90']:.2f})"
print(f"round {r}: " + " · ".join([line("tessary-mcp", s), line("tessary --mcp", t), line("SDK no-op floor", f)])
      + f" · tessary-mcp/floor {s['median']/f['median']:.1f}x")
PY
done
