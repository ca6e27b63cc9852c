# Shared pieces of the end-to-end scripts, sourced by each once it has set
# $work (its scratch folder) and its XDG folders. They drive the real program
# with xdotool the way a user would, and wait for what the screen shows rather
# than for fixed times, since a loaded machine can be many times slower.

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "PASS: $*"; }

# differs <a> <b>: the number of pixels in which two pictures differ.
differs() { compare -metric AE "$1" "$2" null: 2>&1; }

# A sanitizer build runs everything several times slower: every bound below
# stretches by the factor the build stretches CTest's limits by.
slow=${TESSARY_TEST_SLOW_FACTOR:-1}

# until_ok <n> <command...>: waits up to n tenths of a second (times the
# build's slowness) for the command to succeed.
until_ok() {
  local n=$(($1 * slow)) i
  shift
  for i in $(seq "$n"); do "$@" && return 0; sleep 0.1; done
  return 1
}

# xsearch ARGS: xdotool search, asked again while it ends on an X error; it
# gives up halfway (and lists nothing) when a window vanishes under it.
xsearch() {
  local out rc i
  for i in 1 2 3 4 5; do
    out=$(xdotool search "$@" 2>"$work/xsearch.err"); rc=$?
    grep -q 'X Error' "$work/xsearch.err" || break
    sleep 0.1
  done
  [ -z "$out" ] || printf '%s\n' "$out"
  return $rc
}

# window_name <window>: the window's name as the UTF-8 of its _NET_WM_NAME
# (else WM_NAME), read as bytes so that it is the same in any locale: xdotool
# and xprop turn a name outside ASCII into question marks in the POSIX one.
# (Qt's has the application's name after the title: "控制中心 — Tessary".)
window_name() {
  local line
  line=$(xprop -id "$1" -notype -f _NET_WM_NAME 8x _NET_WM_NAME 2>/dev/null)
  [[ $line == *" = "* ]] || line=$(xprop -id "$1" -notype -f WM_NAME 8x WM_NAME 2>/dev/null)
  [[ $line == *" = "* ]] || return 1
  printf '%s' "${line#* = }" | sed 's/0x//g; s/[, ]//g' | xxd -r -p
}
# windows_named <instance> <regex>: the visible windows of that WM_CLASS
# instance ("tessary", "xterm") whose name matches the extended regular
# expression, one id a line.
windows_named() {
  local w
  for w in $(xsearch --onlyvisible --classname "^$1\$"); do
    window_name "$w" | LC_ALL=C.UTF-8 grep -qE -- "$2" && echo "$w"
  done
  return 0
}

# stop_own PID...: stops those of the given processes (started by this
# script) that still run as its children. One that has ended soon has its
# number taken by another process on a busy machine (process numbers wrap at
# 32768), which a plain kill would stop in its place.
stop_own() {
  local p
  for p in "$@"; do
    [ "$(ps -o ppid= -p "$p" 2>/dev/null | tr -d ' ')" = "$$" ] && kill "$p" 2>/dev/null
  done
  return 0
}

# The program's own log for the current data folder.
program_log_has() { cat "$XDG_DATA_HOME"/Morvane/Tessary/logs/app-*.log 2>/dev/null | grep -q "$1"; }

# log_mark: the number of lines in the program's log now, for log_since.
# log_since <mark> <regex> [count]: the log has at least count (1) lines
# matching the (basic) regular expression after the mark's line.
program_log() { cat "$XDG_DATA_HOME"/Morvane/Tessary/logs/app-*.log 2>/dev/null; }
log_mark() { program_log | wc -l; }
log_since() { [ "$(program_log | tail -n "+$(($1 + 1))" | grep -c -- "$2")" -ge "${3:-1}" ]; }
# after_log <regex> [count] -- <command...>: runs the command, then waits up
# to 30 s for the program to log that many lines matching the pattern, which
# it writes once it has handled what the command sent. Says so when none came.
after_log() {
  local pattern=$1 count=1 mark
  shift
  [ "$1" = -- ] || { count=$1; shift; }
  shift
  mark=$(log_mark)
  "$@"
  until_ok 300 log_since "$mark" "$pattern" "$count" && return 0
  echo "note: the log has no $count line(s) of \"$pattern\" 30 s after: $*"
  return 1
}

