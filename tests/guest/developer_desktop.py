#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Runs a command the way a developer runs it from a terminal of their
desktop, and reports everything of that desktop the command used or
changed.

    developer_desktop.py [--keep] [--report FILE] -- COMMAND [ARG ...]

The desktop is a stand-in, made here inside a private session
(tests/support/private_session.py --display --orca: a process namespace
of its own where the machine gives one, and an X server), so that it is
nobody's real desktop and everything of it ends with the session:

- a developer's HOME, a folder with a shell's files, a document, and a
  settings database (~/.config/dconf/user) holding a few keys written
  through the desktop's settings service;
- XDG_RUNTIME_DIR, LANGUAGE=en_US:en, LANG=en_US.UTF-8 where that locale
  exists (C.UTF-8 otherwise), umask 077, and the variables a GNOME session
  on X11 sets (XDG_CURRENT_DESKTOP, GTK_MODULES, QT_ACCESSIBILITY, ...);
- the desktop's session bus, with the accessibility bus started on it and
  IsEnabled and ScreenReaderEnabled set, as they are while a screen reader
  runs;
- the developer's own Orca, speaking through a speech server of the
  desktop's that plays to no one (the dummy module,
  tests/accessibility/orca_speech.py), with its speech recorded.

COMMAND runs with exactly that desktop's environment. Meanwhile the
desktop's accessibility registry and the root window of its display are
watched. Afterwards the report names, and the exit code is 1 for, each of:

- what the developer's Orca said while the command ran;
- each connection that one of the command's processes made to the
  desktop's session bus or accessibility bus (or one whose process ended
  before it could be asked);
- each application that appeared on the desktop's accessibility registry;
- each top-level window that a client created on the desktop's display,
  and each key pressed there;
- each file, folder or setting of the developer's HOME that was added,
  removed or changed (path, mode and content; the settings as
  `dconf dump /` gives them, where dconf-cli is installed);
- each entry added to or removed from the desktop's XDG_RUNTIME_DIR;
- the command's own exit status, when it is not 0.

--report FILE writes the report to FILE as well. --keep keeps the
desktop's folder (its HOME, runtime folder and the logs of its servers)
and names it.

The desktop's accessibility bus launcher keeps its settings in memory:
it writes IsEnabled and ScreenReaderEnabled as GNOME's settings
(toolkit-accessibility, screen-reader-enabled) when they are set, and the
developer's database holds only what the developer set, so that a test
that switches the screen reader on in it shows.

