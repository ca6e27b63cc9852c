#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, ASan + UBSan) and runs each on
# its seed corpus for a fixed time, several at once.
#
#   fuzz/run.sh                      every target, 5 s each
#   fuzz/run.sh 600                  every target, 10 minutes each
#   FUZZ_JOBS=6 fuzz/run.sh 600      the same, at most 6 at once
#   fuzz/run.sh 600 fuzz_sidecar     one target
#
# FUZZ_BUILD_DIR picks the build folder; FUZZ_JOBS how many run at once
# (default: the number of cores); FUZZ_SEED fixes libFuzzer's random seed,
# so that a short run mutates the same inputs in the same order each time
# (default: a new seed each run). New inputs a run finds go to a scratch
# folder, not into the tree; a crash, leak or sanitizer finding fails the
# run and leaves its input in $FUZZ_BUILD_DIR/findings/<target>/. Each
# target writes its files (home, settings, temporary files) under a
# temporary folder of its own in the scratch folder, which goes at the end,
# a run stopped by a finding included. A target with a dictionary
# (fuzz/dict/<target>.dict: its names and keywords) gets it. Each target's
# output of the last run stays in $FUZZ_BUILD_DIR/logs/<target>.log.
set -euo pipefail
cd "$(dirname "$0")/.."
here=$(pwd)
seconds=${1:-5}
shift || true

. scripts/deps.sh
tessary_install_deps fuzz

build=${FUZZ_BUILD_DIR:-/var/tmp/tessary-fuzz-$(printf %s "$here" | sha1sum | cut -c1-8)}
jobs=${FUZZ_JOBS:-$(nproc)}
launcher=()
if command -v ccache >/dev/null 2>&1; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
export CCACHE_DIR=${CCACHE_DIR:-/var/tmp/tessary-ccache}
cmake -S fuzz -B "$build" -DCMAKE_CXX_COMPILER=clang++ "${launcher[@]}" >/dev/null
cmake --build "$build" -j"$(nproc)"

if [ $# -gt 0 ]; then targets=("$@"); else mapfile -t targets <"$build/targets.txt"; fi

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$build/logs"
run_one() {
  local t=$1 work="$scratch/$1" findings="$build/findings/$1" log="$build/logs/$1.log" options=()
  mkdir -p "$work" "$scratch/$t.tmp" "$findings"
  if [ -f "$here/fuzz/dict/$t.dict" ]; then options=(-dict="$here/fuzz/dict/$t.dict"); fi
  if [ -n "${FUZZ_SEED:-}" ]; then options+=(-seed="$FUZZ_SEED"); fi
  # The seeds are read, never written: new inputs land in the scratch folder.
  if (cd "$findings" && TMPDIR="$scratch/$t.tmp" "$build/$t" -max_total_time="$seconds" -timeout=20 \
        -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$findings/" "${options[@]}" \
        "$work" "$here/fuzz/corpus/$t") \
        >"$log" 2>&1; then
    echo ok >"$scratch/$t.status"
  else
    echo failed >"$scratch/$t.status"
  fi
}
running=0
for t in "${targets[@]}"; do
  run_one "$t" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then wait -n; running=$((running - 1)); fi
done
wait

passed=0 failed=0
printf '%-24s %12s %10s %8s %8s %8s  %s\n' target runs exec/s cov ft rss_mb result
for t in "${targets[@]}"; do
  log="$build/logs/$t.log"
  # The final stats, and cov and ft from the last status line (a target
  # that stopped early may have printed none of these).
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" 2>/dev/null | tail -1 || true)
  speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" 2>/dev/null | tail -1 || true)
  rss=$(sed -n 's/^stat::peak_rss_mb: *//p' "$log" 2>/dev/null | tail -1 || true)
  cov=$( (grep -o 'cov: [0-9]*' "$log" 2>/dev/null || true) | tail -1 | cut -d' ' -f2)
  ft=$( (grep -o 'ft: [0-9]*' "$log" 2>/dev/null || true) | tail -1 | cut -d' ' -f2)
  status=$(cat "$scratch/$t.status" 2>/dev/null || echo failed)
  printf '%-24s %12s %10s %8s %8s %8s  %s\n' "$t" "${runs:-?}" "${speed:-?}" "${cov:-?}" "${ft:-?}" "${rss:-?}" "$status"
  if [ "$status" = ok ]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "---- $t" >&2
    grep -E -A40 '^==[0-9]+==ERROR|runtime error|fuzz invariant broken|deadly signal|Test unit written' "$log" | head -80 >&2 || tail -40 "$log" >&2
  fi
done
echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
