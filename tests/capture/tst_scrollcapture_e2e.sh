#!/usr/bin/env bash
# A scroll capture as a user makes it with the real program: an xterm with a
# bitmap font shows a numbered text in less; the tray's "滚动截图…" opens the
# region picker, xdotool drags a region over the text (not the prompt line)
# and presses Enter, then scrolls a known number of lines and clicks the
# panel's Capture after each step, and Done. The saved PNG, the history row
# (sqlite3) and the clipboard (xclip) must hold the same image, equal pixel
# for pixel (ImageMagick) to the same text shown at once in a tall xterm on a
# second, tall X server. Also: Undo and Cancel, a second session, a region of
# full screen height (the panel inside it), the mask's shaped hole
# (xwininfo -shape) and a click through the dimmed part; with
# TESSARY_E2E_SCALE=2 the program runs at QT_SCREEN_SCALE_FACTORS=2.
#
#   tst_scrollcapture_e2e.sh <path of the tessary program>   (run under session.sh)
set -u
exe=$1
work=$(mktemp -d /tmp/tessary-scroll-e2e.XXXXXX)
export HOME=$work/home
export XDG_CONFIG_HOME=$HOME/.config XDG_DATA_HOME=$HOME/.local/share XDG_CACHE_HOME=$HOME/.cache
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME"
shots=${TESSARY_E2E_SHOTS:-$work}
scale=${TESSARY_E2E_SCALE:-1}

pids=()
refpids=()
cleanup() {
  "$exe" --quit >/dev/null 2>&1
  sleep 1
  for p in "${pids[@]}" "${refpids[@]}"; do kill "$p" 2>/dev/null; done
  wait 2>/dev/null
  if [ -n "${TESSARY_KEEP_TEST_HOME:-}" ] || [ "$failures" -gt 0 ]; then
    echo "kept: $work"
  else
    rm -rf "$work"
  fi
}
trap cleanup EXIT
. "$(dirname "$0")/../support/e2e.sh"

size_of() { identify -format '%wx%h' "$1" 2>/dev/null; }

# The text: numbered lines, each different, wider than the region.
for i in $(seq 1 240); do
  printf '%04d %s %s\n' "$i" "$(printf '%s' "$i" | md5sum | cut -c1-32)" "$(printf 'x%s' "$i" | md5sum | cut -c1-24)"
done >"$work/text.txt"

font=(-fa '' -fn fixed -bg white -fg black -b 2 -bw 0 +sb -cr black)
line=13     # the height of a row of the "fixed" font
# The panel's buttons, as distances of their centres from its right edge (scale 1).
capture_off=229 undo_off=166 done_off=102 cancel_off=38
border=2    # xterm's inner border

# ---- the reference: every line at once, on a tall private X server ----
Xvfb -displayfd 3 -screen 0 1200x3200x24 -nolisten tcp -ac 3>"$work/refdisplay" >/dev/null 2>&1 & refpids+=($!)
until_ok 50 test -s "$work/refdisplay" || { echo "reference Xvfb did not start"; exit 97; }
refdpy=:$(cat "$work/refdisplay")
DISPLAY=$refdpy xterm "${font[@]}" -geometry 80x242+0+0 -e sh -c "cat '$work/text.txt'; exec sleep 600" \
  >/dev/null 2>&1 & refpids+=($!)
sleep 2
DISPLAY=$refdpy import -window root "$work/reference.png"

# ---- the program and the scrolled xterm ----
xterm "${font[@]}" -geometry 80x50+120+80 -title scrolltext -e less -S "$work/text.txt" >/dev/null 2>&1 & pids+=($!)
until_ok 50 xsearch --name '^scrolltext$' >/dev/null || { echo "xterm did not start"; exit 97; }
xterm_win=$(xsearch --name '^scrolltext$' | head -1)
sleep 0.5
# Where the xterm's text starts on the screen.
eval "$(xwininfo -id "$xterm_win" | awk '/Absolute upper-left X/{print "cx="$NF} /Absolute upper-left Y/{print "cy="$NF}')"
tx=$((cx + border)); ty=$((cy + border))

if [ "$scale" != 1 ]; then
  QT_SCREEN_SCALE_FACTORS=$scale "$exe" >"$work/tray.log" 2>&1 & pids+=($!)
else
  "$exe" >"$work/tray.log" 2>&1 & pids+=($!)
fi
wait_for_tray
data=$XDG_DATA_HOME/Morvane/Tessary

# The tray menu's "滚动截图…", its fifth row, opens the region picker.
open_scroll_picker() {
  open_from_tray 5 || fail "the region picker did not open"
  sleep 0.5
}

