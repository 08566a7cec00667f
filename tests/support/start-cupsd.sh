#!/bin/bash
# A private cupsd for the printing tests, run as the calling user: its own configuration folder,
# listening only on 127.0.0.1, with one raw queue (socket:// backend) to a local capture port
# that the test listens on. The machine's own cupsd is left alone.
#
#   eval "$(tests/support/start-cupsd.sh start [folder])"   # exports the variables below
#   tests/support/start-cupsd.sh stop [folder]               # folder defaults to $KOLVANI_TEST_CUPS_DIR
# Without a folder, start makes a new one under ${TMPDIR:-/tmp}.
#
# Exports: CUPS_SERVER=127.0.0.1:<port>, KOLVANI_TEST_CUPS_QUEUE, KOLVANI_TEST_CUPS_CAPTURE_PORT,
# KOLVANI_TEST_CUPS_DIR. Messages go to stderr, so that stdout is only the export lines.
set -eu

cmd=${1:-start}
dir=${2:-${KOLVANI_TEST_CUPS_DIR:-}}
if [ -z "$dir" ]; then
    [ "$cmd" = start ] || exit 0
    dir=$(mktemp -d "${TMPDIR:-/tmp}/kolvani-cupsd.XXXXXX")
fi
queue=kolvani_test

free_port() {
    if command -v python3 >/dev/null 2>&1; then
        python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1]); s.close()'
        return
    fi
    # Without python: a random high port that nothing answers on.
    local p
    while :; do
        p=$((20000 + RANDOM % 40000))
        if ! (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null; then
            echo "$p"
            return
        fi
    done
}

stop() {
    if [ -f "$dir/cupsd.pid" ]; then
        pid=$(cat "$dir/cupsd.pid")
        if kill -0 "$pid" 2>/dev/null; then
            kill "$pid"
            i=0
            while kill -0 "$pid" 2>/dev/null && [ $i -lt 50 ]; do sleep 0.1; i=$((i+1)); done
        fi
        rm -f "$dir/cupsd.pid"
    fi
}

case "$cmd" in
stop)
    stop
    exit 0
    ;;
start) ;;
*)
    echo "usage: $0 start|stop [folder]" >&2
    exit 2
    ;;
esac

stop
mkdir -p "$dir/spool/tmp" "$dir/cache" "$dir/state" "$dir/log" "$dir/ppd"
chmod 755 "$dir" "$dir/spool" "$dir/spool/tmp" "$dir/cache" "$dir/state"
port=$(free_port)
capture=$(free_port)

cat > "$dir/cupsd.conf" <<CONF
Listen 127.0.0.1:$port
Browsing Off
BrowseLocalProtocols none
DefaultAuthType None
LogLevel warn
MaxLogSize 0
WebInterface No
<Location />
  Order allow,deny
  Allow 127.0.0.1
</Location>
<Policy default>
  <Limit All>
    Order allow,deny
    Allow 127.0.0.1
  </Limit>
</Policy>
CONF

cat > "$dir/cups-files.conf" <<CONF
ServerRoot $dir
RequestRoot $dir/spool
TempDir $dir/spool/tmp
CacheDir $dir/cache
StateDir $dir/state
AccessLog $dir/log/access_log
ErrorLog $dir/log/error_log
PageLog $dir/log/page_log
SystemGroup $(id -gn)
CONF

/usr/sbin/cupsd -f -c "$dir/cupsd.conf" -s "$dir/cups-files.conf" >"$dir/log/cupsd.out" 2>&1 &
echo $! > "$dir/cupsd.pid"
trap 'stop' ERR

i=0
until lpstat -h "127.0.0.1:$port" -r 2>/dev/null | grep -q "is running"; do
    i=$((i+1))
    if [ $i -gt 100 ]; then
        echo "cupsd did not start; see $dir/log" >&2
        cat "$dir/log/error_log" "$dir/log/cupsd.out" >&2 2>/dev/null || true
        stop
        exit 1
    fi
    sleep 0.1
done

lpadmin -h "127.0.0.1:$port" -p "$queue" -E -v "socket://127.0.0.1:$capture" >&2
trap - ERR
echo "cupsd on 127.0.0.1:$port, queue $queue -> socket://127.0.0.1:$capture ($dir)" >&2

echo "export CUPS_SERVER=127.0.0.1:$port"
echo "export KOLVANI_TEST_CUPS_QUEUE=$queue"
echo "export KOLVANI_TEST_CUPS_CAPTURE_PORT=$capture"
echo "export KOLVANI_TEST_CUPS_DIR=$dir"
