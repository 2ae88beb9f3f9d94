#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Fails when a process that a test run started still runs.

    leftovers.py [TOKEN]

Every process of a test run carries GESTAVO_TEST_RUN=<token> in its
environment: the tests' CTest file sets it for the run (tests/run_token.cmake),
and .ci/run sets one for all its runs. A process still running with the
token, other than this one and those it runs under (CTest, the shell of
.ci/run), is one that a test did not end: each is named as `ps` would
name it, then killed, and the exit code is 1. The developer's own
processes do not carry the token. Run while no test runs (CTest:
RUN_SERIAL), or it takes the running tests' processes for leftovers.
"""

import os
import signal
import sys
import time

VARIABLE = "GESTAVO_TEST_RUN"


def stat_fields(pid):
    with open("/proc/%d/stat" % pid) as f:
        stat = f.read()
    # "pid (command) state ppid pgrp ...": the command may hold spaces.
    return stat[stat.rindex(")") + 2:].split()


def ancestors():
    found, pid = set(), os.getpid()
    while pid > 1:
        found.add(pid)
        try:
            pid = int(stat_fields(pid)[1])
        except (OSError, ValueError):
            break
    return found


def carrying(token):
    wanted = ("%s=%s" % (VARIABLE, token)).encode()
    mine = ancestors()
    found = []
    for name in os.listdir("/proc"):
        if not name.isdigit() or int(name) in mine:
            continue
        pid = int(name)
        try:
            with open("/proc/%d/environ" % pid, "rb") as f:
                if wanted not in f.read().split(b"\0"):
                    continue
            fields = stat_fields(pid)
            with open("/proc/%d/cmdline" % pid, "rb") as f:
                args = f.read().replace(b"\0", b" ").decode(errors="replace").strip()
        except (OSError, ValueError):
            continue  # gone, or not ours to read
        if fields[0] != "Z":
            found.append((pid, int(fields[2]), args))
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
