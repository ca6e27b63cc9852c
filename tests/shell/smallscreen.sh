#!/usr/bin/env bash
# Runs a command on an X server of its own with a small 1024x768 screen, with
# openbox and a tray host, inside the test session's home and bus:
#   tests/support/session.sh tests/shell/smallscreen.sh COMMAND [ARGS...]
# The session's own display stays untouched; everything started here stops.
set -u

pids=()
stop_all() {
  for ((i=${#pids[@]}-1; i>=0; i--)); do kill "${pids[$i]}" 2>/dev/null; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null; done
}
trap stop_all EXIT

# Each part gets 30 s to come up (polled), stretched like the suite's other
# bounds for a slower build: a loaded machine can take long to start them.
slow=${TESSARY_TEST_SLOW_FACTOR:-1}
tries=$((600 * slow))

display_file=$(mktemp)
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -ac 3>"$display_file" >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 1 "$tries"); do
  [ -s "$display_file" ] && break
  sleep 0.05
done
if [ ! -s "$display_file" ]; then echo "smallscreen: Xvfb did not start" >&2; exit 97; fi
export DISPLAY=":$(head -n1 "$display_file")"
rm -f "$display_file"

openbox --sm-disable >/dev/null 2>&1 &
pids+=($!)
wm_up() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
for _ in $(seq 1 "$tries"); do
  wm_up && break
  sleep 0.05
done
wm_up || { echo "smallscreen: openbox did not start" >&2; exit 97; }
trayer --edge top --align right --widthtype request --height 24 --transparent false >/dev/null 2>&1 &
pids+=($!)
tray_up() { xwininfo -root -tree 2>/dev/null | grep -q '"trayer"'; }
for _ in $(seq 1 "$tries"); do
  tray_up && break
  sleep 0.05
done
tray_up || { echo "smallscreen: trayer did not start" >&2; exit 97; }

"$@"
exit $?
