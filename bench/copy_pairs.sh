# What the doscopy-against-cp benchmarks share, sourced by them: doscopy
# built when it is missing, a work folder removed at exit, the time of one
# copy and of an interleaved pair, and the median of a list.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# copy_pairs_start BUILD_DIR NAME: sets `build` (BUILD_DIR, by default
# build/default, with doscopy built in it) and `work`, a new folder NAME.*
# in $TMPDIR (default /tmp) that is removed at exit.
copy_pairs_start() {
  build=${1:-$root/build/default}
  if [ ! -x "$build/bin/doscopy" ]; then
    cmake --preset default -S "$root" >/dev/null
    cmake --build "$build" --target doscopy >/dev/null
  fi
  work=$(mktemp -d "${TMPDIR:-/tmp}/$2.XXXXXX")
  trap 'rm -rf "$work"' EXIT
}

now() { date +%s%N; }

# run TOOL DEST: copies $work/src to DEST anew and prints the elapsed
# nanoseconds; with copy_sync set, the folder is synced first, so that no
# copy pays for the write-back of the one before.
run() {
  local start end
  rm -f "$2"
  [ -z "${copy_sync:-}" ] || sync "$work" 2>/dev/null || true
  start=$(now)
  "$1" "$work/src" "$2"
  end=$(now)
  echo $((end - start))
}

# warm_up: one copy with each tool, its time not kept.
warm_up() {
  run "$build/bin/doscopy" "$work/d" >/dev/null
  run cp "$work/c" >/dev/null
}

# time_pair I: times doscopy into $work/d and cp into $work/c, doscopy
# first for odd I and cp first for even, so that neither always runs on
# what the other left; sets d and c and adds them to dtimes and ctimes.
time_pair() {
  if (($1 % 2)); then
    d=$(run "$build/bin/doscopy" "$work/d"); c=$(run cp "$work/c")
  else
    c=$(run cp "$work/c"); d=$(run "$build/bin/doscopy" "$work/d")
  fi
  dtimes+=("$d") ctimes+=("$c")
}

median() { printf '%s\n' "$@" | sort -g | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }
