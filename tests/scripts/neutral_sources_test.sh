#!/usr/bin/env bash
# scripts/check-neutral-sources over small trees: a host's system header
# or a host folder's header outside the host folders stops it, naming the
# line; the same includes inside a host folder, and standard headers
# anywhere, pass.
set -uo pipefail
check=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0

# tree FILE LINE: a fresh tree holding FILE with the one LINE.
tree() {
    rm -rf "$tmp/tree"
    mkdir -p "$tmp/tree/command" "$tmp/tree/utility" "$tmp/tree/tools" \
        "$tmp/tree/platform/linux" "$tmp/tree/platform/windows"
    mkdir -p "$(dirname "$tmp/tree/$1")"
    printf '%s\n' "$2" >"$tmp/tree/$1"
}

# expect STATUS FILE LINE
expect() {
    tree "$2" "$3"
    local out status
    out=$("$check" "$tmp/tree" 2>&1)
    status=$?
    if [[ $1 == refused ]]; then
        if [[ $status -eq 0 || $out != *"$2:1:"* ]]; then
            echo "FAIL: $2 with $3 was not refused: $out"
            failures=$((failures + 1))
        fi
    elif [[ $status -ne 0 ]]; then
        echo "FAIL: $2 with $3 was refused: $out"
        failures=$((failures + 1))
    fi
}

expect refused platform/console/keyboard.cc '#include <termios.h>'
expect refused tools/pcldump.cc '#include <unistd.h>'
expect refused utility/drives.h '#  include <sys/stat.h>'
expect refused platform/error.cc '#include <windows.h>'
expect refused command/main.cc '#include "platform/linux/ports/host_device.h"'
expect refused platform/dos/x.h '#include "platform/windows/win_text.h"'
expect passed platform/linux/keyboard.cc '#include <termios.h>'
expect passed platform/windows/streams.cc '#include <io.h>'
expect passed platform/linux/dos/x.cc '#include <sys/stat.h>'
expect passed platform/dos/dos_date.h '#include <ctime>'
expect passed tools/pcldump.cc '#include <cerrno>'
expect passed utility/x.cc '#include "platform/host.h"'

[[ $failures -eq 0 ]]
