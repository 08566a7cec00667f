#!/usr/bin/env bash
# Takes the README's pictures again (docs/screenshots/*.png) from the real windows, offscreen.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh -DKOLVANI_BUILD_SCREENSHOTS=ON
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$PWD/build/xdg}"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 0700 "$XDG_RUNTIME_DIR"
QT_QPA_PLATFORM=offscreen build/docs/screenshots/make-screenshots docs/screenshots
