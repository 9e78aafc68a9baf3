#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build over its seed corpus
# (tests/fuzz/corpus/<target>/) and then on new inputs for SECONDS seconds,
# all targets at once, one process each. Fails when a target crashes, hangs
# on an input, runs out of memory or has no corpus; the input that did it
# is kept and named.
#
#   tests/scripts/fuzz_run.sh [BUILD_DIR] [SECONDS]   (defaults: build/fuzz, 20)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build/fuzz}" && pwd)
seconds=${2:-20}
work=$(mktemp -d "${TMPDIR:-/tmp}/fuzz-run.XXXXXX")
pids=()
cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

targets=()
for program in "$build"/bin/*_fuzz; do
  [ -x "$program" ] || continue
  name=$(basename "$program" _fuzz)
  seeds=$root/tests/fuzz/corpus/$name
  if [ ! -d "$seeds" ] || [ -z "$(ls -A "$seeds")" ]; then
    echo "fuzz: $name has no seed corpus in tests/fuzz/corpus/$name" >&2
    exit 1
  fi
  targets+=("$name")
  # New inputs go to a corpus of the run's own, never into the tree.
  mkdir -p "$work/$name/new"
  "$program" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$work/$name/" \
    "$work/$name/new" "$seeds" >"$work/$name/log" 2>&1 &
  pids+=($!)
done
if [ ${#targets[@]} -eq 0 ]; then
  echo "fuzz: no fuzz targets in $build/bin" >&2
  exit 1
fi

failed=0
for i in "${!targets[@]}"; do
  name=${targets[$i]}
  status=0
  wait "${pids[$i]}" || status=$?
  log=$work/$name/log
  runs=$(awk '/stat::number_of_executed_units/ { print $2 }' "$log")
  cov=$(grep -o 'cov: [0-9]* ft: [0-9]*' "$log" | tail -1 || true)
  if [ "$status" -eq 0 ]; then
    echo "fuzz: $name: ${runs:-?} inputs, ${cov:-no coverage line}"
  else
    failed=1
    echo "fuzz: $name FAILED (status $status):" >&2
    tail -n 40 "$log" >&2
    for artifact in "$work/$name"/crash-* "$work/$name"/timeout-* \
      "$work/$name"/oom-* "$work/$name"/leak-*; do
      [ -e "$artifact" ] || continue
      kept=$root/build/fuzz-failures/$name-$(basename "$artifact")
      mkdir -p "$(dirname "$kept")"
      cp "$artifact" "$kept"
      echo "fuzz: $name: the input is in $kept" >&2
    done
  fi
done
pids=()
exit "$failed"
