#!/usr/bin/env bash
# tev.exe under Wine on a network printer (TEV_LPT1=socket://HOST:PORT)
# through Winsock: a listener gets exactly the bytes the LPT1 file gets; a
# port nobody listens on is unavailable (68); a community asks for SNMP,
# which Windows has not (68); ipp:// and lpd:// are refused (68). In a
# network namespace of the test's own.
# Usage: tev_socket_test.sh BIN_DIR PREFIX
set -euo pipefail
if [ -z "${TEV_SOCKET_TEST_NETNS:-}" ]; then
  export TEV_SOCKET_TEST_NETNS=1
  exec unshare -n -- "$0" "$@"
fi
here=$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")
. "$here/../wine_prefix.sh"
bin=$(realpath -m "$1") prefix=$(realpath -m "$2")
work=$prefix.work
rm -rf "$work" && mkdir -p "$work"
ip link set lo up
listener_pid=
cleanup() {
  wine_prefix_stop "$prefix"
  [ -z "$listener_pid" ] || kill "$listener_pid" 2>/dev/null || true
}
trap cleanup EXIT
socat -u TCP-LISTEN:9100,bind=127.0.0.1,reuseaddr \
  "OPEN:$work/received,creat,trunc" 2>"$work/listener.log" &
listener_pid=$!
for _ in $(seq 50); do ss -ltn 2>/dev/null | grep -q ':9100 ' && break; sleep 0.1; done
wine_prefix_start "$prefix"
failed=0
run() {  # EXPECTED_STATUS NAME VALUE SWITCHES...
  local status=0
  TEV_LPT1=$3 wine_run_in "$prefix" "$bin/tev.exe" "${@:4}" \
    >"$work/out.txt" 2>&1 || status=$?
  [ "$status" = "$1" ] && echo "ok: $2: status $status" ||
    { echo "FAIL: $2: status $status"; tr -d '\r' <"$work/out.txt"; failed=1; }
}
run 0 "listener" socket://127.0.0.1 /RESET /LANDSCAPE /CPI:17
for _ in $(seq 50); do kill -0 "$listener_pid" 2>/dev/null || break; sleep 0.1; done
expected=1b450d0a1b266c314f0d0a1b2873313648080d0d0a
got=$(xxd -p "$work/received" | tr -d '\n')
[ "$got" = "$expected" ] && echo "ok: the listener's bytes" ||
  { echo "FAIL: bytes: expected $expected, got $got"; failed=1; }
run 68 "nobody listening" socket://127.0.0.1:9101 /RESET
run 68 "a community" "socket://127.0.0.1:9100?community=private" /RESET
grep -q 'SNMP is not available' "$work/out.txt" && echo "ok: the note says why" ||
  { echo "FAIL: no note on SNMP"; failed=1; }
# What Windows reaches through a printer queue instead is refused, never
# taken for a file.
run 68 "ipp://" ipp://127.0.0.1/ipp/print /RESET
run 68 "lpd://" lpd://127.0.0.1/queue /RESET
grep -q 'printer:QUEUE' "$work/out.txt" && echo "ok: the note says what to use" ||
  { echo "FAIL: no advice for lpd://"; failed=1; }
exit $failed
