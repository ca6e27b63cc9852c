#!/usr/bin/env bash
# Runs a command inside a private desktop session, the way the tests need it:
#   a fresh temporary HOME with its own XDG folders,
#   an environment of its own whatever the caller's (a UTF-8 locale, no
#   desktop, input method, Qt or Wayland settings of the caller's desktop),
#   an X server on a free display (Xvfb, 1920x1080x24; no key auto-repeat)
#   that the session's clients alone reach, openbox, a tray host (trayer),
#   a D-Bus session bus with an unlocked gnome-keyring.
# Everything started here is stopped again, whatever the command's outcome;
# the command's exit code is passed on (97: the session could not be set up).
#
#   tests/support/session.sh COMMAND [ARGS...]
#
# Variables it reads (a test sets them with CTest's ENVIRONMENT property, or
# runs "session.sh env NAME=value PROGRAM" for what the command alone needs,
# since the session clears the caller's Qt settings such as QT_SCALE_FACTOR):
#   TESSARY_SESSION_MONITORS=2      two monitors side by side, 1920x1080 at
#                                   0,0 and 2560x1440 at 1920,0 (one desktop
#                                   of 4480x1440): real RandR outputs of
#                                   Xorg's dummy driver, so Qt sees two
#                                   screens (Xvfb gives it only one);
#   TESSARY_SESSION_MONITORS=hidpi  one 3840x2160 monitor that Qt scales by 2
#                                   (Xft.dpi 192, as a desktop sets it), also
#                                   on Xorg;
#   TESSARY_SESSION_SCREEN=WxH      Xvfb's screen of another size (benchmarks
#                                   at 4K);
#   TESSARY_SESSION_COMPOSITOR=1    adds the picom compositing manager;
#   TESSARY_SESSION_KEEP_HOME=1     leaves the temporary home for a look.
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
  # The same environment whatever the caller's, from a full desktop to a
  # root console with only HOME and PATH: a UTF-8 locale (in the POSIX locale
  # xdotool, xprop and the X libraries turn every name outside ASCII into
  # question marks), the user's names, and none of the caller's desktop,
  # display, input method or Qt settings.
  unset LANGUAGE LC_ALL $(compgen -e | grep -E '^(LC_|QT_|GDK_|GTK_|XDG_SESSION_|WAYLAND_)')
  unset TESSARY_DEV SESSION_MANAGER DBUS_SESSION_BUS_ADDRESS DISPLAY XAUTHORITY XMODIFIERS \
        XDG_CURRENT_DESKTOP DESKTOP_SESSION XDG_DATA_DIRS XDG_CONFIG_DIRS XCURSOR_THEME XCURSOR_SIZE
  export LANG=C.UTF-8
  USER=${USER:-$(id -un)}
  export USER LOGNAME=${LOGNAME:-$USER} SHELL=${SHELL:-/bin/sh}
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
# A process started here that has ended soon has its number taken by another
# process on a busy machine (process numbers wrap at 32768): only those still
# the session's children are stopped, and the keyring only while it is one.
pids=()
stop_own() { [ "$(ps -o ppid= -p "$1" 2>/dev/null | tr -d ' ')" = "$$" ] && kill "$1" 2>/dev/null; }
stop_all() {
  for ((i=${#pids[@]}-1; i>=0; i--)); do stop_own "${pids[$i]}"; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null; done
  if [ -n "${GNOME_KEYRING_PID:-}" ] && [ "$(ps -o comm= -p "$GNOME_KEYRING_PID" 2>/dev/null)" = gnome-keyring-d ]; then
    kill "$GNOME_KEYRING_PID" 2>/dev/null
  fi
}
trap stop_all EXIT

# The X server: Xvfb, or Xorg with its dummy driver where the session is to
# have monitors of its own (TESSARY_SESSION_MONITORS).
monitors=${TESSARY_SESSION_MONITORS:-}
case $monitors in
  "" | 1) monitors="" ;;
  2 | hidpi) ;;
  *) echo "session: TESSARY_SESSION_MONITORS=$monitors: give 2 or hidpi" >&2; exit 97 ;;
esac
if [ -n "$monitors" ]; then
  for program in Xorg cvt xrandr xrdb; do
    command -v "$program" >/dev/null ||
      { echo "session: $program is missing (xserver-xorg-core, xserver-xorg-video-dummy, xcvt, x11-xserver-utils)" >&2; exit 97; }
  done
