#!/usr/bin/env bash
# Builds the Debian package of Tessary's installed layout and checks it with
# lintian:  scripts/package.sh  ->  $BUILD_DIR/tessary_<version>_<arch>.deb
# Install it with: apt-get install ./tessary_<version>_<arch>.deb
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
tessary_install_deps package

BUILD_DIR=${BUILD_DIR:-$(pwd)/_package}
cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=Release -DTESSARY_BUILD_TESTS=OFF \
  -DTESSARY_BUILD_BENCH=OFF >/dev/null
cmake --build "$BUILD_DIR" -j"$(nproc)"
(cd "$BUILD_DIR" && cpack -G DEB)
deb=$(ls -t "$BUILD_DIR"/tessary_*.deb | head -1)
dpkg-deb --info "$deb" | sed -n '/Package:/,$p'
lintian --fail-on error "$deb"
echo "package: $deb"
