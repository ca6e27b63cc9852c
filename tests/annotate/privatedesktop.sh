#!/usr/bin/env bash
# A private desktop for one test: its own Xvfb, openbox and the picom
# compositing manager, so that compositing and screenshots of the root window
# neither disturb nor are disturbed by tests running in parallel on the shared
# display. Everything started here is stopped again; the command's exit code
# is passed on.
#
#   privatedesktop.sh COMMAND [ARGS...]
set -u
pids=()
stop_all() {
  for ((i=${#pids[@]}-1; i>=0; i--)); do kill "${pids[$i]}" 2>/dev/null; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null; done
}
trap stop_all EXIT

display_file=$(mktemp)
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -ac 3>"$display_file" >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 1 100); do
  [ -s "$display_file" ] && break
  sleep 0.05
done
if [ ! -s "$display_file" ]; then echo "privatedesktop: Xvfb did not start" >&2; exit 97; fi
export DISPLAY=":$(head -n1 "$display_file")"
rm -f "$display_file"
export QT_QPA_PLATFORM=xcb

openbox --sm-disable >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 1 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.05
done
picom --backend xrender --no-fading-openclose >/dev/null 2>&1 &
pids+=($!)
sleep 1
if ! kill -0 "${pids[-1]}" 2>/dev/null; then echo "privatedesktop: picom did not start" >&2; exit 97; fi

"$@"
exit $?
