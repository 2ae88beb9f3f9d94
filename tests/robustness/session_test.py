#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The private session (tests/support/private_session.py) as a developer
runs it by hand, outside CTest: from a terminal of a full desktop session.

    session_test.py CASE

CASE:
- desktop: the command sees none of the variables by which a desktop
  session leads to its services (displays, buses, screen reader's speech,
  sound, keyrings and agents, input methods, the desktop's name and
  toolkit modules), whichever way the session is run.
- quick_end: a command that has ended leaves the session at once: the
  launcher waits for nothing once nothing of it runs. Taken on the
  quickest of up to eight tries, from the command's last moment to the
  launcher's exit, against a bound well above what that takes on a busy
  machine and below the session's own waits for what was left running.
- escaped: a process that the session's first process no longer holds
  (that first process killed under it) still carries the session's token:
  the launcher names it, ends it and fails.
- setting_up: SIGINT while the session's X server starts (a stand-in
  Xvfb that never answers): the launcher ends at once with 130, says so,
  removes its folder and never runs the command.
- folders: the command gets a home (with the XDG base directories), a
  runtime folder and a temporary folder of its own, none of the caller's,
  all gone at its end, and a bus of its own with --dbus; the caller's home
  is not written.
- interrupted: SIGINT, as Ctrl-C gives it, while the command runs: the
  command and what it started end, its temporary files go, and the
  launcher says so and ends with 130.
