#!/usr/bin/env bash
# The test command's own Firebird server, started as a normal user (as root: as "nobody",
# through setpriv or runuser): it runs as that user, answers on its own port with its own
# password, writes only inside its folder, and ends by its PID; the machine's own server and
# its configuration stay as they were. Exit 77 (skipped) when it cannot be tried here.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
[ -x /usr/sbin/firebird ] && command -v isql-fb >/dev/null || { echo "SKIP: no Firebird server installed"; exit 77; }

work=$(mktemp -d /tmp/kolvani-fbuser.XXXXXX)
cp "$here/start-firebird.sh" "$work/start-firebird.sh"
chmod 0755 "$work" "$work/start-firebird.sh"
as_user=()
if [ "$(id -u)" -eq 0 ]; then
  uid=$(id -u nobody 2>/dev/null) || { echo "SKIP: no user nobody"; exit 77; }
  gid=$(id -g nobody)
  if command -v setpriv >/dev/null; then
    as_user=(setpriv --reuid="$uid" --regid="$gid" --clear-groups)
  elif command -v runuser >/dev/null; then
    as_user=(runuser -u nobody --)
  else
    echo "SKIP: root without setpriv or runuser"; exit 77
  fi
  chown "$uid:$gid" "$work"
fi
user=$("${as_user[@]}" id -un)
fb="$work/fb"
cleanup() { "${as_user[@]}" "$work/start-firebird.sh" stop "$fb" >/dev/null 2>&1 || true; rm -rf "$work"; }
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }

# Size, time and mode: a normal user may not read the configuration itself.
conf_sum() { find /etc/firebird -printf '%p %s %T@ %m\n' 2>/dev/null | sort || true; }
conf_before=$(conf_sum)
# The machine's server runs as the user firebird (the tests' own servers, which come and go
# meanwhile, run as the user who runs the tests).
servers_before=$(pgrep -x -u firebird firebird 2>/dev/null | sort || true)

exports=$(env -u FIREBIRD -u FIREBIRD_LOCK HOME="$work" "${as_user[@]}" "$work/start-firebird.sh" start "$fb") ||
  fail "the server did not start as $user"
eval "$exports"
[ -n "${KOLVANI_TEST_FB_HOST:-}" ] && [ -n "${KOLVANI_TEST_FB_ADMIN_PASSWORD:-}" ] && [ -n "${KOLVANI_TEST_FB_DIR:-}" ] ||
  fail "missing exports: $exports"
pid=$(cat "$fb/firebird.pid")
[ "$(ps -o user= -p "$pid")" = "$user" ] || fail "the server runs as $(ps -o user= -p "$pid"), not $user"
[ "$KOLVANI_TEST_FB_ADMIN_PASSWORD" != masterkey ] || fail "the default password"

out=$(echo "create database '$KOLVANI_TEST_FB_HOST:$KOLVANI_TEST_FB_DIR/probe.fdb' user 'SYSDBA' password '$KOLVANI_TEST_FB_ADMIN_PASSWORD';" |
      isql-fb -q 2>&1) || fail "no database on the server: $out"
[ -f "$KOLVANI_TEST_FB_DIR/probe.fdb" ] || fail "the database is not in $KOLVANI_TEST_FB_DIR"
[ "$(stat -c %U "$KOLVANI_TEST_FB_DIR/probe.fdb")" = "$user" ] || fail "the database file is not $user's"
out=$(echo "select 1 from rdb\$database;" | isql-fb -q -user SYSDBA -password wrong "$KOLVANI_TEST_FB_HOST:$KOLVANI_TEST_FB_DIR/probe.fdb" 2>&1) &&
  fail "a wrong password was let in"
[ -n "$(ls -A "$fb/lock")" ] || fail "the server keeps no locks in its own folder"

"${as_user[@]}" "$work/start-firebird.sh" stop "$fb"
[[ "$(ps -o stat= -p "$pid")" = Z* || -z "$(ps -o stat= -p "$pid")" ]] || fail "the server still runs after stop"
[ "$(conf_sum)" = "$conf_before" ] || fail "/etc/firebird changed"
for p in $servers_before; do kill -0 "$p" 2>/dev/null || fail "the machine's server $p was stopped"; done
echo "PASS: a server of $user's own on $KOLVANI_TEST_FB_HOST"
