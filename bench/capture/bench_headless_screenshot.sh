#!/usr/bin/env bash
# Headless full-screen capture: the whole process of `tessary --screenshot
# full out.png` beside scrot, maim and ImageMagick's `import -window root`
# (Debian's scrot and maim packages, installed for this benchmark), run
# interleaved in one loop so the machine's load hits them alike. (Debian's
# Qt screen grabber, screengrab, has no one-shot mode that writes a file and
# exits, so there is no Qt peer to run here.) The screen shows three
# terminals full of text over a page of a settings window, so the PNG has
# real screen content to encode. Medians over the runs, the ratios to scrot
# (the bound: at most 1.0, aim 0.8), the file sizes against import's (at
# most 5 % larger) with the pixel difference (AE, 0), and where tessary's
# time goes:
#   start   process and Qt start up to the application object (its
#           "QApplication ctor" mark),
#   init    the application object's initialisation ("app.initialize"),
#   setup   the rest of the run of `--screenshot window`, which stops right
#           after the options are read (the headless mode runs before the
#           proxy and the window icon): the loading
#           before main and the exit, minus the above,
#   grab+png+exit  the remainder of the full run.
# Run it inside the private desktop (1920x1080):
#   tests/support/session.sh bench/capture/bench_headless_screenshot.sh <build>/bin/tessary [runs]
set -euo pipefail
exe=${1:?path to tessary}
runs=${2:-21}
out=$(mktemp -d)
trap 'rm -rf "$out"; kill $(jobs -p) 2>/dev/null || true' EXIT

# A screen with content: a settings window's page as the background and
# terminals full of text over it.
convert -size 1920x1080 "xc:#f4f5f7" -fill white -draw "rectangle 0 0 240 1080" -fill "#1f2328" \
  -font DejaVu-Sans -pointsize 15 -annotate +32+90 "Home\nHistory\nRecord\nPins\nSettings" \
  -fill "#1a56db" -draw "roundrectangle 1440 300 1560 334 6 6" -fill white -annotate +1460+322 "Change" \
  "$out/desktop.png"
display -geometry 1920x1080+0+0 -backdrop "$out/desktop.png" &
sleep 1
for g in 80x24+0+0 100x30+600+200 60x20+1200+500; do
  xterm -geometry "$g" -e 'ls -la /usr/lib/x86_64-linux-gnu | head -100; while :; do sleep 60; done' &
done
sleep 2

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

: >"$out/ours"; : >"$out/import"; : >"$out/scrot"; : >"$out/maim"; : >"$out/window"; : >"$out/ctor"; : >"$out/init"
for i in $(seq 1 "$runs"); do
  ms "$exe" --screenshot full "$out/ours.png" >>"$out/ours"
  if has scrot; then ms scrot -o "$out/scrot.png" >>"$out/scrot"; fi
  if has maim; then ms maim "$out/maim.png" >>"$out/maim"; fi
  ms import -window root "$out/import.png" >>"$out/import"
  ms "$exe" --screenshot window >>"$out/window"
  QT_LOGGING_RULES="tessary.core.info=true" "$exe" --screenshot full "$out/marks.png" >/dev/null 2>"$out/log" || true
  mark "QApplication ctor" "$out/log" >>"$out/ctor"
  mark "app.initialize" "$out/log" >>"$out/init"
done

o=$(median <"$out/ours"); t=$(median <"$out/import"); s=$(median <"$out/scrot"); m=$(median <"$out/maim")
w=$(median <"$out/window"); c=$(median <"$out/ctor"); n=$(median <"$out/init")
echo "load: $(uptime | sed 's/.*load average: //')"
echo "tessary --screenshot full : median ${o} ms over ${runs} runs, $(stat -c %s "$out/ours.png") bytes"
has scrot && echo "scrot                     : median ${s} ms, $(stat -c %s "$out/scrot.png") bytes"
has maim && echo "maim                      : median ${m} ms, $(stat -c %s "$out/maim.png") bytes"
echo "import -window root       : median ${t} ms, $(stat -c %s "$out/import.png") bytes"
awk -v o="$o" -v s="$s" -v m="$m" -v t="$t" 'BEGIN {
  if (s > 0) printf "ratio tessary/scrot %.2f (at most 1.0, aim 0.8)\n", o / s
  if (m > 0) printf "ratio tessary/maim %.2f\n", o / m
  printf "ratio tessary/import %.2f\n", o / t }'
awk -v a="$(stat -c %s "$out/ours.png")" -v b="$(stat -c %s "$out/import.png")" 'BEGIN {
  printf "size tessary/import %.3f (at most 1.05)\n", a / b }'
echo "phase split (medians, ms):"
awk -v c="$c" -v n="$n" -v w="$w" -v o="$o" 'BEGIN {
  printf "  start (process + Qt + application object) %6.1f\n", c
  printf "  init  (application initialize)            %6.1f\n", n - c
  printf "  setup (loading before main, options, exit) %5.1f\n", w - n
  printf "  grab + PNG + exit                         %6.1f\n", o - w
}'
compare -metric AE "$out/ours.png" "$out/import.png" null: 2>"$out/ae" || true
echo "AE against import (last run): $(cat "$out/ae") (0 wanted)"
