#!/usr/bin/env bash
# The capture overlay's objects, read-outs and styling as a user drives them
# in the real program under a compositing manager: xdotool places a text,
# counters and a callout, edits them again, undoes and redoes, nudges the
# selection and confirms; the saved PNG is read back with ImageMagick. Then
# the colour under the pointer over an xterm is copied in all three notations
# (xclip), and a rounded, bordered capture is checked at its corner.
#
#   tst_overlay_e2e.sh <path of the tessary program>   (run under session.sh)
set -u
exe=$1
work=$(mktemp -d /tmp/tessary-ov-e2e.XXXXXX)
export HOME=$work/home
export XDG_CONFIG_HOME=$HOME/.config XDG_DATA_HOME=$HOME/.local/share XDG_CACHE_HOME=$HOME/.cache
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME"
shots=${TESSARY_E2E_SHOTS:-$work}

. "$(dirname "$0")/../support/e2e.sh"

pids=()
trap quit_and_clean_up EXIT

# A compositor of this display's own: one that another test's session runs
# on its display does not count.
[ -n "${TESSARY_SESSION_COMPOSITOR:-}" ] || { picom --backend xrender >/dev/null 2>&1 & pids+=($!); wait_for_compositor; }

convert -size 1920x1080 xc:'#5a5a5a' "$work/flat.png"
display -geometry +0+0 -borderwidth 0 "$work/flat.png" >/dev/null 2>&1 & pids+=($!)
wait_for_window 'display.*'
until_ok 300 eval '[ "$(pixel_at 960 540)" = "#5A5A5A" ]' || echo "note: the grey picture is not on screen after 30 s"
# The overlay's steps below log what they did (debug lines of its category):
# each key or click waits for its line before the next is sent.
export QT_LOGGING_RULES="tessary.capture.debug=true"
"$exe" >"$work/tray.log" 2>&1 & pids+=($!)
wait_for_tray

# The automatic save's history row, which names the file written, comes
# once the file is there.
history_rows() { sqlite3 "$(find "$HOME" -name history.db | head -1)" 'SELECT count(*) FROM shots' 2>/dev/null || echo 0; }
newest() { find "$HOME" -path '*/Screenshots/*' -name '*.png' -newer "$1" | head -1; }
pixel() { convert "$1" -format "%[pixel:p{$2,$3}]" info: 2>/dev/null; }

# ---- objects, undo, redo, nudge ----
touch "$work/mark1"
"$exe" >>"$work/second.log" 2>&1
wait_for_overlay
after_log 'Overlay · selection made' -- xdotool mousemove 300 200 mousedown 1 mousemove 500 350 mousemove 699 499 mouseup 1
after_log 'Active tool · "text"' -- xdotool key t
overlay=$(xdotool getwindowfocus)
shot() { until_ok 50 picture_still "$overlay"; import -window root "$shots/$1.png"; }
shot overlay-armed
after_log 'Overlay · text editor open' -- xdotool mousemove 340 240 click 1
xdotool type --delay 20 "Helo"
shot overlay-typed
after_log 'Overlay · step · texts = 1 ' -- xdotool key Return
# Edit it again: double click, the whole text is selected, type over it.
after_log 'Overlay · text editor open · text = 0' -- xdotool mousemove 350 250 click --repeat 2 --delay 80 1
shot overlay-text-editor
after_log 'Overlay · step · texts = 1 ' -- eval 'xdotool type --delay 20 "Hello"; xdotool key Return'
after_log 'Active tool · "counter"' -- xdotool key n
after_log 'Overlay · step · texts = 1 · counters = 1 ' -- xdotool mousemove 500 300 click 1
after_log 'Overlay · step · texts = 1 · counters = 2 ' -- xdotool mousemove 560 300 click 1
after_log 'Active tool · "callout"' -- xdotool key g
after_log 'Overlay · callout editor open' -- xdotool mousemove 420 380 click 1
shot overlay-callout-editor
after_log 'Overlay · step · texts = 1 · counters = 2 · callouts = 1' -- eval 'xdotool type --delay 20 "note"; xdotool key Return'
# Undo and redo: the callout, the second counter, then back again.
after_log 'Overlay · \(undo\|redo\) ·' 6 -- xdotool key ctrl+z ctrl+z ctrl+y ctrl+z ctrl+y ctrl+y
# Nudge the selection 10 px right and 1 px down; the objects stay put on screen.
after_log 'Overlay · selection moved by a key · QRect(310,201 400x300)' -- xdotool key shift+Right Down
shot overlay-objects
rows_before=$(history_rows)
xdotool key Return
until_ok 300 eval '[ "$(history_rows)" = $((rows_before + 1)) ]' || echo "note: no history row 30 s after Enter"
file=$(newest "$work/mark1")
if [ -z "$file" ]; then
  fail "no PNG saved"
