#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds everything and runs every test.
# Usage: scripts/test.sh [PRESET]   (default: default; asan: sanitizers)
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${1:-default}
scripts/install-deps.sh
cmake --preset "$preset"
cmake --build --preset "$preset"
# Every process of the run carries the run's token; once CTest is done none
# may still run (tests/support/leftovers.py names and kills any). The
# suite's own check, suite.nothing_left_running, runs last only while it
# passes: CTest runs the tests that failed the time before first.
if [ -z "${GESTAVO_TEST_RUN:-}" ]; then
  GESTAVO_TEST_RUN="run-$(od -An -N8 -tx1 /dev/urandom | tr -d ' \n')"
  export GESTAVO_TEST_RUN
fi
# Ctrl-C (or a SIGTERM or SIGHUP) reaches every test of the run, each of
# which ends what it started and removes its files; this waits for CTest
# to end, checks that nothing of the run still runs, and says that the run
# was interrupted instead of passing or failing.
interrupted= interrupted_status=
trap 'interrupted=INT interrupted_status=130' INT
trap 'interrupted=TERM interrupted_status=143' TERM
trap 'interrupted=HUP interrupted_status=129' HUP
status=0
ctest --preset "$preset" || status=$?
/usr/bin/python3 tests/support/leftovers.py || status=1
if [ -n "$interrupted" ]; then
  echo "scripts/test.sh: interrupted by SIG$interrupted: the run's tests were ended and their files removed" >&2
  exit "$interrupted_status"
fi
exit "$status"