A test run's token (GESTAVO_TEST_RUN) is passed on to the command alone,
as a developer's terminal passes on what they exported: the desktop's own
processes do not carry it, as the developer's do not. The private
session's token (GESTAVO_TEST_PROCESS) and GESTAVO_SESSION_NO_NAMESPACE are
passed on to all.
"""

import ctypes
import hashlib
import os
import re
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
TESTS = os.path.dirname(HERE)
LAUNCHER = os.path.join(TESTS, "support", "private_session.py")
sys.path.insert(0, os.path.join(TESTS, "support"))
import private_session  # noqa: E402
INSIDE = "GESTAVO_DEVELOPER_DESKTOP_INSIDE"
DISPLAY_SIZE = "1280x1024"
POLL_SECONDS = 0.2

# What a developer's terminal passes on from the caller besides the
# desktop's own variables.
PASSED_ON = ("PATH", "USER", "LOGNAME", "SHELL", "TERM", "COLORTERM",
             "GESTAVO_TEST_PROCESS", "GESTAVO_SESSION_NO_NAMESPACE")
# A test run's token (tests/support/leftovers.py) goes to the command
# alone: the desktop's own processes are the developer's, which a check for
# the run's leftovers must not take for its own. It passes the private
# session under this name.
RUN_TOKEN, RUN_TOKEN_CARRIED = "GESTAVO_TEST_RUN", "GESTAVO_DEVELOPER_DESKTOP_RUN"

# Keys a developer set in their desktop's settings, through its settings
# service; unrelated to what the suite touches.
DEVELOPER_SETTINGS = (
    ("org.gnome.desktop.interface", "clock-format", "12h"),
    ("org.gnome.desktop.interface", "cursor-size", "32"),
    ("org.gnome.desktop.wm.preferences", "button-layout", "close:appmenu"),
)


class SetupError(RuntimeError):
    pass


def note(text):
    print("developer desktop: " + text, file=sys.stderr, flush=True)


# ------------------------------------------------------------ the report

class Report:
    def __init__(self):
        self.sections = []  # (title, failed, lines)

    def add(self, title, findings, ok_text):
        """A check: failed when it has findings."""
        self.sections.append((title, bool(findings), list(findings) or [ok_text]))

    def failed(self):
        return [title for title, failed, _ in self.sections if failed]

    def text(self):
        out = []
        for title, failed, lines in self.sections:
            out.append("%s %s" % ("FAIL" if failed else "ok  ", title))
            shown = lines[:60]
            out.extend("     " + line for line in shown)
            if len(lines) > len(shown):
                out.append("     ... %d more" % (len(lines) - len(shown)))
        failed = self.failed()
        out.append("developer desktop: %s" % ("FAIL: " + ", ".join(failed) if failed else
                                              "the command left the developer's desktop alone"))
        return "\n".join(out) + "\n"


# ------------------------------------------------------------ HOME

def tree_state(root):
    """{relative path: (kind and mode, content's hash or link's target)}
    of everything under `root`."""
    state = {}
    for folder, dirs, files in os.walk(root):
        dirs.sort()
        for name in dirs + sorted(files):
            path = os.path.join(folder, name)
            rel = os.path.relpath(path, root)
            try:
                info = os.lstat(path)
            except OSError:
                continue
            what = ""
            if stat.S_ISLNK(info.st_mode):
                what = "-> " + os.readlink(path)
            elif stat.S_ISREG(info.st_mode):
                digest = hashlib.sha256()
                try:
                    with open(path, "rb") as f:
                        for chunk in iter(lambda: f.read(1 << 20), b""):
                            digest.update(chunk)
                    what = "sha256 " + digest.hexdigest()[:16] + " %d bytes" % info.st_size
                except OSError as e:
                    what = "unreadable: %s" % e.strerror
            state[rel] = ("%s %04o" % (kind(info.st_mode), stat.S_IMODE(info.st_mode)), what)
    return state


def kind(mode):
    for test, name in ((stat.S_ISDIR, "folder"), (stat.S_ISREG, "file"), (stat.S_ISLNK, "link"),
                       (stat.S_ISSOCK, "socket"), (stat.S_ISFIFO, "fifo")):
        if test(mode):
            return name
    return "special"


def tree_changes(before, after, root_name):
    lines = []
    for rel in sorted(set(before) | set(after)):
        path = os.path.join(root_name, rel)
        if rel not in before:
            lines.append("added %s (%s)" % (path, " ".join(filter(None, after[rel]))))
        elif rel not in after:
            lines.append("removed %s" % path)
        elif before[rel] != after[rel]:
            lines.append("changed %s: %s -> %s" % (path, " ".join(filter(None, before[rel])),
                                                    " ".join(filter(None, after[rel]))))
    return lines


def settings_state(env):
    """The developer's settings as `dconf dump /` gives them: {path/key:
    value}; None without dconf-cli."""
    if not shutil.which("dconf"):
        return None
    dump = subprocess.run(["dconf", "dump", "/"], env=env, capture_output=True, text=True, timeout=30)
    state, section = {}, ""
    for line in dump.stdout.splitlines():
        if line.startswith("[") and line.endswith("]"):
            section = line[1:-1]
        elif "=" in line:
            key, value = line.split("=", 1)
            state["/%s/%s" % (section.strip("/"), key)] = value
    return state


def settings_changes(before, after):
    lines = []
    for key in sorted(set(before) | set(after)):
        if before.get(key) != after.get(key):
            lines.append("setting %s: %s -> %s" % (key, before.get(key, "(unset)"), after.get(key, "(unset)")))
    return lines


# ------------------------------------------------------------ the desktop

def pid_command(pid):
    try:
        with open("/proc/%d/cmdline" % pid, "rb") as f:
            return f.read().replace(b"\0", b" ").decode(errors="replace").strip()[:160]
    except OSError:
        return "?"


class Registry:
    """The desktop's accessibility registry, asked over D-Bus for its
    children (no cache, unlike libatspi's)."""

    def __init__(self, Gio, GLib, address):
        self.Gio, self.GLib = Gio, GLib
        flags = (Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT |
                 Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION)
        self.bus = Gio.DBusConnection.new_for_address_sync(address, flags, None, None)
        self.names = {}

    def _call(self, destination, path, interface, method, args, reply, timeout=1000):
        try:
            return self.bus.call_sync(destination, path, interface, method, args,
                                      self.GLib.VariantType(reply) if reply else None,
                                      self.Gio.DBusCallFlags.NONE, timeout, None).unpack()
        except self.GLib.Error:
            return None

    def children(self):
        """[(bus name, object path)] of the registered applications."""
        found = self._call("org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root",
                           "org.a11y.atspi.Accessible", "GetChildren", None, "(a(so))")
        return list(found[0]) if found else []

    def describe(self, child):
        """'name' (pid N command) of an application, asked once."""
        if child not in self.names:
            bus_name, path = child
            name = self._call(bus_name, path, "org.freedesktop.DBus.Properties", "Get",
                              self.GLib.Variant("(ss)", ("org.a11y.atspi.Accessible", "Name")), "(v)")
            pid = self._call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                             "GetConnectionUnixProcessID", self.GLib.Variant("(s)", (bus_name,)), "(u)")
            text = repr(name[0]) if name else "(no name)"
            if pid:
                text += " (pid %d: %s)" % (pid[0], pid_command(pid[0]))
            self.names[child] = text + " at " + bus_name
        return self.names[child]


