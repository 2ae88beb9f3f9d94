# SPDX-License-Identifier: GPL-3.0-or-later
"""Runs Gestavo on a private X server and a real AT-SPI bus, and reads it
the way a screen reader does: through libatspi, in another process.

The caller must already be inside a private D-Bus session
(`dbus-run-session -- /usr/bin/python3 ...`): the harness starts the
accessibility bus launcher on that session bus, which in turn starts the
accessibility bus and its registry, then the program with Qt's AT-SPI
bridge forced on.

    with Session(program) as s:   # one Session per process: libatspi
        frame = s.frame()                 # the program's top-level window
        print(format_tree(dump(frame)))
        s.events.clear()
        s.key("Up")
        s.settle()
        print(s.events.summary())
"""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

import warnings

import gi

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import private_session  # noqa: E402

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, Gio, GLib  # noqa: E402

# libatspi marks the per-interface getters (get_text_iface ...) deprecated;
# they are what Orca 43 calls, so they are what the harness reads.
warnings.simplefilter("ignore", DeprecationWarning)

BUS_LAUNCHER = "/usr/libexec/at-spi-bus-launcher"

# Events a screen reader listens to. "object:announcement" exists on
# newer toolkits; listening costs nothing where it is never sent.
EVENT_TYPES = (
    "object:property-change:accessible-name",
    "object:property-change:accessible-description",
    "object:property-change:accessible-value",
    "object:property-change:accessible-role",
    "object:text-changed",
    "object:text-caret-moved",
    "object:text-selection-changed",
    "object:value-changed",
    "object:state-changed",
    "object:selection-changed",
    "object:active-descendant-changed",
    "object:children-changed",
    "object:announcement",
    "focus:",
    "window:",
)


class HarnessError(RuntimeError):
    pass


def pump(seconds=0.0):
    """Runs the GLib main loop for about `seconds`, delivering events."""
    context = GLib.MainContext.default()
    end = time.monotonic() + seconds
    while True:
        while context.pending():
            context.iteration(False)
        if time.monotonic() >= end:
            return
        time.sleep(0.01)


# The running Session, whose open boxes a time-out names.
_current_session = None


def wait_until(predicate, timeout=10.0, what="condition"):
    end = time.monotonic() + timeout
    while True:
        pump()
        result = predicate()
        if result:
            return result
        if time.monotonic() >= end:
            boxes = _current_session.boxes() if _current_session is not None else []
            raise HarnessError("timed out waiting for " + what +
                               "".join("; a box is open: " + box for box in boxes))
        time.sleep(0.05)


# ---------------------------------------------------------------- reading

def _safe(call, default=None):
    try:
        return call()
    except GLib.Error:
        return default


def role_name(acc):
    return _safe(acc.get_role_name, "?")


def states(acc):
    """The set of state names, e.g. {"focused", "editable"}."""
    state_set = _safe(acc.get_state_set)
    if state_set is None:
        return set()
    return {Atspi.StateType(s).value_nick for s in state_set.get_states()}


def text_of(acc):
    """The whole text of the Text interface, or None without one."""
    text = _safe(acc.get_text_iface)
    if text is None:
        return None
    count = _safe(text.get_character_count, 0)
    return _safe(lambda: text.get_text(0, count), None)


def text_to_end(acc):
    """The text as an AT asks for it "up to the end" (end offset -1)."""
    text = _safe(acc.get_text_iface)
    if text is None:
        return None
    return _safe(lambda: text.get_text(0, -1), None)


def value_of(acc):
    """{"current", "minimum", "maximum", "increment", "text"} of the Value
    interface, or None without one."""
    value = _safe(acc.get_value_iface)
    if value is None:
        return None
    # The interface object is the accessible itself, whose get_text is the
    # Text interface's: call the Value interface's methods by their class.
    return {
        "current": _safe(lambda: Atspi.Value.get_current_value(value)),
        "minimum": _safe(lambda: Atspi.Value.get_minimum_value(value)),
        "maximum": _safe(lambda: Atspi.Value.get_maximum_value(value)),
        "increment": _safe(lambda: Atspi.Value.get_minimum_increment(value)),
        "text": _safe(lambda: Atspi.Value.get_text(value)),
    }


