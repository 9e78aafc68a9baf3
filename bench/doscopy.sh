#!/usr/bin/env bash
# Copy benchmark: doscopy of a 1 GiB file against cp of the same file, run
# as interleaved pairs; prints each pair, the median of each tool and the
# median ratio doscopy / cp (goal: 1.2 or below). Both copies are checked:
# cp's against the source, doscopy's against the source cut after the
# first Ctrl-Z of its final short block.
#
#   bench/doscopy.sh [PAIRS] [BUILD_DIR] [MIB]    (defaults: 7, build/default, 1024)
#   The files go to $TMPDIR (default /tmp) and are deleted afterwards.
set -euo pipefail
source "$(dirname "$0")/copy_pairs.sh"
pairs=${1:-7}
mib=${3:-1024}
copy_pairs_start "${2:-}" doscopy-bench

# Whole blocks of random bytes (Ctrl-Z among them, copied as they are),
# then a short block whose end mark cuts off what follows it.
head -c $((mib * 1024 * 1024)) /dev/urandom >"$work/src"
printf 'last line\r\n\032garbage' >>"$work/src"
size=$(stat -c %s "$work/src")
expected=$((size - 7))

copy_sync=1

# One warm-up pair puts the source in the page cache for both.
warm_up

ratios=() dtimes=() ctimes=()
for ((i = 1; i <= pairs; i++)); do
  time_pair "$i"
  ratios+=("$(awk -v d="$d" -v c="$c" 'BEGIN { printf "%.3f", d / c }')")
  printf 'pair %d: doscopy %.3f s, cp %.3f s, ratio %s\n' "$i" \
    "$(awk -v n="$d" 'BEGIN { print n / 1e9 }')" \
    "$(awk -v n="$c" 'BEGIN { print n / 1e9 }')" "${ratios[-1]}"
done

cmp -s "$work/c" "$work/src" || { echo "cp copy differs" >&2; exit 1; }
[ "$(stat -c %s "$work/d")" -eq "$expected" ] ||
  { echo "doscopy copy has the wrong length" >&2; exit 1; }
cmp -s -n "$expected" "$work/d" "$work/src" ||
  { echo "doscopy copy differs" >&2; exit 1; }

printf 'file: %d bytes; median doscopy %.3f s, median cp %.3f s\n' "$size" \
  "$(awk -v n="$(median "${dtimes[@]}")" 'BEGIN { print n / 1e9 }')" \
  "$(awk -v n="$(median "${ctimes[@]}")" 'BEGIN { print n / 1e9 }')"
echo "median ratio doscopy / cp: $(median "${ratios[@]}") (goal 1.2 or below)"
