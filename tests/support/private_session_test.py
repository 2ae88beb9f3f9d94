#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""What a test's private session (private_session.py) gives its command,
and what it leaves when its command ends or it is interrupted.

    private_session_test.py CASE

CASE: environment, interrupted. Exit code 0 when the case holds.
"""

import json
import os
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
LAUNCHER = [sys.executable, os.path.join(HERE, "private_session.py")]

# A caller's desktop session, as a developer's terminal has it.
CALLER = {
    "DISPLAY": ":1234",
    "WAYLAND_DISPLAY": "wayland-1234",
    "DBUS_SESSION_BUS_ADDRESS": "unix:path=/nonexistent/caller-bus",
    "AT_SPI_BUS_ADDRESS": "unix:path=/nonexistent/caller-a11y-bus",
    "XDG_RUNTIME_DIR": "/nonexistent/caller-runtime",
    "XDG_CURRENT_DESKTOP": "GNOME",
    "SPEECHD_ADDRESS": "unix_socket:/nonexistent/speechd",
    "PULSE_SERVER": "unix:/nonexistent/pulse",
    "GTK_MODULES": "gail:atk-bridge",
}

failures = []


def check(condition, text):
    if not condition:
        failures.append(text)
        print("FAIL: " + text)


def run_in_session(options, script, env, **kw):
    return subprocess.Popen(LAUNCHER + options + ["--", sys.executable, "-c", script], env=env,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, **kw)


def case_environment(caller_home):
    """Nothing of the caller's session reaches the command; it gets a home,
    runtime folder and temporary folder of its own, gone at its end."""
    env = dict(os.environ, HOME=caller_home, **CALLER)
    script = ("import json, os, subprocess; "
              "print(json.dumps({k: os.environ.get(k) for k in "
              "('HOME', 'XDG_CONFIG_HOME', 'XDG_DATA_HOME', 'XDG_CACHE_HOME', 'XDG_STATE_HOME', "
              "'XDG_RUNTIME_DIR', 'TMPDIR', 'DBUS_SESSION_BUS_ADDRESS') + %r}))" % (tuple(sorted(CALLER)),))
    for options in (["--no-namespace", "--dbus"], ["--dbus"], ["--no-namespace"]):
        proc = run_in_session(options, script, env)
        out, err = proc.communicate(timeout=60)
        check(proc.returncode == 0, "%s: exit %s: %s" % (options, proc.returncode, err))
        if proc.returncode != 0:
            continue
        seen = json.loads(out.strip().splitlines()[-1])
        for name, value in CALLER.items():
            if name == "XDG_RUNTIME_DIR" or (name == "DBUS_SESSION_BUS_ADDRESS" and "--dbus" in options):
                continue
            check(seen.get(name) is None, "%s: the command sees the caller's %s=%s" % (options, name, seen.get(name)))
        bus = seen.get("DBUS_SESSION_BUS_ADDRESS")
        if "--dbus" in options:
            check(bus and bus != CALLER["DBUS_SESSION_BUS_ADDRESS"], "%s: no bus of its own: %s" % (options, bus))
        folders = [seen[k] for k in ("HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
                                     "XDG_STATE_HOME", "XDG_RUNTIME_DIR", "TMPDIR")]
        for folder in folders:
            check(folder and not folder.startswith(caller_home) and folder != CALLER["XDG_RUNTIME_DIR"],
                  "%s: a folder of the caller's: %s" % (options, folder))
            check(folder and not os.path.exists(folder), "%s: %s outlives the session" % (options, folder))
    check(os.listdir(caller_home) == [], "the caller's home was written: %s" % os.listdir(caller_home))


def case_interrupted(caller_home):
    """SIGINT, as Ctrl-C gives it: the command and what it started end, its
    temporary files go, and the launcher says so and ends with 130."""
    env = dict(os.environ, HOME=caller_home)
    marks = tempfile.mkdtemp(prefix="gestavo-session-test-")
    try:
        # The command leaves a file in its TMPDIR, starts a child that
        # ignores SIGTERM, names both, and waits.
        script = ("import os, subprocess, sys, time; "
                  "f = open(os.path.join(os.environ['TMPDIR'], 'left'), 'w'); f.write('x'); f.close(); "
                  "c = subprocess.Popen(['sh', '-c', 'trap \"\" TERM; sleep 600']); "
                  "open(%r, 'w').write('%%s\\n%%d\\n' %% (os.environ['TMPDIR'], c.pid)); time.sleep(600)"
                  % os.path.join(marks, "started"))
        for options in (["--no-namespace", "--dbus"], ["--dbus"]):
            started = os.path.join(marks, "started")
            if os.path.exists(started):
                os.remove(started)
            proc = run_in_session(options, script, env, start_new_session=True)
            deadline = time.monotonic() + 30
            while not os.path.exists(started) and time.monotonic() < deadline and proc.poll() is None:
                time.sleep(0.05)
            time.sleep(0.2)
            with open(started) as f:
                temporary, child = f.read().split()
            # Ctrl-C reaches the whole foreground group: the launcher here.
            os.killpg(proc.pid, signal.SIGINT)
            try:
                out, err = proc.communicate(timeout=30)
            except subprocess.TimeoutExpired:
                proc.kill()
                out, err = proc.communicate()
                check(False, "%s: the session did not end within 30 s of SIGINT" % options)
            check(proc.returncode == 130, "%s: exit %s after SIGINT, not 130" % (options, proc.returncode))
            check("interrupted by SIGINT" in err, "%s: no word of the interruption: %r" % (options, err))
            check(not os.path.exists(temporary), "%s: its TMPDIR %s is left" % (options, temporary))
            # Inside a process namespace the child's number is the
            # namespace's; the launcher itself fails on any process of the
            # session still running.
            check("still running" not in out, "%s: %s" % (options, out))
            if "--no-namespace" in options:
                alive = os.path.exists("/proc/%s" % child)
                check(not alive, "%s: its child %s still runs" % (options, child))
                if alive:
                    os.kill(int(child), signal.SIGKILL)
    finally:
        subprocess.run(["rm", "-rf", marks])


def main(argv):
    cases = {"environment": case_environment, "interrupted": case_interrupted}
    if len(argv) != 2 or argv[1] not in cases:
        print(__doc__, file=sys.stderr)
        return 2
    caller_home = tempfile.mkdtemp(prefix="gestavo-caller-home-")
    try:
        cases[argv[1]](caller_home)
    finally:
        subprocess.run(["rm", "-rf", caller_home])
    if failures:
        return 1
    print("ok: " + argv[1])
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
