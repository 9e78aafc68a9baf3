#!/usr/bin/env bash
# One new small file into a directory of 100,000 entries: doscopy against
# cp, each run in that directory with a name not there yet, as interleaved
# pairs. Goal: median ratio doscopy / cp at or below 3.
#
#   bench/doscopy_bigdir.sh [PAIRS] [BUILD_DIR] [ENTRIES]
#   (defaults: 21, build/default, 100000; files go to $TMPDIR)
set -euo pipefail
pairs=${1:-21}
root=$(cd "$(dirname "$0")/.." && pwd)
build=${2:-$root/build/default}
entries=${3:-100000}
[ -x "$build/bin/doscopy" ] || { echo "no $build/bin/doscopy: build first" >&2; exit 2; }
work=$(mktemp -d "${TMPDIR:-/tmp}/doscopy-bigdir.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/big"
printf 'a small file\r\n' > "$work/small"

python3 - "$work" "$entries" "$pairs" "$build/bin/doscopy" <<'PY'
import os, statistics, subprocess, sys, time
work, entries, pairs, doscopy = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
big = os.path.join(work, "big")
for i in range(entries):
    # Long names, 8.3 names and mixed case, as a real big directory has.
    name = ("report %06d.txt" % i) if i % 2 else ("F%07d.DAT" % i)
    os.close(os.open(os.path.join(big, name), os.O_WRONLY | os.O_CREAT, 0o644))
small = os.path.join(work, "small")

def run(argv, name):
    start = time.perf_counter()
    subprocess.run(argv + [small, name], cwd=big, check=True)
    took = time.perf_counter() - start
    with open(os.path.join(big, name), "rb") as f:
        assert f.read() == b"a small file\r\n", name
    os.unlink(os.path.join(big, name))
    return took

run([doscopy], "warmup1")
run(["cp"], "warmup2")
ratios, d_times, c_times = [], [], []
for i in range(pairs):
    if i % 2:
        d = run([doscopy], "new%d.txt" % i); c = run(["cp"], "cp%d.txt" % i)
    else:
        c = run(["cp"], "cp%d.txt" % i); d = run([doscopy], "new%d.txt" % i)
    d_times.append(d); c_times.append(c); ratios.append(d / c)
    print("pair %d: doscopy %.2f ms, cp %.2f ms, ratio %.2f" % (i + 1, d * 1e3, c * 1e3, d / c))
m = statistics.median(ratios)
print("%d entries: median doscopy %.2f ms, median cp %.2f ms" %
      (entries, statistics.median(d_times) * 1e3, statistics.median(c_times) * 1e3))
print("median ratio doscopy / cp: %.2f (goal 3 or below)" % m)
sys.exit(0 if m <= 3 else 1)
PY
