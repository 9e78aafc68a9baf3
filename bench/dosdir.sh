#!/usr/bin/env bash
# dosdir over a directory of 100,000 files against find listing the same
# names, sizes and years, in one run with the repetitions interleaved.
# Goal: median ratio dosdir / find at or below 1.5.
#
#   bench/dosdir.sh [BIN_DIR] [FILES] [REPETITIONS]
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
bin="${1:-$here/build/default/bin}"
files="${2:-100000}"
repetitions="${3:-9}"
[ -x "$bin/dosdir" ] || { echo "no $bin/dosdir: build first" >&2; exit 2; }

work="$(mktemp -d "${TMPDIR:-/tmp}/tev-dosdir-bench.XXXXXX")"
trap 'rm -rf "$work"' EXIT
dir="$work/files"
mkdir "$dir"
# Long names (aliases), 8.3 names and mixed case, with sizes of 0 to 999.
python3 - "$dir" "$files" <<'PY'
import os, sys
d, n = sys.argv[1], int(sys.argv[2])
for i in range(n):
    name = ("report-%06d.data" % i) if i % 3 == 0 else \
           ("F%07d.TXT" % i) if i % 3 == 1 else ("Mixed%03d.c" % (i % 1000) + str(i))
    with open(os.path.join(d, name), "wb") as f:
        f.write(b"x" * (i % 1000))
PY

now_ns() { date +%s%N; }
time_ns() {
  local start end
  start=$(now_ns)
  "$@" > /dev/null
  end=$(now_ns)
  echo $((end - start))
}

# One warm-up of each, so both read a cached directory.
"$bin/dosdir" "$dir/*.*" > /dev/null
find "$dir" -maxdepth 1 -printf '%f %s %TY\n' > /dev/null

lines_dosdir=$("$bin/dosdir" "$dir/*.*" | wc -l)
lines_find=$(find "$dir" -maxdepth 1 -type f -printf '%f %s %TY\n' | wc -l)
echo "entries: dosdir $lines_dosdir, find $lines_find"

ratios=()
dosdir_ms=()
find_ms=()
for ((i = 0; i < repetitions; i++)); do
  a=$(time_ns "$bin/dosdir" "$dir/*.*")
  b=$(time_ns find "$dir" -maxdepth 1 -printf '%f %s %TY\n')
  dosdir_ms+=($((a / 1000000)))
  find_ms+=($((b / 1000000)))
  ratios+=("$(awk -v a="$a" -v b="$b" 'BEGIN { printf "%.3f", a / b }')")
done

median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
echo "dosdir ms: ${dosdir_ms[*]}"
echo "find ms:   ${find_ms[*]}"
echo "ratios:    ${ratios[*]}"
m=$(median "${ratios[@]}")
echo "median dosdir/find ratio: $m (goal <= 1.5)"
awk -v m="$m" 'BEGIN { exit !(m <= 1.5) }'
