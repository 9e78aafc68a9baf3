#!/usr/bin/env bash
# Start-up benchmark: `tev /RESET /LANDSCAPE /CPI:17` writing to a file,
# timed as interleaved pairs whose order alternates, first against
# /bin/true (goal: a median ratio of 0.95 or below), then against
# startup_floor (goal: 1.05 or below), a program linked as tev is that only
# opens, writes and closes the file. The floor is what the exec and the C
# library's own start-up cost: the part of tev's figure that no change to
# tev removes. Each comparison prints the median of each side, the median
# ratio and its spread; the last one times the floor against /bin/true.
#
#   bench/tev_startup.sh [PAIRS] [BUILD_DIR]     (defaults: 2000, build/default)
set -euo pipefail
pairs=${1:-2000}
root=$(cd "$(dirname "$0")/.." && pwd)
build=${2:-$root/build/default}
if [ ! -x "$build/bin/tev" ] || [ ! -x "$build/bin/startup_timer" ] ||
   [ ! -x "$build/bin/startup_floor" ]; then
  cmake --preset default -S "$root" >/dev/null
  cmake --build "$build" --target tev startup_timer startup_floor >/dev/null
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Both programs are timed as copies, as an installation leaves them: on this
# machine a program run straight from the file the linker wrote started
# some 8 % slower than the same bytes copied.
cp "$build/bin/tev" "$build/bin/startup_floor" "$work/"
tev=$work/tev
floor=$work/startup_floor
export TEV_LPT1="$work/printer.prn"
echo "tev against /bin/true (goal: median ratio 0.95 or below):"
"$build/bin/startup_timer" "$pairs" "$tev" /RESET /LANDSCAPE /CPI:17 -- /bin/true
echo "bytes written per run of tev: $(( $(stat -c %s "$TEV_LPT1") / (pairs + 10) ))"
echo
echo "tev against startup_floor (goal: median ratio 1.05 or below):"
export TEV_LPT1="$work/printer2.prn"
"$build/bin/startup_timer" "$pairs" "$tev" /RESET /LANDSCAPE /CPI:17 -- "$floor"
echo
echo "startup_floor against /bin/true, for reference:"
"$build/bin/startup_timer" "$pairs" "$floor" -- /bin/true
