#!/usr/bin/env bash
# Builds the Debian package in build/ (the same build tree as scripts/build.sh, installed
# under /usr) and prints its path on the last line.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh -DCMAKE_INSTALL_PREFIX=/usr
out=$(cd build && cpack -G DEB)
deb=$(sed -n 's/^CPack: - package: \(.*\) generated\.$/\1/p' <<<"$out" | tail -1)
[ -f "$deb" ] || { echo "$out" >&2; echo "build-deb: no package was made" >&2; exit 1; }
echo "$deb"
