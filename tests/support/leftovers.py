#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Fails when a process that a test run started still runs.

    leftovers.py [TOKEN]

Every process of a test run carries GESTAVO_TEST_RUN=<token> in its
environment: scripts/test.sh sets it for its run, the tests' CTest file
for a run of CTest alone (tests/run_token.cmake), and .ci/run for its fuzz
run. A process still running with the token, other than this one and
those it runs under (CTest, the calling shell), is one that a test did not
end: each is named as `ps` would
name it, then killed, and the exit code is 1. The developer's own
processes do not carry the token. Run while no test runs (CTest:
RUN_SERIAL), or it takes the running tests' processes for leftovers.
"""

import os
import signal
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from private_session import command_line, parent_of, process_ids, stat_fields  # noqa: E402

VARIABLE = "GESTAVO_TEST_RUN"


def ancestors():
    found, pid = set(), os.getpid()
    while pid and pid > 1:
        found.add(pid)
        pid = parent_of(pid)
    return found


def carrying(token):
    wanted = ("%s=%s" % (VARIABLE, token)).encode()
    mine = ancestors()
    found = []
    for pid in process_ids():
        if pid in mine:
            continue
        try:
            with open("/proc/%d/environ" % pid, "rb") as f:
                if wanted not in f.read().split(b"\0"):
                    continue
        except OSError:
            continue  # gone, or not ours to read
        fields = stat_fields(pid)
        if fields and fields[0] != "Z":
            found.append((pid, int(fields[2]), command_line(pid)))
    return found


def main(argv):
    token = argv[1] if len(argv) > 1 else os.environ.get(VARIABLE)
    if not token:
        print("no %s: nothing marks the run's processes" % VARIABLE, file=sys.stderr)
        return 2
    # A test that has just ended may still be taking its processes down.
    deadline = time.monotonic() + 5
    left = carrying(token)
    while left and time.monotonic() < deadline:
        time.sleep(0.2)
        left = carrying(token)
    if not left:
        print("nothing of test run %s is running" % token)
        return 0
    print("FAIL: still running after their tests ended (pid, process group, command):")
    for pid, group, args in left:
        print("  %d %d %s" % (pid, group, args))
    for pid, _, _ in left:
        try:
            os.kill(pid, signal.SIGKILL)
        except OSError:
            pass
    return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
