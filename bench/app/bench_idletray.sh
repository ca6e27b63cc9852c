#!/usr/bin/env bash
# The idle tray's memory piece by piece, beside flameshot's idle tray in the
# same desktop. Each round starts, in turn:
#   tessary            --minimized, on a day its update check is due (it runs
#                      and fails here: the desktop has no network);
#   tessary, checked   the same once the day's check is done;
#   flameshot          as it starts (here Qt gives it OpenGL through Mesa's
#                      software renderer);
#   flameshot, no GL   with QT_XCB_GL_INTEGRATION=none, as tessary runs;
# waits until its figure holds still (within 1 % for 2 s, at least 8 s after
# the start, past the start-up notice) and reads /proc/PID/smaps: the
# resident memory of each mapping, grouped into the program's own file, the
# Qt libraries, TLS (OpenSSL, Kerberos), OpenGL, the other libraries, font
# files, the other files and the anonymous memory (heap, anonymous maps,
# stacks). Prints the medians of ROUNDS rounds (default 7) of each group and
# of VmRSS and Pss, and the ratios to flameshot as it starts and without GL.
# Run it inside the private desktop:
#   tests/support/session.sh bench/app/bench_idletray.sh <build>/bin/tessary [ROUNDS]
set -euo pipefail
exe=${1:?path to tessary}
rounds=${2:-7}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/tray_common.sh"
work=$(mktemp -d)
peer_pid=
cleanup() {
  [ -n "$pid" ] && stop_tray
  [ -n "$peer_pid" ] && kill "$peer_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
command -v flameshot >/dev/null || { echo "flameshot is not installed" >&2; exit 1; }

rss_of() { awk '/^VmRSS:/ {print $2}' "/proc/$1/status"; }
# Waits until the figure of process $1 holds still, at least 8 s after start.
settle() {
  local p=$1 last now still=0
  sleep 8
  last=$(rss_of "$p")
  for _ in $(seq 1 60); do
    sleep 0.5
    now=$(rss_of "$p")
    if [ $(( (now > last ? now - last : last - now) * 100 )) -le "$last" ]; then
      still=$((still + 1))
      [ "$still" -ge 4 ] && break
    else
      still=0
    fi
    last=$now
  done
}
# One line of figures in kB for process $1: rss pss anon program qt tls
# gl libs fonts files.
pieces() {
  awk -v pid="$1" '
    /^[0-9a-f]+-[0-9a-f]+ / { f = (NF >= 6) ? $6 : ""; next }
    /^Rss:/ {
      k = $2
      if (f == "" || f ~ /^\[/) g = "anon"
      else if (f ~ /\/(tessary|flameshot)$/) g = "program"
      else if (f ~ /libQt[56]|\/qt[56]\/plugins\//) g = "qt"
      else if (f ~ /libcrypto|libssl|krb5|gssapi|k5crypto|tls\//) g = "tls"
      else if (f ~ /libLLVM|\/dri\/|libGL|libEGL|libgbm|libdrm|libglapi|libz3|libsensors|libelf/) g = "gl"
      else if (f ~ /\.so/) g = "libs"
      else if (f ~ /\/fonts\/|\.tt[fc]$|\.otf$/) g = "fonts"
      else g = "files"
      s[g] += k; total += k; next
    }
    /^Pss:/ { pss += $2 }
    END {
      printf "%d %d %d %d %d %d %d %d %d %d\n", total, pss, s["anon"], s["program"], s["qt"], s["tls"],
             s["gl"], s["libs"], s["fonts"], s["files"]
    }' "/proc/$1/smaps"
}
# Sets the day's update check as due (0) or done (now) in the config file.
check_state() {
  mkdir -p "$data"
  python3 - "$data/config.ini" "$1" <<'PY'
import configparser, sys, time
path, state = sys.argv[1], sys.argv[2]
c = configparser.RawConfigParser(); c.optionxform = str
c.read(path, encoding="utf-8")
if not c.has_section("update"): c.add_section("update")
c.set("update", "lastCheckAt", "0" if state == "due" else str(int(time.time() * 1000)))
with open(path, "w", encoding="utf-8") as f: c.write(f, space_around_delimiters=False)
PY
}
tessary_round() {
  check_state "$1"
  start_tray
  settle "$pid"
  pieces "$pid" >> "$work/$2"
  stop_tray
}
peer_round() {
  local label=$1; shift
  env "$@" flameshot >/dev/null 2>&1 &
  peer_pid=$!
  settle "$peer_pid"
  pieces "$peer_pid" >> "$work/$label"
  kill "$peer_pid"; wait "$peer_pid" 2>/dev/null || true
  peer_pid=
}

# A first start makes the data folder, then ROUNDS interleaved rounds.
start_tray; stop_tray
for r in $(seq 1 "$rounds"); do
  tessary_round due tessary
  tessary_round done checked
  peer_round flameshot
  peer_round nogl QT_XCB_GL_INTEGRATION=none
  echo "round $r of $rounds done (load: $(load))" >&2
done

python3 - "$work" "$rounds" "$(load)" <<'PY'
import statistics, sys
work, rounds, load = sys.argv[1], int(sys.argv[2]), sys.argv[3]
names = ["VmRSS", "Pss", "anonymous (heap, stacks)", "program file", "Qt libraries", "TLS",
         "OpenGL", "other libraries", "font files", "other files"]
sides = [("tessary", "tessary"), ("checked", "tessary, checked"), ("flameshot", "flameshot"),
         ("nogl", "flameshot, no GL")]
med = {}
for key, _ in sides:
    rows = [list(map(int, l.split())) for l in open(f"{work}/{key}")]
    med[key] = [statistics.median(col) / 1024 for col in zip(*rows)]
print(f"idle tray memory, MB, medians of {rounds} rounds (load at the end: {load})")
print("%-30s" % "" + "".join("%18s" % label for _, label in sides) + "   ratio to flameshot / no GL")
for i, name in enumerate(names):
    cells = "".join("%18.1f" % med[key][i] for key, _ in sides)
    ratio = lambda a, b: ("%6.2f" % (a / b)) if b > 0.05 else "     -"
    print("%-30s%s   %s %s | checked %s %s" % (name, cells, ratio(med["tessary"][i], med["flameshot"][i]),
          ratio(med["tessary"][i], med["nogl"][i]), ratio(med["checked"][i], med["flameshot"][i]),
          ratio(med["checked"][i], med["nogl"][i])))
PY
