#!/bin/bash
# tools/call get_presence_state through tessary --mcp and the bridge of a
# running tray program, median of 200 (several rounds), beside the same
# client against a minimal stdio server on the SDK's own classes (the floor).
# Run inside the private desktop, after the mcp_node_sdk_install fixture:
#   tests/support/session.sh bench/mcp/bench_mcpcall.sh <build folder> [rounds]
set -euo pipefail
build=${1:?build folder}
rounds=${2:-3}
here=$(cd "$(dirname "$0")" && pwd)
node_dir=$build/node-sdk
exe=$build/bin/tessary
[ -d "$node_dir/node_modules/@modelcontextprotocol/sdk" ] || { echo "run ctest -R mcp_node_sdk_install first" >&2; exit 1; }
cp "$here/benchclient.mjs" "$here/floorserver.mjs" "$node_dir/"

"$exe" --minimized >/dev/null 2>&1 &
tray=$!
trap '"$exe" --quit >/dev/null 2>&1 || kill $tray 2>/dev/null || true' EXIT
for _ in $(seq 1 100); do
  [ -f "$HOME/.local/share/Morvane/Tessary/mcp-tools.json" ] || [ -f "$HOME/.local/share/Morvane/Tessary-Dev/mcp-tools.json" ] && break
  sleep 0.2
done
sleep 1

# The bridge alone (no stdio server): the tool itself, and a request that
# runs no tool but still writes its audit row.
python3 - <<'PY'
import glob, os, socket, statistics, time
folders = [os.environ.get("XDG_RUNTIME_DIR", ""), f"/run/user/{os.getuid()}", f"/tmp/tessary-{os.getuid()}"]
path = next(p for d in folders if d for p in glob.glob(d + "/Tessary.McpBridge.v1*"))
def median(line, n=200):
    ts = []
    for _ in range(n):
        t = time.perf_counter()
        s = socket.socket(socket.AF_UNIX); s.connect(path); s.sendall(line)
        buf = b""
        while b"\n" not in buf:
            buf += s.recv(65536)
        s.close()
        ts.append((time.perf_counter() - t) * 1000)
    return statistics.median(ts)
tool = median(b'{"name":"get_presence_state"}' + b"\n")
kind = median(b'{"kind":"none"}' + b"\n")
print(f"bridge alone: get_presence_state median {tool:.2f} ms · unsupported kind (audit row only) median {kind:.2f} ms")
PY

cd "$node_dir"
for r in $(seq 1 "$rounds"); do
  t=$(node benchclient.mjs 200 "$exe" --mcp)
  f=$(node benchclient.mjs 200 node floorserver.mjs)
  python3 - "$r" "$t" "$f" <<'PY'
import json, sys
r, t, f = sys.argv[1], json.loads(sys.argv[2]), json.loads(sys.argv[3])
print(f"round {r}: tessary --mcp median {t['median']:.2f} ms (p10 {t['p10']:.2f}, p90 {t['p90']:.2f}, max {t['max']:.1f}) · "
      f"SDK floor median {f['median']:.2f} ms (p90 {f['p90']:.2f}) · ratio {t['median']/f['median']:.1f}x")
PY
done
