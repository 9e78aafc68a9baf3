#!/usr/bin/env bash
# Sparse copy benchmark: doscopy of a 5 GiB file that holds 4 bytes (the
# rest one hole) against cp of the same file, run as interleaved pairs;
# prints each pair, the median time of each tool, the blocks each copy
# takes, and the ratios doscopy / cp (goal: 1.2 or below for both). Both
# copies are checked against the source.
#
#   bench/doscopy_sparse.sh [PAIRS] [BUILD_DIR] [GIB]  (defaults: 7, build/default, 5)
#   The files go to $TMPDIR (default /tmp) and are deleted afterwards.
set -euo pipefail
source "$(dirname "$0")/copy_pairs.sh"
pairs=${1:-7}
gib=${3:-5}
copy_pairs_start "${2:-}" doscopy-sparse

printf 'data' >"$work/src"
truncate -s "${gib}G" "$work/src"

warm_up

dtimes=() ctimes=()
for ((i = 1; i <= pairs; i++)); do
  time_pair "$i"
  printf 'pair %d: doscopy %.4f s, cp %.4f s\n' "$i" \
    "$(awk -v n="$d" 'BEGIN { print n / 1e9 }')" \
    "$(awk -v n="$c" 'BEGIN { print n / 1e9 }')"
done

for copy in c d; do
  [ "$(stat -c %s "$work/$copy")" -eq "$(stat -c %s "$work/src")" ] ||
    { echo "copy $copy has the wrong length" >&2; exit 1; }
  cmp -s "$work/$copy" "$work/src" || { echo "copy $copy differs" >&2; exit 1; }
done

dmed=$(median "${dtimes[@]}") cmed=$(median "${ctimes[@]}")
dblocks=$(stat -c %b "$work/d") cblocks=$(stat -c %b "$work/c")
printf 'file: %d bytes, %d blocks of %d bytes\n' "$(stat -c %s "$work/src")" \
  "$(stat -c %b "$work/src")" "$(stat -c %B "$work/src")"
printf 'median doscopy %.4f s, median cp %.4f s, ratio %.3f (goal 1.2 or below)\n' \
  "$(awk -v n="$dmed" 'BEGIN { print n / 1e9 }')" \
  "$(awk -v n="$cmed" 'BEGIN { print n / 1e9 }')" \
  "$(awk -v d="$dmed" -v c="$cmed" 'BEGIN { print d / c }')"
printf 'blocks: doscopy %d, cp %d, ratio %.3f (goal 1.2 or below)\n' \
  "$dblocks" "$cblocks" \
  "$(awk -v d="$dblocks" -v c="$cblocks" 'BEGIN { print (c ? d / c : (d ? 99 : 1)) }')"
