#!/usr/bin/env bash
# Headless full-screen capture: the whole process of `tessary --screenshot
# full out.png` beside ImageMagick's `import -window root`, run interleaved
# in one loop so the machine's load hits both alike. (Debian's Qt screen
# grabber, screengrab, has no one-shot mode that writes a file and exits, so
# there is no second Qt peer to run here.) Medians over the runs, the
# ratios to import, and where tessary's time goes:
#   start   process and Qt start up to the application object (its
#           "QApplication ctor" mark),
#   init    the application object's initialisation ("app.initialize"),
#   setup   the rest before the mode runs: the run of `--screenshot window`,
#           which stops right after the mode is chosen, minus the above,
#   grab+png+exit  the remainder of the full run.
# Run it inside the private desktop (1920x1080):
#   tests/support/session.sh bench/capture/bench_headless_screenshot.sh <build>/bin/tessary [runs]
set -euo pipefail
exe=${1:?path to tessary}
runs=${2:-21}
out=$(mktemp -d)
trap 'rm -rf "$out"; kill $(jobs -p) 2>/dev/null || true' EXIT

# Some windows on the screen, so the picture is not empty.
for g in 80x24+0+0 100x30+600+200 60x20+1200+500; do
  xterm -geometry "$g" -e 'while :; do sleep 60; done' &
done
sleep 1

now() { date +%s%N; }
median() { sort -n | awk '{a[NR]=$1} END {printf "%.1f", (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }
# Milliseconds of one command's whole run.
ms() { local s e; s=$(now); "$@" >/dev/null 2>&1 || true; e=$(now); awk -v d=$((e - s)) 'BEGIN{printf "%.2f\n", d/1e6}'; }
# The stopwatch value of a start-up mark in a log on standard error.
mark() { grep -a "perf · $1" "$2" | head -1 | sed 's/.*· \([0-9]*\) ms.*/\1/'; }

: >"$out/ours"; : >"$out/import"; : >"$out/window"; : >"$out/ctor"; : >"$out/init"
for i in $(seq 1 "$runs"); do
  ms "$exe" --screenshot full "$out/ours.png" >>"$out/ours"
  ms import -window root "$out/import.png" >>"$out/import"
  ms "$exe" --screenshot window >>"$out/window"
  QT_LOGGING_RULES="tessary.core.info=true" "$exe" --screenshot full "$out/marks.png" >/dev/null 2>"$out/log" || true
  mark "QApplication ctor" "$out/log" >>"$out/ctor"
  mark "app.initialize" "$out/log" >>"$out/init"
done

o=$(median <"$out/ours"); t=$(median <"$out/import")
w=$(median <"$out/window"); c=$(median <"$out/ctor"); n=$(median <"$out/init")
echo "tessary --screenshot full : median ${o} ms over ${runs} runs"
echo "import -window root       : median ${t} ms over ${runs} runs"
awk -v o="$o" -v t="$t" 'BEGIN {printf "ratio tessary/import      : %.2f (at most 1.0, aim 0.8)\n", o / t}'
echo "phase split (medians, ms):"
awk -v c="$c" -v n="$n" -v w="$w" -v o="$o" 'BEGIN {
  printf "  start (process + Qt + application object) %6.1f\n", c
  printf "  init  (application initialize)            %6.1f\n", n - c
  printf "  setup (proxy, icon, screens, options)     %6.1f\n", w - n
  printf "  grab + PNG + exit                         %6.1f\n", o - w
}'
compare -metric AE "$out/ours.png" "$out/import.png" null: 2>"$out/ae" || true
echo "AE against import (last run): $(cat "$out/ae")"
