#!/usr/bin/env bash
# Start-up benchmark: `tev /RESET /LANDSCAPE /CPI:17` writing to a file
# against /bin/true, run as interleaved pairs whose order alternates; prints
# the median of each, the median ratio (goal: 0.80 or below) and its spread.
# Then the same for startup_floor, a program linked as tev is that only
# opens, writes and closes the file: the share of the figure that the C
# library's start-up and the exec take, which no change to tev removes.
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
export TEV_LPT1="$work/printer.prn"
"$build/bin/startup_timer" "$pairs" \
  "$build/bin/tev" /RESET /LANDSCAPE /CPI:17 -- /bin/true
echo "bytes written per run of tev: $(( $(stat -c %s "$TEV_LPT1") / (pairs + 10) ))"
echo "reference, the open, write and close alone:"
export TEV_LPT1="$work/floor.prn"
"$build/bin/startup_timer" "$pairs" "$build/bin/startup_floor" -- /bin/true
