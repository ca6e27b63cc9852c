# Shared by the tray benchmarks (sourced): starting and stopping the tray
# program, its VmRSS, and calls through its MCP bridge socket. Needs $exe
# (path to tessary) set before sourcing.
# A program run from a build folder is a developer instance, with its own
# data folder.
case "${exe,,}" in
  */build/* | */build-release/* | */cmake-build-* | */out/*) data="$HOME/.local/share/Morvane/Tessary-Dev" ;;
  *) data="$HOME/.local/share/Morvane/Tessary" ;;
esac
pid=
hub_title="控制中心"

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
windows_named() { wmctrl -l | awk -v n="$1" 'index($0, n) {print $1}'; }
open_hub() {
  "$exe" --hub "$1" >/dev/null 2>&1
  for _ in $(seq 1 150); do [ -n "$(windows_named "$hub_title")" ] && return 0; sleep 0.2; done
  echo "the hub did not open" >&2
  exit 1
}
close_hub() {
  for w in $(windows_named "$hub_title"); do wmctrl -ic "$w"; done
  for _ in $(seq 1 100); do [ -z "$(windows_named "$hub_title")" ] && return 0; sleep 0.2; done
}
load() { uptime | sed 's/.*load average: //'; }
# Calls through the bridge, one connection each: NAME or NAME=ID (an "id"
# argument). With BRIDGE_TIMES=1 prints each call's round trip in ms.
bridge() {
  python3 - "$@" <<'PY'
import glob, json, os, socket, sys, time
folders = [os.environ.get("XDG_RUNTIME_DIR", ""), f"/run/user/{os.getuid()}", f"/tmp/tessary-{os.getuid()}"]
path = next(p for d in folders if d for p in glob.glob(d + "/Tessary.McpBridge.v1*"))
times = os.environ.get("BRIDGE_TIMES") == "1"
for arg in sys.argv[1:]:
    name, _, ident = arg.partition("=")
    line = {"name": name, "arguments": {"id": int(ident)} if ident else {}}
    t0 = time.perf_counter()
    s = socket.socket(socket.AF_UNIX); s.connect(path); s.sendall((json.dumps(line) + "\n").encode())
    buf = b""
    while b"\n" not in buf:
        chunk = s.recv(65536)
        if not chunk:
            break
        buf += chunk
    s.close()
    if times:
        print("%.3f" % ((time.perf_counter() - t0) * 1000))
PY
}
# Fills a fresh home's history with ROWS rows whose files live in WORK:
# twenty desktop-like 1920x1080 screens, and ten distinct 800x600 pictures last.
# Starts and stops the tray once to create the database.
seed_history() {
  local rows=$1 work=$2
  for i in $(seq 0 19); do
    convert -size 1920x1080 "xc:#f4f5f7" -fill "#1a56db" -draw "rectangle $((i * 40)) 60 $((i * 40 + 600)) 400" \
      -fill "#333333" -pointsize 18 -annotate +80+500 "history row picture $i · 截图 $i" "$work/shot_$i.png"
  done
  # Ten files: rows of one file would share one decoded picture in the tray.
  # PINS=noisy makes them as hard to compress as photos (plasma fractals).
  for i in $(seq 0 9); do
    if [ "${PINS:-}" = noisy ]; then
      convert -seed "$((i + 1))" -size 800x600 plasma:fractal "$work/pin_$i.png"
    else
      convert -size 800x600 gradient:"#204080"-"#e0a040" -fill white -pointsize 24 -annotate +40+300 "pin picture $i" \
        "$work/pin_$i.png"
    fi
  done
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
    add("pin_%02d.png" % i, os.path.join(work, "pin_%d.png" % i), 800, 600)
con.commit()
PY
}
