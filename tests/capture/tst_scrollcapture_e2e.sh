#!/usr/bin/env bash
# A scroll capture as a user makes it with the real program: an xterm with a
# bitmap font shows a log in less whose rows differ only in a four-digit line
# number ("line 0001  The quick brown fox …"); the tray's "滚动截图…" opens the
# region picker, xdotool drags a region over the text (not the prompt line)
# and presses Enter, then scrolls with `j` and clicks the panel's Capture
# after each step, and Done. The saved PNG, the history row (sqlite3) and the
# clipboard (xclip) must hold the same image, equal pixel for pixel
# (ImageMagick) to the same text shown at once in a tall xterm on a second,
# tall X server. Also: the pager's status line inside the region with the
# keys going to the terminal between the steps and no click back into it,
# steps of 10 lines with Undo, Cancel, a region of full
# screen height (the panel inside it), the mask's shaped hole (xwininfo
# -shape) and a click through the dimmed part; with TESSARY_E2E_SCALE=2 the
# program runs at QT_SCREEN_SCALE_FACTORS=2.
#
# Every wait is for something the program or the screen shows (a log line, a
# window, the xterm's picture at a known line), never a fixed time, so the
# test holds on a busy machine.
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
program=""
cleanup() {
  "$exe" --quit >/dev/null 2>&1
  [ -n "$program" ] && until_ok 100 sh -c "! kill -0 $program 2>/dev/null"
  stop_own "${pids[@]}" "${refpids[@]}"
  wait 2>/dev/null
  if [ -n "${TESSARY_KEEP_TEST_HOME:-}" ] || [ "$failures" -gt 0 ]; then
    echo "kept: $work"
  else
    rm -rf "$work"
  fi
}
trap cleanup EXIT
. "$(dirname "$0")/../support/e2e.sh"

# stage TEXT: how far the run came, with the time (shown when it fails or runs out of time).
stage() { echo "[$(date +%T)] $*"; }
size_of() { identify -format '%wx%h' "$1" 2>/dev/null; }

# The window manager of the session: on a busy machine it may still be
# starting. The focus, the click through the mask and the window positions
# below are its doing.
wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
until_ok 600 wm_running || echo "note: no window manager after 60 s: $(pgrep -a openbox 2>&1 | head -1)"

# The scrolled xterm shows the text in less; without it the xterm shows only
# an error, which the waits below would look at for many minutes.
command -v less >/dev/null || { echo "this test needs less (the Debian package less)"; exit 97; }

# The text: rows that differ only in their line number (less -S cuts the row
# number at their end off at the region's edge).
for i in $(seq 1 240); do
  printf 'line %04d  The quick brown fox jumps over the lazy dog -- scroll capture test row %d\n' "$i" "$i"
done >"$work/text.txt"

border=12   # xterm's inner border: the region can start at the text without snapping to the window
font=(-fa '' -fn fixed -bg white -fg black -b $border -bw 0 +sb -cr black)
line=13     # the height of a row of the "fixed" font
cols=100
# The panel's buttons, as distances of their centres from its right edge (scale 1).
capture_off=229 undo_off=166 done_off=102 cancel_off=38

# settled_root <display> <file>: the root window once two grabs in a row agree.
settled_root() {
  local prev="" now i
  for i in $(seq $((100 * slow))); do
    DISPLAY=$1 import -window root "$2" 2>/dev/null
    now=$(md5sum <"$2" | cut -c1-32)
    [ -n "$prev" ] && [ "$now" = "$prev" ] && return 0
    prev=$now
    sleep 0.2
  done
  return 1
}

# ---- the reference: every line at once, on a tall private X server ----
stage "reference"
Xvfb -displayfd 3 -screen 0 1300x3200x24 -nolisten tcp -ac 3>"$work/refdisplay" >/dev/null 2>&1 & refpids+=($!)
until_ok 50 test -s "$work/refdisplay" || { echo "reference Xvfb did not start"; exit 97; }
refdpy=:$(cat "$work/refdisplay")
DISPLAY=$refdpy xterm "${font[@]}" -geometry ${cols}x242+0+0 -e sh -c "cat '$work/text.txt'; echo END-OF-TEXT; exec sleep 600" \
  >/dev/null 2>&1 & refpids+=($!)