def top_level_windows(env):
    """{window id: its name} of the root window's children."""
    listing = subprocess.run(["xwininfo", "-root", "-children"], env=env, capture_output=True, text=True,
                             timeout=10)
    windows = {}
    for line in listing.stdout.splitlines():
        match = re.match(r"\s+(0x[0-9a-f]+) (.*)$", line)
        if match:
            windows[match.group(1)] = match.group(2)
    return windows


class DisplayWatch:
    """The desktop's display, through Xlib: every window a client makes
    on the root (CreateNotify), and every key pressed where the root
    window has the focus (no window of the desktop's is open, so a key
    sent to the display arrives there)."""

    CREATE_NOTIFY, KEY_PRESS = 16, 2
    KEY_PRESS_MASK, SUBSTRUCTURE_NOTIFY_MASK = 1 << 0, 1 << 19

    def __init__(self, display):
        x = self.x = ctypes.CDLL("libX11.so.6")
        x.XOpenDisplay.restype = ctypes.c_void_p
        x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x.XDefaultRootWindow.restype = ctypes.c_ulong
        x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
        x.XPending.argtypes = [ctypes.c_void_p]
        x.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
        x.XFlush.argtypes = [ctypes.c_void_p]
        x.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.dpy = x.XOpenDisplay(display.encode())
        if not self.dpy:
            raise SetupError("cannot open the desktop's display " + display)
        root = x.XDefaultRootWindow(self.dpy)
        x.XSelectInput(self.dpy, root, self.KEY_PRESS_MASK | self.SUBSTRUCTURE_NOTIFY_MASK)
        x.XFlush(self.dpy)
        self.windows, self.keys = [], []

    def read(self):
        event = (ctypes.c_ulong * 24)()  # XEvent: 24 longs
        while self.x.XPending(self.dpy):
            self.x.XNextEvent(self.dpy, event)
            kind = ctypes.c_int.from_buffer(event).value
            if kind == self.CREATE_NOTIFY:
                # XCreateWindowEvent: type, serial, send_event, display,
                # parent, window, ...
                self.windows.append("0x%x" % event[5])
            elif kind == self.KEY_PRESS:
                # XKeyEvent: ... x, y, x_root, y_root (ints at 64..79),
                # state, keycode (unsigned ints at 80 and 84).
                self.keys.append(ctypes.c_uint.from_buffer(event, 84).value)

    def close(self):
        self.x.XCloseDisplay(self.dpy)


