#!/usr/bin/env bash
# tev.exe under Wine on a Windows printer queue (TEV_LPT1=printer:NAME):
# the job goes RAW through Wine's spooler to a private cupsd, whose raw
# queue's socket device hands it to a listener; the listener gets exactly
# the bytes the LPT1 file gets. All of it in a network namespace of the
# test's own, so the queue's socket stays off the machine's interfaces.
# Usage: tev_spooler_test.sh BIN_DIR PREFIX
set -euo pipefail
if [ -z "${TEV_SPOOLER_TEST_NETNS:-}" ]; then
  export TEV_SPOOLER_TEST_NETNS=1
  exec unshare -n -- "$0" "$@"
fi
here=$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")
. "$here/../wine_prefix.sh"
bin=$(realpath -m "$1") prefix=$(realpath -m "$2")
work=$prefix.work
rm -rf "$work" && mkdir -p "$work"
ip link set lo up
cupsd_pid=
listener_pid=
cleanup() {
  wine_prefix_stop "$prefix"
  [ -z "$listener_pid" ] || kill "$listener_pid" 2>/dev/null || true
  [ -z "$cupsd_pid" ] || kill "$cupsd_pid" 2>/dev/null || true
  [ -z "$cupsd_pid" ] || wait "$cupsd_pid" 2>/dev/null || true
}
trap cleanup EXIT

# cupsd of the test's own: its backends run as lp, so its folders are 755.
cups=$work/cups
for sub in "" /spool /spool/tmp /cache /state /log; do
  mkdir -p "$cups$sub" && chmod 755 "$cups$sub"
done
chmod 755 "$work"
socket=$cups/cups.sock
cat >"$cups/cupsd.conf" <<CONF
Listen $socket
LogLevel info
Browsing No
WebInterface No
DefaultAuthType None
<Policy default>
  <Limit All>
    Order allow,deny
    Allow all
  </Limit>
</Policy>
CONF
cat >"$cups/cups-files.conf" <<CONF
User lp
Group lp
SystemGroup root
ServerRoot $cups
RequestRoot $cups/spool
TempDir $cups/spool/tmp
CacheDir $cups/cache
StateDir $cups/state
AccessLog $cups/log/access_log
ErrorLog $cups/log/error_log
PageLog $cups/log/page_log
Printcap $cups/printcap
ServerBin /usr/lib/cups
DataDir /usr/share/cups
FatalErrors none
CONF
cupsd -f -c "$cups/cupsd.conf" -s "$cups/cups-files.conf" \
  </dev/null >"$cups/log/cupsd.out" 2>&1 &
cupsd_pid=$!
for _ in $(seq 150); do [ -S "$socket" ] && break; sleep 0.1; done
export CUPS_SERVER=$socket

port=9109
socat -u TCP-LISTEN:$port,bind=127.0.0.1,reuseaddr \
  "OPEN:$work/received,creat,trunc" 2>"$work/listener.log" &
listener_pid=$!
lpadmin -p TevQueue -E -v socket://127.0.0.1:$port -m raw 2>"$work/lpadmin.log"

wine_prefix_start "$prefix"
status=0
TEV_LPT1=printer:TevQueue wine_run_in "$prefix" "$bin/tev.exe" \
  /RESET /LANDSCAPE /CPI:17 >"$work/out.txt" 2>&1 || status=$?
failed=0
[ "$status" = 0 ] && echo "ok: exit status" ||
  { echo "FAIL: exit status $status"; tr -d '\r' <"$work/out.txt"; failed=1; }
# The listener ends when CUPS's socket backend closes the connection.
for _ in $(seq 200); do kill -0 "$listener_pid" 2>/dev/null || break; sleep 0.1; done
expected=1b450d0a1b266c314f0d0a1b2873313648080d0d0a
got=$(xxd -p "$work/received" 2>/dev/null | tr -d '\n')
[ "$got" = "$expected" ] && echo "ok: the queue's bytes at the listener" || {
  echo "FAIL: bytes: expected $expected, got $got"
  tail -20 "$cups/log/error_log" 2>/dev/null
  failed=1
}
status=0
TEV_LPT1=printer:NoSuchQueue wine_run_in "$prefix" "$bin/tev.exe" /RESET \
  >"$work/out2.txt" 2>&1 || status=$?
[ "$status" = 68 ] && echo "ok: an unknown queue is unavailable (68)" ||
  { echo "FAIL: unknown queue: status $status"; tr -d '\r' <"$work/out2.txt"; failed=1; }
exit $failed
