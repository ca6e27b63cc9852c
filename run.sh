#!/usr/bin/env bash
# Installs what is missing, builds Tessary and starts it on the current X
# display. Extra arguments go to tessary (for example: ./run.sh --hub).
set -euo pipefail
cd "$(dirname "$0")"
. scripts/deps.sh
tessary_install_deps run

BUILD_DIR=${BUILD_DIR:-$(pwd)/_run}
cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=Release -DTESSARY_BUILD_TESTS=OFF >/dev/null
cmake --build "$BUILD_DIR" -j"$(nproc)" --target tessary tessary-mcp
if [ -z "${DISPLAY:-}" ]; then
  echo "run.sh: no X display (DISPLAY is not set); start tessary from an X session" >&2
  exit 1
fi
exec "$BUILD_DIR/app/tessary" "$@"
