#!/usr/bin/env bash
# A capture while the hub is open against one with the hub closed: the
# running tray takes `screenshot_fullscreen` through its MCP bridge, CALLS
# times with the hub closed and CALLS times with the hub open on the history
# page (ROWS rows, growing by one a capture), in four alternating rounds so
# that the machine's load falls on both alike. Prints each side's median
# round trip, their ratio (bound 1.1) and the load. Run it inside the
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
start_tray
echo "load before: $(load)"
per=$(( (calls + 3) / 4 ))
shots() { local a=(); for _ in $(seq 1 "$1"); do a+=(screenshot_fullscreen); done; BRIDGE_TIMES=1 bridge "${a[@]}"; }
# One capture each way first: the capture path and the page warm up.
shots 1 >/dev/null
open_hub history
shots 1 >/dev/null
close_hub
: >"$work/closed"
: >"$work/open"
for _ in 1 2 3 4; do
  shots "$per" >>"$work/closed"
  open_hub history
  sleep 1
  shots "$per" >>"$work/open"
  close_hub
  sleep 1
done
python3 - "$work/closed" "$work/open" <<'PY'
import statistics, sys
closed = [float(x) for x in open(sys.argv[1])]
opened = [float(x) for x in open(sys.argv[2])]
a, b = statistics.median(closed), statistics.median(opened)
print("screenshot_fullscreen, hub closed: median %7.1f ms over %d calls" % (a, len(closed)))
print("screenshot_fullscreen, hub open:   median %7.1f ms over %d calls" % (b, len(opened)))
print("ratio open/closed: %.2f (bound 1.1)" % (b / a))
PY
echo "load after: $(load)"
