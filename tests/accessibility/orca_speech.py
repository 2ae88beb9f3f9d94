# SPDX-License-Identifier: GPL-3.0-or-later
"""Runs Orca against Gestavo on a private X server and AT-SPI bus, sends
a sequence of keystrokes and prints what Orca says after each one.

Orca speaks through its real speech path, speech-dispatcher, here one of
the test's own: its configuration in the test's home gives it the dummy
output module and ALSA's null device, so that no voice installed on the
machine (espeak-ng, which blocks for ever without a sound card) and no
sound card is used, and nothing is heard. Orca writes every utterance to
its debug log as "SPEECH OUTPUT: '...'". The log is a pseudo-terminal,
which Python writes line by line, so nothing is lost when Orca has to
be killed; each line is given to the keystroke sent before its time
stamp.

Orca allows one instance per user on the whole machine; orca-speech.sh
runs this script in a process namespace of its own
(tests/support/private_session.py --orca), where the user's own Orca and
other tests' are not seen, with its own session bus and X server.

Usage (inside such a session; orca-speech.sh arranges that):
    orca_speech.py PROGRAM [KEY ...]
Keys are xdotool names (Tab, shift+Tab, Up, Down, Return, Escape, alt+F4);
"type:TEXT" types TEXT; "wait:SECONDS" waits. Without keys a default
tour of the window is sent.
"""

import datetime
import os
import re
import signal
import subprocess
import sys
import threading
import time
import tty

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from atspi_harness import HarnessError, Session, pump  # noqa: E402

DEFAULT_KEYS = [
    "Right",          # calendar: next day
    "Tab",            # Year
    "Up",             # a year on
    "Tab",            # Month
    "Up",             # the month before
    "Tab",            # Cycle length
    "Up", "Up",       # two days longer
    "Tab",            # Specify (reference kind)
    "Down",           # Conception
    "Tab",            # Due date
    "Tab",            # Notes
    "Tab",            # back to the calendar
    "shift+Tab", "shift+Tab", "shift+Tab", "shift+Tab", "shift+Tab",  # to Year
    "ctrl+a", "type:12345", "Tab",  # a refused year: the error box
    "Return",         # close the box
]

# "SPEECH OUTPUT: 'text'" followed by the voice: a dict, a list of one
# dict, "None", or nothing; a voice other than the default adds " voice=x".
VOICE = re.compile(r"(?:\s*voice=\w+)?\s*(?:\[?\{.*\}\]?|None)?\s*$")


def speech_lines(text):
    out = []
    for line in text.splitlines():
        if "SPEECH OUTPUT:" not in line:
            continue
        said = VOICE.sub("", line.split("SPEECH OUTPUT:", 1)[1].strip(), count=1)
        if len(said) >= 2 and said[0] == said[-1] == "'":
            said = said[1:-1]
        out.append(said)
    return out


class PtyLog:
    """A pseudo-terminal to give a program as a file to write to: Python
    opens a terminal line-buffered, so every line arrives as it is
    written. A thread keeps reading, so that the writer never blocks."""

    def __init__(self):
        self.master, self.slave = os.openpty()
        tty.setraw(self.slave)  # no newline translation
        self.path = os.ttyname(self.slave)
        self.data = bytearray()
        self.thread = threading.Thread(target=self._read, daemon=True)
        self.thread.start()

    def _read(self):
        while True:
            try:
                chunk = os.read(self.master, 65536)
            except OSError:  # every writer has closed it
                return
            if not chunk:
                return
            self.data.extend(chunk)

    def release(self):
        """The writer has the terminal open now; this process lets go."""
        os.close(self.slave)

    def text(self):
        self.thread.join(5)
        return self.data.decode(errors="replace")


def other_orcas():
    found = subprocess.run(["pgrep", "-u", str(os.getuid()), "-x", "orca"],
                           capture_output=True, text=True).stdout.split()
    return [int(pid) for pid in found]


# The test's speech server: the dummy module, which answers at once, its
# sound to ALSA's null device, which needs no sound card and plays to no
# one. A server that Orca's speech library would start by itself (if ours
# were gone) reads the same file from the home's configuration. The dummy
# module also plays a recording of its own for each message, with the
# first of play, aplay and paplay it finds: the server finds silent ones
# of the test's first on its PATH, and its home's ALSA default is the null
# device, so that nothing reaches the developer's speakers.
SPEECHD_CONF = """\
LogLevel 3
LogDir "{logs}"
AudioOutputMethod "alsa"
AudioALSADevice "null"
AddModule "dummy" "sd_dummy" ""
DefaultModule dummy
"""


