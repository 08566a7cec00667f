#!/usr/bin/env bash
# Installs what is missing, starts the servers the integration tests use (when allowed to),
# builds and runs every test through CTest.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
if [ "$(id -u)" -eq 0 ] || sudo -n true 2>/dev/null; then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo -n"
  $SUDO env KOLVANI_TEST_FB_ADMIN_PASSWORD="${KOLVANI_TEST_FB_ADMIN_PASSWORD:-quillomar}" tests/support/start-firebird.sh
  export KOLVANI_TEST_FB_ADMIN_PASSWORD="${KOLVANI_TEST_FB_ADMIN_PASSWORD:-quillomar}"
  if [ "$(id -u)" -eq 0 ]; then
    # A private cupsd with a raw queue to a capture port (exports CUPS_SERVER and the queue).
    eval "$(tests/support/start-cupsd.sh start)"
    if [ -n "${CUPS_SERVER:-}" ]; then
      export KOLVANI_TEST_REQUIRE_CUPS=1 # the CUPS test must then run, not skip
      trap 'tests/support/start-cupsd.sh stop' EXIT
    else
      echo "cupsd did not start: the CUPS test will be skipped."
    fi
  fi
else
  echo "Not root and no sudo: the Firebird server and cupsd tests will be skipped."
fi
scripts/build.sh
if [ "$(id -u)" -eq 0 ] || sudo -n true 2>/dev/null; then
  # The Debian package from this build tree: installed, started, removed again.
  tests/package/test-package.sh
else
  echo "Not root and no sudo: the package test is skipped."
fi
ctest --test-dir build --output-on-failure -j"$(nproc)" --timeout 300