# Drawn to its end: the last text row is dark somewhere, then it holds still.
last_row_drawn() {
  DISPLAY=$refdpy import -window root -crop "300x$line+$border+$((border + 239 * line))" "$work/lastrow.png" 2>/dev/null &&
    [ "$(convert "$work/lastrow.png" -format '%[fx:minima]' info: 2>/dev/null)" = 0 ]
}
until_ok 300 last_row_drawn || { echo "the reference xterm did not draw the text"; exit 97; }
settled_root "$refdpy" "$work/reference.png" || { echo "the reference xterm does not hold still"; exit 97; }

# ---- the program and the scrolled xterm ----
stage "scrolled xterm"
xterm "${font[@]}" -geometry ${cols}x50+120+80 -title scrolltext -e less -S "$work/text.txt" >/dev/null 2>&1 & pids+=($!)
xterm_named() { [ -n "$(windows_named xterm "^$1\$")" ]; }
until_ok 100 xterm_named scrolltext || { echo "xterm did not start"; exit 97; }
xterm_win=$(windows_named xterm '^scrolltext$' | head -1)
# Where the xterm's text starts on the screen.
where() { xwininfo -id "$1" | awk -v p="$2" '/Absolute upper-left X/{print p"x="$NF} /Absolute upper-left Y/{print p"y="$NF}'; }
locate_text() { eval "$(where "$xterm_win" c)"; tx=$((cx + border)); ty=$((cy + border)); }
locate_text

# shows_line <n> <x> <y> <w> <h>: the screen at (x, y, w × h) shows the text as
# the reference does with the xterm scrolled n lines down (the xterm at cx, cy).
# (The reference's piece is cut once for each place and line: a wait asks
# many times.)
shows_line() {
  local n=$1 x=$2 y=$3 w=$4 h=$5 piece
  import -window root -crop "${w}x$h+$x+$y" +repage "$work/now.png" 2>/dev/null || return 1
  piece="$w.$h.$((x - cx)).$((y - cy + n * line))"
  [ -s "$work/then-$piece.png" ] ||
    convert "$work/reference.png" -crop "${w}x$h+$((x - cx))+$((y - cy + n * line))" +repage "$work/then-$piece.png"
  cp "$work/then-$piece.png" "$work/then.png"
  [ "$(differs "$work/now.png" "$work/then.png")" = 0 ]
}
# The xterm shows line 1 at its top: less has drawn the text.
# The window manager may still move the xterm when it frames it, so where
# the text starts is asked again each time.
shows_first_lines() { locate_text; shows_line 0 "$tx" "$ty" 300 $((5 * line)); }
until_ok 300 shows_first_lines || {
  echo "less did not show the text: xterm at $cx,$cy, $(differs "$work/now.png" "$work/then.png") pixels differ" \
       "(now.png against then.png in $work)"
  failures=1; exit 97
}

# A window that takes the keyboard while the tray menu opens: keys that reach
# no menu must not scroll less.
xterm -geometry 20x2+1500+950 -title keysink -e sh -c 'stty -echo; exec cat >/dev/null' >/dev/null 2>&1 & pids+=($!)
until_ok 100 xterm_named keysink || { echo "the key sink did not start"; exit 97; }
sink_win=$(windows_named xterm '^keysink$' | head -1)

if [ "$scale" != 1 ]; then
  QT_SCREEN_SCALE_FACTORS=$scale "$exe" >"$work/tray.log" 2>&1 & pids+=($!)
else
  "$exe" >"$work/tray.log" 2>&1 & pids+=($!)
fi
program=$!
stage "less shows the text; starting the program"
wait_for_tray
stage "tray up"
data=$XDG_DATA_HOME/Morvane/Tessary

