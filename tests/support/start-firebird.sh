#!/usr/bin/env bash
# Starts the local Firebird server the integration tests use, with an administrator
# password the tests know (KOLVANI_TEST_FB_ADMIN_PASSWORD, default the till's own default).
# Listens on localhost only (RemoteBindAddress in firebird.conf).
set -euo pipefail
PW="${KOLVANI_TEST_FB_ADMIN_PASSWORD:-quillomar}"
SEC=/var/lib/firebird/3.0/system/security3.fdb
CONF=/etc/firebird/3.0/firebird.conf

grep -q '^RemoteBindAddress' "$CONF" || echo 'RemoteBindAddress = localhost' >> "$CONF"

if pgrep -x firebird >/dev/null; then
  /etc/init.d/firebird3.0 stop >/dev/null 2>&1 || pkill -x fbguard || true
  pkill -x firebird || true
  sleep 1
fi

# The security database is opened embedded while the server is down.
printf "create or alter user SYSDBA password '%s';\ncommit;\n" "$PW" |
  isql-fb -q -user SYSDBA "$SEC" >/dev/null

# The embedded run above may have made lock files as root; the server runs as firebird.
mkdir -p /tmp/firebird
chown -R firebird:firebird /tmp/firebird
chmod 0770 /tmp/firebird
/etc/init.d/firebird3.0 start >/dev/null

for _ in $(seq 1 50); do
  if (exec 3<>/dev/tcp/127.0.0.1/3050) 2>/dev/null; then
    echo "firebird: listening on 127.0.0.1:3050"
    exit 0
  fi
  sleep 0.2
done
echo "firebird: server did not start" >&2
exit 1
