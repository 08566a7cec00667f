#!/usr/bin/env bash
# The Debian package as a store's IT person uses it, on this machine (needs root or sudo):
# built from the build tree, installed, the till started from its menu entry on a fresh demo
# configuration until the clerk list is shown; then removed, leaving the configuration as it was.
set -euo pipefail
cd "$(dirname "$0")/../.."
SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo -n"
PKG=kolvani-offline-salg
passed=0 failed=0
work=$(mktemp -d /tmp/kolvani-package.XXXXXX)
home="$work/home"
cfg="$home/.config/$PKG" # where the menu entry looks
export XDG_RUNTIME_DIR="$work"

installed() { dpkg-query -W -f='${Status}' "$PKG" 2>/dev/null | grep -q "install ok installed"; }
cleanup() {
  [ -f "$work/till.pid" ] && kill -KILL "$(cat "$work/till.pid")" 2>/dev/null || true
  installed && $SUDO dpkg -r "$PKG" >/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "  $*"; return 1; }

deb=$(scripts/build-deb.sh | tail -1)
installed && $SUDO dpkg -r "$PKG" >/dev/null # a leftover of an earlier run

test_install() {
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$deb" >"$work/apt.log" 2>&1 ||
    { cat "$work/apt.log"; fail "apt-get install $deb"; }
  installed || fail "not installed"
  local version; version=$(dpkg-deb -f "$deb" Version)
  [ "$(env -u DISPLAY -u QT_QPA_PLATFORM /usr/bin/KolvaniSalgOffline --version)" = "KolvaniSalgOffline $version" ] ||
    fail "KolvaniSalgOffline --version is not $version"
  local out
  out=$(env -u DISPLAY -u QT_QPA_PLATFORM /usr/bin/KolvaniSalgOffline --help)
  grep -q "^Usage: KolvaniSalgOffline" <<<"$out" || fail "KolvaniSalgOffline --help"
  out=$(env -u DISPLAY /usr/bin/kolvani-initdb --help)
  grep -q "^Usage: .*kolvani-initdb \[options\] database" <<<"$out" || fail "kolvani-initdb --help"
  out=$(/usr/bin/kolvani-vim-sim --help)
  grep -q "^Usage: kolvani-vim-sim --folder FOLDER" <<<"$out" || fail "kolvani-vim-sim --help"
  out=$(/usr/bin/kolvani-point-sim --help)
  grep -q "^Usage: .*kolvani-point-sim \[options\]" <<<"$out" || fail "kolvani-point-sim --help"
  [ "$(/usr/bin/kolvani-point-sim --version)" = "kolvani-point-sim $version" ] ||
    fail "kolvani-point-sim --version is not $version"
  [ -f /usr/share/kolvani/point-sim/demo.scenario ] || fail "no demo scenario for the Point simulator"
  # The till loads the simulated control unit from its private folder when none is configured.
  [ -f /usr/lib/x86_64-linux-gnu/kolvani/libkolvani-cleancash-sim.so ] || fail "no simulated control unit"
  local p
  for p in KolvaniSalgOffline kolvani-initdb kolvani-vim-sim kolvani-point-sim kolvani-offline-salg; do
    [ -f "/usr/share/man/man1/$p.1.gz" ] || fail "no man page for $p"
  done
  out=$(ldd /usr/bin/KolvaniSalgOffline /usr/bin/kolvani-initdb /usr/bin/kolvani-vim-sim /usr/bin/kolvani-point-sim)
  ! grep -qF "$PWD" <<<"$out" || fail "an installed program uses the build tree"
  local desktop=/usr/share/applications/$PKG.desktop
  desktop-file-validate "$desktop" || fail "desktop entry"
  [ -f "/usr/share/icons/hicolor/scalable/apps/$PKG.svg" ] || fail "no icon"

  # The menu entry's command for a user whose configuration folder is a fresh demo (an
  # instance key of its own: a till already running on this machine is left alone).
  mkdir -p "$home"
  (cd "$work" && kolvani-initdb --demo "$cfg") || fail "kolvani-initdb --demo"
  local exec; exec=$(sed -n 's/^Exec=//p' "$desktop")
  (cd "$work" && exec env -u XDG_CONFIG_HOME -u KOLVANI_CONFIG_DIR HOME="$home" QT_QPA_PLATFORM=offscreen \
    XDG_RUNTIME_DIR="$work" KOLVANI_INSTANCE_KEY="kolvani-package-test-$$" QT_LOGGING_RULES="kolvani.main.debug=true" \
    $exec) 2>"$work/till.log" &
  local till=$!
  echo "$till" >"$work/till.pid"
  local i
  for i in $(seq 1 300); do # 30 s at most
    grep -q "clerk list shown" "$work/till.log" && break
    kill -0 "$till" 2>/dev/null || break
    sleep 0.1
  done
  grep -q "clerk list shown" "$work/till.log" || { cat "$work/till.log"; fail "the till showed no clerk list"; }
  # SIGTERM ends the till as "Afslut" does.
  kill -TERM "$till"
  for i in $(seq 1 100); do kill -0 "$till" 2>/dev/null || break; sleep 0.1; done
  ! kill -0 "$till" 2>/dev/null || fail "the till did not end on SIGTERM"
  wait "$till" || fail "the till ended with status $?"
  rm "$work/till.pid"
}

test_removal() {
  snapshot() { (cd "$cfg" && find . -printf '%p %y %m %s %T@\n' | sort && find . -type f -exec sha256sum {} + | sort); }
  local before; before=$(snapshot)
  [ -f "$cfg/KOLVANIOFFLINE.FDB" ] && [ -f "$cfg/KolvaniOffline.ini" ] || fail "the demo configuration is incomplete"
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq "$PKG" >"$work/apt.log" 2>&1 ||
    { cat "$work/apt.log"; fail "apt-get remove"; }
  ! installed || fail "still installed"
  local f
  for f in /usr/bin/KolvaniSalgOffline /usr/bin/kolvani-initdb /usr/bin/$PKG /usr/share/applications/$PKG.desktop; do
    [ ! -e "$f" ] || fail "$f is left"
  done
  [ "$(snapshot)" = "$before" ] || fail "the removal changed the configuration folder"
}

# Each test stops at its first failed check (set -e does not hold inside an if).
for t in test_install test_removal; do
  set +e; (set -e; $t); rc=$?; set -e
  if [ "$rc" -eq 0 ]; then echo "PASS: $t"; passed=$((passed + 1)); else echo "FAIL: $t"; failed=$((failed + 1)); fi
done
echo "package: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