def start_speech_server(session, home):
    config = os.path.join(home, ".config", "speech-dispatcher")
    logs = os.path.join(session.work, "speechd")
    os.makedirs(config)
    os.makedirs(logs)
    with open(os.path.join(config, "speechd.conf"), "w") as f:
        f.write(SPEECHD_CONF.format(logs=logs))
    silent = os.path.join(session.work, "silent-bin")
    os.makedirs(silent)
    for player in ("play", "aplay", "paplay"):
        path = os.path.join(silent, player)
        with open(path, "w") as f:
            f.write("#!/bin/sh\nexit 0\n")
        os.chmod(path, 0o755)
    with open(os.path.join(home, ".asoundrc"), "w") as f:
        f.write("pcm.!default { type null }\n")
    env = dict(os.environ, HOME=home, PATH=silent + os.pathsep + os.environ.get("PATH", ""),
               XDG_CONFIG_HOME=os.path.join(home, ".config"))
    env.pop("PULSE_SERVER", None)
    socket = os.path.join(session.work, "speechd.sock")
    # --run-single: in the foreground, so that the session ends it;
    # -t 0: it stays while Orca reconnects.
    server = session._start(["speech-dispatcher", "--run-single", "-C", config, "-c", "unix_socket",
                             "-S", socket, "-t", "0", "-P", os.path.join(session.work, "speechd.pid")],
                            "speechd.out", env=env)
    wait = time.monotonic() + 10
    while not os.path.exists(socket):
        if server.poll() is not None or time.monotonic() > wait:
            raise HarnessError("speech-dispatcher did not start: %s%s" % (
                session.log("speechd.out"), session.log("speechd/speech-dispatcher.log")))
        time.sleep(0.05)
    return "unix_socket:" + socket


def main(argv):
    if len(argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    program, keys = argv[1], argv[2:] or DEFAULT_KEYS
    settle = float(os.environ.get("ORCA_SPEECH_SETTLE", "1.2"))
    # Orca allows one instance per user on the whole machine, whatever the
    # session bus: a second one quits, and with --replace kills the first.
    # In the test's own process namespace no other is seen; outside one,
    # one that runs is another's, and is left alone.
    if other_orcas():
        raise HarnessError("another Orca of this user runs (pid %s): run this through orca-speech.sh, "
                           "which gives Orca a process namespace of its own" % other_orcas())
    with Session(program) as s:
        home = os.path.join(s.work, "home")
        prefs = os.path.join(home, "orca-prefs")
        os.makedirs(prefs)
        speech = start_speech_server(s, home)
        log = PtyLog()
        env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
                   XDG_DATA_HOME=os.path.join(home, ".local/share"), XDG_CACHE_HOME=os.path.join(home, ".cache"),
                   SPEECHD_ADDRESS=speech, GTK_A11Y="none")
        with open(os.path.join(s.work, "orca.out"), "wb") as out:
            orca = subprocess.Popen(["orca", "-u", prefs, "--debug-file", log.path],
                                    stdout=out, stderr=subprocess.STDOUT, env=env,
                                    start_new_session=True)
        s.procs.append(orca)

        # Each utterance goes to the keystroke before it by the time of
        # day Orca stamps on its line.
        time.sleep(float(os.environ.get("ORCA_SPEECH_START", "5")))
        log.release()
        if orca.poll() is not None:
            raise HarnessError("orca exited: " + s.log("orca.out"))
        # Orca learns the active window from focus and window events:
        # give the program's window the focus anew now that Orca listens.
        window = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Gestavo$"],
                                capture_output=True, text=True).stdout.split()
        if window:
            subprocess.run(["xdotool", "windowfocus", "--sync", window[0]], check=False)
        pump(0.5)
        marks = []
        for key in keys:
            marks.append((datetime.datetime.now().strftime("%H:%M:%S.%f"), key))
            if key.startswith("type:"):
                subprocess.run(["xdotool", "type", "--delay", "30", key[5:]], check=True)
            elif key.startswith("wait:"):
                pump(float(key[5:]))
            else:
                subprocess.run(["xdotool", "key", "--clearmodifiers", key], check=True)
            pump(settle)
        # A loaded machine can leave Orca behind the last keystroke.
        pump(float(os.environ.get("ORCA_SPEECH_TAIL", "2")))
        os.killpg(orca.pid, signal.SIGTERM)
        try:
            orca.wait(15)
        except subprocess.TimeoutExpired:
            os.killpg(orca.pid, signal.SIGKILL)
            orca.wait()
        log = log.text()
        groups = [("start", [])] + [(key, []) for _, key in marks]
        for line in log.splitlines():
            if "SPEECH OUTPUT:" not in line:
                continue
            stamp = line.split(" ", 1)[0]
            index = sum(1 for t, _ in marks if t <= stamp)
            groups[index][1].extend(speech_lines(line))
        for key, said in groups:
            print("== %s:" % key)
            for line in said or ["(nothing)"]:
                print("   " + line)
        if os.environ.get("ORCA_SPEECH_LOG"):
            with open(os.environ["ORCA_SPEECH_LOG"], "w") as f:
                f.write(log)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