# log_count <text>: lines of the program's log (every day's) holding the text.
log_count() { cat "$data"/logs/app-*.log 2>/dev/null | grep -c -- "$1"; }
log_more_than() { [ "$(log_count "$1")" -gt "$2" ]; }
# last_result: the number after the newest "capture result =".
last_result() { cat "$data"/logs/app-*.log 2>/dev/null | grep -- 'capture result =' | tail -1 | awk '{print $NF}'; }
stitched_lines() { log_count 'ScrollCapture stitched frame'; }

# The panel, once the program has mapped it and it holds still where it is.
# find_panel sets $panel to its window, looked up by name only when the one
# found before is gone (a session's panel stays the same window).
panel=""
find_panel() {
  if [ -n "$panel" ] && xwininfo -id "$panel" 2>/dev/null | grep -q IsViewable; then return 0; fi
  panel=$(windows_named tessary '^Tessary · 滚动截图( — Tessary)?$' | head -1)
  [ -n "$panel" ]
}
panel_win() { find_panel && echo "$panel"; }
panel_geometry() { xdotool getwindowgeometry --shell "$1" 2>/dev/null | tr '\n' ' '; }
panel_settled() {
  local a b
  find_panel || return 1
  a=$(panel_geometry "$panel"); b=$(panel_geometry "$panel")
  [ -n "$a" ] && [ "$a" = "$b" ]
}

# start_session <x> <y> <w> <h>: the tray menu's "滚动截图…" (its fifth
# row) opens the region picker; the drag goes to the last pixel inside (in
# the program's own units) and Enter confirms it; then the session's start in
# the log and its panel on the screen.
start_session() {
  local x=$1 y=$2 w=$3 h=$4 before try
  before=$(log_count 'ScrollCapture started')
  focus_window "$sink_win"
  open_from_tray 5 || { fail "the region picker did not open"; return 1; }
  # (the picker has the focus: the drag is its)
  xdotool mousemove "$x" "$y" mousedown 1 mousemove $((x + w / 2)) $((y + h / 2)) \
    mousemove $((x + w - scale)) $((y + h - scale)) mouseup 1
  # Enter once the picker holds the focus again (the press may have made the
  # window manager focus it anew). Under a window manager an Enter that comes
  # with that change can be dropped; it is pressed again only while the picker
  # is still open and focused, so that it cannot reach the panel (where Enter
  # means Done).
  for try in 1 2 3; do
    until_ok 100 overlay_focused || break
    xdotool key Return
    until_ok 100 log_more_than 'ScrollCapture started' "$before" && break
    echo "note: the picker did not take Enter (try $try)"
  done
  until_ok 300 log_more_than 'ScrollCapture started' "$before" || { fail "no session started"; return 1; }
  until_ok 300 panel_settled || { fail "no panel after the start"; return 1; }
}

# panel_click <button>: Capture, Undo, Done or Cancel on the panel, found by
# its window name; the buttons sit at fixed distances from its right edge.
panel_click() {
  local win off X Y WIDTH HEIGHT
  until_ok 300 panel_settled || { fail "no panel for $1"; return 1; }
  win=$panel
  eval "$(xdotool getwindowgeometry --shell "$win")"
  case $1 in
    capture) off=$capture_off ;; undo) off=$undo_off ;; done) off=$done_off ;; cancel) off=$cancel_off ;;
  esac
  xdotool mousemove $((X + WIDTH - off * scale)) $((Y + HEIGHT / 2)) click 1
}

# focus_window <window>, focus_xterm: the keyboard to a window (the scrolled
# xterm), through the window manager;
# should it not answer (once seen on a loaded machine), the focus is set
# directly and what the window manager shows is logged.
focus_window() {
  xdotool windowactivate --sync "$1" 2>/dev/null && return 0
  echo "note: windowactivate refused; WM check window: $(xprop -root _NET_SUPPORTING_WM_CHECK 2>&1)"
  xdotool windowfocus --sync "$1"
}
focus_xterm() { focus_window "$xterm_win"; }

