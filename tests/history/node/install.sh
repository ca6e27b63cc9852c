#!/bin/sh
# Installs the pinned local S3 server of the upload tests into DEST (the
# build folder), from package-lock.json. Runs again only when the lock changed.
set -eu
SRC=$(cd "$(dirname "$0")" && pwd)
DEST=$1
mkdir -p "$DEST"
cp "$SRC/package.json" "$SRC/package-lock.json" "$SRC/s3server.cjs" "$DEST/"
if [ -f "$DEST/node_modules/.tessary-lock" ] &&
   cmp -s "$DEST/package-lock.json" "$DEST/node_modules/.tessary-lock"; then
  exit 0
fi
cd "$DEST"
npm ci --no-audit --no-fund --prefer-offline --loglevel=error \
  --cache "${TESSARY_NPM_CACHE:-/var/tmp/tessary-npm-cache}"
cp package-lock.json node_modules/.tessary-lock
