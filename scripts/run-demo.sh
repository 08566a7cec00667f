#!/usr/bin/env bash
# Installs what is missing, builds, creates the demo configuration (embedded database) and starts the till.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
DEMO="${KOLVANI_DEMO_DIR:-$PWD/demo}"
# The embedded engine keeps its lock files in /tmp/firebird; a user who may not write there
# (it belongs to the firebird group) gets a lock folder of the demo's own. Every process on
# the demo database then uses that same folder.
if [ -d /tmp/firebird ] && [ ! -w /tmp/firebird ]; then
  export FIREBIRD_LOCK="$DEMO/.firebird-lock"
  mkdir -p "$FIREBIRD_LOCK"
fi
if [ ! -f "$DEMO/KolvaniOffline.ini" ]; then
  build/tools/kolvani-initdb --demo "$DEMO"
fi
exec build/src/app/KolvaniSalgOffline "$DEMO"
