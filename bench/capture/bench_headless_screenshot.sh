#!/usr/bin/env bash
# Headless full-screen capture: the whole process of `tessary --screenshot
# full out.png` beside scrot, maim and ImageMagick's `import -window root`
# (Debian's scrot and maim packages, installed for this benchmark), run
# interleaved in one loop so the machine's load hits them alike. (Debian's
# Qt screen grabber, screengrab, has no one-shot mode that writes a file and
# exits, so there is no Qt peer to run here.) The screen shows three
# terminals full of text over a page of a settings window, so the PNG has
# real screen content to encode. Medians over the runs, the ratios to scrot
# (the bound: at most 0.8), the file sizes against import's (at most 5 %
# larger) with the pixel difference (AE, 0), and where tessary's time goes,
# from its start-up marks (on standard error with tessary.core.info on):
#   grab   from main() to the screen under the cursor in memory ("screen
#          grabbed"): the X connection, the monitors, the grab,
#   png    encoding and writing the file ("PNG written"),
#   rest   the exit and the loading before main: the whole run minus the
#          above.
# BASELINE=<another build's tessary> times that build too, in the same loop,
# for a before and after in one run. MONITORS=2 splits the screen into two
# monitors (xrandr's monitors over the one output, as a desktop with two
# screens on one X screen has them: 60 % and 40 % of the width) with the
# cursor on the first: the capture takes that monitor, and the peers are
# asked for the same one (scrot -M 0, maim -g, import -crop).
# Run it inside the private desktop (1920x1080, or wider for two monitors):
#   tests/support/session.sh bench/capture/bench_headless_screenshot.sh <build>/bin/tessary [runs]
#   MONITORS=2 TESSARY_SESSION_SCREEN=4480x1440 tests/support/session.sh bench/capture/…
set -euo pipefail
exe=${1:?path to tessary}
runs=${2:-21}
base=${BASELINE:-}
monitors=${MONITORS:-1}
out=$(mktemp -d)
trap 'rm -rf "$out"; kill $(jobs -p) 2>/dev/null || true' EXIT

# A screen with content: a settings window's page as the background and
# terminals full of text over it.
read -r W H < <(xdpyinfo | sed -n 's/.*dimensions: *\([0-9]*\)x\([0-9]*\) pixels.*/\1 \2/p')
convert -size ${W}x${H} "xc:#f4f5f7" -fill white -draw "rectangle 0 0 240 1080" -fill "#1f2328" \
  -font DejaVu-Sans -pointsize 15 -annotate +32+90 "Home\nHistory\nRecord\nPins\nSettings" \
  -fill "#1a56db" -draw "roundrectangle 1440 300 1560 334 6 6" -fill white -annotate +1460+322 "Change" \
  "$out/desktop.png"
display -geometry ${W}x${H}+0+0 -backdrop "$out/desktop.png" &
sleep 1
for g in 80x24+0+0 100x30+600+200 60x20+1200+500; do
  xterm -geometry "$g" -e 'ls -la /usr/lib/x86_64-linux-gnu | head -100; while :; do sleep 60; done' &
done
sleep 2

# The area the capture should hold: the whole screen, or the first monitor.
area="${W}x${H}+0+0"
scrot_args=()
if [ "$monitors" = 2 ]; then
  output=$(xrandr --listmonitors | sed -n 's/.* //p' | tail -1)
  left=$((W * 6 / 10)); right=$((W - left))
  xrandr --setmonitor TxLeft "$left/300x$H/300+0+0" "$output"
  xrandr --setmonitor TxRight "$right/200x$H/300+$left+0" none
  xdotool mousemove 20 20
  area="${left}x${H}+0+0"
  scrot_args=(-M 0)
  sleep 1
fi
echo "screen ${W}x${H}, $(xrandr --listmonitors | head -1), captured area $area"

now() { date +%s%N; }
peers=()
for p in scrot maim; do
  if command -v "$p" >/dev/null; then peers+=("$p"); else echo "$p: not installed, not measured"; fi
