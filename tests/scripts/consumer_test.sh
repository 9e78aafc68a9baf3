#!/usr/bin/env bash
# Installs the utility library's component (dev) alone into a temporary
# prefix, then builds the separate project tests/consumer against it twice,
# through its CMake package (find_package(Tev), Tev::utility) and through
# its pkg-config module (tev-utility), and runs each program.
# Usage: consumer_test.sh BUILD_DIR SOURCE_DIR CMAKE CXX
set -uo pipefail
build=$1 source=$2 cmake=$3 cxx=$4

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
prefix=$tmp/prefix

"$cmake" --install "$build" --prefix "$prefix" --component dev >"$tmp/log" 2>&1 \
  || { cat "$tmp/log"; fail "cmake --install --component dev"; }
# What the library's package holds and nothing of the programs'.
[[ -e $prefix/bin ]] && fail "the dev component installs programs: $(ls "$prefix/bin")"
[[ -f $prefix/include/tev/utility.h ]] || fail "no include/tev/utility.h"
grep -rn '#include "' "$prefix/include" && fail "an installed header includes by a tree path"

# consumer /name:dos a.txt prints this wherever it was built.
expected=$'DOS 5.00\nswitch NAME = DOS\nparam A.TXT'
check_run() {
  local program=$1 how=$2 out
  out=$("$program" /name:dos a.txt) || fail "$how: the program ended with $?"
  [[ $out == "$expected" ]] || fail "$how: printed:"$'\n'"$out"
  out=$("$program" /size:1)
  [[ $? == 1 && $out == $'DOS 5.00\nerror 101: /SIZE:1' ]] \
    || fail "$how: an unknown switch printed:"$'\n'"$out"
}

"$cmake" -S "$source/tests/consumer" -B "$tmp/cmake" -DCMAKE_CXX_COMPILER="$cxx" \
  -DCMAKE_PREFIX_PATH="$prefix" >"$tmp/log" 2>&1 \
  || { cat "$tmp/log"; fail "configuring the consumer with find_package(Tev)"; }
"$cmake" --build "$tmp/cmake" >"$tmp/log" 2>&1 \
  || { cat "$tmp/log"; fail "building the consumer with Tev::utility"; }
check_run "$tmp/cmake/consumer" "CMake package"

command -v pkg-config >/dev/null || fail "pkg-config missing"
pc=$(find "$prefix" -name tev-utility.pc)
[[ -n $pc ]] || fail "no tev-utility.pc"
flags=$(PKG_CONFIG_PATH=$(dirname "$pc") pkg-config --cflags --libs tev-utility) \
  || fail "pkg-config tev-utility"
# shellcheck disable=SC2086 # the flags are words
"$cxx" -std=c++20 -o "$tmp/pc-consumer" "$source/tests/consumer/main.cc" $flags \
  >"$tmp/log" 2>&1 || { cat "$tmp/log"; fail "building with pkg-config's flags: $flags"; }
check_run "$tmp/pc-consumer" "pkg-config"
echo "ok"