# tray_icon_docked: a window of the program's the size of a tray icon is on
# screen, which it is only once the tray host has taken it in.
tray_icon_docked() {
  local w
  for w in $(xsearch --onlyvisible --classname tessary); do
    xwininfo -id "$w" 2>/dev/null | awk '/Width:/{w=$2} /Height:/{h=$2} END{exit !(w<=32 && h<=32 && w>8)}' && return 0
  done
  return 1
}

# wait_for_tray [pid]: the program just started has set up its tray icon and
# the tray host has docked it. A busy machine can take long to start it: the
# bound is two minutes, cut short when the program is gone.
wait_for_tray() {
  local pid=${1:-} i
  for i in $(seq 1200); do
    if program_log_has 'System tray initialized'; then
      until_ok 150 tray_icon_docked || echo "note: the tray icon is not docked 15 s after the tray set-up"
      return 0
    fi
    if [ -n "$pid" ] && ! kill -0 "$pid" 2>/dev/null; then
      echo "note: the program ended before it set up its tray"
      return 1
    fi
    sleep 0.1
  done
  echo "note: no tray set-up in the log after 120 s"
  return 1
}

# window_shown <instance>: a window of that WM_CLASS instance (a regular
# expression: "xterm", "display.*" for ImageMagick's "display-im6.q16")
# is mapped; wait_for_window <instance> waits 30 s for one.
window_shown() { [ -n "$(xsearch --onlyvisible --classname "^$1\$")" ]; }
wait_for_window() { until_ok 300 window_shown "$1" || { echo "note: no $1 window after 30 s"; return 1; }; }
# compositor_up: a compositing manager has taken this display (picom makes a
# window of its name when it does); wait_for_compositor waits 30 s for it.
compositor_up() { xwininfo -root -tree 2>/dev/null | grep -q '"picom"'; }
wait_for_compositor() { until_ok 300 compositor_up || { echo "note: no compositor after 30 s"; return 1; }; }
# screen_still: two grabs of the whole screen a moment apart are the same.
screen_sum() { import -window root rgb:- 2>/dev/null | md5sum | cut -c1-32; }
screen_still() { local a; a=$(screen_sum); sleep 0.2; [ "$(screen_sum)" = "$a" ]; }

# pixel_at <x> <y>: the screen's colour there, as ImageMagick writes it.
pixel_at() { import -window root -crop "1x1+$1+$2" -depth 8 txt:- 2>/dev/null | awk 'NR==2{print $3}'; }
# until_pixel_changes <x> <y> <colour> [tenths]: waits (10 s by default) until
# the screen there no longer shows the colour, for a widget that paints there.
until_pixel_changes() {
  local x=$1 y=$2 was=$3 n=${4:-100}
  until_ok "$n" eval '[ "$(pixel_at '"$x"' '"$y"')" != "'"$was"'" ]'
}

# is_ours <window>: the window is one of the program's.
is_ours() { xprop -id "$1" WM_CLASS 2>/dev/null | grep -q '"tessary"'; }
# focused_is_ours: the keyboard focus is on a window of the program.
focused_is_ours() { is_ours "$(xdotool getwindowfocus 2>/dev/null)"; }

# overlay_focused: a window of the program's as large as the screen holds the
# keyboard focus (the capture overlay or the region picker, which take it
# when they open).
screen_size() { xdotool getdisplaygeometry | tr ' ' x; }
overlay_focused() {
  local win
  win=$(xdotool getwindowfocus 2>/dev/null) || return 1
  is_ours "$win" || return 1
  [ "$(xdotool getwindowgeometry "$win" 2>/dev/null | awk '/Geometry:/{print $2}')" = "$(screen_size)" ]
}
# wait_for_overlay: up to 15 s for it.
wait_for_overlay() { until_ok 150 overlay_focused || echo "note: no full-screen window has the focus after 15 s"; }

