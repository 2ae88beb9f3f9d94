#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs Orca against the program with two keystrokes and checks that its
# speech names the window and the calendar that holds the focus, by its
# title.
# Usage: orca_smoke_test.sh PROGRAM
set -euo pipefail
program=${1:?usage: orca_smoke_test.sh PROGRAM}
here=$(cd "$(dirname "$0")" && pwd)
# What goes to standard error (Orca's, the harness's) is shown when the
# run fails or is skipped (exit code 77, the reason in its output).
errors=$(mktemp)
trap 'rm -f "$errors"' EXIT
run=0
said=$(ORCA_SPEECH_SETTLE=1.5 bash "$here/orca-speech.sh" "$program" Right wait:1 2>"$errors") || run=$?
echo "$said"
if [ "$run" -ne 0 ]; then
  [ "$run" -eq 77 ] || cat "$errors"
  exit "$run"
fi
for wanted in "Gestavo" "First Day Last Menstrual Period"; do
  if ! grep -q -- "$wanted" <<<"$said"; then
    echo "FAIL: Orca never said '$wanted'"
    exit 1
  fi
done