def relations(acc):
    """[(relation nick, [target names])], e.g. [("labelled-by", ["Year"])]."""
    out = []
    for rel in _safe(acc.get_relation_set, []) or []:
        kind = Atspi.RelationType(rel.get_relation_type()).value_nick
        targets = []
        for i in range(rel.get_n_targets()):
            target = rel.get_target(i)
            targets.append("%s(%s)" % (_safe(target.get_name, "?"), role_name(target)))
        out.append((kind, targets))
    return out


def interfaces(acc):
    return list(_safe(acc.get_interfaces, []) or [])


def describe(acc):
    """One node's readable properties as a dict."""
    node = {
        "role": role_name(acc),
        "name": _safe(acc.get_name, ""),
        "description": _safe(acc.get_description, ""),
        "states": sorted(states(acc)),
        "interfaces": interfaces(acc),
        "relations": relations(acc),
        "child_count": _safe(acc.get_child_count, 0),
    }
    if "Text" in node["interfaces"]:
        node["text"] = text_of(acc)
        node["text_to_end"] = text_to_end(acc)
    if "Value" in node["interfaces"]:
        node["value"] = value_of(acc)
    if "Table" in node["interfaces"]:
        node["table"] = (_safe(acc.get_n_rows), _safe(acc.get_n_columns))
    attrs = _safe(acc.get_attributes, None)
    if attrs:
        node["attributes"] = dict(attrs)
    return node


def children(acc):
    out = []
    for i in range(_safe(acc.get_child_count, 0)):
        child = _safe(lambda: acc.get_child_at_index(i))
        if child is not None:
            out.append(child)
    return out


def dump(acc, max_children=60, depth=0):
    """The tree under `acc` as nested dicts. Tables (the calendar's 49
    cells) are cut after `max_children` children."""
    node = describe(acc)
    node["depth"] = depth
    kids = children(acc)
    node["children"] = [dump(c, max_children, depth + 1) for c in kids[:max_children]]
    node["children_cut"] = max(0, len(kids) - max_children)
    return node


def format_node(node):
    parts = ["%s %r" % (node["role"], node["name"])]
    if node.get("description"):
        parts.append("desc=%r" % node["description"])
    if "value" in node:
        v = node["value"]
        parts.append("value=%s [%s..%s] text=%r" % (v["current"], v["minimum"], v["maximum"], v["text"]))
    if "text" in node:
        parts.append("text=%r" % node["text"])
    if "table" in node:
        parts.append("table=%sx%s" % node["table"])
    for kind, targets in node["relations"]:
        parts.append("%s->%s" % (kind, ",".join(targets)))
    interesting = [s for s in node["states"] if s in (
        "focused", "focusable", "editable", "read-only", "selected", "selectable",
        "active", "modal", "showing", "visible", "expandable", "checked", "enabled")]
    parts.append("{%s}" % " ".join(interesting))
    return " ".join(parts)


def format_tree(node, indent="  "):
    lines = [indent * node["depth"] + format_node(node)]
    for child in node["children"]:
        lines.append(format_tree(child, indent))
    if node["children_cut"]:
        lines.append(indent * (node["depth"] + 1) + "... %d more children" % node["children_cut"])
    return "\n".join(lines)


def walk(acc, max_children=60):
    """Every accessible under `acc`, itself first."""
    yield acc
    for child in children(acc)[:max_children]:
        yield from walk(child, max_children)


def find(root, predicate, max_children=60):
    return [a for a in walk(root, max_children) if predicate(a)]


def find_one(root, role=None, name=None, max_children=60):
    def matches(a):
        return (role is None or role_name(a) == role) and (name is None or _safe(a.get_name) == name)
    found = find(root, matches, max_children)
    if not found:
        raise HarnessError("no %s named %r" % (role or "object", name))
    return found[0]


# ---------------------------------------------------------------- events

class Event:
    def __init__(self, raw):
        self.type = raw.type
        self.detail1 = raw.detail1
        self.detail2 = raw.detail2
        src = raw.source
        self.source_role = role_name(src) if src else None
        self.source_name = _safe(src.get_name, "") if src else None
        data = raw.any_data
        if isinstance(data, Atspi.Accessible):
            data = "%s(%s)" % (_safe(data.get_name, "?"), role_name(data))
        self.data = data
        self.time = time.monotonic()

    def __repr__(self):
        return "%s [%s %r] %s %s %r" % (self.type, self.source_role, self.source_name,
                                        self.detail1, self.detail2, self.data)