# The line the scrolled xterm shows at its top, as the test has moved it, and
# where its picture is looked at: inside the region, clear of the mask's
# outline around it and of the panel and preview beside it.
at=0
probe_x=$tx probe_y=$ty
shows_here() { shows_line "$1" "$probe_x" "$probe_y" 300 $((8 * line)); }
# scroll_to <n> <key> [count]: less moves to line n (keys go to the focused
# xterm), and the screen shows the text from there, however busy the machine
# is. Keys that went elsewhere (the picture did not move) are sent again.
scroll_to() {
  local n=$1 key=$2 count=${3:-1} try
  for try in 1 2 3; do
    focus_xterm
    xdotool key --delay 15 --repeat "$count" "$key"
    if until_ok 300 shows_here "$n"; then at=$n; return 0; fi
    shows_here "$at" || break
    echo "note: less did not move for $key × $count (try $try)"
  done
  fail "less does not show line $((n + 1)) at its top"
  return 1
}
scroll_lines() { scroll_to $((at + $1)) j "$1"; }
scroll_home() { scroll_to 0 g; }

# capture_step: Capture on the panel, then the program's answer in its log,
# which must be a stitched frame.
capture_step() {
  local before
  before=$(log_count 'capture result =')
  panel_click capture || return 1
  if ! until_ok 300 log_more_than 'capture result =' "$before"; then
    fail "no answer to a Capture click"
    return 1
  fi
  [ "$(last_result)" = 0 ] || fail "a Capture after $at lines was not stitched (result $(last_result))"
}

newest_shot() { find "$HOME" -path '*/Screenshots/*' -name '*.png' -newer "$1" | head -1; }
history_rows() { sqlite3 "$data/history.db" 'SELECT count(*) FROM shots' 2>/dev/null || echo 0; }
history_has() { [ "$(history_rows)" -ge "$1" ]; }
readable_shot() { local f; f=$(newest_shot "$1"); [ -n "$f" ] && identify "$f" >/dev/null 2>&1; }
# finish_session <mark> <history rows after>: Done, then the saved file and
# its history row.
finish_session() {
  panel_click done || return 1
  until_ok 300 history_has "$2" || fail "no history row after Done"
  until_ok 300 readable_shot "$1" || fail "no readable PNG after Done"
}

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

# ---- 1. the rows that differ only in their number: 470 × 485, `j` × 20
stage "case 1"
# between five captures, Done ----
rx=$(even "$tx"); ry=$(even $((ty + 3 * line))); rw=470; rh=485
probe_x=$((rx + 2)) probe_y=$((ry + 2))
step=20   # rows per step: 260 px
touch "$work/mark1"
echo text | xclip -selection clipboard >/dev/null 2>&1
start_session "$rx" "$ry" "$rw" "$rh"
# The mask: a shaped window over the screen with the region cut out, which
# takes no input.
mask_win() { windows_named tessary '^Tessary · 滚动截图遮罩( — Tessary)?$' | head -1; }
mask_shown() { [ -n "$(mask_win)" ]; }
until_ok 300 mask_shown
mask_win=$(mask_win)
if [ -n "$mask_win" ]; then
  xwininfo -shape -id "$mask_win" >"$work/mask-shape.txt" 2>&1
  grep -q 'Window shape extents' "$work/mask-shape.txt" && pass "mask: bounding shape set" || fail "mask: not shaped"
  # Inside the hole the pixels are the xterm's own. Outside they are dimmed
  # under a compositing manager; without one the mask is only an outline
  # around the hole (solid black would hide the window), the rest untouched.
  white='srgb(255,255,255)'
  is_white() { [ "$1" = "$white" ] || [ "$1" = white ]; }
  px() { convert "$work/masked.png" -colorspace sRGB -type TrueColor -format "%[pixel:p{$1,$2}]" info:; }
  mask_drawn() {
    import -window root "$work/masked.png" 2>/dev/null || return 1
    inside=$(px $((rx + rw - 3)) $((ry + rh - 3)))
    outside=$(px $((rx + rw + 12)) $((ry + rh - 3)))
    ring=$(px $((rx + rw + 3)) $((ry + rh - 3)))
    if [ -n "${TESSARY_SESSION_COMPOSITOR:-}" ]; then ! is_white "$outside"; else ! is_white "$ring"; fi
  }
  until_ok 300 mask_drawn
  cp "$work/masked.png" "$shots/scroll-mask.png"
  want_inside=$(convert "$work/reference.png" -colorspace sRGB -type TrueColor \
    -format "%[pixel:p{$((rx + rw - 3 - cx)),$((ry + rh - 3 - cy))}]" info:)
  [ "$inside" = "$want_inside" ] && pass "mask: the region stays clear" \
    || fail "mask: region pixel $inside, the text's own is $want_inside"
  if [ -n "${TESSARY_SESSION_COMPOSITOR:-}" ]; then
    ! is_white "$outside" && [ "$outside" != 'srgb(0,0,0)' ] \
      && pass "mask: outside is dimmed ($outside)" || fail "mask: outside pixel $outside"
  else
    is_white "$outside" && pass "mask: outside stays visible without a compositor" \
      || fail "mask: outside pixel $outside without a compositor"
    ! is_white "$ring" && pass "mask: an outline around the region ($ring)" || fail "mask: no outline ($ring)"
  fi
