#!/usr/bin/env bash
# Start-up benchmark: `tev /RESET /LANDSCAPE /CPI:17` writing to a file
# against /bin/true, run as interleaved pairs whose order alternates; prints
# the median of each, the median ratio (goal: 0.80 or below) and its spread.
#
#   bench/tev_startup.sh [PAIRS] [BUILD_DIR]     (defaults: 2000, build/default)
set -euo pipefail
pairs=${1:-2000}
root=$(cd "$(dirname "$0")/.." && pwd)
build=${2:-$root/build/default}
if [ ! -x "$build/bin/tev" ] || [ ! -x "$build/bin/startup_timer" ]; then
  cmake --preset default -S "$root" >/dev/null
  cmake --build "$build" --target tev startup_timer >/dev/null
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export TEV_LPT1="$work/printer.prn"
"$build/bin/startup_timer" "$pairs" \
  "$build/bin/tev" /RESET /LANDSCAPE /CPI:17 -- /bin/true
echo "bytes written per run of tev: $(( $(stat -c %s "$TEV_LPT1") / (pairs + 10) ))"