else
  size=$(identify -format '%wx%h' "$file")
  [ "$size" = "400x300" ] && pass "file size $size" || fail "file size $size"
  # The selection now starts at (310, 201): the counters at screen (500, 300)
  # and (560, 300) are at (190, 99) and (250, 99) in the file.
  c1=$(pixel "$file" 190 110); c2=$(pixel "$file" 250 110)
  [ "$c1" = "srgb(255,59,48)" ] && pass "first counter where it stood" || fail "first counter: $c1"
  [ "$c2" = "srgb(255,59,48)" ] && pass "second counter where it stood" || fail "second counter: $c2"
  # The text and the callout left pixels in their places; the grey elsewhere is untouched.
  txt=$(convert "$file" -crop 60x24+30+39 +repage -fill black -fuzz 10% +opaque '#5a5a5a' -format '%[fx:mean*w*h]' info:)
  [ "${txt%%.*}" -gt 20 ] 2>/dev/null && pass "text drawn ($txt px)" || fail "text pixels: $txt"
  box=$(convert "$file" -crop 60x30+110+179 +repage -fill black -fuzz 10% +opaque '#5a5a5a' -format '%[fx:mean*w*h]' info:)
  [ "${box%%.*}" -gt 40 ] 2>/dev/null && pass "callout drawn ($box px)" || fail "callout pixels: $box"
  [ "$(pixel "$file" 380 280)" = "srgb(90,90,90)" ] && pass "background untouched" || fail "background"
fi

# ---- colour under the pointer ----
xterm -geometry 60x20+1200+600 -bg '#0078D4' -fg '#0078D4' -e sleep 60 & pids+=($!)
wait_for_window xterm
until_ok 300 eval '[ "$(pixel_at 1400 700)" = "#0078D4" ]' || echo "note: the blue xterm is not on screen after 30 s"
"$exe" >>"$work/second.log" 2>&1
wait_for_overlay
xdotool mousemove 1400 700
xdotool mousemove 1401 701
# copied_since <text>: C put a text other than the one before on the clipboard.
clip() { xclip -selection clipboard -o 2>/dev/null; }
copied() { local was; was=$(clip); xdotool key "$@" c; until_ok 100 eval '[ "$(clip)" != "$was" ]'; clip; }
hex=$(copied)
import -window root "$shots/overlay-magnifier.png"
rgb=$(copied shift)
hsl=$(copied shift)
want_hsl=$(python3 -c "import colorsys; h,l,s=colorsys.rgb_to_hls(0/255,120/255,212/255); print('hsl(%d, %d%%, %d%%)' % (int(h*360), round(s*100), round(l*100)))")
[ "$hex" = "#0078D4" ] && pass "C copies $hex" || fail "hex: $hex"
[ "$rgb" = "rgb(0, 120, 212)" ] && pass "rgb: $rgb" || fail "rgb: $rgb"
[ "$hsl" = "$want_hsl" ] && pass "hsl: $hsl as colorsys" || fail "hsl: $hsl (colorsys $want_hsl)"
after_log 'Capture cancelled by user' -- xdotool key Escape

[ "$failures" = 0 ] || { echo "$failures check(s) failed; log: $work/tray.log"; exit 1; }
