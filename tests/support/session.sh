#!/usr/bin/env bash
# Runs a command inside a private desktop session, the way the tests need it:
#   a fresh temporary HOME with its own XDG folders,
#   Xvfb on a free display (1920x1080x24, no key auto-repeat), openbox, a
#   tray host (trayer),
#   a D-Bus session bus with an unlocked gnome-keyring.
# Everything started here is stopped again, whatever the command's outcome;
# the command's exit code is passed on.
#
#   tests/support/session.sh COMMAND [ARGS...]
#
# TESSARY_SESSION_KEEP_HOME=1 leaves the temporary home in place for a look;
# TESSARY_SESSION_COMPOSITOR=1 adds the picom compositing manager;
# TESSARY_SESSION_SCREEN=WxH gives the screen another size (benchmarks at 4K).
set -u

if [ -z "${TESSARY_SESSION_INNER:-}" ]; then
  # Outer half: a fresh home, then a private bus around the inner half.
  SESSION_HOME=$(mktemp -d /tmp/tessary-session-XXXXXX)
  cleanup_home() {
    if [ -z "${TESSARY_SESSION_KEEP_HOME:-}" ]; then rm -rf "$SESSION_HOME"; else echo "session home kept: $SESSION_HOME" >&2; fi
  }
  trap cleanup_home EXIT
  mkdir -p "$SESSION_HOME"/{.local/share,.config,.cache,.local/state,run}
  chmod 700 "$SESSION_HOME/run"
  export HOME="$SESSION_HOME"
  export XDG_DATA_HOME="$SESSION_HOME/.local/share"
  export XDG_CONFIG_HOME="$SESSION_HOME/.config"
  export XDG_CACHE_HOME="$SESSION_HOME/.cache"
  export XDG_STATE_HOME="$SESSION_HOME/.local/state"
  export XDG_RUNTIME_DIR="$SESSION_HOME/run"
  unset TESSARY_DEV QT_SCALE_FACTOR SESSION_MANAGER DBUS_SESSION_BUS_ADDRESS
  # The system's own python3, whose Debian modules (botocore, opencv) the
  # tests use: a version manager's shim earlier on the PATH would pick
  # another interpreter and, on a busy machine, take seconds to start.
  PATH=$(printf %s "$PATH" | tr ':' '\n' | grep -v '/\.pyenv/' | paste -sd: -)
  export PATH
  unset PYENV_VERSION
  export TESSARY_SESSION_INNER=1
  dbus-run-session -- "$0" "$@"
  exit $?
fi

