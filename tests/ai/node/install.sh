#!/bin/sh
# Installs the npm peers of the AI wire tests and benchmark into DEST (the
# build folder), from the pinned package-lock.json.
set -eu
SRC=$(cd "$(dirname "$0")" && pwd)
exec sh "$SRC/../../support/npminstall.sh" "$SRC" "$1" aiclients.mjs