class EventLog:
    """Every AT-SPI event of EVENT_TYPES from the program's process."""

    def __init__(self, pid_filter=None):
        self.events = []
        self._pid = pid_filter
        self._listener = Atspi.EventListener.new(self._on_event)
        for t in EVENT_TYPES:
            self._listener.register(t)

    def _on_event(self, raw):
        if self._pid is not None:
            src = raw.source
            if src is None or _safe(src.get_process_id) != self._pid:
                return
        self.events.append(Event(raw))

    def clear(self):
        self.events = []

    def of(self, prefix, source_role=None, source_name=None):
        return [e for e in self.events
                if e.type.startswith(prefix)
                and (source_role is None or e.source_role == source_role)
                and (source_name is None or e.source_name == source_name)]

    def summary(self):
        return "\n".join(repr(e) for e in self.events)

    def close(self):
        for t in EVENT_TYPES:
            self._listener.deregister(t)


# ---------------------------------------------------------------- session

def _session_bus():
    return Gio.bus_get_sync(Gio.BusType.SESSION, None)


def _name_has_owner(bus, name):
    reply = bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                          "NameHasOwner", GLib.Variant("(s)", (name,)), GLib.VariantType("(b)"),
                          Gio.DBusCallFlags.NONE, 2000, None)
    return reply.unpack()[0]


def _set_a11y_status(bus, prop, on):
    bus.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Set",
                  GLib.Variant("(ssv)", ("org.a11y.Status", prop, GLib.Variant("b", on))),
                  None, Gio.DBusCallFlags.NONE, 2000, None)


def _exit_on_sigterm(signum, frame):
    raise SystemExit(128 + signum)


