#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Every test that starts the program, a display or a speech server, a
session bus, Orca or a build runs in a private session of its own
(tests/support/private_session.py): CTest's own environment leaves the
caller's desktop out, but a session bus, X server or Orca started
without one would outlive a test that is interrupted, and would share the
suite's home and runtime folder with every other test.

    session_use_test.py CTEST BUILD_DIR

Reads the suite's tests as CTest lists them (--show-only=json-v1). A test
starts such a process when its command names the built program, or a
script or test program that names one of those servers' programs; it runs
in a session when its command goes through private_session.py, or its
script (or a script beside it that it runs) does.
"""

import json
import os
import re
import subprocess
import sys

# What a script or a test program names when it starts one of them.
STARTS = re.compile(rb"\b(Xvfb|Xorg|weston|dbus-run-session|dbus-daemon|dbus-launch|orca|speech-dispatcher|"
                    rb"dpkg-buildpackage|openbox)\b")
SESSION = b"private_session"
SCRIPT_NAME = re.compile(rb"[\w.-]+\.(?:sh|py)\b")


_looked_at = {}


def read(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except OSError:
        return b""


def what_it_starts(path):
    """The servers' programs that the file names, or a script beside it
    that it runs; and whether one of them runs a private session. Each
    file is read once."""
    if path not in _looked_at:
        text = read(path)
        files = [text]
        if not text.startswith(b"\x7fELF"):
            folder = os.path.dirname(path)
            for name in set(SCRIPT_NAME.findall(text)):
                other = os.path.join(folder, name.decode())
                if os.path.isfile(other) and other != path:
                    files.append(read(other))
        started = sorted({m.decode() for data in files for m in STARTS.findall(data)})
        _looked_at[path] = (started, any(SESSION in data for data in files))
    return _looked_at[path]


def main(argv):
    if len(argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    ctest, build = argv[1:]
    listed = subprocess.run([ctest, "--test-dir", build, "--show-only=json-v1"], capture_output=True, check=True)
    tests = json.loads(listed.stdout)["tests"]
    failures = []
    outside = 0
    for test in tests:
        command = test.get("command") or []
        if any(SESSION.decode() in part for part in command):
            continue
        why = []
        in_session = False
        for part in command:
            if not os.path.isfile(part):
                continue
            if os.path.basename(part) == "gestavo" and os.access(part, os.X_OK):
                why.append("starts the program")
                continue
            started, runs_session = what_it_starts(part)
            in_session = in_session or runs_session
            if started:
                why.append("%s names %s" % (os.path.basename(part), ", ".join(started)))
        outside += 1
        if why and not in_session:
            failures.append("%s runs outside a private session, yet %s" % (test["name"], "; ".join(why)))
    for failure in failures:
        print("FAIL: " + failure)
    if failures:
        return 1
    print("of %d tests, %d run outside a private session, and none of those starts the program, a server, "
          "Orca or a build" % (len(tests), outside))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