# drag_region <x> <y> <w> <h>: the region picker's drag (to the last pixel
# inside, in the program's own units) and Enter.
drag_region() {
  local x=$1 y=$2 w=$3 h=$4
  xdotool mousemove "$x" "$y" mousedown 1 mousemove $((x + w / 2)) $((y + h / 2)) \
    mousemove $((x + w - scale)) $((y + h - scale)) mouseup 1
  sleep 0.5
  xdotool key Return
  sleep 1
}

# panel_click <button>: Capture, Undo, Done or Cancel on the panel, found by
# its window name; the buttons sit at fixed distances from its right edge.
panel_click() {
  local win geo px py pw ph off
  win=$(xsearch --name '^Tessary · 滚动截图$' | head -1)
  [ -n "$win" ] || { fail "no panel for $1"; return 1; }
  eval "$(xdotool getwindowgeometry --shell "$win")"
  case $1 in
    capture) off=$capture_off ;; undo) off=$undo_off ;; done) off=$done_off ;; cancel) off=$cancel_off ;;
  esac
  xdotool mousemove $((X + WIDTH - off * scale)) $((Y + HEIGHT / 2)) click 1
}

# focus_xterm: the keyboard to the scrolled xterm, through the window manager;
# should it not answer (once seen on a loaded machine), the focus is set
# directly and what the window manager shows is logged.
focus_xterm() {
  xdotool windowactivate --sync "$xterm_win" 2>/dev/null && return 0
  echo "note: windowactivate refused; WM check window: $(xprop -root _NET_SUPPORTING_WM_CHECK 2>&1)"
  xdotool windowfocus --sync "$xterm_win"
}
win_sum() { import -window "$xterm_win" rgb:- 2>/dev/null | md5sum | cut -c1-32; }
# scroll_lines <n>: less moves n lines down (keys go to the focused xterm),
# then waits until the xterm has repainted and holds still, however busy the
# machine is.
scroll_lines() {
  local before now last i same=0
  focus_xterm
  before=$(win_sum)
  xdotool key --delay 15 --repeat "$1" j
  sleep 0.2
  last=""
  # Moved, then the same picture three times in a row.
  for i in $(seq 150); do
    now=$(win_sum)
    if [ "$now" != "$before" ] && [ "$now" = "$last" ]; then
      same=$((same + 1))
      [ "$same" -ge 2 ] && break
    else
      same=0
    fi
    last=$now
    sleep 0.1
  done
}

stitched_more_than() { [ "$(stitched_lines)" -gt "$1" ]; }
# capture_step: Capture on the panel, then wait until the program has taken
# and stitched that frame.
capture_step() {
  local before
  before=$(stitched_lines)
  panel_click capture
  until_ok 100 stitched_more_than "$before"
  sleep 0.2
}

newest_shot() { find "$HOME" -path '*/Screenshots/*' -name '*.png' -newer "$1" | head -1; }
history_rows() { sqlite3 "$data/history.db" 'SELECT count(*) FROM shots' 2>/dev/null || echo 0; }

