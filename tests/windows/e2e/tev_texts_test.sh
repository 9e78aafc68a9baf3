#!/usr/bin/env bash
# tev.exe under Wine against the Linux tev on the same command lines: the
# same console bytes, the same exit status and the same bytes on a file
# port, for runs that succeed, the help screen, and each kind of refusal.
# Usage: tev_texts_test.sh BIN_DIR PREFIX  (the Linux tev in TEV_LINUX_BIN,
# default build/default/bin beside the Windows build)
set -euo pipefail
here=$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")
. "$here/../wine_prefix.sh"
bin=$(realpath -m "$1") prefix=$(realpath -m "$2")
linux_bin=${TEV_LINUX_BIN:-$(realpath -m "$bin/../../default/bin")}
if [ ! -x "$linux_bin/tev" ]; then
  echo "FAIL: no Linux tev in $linux_bin (build the default preset)"
  exit 1
fi
work=$prefix.work
rm -rf "$work" && mkdir -p "$work"
trap 'wine_prefix_stop "$prefix"' EXIT
wine_prefix_start "$prefix"
# Wine's Z: is the host's root: the same file seen from Windows.
windows_path() { printf 'Z:%s' "${1//\//\\}"; }
cases=(
  "/RESET /LANDSCAPE /CPI:17"
  "/reset /portrait /cpi:20 /draft /feed:envelope /ff /test"
  "/CPI:10 /LQ /FEED:TRAY /PORT:LPT1"
  "/?"
  "/CPI:12"
  "/FEED:BOX"
  "/PORT:LPT9"
  "/NOSUCH"
  "BARE"
  "/FF /FF /FF /FF /FF /FF /FF /FF /FF /FF /FF /FF"
  ""
)
failed=0
n=0
for line in "${cases[@]}"; do
  n=$((n + 1))
  read -r -a args <<<"$line"
  rm -f "$work/lin.prn" "$work/win.prn"
  lin_status=0
  TEV_LPT1=$work/lin.prn "$linux_bin/tev" "${args[@]}" \
    >"$work/lin.out" 2>/dev/null </dev/null || lin_status=$?
  win_status=0
  TEV_LPT1=$(windows_path "$work/win.prn") wine_run_in "$prefix" \
    "$bin/tev.exe" "${args[@]}" >"$work/win.out" 2>/dev/null </dev/null ||
    win_status=$?
  what="case $n [$line]"
  if [ "$lin_status" != "$win_status" ]; then
    echo "FAIL: $what: status $lin_status on Linux, $win_status on Windows"
    failed=1
  elif ! cmp -s "$work/lin.out" "$work/win.out"; then
    echo "FAIL: $what: console bytes differ"
    diff <(xxd "$work/lin.out") <(xxd "$work/win.out") | head -10
    failed=1
  elif ! cmp -s <(cat "$work/lin.prn" 2>/dev/null) \
              <(cat "$work/win.prn" 2>/dev/null); then
    echo "FAIL: $what: port bytes differ"
    failed=1
  else
    echo "ok: $what: status $lin_status, $(wc -c <"$work/lin.out") console bytes"
  fi
done
exit $failed
