#!/usr/bin/env bash
# tev.exe under Wine on LPT1 linked to a regular file: the run's bytes are
# appended after what the file held, exactly, with no stale byte left; an
# LPT2: that no link maps is unavailable (68).
# Usage: tev_lpt_file_test.sh BIN_DIR PREFIX
set -euo pipefail
here=$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")
. "$here/../wine_prefix.sh"
bin=$(realpath -m "$1") prefix=$(realpath -m "$2")
work=$prefix.work
rm -rf "$work" && mkdir -p "$work"
trap 'wine_prefix_stop "$prefix"' EXIT
printf 'HELD BEFORE' >"$work/lpt1.prn"
wine_prefix_start "$prefix" "lpt1=$work/lpt1.prn"
failed=0
check() {  # NAME EXPECTED ACTUAL
  if [ "$2" = "$3" ]; then echo "ok: $1"; else
    echo "FAIL: $1: expected [$2], got [$3]"; failed=1; fi
}
status=0
wine_run_in "$prefix" "$bin/tev.exe" /RESET /LANDSCAPE /CPI:17 \
  >"$work/out.txt" 2>&1 || status=$?
check "exit status" 0 "$status"
# "HELD BEFORE", then ESC E CR LF, ESC &l1O CR LF, ESC (s16H BS CR CR LF.
check "bytes after what LPT1 held" \
  48454c44204245464f52451b450d0a1b266c314f0d0a1b2873313648080d0d0a \
  "$(xxd -p "$work/lpt1.prn" | tr -d '\n')"
# A second run appends again rather than writing from the start.
wine_run_in "$prefix" "$bin/tev.exe" /FF >"$work/out2.txt" 2>&1 || true
check "second run appended" \
  "HELD BEFORE" "$(head -c 11 "$work/lpt1.prn")"
check "second run's bytes" "0c0d0a" "$(tail -c 3 "$work/lpt1.prn" | xxd -p)"
status=0
wine_run_in "$prefix" "$bin/tev.exe" /PORT:LPT2 /RESET \
  >"$work/out3.txt" 2>&1 || status=$?
check "unmapped LPT2: status" 68 "$status"
grep -q 'Device unavailable\|unavailable' "$work/out3.txt" \
  && echo "ok: unmapped LPT2: report" \
  || { echo "FAIL: unmapped LPT2: report"; cat "$work/out3.txt"; failed=1; }
exit $failed