class Session:
    """Xvfb, the AT-SPI bus launcher and the program, torn down in reverse.

    libatspi keeps its first connection to the accessibility bus for the
    life of the process, so a process holds one Session only."""

    def __init__(self, program, width=1024, height=768, env=None, screen_reader=True):
        self.program = program
        self.width, self.height = width, height
        self.extra_env = env or {}
        self.screen_reader = screen_reader
        self.procs = []
        self.work = None
        self.app = None
        self.pid = None
        self.events = None

    # -- processes
    def _start(self, args, log, env=None, **kw):
        with open(os.path.join(self.work, log), "wb") as out:
            proc = subprocess.Popen(args, stdout=out, stderr=subprocess.STDOUT, env=env,
                                    start_new_session=True, **kw)
        self.procs.append(proc)
        return proc

    def _start_xvfb(self):
        # The launcher of the test's private session started one already
        # (tests/support/private_session.py --display).
        if os.environ.get("GESTAVO_SESSION_DISPLAY"):
            os.environ["DISPLAY"] = os.environ["GESTAVO_SESSION_DISPLAY"]
            return
        # Run by hand: a server of its own, on a number it finds free, the
        # way the launcher starts one.
        proc, display = private_session.start_xvfb("%dx%d" % (self.width, self.height), dict(os.environ),
                                                   os.path.join(self.work, "xvfb.log"))
        self.procs.append(proc)
        os.environ["DISPLAY"] = display

    def _start_bus(self):
        if not os.environ.get("DBUS_SESSION_BUS_ADDRESS"):
            raise HarnessError("no session bus: run under dbus-run-session")
        bus = _session_bus()
        if _name_has_owner(bus, "org.a11y.Bus"):
            raise HarnessError("an accessibility bus already runs on this session bus")
        self._start([BUS_LAUNCHER, "--launch-immediately"], "bus-launcher.log")
        wait_until(lambda: _name_has_owner(bus, "org.a11y.Bus"), 15, "org.a11y.Bus")
        # What a desktop's accessibility switch and a screen reader set.
        _set_a11y_status(bus, "IsEnabled", True)
        if self.screen_reader:
            _set_a11y_status(bus, "ScreenReaderEnabled", True)

    def program_env(self):
        env = dict(os.environ)
        env.update({
            "QT_QPA_PLATFORM": "xcb",
            "QT_ACCESSIBILITY": "1",
            "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
            "LANG": "C.UTF-8",
            "LC_ALL": "C.UTF-8",
        })
        env.update(self.extra_env)
        return env

    def start_program(self):
        proc = self._start([self.program], "program.log", env=self.program_env())
        self.pid = proc.pid

        def find_app():
            desktop = Atspi.get_desktop(0)
            for i in range(desktop.get_child_count()):
                app = _safe(lambda: desktop.get_child_at_index(i))
                if app is not None and _safe(app.get_process_id) == proc.pid:
                    if _safe(app.get_child_count, 0) > 0:
                        return app
            if proc.poll() is not None:
                raise HarnessError("program exited with %s: %s" % (proc.returncode, self.log("program.log")))
            return None

        self.app = wait_until(find_app, 20, "the program on the AT-SPI bus")
        self.events = EventLog(proc.pid)
        wait_until(lambda: "active" in states(self.frame()), 10, "the window to be active")
        self.settle()
        return self.app

    def __enter__(self):
        # The processes run in sessions of their own, so a test runner's
        # SIGTERM (a time-out) would leave them behind: turn it into an
        # exit that runs __exit__.
        global _current_session
        signal.signal(signal.SIGTERM, _exit_on_sigterm)
        _current_session = self
        self.work = tempfile.mkdtemp(prefix="gestavo-atspi-")
        try:
            self._start_xvfb()
            self._start_bus()
            Atspi.init()
            self.start_program()
        except BaseException:
            self.__exit__(None, None, None)
            raise
        return self

    def __exit__(self, *exc):
        global _current_session
        if _current_session is self:
            _current_session = None
        if self.events is not None:
            self.events.close()
        for proc in reversed(self.procs):
            private_session.stop(proc)
        if self.work and not os.environ.get("GESTAVO_ATSPI_KEEP"):
            shutil.rmtree(self.work, ignore_errors=True)
        return False

    def log(self, name):
        try:
            with open(os.path.join(self.work, name), errors="replace") as f:
                return f.read()
        except OSError:
            return "<no %s>" % name

    # -- the program
    def frame(self):
        """The program's main window (the application's first child)."""
        return self.app.get_child_at_index(0)

    def windows(self):
        return children(self.app)

    def boxes(self):
        """The program's open message boxes and dialogs besides its main
        window, each as "role 'title': texts", for a failure to name."""
        if self.app is None:
            return []
        found = []
        for window in children(self.app):
            if role_name(window) not in ("alert", "dialog") or "showing" not in states(window):
                continue
            texts = [_safe(a.get_name, "") for a in walk(window)
                     if role_name(a) in ("label", "static", "text") and _safe(a.get_name, "")]
            found.append("%s %r: %s" % (role_name(window), _safe(window.get_name, ""), " / ".join(texts)))
        return found

    def focused(self):
        """The accessible that holds the focus, searched from the app."""
        found = find(self.app, lambda a: "focused" in states(a), max_children=60)
        return found[-1] if found else None

    def settle(self, quiet=0.3, timeout=5.0):
        """Pumps events until none arrived for `quiet` seconds."""
        end = time.monotonic() + timeout
        seen = -1
        while time.monotonic() < end:
            pump(quiet)
            n = len(self.events.events) if self.events else 0
            if n == seen:
                return
            seen = n

    def key(self, *keys):
        """Sends X key presses (xdotool names: Up, Tab, shift+Tab, Return,
        Escape, a, 2 ...) to the focused window, one after another."""
        for k in keys:
            subprocess.run(["xdotool", "key", "--clearmodifiers", k], check=True)
            pump(0.05)

    def type_text(self, text):
        subprocess.run(["xdotool", "type", "--delay", "20", text], check=True)
        pump(0.05)

    def focus_named(self, name, role=None, tabs=12):
        """Tabs until the focused object has `name` (and `role`)."""
        for _ in range(tabs):
            self.settle(0.15)
            f = self.focused()
            if f is not None and _safe(f.get_name) == name and (role is None or role_name(f) == role):
                return f
            self.key("Tab")
        raise HarnessError("Tab never reached %r" % name)