def descends_from(pid, ancestor):
    while pid and pid > 1:
        if pid == ancestor:
            return True
        try:
            with open("/proc/%d/stat" % pid, "rb") as f:
                pid = int(f.read().rsplit(b")", 1)[1].split()[1])
        except (OSError, ValueError, IndexError):
            return False
    return False


class BusWatch:
    """Every connection made to a bus of the desktop's (its session bus,
    its accessibility bus) while the command runs, by one of the
    command's processes or by one that ended before it could be asked."""

    def __init__(self, Gio, GLib, bus, what):
        self.Gio, self.GLib, self.bus, self.what = Gio, GLib, bus, what
        self.command = None
        self.found = []
        self.subscription = bus.signal_subscribe("org.freedesktop.DBus", "org.freedesktop.DBus",
                                                 "NameOwnerChanged", "/org/freedesktop/DBus", None,
                                                 Gio.DBusSignalFlags.NONE, self._changed)

    def _changed(self, bus, sender, path, interface, signal_name, parameters):
        name, old, new = parameters.unpack()
        if self.command is None or not name.startswith(":") or not new:
            return
        try:
            pid = bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                "GetConnectionUnixProcessID", self.GLib.Variant("(s)", (name,)),
                                self.GLib.VariantType("(u)"), self.Gio.DBusCallFlags.NONE, 1000,
                                None).unpack()[0]
        except self.GLib.Error:
            self.found.append("%s %s (gone before it could be asked)" % (self.what, name))
            return
        if descends_from(pid, self.command):
            self.found.append("%s %s: pid %d %s" % (self.what, name, pid, pid_command(pid)))

    def close(self):
        self.bus.signal_unsubscribe(self.subscription)


def locale_available(name):
    listing = subprocess.run(["locale", "-a"], capture_output=True, text=True).stdout.split()
    wanted = name.lower().replace("-", "")
    return any(entry.lower().replace("-", "") == wanted for entry in listing)


def developer_environment(home, runtime, display):
    """What a developer's terminal in a GNOME session on X11 holds."""
    env = {k: os.environ[k] for k in PASSED_ON if k in os.environ}
    env.setdefault("PATH", "/usr/local/bin:/usr/bin:/bin")
    env.setdefault("TERM", "xterm-256color")
    env.update({
        "HOME": home,
        "XDG_RUNTIME_DIR": runtime,
        "DISPLAY": display,
        "LANGUAGE": "en_US:en",
        "LANG": "en_US.UTF-8" if locale_available("en_US.UTF-8") else "C.UTF-8",
        "XDG_SESSION_TYPE": "x11",
        "XDG_CURRENT_DESKTOP": "GNOME",
        "XDG_SESSION_DESKTOP": "gnome",
        "DESKTOP_SESSION": "gnome",
        "GDMSESSION": "gnome",
        "XDG_MENU_PREFIX": "gnome-",
        "GTK_MODULES": "gail:atk-bridge",
        "QT_ACCESSIBILITY": "1",
        "PWD": os.getcwd(),
    })
    return env


