#!/usr/bin/env bash
# pcldump out of memory: under an address-space limit that lets it dump a
# small file, a data command that needs a megabyte held must end with
# status 1 and "pcldump: FILE: out of memory", not with an abort.
# Usage: pcldump_memory_test.sh PCLDUMP
set -euo pipefail
pcldump=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

printf '\033E' >"$work/small.pcl"
{ printf '\033*b1000000W'; head -c 1000000 /dev/zero; printf '\033E'; } \
  >"$work/big.pcl"

# The smallest limit, in steps of 64 KiB, under which the small file dumps.
limit=0
for ((kib = 512; kib <= 65536; kib += 64)); do
  if prlimit --as=$((kib * 1024)) "$pcldump" "$work/small.pcl" \
       >/dev/null 2>&1; then
    limit=$kib
    break
  fi
done
[[ $limit -gt 0 ]] || { echo "no limit lets pcldump start"; exit 1; }

# A quarter of a megabyte more: far from what the big file's data needs.
status=0
prlimit --as=$(((limit + 256) * 1024)) "$pcldump" "$work/big.pcl" \
  >"$work/out" 2>"$work/err" || status=$?
expected="pcldump: $work/big.pcl: out of memory"
if [[ $status -ne 1 || $(cat "$work/err") != "$expected" ]]; then
  echo "under $((limit + 256)) KiB: status $status, standard error:"
  cat "$work/err"
  exit 1
fi
echo "pcldump starts under $limit KiB and reports running out under $((limit + 256)) KiB"
