#!/usr/bin/env bash
# Two dosattrib runs change one read-only file at the same time, round after
# round: `dosattrib +H r & dosattrib +S r & wait` must end RHSA every time,
# neither change lost and the file never left writable. Run by root, the
# rounds run once as root and once as an unprivileged owner of the file
# (who must lift the write bit to change the extended attribute).
# Usage: dosattrib_race_test.sh DOSATTRIB ROUNDS
set -euo pipefail
dosattrib=$1
rounds=$2

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 0755 "$work"

# Runs the rounds in directory $1 as the current user; prints each failing
# round.
race() {
  local dir=$1 failures=0 round shown
  cd "$dir"
  for ((round = 1; round <= rounds; round++)); do
    rm -f r
    echo data >r
    chmod 0444 r
    "$dosattrib" +H r &
    "$dosattrib" +S r &
    wait
    shown=$("$dosattrib" r)
    if [[ $shown != "RHSA r" || -w r && $(id -u) -ne 0 ]] ||
       [[ $(stat -c %a r) != 444 ]]; then
      echo "round $round: $shown, mode $(stat -c %a r)"
      failures=$((failures + 1))
    fi
  done
  echo "$(id -un): $failures of $rounds rounds lost a change"
  [[ $failures -eq 0 ]]
}

status=0
mkdir "$work/self"
(race "$work/self") || status=1
if [[ $(id -u) -eq 0 ]]; then
  mkdir "$work/nobody"
  chown nobody "$work/nobody"
  export -f race
  export dosattrib rounds
  setpriv --reuid=nobody --regid=nogroup --clear-groups \
    bash -c 'race "$0"' "$work/nobody" || status=1
fi
exit $status
