#!/usr/bin/env bash
# Sources tev's bash completion and checks what it offers for a table of
# command lines, with bash's default word breaks (colon included) and
# without the colon.
set -uo pipefail
source "$1" || exit 1

failures=0

# check LINE EXPECTED...: completes at the end of LINE.
check() {
    local line=$1
    shift
    COMP_LINE=$line
    COMP_POINT=${#line}
    # The words as bash splits them: blanks, and colons while they break.
    local split=$line
    [[ $COMP_WORDBREAKS == *:* ]] && split=${split//:/ : }
    read -r -a COMP_WORDS <<<"$split"
    [[ $line == *[[:blank:]] ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _tev tev "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]:-}"
    local got="${COMPREPLY[*]}" want="$*"
    if [[ $got != "$want" ]]; then
        echo "FAIL [${COMP_WORDBREAKS@Q}] '$line': got '$got', want '$want'"
        failures=$((failures + 1))
    fi
}

all="/PORT: /CPI: /FEED: /RESET /TEST /FF /DRAFT /LQ /PORTRAIT /LANDSCAPE /?"

if [[ $(complete -p tev) != "complete -F _tev tev" ]]; then
    echo "FAIL: tev is not bound to _tev"
    failures=$((failures + 1))
fi

COMP_WORDBREAKS=$' \t\n"\'><=;|&(:'
check "tev " $all
check "tev /" $all
check "tev /P" /PORT: /PORTRAIT
check "tev /po" /port: /portrait
check "tev /L" /LQ /LANDSCAPE
check "tev /RESET /T" /TEST
check "tev /X"
check "tev /PORT:" LPT1 LPT2 LPT3 COM1 COM2 COM3 COM4
check "tev /PORT:C" COM1 COM2 COM3 COM4
check "tev /port:l" lpt1 lpt2 lpt3
check "tev /CPI:" 10 17 20
check "tev /CPI:1" 10 17
check "tev /FEED:" TRAY ENVELOPE
check "tev /FEED:e" envelope
check "tev /FF /FEED:T" TRAY
check "tev /RESET:"
check "tev -" --help --version
check "tev --v" --version
check "tev --H"
check "tev /RESET --"
check "tev --help -"

COMP_WORDBREAKS=$' \t\n"\'><=;|&('
check "tev /PORT:L" /PORT:LPT1 /PORT:LPT2 /PORT:LPT3
check "tev /cpi:2" /cpi:20
check "tev /F" /FEED: /FF

exit $((failures > 0))