fi

# modeline <width> <height> <rate>: cvt's mode line without its keyword.
modeline() { cvt "$@" | sed -n 's/^Modeline //p'; }
# The dummy driver's screen cannot grow once the server runs, and its clock
# stops at 300 MHz: the server starts at the whole desktop's size, in a mode
# of a low enough refresh rate (4480x1440 at 30 Hz: 256 MHz; 3840x2160 at
# 24 Hz: 267 MHz), and xrandr then lays the monitors out in it.
# (write_xorg_conf <width> <height> <rate>)
write_xorg_conf() {
  local width=$1 height=$2 rate=$3 mode
  mode=$(modeline "$width" "$height" "$rate")
  cat >"$HOME/.cache/xorg.conf" <<CONF
Section "ServerFlags"
  Option "AutoAddDevices" "false"
  Option "AutoAddGPU" "false"
  Option "DontVTSwitch" "true"
EndSection
Section "Device"
  Identifier "dummy"
  Driver "dummy"
  VideoRam 262144
EndSection
Section "Monitor"
  Identifier "monitor"
  HorizSync 5.0 - 1000.0
  VertRefresh 5.0 - 200.0
  Modeline $mode
EndSection
Section "Screen"
  Identifier "screen"
  Device "dummy"
  Monitor "monitor"
  DefaultDepth 24
  SubSection "Display"
    Depth 24
    Modes ${mode%% *}
    Virtual $width $height
  EndSubSection
EndSection
CONF
}
# start_x_server [display]: the server on the given display, or on the first
# free one it finds, whose number it writes to descriptor 3 once it listens.
# (Run in the background, it becomes the server: its process id is the server's.)
start_x_server() {
  local where=(-displayfd 3)
  if [ -n "${1:-}" ]; then where=(":$1"); echo "$1" >&3; fi
  case $monitors in
    # (-noreset: until the window manager stays connected, the clients that
    # ask whether the server is up come and go, and a server that resets as
    # the last one goes refuses the next.)
    "") exec Xvfb "${where[@]}" -screen 0 "${TESSARY_SESSION_SCREEN:-1920x1080}x24" -nolisten tcp -ac -noreset ;;
    2) write_xorg_conf 4480 1440 30 ;;&
    hidpi) write_xorg_conf 3840 2160 24 ;;&
    *)
      # Sharing the console's virtual terminal, never switching it: a session
      # has no terminal of its own, and others may run beside it.
      exec Xorg "${where[@]}" -config "$HOME/.cache/xorg.conf" -logfile "$HOME/.cache/xorg.log" \
        -noreset -nolisten tcp -ac -sharevts -novtswitch ;;
  esac
}

# On Linux an X client tries the abstract socket "@/tmp/.X11-unix/X<n>"
# before the socket file, whatever form DISPLAY takes, and that name is shared
# by every root on the machine that shares its network: a server of another
# root that holds it gets the session's clients. So the session's server, or
# failing that a relay of the session's to its socket file, must hold it; a
# name held cannot be taken by another server while the session runs.
# (abstract_holder <n>: the socket inode listening under display n's name.)
abstract_holder() {
  awk -v name="@/tmp/.X11-unix/X$1" '$8 == name && $4 == "00010000" { print $7 }' /proc/net/unix
}
# holds <pid> <inode>: the process has that socket open.
holds() { [ -n "$2" ] && ls -l "/proc/$1/fd" 2>/dev/null | grep -q "socket:\[$2\]"; }
# free_display: a display number nothing on the machine answers for, here or
# under the abstract name.
free_display() {
  local n
  for ((n = 1; n < 1000; n++)); do
    [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] || [ -n "$(abstract_holder "$n")" ] || { echo "$n"; return; }
  done
}
# own_display <server pid> <n>: display n answers through the session's own
# sockets only (a relay is started to hold a free name).
own_display() {
  local pid=$1 n=$2 holder
  [ -S "/tmp/.X11-unix/X$n" ] || return 1
  [ -r /proc/net/unix ] || return 0
  holder=$(abstract_holder "$n")
  holds "$pid" "$holder" && return 0
  [ -z "$holder" ] || return 1
  socat "ABSTRACT-LISTEN:/tmp/.X11-unix/X$n,fork" "UNIX-CONNECT:/tmp/.X11-unix/X$n" >>"$x_log" 2>&1 &
  pids+=($!)
  for _ in $(seq 1 100); do
    holds "${pids[-1]}" "$(abstract_holder "$n")" && { echo "session: display :$n's abstract name is held by a relay" >>"$x_log"; return 0; }
    kill -0 "${pids[-1]}" 2>/dev/null || break
    sleep 0.05
  done
  return 1
}

