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
# The Point card terminal is simulated by its driver program beside the till, in the folder the
# demo configuration names ("POINT" "Mappe"). It watches this process id, which the till takes
# over below, and ends with the till.
POINT_DIR="$DEMO/Point2"
mkdir -p "$POINT_DIR"
build/tools/kolvani-point-sim --folder "$POINT_DIR" --scenario tools/point-sim/demo.scenario \
  --while-pid $$ >"$DEMO/point-sim.log" 2>&1 &
for _ in $(seq 50); do
  grep -q '^ready' "$DEMO/point-sim.log" 2>/dev/null && break
  sleep 0.1
done
echo "Kortbetaling: åbn terminalen med F5 i hovedvinduet; betal med \"Terminal [T]\". Kvitteringen vises i Skærmprinteren."
exec build/src/app/KolvaniSalgOffline "$DEMO"
