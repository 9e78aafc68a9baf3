#!/usr/bin/env bash
# Runs tev under valgrind's memcheck for a handful of representative command
# lines (a normal run on file ports, the help, refused switches and values,
# a missing device, a device that refuses writes) and checks that each ends
# with its own exit status and without a memcheck error.
# Usage: valgrind_test.sh TEV. Skips (77) when valgrind is not installed.
set -uo pipefail
tev=$1
command -v valgrind >/dev/null || { echo "valgrind not installed"; exit 77; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0

# run STATUS [VAR=VALUE ...] -- ARGS...
run() {
    local want=$1
    shift
    local -a env=()
    while [[ $1 != -- ]]; do env+=("$1"); shift; done
    shift
    local log=$tmp/memcheck.log
    env "${env[@]}" valgrind --tool=memcheck --error-exitcode=99 \
        --leak-check=full --log-file="$log" \
        "$tev" "$@" </dev/null >"$tmp/out" 2>"$tmp/err"
    local got=$?
    if [[ $got != "$want" ]]; then
        echo "FAIL: tev $*: status $got, want $want (99: memcheck errors)"
        cat "$log" "$tmp/err"
        failures=$((failures + 1))
    fi
}

expect_bytes() {
    local file=$1 want=$2
    if [[ $(od -An -tx1 -v "$file" | tr -s ' \n' ' ') != " $want " ]]; then
        echo "FAIL: $file holds: $(od -An -tx1 -v "$file" | tr -s ' \n' ' ')"
        failures=$((failures + 1))
    fi
}

run 0 TEV_LPT1="$tmp/lpt1.prn" -- /TEST /FF /FEED:ENVELOPE /LQ /CPI:17 \
    /LANDSCAPE /RESET
expect_bytes "$tmp/lpt1.prn" "1b 45 0d 0a 1b 26 6c 31 4f 0d 0a 1b 28 73 31 36 \
48 08 0d 0d 0a 1b 28 73 32 51 08 0d 0d 0a 1b 26 6c 33 48 0d 0a 0c 0d 0a 1b 7a \
0d 0a"
run 0 TEV_COM1="$tmp/com1.prn" -- /port:com1 /draft
expect_bytes "$tmp/com1.prn" "1b 28 73 31 51 08 0d 0d"
run 0 TEV_LPT2="$tmp/lpt2.prn" -- /PORT:LPT2 /CPI:10
expect_bytes "$tmp/lpt2.prn" "1b 28 73 31 30 48 08 0d 0a 0d 0a"
run 0 -- /?
if [[ $(head -n 1 "$tmp/out") != "TEV v1.46 - "* ]]; then
    echo "FAIL: help begins: $(head -n 1 "$tmp/out")"
    failures=$((failures + 1))
fi
run 101 -- /RESET /BOGUS
run 104 -- /CPI:12
run 103 -- /PORT:LPT9
run 9 -- /FF /FF /FF /FF /FF /FF /FF /FF /FF /FF /FF /FF
run 68 TEV_LPT2="$tmp/no/such/directory/lp" -- /PORT:LPT2 /RESET
run 57 TEV_LPT1=/dev/full -- /RESET

exit $((failures > 0))