done
has() { [[ " ${peers[*]} " == *" $1 "* ]]; }
median() { sort -n | awk '{a[NR]=$1} END {printf "%.1f", (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }
# Milliseconds of one command's whole run.
ms() { local s e; s=$(now); "$@" >/dev/null 2>&1 || true; e=$(now); awk -v d=$((e - s)) 'BEGIN{printf "%.2f\n", d/1e6}'; }
# The stopwatch value of a start-up mark in a log on standard error.
mark() { grep -a "perf · $1" "$2" | head -1 | sed 's/.*· \([0-9]*\) ms.*/\1/'; }

: >"$out/ours"; : >"$out/base"; : >"$out/import"; : >"$out/scrot"; : >"$out/maim"; : >"$out/grab"; : >"$out/png"
for i in $(seq 1 "$runs"); do
  ms "$exe" --screenshot full "$out/ours.png" >>"$out/ours"
  if [ -n "$base" ]; then ms "$base" --screenshot full "$out/base.png" >>"$out/base"; fi
  if has scrot; then ms scrot "${scrot_args[@]}" -o "$out/scrot.png" >>"$out/scrot"; fi
  if has maim; then ms maim -g "$area" "$out/maim.png" >>"$out/maim"; fi
  ms import -window root -crop "$area" +repage "$out/import.png" >>"$out/import"
  QT_LOGGING_RULES="tessary.core.info=true" "$exe" --screenshot full "$out/marks.png" >/dev/null 2>"$out/log" || true
  mark "screen grabbed" "$out/log" >>"$out/grab"
  mark "PNG written" "$out/log" >>"$out/png"
done

o=$(median <"$out/ours"); b=$(median <"$out/base"); t=$(median <"$out/import"); s=$(median <"$out/scrot"); m=$(median <"$out/maim")
g=$(median <"$out/grab"); p=$(median <"$out/png")
echo "load: $(uptime | sed 's/.*load average: //')"
echo "tessary --screenshot full : median ${o} ms over ${runs} runs, $(stat -c %s "$out/ours.png") bytes"
[ -n "$base" ] && echo "baseline build            : median ${b} ms, $(stat -c %s "$out/base.png") bytes"
has scrot && echo "scrot ${scrot_args[*]:-    }                : median ${s} ms, $(stat -c %s "$out/scrot.png") bytes"
has maim && echo "maim                      : median ${m} ms, $(stat -c %s "$out/maim.png") bytes"
echo "import -window root       : median ${t} ms, $(stat -c %s "$out/import.png") bytes"
awk -v o="$o" -v b="$b" -v s="$s" -v m="$m" -v t="$t" 'BEGIN {
  if (b > 0) printf "ratio tessary/baseline %.2f (baseline/scrot %.2f)\n", o / b, b / s
  if (s > 0) printf "ratio tessary/scrot %.2f (at most 0.8)\n", o / s
  if (m > 0) printf "ratio tessary/maim %.2f\n", o / m
  printf "ratio tessary/import %.2f\n", o / t }'
awk -v a="$(stat -c %s "$out/ours.png")" -v b="$(stat -c %s "$out/import.png")" 'BEGIN {
  printf "size tessary/import %.3f (at most 1.05)\n", a / b }'
echo "phase split (medians, ms):"
awk -v g="$g" -v p="$p" -v o="$o" 'BEGIN {
  printf "  grab  (main to the screen in memory)      %6.1f\n", g
  printf "  png   (encoding and writing)              %6.1f\n", p - g
  printf "  rest  (exit, loading before main)         %6.1f\n", o - p
}'
compare -metric AE "$out/ours.png" "$out/import.png" null: 2>"$out/ae" || true
echo "AE against import (last run): $(cat "$out/ae") (0 wanted)"
if [ -n "$base" ]; then
  compare -metric AE "$out/base.png" "$out/import.png" null: 2>"$out/ae" || true
  echo "AE of the baseline against import: $(cat "$out/ae")"
fi
