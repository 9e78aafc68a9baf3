#!/usr/bin/env bash
# tev.exe under Wine on COM2 linked to one end of a socat pseudo-terminal
# pair: the bytes arrive exactly at the other end, with the serial line end
# (CR alone). A pseudo-terminal reports no modem lines, so no DSR is
# awaited, as on Linux.
# Usage: tev_com_pty_test.sh BIN_DIR PREFIX
set -euo pipefail
here=$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")
. "$here/../wine_prefix.sh"
bin=$(realpath -m "$1") prefix=$(realpath -m "$2")
work=$prefix.work
rm -rf "$work" && mkdir -p "$work"
socat_pid=
reader_pid=
cleanup() {
  wine_prefix_stop "$prefix"
  [ -z "$reader_pid" ] || kill "$reader_pid" 2>/dev/null || true
  [ -z "$socat_pid" ] || kill "$socat_pid" 2>/dev/null || true
}
trap cleanup EXIT
socat -d -d pty,raw,echo=0,link="$work/printer" pty,raw,echo=0,link="$work/host" \
  2>"$work/socat.log" &
socat_pid=$!
for _ in $(seq 50); do [ -e "$work/host" ] && [ -e "$work/printer" ] && break; sleep 0.1; done
timeout 60 cat "$work/printer" >"$work/received" &
reader_pid=$!
wine_prefix_start "$prefix" "com2=$(readlink -f "$work/host")"
status=0
wine_run_in "$prefix" "$bin/tev.exe" /PORT:COM2 /RESET /LANDSCAPE /CPI:17 \
  >"$work/out.txt" 2>&1 || status=$?
# The bytes may still be on their way through the pty pair.
for _ in $(seq 100); do
  [ "$(wc -c <"$work/received")" -ge 18 ] && break
  sleep 0.05
done
failed=0
[ "$status" = 0 ] && echo "ok: exit status" ||
  { echo "FAIL: exit status $status"; cat "$work/out.txt"; failed=1; }
# ESC E CR, ESC &l1O CR, ESC (s16H BS CR CR: CR alone ends a serial line.
expected=1b450d1b266c314f0d1b2873313648080d0d
got=$(xxd -p "$work/received" | tr -d '\n')
[ "$got" = "$expected" ] && echo "ok: bytes at the other end" ||
  { echo "FAIL: bytes: expected $expected, got $got"; failed=1; }
exit $failed
