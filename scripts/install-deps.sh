#!/usr/bin/env bash
# Installs the Debian 12 packages the till and its tests need (only the missing ones).
set -euo pipefail
PKGS=(g++ cmake ninja-build pkg-config qt6-base-dev qt6-base-dev-tools libgl-dev
      libfbclient2 firebird-dev firebird3.0-server-core firebird3.0-common firebird3.0-utils firebird3.0-server
      libcups2-dev cups cups-client cups-bsd libbenchmark-dev python3 xvfb
      dpkg-dev desktop-file-utils lintian)
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
echo "Installing: ${missing[*]}"
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get update -qq
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
