#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Runs a test command in a desktop session of its own, and makes sure
that nothing it starts outlives it.

    private_session.py [--display WxH] [--dbus] [--orca] [--no-namespace] -- COMMAND [ARG ...]

- --display WxH: a private Xvfb of that size, started here, outside the
  process namespace (below): an X server inside one would not see the
  processes named in other servers' lock files in /tmp and take their
  display numbers. DISPLAY names it, and GESTAVO_SESSION_DISPLAY tells
  the harnesses that it is theirs.
- --dbus: the command runs under dbus-run-session, on a session bus of
  its own.
- --no-namespace, or GESTAVO_SESSION_NO_NAMESPACE=1 in the environment:
  no process namespace (below), as on a machine that refuses one. For a
  command that starts X servers itself: inside a namespace they would not
  see the owners of other servers' lock files either.
- --orca: the command runs Orca, which allows one instance per user on
  the whole machine and finds the others with pgrep. Inside a process
  namespace of its own it sees neither the user's own Orca nor another
  test's. Without a namespace the test is skipped (exit code 77) while
  another Orca of this user runs, as it would have to end it.

The command runs in a PID namespace of its own when the machine gives one
(`unshare --pid --mount-proc`, in a user namespace for a normal user): when
the command ends, everything still running in it is ended, and the kernel
ends what is left when the namespace's first process goes, also when this
launcher is killed. Without a namespace the launcher adopts the orphans
of its descendants (a child subreaper) and ends what is left of them.

Every process started here carries GESTAVO_TEST_PROCESS=<token> in its
environment. At the end the launcher looks for processes that still carry
the token: any such process is one the session did not end; it is named
on standard error, killed, and the exit code is 1.

The environment leading to the user's own desktop is dropped: the session
bus, the accessibility bus, the speech server, the sound server, the X and
Wayland displays, the desktop's name and its toolkit modules. The session
gets a folder of its own, removed at its end, that holds its home (HOME and
the XDG base directories: the settings service of its bus, Orca and the
font cache write there, never into the user's), its XDG_RUNTIME_DIR (the
accessibility bus launcher and speech-dispatcher put their sockets there)
and its TMPDIR, so that what the command leaves in its temporary folders
goes with the session, also when the run is interrupted.

