#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs Orca against the program, sends keys and checks what Orca says
# after the last one: every PATTERN (an extended regular expression) must
# match a line of it, and no line may match a pattern given as !PATTERN.
# Usage: orca_says_test.sh PROGRAM "KEY KEY ..." PATTERN|!PATTERN ...
set -euo pipefail
program=${1:?usage: orca_says_test.sh PROGRAM KEYS PATTERN...}
read -r -a keys <<<"${2:?no keys}"
shift 2
here=$(cd "$(dirname "$0")" && pwd)
# What goes to standard error (Orca's, the harness's) is shown when the
# run fails or is skipped (exit code 77, the reason in its output).
errors=$(mktemp)
trap 'rm -f "$errors"' EXIT
run=0
said=$(ORCA_SPEECH_SETTLE=1.5 bash "$here/orca-speech.sh" "$program" "${keys[@]}" 2>"$errors") || run=$?
echo "$said"
if [ "$run" -ne 0 ]; then
  [ "$run" -eq 77 ] || cat "$errors"
  exit "$run"
fi
# The lines after the last "== KEY:" heading.
last=$(awk '/^== /{block=""; next} {block=block $0 "\n"} END{printf "%s", block}' <<<"$said")
status=0
for pattern in "$@"; do
  if [[ $pattern == !* ]]; then
    if grep -Eq -- "${pattern:1}" <<<"$last"; then echo "FAIL: Orca said /${pattern:1}/"; status=1; fi
  elif ! grep -Eq -- "$pattern" <<<"$last"; then
    echo "FAIL: Orca never said /$pattern/ after ${keys[-1]}"
    status=1
  fi
done
exit $status
