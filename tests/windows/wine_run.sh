#!/usr/bin/env bash
# Runs a program of the Windows build under Wine: CMake's emulator for the
# unit tests. Every program run this way shares the prefix wine/unit of the
# build directory (the program's ../wine), whose server is started once,
# under a lock, with no COM or LPT link left; the CTest fixture
# WinePrefixStop ends it. TEV_WINE_PREFIX names another prefix.
set -euo pipefail
here=$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")
. "$here/wine_prefix.sh"
program=$(readlink -f "$1")
shift
prefix=${TEV_WINE_PREFIX:-$(dirname "$(dirname "$program")")/wine/unit}
mkdir -p "$(dirname "$prefix")"
(
  flock 9
  wine_server_alive "$prefix" || wine_prefix_start "$prefix"
) 9>"$prefix.lock"
# Wine's services keep a program's standard output open after it ends: a
# pipe to our caller would never see its end, so the output goes through a
# file.
out=$(mktemp "${TMPDIR:-/tmp}/wine-run.XXXXXX")
trap 'rm -f "$out"' EXIT
status=0
wine_run_in "$prefix" "$program" "$@" >"$out" 2>&1 </dev/null || status=$?
cat "$out"
exit $status
