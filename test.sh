#!/usr/bin/env bash
# Installs what is missing, builds Tessary and runs the whole test suite
# headless. Each test runs in a private X session of its own (Xvfb, openbox,
# trayer, D-Bus with an unlocked keyring, throw-away home), started and
# stopped by tests/support/session.sh.
#
#   ./test.sh                  everything
#   ./test.sh -R tst_logging   extra arguments go to ctest
#   ./test.sh --sanitize       everything built with AddressSanitizer (leaks
#                              included) and UndefinedBehaviorSanitizer, in a
#                              build folder of its own; any report, also from
#                              a program a test started, fails the run
#
# BUILD_DIR picks the build folder (default: a folder outside the checkout
# whose path does not make the programs developer instances);
# TESSARY_BUILD_TARGETS limits what is built (default: all).
set -euo pipefail
cd "$(dirname "$0")"
here=$(pwd)
sanitize=OFF suffix=""
if [ "${1:-}" = --sanitize ]; then sanitize=ON suffix=-asan; shift; fi
. scripts/deps.sh
tessary_install_deps test

BUILD_DIR=${BUILD_DIR:-/var/tmp/tessary-tests-$(printf %s "$here" | sha1sum | cut -c1-8)$suffix}
export CCACHE_DIR=${CCACHE_DIR:-/var/tmp/tessary-ccache}
jobs=$(nproc)
# Most of a test's time goes to waiting for X servers and the programs it
# starts: on a small machine twice as many tests as cores keep the cores busy.
test_jobs=$jobs
if [ "$jobs" -le 4 ]; then test_jobs=$((jobs * 2)); fi

# A lean build for testing: light optimisation without debug info (the
# compiler and linker time, not the tests, dominate a run from scratch) and no
# benchmarks (not tests; build them in a build folder of your own).
cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -DNDEBUG" -DTESSARY_BUILD_BENCH=OFF \
  -DTESSARY_SANITIZE=$sanitize >/dev/null
if [ -n "${TESSARY_BUILD_TARGETS:-}" ]; then
  # shellcheck disable=SC2086
  cmake --build "$BUILD_DIR" -j"$jobs" --target ${TESSARY_BUILD_TARGETS}
else
  cmake --build "$BUILD_DIR" -j"$jobs"
fi

cd "$BUILD_DIR"
if [ $sanitize = OFF ]; then
  exec ctest --output-on-failure -j"$test_jobs" --timeout 600 "$@"
fi
# Every sanitized process writes its report into one folder, so a finding in
# a program that a test started (and whose exit it may not check) is seen.
reports="$BUILD_DIR/sanitizer-reports"
rm -rf "$reports" && mkdir -p "$reports"
export ASAN_OPTIONS="log_path=$reports/asan:${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="log_path=$reports/ubsan:${UBSAN_OPTIONS:-}"
status=0
ctest --output-on-failure -j"$test_jobs" --timeout 1800 "$@" || status=$?
if [ -n "$(ls -A "$reports")" ]; then
  for f in "$reports"/*; do echo "==== $f"; head -60 "$f"; done
  echo "sanitizer reports: $(ls "$reports" | wc -l) (in $reports)"
  [ $status -ne 0 ] || status=1
fi
exit $status
