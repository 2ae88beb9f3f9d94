#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# A CTest run of some of the suite's tests, as a developer starts one from
# a terminal, under a run token of its own (not the calling run's, whose
# check for leftover processes would take this run's for its own); once
# it is done, none of its processes may still run.
# Usage: nested_ctest.sh CTEST BUILD_DIR REGEX
set -u
here=$(cd "$(dirname "$0")" && pwd)
ctest=$1 build=$2 regex=$3
GESTAVO_TEST_RUN="guest-$(od -An -N8 -tx1 /dev/urandom | tr -d ' \n')"
export GESTAVO_TEST_RUN
status=0
"$ctest" --test-dir "$build" -R "$regex" -LE guest --output-on-failure || status=$?
/usr/bin/python3 "$here/../support/leftovers.py" "$GESTAVO_TEST_RUN" || status=1
exit "$status"
