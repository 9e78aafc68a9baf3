#!/usr/bin/env bash
# Concurrent runs into one file port: RUNS runs of
# `tev /RESET /LANDSCAPE /CPI:17 /DRAFT /FEED:TRAY /FF /TEST`, PARALLEL at a
# time, all appending to one file. Prints how many runs' bytes arrived in one
# piece and how many bytes are missing (goal: all runs whole, none missing).
#
#   bench/tev_concurrent_runs.sh [RUNS] [PARALLEL] [BUILD_DIR]
#                                  (defaults: 3000, 100, build/default)
set -euo pipefail
runs=${1:-3000}
parallel=${2:-100}
root=$(cd "$(dirname "$0")/.." && pwd)
build=${3:-$root/build/default}
if [ ! -x "$build/bin/tev" ]; then
  cmake --preset default -S "$root" >/dev/null
  cmake --build "$build" --target tev >/dev/null
fi
tev=$build/bin/tev
args=(/RESET /LANDSCAPE /CPI:17 /DRAFT /FEED:TRAY /FF /TEST)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One run alone gives the bytes that every run must leave in one piece.
TEV_LPT1=$work/one.prn "$tev" "${args[@]}" </dev/null >/dev/null
export TEV_LPT1=$work/printer.prn
start=$(date +%s%N)
failed=0
seq "$runs" | xargs -P "$parallel" -I{} "$tev" "${args[@]}" >/dev/null \
  || failed=1
end=$(date +%s%N)

one=$(stat -c %s "$work/one.prn")
got=$(stat -c %s "$TEV_LPT1")
# Runs whose bytes stand together: non-overlapping copies of one run's bytes.
whole=$(perl -0777 -e 'open my $f, "<:raw", $ARGV[0] or die; my $s = <$f>;
  open my $g, "<:raw", $ARGV[1] or die; my $t = <$g>;
  my $n = () = $t =~ /\Q$s\E/g; print $n' "$work/one.prn" "$TEV_LPT1")
echo "runs: $runs, $parallel at a time, $(( (end - start) / 1000000 )) ms"
echo "bytes: $got of $(( runs * one )) expected ($(( runs * one - got )) missing)"
echo "runs in one piece: $whole of $runs ($(( runs - whole )) mixed with another)"
[ "$failed" -eq 0 ] || echo "some runs did not end with status 0"
[ "$failed" -eq 0 ] && [ "$whole" -eq "$runs" ] && [ "$got" -eq $(( runs * one )) ]
