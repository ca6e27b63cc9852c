#!/usr/bin/env bash
# Memory of the running tray program as a user grows it, read as VmRSS of
# its process once it has settled (the figure stays within 1 % for 2 s):
#   idle      the tray alone, with ROWS history rows in its database;
#   hub       the hub open on the history page (every row listed), and
#             again after closing the hub;
#   pins      ten pins of 800x600 shots (pin_shot through the MCP bridge),
#             and again after closing them.
# Each step is printed with its growth over the idle tray and the bound.
# Run it inside the private desktop:
#   tests/support/session.sh bench/app/bench_traymemory.sh <build>/app/tessary [ROWS]
set -euo pipefail
exe=${1:?path to tessary}
rows=${2:-1000}
work=$(mktemp -d)
data="$HOME/.local/share/Morvane/Tessary"
pid=
cleanup() {
  [ -n "$pid" ] && { "$exe" --quit >/dev/null 2>&1 || true; sleep 1; kill "$pid" 2>/dev/null || true; }
  rm -rf "$work"
}
trap cleanup EXIT

start_tray() {
  rm -f "$data/mcp-tools.json"
  "$exe" --minimized >/dev/null 2>&1 &
  pid=$!
  for _ in $(seq 1 300); do [ -f "$data/mcp-tools.json" ] && return 0; sleep 0.2; done
  echo "the tray did not start" >&2
  exit 1
}
stop_tray() {
  "$exe" --quit >/dev/null 2>&1 || true
  for _ in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  pid=
}
rss() { awk '/^VmRSS:/ {print $2}' "/proc/$pid/status"; }
# Waits until the figure holds still, then prints it in kB.
settled() {
  local last now still=0
  last=$(rss)
  for _ in $(seq 1 120); do
    sleep 0.5
    now=$(rss)
    if [ $(( (now > last ? now - last : last - now) * 100 )) -le "$last" ]; then
      still=$((still + 1))
      [ "$still" -ge 4 ] && break
    else
      still=0
    fi
    last=$now
  done
  echo "$now"
}
mb() { awk -v k="$1" 'BEGIN {printf "%.1f", k / 1024}'; }
bridge() {
  python3 - "$@" <<'PY'
import glob, json, os, socket, sys
folders = [os.environ.get("XDG_RUNTIME_DIR", ""), f"/run/user/{os.getuid()}", f"/tmp/tessary-{os.getuid()}"]
path = next(p for d in folders if d for p in glob.glob(d + "/Tessary.McpBridge.v1*"))
for arg in sys.argv[1:]:
    name, _, ident = arg.partition("=")
    line = {"name": name, "arguments": {"id": int(ident)} if ident else {}}
    s = socket.socket(socket.AF_UNIX); s.connect(path); s.sendall((json.dumps(line) + "\n").encode())
    buf = b""
    while b"\n" not in buf:
        chunk = s.recv(65536)
        if not chunk:
            break
        buf += chunk
    s.close()
PY
}
windows_named() { wmctrl -l | awk -v n="$1" 'index($0, n) {print $1}'; }

# Pictures: twenty desktop-like screens for the rows and one 800x600 for
# the pins.
for i in $(seq 0 19); do
  convert -size 1920x1080 "xc:#f4f5f7" -fill "#1a56db" -draw "rectangle $((i * 40)) 60 $((i * 40 + 600)) 400" \
    -fill "#333333" -pointsize 18 -annotate +80+500 "history row picture $i · 截图 $i" "$work/shot_$i.png"
done
convert -size 800x600 gradient:"#204080"-"#e0a040" -fill white -pointsize 24 -annotate +40+300 "pin picture" \
  "$work/pin.png"

# The database: created by a first start, then filled.
start_tray
stop_tray
python3 - "$data/history.db" "$work" "$rows" <<'PY'
import datetime, os, sqlite3, sys
db, work, rows = sys.argv[1], sys.argv[2], int(sys.argv[3])
con = sqlite3.connect(db)
at = datetime.datetime.now() - datetime.timedelta(days=30)
def add(name, path, w, h):
    global at
    at += datetime.timedelta(minutes=1)
    con.execute("INSERT INTO shots(filename, path, width, height, size_bytes, format, sha256, created_at, pinned, category)"
                " VALUES(?, ?, ?, ?, ?, 'png', ?, ?, 0, 'screenshot')",
                (name, path, w, h, os.path.getsize(path), "a" * 64, at.strftime("%Y-%m-%dT%H:%M:%S")))
for i in range(rows - 10):
    add("row_%05d.png" % i, os.path.join(work, "shot_%d.png" % (i % 20)), 1920, 1080)
for i in range(10):
    add("pin_%02d.png" % i, os.path.join(work, "pin.png"), 800, 600)
con.commit()
PY

start_tray
idle=$(settled)
echo "idle tray, $rows history rows: $(mb "$idle") MB   (load: $(uptime | sed 's/.*load average: //'))"

"$exe" --hub history >/dev/null 2>&1
for _ in $(seq 1 150); do [ -n "$(windows_named Tessary)" ] && break; sleep 0.2; done
hub=$(settled)
echo "hub open on the history page: $(mb "$hub") MB, +$(mb $((hub - idle))) MB over idle (bound +40 MB)"
for w in $(windows_named Tessary); do wmctrl -ic "$w"; done
for _ in $(seq 1 100); do [ -z "$(windows_named Tessary)" ] && break; sleep 0.2; done
closed=$(settled)
echo "hub closed again:            $(mb "$closed") MB, +$(mb $((closed - idle))) MB over idle"

last=$(python3 -c "import sqlite3,sys; print(sqlite3.connect(sys.argv[1]).execute('select max(id) from shots').fetchone()[0])" \
  "$data/history.db")
before=$(windows_named "" | wc -l)
args=()
for i in $(seq 0 9); do args+=("pin_shot=$((last - i))"); done
bridge "${args[@]}"
pins=$(settled)
echo "ten 800x600 pins:            $(mb "$pins") MB, +$(mb $((pins - closed))) MB over the step before (bound +30 MB)"
for w in $(wmctrl -l | awk '{print $1}' | tail -n +$((before + 1))); do wmctrl -ic "$w"; done
sleep 1
gone=$(settled)
echo "pins closed again:           $(mb "$gone") MB, +$(mb $((gone - closed))) MB over the step before"