"""

import json
import os
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
LAUNCHER = [sys.executable, os.path.join(HERE, "..", "support", "private_session.py")]
OPTIONS = (["--no-namespace", "--dbus"], ["--dbus"], ["--no-namespace"], [])

# A desktop session's variables as GNOME, KDE and a plain X11 or Wayland
# session export them, with values that name nothing on this machine.
DESKTOP = {
    "DISPLAY": ":4321",
    "XAUTHORITY": "/nonexistent/caller/.Xauthority",
    "WAYLAND_DISPLAY": "wayland-4321",
    "WAYLAND_SOCKET": "9",
    "DBUS_SESSION_BUS_ADDRESS": "unix:path=/nonexistent/caller/bus",
    "AT_SPI_BUS_ADDRESS": "unix:path=/nonexistent/caller/at-spi",
    "SESSION_MANAGER": "local/caller:@/tmp/.ICE-unix/4321,unix/caller:/tmp/.ICE-unix/4321",
    "SPEECHD_ADDRESS": "unix_socket:/nonexistent/caller/speechd.sock",
    "SPEECHD_HOST": "caller.invalid",
    "SPEECHD_PORT": "6560",
    "SPEECHD_SOCKET": "/nonexistent/caller/speechd.sock",
    "SPEECHD_CMD": "/nonexistent/caller/speech-dispatcher",
    "PULSE_SERVER": "unix:/nonexistent/caller/pulse/native",
    "PULSE_COOKIE": "/nonexistent/caller/.pulse-cookie",
    "PIPEWIRE_REMOTE": "/nonexistent/caller/pipewire-0",
    "GNOME_KEYRING_CONTROL": "/nonexistent/caller/keyring",
    "SSH_AUTH_SOCK": "/nonexistent/caller/ssh",
    "GPG_AGENT_INFO": "/nonexistent/caller/gnupg/S.gpg-agent:0:1",
    "XDG_SESSION_ID": "4321",
    "XDG_SESSION_TYPE": "x11",
    "XDG_SESSION_CLASS": "user",
    "XDG_SESSION_DESKTOP": "gnome",
    "XDG_CURRENT_DESKTOP": "GNOME",
    "XDG_SEAT": "seat0",
    "XDG_VTNR": "2",
    "DESKTOP_SESSION": "gnome",
    "GNOME_DESKTOP_SESSION_ID": "this-is-deprecated",
    "KDE_FULL_SESSION": "true",
    "KDE_SESSION_VERSION": "5",
    "GTK_MODULES": "gail:atk-bridge",
    "GTK3_MODULES": "xapp-gtk3-module",
    "XMODIFIERS": "@im=ibus",
    "GTK_IM_MODULE": "ibus",
    "QT_IM_MODULE": "ibus",
}

# The quickest end, command to launcher, must stay below this (seconds).
QUICK_END = 0.75
TRIES = 8

failures = []


def check(condition, text):
    if not condition:
        failures.append(text)
        print("FAIL: " + text, flush=True)


def variables_seen(options, env, names):
    """The values of `names` that a command run in a session with `options`
    sees (None for one it does not have), or None when the session fails."""
    script = "import json, os; print(json.dumps({k: os.environ.get(k) for k in %r}))" % (list(names),)
    proc = subprocess.run(LAUNCHER + options + ["--", sys.executable, "-c", script], env=env,
                          stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=60)
    check(proc.returncode == 0, "%s: exit %s: %s" % (options, proc.returncode, proc.stderr))
    if proc.returncode != 0:
        return None
    return json.loads(proc.stdout.strip().splitlines()[-1])


def case_desktop():
    env = dict(os.environ, **DESKTOP)
    for options in OPTIONS:
        seen = variables_seen(options, env, sorted(DESKTOP))
        if seen is None:
            continue
        for name, value in sorted(seen.items()):
            if name == "DBUS_SESSION_BUS_ADDRESS" and "--dbus" in options and value != DESKTOP[name]:
                continue  # the session's own bus
            check(value is None, "%s: the command sees the desktop's %s=%s" % (options, name, value))


def case_quick_end():
    # The command's last moment, on the clock that every process shares.
    script = "import time; print(time.clock_gettime(time.CLOCK_MONOTONIC), flush=True)"
    for options in OPTIONS:
        ends = []
        for _ in range(TRIES):
            proc = subprocess.run(LAUNCHER + options + ["--", sys.executable, "-c", script],
                                  stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=60)
            gone = time.clock_gettime(time.CLOCK_MONOTONIC)
            check(proc.returncode == 0, "%s: exit %s: %s" % (options, proc.returncode, proc.stderr))
            if proc.returncode != 0:
                break
            ends.append(gone - float(proc.stdout.strip().splitlines()[-1]))
            if ends[-1] < QUICK_END:
                break
        if ends:
            check(min(ends) < QUICK_END, "%s: the launcher ended %.2f s after its command at the quickest of %d "
                  "tries, not within %.2f s: it waits for what has ended" % (options, min(ends), len(ends), QUICK_END))


def gone_within(pid, seconds):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        try:
            with open("/proc/%d/stat" % pid) as f:
                if f.read().rsplit(")", 1)[1].split()[0] == "Z":
                    return True
        except OSError:
            return True
        time.sleep(0.05)
    return False


def case_escaped():
    with tempfile.TemporaryDirectory(prefix="gestavo-session-test-") as marks:
        started = os.path.join(marks, "started")
        # The command starts a child in a session of its own, names it,
        # and kills the session's first process, its parent.
        script = ("import os, signal, subprocess; "
                  "c = subprocess.Popen(['sleep', '600'], start_new_session=True); "
                  "open(%r, 'w').write(str(c.pid)); os.kill(os.getppid(), signal.SIGKILL)" % started)
        proc = subprocess.run(LAUNCHER + ["--no-namespace", "--", sys.executable, "-c", script],
                              stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=60)
        if not os.path.exists(started):
            check(False, "the command did not start its child: exit %s: %s" % (proc.returncode, proc.stderr))
            return
        with open(started) as f:
            child = int(f.read())
        ended = gone_within(child, 5)
        if not ended:
            os.kill(child, signal.SIGKILL)
        check(ended, "the escaped child %d still runs after the launcher ended" % child)
        check("still running after the session ended: %d" % child in proc.stdout,
              "the escaped child is not named: %r" % proc.stdout)
        check(proc.returncode != 0, "the launcher ended with 0 after a process escaped it")


def case_setting_up():
    with tempfile.TemporaryDirectory(prefix="gestavo-session-test-") as stand_in:
        # An Xvfb that starts and never gives its display's number.
        xvfb = os.path.join(stand_in, "Xvfb")
        with open(xvfb, "w") as f:
            f.write("#!/bin/sh\necho $$ >%s/pid\nexec sleep 600\n" % stand_in)
        os.chmod(xvfb, 0o755)
        ran = os.path.join(stand_in, "ran")
        env = dict(os.environ, PATH=stand_in + os.pathsep + os.environ.get("PATH", ""), TMPDIR=stand_in)
        proc = subprocess.Popen(LAUNCHER + ["--display", "640x480", "--", "touch", ran], env=env,
                                stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        deadline = time.monotonic() + 20
        while not os.path.exists(os.path.join(stand_in, "pid")) and time.monotonic() < deadline:
            time.sleep(0.05)
        time.sleep(0.2)
        proc.send_signal(signal.SIGINT)
        try:
            out, err = proc.communicate(timeout=10)
        except subprocess.TimeoutExpired:
            proc.kill()
            out, err = proc.communicate()
            check(False, "the launcher did not end within 10 s of SIGINT while its X server started")
        check(proc.returncode == 130, "exit %s after SIGINT while setting up, not 130" % proc.returncode)
        check("interrupted by SIGINT" in err, "no word of the interruption: %r" % err)
        check(not os.path.exists(ran), "the command ran after the interruption")
        left = [name for name in os.listdir(stand_in) if name.startswith("gestavo-session-")]
        check(not left, "the session's folder is left: %s" % left)
        try:
            with open(os.path.join(stand_in, "pid")) as f:
                server = int(f.read())
        except (OSError, ValueError):
            server = None
        if server is not None:
            ended = gone_within(server, 5)
            if not ended:
                os.kill(server, signal.SIGKILL)
            check(ended, "the starting X server %d outlives the launcher" % server)


FOLDERS = ("HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME", "XDG_RUNTIME_DIR",
           "TMPDIR")


def case_folders():
    with tempfile.TemporaryDirectory(prefix="gestavo-caller-home-") as caller_home:
        caller_runtime = os.path.join(caller_home, "runtime")
        env = dict(os.environ, HOME=caller_home, XDG_RUNTIME_DIR=caller_runtime,
                   DBUS_SESSION_BUS_ADDRESS=DESKTOP["DBUS_SESSION_BUS_ADDRESS"])
        for options in (["--no-namespace", "--dbus"], ["--dbus"], ["--no-namespace"]):
            seen = variables_seen(options, env, FOLDERS + ("DBUS_SESSION_BUS_ADDRESS",))
            if seen is None:
                continue
            if "--dbus" in options:
                bus = seen.get("DBUS_SESSION_BUS_ADDRESS")
                check(bus and bus != DESKTOP["DBUS_SESSION_BUS_ADDRESS"], "%s: no bus of its own: %s" % (options, bus))
            for name in FOLDERS:
                folder = seen.get(name)
                check(folder and not folder.startswith(caller_home),
                      "%s: %s is a folder of the caller's: %s" % (options, name, folder))
                check(folder and not os.path.exists(folder), "%s: %s %s outlives the session" % (options, name, folder))
        check(os.listdir(caller_home) == [], "the caller's home was written: %s" % os.listdir(caller_home))


def case_interrupted():
    with tempfile.TemporaryDirectory(prefix="gestavo-session-test-") as marks:
        started = os.path.join(marks, "started")
        # The command leaves a file in its TMPDIR, starts a child that
        # ignores SIGTERM, names both, and waits.
        script = ("import os, subprocess, sys, time; "
                  "f = open(os.path.join(os.environ['TMPDIR'], 'left'), 'w'); f.write('x'); f.close(); "
                  "c = subprocess.Popen(['sh', '-c', 'trap \"\" TERM; sleep 600']); "
                  "open(%r, 'w').write('%%s\\n%%d\\n' %% (os.environ['TMPDIR'], c.pid)); time.sleep(600)"
                  % started)
        for options in (["--no-namespace", "--dbus"], ["--dbus"]):
            if os.path.exists(started):
                os.remove(started)
            proc = subprocess.Popen(LAUNCHER + options + ["--", sys.executable, "-c", script],
                                    stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                    text=True, start_new_session=True)
            deadline = time.monotonic() + 30
            while not os.path.exists(started) and time.monotonic() < deadline and proc.poll() is None:
                time.sleep(0.05)
            time.sleep(0.2)
            if not os.path.exists(started):
                proc.kill()
                out, err = proc.communicate()
                check(False, "%s: the command did not start: %r" % (options, err))
                continue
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


def main(argv):
    cases = {"desktop": case_desktop, "quick_end": case_quick_end, "escaped": case_escaped,
             "setting_up": case_setting_up, "folders": case_folders, "interrupted": case_interrupted}
    if len(argv) != 2 or argv[1] not in cases:
        print(__doc__, file=sys.stderr)
        return 2
    cases[argv[1]]()
    if failures:
        return 1
    print("ok: " + argv[1])
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