else
  fail "no mask window"
fi
for k in 1 2 3 4 5; do
  scroll_lines $step && capture_step
done
import -window root "$shots/scroll-preview.png"
# The dimmed part takes no input: the pointer there is over the xterm (its
# frame, itself or its text window), and under a window manager a click
# there activates it.
xdotool mousemove $((cx + 6)) $((cy + 300))
eval "$(xdotool getmouselocation --shell)"
if ! is_ours "$WINDOW" && { [ "$WINDOW" = "$xterm_win" ] || xwininfo -tree -id "$WINDOW" | grep -q "$(printf '0x%x' "$xterm_win")" ||
     xwininfo -tree -id "$xterm_win" | grep -q "$(printf '0x%x' "$WINDOW")"; }; then
  pass "the pointer in the dimmed part is over the xterm"
else
  fail "the pointer in the dimmed part is over window $WINDOW, not the xterm"
fi
if wm_running; then
  xdotool click 1
  clicked_through() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$xterm_win" ]; }
  until_ok 100 clicked_through && pass "a click through the mask reaches the xterm" \
    || fail "the click in the dimmed part did not reach the xterm (active $(xdotool getactivewindow 2>/dev/null))"
fi
finish_session "$work/mark1" 1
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

# ---- 2. steps of 10 lines: three, Undo, two more, Done ----
stage "case 2"
scroll_home
touch "$work/mark2"
start_session "$rx" "$ry" "$rw" "$rh"
for k in 1 2 3; do scroll_lines 10 && capture_step; done
before=$(log_count 'ScrollCapture · undo')
panel_click undo
until_ok 300 log_more_than 'ScrollCapture · undo' "$before" || fail "session 2: Undo did nothing"
import -window root "$shots/scroll-hint.png"
for k in 1 2; do scroll_lines 10 && capture_step; done
finish_session "$work/mark2" 2
file=$(newest_shot "$work/mark2")
if [ -z "$file" ]; then
  fail "session 2: no PNG"
else
  expect_reference "$file" "$rx" "$ry" "$rw" session2
  [ "$(size_of "$file")" = "${rw}x$((rh + 50 * line))" ] && pass "session 2: the undone rows stitched again" \
    || fail "session 2: size $(size_of "$file"), want ${rw}x$((rh + 50 * line))"
fi
[ "$(history_rows)" = 2 ] && pass "session 2: one more history row" || fail "session 2: history rows $(history_rows)"
[ "$(stitched_lines)" = 10 ] && pass "session 2: no doubled Capture" || fail "session 2: $(stitched_lines) frames in all, want 10"

# ---- 3. Cancel: nothing saved, nothing recorded ----
stage "case 3"
scroll_home
touch "$work/mark3"
start_session "$rx" "$ry" "$rw" "$rh"
scroll_lines $step && capture_step
before=$(log_count 'main · cancelled handler')
panel_click cancel
until_ok 300 log_more_than 'main · cancelled handler' "$before" || fail "cancel: the session did not end"
[ -z "$(newest_shot "$work/mark3")" ] && pass "cancel: no file" || fail "cancel: a file was saved"
[ "$(history_rows)" = 2 ] && pass "cancel: no history row" || fail "cancel: history rows $(history_rows)"
panel_gone() { ! find_panel; }
until_ok 100 panel_gone && pass "cancel: the panel is gone" || fail "cancel: the panel stays"

