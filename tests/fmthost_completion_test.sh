#!/usr/bin/env bash
# fmthost's bash completion, sourced into this shell and asked as bash asks
# it: COMP_WORDS and COMP_CWORD set, COMPREPLY compared.
# Usage: fmthost_completion_test.sh COMPLETION_FILE FMTHOST
set -uo pipefail
completion=$1
tool=$2
# shellcheck source=/dev/null
source "$completion"

failures=0
# expect "WANTED REPLIES" WORD... : the last WORD is the one completed; a
# word "^" marks the cursor's word in the middle of the line instead.
expect() {
  local wanted=$1
  shift
  COMP_WORDS=("$tool")
  COMP_CWORD=-1
  local w
  for w in "$@"; do
    if [[ $w == ^ ]]; then
      COMP_CWORD=${#COMP_WORDS[@]}
      COMP_WORDS+=("")
    else
      COMP_WORDS+=("$w")
    fi
  done
  ((COMP_CWORD < 0)) && COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _fmthost
  local got
  got=$(printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' ')
  got=${got% }
  if [[ $got != "$wanted" ]]; then
    echo "FAIL: fmthost $*: got \"$got\", wanted \"$wanted\""
    failures=$((failures + 1))
  fi
}

expect "format formats" fo
expect "check" ch
expect "DTDATE DTWKDATX" format DT
expect "DTDATE" widths -b DTD
expect "DTDATE" format --module kelvamit D
expect "" format DTDATE 2026
expect "5 6 7 8 9" format -w ^ DTDATE
expect "5 6 7 8 9" format --width = ^ dtdate
# After the FORMAT every word is a VALUE: no width, option or module is
# offered there, and an option word there is no option.
expect "" format DTWKDATX -w 3
expect "" format DTWKDATX -w ""
expect "" format DTDATE --
expect "" widths DTDATE 0 -
expect "" format DTDATE --module ^
# The first "--" ends the options: the FORMAT may follow, no option.
expect "DTDATE DTWKDATX" format -- DT
expect "" format -- --w
expect "5 6 7 8 9" format --module kelvamit -w ""
expect "10 11 12 13 14 15 16 17 18 19" format -w 1
expect "--csv" format --cs
expect "--field --file" format --fi
expect "--no-load" check --no
expect "--show-blanks" widths --sh
expect "--json" formats --j
expect "locale" format --names loc
expect "kelvamit kelvanor" formats --module kelva
expect "kelvanor" info kelvan
expect "--max-errors" format --max
expect "--as-written" widths --as
expect "" format --field ""
expect "" format --line-limit ""

if ((failures)); then
  echo "$failures completion case(s) failed"
  exit 1
fi
echo "all completion cases passed"
