#!/bin/sh
# Installs the pinned MCP SDK (package-lock.json beside this file) and the
# SDK client script of tests/support into DEST (the build folder). npm runs
# again only when the lock file changed.
set -eu
SRC=$(cd "$(dirname "$0")" && pwd)
DEST=$1
mkdir -p "$DEST"
cp "$SRC/package.json" "$SRC/package-lock.json" "$SRC/../../support/mcp-sdk-client.mjs" "$DEST/"
if [ -f "$DEST/node_modules/.tessary-lock" ] &&
   cmp -s "$DEST/package-lock.json" "$DEST/node_modules/.tessary-lock"; then
  exit 0
fi
cd "$DEST"
npm ci --no-audit --no-fund --prefer-offline --loglevel=error \
  --cache "${TESSARY_NPM_CACHE:-/var/tmp/tessary-npm-cache}"
cp package-lock.json node_modules/.tessary-lock
