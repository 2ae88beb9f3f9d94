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
status=0
ctest --preset "$preset" || status=$?
/usr/bin/python3 tests/support/leftovers.py || status=1
exit "$status"
