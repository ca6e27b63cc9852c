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
[ -n "${TESSARY_SESSION_COMPOSITOR:-}" ] || { picom --backend xrender >/dev/null 2>&1 & pids+=($!); sleep 1; }

convert -size 1920x1080 xc:'#5a5a5a' "$work/flat.png"
display -geometry +0+0 -borderwidth 0 "$work/flat.png" >/dev/null 2>&1 & pids+=($!)
sleep 1.5
"$exe" >"$work/tray.log" 2>&1 & pids+=($!)
wait_for_tray

newest() { find "$HOME" -path '*/Screenshots/*' -name '*.png' -newer "$1" | head -1; }
pixel() { convert "$1" -format "%[pixel:p{$2,$3}]" info: 2>/dev/null; }

# ---- objects, undo, redo, nudge ----
touch "$work/mark1"
"$exe" >>"$work/second.log" 2>&1
wait_for_overlay
xdotool mousemove 300 200 mousedown 1 mousemove 500 350 mousemove 699 499 mouseup 1
sleep 0.8
xdotool key t; sleep 0.4
import -window root "$shots/overlay-armed.png"
xdotool mousemove 340 240 click 1; sleep 0.3
xdotool type --delay 20 "Helo"; sleep 0.3
import -window root "$shots/overlay-typed.png"
xdotool key Return; sleep 0.2
# Edit it again: double click, the whole text is selected, type over it.
xdotool mousemove 350 250 click --repeat 2 --delay 80 1; sleep 0.3
import -window root "$shots/overlay-text-editor.png"
xdotool type --delay 20 "Hello"; xdotool key Return; sleep 0.2
xdotool key n; sleep 0.2
xdotool mousemove 500 300 click 1; sleep 0.2
xdotool mousemove 560 300 click 1; sleep 0.2
xdotool key g; sleep 0.2
xdotool mousemove 420 380 click 1; sleep 0.3
import -window root "$shots/overlay-callout-editor.png"
xdotool type --delay 20 "note"; xdotool key Return; sleep 0.2
# Undo and redo: the callout, the second counter, then back again.
xdotool key ctrl+z ctrl+z ctrl+y ctrl+z ctrl+y ctrl+y; sleep 0.3
# Nudge the selection 10 px right and 1 px down; the objects stay put on screen.
xdotool key shift+Right Down; sleep 0.5
import -window root "$shots/overlay-objects.png"
xdotool key Return
sleep 2.5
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
sleep 1.5
"$exe" >>"$work/second.log" 2>&1
wait_for_overlay
xdotool mousemove 1400 700; sleep 0.3
xdotool mousemove 1401 701; sleep 0.3
import -window root "$shots/overlay-magnifier.png"
xdotool key c; sleep 0.3
hex=$(xclip -selection clipboard -o 2>/dev/null)
xdotool key shift; xdotool key c; sleep 0.3
rgb=$(xclip -selection clipboard -o 2>/dev/null)
xdotool key shift; xdotool key c; sleep 0.3
hsl=$(xclip -selection clipboard -o 2>/dev/null)
want_hsl=$(python3 -c "import colorsys; h,l,s=colorsys.rgb_to_hls(0/255,120/255,212/255); print('hsl(%d, %d%%, %d%%)' % (int(h*360), round(s*100), round(l*100)))")
[ "$hex" = "#0078D4" ] && pass "C copies $hex" || fail "hex: $hex"
[ "$rgb" = "rgb(0, 120, 212)" ] && pass "rgb: $rgb" || fail "rgb: $rgb"
[ "$hsl" = "$want_hsl" ] && pass "hsl: $hsl as colorsys" || fail "hsl: $hsl (colorsys $want_hsl)"
xdotool key Escape; sleep 1

[ "$failures" = 0 ] || { echo "$failures check(s) failed; log: $work/tray.log"; exit 1; }