class Desktop:
    """The stand-in desktop's servers, its developer's home and Orca."""

    def __init__(self, work, display):
        self.work = work
        self.logs = os.path.join(work, "logs")
        self.home = os.path.join(work, "home")
        self.runtime = os.path.join(work, "runtime")
        for folder in (self.logs, self.home, self.runtime):
            os.makedirs(folder, 0o700)
        self.env = developer_environment(self.home, self.runtime, display)
        self.procs = []
        self.orca_log = None

    def _start(self, args, log, env=None, **kw):
        with open(os.path.join(self.logs, log), "wb") as out:
            proc = subprocess.Popen(args, stdout=out, stderr=subprocess.STDOUT, env=env or self.env,
                                    stdin=subprocess.DEVNULL, start_new_session=True, **kw)
        self.procs.append(proc)
        return proc

    def log(self, name):
        try:
            with open(os.path.join(self.logs, name), errors="replace") as f:
                return f.read()[-4000:]
        except OSError:
            return "<no %s>" % name

    def start(self):
        self._make_home()
        self._start_session_bus()
        self._write_settings()
        self._start_accessibility_bus()
        self._start_orca()

    def _make_home(self):
        home = self.home
        for folder in (".config", ".local/share", ".cache", "Documents", "src"):
            os.makedirs(os.path.join(home, folder), 0o700, exist_ok=True)
        files = {
            ".profile": "if [ -n \"$BASH_VERSION\" ] && [ -f \"$HOME/.bashrc\" ]; then . \"$HOME/.bashrc\"; fi\n",
            ".bashrc": "HISTCONTROL=ignoreboth\nalias ll='ls -l'\n",
            ".gitconfig": "[user]\n\tname = A Developer\n\temail = developer@example.org\n",
            "Documents/due-dates.txt": "Ask about the cycle length in the next visit.\n",
        }
        for rel, text in files.items():
            with open(os.path.join(home, rel), "w") as f:
                f.write(text)

    def _start_session_bus(self):
        # As a desktop session's: at $XDG_RUNTIME_DIR/bus, with the
        # developer's environment for the services it starts.
        address = "unix:path=" + os.path.join(self.runtime, "bus")
        read_fd, write_fd = os.pipe()
        bus = self._start(["dbus-daemon", "--session", "--nofork", "--address=" + address,
                           "--print-address=%d" % write_fd], "session-bus.log", pass_fds=(write_fd,))
        os.close(write_fd)
        printed, deadline = b"", time.monotonic() + 15
        while not printed.endswith(b"\n") and time.monotonic() < deadline:
            chunk = os.read(read_fd, 256)
            if not chunk:
                break
            printed += chunk
        os.close(read_fd)
        if not printed.endswith(b"\n"):
            raise SetupError("the session bus did not start: " + self.log("session-bus.log"))
        self.env["DBUS_SESSION_BUS_ADDRESS"] = printed.decode().strip()
        self.procs.remove(bus)
        self.procs.insert(0, bus)  # ended last

    def _write_settings(self):
        for schema, key, value in DEVELOPER_SETTINGS:
            done = subprocess.run(["gsettings", "set", schema, key, value], env=self.env,
                                  capture_output=True, text=True, timeout=30)
            if done.returncode != 0:
                raise SetupError("gsettings set %s %s: %s" % (schema, key, done.stderr.strip()))
        # The settings service writes the database a moment later.
        database = os.path.join(self.home, ".config", "dconf", "user")
        deadline = time.monotonic() + 10
        while not os.path.exists(database):
            if time.monotonic() > deadline:
                raise SetupError("the settings service wrote no " + database)
            time.sleep(0.05)

    def _start_accessibility_bus(self):
        from gi.repository import Gio, GLib
        from atspi_harness import BUS_LAUNCHER, _name_has_owner, _set_a11y_status

        bus = Gio.DBusConnection.new_for_address_sync(
            self.env["DBUS_SESSION_BUS_ADDRESS"],
            Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION,
            None, None)
        self._start([BUS_LAUNCHER, "--launch-immediately"], "bus-launcher.log",
                    env=dict(self.env, GSETTINGS_BACKEND="memory"))
        deadline = time.monotonic() + 15
        while not _name_has_owner(bus, "org.a11y.Bus"):
            if time.monotonic() > deadline:
                raise SetupError("no accessibility bus: " + self.log("bus-launcher.log"))
            time.sleep(0.05)
        _set_a11y_status(bus, "IsEnabled", True)
        _set_a11y_status(bus, "ScreenReaderEnabled", True)
        reply = bus.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", None,
                              GLib.VariantType("(s)"), Gio.DBusCallFlags.NONE, 5000, None)
        self.registry = Registry(Gio, GLib, reply.unpack()[0])
        self.session_bus = bus
        self.Gio = Gio

    def _start_orca(self):
        from orca_speech import PtyLog, start_speech_server

        # The speech server where a desktop's is, in XDG_RUNTIME_DIR.
        speech = SpeechHolder(self, os.path.join(self.runtime, "speech-dispatcher"))
        saved = dict(os.environ)
        os.environ.clear()
        os.environ.update(self.env)
        try:
            address = start_speech_server(speech, self.home)
        except Exception as e:
            raise SetupError(str(e))
        finally:
            os.environ.clear()
            os.environ.update(saved)
        prefs = os.path.join(self.home, ".local", "share", "orca")
        os.makedirs(prefs, 0o700, exist_ok=True)
        self.orca_log = PtyLog()
        orca = self._start(["orca", "-u", prefs, "--debug-file", self.orca_log.path], "orca.log",
                           env=dict(self.env, SPEECHD_ADDRESS=address, GTK_A11Y="none"))
        time.sleep(5)
        self.orca_log.release()
        if orca.poll() is not None:
            raise SetupError("Orca ended at its start: " + self.log("orca.log"))
        self.orca = orca

    def said(self):
        from orca_speech import speech_lines
        return speech_lines(bytes(self.orca_log.data).decode(errors="replace"))

    def stop(self):
        for proc in reversed(self.procs):
            private_session.stop(proc)


