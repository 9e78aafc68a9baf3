#!/usr/bin/env bash
# The tools across the two hosts on one tree: attributes set by
# dosattrib.exe under Wine read by the Linux dosattrib and the reverse
# (both keep them in user.DOSATTRIB, as Samba does), the same 8.3 listing
# from dosdir.exe and dosdir, the same decoding from pcldump.exe and
# pcldump of a job holding CR LF and Ctrl-Z, and doscopy.exe's copy the
# same as doscopy's (the library's copy ends at the first Ctrl-Z) and never
# onto itself.
# Usage: dos_tools_test.sh BIN_DIR PREFIX  (the Linux tools in
# TEV_LINUX_BIN, default build/default/bin beside the Windows build)
set -euo pipefail
here=$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")
. "$here/../wine_prefix.sh"
bin=$(realpath -m "$1") prefix=$(realpath -m "$2")
linux_bin=${TEV_LINUX_BIN:-$(realpath -m "$bin/../../default/bin")}
if [ ! -x "$linux_bin/dosattrib" ]; then
  echo "FAIL: no Linux dosattrib in $linux_bin (build the default preset)"
  exit 1
fi
work=$prefix.work
rm -rf "$work" && mkdir -p "$work/tree/SUB"
trap 'wine_prefix_stop "$prefix"' EXIT
printf 'a' >"$work/tree/A.TXT"
printf 'bb' >"$work/tree/B.TXT"
printf 'ccc' >"$work/tree/README.DOC"
printf '\033E\r\n\032\033&l1O\r\n' >"$work/tree/JOB.PRN"
touch -d '2024-05-06 07:08:10' "$work/tree"/*.* "$work/tree/SUB"
wine_prefix_start "$prefix"
failed=0
windows() { (cd "$work/tree" && wine_run_in "$prefix" "$bin/$1.exe" "${@:2}" \
  >"$work/out.txt" 2>&1 </dev/null); tr -d '\r' <"$work/out.txt"; }
linux() { (cd "$work/tree" && "$linux_bin/$1" "${@:2}"); }
check() {
  if [ "$2" = "$3" ]; then echo "ok: $1"; else
    echo "FAIL: $1"; echo " expected: $2"; echo " got:      $3"; failed=1; fi
}
windows dosattrib +S A.TXT >/dev/null
linux dosattrib +H +R B.TXT >/dev/null
# The archive bit is kept as each host keeps it: Wine shows it on every
# file whatever user.DOSATTRIB says, so R, H and S are compared.
rhs() { cut -c1-3; }
check "A.TXT's system bit, read on Linux" "$(windows dosattrib A.TXT | rhs)" \
  "$(linux dosattrib A.TXT | rhs)"
check "B.TXT's hidden and read-only bits, read on Windows" \
  "$(linux dosattrib B.TXT)" "$(windows dosattrib B.TXT)"
check "the same listing" "$(linux dosdir '*.*')" "$(windows dosdir '*.*')"
check "the same decoding" "$(linux pcldump JOB.PRN | xxd -p)" \
  "$(windows pcldump JOB.PRN | xxd -p)"
windows doscopy JOB.PRN COPY.PRN >/dev/null
linux doscopy JOB.PRN LINUX.PRN >/dev/null
check "doscopy.exe's copy" "$(xxd -p "$work/tree/LINUX.PRN")" \
  "$(xxd -p "$work/tree/COPY.PRN")"
# A read-only source gives a read-only copy, as on Linux.
windows doscopy B.TXT BCOPY.TXT >/dev/null
check "a read-only source's copy" "R" "$(windows dosattrib BCOPY.TXT | cut -c1)"
status=0
(cd "$work/tree" && wine_run_in "$prefix" "$bin/doscopy.exe" JOB.PRN job.prn \
  >"$work/out.txt" 2>&1 </dev/null) || status=$?
[ "$status" != 0 ] && [ "$(wc -c <"$work/tree/JOB.PRN")" = 12 ] &&
  echo "ok: no copy onto itself (status $status)" ||
  { echo "FAIL: copy onto itself: status $status"; cat "$work/out.txt"; failed=1; }
exit $failed