# The program's mapped windows, one id a line.
program_windows() { xsearch --onlyvisible --classname tessary | sort; }
# a_window_since <list>: the program has mapped a window not in the list.
a_window_since() { [ -n "$(comm -13 <(printf '%s\n' "$1") <(program_windows))" ]; }

# open_from_tray <row>: the tray icon's menu (the icon sits at the top right,
# in trayer), the row-th entry reached with the keyboard so the menu's size at
# any scale does not matter, until a full-screen window has the focus. The
# first key is sent again until the menu's picture shows it arrived: keys sent
# before the menu has grabbed the keyboard go to the window that has the
# focus. Tried again when a busy program answered nothing.
open_from_tray() {
  local row=$1 try before menu keys=()
  for ((try = 1; try < row; try++)); do keys+=(Down); done
  for try in 1 2 3; do
    before=$(program_windows)
    xdotool mousemove 1904 9 click 3
    if until_ok 100 popup_since "$before"; then
      menu=$(popup_since "$before")
      if key_reaches "$menu" Down; then
        xdotool key --delay 60 "${keys[@]}" Return
        # Focused, then drawn: its picture holds still.
        until_ok 100 overlay_focused && { until_ok 50 picture_still "$(xdotool getwindowfocus)"; return 0; }
      fi
    fi
    echo "note: the tray menu's entry $row opened nothing focused (try $try)"
    # A menu still open is closed; keys go to no other program's window.
    focused_is_ours && xdotool key Escape
    until_ok 100 eval '! a_window_since "$before"'
  done
  return 1
}

# key_reaches <window> <key>: once the window's picture holds still, the
# key, sent again (up to five times) until the picture changes.
window_sum() { import -window "$1" rgb:- 2>/dev/null | md5sum | cut -c1-32; }
picture_changed() { [ "$(window_sum "$1")" != "$2" ]; }
picture_still() { local a; a=$(window_sum "$1"); sleep 0.1; [ "$(window_sum "$1")" = "$a" ]; }
key_reaches() {
  local win=$1 key=$2 sum i
  until_ok 50 picture_still "$win"
  sum=$(window_sum "$win")
  for i in 1 2 3 4 5; do
    xdotool key "$key"
    until_ok 30 picture_changed "$win" "$sum" && return 0
  done
  return 1
}

# For a script's exit trap: the program quits, the script's own processes
# ($pids) stop, and the scratch folder goes unless TESSARY_KEEP_TEST_HOME is
# set.
# own_program_runs: one of $pids is the program (it runs as this script's
# child and has not yet ended).
own_program_runs() {
  local p name
  name=$(basename "$exe" | cut -c1-15)
  for p in "${pids[@]}"; do
    [ "$(ps -o ppid= -p "$p" 2>/dev/null | tr -d ' ')" = "$$" ] || continue
    [ "$(ps -o comm= -p "$p" 2>/dev/null)" = "$name" ] || continue
    case $(ps -o stat= -p "$p" 2>/dev/null) in Z*) ;; *) return 0 ;; esac
  done
  return 1
}
quit_and_clean_up() {
  "$exe" --quit >/dev/null 2>&1
  # Ten seconds for it to end on its own; what still runs then is stopped.
  until_ok 100 eval '! own_program_runs'
  stop_own "${pids[@]}"
  wait 2>/dev/null
  [ -n "${TESSARY_KEEP_TEST_HOME:-}" ] || rm -rf "$work"
}

# popup_since <list>: the first window of the program's mapped since the list
# that passes the window manager by (a menu, not a toast that showed up
# meanwhile, as the start-up notice does on a busy machine); true when there
# is one.
popup_since() {
  local w
  for w in $(comm -13 <(printf '%s\n' "$1") <(program_windows)); do
    xwininfo -id "$w" 2>/dev/null | grep -q 'Override Redirect State: yes' && { echo "$w"; return 0; }
  done
  return 1
}