class SpeechHolder:
    """What start_speech_server needs of a session: a folder, and a way
    to start a server whose log and end are the desktop's."""

    def __init__(self, desktop, work):
        os.makedirs(work, 0o700)
        self.work = work
        self.desktop = desktop

    def _start(self, args, log, env=None, **kw):
        return self.desktop._start(args, log, env=env, **kw)

    def log(self, name):
        path = os.path.join(self.work, name)
        if os.path.exists(path):
            with open(path, errors="replace") as f:
                return f.read()[-4000:]
        return self.desktop.log(name)


# ------------------------------------------------------------ the run

def run_command(desktop, command):
    """Runs the command in the desktop's environment while watching the
    registry, the buses and the display. Returns its exit status and the
    findings: {check: [lines]}."""
    from gi.repository import GLib
    context = GLib.MainContext.default()
    registry = desktop.registry
    registry_before = set(registry.children())
    for child in registry_before:
        registry.describe(child)
    windows_before = top_level_windows(desktop.env)
    display = DisplayWatch(desktop.env["DISPLAY"])
    buses = [BusWatch(desktop.Gio, GLib, desktop.session_bus, "session bus"),
             BusWatch(desktop.Gio, GLib, registry.bus, "accessibility bus")]
    while context.pending():
        context.iteration(False)
    display.read()
    display.windows.clear()
    apps, names = {}, {}
    env = dict(desktop.env)
    if os.environ.get(RUN_TOKEN_CARRIED):
        env[RUN_TOKEN] = os.environ[RUN_TOKEN_CARRIED]
    proc = subprocess.Popen(command, env=env, process_group=0)
    for bus in buses:
        bus.command = proc.pid
    try:
        while True:
            status = proc.poll()
            while context.pending():
                context.iteration(False)
            display.read()
            for child in registry.children():
                if child not in registry_before and child not in apps:
                    apps[child] = registry.describe(child)
            for window, name in top_level_windows(desktop.env).items():
                # A window is often named after it was made.
                if window not in windows_before and not names.get(window, "").startswith('"'):
                    names[window] = name
            if status is not None:
                break
            time.sleep(POLL_SECONDS)
        # The last events of the command's processes.
        time.sleep(0.5)
        while context.pending():
            context.iteration(False)
        display.read()
    finally:
        private_session.stop(proc, 10)
        for bus in buses:
            bus.close()
        display.close()
    windows = []
    for window in dict.fromkeys(display.windows + list(names)):
        if window not in windows_before:
            windows.append("%s %s" % (window, names.get(window, "(gone before it was seen)")))
    findings = {
        "apps": list(apps.values()),
        "windows": windows,
        "keys": ["keycode %d" % code for code in display.keys],
        "buses": buses[0].found + buses[1].found,
    }
    return status, findings


