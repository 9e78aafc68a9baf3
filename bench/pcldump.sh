#!/usr/bin/env bash
# pcldump benchmark: pcldump against xxd on the same print job of mixed
# commands and raster data, run as interleaved pairs with the output to
# /dev/null; prints each pair, the median of each tool and the median ratio
# pcldump / xxd (goal: 1.0 or below). Then the peak memory (maximum resident
# set, from /usr/bin/time -v) of pcldump on jobs of each size in MEMORY_MB.
#
#   bench/pcldump.sh [PAIRS] [BUILD_DIR] [MB] [MEMORY_MB...]
#   (defaults: 7, build/default, 200, 20 200 1000)
#   The jobs go to $TMPDIR (default /tmp) and are deleted afterwards.
set -euo pipefail
pairs=${1:-7}
root=$(cd "$(dirname "$0")/.." && pwd)
build=${2:-$root/build/default}
mb=${3:-200}
shift $(($# < 3 ? $# : 3))
memory_sizes=("$@")
[ ${#memory_sizes[@]} -gt 0 ] || memory_sizes=(20 200 1000)
if [ ! -x "$build/bin/pcldump" ]; then
  cmake --preset default -S "$root" >/dev/null
  cmake --build "$build" --target pcldump >/dev/null
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/pcldump-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

# A job of MB megabytes (10^6 bytes): pages of set-up commands, a few text
# lines and 200 rows of 600 bytes of raster data each, every row with its
# compression and raster commands; eight different pages repeat.
job() {  # job MB FILE
  perl -e '
    use strict;
    my ($size, $file) = @ARGV;
    srand(11);
    my @pages;
    for my $p (1 .. 8) {
      my $page = "\e&l0o26a1H\e(s10h1Q\e&l1O" .
                 "Page $p of the job\r\n\"quoted\" text \\ here\r\n\x0c" .
                 "\e*t300R\e*r2400S\e*r1A";
      for my $row (1 .. 200) {
        $page .= "\e*b" . ($row % 3) . "m600W";
        $page .= pack("C*", map { int(rand(256)) } 1 .. 600);
      }
      $page .= "\e*rB\x0c\e%-12345X";
      push @pages, $page;
    }
    open(my $out, ">:raw", $file) or die "$file: $!";
    my $written = 0;
    for (my $i = 0; $written < $size; ++$i) {
      my $page = $pages[$i % 8];
      print $out $page;
      $written += length $page;
    }
    close $out or die "$file: $!";
  ' "$(($1 * 1000000))" "$2"
}

job "$mb" "$work/job.prn"
size=$(stat -c %s "$work/job.prn")

now() { date +%s%N; }
run() {  # run COMMAND...: prints the elapsed nanoseconds
  local start end
  start=$(now)
  "$@" >/dev/null
  end=$(now)
  echo $((end - start))
}

# One warm-up pair puts the job in the page cache for both.
run "$build/bin/pcldump" "$work/job.prn" >/dev/null
run xxd "$work/job.prn" >/dev/null

ratios=() ptimes=() xtimes=()
for ((i = 1; i <= pairs; i++)); do
  if ((i % 2)); then
    p=$(run "$build/bin/pcldump" "$work/job.prn")
    x=$(run xxd "$work/job.prn")
  else
    x=$(run xxd "$work/job.prn")
    p=$(run "$build/bin/pcldump" "$work/job.prn")
  fi
  ptimes+=("$p") xtimes+=("$x")
  ratios+=("$(awk -v p="$p" -v x="$x" 'BEGIN { printf "%.3f", p / x }')")
  printf 'pair %d: pcldump %.3f s, xxd %.3f s, ratio %s\n' "$i" \
    "$(awk -v n="$p" 'BEGIN { print n / 1e9 }')" \
    "$(awk -v n="$x" 'BEGIN { print n / 1e9 }')" "${ratios[-1]}"
done

median() { printf '%s\n' "$@" | sort -g | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }
printf 'job: %d bytes; median pcldump %.3f s, median xxd %.3f s\n' "$size" \
  "$(awk -v n="$(median "${ptimes[@]}")" 'BEGIN { print n / 1e9 }')" \
  "$(awk -v n="$(median "${xtimes[@]}")" 'BEGIN { print n / 1e9 }')"
echo "median ratio pcldump / xxd: $(median "${ratios[@]}") (goal 1.0 or below)"

# Peak memory, one job at a time so that only one is on disk.
rm -f "$work/job.prn"
for m in "${memory_sizes[@]}"; do
  job "$m" "$work/memory.prn"
  set +e
  /usr/bin/time -v "$build/bin/pcldump" "$work/memory.prn" \
    >/dev/null 2>"$work/time.txt"
  status=$?
  set -e
  rss=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$work/time.txt")
  printf 'peak memory at %d MB: %d KiB (%.1f MiB), status %d\n' "$m" "$rss" \
    "$(awk -v k="$rss" 'BEGIN { print k / 1024 }')" "$status"
  rm -f "$work/memory.prn"
done
