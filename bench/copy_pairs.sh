# What the doscopy-against-cp benchmarks share, sourced by them: doscopy
# built when it is missing, a work folder removed at exit, the time of one
# copy, and the median of a list.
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

median() { printf '%s\n' "$@" | sort -g | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }
