#!/bin/sh
# Installs the pinned local S3 server of the upload tests into DEST (the
# build folder), from package-lock.json.
set -eu
SRC=$(cd "$(dirname "$0")" && pwd)
exec sh "$SRC/../../support/npminstall.sh" "$SRC" "$1" s3server.cjs
