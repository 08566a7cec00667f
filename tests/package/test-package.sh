#!/usr/bin/env bash
# The Debian package as a store's IT person gets it, built from the build tree: unpacked into a
# temporary folder (nothing is installed), its files and metadata checked, lintian's verdict
# counted, and the till started from the unpacked menu entry on a fresh demo configuration
# until the clerk list is shown.
#
# With --install (or KOLVANI_TEST_PACKAGE_INSTALL=1) it is also installed on this machine
# (root or sudo), started, and removed again, leaving the configuration as it was.
set -euo pipefail
cd "$(dirname "$0")/../.."
PKG=kolvani-offline-salg
install_too=${KOLVANI_TEST_PACKAGE_INSTALL:-0}
[ "${1:-}" = --install ] && install_too=1
passed=0 failed=0 skipped=0
work=$(mktemp -d "${TMPDIR:-/tmp}/kolvani-package.XXXXXX")
root="$work/root"
export XDG_RUNTIME_DIR="$work/run"
mkdir -p -m 0700 "$XDG_RUNTIME_DIR"
# The embedded engine's locks stay here too, away from the machine's /tmp/firebird.
export FIREBIRD_LOCK="$work/firebird-lock"
mkdir -p -m 0700 "$FIREBIRD_LOCK"
SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo -n"

installed() { dpkg-query -W -f='${Status}' "$PKG" 2>/dev/null | grep -q "install ok installed"; }
we_installed=0
cleanup() {
  [ -f "$work/till.pid" ] && kill -KILL "$(cat "$work/till.pid")" 2>/dev/null || true
  [ "$we_installed" = 1 ] && installed && $SUDO dpkg -r "$PKG" >/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "  $*"; return 1; }

deb=$(scripts/build-deb.sh | tail -1)
version=$(dpkg-deb -f "$deb" Version)
upstream=${version%-*} # the programs' own version, without the Debian revision
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH 2>/dev/null || echo x86_64-linux-gnu)
dpkg-deb -x "$deb" "$root"
doc="$root/usr/share/doc/$PKG"

# The programs as the package ships them, checked from the unpacked tree ($1: the /usr prefix).
check_programs() {
  local usr=$1 out p
  [ "$(env -u DISPLAY -u QT_QPA_PLATFORM "$usr/bin/KolvaniSalgOffline" --version)" = "KolvaniSalgOffline $upstream" ] ||
    fail "KolvaniSalgOffline --version is not $upstream"
  out=$(env -u DISPLAY -u QT_QPA_PLATFORM "$usr/bin/KolvaniSalgOffline" --help)
  grep -q "^Usage: KolvaniSalgOffline" <<<"$out" || fail "KolvaniSalgOffline --help"
  out=$(env -u DISPLAY "$usr/bin/kolvani-initdb" --help)
  grep -q "^Usage: .*kolvani-initdb \[options\] database" <<<"$out" || fail "kolvani-initdb --help"
  out=$("$usr/bin/kolvani-vim-sim" --help)
  grep -q "^Usage: kolvani-vim-sim --folder FOLDER" <<<"$out" || fail "kolvani-vim-sim --help"
  out=$("$usr/bin/kolvani-point-sim" --help)
  grep -q "^Usage: .*kolvani-point-sim \[options\]" <<<"$out" || fail "kolvani-point-sim --help"
  [ "$("$usr/bin/kolvani-point-sim" --version)" = "kolvani-point-sim $upstream" ] ||
    fail "kolvani-point-sim --version is not $upstream"
  [ -f "$usr/share/kolvani/point-sim/demo.scenario" ] || fail "no demo scenario for the Point simulator"
  # The till loads the simulated control unit from its private folder when none is configured.
  [ -f "$usr/lib/$multiarch/kolvani/libkolvani-cleancash-sim.so" ] || fail "no simulated control unit"
  for p in KolvaniSalgOffline kolvani-initdb kolvani-vim-sim kolvani-point-sim kolvani-offline-salg; do
    [ -f "$usr/share/man/man1/$p.1.gz" ] || fail "no man page for $p"
  done
  out=$(ldd "$usr/bin/KolvaniSalgOffline" "$usr/bin/kolvani-initdb" "$usr/bin/kolvani-vim-sim" "$usr/bin/kolvani-point-sim")
  ! grep -qF "$PWD" <<<"$out" || fail "a shipped program uses the build tree"
  ! grep -q "not found" <<<"$out" || fail "a shipped program misses a library: $out"
  desktop-file-validate "$usr/share/applications/$PKG.desktop" || fail "desktop entry"
  [ -f "$usr/share/icons/hicolor/scalable/apps/$PKG.svg" ] || fail "no icon"
}

