#!/usr/bin/env bash
# Peak memory (VmHWM) of the running tray when a second start hands it a
# 15000 x 15000 PNG to edit, against feh opening the same file, run side by
# side. The figure that matters is the tray's growth over its idle peak,
# compared with the decoded picture (4 bytes a pixel). Run it inside the
# private desktop:
#   tests/support/session.sh bench/annotate/bench_bigpicture.sh <build>/bin/tessary [runs] [side]
# The picture is made once in a folder under $TMPDIR; feh (apt-get install feh) is left
# out when it is not installed. Needs about 4 GB of free memory.
set -euo pipefail
exe=${1:?path to tessary}
runs=${2:-3}
side=${3:-15000}
out=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$out"' EXIT
# A folder of its own: the viewer lists the picture's neighbours too.
folder=${TMPDIR:-/tmp}/tessary-bench-picture
mkdir -p "$folder"
png=$folder/${side}.png

if [ ! -s "$png" ]; then
  # Rows of a gradient; how well it compresses plays no part in the figure.
  python3 - "$png" "$side" <<'EOF'
import struct, sys, zlib
path, n = sys.argv[1], int(sys.argv[2])
def chunk(kind, data):
    c = struct.pack(">I", len(data)) + kind + data
    return c + struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff)
base = bytes((x * 7) & 0xff for x in range(n * 3 + 256 * 3))
rows = [b"\0" + base[k * 3:k * 3 + n * 3] for k in range(256)]
z = zlib.compressobj(1)
with open(path + ".part", "wb") as f:
    f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", n, n, 8, 2, 0, 0, 0)))
    for y in range(n):
        data = z.compress(rows[y & 0xff])
        if data:
            f.write(chunk(b"IDAT", data))
    f.write(chunk(b"IDAT", z.flush()) + chunk(b"IEND", b""))
import os
os.replace(path + ".part", path)
EOF
fi

kb() { awk -v k="$2" '$1 == k":" {print $2}' "/proc/$1/status"; }
median() { sort -n | awk '{a[NR]=$1} END {print (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }
# Waits (up to two minutes) for a text in a log file.
await() {
  for _ in $(seq 1200); do
    grep -qF -- "$2" "$1" && return 0
    sleep 0.1
  done
  echo "never seen: $2" >&2
  return 1
}
# Waits until a window of that name is mapped, then until the process's peak
# has stopped growing for a second (the first paint is done then).
settled() {
  timeout 120 xdotool search --sync --onlyvisible --name "$2" >/dev/null
  local last=-1 now same=0
  while [ "$same" -lt 5 ]; do
    now=$(kb "$1" VmHWM)
    if [ "$now" = "$last" ]; then same=$((same + 1)); else same=0; last=$now; fi
    sleep 0.2
  done
}

: >"$out/idle"; : >"$out/peak"; : >"$out/feh"
for i in $(seq 1 "$runs"); do
  "$exe" 2>"$out/log" &
  tray=$!
  await "$out/log" "Single instance owner · listening"
  kb "$tray" VmHWM >>"$out/idle"
  "$exe" --edit "$png" 2>/dev/null
  await "$out/log" "(${side}x${side})"
  settled "$tray" "$(basename "$png")"
  kb "$tray" VmHWM >>"$out/peak"
  "$exe" --quit 2>/dev/null
  wait "$tray" || true

  if command -v feh >/dev/null 2>&1; then
    feh --title "feh-bench" "$png" &
    viewer=$!
    settled "$viewer" feh-bench
    kb "$viewer" VmHWM >>"$out/feh"
    kill "$viewer"
    wait "$viewer" 2>/dev/null || true
  fi
done

decoded=$(( side * side * 4 / 1024 ))
idle=$(median <"$out/idle"); peak=$(median <"$out/peak")
mb() { awk -v k="$1" 'BEGIN {printf "%.0f MiB", k / 1024}'; }
echo "picture                  : ${side} x ${side}, $(du -m "$png" | cut -f1) MiB on disk, decoded $(mb "$decoded")"
echo "tray idle VmHWM          : $(mb "$idle") (median of $runs)"
echo "tray VmHWM, editor open  : $(mb "$peak")"
awk -v p="$peak" -v i="$idle" -v d="$decoded" \
  'BEGIN {printf "tray growth / decoded    : %.0f MiB, %.2f x the decoded picture\n", (p - i) / 1024, (p - i) / d}'
if [ -s "$out/feh" ]; then
  f=$(median <"$out/feh")
  echo "feh VmHWM, picture shown : $(mb "$f")"
  awk -v p="$peak" -v i="$idle" -v f="$f" -v d="$decoded" \
    'BEGIN {printf "ratio growth/feh         : %.2f (feh %.2f x the decoded picture)\n", (p - i) / f, f / d}'
fi