# Inner half: inside the private bus.
# Every step that waits on another program (the keyring's start, an X client
# asking the server) is bounded, so one that stalls ends in a message naming
# it rather than in a session that hangs until the test's own limit. What the
# program says on standard error is dropped.
bounded() {
  local seconds=$1; shift
  timeout -k 5 "$seconds" "$@" 2>/dev/null
  local status=$?
  if [ $status -eq 124 ] || [ $status -eq 137 ]; then echo "session: $1 did not answer within $seconds s" >&2; fi
  return $status
}
pids=()
stop_all() {
  for ((i=${#pids[@]}-1; i>=0; i--)); do kill "${pids[$i]}" 2>/dev/null; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null; done
  if [ -n "${GNOME_KEYRING_PID:-}" ]; then kill "$GNOME_KEYRING_PID" 2>/dev/null; fi
}
trap stop_all EXIT

# Xvfb on the first free display it finds, waited for until it answers a
# client: one that names its display and is gone when the window manager
# connects (seen once on a busy machine) is started again. The keyring starts
# while the first X server does: unlocked with a throw-away password fed on
# standard input. Each start is waited for with a generous bound (a loaded
# machine can take many seconds), cut short as soon as it is there.
xvfb_up=""
for attempt in 1 2 3; do
  display_file=$(mktemp)
  Xvfb -displayfd 3 -screen 0 "${TESSARY_SESSION_SCREEN:-1920x1080}x24" -nolisten tcp -ac 3>"$display_file" >/dev/null 2>&1 &
  xvfb_pid=$!
  pids+=("$xvfb_pid")
  if [ "$attempt" = 1 ]; then
    # Into a file, not a pipe: the daemon it leaves behind could hold a pipe
    # open, and the session would wait on it.
    keyring_env="$HOME/.cache/keyring.env"
    if printf 'tessary-test\n' | bounded 60 gnome-keyring-daemon --unlock --components=secrets >"$keyring_env"; then
      eval "$(cat "$keyring_env")"
      export GNOME_KEYRING_CONTROL GNOME_KEYRING_PID
    else
      echo "session: going on without the keyring" >&2
    fi
  fi
  for _ in $(seq 1 1200); do
    [ -s "$display_file" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.05
  done
  if [ -s "$display_file" ]; then
    export DISPLAY=":$(head -n1 "$display_file")"
    if bounded 20 xdpyinfo >/dev/null && kill -0 "$xvfb_pid" 2>/dev/null; then xvfb_up=1; fi
  fi
  rm -f "$display_file"
  if [ -n "$xvfb_up" ]; then break; fi
  kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null
  echo "session: Xvfb did not come up (attempt $attempt)" >&2
done
if [ -z "$xvfb_up" ]; then echo "session: Xvfb did not start" >&2; exit 97; fi
export QT_QPA_PLATFORM=xcb

# The window manager, waited for until it has claimed the screen and
# announced what it supports (xdotool and wmctrl read _NET_SUPPORTED), before
# the tray starts. One that exits on the way is started again; its messages
# go to the session's home, and are shown when it never comes up.
wm_log="$HOME/.cache/openbox.log"
# Openbox's own settings, less what a test's real clicks, wheel turns and keys
# could set off by landing on the bare desktop: one desktop (a wheel turn or
# Ctrl+Alt+arrow would switch to an empty one) and no desktop menus (whose
# "Exit" ends the window manager).
mkdir -p "$XDG_CONFIG_HOME/openbox"
sed -e 's|<number>[0-9]*</number>|<number>1</number>|' \
    -e '/<context name="Root">/,/<\/context>/d' \
    /etc/xdg/openbox/rc.xml >"$XDG_CONFIG_HOME/openbox/rc.xml"
wm_ready() { bounded 20 xprop -root _NET_SUPPORTED | grep -q '_NET_ACTIVE_WINDOW'; }
wm_up=""
for attempt in 1 2 3; do
  openbox --sm-disable >>"$wm_log" 2>&1 &
  wm_pid=$!
  for _ in $(seq 1 600); do
    wm_ready && break
    kill -0 "$wm_pid" 2>/dev/null || break
    sleep 0.05
  done
  # Running, not only announced: one that died leaves its root properties.
  if wm_ready && kill -0 "$wm_pid" 2>/dev/null; then pids+=("$wm_pid"); wm_up=1; break; fi
  kill "$wm_pid" 2>/dev/null; wait "$wm_pid" 2>/dev/null
  echo "session: openbox did not come up (attempt $attempt)" >&2
done
if [ -z "$wm_up" ]; then
  echo "session: no window manager; openbox said:" >&2
  tail -5 "$wm_log" >&2
  exit 97
fi
if [ -n "${TESSARY_SESSION_COMPOSITOR:-}" ]; then
  picom --backend xrender --no-fading-openclose >/dev/null 2>&1 &
  pids+=($!)
  sleep 1
  if ! kill -0 "${pids[-1]}" 2>/dev/null; then echo "session: picom did not start" >&2; exit 97; fi
fi
trayer --edge top --align right --widthtype request --height 24 --transparent false >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 1 600); do
  bounded 20 xwininfo -root -tree | grep -q '"trayer"' && break
  kill -0 "${pids[-1]}" 2>/dev/null || break
  sleep 0.05
done
# No key auto-repeat: the server repeats a synthetic key too, so a key that a
# starved xdotool holds for over 660 ms between press and release would
# arrive many times. (Set last: openbox sets the keyboard up as it starts.)
bounded 20 xset r off

"$@"
status=$?
if ! kill -0 "$wm_pid" 2>/dev/null; then
  echo "session: openbox exited while the command ran; it said:" >&2
  tail -5 "$wm_log" >&2
fi
exit $status