# ---- 4. the pager's status line inside the region, paged by keys alone ----
# A fresh less (its first prompt names the file, the next ones are ":" with
# the cursor after it) in an xterm over the first. The keyboard is given to
# it once when the session has started; from then on the keys go to it
# between the steps with no click back into it: neither the panel nor the
# preview, shown or clicked, takes the focus, so the cursor on the status
# line stays filled.
stage "case 4"
xterm "${font[@]}" -geometry ${cols}x50+120+80 -title pagerterm -e less -S "$work/text.txt" >/dev/null 2>&1 & pids+=($!)
until_ok 100 xterm_named pagerterm || fail "the pager's xterm did not start"
pager_win=$(windows_named xterm '^pagerterm$' | head -1)
saved_cx=$cx saved_cy=$cy saved_win=$xterm_win saved_tx=$tx saved_ty=$ty
xterm_win=$pager_win at=0
until_ok 300 shows_first_lines || fail "pager: less did not show the text"
# The region: from the fourth text row down to the status line (the
# xterm's 50th row), its last row; the border below it is left out, or the
# selection would snap to the window's edge.
status_y=$((ty + 49 * line))
rx=$(even "$tx"); ry=$(even $((ty + 3 * line))); rb=$((status_y + line)); rh=$((rb - ry))
probe_x=$((rx + 2)) probe_y=$((ry + 2))
touch "$work/mark-pager"
fixed_before=$(log_count 'ScrollCapture · rows that do not scroll')
start_session "$rx" "$ry" "$rw" "$rh"
focus_window "$pager_win"
# keys_to_pager <n>: j × n to the window with the focus, which must be the
# pager's, and the screen shows the text n lines further down.
keys_to_pager() {
  local want=$((at + $1))
  [ "$(xdotool getactivewindow 2>/dev/null)" = "$pager_win" ] || fail "pager: the keyboard is not with the pager before a step"
  xdotool key --delay 15 --repeat "$1" j
  until_ok 300 shows_here "$want" && at=$want || fail "pager: less does not show line $((want + 1)) at its top"
}
cursor_filled() {
  # The cell after ":" on the status line is black in its middle when the
  # cursor is drawn filled (the xterm has the focus).
  [ "$(pixel_at $((tx + 9)) $((status_y + line / 2)))" = "#000000" ]
}
for k in 1 2 3 4 5; do
  keys_to_pager $step && capture_step
  [ "$(xdotool getactivewindow 2>/dev/null)" = "$pager_win" ] && pass "pager: step $k leaves the focus with the pager" \
    || fail "pager: after Capture $k the active window is $(xdotool getactivewindow 2>/dev/null), not the pager"
  until_ok 50 cursor_filled || fail "pager: the cursor on the status line is not filled after Capture $k"
done
import -window root "$shots/scroll-pager-session.png"
import -window root -crop "${rw}x$((rb - status_y))+$rx+$status_y" +repage "$work/status-now.png"
finish_session "$work/mark-pager" 3
file=$(newest_shot "$work/mark-pager")
if [ -z "$file" ]; then
  fail "pager: no PNG"
else
  cp "$file" "$shots/scroll-pager-result.png"
  want_h=$((rh + 5 * step * line))
  [ "$(size_of "$file")" = "${rw}x$want_h" ] && pass "pager: every step stitched, the status line once (${rw}x$want_h)" \
    || fail "pager: size $(size_of "$file"), want ${rw}x$want_h"
  # Every text line once and in order: the rows above the status line equal
  # the whole text shown at once; the status line closes the image, as the
  # screen shows it now.
  text_h=$(($(identify -format '%h' "$file") - (rb - status_y)))
  convert "$file" -crop "${rw}x$text_h+0+0" +repage "$work/pager-text.png"
  convert "$work/reference.png" -crop "${rw}x$text_h+$((rx - cx))+$((ry - cy))" +repage "$work/want-pager.png"
  ae=$(differs "$work/pager-text.png" "$work/want-pager.png")
  [ "$ae" = 0 ] && pass "pager: the text lines equal the whole text (AE 0)" \
    || { fail "pager: the text differs from the reference by $ae pixels"; explain_difference "$work/pager-text.png" "$work/want-pager.png"; }
  convert "$file" -crop "${rw}x$((rb - status_y))+0+$text_h" +repage "$work/pager-status.png"
  ae=$(differs "$work/pager-status.png" "$work/status-now.png")
  [ "$ae" = 0 ] && pass "pager: the image ends with the status line once" \
    || fail "pager: the image's last rows differ from the status line by $ae pixels"
