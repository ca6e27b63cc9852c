#!/usr/bin/env bash
# A capture while the hub is open against one with the hub closed: the
# running tray takes `screenshot_fullscreen` through its MCP bridge, CALLS
# times each way with the hub open on the history page (ROWS rows, growing by
# one a capture, the capacity set above them) and closed, in alternating
# rounds so that the machine's load falls on all alike. The hub closed is
# measured twice: over the bare desktop, and over a desktop whose background
# is a picture of the open hub. A bare desktop is one flat colour, which PNG
# packs for nothing, while the open hub is a screen full of thumbnails: only
# the second compares the page's work and not the encoder's on other pixels.
# Prints each side's median round trip, both ratios (bound 1.1) and the load.
# With SIDECAR=<build>/bin/tessary-mcp the calls go as an MCP client makes
# them, JSON-RPC over the sidecar's stdio (one sidecar a round, initialised
# before its calls are timed); else straight to the bridge. Run it inside the
# private desktop:
#   tests/support/session.sh bench/capture/bench_capture_hubopen.sh <build>/bin/tessary [CALLS] [ROWS]
set -euo pipefail
exe=${1:?path to tessary}
calls=${2:-200}
rows=${3:-300}
work=$(mktemp -d)
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../app/tray_common.sh"
cleanup() {
  [ -n "$pid" ] && { "$exe" --quit >/dev/null 2>&1 || true; sleep 1; kill "$pid" 2>/dev/null || true; }
  rm -rf "$work"
}
trap cleanup EXIT

seed_history "$rows" "$work"
# The capacity stays above the rows, so that every capture adds one and none
# trims the oldest.
printf '[history]\ncapacity=%d\ncapacityNoticeSeen=true\n' $(( rows + 4 * calls + 100 )) \
  >>"$data/config.ini"
start_tray
echo "load before: $(load)"
rounds=8
per=$(( (calls + rounds - 1) / rounds ))
bare() { xsetroot -solid black; }
backdrop() { display -window root "$work/hub.png" >/dev/null 2>&1 || true; }
shots() {
  if [ -n "${SIDECAR:-}" ]; then
    python3 - "$SIDECAR" "$1" <<'PY'
import json, subprocess, sys, time
proc = subprocess.Popen([sys.argv[1]], stdin=subprocess.PIPE, stdout=subprocess.PIPE)
def send(obj):
    proc.stdin.write((json.dumps(obj) + "\n").encode()); proc.stdin.flush()
def answer(ident):
    while True:
        line = proc.stdout.readline()
        if not line:
            sys.exit("the sidecar ended")
        msg = json.loads(line)
        if msg.get("id") == ident:
            return msg
send({"jsonrpc": "2.0", "id": 0, "method": "initialize", "params": {"protocolVersion": "2025-06-18",
      "capabilities": {}, "clientInfo": {"name": "bench", "version": "1"}}})
answer(0)
send({"jsonrpc": "2.0", "method": "notifications/initialized"})
for i in range(1, int(sys.argv[2]) + 1):
    t0 = time.perf_counter()
    send({"jsonrpc": "2.0", "id": i, "method": "tools/call", "params": {"name": "screenshot_fullscreen", "arguments": {}}})
    reply = answer(i)
    ms = (time.perf_counter() - t0) * 1000
    if "error" in reply or reply.get("result", {}).get("isError"):
        sys.exit("screenshot_fullscreen failed: %s" % json.dumps(reply)[:300])
    print("%.3f" % ms)
proc.stdin.close(); proc.wait(timeout=10)
PY
  else
    local a=(); for _ in $(seq 1 "$1"); do a+=(screenshot_fullscreen); done; BRIDGE_TIMES=1 bridge "${a[@]}"
  fi
}
# One capture each way first: the capture path and the page warm up.
shots 1 >/dev/null
open_hub history
shots 1 >/dev/null
sleep 2
import -window root "$work/hub.png"
close_hub
: >"$work/closed"
: >"$work/backdrop"
: >"$work/open"
for _ in $(seq 1 "$rounds"); do
  bare
  shots "$per" >>"$work/closed"
  backdrop
  shots "$per" >>"$work/backdrop"
  bare
  open_hub history
  # The page's first thumbnails are decoded by then: what is measured is
  # the page standing open, not its opening.
  sleep 3
  shots "$per" >>"$work/open"
  close_hub
  sleep 1
done
python3 - "$work/closed" "$work/backdrop" "$work/open" <<'PY'
import statistics, sys
closed, backdrop, opened = ([float(x) for x in open(f)] for f in sys.argv[1:4])
a, c, b = statistics.median(closed), statistics.median(backdrop), statistics.median(opened)
print("screenshot_fullscreen, hub closed, bare desktop:   median %7.1f ms over %d calls" % (a, len(closed)))
print("screenshot_fullscreen, hub closed, hub's picture:  median %7.1f ms over %d calls" % (c, len(backdrop)))
print("screenshot_fullscreen, hub open on history:        median %7.1f ms over %d calls" % (b, len(opened)))
print("ratio open/closed, same pixels: %.2f (bound 1.1)" % (b / c))
print("ratio open/closed, bare desktop: %.2f" % (b / a))
PY
echo "load after: $(load)"
