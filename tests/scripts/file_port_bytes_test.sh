#!/usr/bin/env bash
# Runs `tev /RESET /LANDSCAPE /CPI:17` of each given build on a file port
# and checks that every one wrote the same bytes, and the right ones. Given
# the tev of each architecture (ARM ones under emulation), it shows that the
# bytes do not depend on the machine.
# Usage: file_port_bytes_test.sh TEV [TEV...]
set -uo pipefail
[[ $# -gt 0 ]] || { echo "usage: $0 TEV [TEV...]"; exit 2; }
# ESC E, ESC &l1O, ESC (s16H and BS, each line ending in CR LF on LPT1.
want="1b 45 0d 0a 1b 26 6c 31 4f 0d 0a 1b 28 73 31 36 48 08 0d 0d 0a"

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
status=0
n=0
for tev in "$@"; do
    n=$((n + 1))
    machine=$(readelf -h "$tev" 2>/dev/null | sed -n 's/^ *Machine: *//p')
    port=$tmp/lpt1-$n.prn
    TEV_LPT1=$port "$tev" /RESET /LANDSCAPE /CPI:17 </dev/null >/dev/null
    run=$?
    got=$(od -An -v -tx1 "$port" 2>/dev/null | tr -s ' \n' ' ' | sed 's/^ //; s/ $//')
    echo "${machine:-?} ($tev): exit $run, $(stat -c %s "$port" 2>/dev/null || echo 0) bytes: $got"
    if [[ $run != 0 || $got != "$want" ]]; then
        echo "FAIL: want exit 0 and: $want"
        status=1
    fi
    if [[ $n -gt 1 ]] && ! cmp -s "$tmp/lpt1-1.prn" "$port"; then
        echo "FAIL: differs from the bytes of $1"
        status=1
    fi
done
[[ $status == 0 ]] && echo "ok: the same $(stat -c %s "$tmp/lpt1-1.prn") bytes from all $n"
exit $status
