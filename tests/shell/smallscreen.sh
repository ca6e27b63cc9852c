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

# The window manager, started again if it exits on the way (as the session
# does its own); its messages are shown when it never comes up.
wm_log=$(mktemp)
wm_up() { timeout -k 5 20 xprop -root _NET_SUPPORTED 2>/dev/null | grep -q '_NET_ACTIVE_WINDOW'; }
wm_pid=""
for attempt in 1 2 3; do
  openbox --sm-disable >>"$wm_log" 2>&1 &
  wm_pid=$!
  for _ in $(seq 1 "$tries"); do
    wm_up && break
    kill -0 "$wm_pid" 2>/dev/null || break
    sleep 0.05
  done
  if wm_up && kill -0 "$wm_pid" 2>/dev/null; then pids+=("$wm_pid"); break; fi
  kill "$wm_pid" 2>/dev/null; wait "$wm_pid" 2>/dev/null
  wm_pid=""
  echo "smallscreen: openbox did not come up (attempt $attempt)" >&2
done
if [ -z "$wm_pid" ]; then
  echo "smallscreen: openbox did not start; it said:" >&2
  tail -5 "$wm_log" >&2
  rm -f "$wm_log"
  exit 97
fi
rm -f "$wm_log"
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