fi
log_more_than 'ScrollCapture · rows that do not scroll' "$fixed_before" && pass "pager: the status line was found as rows that stay put" \
  || fail "pager: no fixed rows were found"
xdotool windowkill "$pager_win" 2>/dev/null
cx=$saved_cx cy=$saved_cy xterm_win=$saved_win tx=$saved_tx ty=$saved_ty

# ---- 5. a region of full screen height: the panel lies inside it ----
stage "case 5"
xterm "${font[@]}" -geometry ${cols}x92+820+0 -title tallscroll -e less -S "$work/text.txt" >/dev/null 2>&1 & pids+=($!)
until_ok 100 xterm_named tallscroll || fail "tall xterm did not start"
tall_win=$(windows_named xterm '^tallscroll$' | head -1)
# Its title bar above the screen: the first text row starts at the top.
want_y=$(( - border - line))
# (moved_from <x,y>: the xterm is there, or has moved and holds still; the
# window manager may put the frame off the place asked for.)
moved_from() {
  local was
  eval "$(where "$tall_win" tc)"
  [ "$tcy" = "$want_y" ] && return 0
  [ "$tcx,$tcy" != "$1" ] || return 1
  was="$tcx,$tcy"
  sleep 0.1
  eval "$(where "$tall_win" tc)"
  [ "$tcx,$tcy" = "$was" ]
}
ask_y=$want_y
for attempt in 1 2 3; do
  eval "$(where "$tall_win" tc)"
  xdotool windowmove "$tall_win" "$tcx" "$ask_y"
  until_ok 50 moved_from "$tcx,$tcy"
  [ "$tcy" = "$want_y" ] && break
  # (elsewhere: aim again by the difference)
  ask_y=$((ask_y + want_y - tcy))
done
[ "$tcy" = "$want_y" ] || fail "full height: the tall xterm sits at y $tcy, not $want_y"
saved_cx=$cx saved_cy=$cy saved_win=$xterm_win saved_tx=$tx saved_ty=$ty
# (its first text row is above the screen: the picture is compared from the
# screen's top)
xterm_win=$tall_win cx=$tcx cy=$tcy tx=$((tcx + border)) ty=0 at=0
until_ok 300 shows_line 0 "$tx" "$ty" 300 $((5 * line)) || fail "full height: less did not draw the text"
touch "$work/mark4"
fx=$(even $((tx + 36)))
probe_x=$((fx + 2)) probe_y=2
start_session "$fx" 0 "$rw" 1080
import -window root "$shots/scroll-fullheight.png"
for k in 1 2; do scroll_lines $step && capture_step; done
finish_session "$work/mark4" 4
file=$(newest_shot "$work/mark4")
if [ -z "$file" ]; then
  fail "full height: no PNG"
else
  expect_reference "$file" "$fx" 0 "$rw" fullheight
  [ "$(size_of "$file")" = "${rw}x$((1080 + 2 * step * line))" ] && pass "full height: both steps stitched" \
    || fail "full height: size $(size_of "$file"), want ${rw}x$((1080 + 2 * step * line))"
fi
cx=$saved_cx cy=$saved_cy xterm_win=$saved_win tx=$saved_tx ty=$saved_ty

[ "$failures" = 0 ] || { echo "$failures check(s) failed; log: $(ls "$data"/logs/app-*.log 2>/dev/null)"; exit 1; }
echo "all checks passed"
