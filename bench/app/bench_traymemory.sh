#!/usr/bin/env bash
# Memory of the running tray program as a user grows it, read as VmRSS of
# its process once it has settled (the figure stays within 1 % for 2 s; for
# the pins 4 s, longer than the 3 s a pin keeps its unpacked picture after
# its last paint, so the figure is the one of idle pins):
#   idle      the tray alone, with ROWS history rows in its database;
#   hub       the hub open on the history page (every row listed), and
#             again after closing the hub;
#   pins      ten pins of 800x600 shots (pin_shot through the MCP bridge),
#             and again after closing them; PINS=noisy makes their pictures
#             as hard to compress as photos.
# Each step is printed with its growth over the idle tray and the bound.
# Run it inside the private desktop:
#   tests/support/session.sh bench/app/bench_traymemory.sh <build>/bin/tessary [ROWS]
set -euo pipefail
exe=${1:?path to tessary}
rows=${2:-1000}
work=$(mktemp -d)
here=$(cd "$(dirname "$0")" && pwd)
source "$here/tray_common.sh"
cleanup() {
  [ -n "$pid" ] && { "$exe" --quit >/dev/null 2>&1 || true; sleep 1; kill "$pid" 2>/dev/null || true; }
  rm -rf "$work"
}
trap cleanup EXIT

rss() { awk '/^VmRSS:/ {print $2}' "/proc/$pid/status"; }
# Waits until the figure holds still for SAMPLES half seconds (default 4),
# then prints it in kB.
settled() {
  local last now still=0 samples=${1:-4}
  last=$(rss)
  for _ in $(seq 1 120); do
    sleep 0.5
    now=$(rss)
    if [ $(( (now > last ? now - last : last - now) * 100 )) -le "$last" ]; then
      still=$((still + 1))
      [ "$still" -ge "$samples" ] && break
    else
      still=0
    fi
    last=$now
  done
  echo "$now"
}
mb() { awk -v k="$1" 'BEGIN {printf "%.1f", k / 1024}'; }

seed_history "$rows" "$work"

start_tray
idle=$(settled)
echo "idle tray, $rows history rows: $(mb "$idle") MB   (load: $(load))"

open_hub history
hub=$(settled)
echo "hub open on the history page: $(mb "$hub") MB, +$(mb $((hub - idle))) MB over idle (bound +40 MB)"
close_hub
closed=$(settled)
echo "hub closed again:            $(mb "$closed") MB, +$(mb $((closed - idle))) MB over idle"

last=$(python3 -c "import sqlite3,sys; print(sqlite3.connect(sys.argv[1]).execute('select max(id) from shots').fetchone()[0])" \
  "$data/history.db")
before=$(windows_named "" | wc -l)
args=()
for i in $(seq 0 9); do args+=("pin_shot=$((last - i))"); done
bridge "${args[@]}"
pins=$(settled 8)
echo "ten 800x600 pins:            $(mb "$pins") MB, +$(mb $((pins - closed))) MB over the step before (bound +30 MB)"
for w in $(wmctrl -l | awk '{print $1}' | tail -n +$((before + 1))); do wmctrl -ic "$w"; done
sleep 1
gone=$(settled)
echo "pins closed again:           $(mb "$gone") MB, +$(mb $((gone - closed))) MB over the step before"
