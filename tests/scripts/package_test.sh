#!/usr/bin/env bash
# Installs the build into a temporary root, by `cmake --install` (install)
# or by building the Debian packages (tev and libtev-dev) and installing
# them there with dpkg (package), and checks the tree: every program with
# its manual page (compressed), the bash completion, the library's headers
# and manual, the copyright files, and the installed tev and pcldump
# working from there. The packages must be of the build's architecture
# (ARCH, the machine's own when empty) and pass lintian without an error or
# a warning; a plain install leaves out the lintian overrides. dpkg installs it against a copy of this machine's package
# database, so that its Depends must be met by the packages of that
# architecture installed here (for a cross build, the target's libraries
# beside the host's), as on a machine of that architecture.
# Usage: package_test.sh install|package BUILD_DIR SOURCE_DIR CMAKE CPACK [ARCH]
set -uo pipefail
mode=$1 build=$2 source=$3 cmake=$4 cpack=$5 arch=${6:-}

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

case $mode in
    install)
        "$cmake" --install "$build" --prefix "$tmp/root/usr" >"$tmp/log" 2>&1 \
            || { cat "$tmp/log"; fail "cmake --install"; }
        # The lintian overrides belong to the package build alone.
        [[ -e $tmp/root/usr/share/lintian ]] && fail "lintian overrides installed"
        ;;
    package)
        command -v dpkg-deb >/dev/null || { echo "dpkg-deb missing"; exit 77; }
        "$cpack" --config "$build/CPackConfig.cmake" -G DEB -B "$tmp/pkg" \
            >"$tmp/log" 2>&1 || { cat "$tmp/log"; fail "cpack"; }
        [[ -n $arch ]] || arch=$(dpkg --print-architecture)
        deb=$tmp/pkg/tev_1.46_${arch}.deb dev=$tmp/pkg/libtev-dev_1.46_${arch}.deb
        debs=("$tmp"/pkg/*.deb)
        [[ ${#debs[@]} == 2 && -f $deb && -f $dev ]] \
            || fail "not the two packages $deb and $dev: ${debs[*]}"
        for d in "$deb" "$dev"; do
            [[ $(dpkg-deb -f "$d" Maintainer) == "TEV developers <tev@tev-project.org>" ]] \
                || fail "maintainer of $d: $(dpkg-deb -f "$d" Maintainer)"
            [[ $(dpkg-deb -f "$d" Version) == 1.46* ]] || fail "version of $d"
            [[ $(dpkg-deb -f "$d" Architecture) == "$arch" ]] \
                || fail "architecture of $d: $(dpkg-deb -f "$d" Architecture), want $arch"
            [[ $(dpkg-deb -f "$d" Description) == *$'\n '* ]] \
                || fail "no extended description in $d"
        done
        [[ $(dpkg-deb -f "$deb" Package) == tev ]] || fail "package name"
        [[ $(dpkg-deb -f "$dev" Package) == libtev-dev ]] || fail "library package name"
        [[ $(dpkg-deb -f "$dev" Section) == libdevel ]] || fail "library package section"
        [[ $(dpkg-deb -f "$deb" Suggests) == bash-completion ]] \
            || fail "suggests: $(dpkg-deb -f "$deb" Suggests)"
        depends=$(dpkg-deb -f "$deb" Depends)
        [[ $depends == *libcups2* && $depends == *libsnmp40* && $depends == *libc6* ]] \
            || fail "depends: $depends"
        # The programs in tev alone, the library's files in libtev-dev alone.
        dpkg-deb -c "$dev" | grep -E '/usr/(bin|libexec)/' && fail "programs in libtev-dev"
        dpkg-deb -c "$deb" | grep -E '/usr/(include|lib)/' && fail "library files in tev"
        # The listing is read whole first: grep -q stops at its first match,
        # and under pipefail dpkg-deb's broken pipe would then fail the check.
        listing=$(dpkg-deb -c "$deb")
        grep -q ' ./usr/share/lintian/overrides/tev$' <<<"$listing" \
            || fail "no lintian overrides in the package"
        mkdir -p "$tmp/db/updates" "$tmp/db/info" "$tmp/root"
        cp /var/lib/dpkg/status /var/lib/dpkg/arch "$tmp/db/" \
            || fail "no package database to copy"
        dpkg --instdir="$tmp/root" --admindir="$tmp/db" --log=/dev/null \
            --force-not-root -i "$deb" "$dev" >"$tmp/log" 2>&1 \
            || { cat "$tmp/log"; fail "dpkg -i"; }
        for p in tev libtev-dev; do
            [[ $(dpkg-query --admindir="$tmp/db" -W -f='${db:Status-Abbrev}${Architecture}' $p) \
               == "ii $arch" ]] || fail "$p not installed as $arch"
        done
        command -v lintian >/dev/null \
            || fail "lintian missing (scripts/install-deps installs it)"
        # Informational tags may stay; an error or a warning fails.
        lintian --pedantic --fail-on error,warning "$deb" "$dev" >"$tmp/lintian" 2>&1 \
            || { cat "$tmp/lintian"; fail "lintian"; }
        grep -E '^[EW]: ' "$tmp/lintian" && fail "lintian tags"
        ;;
    *) fail "unknown mode $mode" ;;
esac

root=$tmp/root/usr
tools=(tev)
for source_file in "$source"/tools/*.cc; do
    tools+=("$(basename "$source_file" .cc)")
done
page_of() {
    local page=$root/share/man/man1/$1.1.gz
    [[ -f $page ]] || fail "man page of $1 missing"
    [[ $(gzip -dc "$page" | head -n 1) == ".TH ${1^^} 1 "* ]] \
        || fail "man page of $1 does not begin with its .TH line"
}
for tool in "${tools[@]}"; do
    [[ -x $root/bin/$tool ]] || fail "bin/$tool missing"
    page_of "$tool"
done
for installed in "$root"/bin/*; do
    page_of "$(basename "$installed")"
done
[[ $(gzip -dc "$root/share/man/man7/tev-dos.7.gz" | head -n 1) == ".TH TEV-DOS 7 "* ]] \
    || fail "man page tev-dos(7) missing"
[[ $(gzip -dc "$root/share/man/man3/tev-utility.3.gz" | head -n 1) == ".TH TEV-UTILITY 3 "* ]] \
    || fail "man page tev-utility(3) missing"
for doc in tev libtev-dev; do
    grep -qx 'License: Expat' "$root/share/doc/$doc/copyright" \
        || fail "copyright of $doc missing or without its licence"
done
[[ -f $root/include/tev/utility.h ]] || fail "include/tev/utility.h missing"
[[ $(gzip -dc "$root/share/doc/tev/changelog.gz" | head -n 1) == "tev (1.46) "* ]] \
    || fail "changelog missing or not of this version"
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
# The IPP helper, found by the installed tev beside its own directory: a
# loopback port with nothing listening is refused by the helper's connection.
[[ -x $root/libexec/tev/tev-ipp ]] || fail "libexec/tev/tev-ipp missing"
ipp=ipp://127.0.0.1:1/ipp/print
note=$(TEV_LPT1=$ipp "$root/bin/tev" /RESET </dev/null 2>&1 >/dev/null)
status=$?
[[ $status == 68 && $note == "tev: $ipp: Connection refused" ]] \
    || fail "tev on an IPP port: status $status, note: $note"
# The network helper, the same way.
[[ -x $root/libexec/tev/tev-net ]] || fail "libexec/tev/tev-net missing"
raw='socket://127.0.0.1:1?snmp=off'
note=$(TEV_LPT1=$raw "$root/bin/tev" /RESET </dev/null 2>&1 >/dev/null)
status=$?
[[ $status == 68 && $note == "tev: $raw: Connection refused" ]] \
    || fail "tev on a network port: status $status, note: $note"
echo "ok: $mode"
