#!/usr/bin/env bash
# Installs what is missing, builds, creates the demo configuration (embedded database) and starts the till.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
DEMO="${KOLVANI_DEMO_DIR:-$PWD/demo}"
if [ ! -f "$DEMO/KolvaniOffline.ini" ]; then
  build/tools/kolvani-initdb --demo "$DEMO"
fi
# The embedded engine keeps its lock files here; it must be writable by this user.
if [ ! -w /tmp/firebird ] && [ -d /tmp/firebird ]; then
  export FIREBIRD_LOCK="$DEMO/.firebird-lock"
  mkdir -p "$FIREBIRD_LOCK"
fi
exec build/src/app/KolvaniSalgOffline "$DEMO"
