#!/usr/bin/env bash
# dosdir against find listing the same names, sizes and times, on two kinds
# of directory: "thirds", a third each of long names, 8.3 names and mixed
# case, sizes 0 to 999 (100,000 and 1,000,000 files); and "halves", a
# million empty files, half of them 8.3 names and half long names that share
# a prefix ("Long File Name N.data"), so that every alias is numbered. Each
# pair runs both tools, the order alternating from pair to pair, so neither
# always runs on a cache the other warmed. Prints each tool's times, the
# median and the spread (lowest and highest, and the middle half) of the
# per-pair ratios, and the peak memory (maximum resident set) of both.
# Goals: median time ratio dosdir / find at or below 1.0 on the thirds of
# 100,000 entries and 1.1 on each tree of 1,000,000; peak memory at most
# find's. TZ is set, as find reads the zone file for every entry without it.
#
#   bench/dosdir.sh [BIN_DIR] [PAIRS] [TREES...]
#   (defaults: build/default/bin, 11 (at least 8), thirds:100000
#   thirds:1000000 halves:1000000; a bare number N is thirds:N; files go to
#   $TMPDIR and are removed afterwards, or, with DOSDIR_BENCH_TREES set, are
#   made once in that folder and kept, so that runs before and after a
#   change list the same trees)
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
bin="${1:-$here/build/default/bin}"
pairs="${2:-11}"
[ "$pairs" -ge 8 ] || { echo "at least 8 pairs" >&2; exit 2; }
shift $(($# > 2 ? 2 : $#))
trees=("$@")
[ ${#trees[@]} -gt 0 ] || trees=(thirds:100000 thirds:1000000 halves:1000000)
[ -x "$bin/dosdir" ] || { echo "no $bin/dosdir: build first" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time (package time)" >&2; exit 2; }
export TZ=UTC

work="$(mktemp -d "${TMPDIR:-/tmp}/tev-dosdir-bench.XXXXXX")"
trap 'rm -rf "$work"' EXIT

# Runs a command; prints its elapsed nanoseconds and its peak KiB.
measure() {
  local start end kib
  start=$(date +%s%N)
  /usr/bin/time -f '%M' -o "$work/rss" "$@" > /dev/null
  end=$(date +%s%N)
  kib=$(tail -n 1 "$work/rss")
  echo "$((end - start)) $kib"
}
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

status=0
for tree in "${trees[@]}"; do
  case "$tree" in
    *:*) kind=${tree%%:*} files=${tree#*:} ;;
    *) kind=thirds files=$tree ;;
  esac
  case "$kind" in
    thirds | halves) ;;
    *) echo "unknown tree kind $kind (thirds or halves)" >&2; exit 2 ;;
  esac
  dir="${DOSDIR_BENCH_TREES:-$work}/$kind-$files"
  if [ -n "${DOSDIR_BENCH_TREES:-}" ] && [ -f "$dir.complete" ]; then
    made=1
  else
    made=0
    rm -rf "$dir"
    mkdir -p "$dir"
  fi
  ((made)) || python3 - "$dir" "$files" "$kind" <<'PY'
import os, sys
d, n, kind = sys.argv[1], int(sys.argv[2]), sys.argv[3]
for i in range(n):
    if kind == "thirds":
        # Long names (aliases), 8.3 names and mixed case, sizes 0 to 999.
        name = ("report-%06d.data" % i) if i % 3 == 0 else \
               ("F%07d.TXT" % i) if i % 3 == 1 else ("Mixed%03d.c" % (i % 1000) + str(i))
        size = i % 1000
    else:
        # Empty: 8.3 names, and long names whose aliases all share a basis.
        name = ("F%07d.TXT" % i) if i % 2 == 0 else ("Long File Name %d.data" % i)
        size = 0
    fd = os.open(os.path.join(d, name), os.O_WRONLY | os.O_CREAT, 0o644)
    if size:
        os.write(fd, b"x" * size)
    os.close(fd)
PY
  [ -z "${DOSDIR_BENCH_TREES:-}" ] || touch "$dir.complete"
  find_cmd=(find "$dir" -maxdepth 1 -printf '%f %s %TY-%Tm-%Td %TH:%TM:%TS\n')
  dosdir_cmd=("$bin/dosdir" "$dir/*.*")
  # One warm-up of each, so both read a cached directory.
  "${dosdir_cmd[@]}" > /dev/null
  "${find_cmd[@]}" > /dev/null
  lines_dosdir=$("${dosdir_cmd[@]}" | wc -l)
  lines_find=$(find "$dir" -maxdepth 1 -type f | wc -l)
  echo "$kind, $files files: dosdir lists $lines_dosdir, find $lines_find"

  ratios=() d_ms=() f_ms=() d_kib=() f_kib=()
  for ((i = 0; i < pairs; i++)); do
    if ((i % 2)); then
      read -r dn dk < <(measure "${dosdir_cmd[@]}")
      read -r fn fk < <(measure "${find_cmd[@]}")
    else
      read -r fn fk < <(measure "${find_cmd[@]}")
      read -r dn dk < <(measure "${dosdir_cmd[@]}")
    fi
    d_ms+=($((dn / 1000000))) f_ms+=($((fn / 1000000)))
    d_kib+=("$dk") f_kib+=("$fk")
    ratios+=("$(awk -v a="$dn" -v b="$fn" 'BEGIN { printf "%.3f", a / b }')")
  done
  echo "  dosdir ms:  ${d_ms[*]}"
  echo "  find ms:    ${f_ms[*]}"
  echo "  ratios:     ${ratios[*]}"
  m=$(median "${ratios[@]}")
  spread=$(printf '%s\n' "${ratios[@]}" | sort -g | awk '{ v[NR] = $1 }
    END { printf "%s to %s, middle half %s to %s", v[1], v[NR],
          v[int((NR + 3) / 4)], v[int((3 * NR + 3) / 4)] }')
  goal=1.1
  [ "$kind" != thirds ] || [ "$files" -gt 100000 ] || goal=1.0
  dk=$(median "${d_kib[@]}") fk=$(median "${f_kib[@]}")
  mr=$(awk -v a="$dk" -v b="$fk" 'BEGIN { printf "%.2f", a / b }')
  echo "  median dosdir $(median "${d_ms[@]}") ms, median find $(median "${f_ms[@]}") ms"
  echo "  median time ratio dosdir / find: $m (goal <= $goal); spread $spread"
  echo "  peak memory: dosdir $dk KiB, find $fk KiB, ratio $mr (goal <= 1.0)"
  awk -v m="$m" -v g="$goal" -v r="$mr" 'BEGIN { exit !(m <= g && r <= 1.0) }' || status=1
  [ -n "${DOSDIR_BENCH_TREES:-}" ] || rm -rf "$dir"
done
exit $status
