#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The check for a test run's leftover processes (tests/support/leftovers.py)
with a run token of this test's own, so that nothing of the suite's run
is looked at:

- a process that carries the token is named and ended, and the check
  fails;
- the processes it runs under (the shell or CTest that started it, which
  carry the token too) are none of those: the check passes and they live
  on;
- with nothing left, the check ends at once instead of waiting out the
  time it gives a test's processes to go (5 s).

    leftovers_test.py
"""

import os
import signal
import subprocess
import sys
import time
import secrets

HERE = os.path.dirname(os.path.abspath(__file__))
LEFTOVERS = [sys.executable, os.path.join(HERE, "..", "support", "leftovers.py")]
QUICK = 2.5  # seconds; the check gives a test's processes 5 s to go

failures = []


def check(condition, text):
    if not condition:
        failures.append(text)
        print("FAIL: " + text, flush=True)


def running(pid):
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False


def main():
    token = "leftovers-test-" + secrets.token_hex(8)
    env = dict(os.environ, GESTAVO_TEST_RUN=token)

    # Nothing carries the token yet.
    began = time.monotonic()
    quiet = subprocess.run(LEFTOVERS + [token], capture_output=True, text=True, timeout=60)
    took = time.monotonic() - began
    check(quiet.returncode == 0, "nothing left: exit %d: %s" % (quiet.returncode, quiet.stdout))
    check(took < QUICK, "nothing left, yet the check took %.1f s" % took)

    # Run from a shell that carries the token, as from CTest or
    # scripts/test.sh: the shell is not taken for a leftover.
    under = subprocess.run(["sh", "-c", '"$@"; status=$?; echo "shell alive"; exit $status', "sh"] + LEFTOVERS,
                           env=env, capture_output=True, text=True, timeout=60)
    check(under.returncode == 0, "run from a shell of the run: exit %d: %s" % (under.returncode, under.stdout))
    check("shell alive" in under.stdout, "the shell that ran the check did not live on: %r" % under.stdout)

    # A process left by a test.
    left = subprocess.Popen(["sleep", "600"], env=env, start_new_session=True)
    try:
        found = subprocess.run(LEFTOVERS + [token], capture_output=True, text=True, timeout=60)
        check(found.returncode == 1, "a process left: exit %d, not 1" % found.returncode)
        check(" %d " % left.pid in found.stdout, "the process left is not named: %r" % found.stdout)
        try:
            left.wait(5)
        except subprocess.TimeoutExpired:
            pass
        check(not running(left.pid), "the process left still runs after the check")
    finally:
        if left.poll() is None:
            left.kill()
            left.wait()
    if failures:
        return 1
    print("ok: a leftover is named and ended, the run's own shell is not one, and an empty check ends at once")
    return 0


if __name__ == "__main__":
    sys.exit(main())
