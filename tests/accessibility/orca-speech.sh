#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# What Orca says, keystroke by keystroke, when Gestavo is driven from the
# keyboard: a private session (a process namespace of its own, where the
# user's own Orca is not seen, a session bus, an X server and an AT-SPI
# bus), the program, a speech server that plays to no one, and Orca with
# its speech written to a debug log. For manual checks and the Orca tests.
# Usage: tests/accessibility/orca-speech.sh [PROGRAM] [KEY ...]
#   PROGRAM defaults to build/default/main/gestavo; keys are xdotool names
#   ("Tab", "shift+Tab", "Up", "Return"), "type:TEXT" or "wait:SECONDS".
#   ORCA_SPEECH_LOG=FILE keeps Orca's whole debug log.
#   Exit code 77: skipped (the reason on standard output).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
program=${1:-$here/../../build/default/main/gestavo}
shift || true
# Debian's Python: python3-gi and python3-pyatspi live there.
exec /usr/bin/python3 "$here/../support/private_session.py" --display 1024x768 --dbus --orca -- \
  /usr/bin/python3 "$here/orca_speech.py" "$program" "$@"
