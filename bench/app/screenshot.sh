#!/usr/bin/env bash
# Whole-process time of a headless full-screen capture against ImageMagick's
# import of the same display, run side by side. Run it inside the private
# desktop so it has a 1920x1080 screen:
#   tests/support/session.sh bench/app/screenshot.sh <build>/bin/tessary [runs]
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

ms() { local s e; s=$(date +%s%N); "$@" >/dev/null 2>&1; e=$(date +%s%N); echo $(( (e - s) / 1000000 )); }
median() { sort -n | awk '{a[NR]=$1} END {print (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }

: >"$out/ours"; : >"$out/theirs"
for i in $(seq 1 "$runs"); do
  ms "$exe" --screenshot full "$out/ours.png" >>"$out/ours"
  ms import -window root "$out/theirs.png" >>"$out/theirs"
done
o=$(median <"$out/ours"); t=$(median <"$out/theirs")
echo "tessary --screenshot full : median ${o} ms over ${runs} runs"
echo "import -window root       : median ${t} ms over ${runs} runs"
awk -v o="$o" -v t="$t" 'BEGIN {printf "ratio tessary/import      : %.2f\n", o / t}'
