#!/usr/bin/env bash
# A region capture as a user makes it with the real program: the tray
# program runs, a second start without options asks it for a region, xdotool
# drags one and presses Enter (then Ctrl+S into the file dialog). Checked with
# ImageMagick against the root window, sqlite3 on history.db and xclip.
#
#   tst_capture_e2e.sh <path of the tessary program>
set -u
exe=$1
work=$(mktemp -d /tmp/tessary-e2e.XXXXXX)
export HOME=$work/home
export XDG_CONFIG_HOME=$HOME/.config XDG_DATA_HOME=$HOME/.local/share XDG_CACHE_HOME=$HOME/.cache
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME"

. "$(dirname "$0")/../support/e2e.sh"

pids=()
trap quit_and_clean_up EXIT

# Something still and busy to capture.
convert -size 1200x800 plasma:fractal -seed 7 "$work/pattern.png"
display -geometry +100+100 "$work/pattern.png" >/dev/null 2>&1 & pids+=($!)
wait_for_window 'display.*'
until_ok 300 screen_still || echo "note: the screen does not hold still after 30 s"
# The overlay logs the selection a drag made (a debug line of its category).
export QT_LOGGING_RULES="tessary.capture.debug=true"
"$exe" >"$work/tray.log" 2>&1 & pids+=($!)
wait_for_tray

# The program's log says Save As wrote a file whose path matches the pattern.
saved_to() { program_log_has "Saved\( asynchronously\)\? to .*$1"; }
# No window of the program's as large as the screen is mapped any more.
overlay_gone() {
  local w size
  size=$(screen_size)
  for w in $(program_windows); do
    [ "$(xdotool getwindowgeometry "$w" 2>/dev/null | awk '/Geometry:/{print $2}')" = "$size" ] && return 1
  done
  return 0
}

# Grabs the root, starts the program again, drags (300,200)-(700,500) and runs
# the action; leaves the expected region in crop-<name>.png. The action
# waits for its own outcome.
capture() {
  local name=$1; shift
  import -window root "$work/root-$name.png"
  "$exe" >>"$work/second.log" 2>&1
  wait_for_overlay
  after_log 'Overlay · selection made' -- xdotool mousemove 300 200 mousedown 1 mousemove 500 350 mousemove 700 500 mouseup 1
  "$@"
  # The next root grab must not see the overlay.
  until_ok 150 overlay_gone || echo "note: the overlay is still mapped 15 s after the action"
  convert "$work/root-$name.png" -crop 401x301+300+200 +repage "$work/crop-$name.png"
}

history_rows() { sqlite3 "$(find "$HOME" -name history.db | head -1)" 'SELECT count(*) FROM shots' 2>/dev/null; }
# The automatic save logs nothing; its history row, which names the file
# written, comes once the file is there.
enter() {
  xdotool key Return
  until_ok 300 eval '[ "$(history_rows)" = 1 ]' || echo "note: no history row 30 s after Enter"
}

echo text | xclip -selection clipboard >/dev/null 2>&1
capture enter enter
file=$(find "$HOME" -path '*/Screenshots/*' -name 'Tessary_Region_*.png' | head -1)
db=$(find "$HOME" -name history.db | head -1)
if [ -z "$file" ]; then
  fail "no PNG in the Screenshots folder"
else
  [[ $(basename "$file") =~ ^Tessary_Region_[0-9]{4}-[0-9]{2}-[0-9]{2}_[0-9]{2}-[0-9]{2}-[0-9]{2}\.png$ ]] \
    && pass "template name $(basename "$file")" || fail "name $(basename "$file")"
  [ "$(differs "$file" "$work/crop-enter.png")" = 0 ] && pass "file equals the region" || fail "file differs"
fi
rows=$(sqlite3 "$db" "SELECT count(*) || ' ' || group_concat(category) FROM shots" 2>/dev/null)
[ "$rows" = "1 screenshot" ] && pass "history row" || fail "history rows: $rows"
clipboard_is_region() {
  xclip -selection clipboard -t image/png -o >"$work/clip.png" 2>/dev/null &&
    [ "$(differs "$work/clip.png" "$work/crop-enter.png")" = 0 ]
}
until_ok 100 clipboard_is_region && pass "clipboard holds the image" || fail "clipboard"

# The file dialog: a window of the program's that was not there before, with
# the keyboard focus.
new_window_focused() {
  local win
  win=$(xdotool getwindowfocus 2>/dev/null) || return 1
  is_ours "$win" && ! printf '%s\n' "$1" | grep -qx "$win"
}
saveas() {
  local before
  before=$(program_windows)
  xdotool key ctrl+s
  until_ok 150 new_window_focused "$before" || echo "note: no file dialog has the focus 15 s after Ctrl+S"
  xdotool key ctrl+a
  xdotool type --delay 15 "$work/saved-as.png"
  # The dialog has taken the name (and its completion, if any, has shown).
  until_ok 50 picture_still "$(xdotool getwindowfocus)"
  xdotool key Return
  until_ok 300 saved_to "$work/saved-as.png" || echo "note: no save to saved-as.png in the log after 30 s"
}
echo text | xclip -selection clipboard >/dev/null 2>&1
capture saveas saveas
if [ -f "$work/saved-as.png" ]; then
  [ "$(differs "$work/saved-as.png" "$work/crop-saveas.png")" = 0 ] && pass "Save As file equals the region" \
    || fail "Save As file differs"
else
  fail "Save As wrote nothing"
fi
[ "$(sqlite3 "$db" 'SELECT count(*) FROM shots')" = 1 ] && pass "no history row for Save As" || fail "Save As recorded"
[ "$(find "$HOME" -path '*/Screenshots/*' -name '*.png' | wc -l)" = 1 ] && pass "Save As made no automatic file" \
  || fail "automatic file for Save As"

[ "$failures" = 0 ] || { echo "$failures check(s) failed; log: $work/tray.log"; exit 1; }
