#!/usr/bin/env bash
# Installs the build into a temporary root, by `cmake --install` (install)
# or by building the Debian package and unpacking it with dpkg-deb
# (package), and checks the tree: every program with its manual page, the
# bash completion, and the installed tev and pcldump working from there.
# Usage: package_test.sh install|package BUILD_DIR SOURCE_DIR CMAKE CPACK
set -uo pipefail
mode=$1 build=$2 source=$3 cmake=$4 cpack=$5

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

case $mode in
    install)
        "$cmake" --install "$build" --prefix "$tmp/root/usr" >"$tmp/log" 2>&1 \
            || { cat "$tmp/log"; fail "cmake --install"; }
        ;;
    package)
        command -v dpkg-deb >/dev/null || { echo "dpkg-deb missing"; exit 77; }
        "$cpack" --config "$build/CPackConfig.cmake" -G DEB -B "$tmp/pkg" \
            >"$tmp/log" 2>&1 || { cat "$tmp/log"; fail "cpack"; }
        debs=("$tmp"/pkg/*.deb)
        [[ ${#debs[@]} == 1 && -f ${debs[0]} ]] || fail "no single .deb: ${debs[*]}"
        deb=${debs[0]}
        [[ $(dpkg-deb -f "$deb" Package) == tev ]] || fail "package name"
        [[ $(dpkg-deb -f "$deb" Maintainer) == "TEV developers" ]] \
            || fail "maintainer: $(dpkg-deb -f "$deb" Maintainer)"
        [[ $(dpkg-deb -f "$deb" Version) == 1.46* ]] || fail "version"
        [[ -n $(dpkg-deb -f "$deb" Description) ]] || fail "description"
        dpkg-deb -x "$deb" "$tmp/root" || fail "dpkg-deb -x"
        ;;
    *) fail "unknown mode $mode" ;;
esac

root=$tmp/root/usr
tools=(tev)
for source_file in "$source"/examples/*.cc; do
    tools+=("$(basename "$source_file" .cc)")
done
for tool in "${tools[@]}"; do
    [[ -x $root/bin/$tool ]] || fail "bin/$tool missing"
    [[ -f $root/share/man/man1/$tool.1 ]] || fail "man page of $tool missing"
done
for installed in "$root"/bin/*; do
    tool=$(basename "$installed")
    [[ -f $root/share/man/man1/$tool.1 ]] || fail "man page of $tool missing"
done
completion=$root/share/bash-completion/completions/tev
[[ -f $completion ]] || fail "bash completion missing"
bash -c "source '$completion' && complete -p tev" >/dev/null \
    || fail "the completion does not load"

help=$("$root/bin/tev" '/?' </dev/null)
status=$?
[[ $status == 0 ]] || fail "tev /? exited $status"
first=${help%%$'\r'*}
[[ $first == "TEV v1.46 - "* ]] || fail "tev /? begins: $first"

TEV_LPT1=$tmp/job.prn "$root/bin/tev" /RESET </dev/null >/dev/null \
    || fail "tev /RESET on a file port"
[[ $("$root/bin/pcldump" "$tmp/job.prn" | head -n 1) == \
   "00000000  1B 45                    ESC E - printer reset" ]] \
    || fail "pcldump of the dry run"
echo "ok: $mode"