An interrupted session (SIGINT, SIGTERM or SIGHUP to the launcher) ends
everything it started, removes its folder, says so on standard error and
ends with 128 + the signal's number.
"""

import ctypes
import os
import re
import secrets
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

SKIP = 77
TOKEN_VARIABLE = "GESTAVO_TEST_PROCESS"
PR_SET_PDEATHSIG = 1
PR_SET_CHILD_SUBREAPER = 36

# What leads a process to the user's own session and its services.
DROPPED = ("DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS", "SPEECHD_ADDRESS", "SPEECHD_HOST",
           "SPEECHD_PORT", "SPEECHD_SOCKET", "SPEECHD_CMD", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "DISPLAY",
           "XAUTHORITY", "SESSION_MANAGER", "GNOME_KEYRING_CONTROL", "SSH_AUTH_SOCK", "GPG_AGENT_INFO",
           "PULSE_SERVER", "PULSE_COOKIE", "PIPEWIRE_REMOTE", "XDG_SESSION_ID", "XDG_SESSION_TYPE",
           "XDG_SESSION_CLASS", "XDG_SESSION_DESKTOP", "XDG_CURRENT_DESKTOP", "XDG_SEAT", "XDG_VTNR",
           "DESKTOP_SESSION", "GNOME_DESKTOP_SESSION_ID", "KDE_FULL_SESSION", "KDE_SESSION_VERSION",
           "GTK_MODULES", "GTK3_MODULES", "XMODIFIERS", "GTK_IM_MODULE", "QT_IM_MODULE")

# The session's own home: HOME and where the XDG base directories put
# settings, data, caches and state.
HOME_FOLDERS = (("XDG_CONFIG_HOME", ".config"), ("XDG_DATA_HOME", ".local/share"),
                ("XDG_CACHE_HOME", ".cache"), ("XDG_STATE_HOME", ".local/state"))

_libc = ctypes.CDLL(None, use_errno=True)


def prctl(option, value):
    return _libc.prctl(option, ctypes.c_ulong(value), 0, 0, 0)


class Interrupted(Exception):
    """A signal to end the session arrived before its command started."""


def say(text, stream=None):
    """A line to the test's output, which may be gone with an interrupted
    test runner: the session still ends and cleans up."""
    try:
        print(text, file=stream or sys.stdout, flush=True)
    except OSError:
        pass


def note(text):
    say("private session: " + text, sys.stderr)


# ------------------------------------------------------------ processes

def process_ids():
    return [int(name) for name in os.listdir("/proc") if name.isdigit()]


def stat_fields(pid):
    """The fields of /proc/PID/stat after the command (state, parent,
    process group, ...), or None when the process is gone."""
    try:
        with open("/proc/%d/stat" % pid, "rb") as f:
            stat = f.read()
    except OSError:
        return None
    # "pid (command) state ppid ...": the command may hold spaces, and any
    # bytes of its file's name.
    return stat[stat.rindex(b")") + 2:].decode("ascii").split()


def parent_of(pid):
    fields = stat_fields(pid)
    return int(fields[1]) if fields else None


def zombie(pid):
    fields = stat_fields(pid)
    return fields is None or fields[0] == "Z"


def command_line(pid):
    try:
        with open("/proc/%d/cmdline" % pid, "rb") as f:
            return f.read().replace(b"\0", b" ").decode(errors="replace").strip() or "?"
    except OSError:
        return "?"


def carries(pid, token):
    """Whether process `pid` was started with our token in its
    environment (readable for our own processes only)."""
    try:
        with open("/proc/%d/environ" % pid, "rb") as f:
            environment = f.read().split(b"\0")
    except OSError:
        return False
    return ("%s=%s" % (TOKEN_VARIABLE, token)).encode() in environment


def descendants(root):
    children = {}
    for pid in process_ids():
        children.setdefault(parent_of(pid), []).append(pid)
    found, todo = [], [root]
    while todo:
        for child in children.get(todo.pop(), []):
            found.append(child)
            todo.append(child)
    return found


def reap():
    """Collects every ended child without waiting."""
    while True:
        try:
            pid, _ = os.waitpid(-1, os.WNOHANG)
        except ChildProcessError:
            return
        if pid == 0:
            return


def kill_quietly(pid, signum):
    try:
        os.kill(pid, signum)
    except (ProcessLookupError, PermissionError):
        pass


# ------------------------------------------------------------ namespace

def namespace_prefix(wanted=True):
    """The unshare command for a PID namespace with its own /proc, and
    None with the reason when the machine refuses one."""
    if not wanted:
        return None, "--no-namespace"
    if os.environ.get("GESTAVO_SESSION_NO_NAMESPACE"):
        return None, "GESTAVO_SESSION_NO_NAMESPACE is set"
    if not shutil.which("unshare"):
        return None, "unshare (util-linux) is not installed"
    prefix = ["unshare", "--pid", "--fork", "--mount-proc", "--kill-child"]
    if os.geteuid() != 0:
        # A normal user may make a PID namespace inside a user namespace
        # of their own, in which they keep their own user id.
        prefix[1:1] = ["--user", "--map-current-user"]
    probe = subprocess.run(prefix + ["true"], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                           stderr=subprocess.PIPE, text=True)
    if probe.returncode != 0:
        return None, "%s: %s" % (" ".join(prefix), probe.stderr.strip() or "exit %d" % probe.returncode)
    return prefix, None


def other_orcas():
    found = subprocess.run(["pgrep", "-u", str(os.getuid()), "-x", "orca"], capture_output=True, text=True)
    return [int(pid) for pid in found.stdout.split()]


# ------------------------------------------------------------ the X server

def own_session_tied_to_us():
    """For a child: a session of its own, and SIGKILL when its parent
    ends, however that ends (a test runner's SIGKILL at its time-out)."""
    os.setsid()
    prctl(PR_SET_PDEATHSIG, signal.SIGKILL)


def start_xvfb(size, env, log_path):
    """An Xvfb on a display number it finds free; (process, ":N")."""
    for _ in range(5):
        read_fd, write_fd = os.pipe()
        with open(log_path, "ab") as log:
            proc = subprocess.Popen(["Xvfb", "-displayfd", str(write_fd), "-screen", "0", size + "x24",
                                     "-nolisten", "tcp", "-noreset"],
                                    stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT, env=env,
                                    pass_fds=(write_fd,), preexec_fn=own_session_tied_to_us)
        os.close(write_fd)
        number, deadline = b"", time.monotonic() + 15
        while not number.endswith(b"\n"):
            # A server that neither names its display nor ends is given up
            # at the deadline.
            remaining = deadline - time.monotonic()
            if remaining <= 0 or not select.select([read_fd], [], [], remaining)[0]:
                break
            chunk = os.read(read_fd, 16)
            if not chunk:
                break
            number += chunk
        os.close(read_fd)
        if number.endswith(b"\n"):
            display = ":" + number.decode().strip()
            # Another server in another file-system namespace may hold the
            # number's socket: the display is ours when it answers while
            # our server runs.
            probe_env = dict(env, DISPLAY=display)
            for _ in range(50):
                if proc.poll() is not None:
                    break
                if subprocess.run(["xdpyinfo"], env=probe_env, stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL).returncode == 0:
                    return proc, display
                time.sleep(0.1)
        stop(proc)
    with open(log_path, errors="replace") as log:
        raise RuntimeError("Xvfb did not start: " + log.read())


def stop(proc, grace=5):
    """Ends a child started in a process group of its own, with all of that
    group: SIGTERM, and SIGKILL after `grace` seconds."""
    if proc.poll() is not None:
        return
    try:
        os.killpg(proc.pid, signal.SIGTERM)
    except ProcessLookupError:
        pass
    try:
        proc.wait(grace)
    except subprocess.TimeoutExpired:
        try:
            os.killpg(proc.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        proc.wait()


# ------------------------------------------------------------ the bus

SESSION_BUS_CONFIG = "/usr/share/dbus-1/session.conf"


def session_bus_command(work, runtime):
    """dbus-run-session with the standard session bus, whose socket lies in
    the session's runtime folder instead of /tmp: a bus that is killed
    cannot remove its socket, and the folder goes with the session."""
    try:
        with open(SESSION_BUS_CONFIG) as f:
            config = f.read()
    except OSError:
        return ["dbus-run-session", "--"]
    config = re.sub(r"<listen>[^<]*</listen>", "<listen>unix:dir=%s</listen>" % runtime, config)
    # Relative folders are read from the configuration file's own.
    config = config.replace("<includedir>session.d</includedir>",
                            "<includedir>%s/session.d</includedir>" % os.path.dirname(SESSION_BUS_CONFIG))
    path = os.path.join(work, "session-bus.conf")
    with open(path, "w") as f:
        f.write(config)
    return ["dbus-run-session", "--config-file=" + path, "--"]


# ------------------------------------------------------------ init

def run_init(command):
    """The first process of the session: runs the command, adopts the
    orphans, and ends everything else once the command has ended. In a
    PID namespace it is process 1, and kill(-1) reaches exactly the
    namespace's other processes."""
    in_namespace = os.getpid() == 1
    if not in_namespace:
        prctl(PR_SET_CHILD_SUBREAPER, 1)
    me = os.getpid()

    def others():
        if in_namespace:
            return [pid for pid in process_ids() if pid != me]
        return descendants(me)

    def signal_others(signum):
        if in_namespace:
            kill_quietly(-1, signum)
        else:
            for pid in others():
                kill_quietly(pid, signum)

    main = subprocess.Popen(command)
    stopping = []

    def on_signal(signum, frame):
        # A test runner's time-out or an interrupt: the whole session ends.
        stopping.append(signum)
        signal_others(signal.SIGTERM)

    for signum in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(signum, on_signal)

    status = None
    while status is None:
        try:
            pid, raw = os.wait()
        except ChildProcessError:
            break
        except InterruptedError:
            continue
        if pid == main.pid:
            status = os.waitstatus_to_exitcode(raw)
    # What the command left running: named, so that a test that does not
    # end what it starts shows, then ended.
    # The session bus ends on its own once dbus-run-session is gone.
    deadline = time.monotonic() + 1
    while True:
        reap()
        left = [pid for pid in others() if not zombie(pid)]
        if not left or time.monotonic() >= deadline:
            break
        time.sleep(0.05)
    if left:
        note("ending what the command left running: " + "; ".join(
            "%d %s" % (pid, command_line(pid)[:120]) for pid in left))
        signal_others(signal.SIGTERM)
        deadline = time.monotonic() + 3
        while others() and time.monotonic() < deadline:
            reap()
            time.sleep(0.05)
        signal_others(signal.SIGKILL)
        deadline = time.monotonic() + 3
        while others() and time.monotonic() < deadline:
            reap()
            time.sleep(0.05)
        reap()
    if status is None:
        status = 1
    if status < 0:  # ended by a signal
        status = 128 - status
    return status


# ------------------------------------------------------------ the launcher

def main(argv):
    args = argv[1:]
    display_size, dbus, orca, init, namespace = None, False, False, False, True
    while args and args[0] != "--":
        option = args.pop(0)
        if option == "--display" and args:
            display_size = args.pop(0)
        elif option == "--dbus":
            dbus = True
        elif option == "--orca":
            orca = True
        elif option == "--init":
            init = True
        elif option == "--no-namespace":
            namespace = False
        else:
            print(__doc__, file=sys.stderr)
            return 2
    command = args[1:]
    if not command:
        print(__doc__, file=sys.stderr)
        return 2
    if init:
        return run_init(command)

    prefix, refused = namespace_prefix(namespace)
    if prefix is None:
        if orca and other_orcas():
            print("SKIP: another Orca of this user runs (pid %s), and no process namespace can hide it "
                  "from the test's Orca (%s)" % (" ".join(map(str, other_orcas())), refused), flush=True)
            return SKIP
        if namespace:
            note("no process namespace (%s): the session's processes are ended one by one" % refused)

    token = secrets.token_hex(8)
    work = tempfile.mkdtemp(prefix="gestavo-session-")
    runtime = os.path.join(work, "runtime")
    os.mkdir(runtime, 0o700)
    home = os.path.join(work, "home")
    temporary = os.path.join(work, "tmp")
    env = {k: v for k, v in os.environ.items() if k not in DROPPED}
    env.update({TOKEN_VARIABLE: token, "XDG_RUNTIME_DIR": runtime, "HOME": home, "TMPDIR": temporary})
    for variable, folder in HOME_FOLDERS:
        env[variable] = os.path.join(home, folder)
        os.makedirs(env[variable], 0o700)
    os.mkdir(temporary, 0o700)

    xvfb = None
    inner = None
    status = 1
    stopping = []
    setting_up = [True]

    def on_signal(signum, frame):
        stopping.append(signum)
        if inner is None and setting_up[0]:
            # Still setting up (the X server): nothing runs yet to end.
            raise Interrupted()
        if inner is not None and inner.poll() is None:
            # unshare waits for its child without handling signals; the
            # session's first process ends the session.
            try:
                os.killpg(inner.pid, signal.SIGTERM)
            except ProcessLookupError:
                pass

    for signum in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(signum, on_signal)

    try:
        if display_size:
            xvfb, display = start_xvfb(display_size, env, os.path.join(work, "xvfb.log"))
            env.update({"DISPLAY": display, "GESTAVO_SESSION_DISPLAY": display})
        inner_command = (session_bus_command(work, runtime) if dbus else []) + command
        launcher = [sys.executable, os.path.abspath(__file__), "--init", "--"] + inner_command
        # unshare, killed with this launcher, kills the namespace's first
        # process (--kill-child), and with it the namespace.
        inner = subprocess.Popen((prefix or []) + launcher, env=env, preexec_fn=own_session_tied_to_us)
        while True:
            try:
                status = inner.wait()
                break
            except InterruptedError:
                continue
        if status < 0:
            status = 128 - status
    except Interrupted:
        pass
    finally:
        setting_up[0] = False
        if inner is not None and inner.poll() is None:
            stop(inner)
        if xvfb is not None:
            stop(xvfb)
        # Whatever still carries the token escaped the session's end.
        deadline = time.monotonic() + 2
        left = [pid for pid in process_ids() if carries(pid, token)]
        while left and time.monotonic() < deadline:
            time.sleep(0.1)
            left = [pid for pid in process_ids() if carries(pid, token)]
        if left:
            for pid in left:
                say("FAIL: still running after the session ended: %d %s" % (pid, command_line(pid)))
                kill_quietly(pid, signal.SIGKILL)
            status = 1
        shutil.rmtree(work, ignore_errors=True)
        if stopping:
            name = signal.Signals(stopping[0]).name
            note("interrupted by %s: the session's processes were ended and its files removed" % name)
            status = 128 + stopping[0]
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv))