# The X server on a free display, waited for until it listens on its sockets
# alone and answers a client: one that names its display and is gone when the
# window manager connects (seen once on a busy machine) is started again, and
# one whose display another server answers for is started again on a number
# nothing holds. The keyring starts while the first X server does: unlocked
# with a throw-away password fed on standard input. Each start is waited for
# with a generous bound (a loaded machine can take many seconds), cut short as
# soon as it is there.
x_log="$HOME/.cache/x-server.log"
x_up="" explicit=""
for attempt in 1 2 3; do
  display_file=$(mktemp)
  start_x_server $explicit 3>"$display_file" >>"$x_log" 2>&1 &
  x_pid=$!
  pids+=("$x_pid")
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
    [ -s "$display_file" ] && [ -S "/tmp/.X11-unix/X$(head -n1 "$display_file")" ] && break
    kill -0 "$x_pid" 2>/dev/null || break
    sleep 0.05
  done
  explicit=""
  if [ -s "$display_file" ] && kill -0 "$x_pid" 2>/dev/null; then
    display_number=$(head -n1 "$display_file")
    export DISPLAY=":$display_number"
    if ! own_display "$x_pid" "$display_number"; then
      echo "session: display $DISPLAY is answered through sockets not of this session's X server" >&2
      explicit=$(free_display)
    elif bounded 20 xdpyinfo >/dev/null && kill -0 "$x_pid" 2>/dev/null; then
      x_up=1
    fi
  fi
  rm -f "$display_file"
  if [ -n "$x_up" ]; then break; fi
  stop_own "$x_pid"; wait "$x_pid" 2>/dev/null
  echo "session: the X server did not come up (attempt $attempt)" >&2
done
if [ -z "$x_up" ]; then
  echo "session: no X server; it said:" >&2
  tail -5 "$x_log" >&2
  exit 97
fi
export QT_QPA_PLATFORM=xcb

# The monitors, laid out in the server's screen as RandR outputs of their own
# (Qt makes a screen of each) and checked as the X server reports them.
# (add_mode <output> <width> <height> <rate>: cvt's mode for the output.)
add_mode() {
  local mode
  mode=$(modeline "$2" "$3" "$4")
  # shellcheck disable=SC2086
  bounded 20 xrandr --newmode $mode && bounded 20 xrandr --addmode "$1" "${mode%% *}" && echo "${mode%% *}"
}
if [ "$monitors" = 2 ]; then
  left=$(add_mode DUMMY0 1920 1080 30) && right=$(add_mode DUMMY1 2560 1440 30) &&
    bounded 20 xrandr --output DUMMY0 --mode "$left" --pos 0x0 --primary --output DUMMY1 --mode "$right" --pos 1920x0
  want_monitors="1920/508x1080/286+0+0 2560/677x1440/381+1920+0"
elif [ "$monitors" = hidpi ]; then
  # What desktops tell Qt of a doubled screen: Xft.dpi.
  echo 'Xft.dpi: 192' | bounded 20 xrdb -merge
  want_monitors="3840/1016x2160/571+0+0"
fi
if [ -n "$monitors" ]; then
  have_monitors=$(bounded 20 xrandr --listmonitors | awk 'NR > 1 { print $3 }' | paste -sd' ')
  if [ "$have_monitors" != "$want_monitors" ]; then
    echo "session: the monitors are \"$have_monitors\", not \"$want_monitors\"" >&2
    exit 97
  fi
fi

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
  stop_own "$wm_pid"; wait "$wm_pid" 2>/dev/null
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
  # Up once it has made its window (with the display's compositing taken).
  for _ in $(seq 1 600); do
    bounded 20 xwininfo -root -tree | grep -q '"picom"' && break
    kill -0 "${pids[-1]}" 2>/dev/null || break
    sleep 0.05
  done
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
