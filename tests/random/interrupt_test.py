#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""An interrupted random run says so and ends by the signal.

    interrupt_test.py RANDOM_INPUT

Starts a long run, sends SIGINT, SIGTERM or SIGHUP once it has started
(at once, and after a second of events) and expects: the run ends within a
few seconds, by that signal (as the shell and CTest see it: not an exit
code of its own), with one line saying that it was interrupted, and
neither a found fault nor a line to replay one.
"""
import os
import signal
import subprocess
import sys
import time

CASES = [
    ("SIGINT", 0.0),
    ("SIGINT", 1.0),
    ("SIGTERM", 1.0),
    ("SIGHUP", 1.0),
]
# The longest event is a pause of under a second; a loaded machine may
# take longer, but a run that goes on this long did not stop.
ENDS_WITHIN = 15


def default_signals():
    # Whoever started this may have left these ignored (a background job
    # of a script); the run is to get them as a terminal's would.
    for number in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
        signal.signal(number, signal.SIG_DFL)


def run_case(program, name, delay):
    number = getattr(signal, name)
    environment = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    process = subprocess.Popen(
        [program, "--seed", "1", "--events", "100000000"],
        stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=environment,
        preexec_fn=default_signals)
    try:
        # The first line comes once Qt has started.
        first = process.stdout.readline().decode(errors="replace")
        if not first.startswith("random_input: seed"):
            return ["did not start: %r" % first]
        time.sleep(delay)
        process.send_signal(number)
        try:
            out, err = process.communicate(timeout=ENDS_WITHIN)
        except subprocess.TimeoutExpired:
            return ["still running %d s after %s" % (ENDS_WITHIN, name)]
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()
    out = out.decode(errors="replace")
    err = err.decode(errors="replace")
    problems = []
    if process.returncode != -number:
        problems.append("ended with %s, not by %s" % (
            "signal %d" % -process.returncode if process.returncode < 0
            else "exit code %d" % process.returncode, name))
    said = [line for line in err.splitlines() if line.startswith("random_input: interrupted by " + name + " ")]
    if len(said) != 1:
        problems.append("%d lines say it was interrupted by %s" % (len(said), name))
    for word in ("FAILED", "replay", "ended by"):
        if word in err or word in out:
            problems.append("the output says %r" % word)
    if "all checks passed" in out:
        problems.append("the output says that all checks passed")
    if problems:
        problems.append("standard error:\n" + err[-3000:])
    return problems


def main():
    if len(sys.argv) != 2:
        print("usage: interrupt_test.py RANDOM_INPUT", file=sys.stderr)
        return 2
    failed = 0
    for name, delay in CASES:
        problems = run_case(sys.argv[1], name, delay)
        verdict = "ok" if not problems else "FAILED"
        print("%s after %.1f s: %s" % (name, delay, verdict))
        for problem in problems:
            print("  " + problem)
        failed += bool(problems)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
