#!/usr/bin/env bash
# Ends the server of a Wine prefix of the tests (CTest's cleanup).
set -euo pipefail
here=$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")
. "$here/wine_prefix.sh"
wine_prefix_stop "$1"