def inside(keep, report_path, command):
    os.umask(0o077)
    display = os.environ.get("GESTAVO_SESSION_DISPLAY")
    if not display:
        raise SetupError("no display of the private session")
    sys.path.insert(0, os.path.join(TESTS, "accessibility"))
    work = tempfile.mkdtemp(prefix="gestavo-desktop-", dir="/tmp" if keep else None)
    desktop = Desktop(work, display)
    report = Report()
    try:
        desktop.start()
        # Orca has read what it found at its start: what it says from here
        # on is the command's doing.
        time.sleep(1)
        said_before = len(desktop.said())
        home_before = tree_state(desktop.home)
        settings_before = settings_state(desktop.env)
        runtime_before = set(os.listdir(desktop.runtime))
        note("running %s" % " ".join(command))
        status, found = run_command(desktop, command)
        # Orca speaks a moment after the events it reads.
        time.sleep(2)
        said = desktop.said()[said_before:]
        home_after = tree_state(desktop.home)
        settings_after = settings_state(desktop.env)
        runtime_after = set(os.listdir(desktop.runtime))

        report.add("the developer's Orca said nothing", ["said %r" % line for line in said],
                   "nothing said (%d utterances before the command)" % said_before)
        report.add("no connection to the developer's session or accessibility bus", found["buses"],
                   "none")
        report.add("no application on the developer's accessibility registry", found["apps"],
                   "none appeared")
        report.add("no window on the developer's display", found["windows"], "none created")
        report.add("no key pressed on the developer's display", found["keys"], "none")
        home_lines = tree_changes(home_before, home_after, "~")
        if settings_before is not None:
            home_lines += settings_changes(settings_before, settings_after)
            home_text = "unchanged (%d entries, %d settings)" % (len(home_after), len(settings_after))
        else:
            home_text = "unchanged (%d entries; dconf-cli is not installed: settings by file only)" % len(
                home_after)
        report.add("the developer's HOME unchanged", home_lines, home_text)
        report.add("the developer's XDG_RUNTIME_DIR unchanged",
                   ["added %s" % name for name in sorted(runtime_after - runtime_before)] +
                   ["removed %s" % name for name in sorted(runtime_before - runtime_after)],
                   "unchanged")
        report.add("the command's exit status is 0", ["exit status %d" % status] if status else [],
                   "exit status 0")
    except SetupError as e:
        report.add("the developer's desktop started", [str(e)], "")
    finally:
        desktop.stop()
        if keep:
            note("kept the desktop's folder: " + work)
        else:
            shutil.rmtree(work, ignore_errors=True)
    text = report.text()
    sys.stdout.write(text)
    sys.stdout.flush()
    if report_path:
        with open(report_path, "w") as f:
            f.write(text)
    return 1 if report.failed() else 0


def main(argv):
    args = argv[1:]
    keep, report_path = False, None
    while args and args[0] != "--":
        option = args.pop(0)
        if option == "--keep":
            keep = True
        elif option == "--report" and args:
            report_path = os.path.abspath(args.pop(0))
        else:
            print(__doc__, file=sys.stderr)
            return 2
    command = args[1:]
    if not command:
        print(__doc__, file=sys.stderr)
        return 2
    if os.environ.get(INSIDE):
        def on_signal(signum, frame):
            raise SystemExit(128 + signum)
        for signum in (signal.SIGTERM, signal.SIGHUP):
            signal.signal(signum, on_signal)
        del os.environ[INSIDE]
        return inside(keep, report_path, command)
    # The stand-in desktop lives in a private session: its Orca in a
    # process namespace where no other Orca is seen, and everything of it
    # ended with the session.
    own = [sys.executable, os.path.abspath(__file__)] + (["--keep"] if keep else []) + (
        ["--report", report_path] if report_path else []) + ["--"] + command
    os.environ[INSIDE] = "1"
    if RUN_TOKEN in os.environ:
        os.environ[RUN_TOKEN_CARRIED] = os.environ.pop(RUN_TOKEN)
    os.execv(sys.executable, [sys.executable, LAUNCHER, "--display", DISPLAY_SIZE, "--orca", "--"] + own)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
