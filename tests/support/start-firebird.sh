#!/usr/bin/env bash
# A private Firebird server for the integration tests, run as the calling user from the
# installed binaries: its own firebird.conf, security database, lock folder and data folder
# inside one folder, a free port on 127.0.0.1 and an administrator password made for this run.
# The machine's own server, its configuration and its /tmp/firebird are never touched.
#
#   eval "$(tests/support/start-firebird.sh start FOLDER)"   # exports the variables below
#   tests/support/start-firebird.sh stop FOLDER              # ends the server by its PID
#
# Exports: KOLVANI_TEST_FB_HOST=127.0.0.1/<port>, KOLVANI_TEST_FB_ADMIN_PASSWORD,
# KOLVANI_TEST_FB_DIR (a folder the server writes its test databases in). Messages go to
# stderr, so that stdout is only the export lines. Exits 3 when no server is installed.
set -euo pipefail

cmd=${1:-}
dir=${2:-}
if [ -z "$dir" ] || { [ "$cmd" != start ] && [ "$cmd" != stop ]; }; then
  echo "usage: $0 start|stop FOLDER" >&2
  exit 2
fi

SERVER=${KOLVANI_FB_SERVER:-/usr/sbin/firebird}
ROOT=${KOLVANI_FB_ROOT:-}
if [ -z "$ROOT" ]; then
  for r in /usr/lib/*/firebird/3.0; do [ -f "$r/firebird.msg" ] && ROOT=$r && break; done
fi

# A server whose parent went first may stay a zombie until it is reaped: that is ended too.
alive() { kill -0 "$1" 2>/dev/null && [[ "$(ps -o stat= -p "$1" 2>/dev/null)" != Z* ]]; }

stop() {
  [ -f "$dir/firebird.pid" ] || return 0
  local pid i
  pid=$(cat "$dir/firebird.pid")
  if alive "$pid"; then
    kill -TERM "$pid" 2>/dev/null || true
    for i in $(seq 1 50); do alive "$pid" || break; sleep 0.1; done
    alive "$pid" && kill -KILL "$pid" 2>/dev/null || true
  fi
  rm -f "$dir/firebird.pid"
}

if [ "$cmd" = stop ]; then
  stop
  exit 0
fi

if [ ! -x "$SERVER" ] || [ -z "$ROOT" ] || ! command -v isql-fb >/dev/null; then
  echo "firebird: no server installed (firebird3.0-server, firebird3.0-utils)" >&2
  exit 3
fi

free_port() {
  if command -v python3 >/dev/null 2>&1; then
    python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1]); s.close()'
    return
  fi
  local p
  while :; do
    p=$((20000 + RANDOM % 40000))
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null; then echo "$p"; return; fi
  done
}

stop
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
(umask 077 && mkdir -p "$dir/root" "$dir/lock" "$dir/data")
for f in firebird.msg intl plugins lib UDF plugins.conf; do
  [ -e "$ROOT/$f" ] && ln -sfn "$ROOT/$f" "$dir/root/$f"
done
port=$(free_port)
password=$(head -c 32 /dev/urandom | base64 | tr -dc 'A-Za-z0-9' | head -c 20)
sec="$dir/root/security3.fdb"
rm -f "$sec"
cat >"$dir/root/firebird.conf" <<CONF
RemoteServicePort = $port
RemoteBindAddress = 127.0.0.1
SecurityDatabase = $sec
UdfAccess = None
CONF
: >"$dir/root/databases.conf"

export FIREBIRD="$dir/root" FIREBIRD_LOCK="$dir/lock"
# The security database is made embedded, before the server holds it.
printf "create database '%s';\n" "$sec" | isql-fb -q >"$dir/isql.log" 2>&1 ||
  { cat "$dir/isql.log" >&2; echo "firebird: could not create the security database" >&2; exit 1; }
printf "create user SYSDBA password '%s' using plugin Srp;\ncommit;\n" "$password" |
  isql-fb -q -user SYSDBA "$sec" >>"$dir/isql.log" 2>&1 ||
  { cat "$dir/isql.log" >&2; echo "firebird: could not set the administrator" >&2; exit 1; }


"$SERVER" </dev/null >"$dir/server.log" 2>&1 &
echo $! >"$dir/firebird.pid"
for _ in $(seq 1 100); do
  if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
    echo "firebird: $(id -un) runs a server on 127.0.0.1:$port ($dir)" >&2
    echo "export KOLVANI_TEST_FB_HOST=127.0.0.1/$port"
    echo "export KOLVANI_TEST_FB_ADMIN_PASSWORD=$password"
    echo "export KOLVANI_TEST_FB_DIR=$dir/data"
    exit 0
  fi
  kill -0 "$(cat "$dir/firebird.pid")" 2>/dev/null || break
  sleep 0.1
done
cat "$dir/server.log" >&2 || true
echo "firebird: the server did not start" >&2
stop
exit 1