# The menu entry's command for a user whose configuration folder is a fresh demo (an instance
# key of its own: a till already running on this machine is left alone). $1: the /usr prefix.
start_till() {
  local usr=$1 home="$work/home-$2" cfg i
  cfg="$home/.config/$PKG"
  mkdir -p "$home"
  (cd "$work" && PATH="$usr/bin:$PATH" kolvani-initdb --demo "$cfg") || fail "kolvani-initdb --demo"
  local exec; exec=$(sed -n 's/^Exec=//p' "$usr/share/applications/$PKG.desktop")
  (cd "$work" && exec env -u XDG_CONFIG_HOME -u KOLVANI_CONFIG_DIR HOME="$home" QT_QPA_PLATFORM=offscreen \
    PATH="$usr/bin:$PATH" KOLVANI_INSTANCE_KEY="kolvani-package-test-$$-$2" QT_LOGGING_RULES="kolvani.main.debug=true" \
    $exec) 2>"$work/till.log" &
  local till=$!
  echo "$till" >"$work/till.pid"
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
  # What the till and kolvani-initdb wrote is the user's alone.
  local open; open=$(find "$cfg" -perm /077 -printf '%m %p\n')
  [ -z "$open" ] || fail "readable by others: $open"
}

test_contents() {
  check_programs "$root/usr"
  [ -f "$doc/copyright" ] || fail "no copyright file"
  [ -f "$doc/changelog.Debian.gz" ] || fail "no changelog.Debian.gz"
  zcat "$doc/changelog.Debian.gz" | head -1 | grep -qF "$PKG ($version)" || fail "the changelog's first entry is not $version"
  local maint; maint=$(dpkg-deb -f "$deb" Maintainer)
  [[ "$maint" =~ ^[^\<]+\ \<[^@\>]+@[^@\>]+\.[a-z]+\>$ ]] && [[ "$maint" != *@localhost* ]] ||
    fail "maintainer without a real address: $maint"
  # Nothing from the build tree's debug information in the package.
  local f
  while IFS= read -r f; do
    ! readelf -S "$f" 2>/dev/null | grep -qE '\.(debug_[a-z]+|symtab)\b' || fail "not stripped: ${f#$root}"
  done < <(find "$root/usr/bin" "$root/usr/lib" -type f -perm -u+x)
}

test_lintian() {
  if ! command -v lintian >/dev/null; then
    echo "  lintian is not installed: skipped"
    return 77
  fi
  lintian --info --display-info --no-tag-display-limit "$deb" >"$work/lintian.log" 2>&1 || true
  local errors warnings infos
  errors=$(grep -c '^E: ' "$work/lintian.log" || true)
  warnings=$(grep -c '^W: ' "$work/lintian.log" || true)
  infos=$(grep -c '^I: ' "$work/lintian.log" || true)
  [ "$errors" -eq 0 ] && [ "$warnings" -eq 0 ] && [ "$infos" -eq 0 ] ||
    { cat "$work/lintian.log"; fail "lintian: $errors errors, $warnings warnings, $infos info tags"; }
}

test_unpacked_till() { start_till "$root/usr" unpacked; }

test_install() {
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$deb" >"$work/apt.log" 2>&1 ||
    { cat "$work/apt.log"; fail "apt-get install $deb"; }
  we_installed=1
  installed || fail "not installed"
  check_programs /usr
  start_till /usr installed
}

test_removal() {
  local cfg="$work/home-installed/.config/$PKG"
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

tests=(test_contents test_lintian test_unpacked_till)
if [ "$install_too" = 1 ]; then
  if installed; then
    echo "SKIP: test_install test_removal ($PKG is already installed on this machine; left alone)"
    skipped=$((skipped + 2))
  else
    tests+=(test_install test_removal)
  fi
fi
# Each test stops at its first failed check (set -e does not hold inside an if).
for t in "${tests[@]}"; do
  set +e; (set -e; $t); rc=$?; set -e
  case $rc in
    0) echo "PASS: $t"; passed=$((passed + 1)) ;;
    77) echo "SKIP: $t"; skipped=$((skipped + 1)) ;;
    *) echo "FAIL: $t"; failed=$((failed + 1)) ;;
  esac
done
echo "package: $passed passed, $failed failed, $skipped skipped"
[ "$failed" -eq 0 ]
