#!/usr/bin/env bash
# Installs what is missing, builds Tessary and starts it on the current X
# display. Extra arguments go to tessary (for example: ./run.sh --hub).
#
# The programs land in $BUILD_DIR/bin (default: _run/bin in the checkout):
# tessary, its MCP sidecar tessary-mcp, its OCR engine tessary-ocr and, when
# npm can fetch it, gifski, the encoder behind good GIFs and the trim step.
set -euo pipefail
cd "$(dirname "$0")"
. scripts/deps.sh
tessary_install_deps run

BUILD_DIR=${BUILD_DIR:-$(pwd)/_run}
cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=Release -DTESSARY_BUILD_TESTS=OFF \
  -DTESSARY_BUILD_BENCH=OFF >/dev/null
cmake --build "$BUILD_DIR" -j"$(nproc)"
if [ ! -x "$BUILD_DIR/bin/gifski" ]; then
  echo "run.sh: gifski could not be fetched; Tessary records GIFs with its built-in encoder" \
       "and without the trim step" >&2
fi
if [ -z "${DISPLAY:-}" ]; then
  echo "run.sh: no X display (DISPLAY is not set); start $BUILD_DIR/bin/tessary from an X session" >&2
  exit 1
fi
exec "$BUILD_DIR/bin/tessary" "$@"
