#!/bin/sh
# Installs the pinned npm packages of a test folder (its package.json and
# package-lock.json) into DEST (the build folder), with the folder's FILEs
# beside them. Runs again only when the lock file changed.
#   npminstall.sh SRC DEST [FILE...]
set -eu
SRC=$1
DEST=$2
shift 2
mkdir -p "$DEST"
cp "$SRC/package.json" "$SRC/package-lock.json" "$DEST/"
for file in "$@"; do cp "$SRC/$file" "$DEST/"; done
if [ -f "$DEST/node_modules/.tessary-lock" ] &&
   cmp -s "$DEST/package-lock.json" "$DEST/node_modules/.tessary-lock"; then
  exit 0
fi
cd "$DEST"
npm ci --no-audit --no-fund --prefer-offline --loglevel=error \
  --cache "${TESSARY_NPM_CACHE:-/var/tmp/tessary-npm-cache}"
cp package-lock.json node_modules/.tessary-lock
