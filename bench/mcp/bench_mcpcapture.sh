#!/bin/bash
# A 4K screenshot_fullscreen and the tray's other work beside it, through the
# bridge socket (one connection per call, as tessary-mcp makes them):
#   - count_shots alone, median of N;
#   - count_shots sent while a screenshot_fullscreen is under way, at N points
#     spread over the capture's length, median of N; the difference is what
#     a capture costs everyone else (bound: at most 100 ms);
#   - the capture's own time (grab, encode, file, history row, reply)
#     against `import -window root` of the same screen, median of N,
#     alternately, and the ratio.
# Run inside the private desktop at 4K:
#   TESSARY_SESSION_SCREEN=3840x2160 tests/support/session.sh bench/mcp/bench_mcpcapture.sh <build folder> [N]
set -euo pipefail
build=${1:?build folder}
runs=${2:-7}
here=$(cd "$(dirname "$0")" && pwd)
exe=$build/bin/tessary
"$exe" --minimized >/dev/null 2>&1 &
tray=$!
trap '"$exe" --quit >/dev/null 2>&1 || kill $tray 2>/dev/null || true' EXIT
for _ in $(seq 1 150); do
  ls "$HOME"/.local/share/Morvane/Tessary*/mcp-tools.json >/dev/null 2>&1 && break
  sleep 0.2
done
sleep 1
# Something on the screen worth encoding: a few terminals full of text.
for i in 0 1 2; do
  xterm -geometry 160x50+$((i * 1200))+$((i * 300)) -e sh -c 'ls -lR /usr/share | head -3000; sleep 600' >/dev/null 2>&1 &
done
sleep 2
echo "load: $(uptime | sed 's/.*load average: //')"
python3 "$here/bench_mcpcapture.py" "$runs"
echo "load: $(uptime | sed 's/.*load average: //')"