# expect_reference <file> <region x> <region y> <region w> <name>: the stitched
# image, in screen pixels whatever the scale, equals the reference from the
# region's top row down.
expect_reference() {
  local file=$1 rx=$2 ry=$3 rw=$4 name=$5 got h
  got=$(size_of "$file")
  h=${got#*x}
  [ "${got%x*}" = "$rw" ] && pass "$name: native width ($got)" || fail "$name: size $got, want width $rw"
  convert "$work/reference.png" -crop "${rw}x${h}+$((rx - cx))+$((ry - cy))" +repage "$work/want-$name.png"
  local ae
  ae=$(differs "$file" "$work/want-$name.png")
  if [ "$ae" = 0 ]; then
    pass "$name: equals the full text (AE 0)"
  else
    fail "$name: differs from the reference by $ae pixels"
    explain_difference "$file" "$work/want-$name.png"
  fi
}

# explain_difference <got> <want>: which text rows of the stitched image differ,
# and what the program logged while stitching.
explain_difference() {
  local rows="" y w h
  w=$(identify -format '%w' "$1"); h=$(identify -format '%h' "$1")
  for ((y = 0; y < h; y += line)); do
    [ "$(compare -metric AE "$1[${w}x$line+0+$y]" "$2[${w}x$line+0+$y]" null: 2>&1)" = 0 ] || rows+=" $((y / line))"
  done
  echo "  text rows that differ (of $((h / line))):$rows"
  grep -h 'ScrollCapture' "$data"/logs/app-*.log 2>/dev/null | tail -20 | sed 's/^/  log: /'
}

even() { echo $(($1 + ($1 & 1))); }
# (one count over every day's log; grep -c prints 0 and fails when none match)
stitched_lines() { cat "$data"/logs/app-*.log 2>/dev/null | grep -c 'ScrollCapture stitched frame'; }

# ---- 1. a whole session: five steps of 20 rows, Capture each time, Done ----
# Well inside the xterm: the picker snaps edges near a window's edges.
rx=$(even $((tx + 36))); ry=$(even $((ty + 3 * line))); rw=400; rh=572
step=20   # rows per step: 260 px, at least 32 and under the region height - 160
touch "$work/mark1"
echo text | xclip -selection clipboard >/dev/null 2>&1
open_scroll_picker
import -window root "$shots/scroll-picker.png"
drag_region "$rx" "$ry" "$rw" "$rh"
import -window root "$shots/scroll-mask.png"
# The mask: a shaped window over the screen with the region cut out, which
# takes no input.
mask_win=$(xsearch --onlyvisible --name '^Tessary · 滚动截图遮罩$' | head -1)
if [ -n "$mask_win" ]; then
  xwininfo -shape -id "$mask_win" >"$work/mask-shape.txt" 2>&1
  grep -q 'Window shape extents' "$work/mask-shape.txt" && pass "mask: bounding shape set" || fail "mask: not shaped"
  # Inside the hole the pixels are the xterm's own. Outside they are dimmed
  # under a compositing manager; without one the mask is only an outline
  # around the hole (solid black would hide the window), the rest untouched.
  import -window root "$work/masked.png"
  px() { convert "$work/masked.png" -format "%[pixel:p{$1,$2}]" info:; }
  inside=$(px $((rx + rw - 3)) $((ry + rh - 3)))
  outside=$(px $((rx + rw + 12)) $((ry + rh - 3)))
  ring=$(px $((rx + rw + 3)) $((ry + rh - 3)))
  white='srgb(255,255,255)'
  [ "$inside" = "$white" ] || [ "$inside" = white ] && pass "mask: the region stays clear" \
    || fail "mask: region pixel $inside"
  if [ -n "${TESSARY_SESSION_COMPOSITOR:-}" ]; then
    [ "$outside" != "$white" ] && [ "$outside" != white ] && [ "$outside" != 'srgb(0,0,0)' ] \
      && pass "mask: outside is dimmed ($outside)" || fail "mask: outside pixel $outside"
  else
    [ "$outside" = "$white" ] || [ "$outside" = white ] && pass "mask: outside stays visible without a compositor" \
      || fail "mask: outside pixel $outside without a compositor"
    [ "$ring" != "$white" ] && [ "$ring" != white ] && pass "mask: an outline around the region ($ring)" \
      || fail "mask: no outline ($ring)"
  fi
else
  fail "no mask window"
fi
for k in 1 2 3 4 5; do
  scroll_lines $step
  capture_step
done
import -window root "$shots/scroll-preview.png"
# A click in the dimmed part reaches the window below it.
xdotool mousemove $((cx + 6)) $((cy + 300)) click 1
sleep 0.4
[ "$(xdotool getactivewindow 2>/dev/null)" = "$xterm_win" ] && pass "a click through the mask reaches the xterm" \
  || fail "the click in the dimmed part did not reach the xterm (active $(xdotool getactivewindow 2>/dev/null))"
panel_click done
until_ok 50 test -n "$(newest_shot "$work/mark1")"
sleep 1
file=$(newest_shot "$work/mark1")
if [ -z "$file" ]; then
  fail "session 1: no PNG in the Screenshots folder"
else
  pass "session 1: saved $(basename "$file")"
  expect_reference "$file" "$rx" "$ry" "$rw" session1
  [ "$(size_of "$file")" = "${rw}x$((rh + 5 * step * line))" ] && pass "session 1: every step stitched" \
    || fail "session 1: size $(size_of "$file"), want ${rw}x$((rh + 5 * step * line))"
  xclip -selection clipboard -t image/png -o >"$work/clip1.png" 2>/dev/null
  [ "$(differs "$work/clip1.png" "$file")" = 0 ] && pass "session 1: the clipboard holds the image" \
    || fail "session 1: clipboard differs"
fi
[ "$(history_rows)" = 1 ] && pass "session 1: one history row" || fail "session 1: history rows $(history_rows)"
[ "$(stitched_lines)" = 5 ] && pass "session 1: one frame per Capture click" \
  || fail "session 1: $(stitched_lines) frames stitched for 5 clicks"

# ---- 2. a second session: two steps, Undo, a step again, Done ----
focus_xterm; xdotool key g; sleep 0.4
touch "$work/mark2"
open_scroll_picker
drag_region "$rx" "$ry" "$rw" "$rh"
scroll_lines $step; capture_step
scroll_lines $step; capture_step
panel_click undo; sleep 0.4
import -window root "$shots/scroll-hint.png"
capture_step
panel_click done
until_ok 50 test -n "$(newest_shot "$work/mark2")"
sleep 1
file=$(newest_shot "$work/mark2")
if [ -z "$file" ]; then
  fail "session 2: no PNG"
else
  expect_reference "$file" "$rx" "$ry" "$rw" session2
  [ "$(size_of "$file")" = "${rw}x$((rh + 2 * step * line))" ] && pass "session 2: undone frame stitched again" \
    || fail "session 2: size $(size_of "$file"), want ${rw}x$((rh + 2 * step * line))"
fi
[ "$(history_rows)" = 2 ] && pass "session 2: one more history row" || fail "session 2: history rows $(history_rows)"
[ "$(stitched_lines)" = 8 ] && pass "session 2: no doubled Capture" || fail "session 2: $(stitched_lines) frames in all, want 8"

# ---- 3. Cancel: nothing saved, nothing recorded ----
focus_xterm; xdotool key g; sleep 0.4
touch "$work/mark3"
open_scroll_picker
drag_region "$rx" "$ry" "$rw" "$rh"
scroll_lines $step; capture_step
panel_click cancel
sleep 2
[ -z "$(newest_shot "$work/mark3")" ] && pass "cancel: no file" || fail "cancel: a file was saved"
[ "$(history_rows)" = 2 ] && pass "cancel: no history row" || fail "cancel: history rows $(history_rows)"
[ -z "$(xsearch --onlyvisible --name '^Tessary · 滚动截图$')" ] && pass "cancel: the panel is gone" \
  || fail "cancel: the panel stays"

# ---- 4. a region of full screen height: the panel lies inside it ----
xterm "${font[@]}" -geometry 80x92+700+0 -title tallscroll -e less -S "$work/text.txt" >/dev/null 2>&1 & pids+=($!)
until_ok 50 xsearch --name '^tallscroll$' >/dev/null || fail "tall xterm did not start"
tall_win=$(xsearch --name '^tallscroll$' | head -1)
sleep 0.5
# Its title bar above the screen: the first text row starts at the top.
eval "$(xwininfo -id "$tall_win" | awk '/Absolute upper-left X/{print "tcx="$NF} /Absolute upper-left Y/{print "tcy="$NF}')"
want_y=$(( - border - line))
ask_y=$want_y
for attempt in 1 2; do
  xdotool windowmove "$tall_win" "$tcx" "$ask_y"
  sleep 0.5
  eval "$(xwininfo -id "$tall_win" | awk '/Absolute upper-left X/{print "tcx="$NF} /Absolute upper-left Y/{print "tcy="$NF}')"
  [ "$tcy" = "$want_y" ] && break
  ask_y=$((ask_y + want_y - tcy))
done
[ "$tcy" = "$want_y" ] || fail "full height: the tall xterm sits at y $tcy, not $want_y"
touch "$work/mark4"
open_scroll_picker
fx=$(even $((tcx + border + 36)))
drag_region "$fx" 0 "$rw" 1080
import -window root "$shots/scroll-fullheight.png"
saved_cx=$cx saved_cy=$cy saved_win=$xterm_win
xterm_win=$tall_win
for k in 1 2; do scroll_lines $step; capture_step; done
panel_click done
until_ok 50 test -n "$(newest_shot "$work/mark4")"
sleep 1
file=$(newest_shot "$work/mark4")
cx=$tcx cy=$tcy
if [ -z "$file" ]; then
  fail "full height: no PNG"
else
  expect_reference "$file" "$fx" 0 "$rw" fullheight
  [ "$(size_of "$file")" = "${rw}x$((1080 + 2 * step * line))" ] && pass "full height: both steps stitched" \
    || fail "full height: size $(size_of "$file"), want ${rw}x$((1080 + 2 * step * line))"
fi
cx=$saved_cx cy=$saved_cy xterm_win=$saved_win

[ "$failures" = 0 ] || { echo "$failures check(s) failed; log: $(ls "$data"/logs/app-*.log 2>/dev/null)"; exit 1; }
echo "all checks passed"
