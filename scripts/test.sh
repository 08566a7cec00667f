#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test through CTest, the same as root and
# as a normal user. The servers the integration tests need (Firebird, cupsd) are private
# processes of the calling user in a temporary folder, ended by their PIDs at the end: the
# machine's own servers, their configuration and passwords are never touched.
# The package test unpacks and checks the package; KOLVANI_TEST_PACKAGE_INSTALL=1 also
# installs it on this machine, starts it and removes it again (root or sudo).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh

work=$(mktemp -d "${TMPDIR:-/tmp}/kolvani-test.XXXXXX")
# A cupsd run by root hands its jobs to backends running as lp, which must reach its spool;
# what is private inside (the Firebird server's files) is made 0700 by its own script.
chmod 0755 "$work"
cleanup() {
  tests/support/start-cupsd.sh stop "$work/cupsd" || true
  tests/support/start-firebird.sh stop "$work/firebird" || true
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

if fb=$(tests/support/start-firebird.sh start "$work/firebird"); then
  eval "$fb"
elif [ -n "${CI:-}" ]; then
  echo "The private Firebird server did not start." >&2
  exit 1
else
  echo "The private Firebird server did not start: the server tests will be skipped."
fi
# A private cupsd with a raw queue to a capture port (exports CUPS_SERVER and the queue).
if cups=$(tests/support/start-cupsd.sh start "$work/cupsd") && [ -n "$cups" ]; then
  eval "$cups"
  export KOLVANI_TEST_REQUIRE_CUPS=1 # the CUPS test must then run, not skip
else
  echo "cupsd did not start: the CUPS test will be skipped."
fi

tests/package/test-package.sh
ctest --test-dir build --output-on-failure -j"$(nproc)" --timeout 300
