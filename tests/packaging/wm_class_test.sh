#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Starts the program under a private X server and checks that its window's
# WM_CLASS is the StartupWMClass of the desktop entry, which is how X11
# desktops tie the running window to its entry and icon.
# Usage: wm_class_test.sh PROGRAM DESKTOP_ENTRY
set -euo pipefail
program=${1:?usage: wm_class_test.sh PROGRAM DESKTOP_ENTRY}
entry=${2:?usage: wm_class_test.sh PROGRAM DESKTOP_ENTRY}
expected=$(sed -n 's/^StartupWMClass=//p' "$entry" | head -n 1)

work=$(mktemp -d)
xvfb= app=
cleanup() {
  if [ -n "$app" ]; then kill "$app" 2>/dev/null || true; wait "$app" 2>/dev/null || true; fi
  if [ -n "$xvfb" ]; then kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# Xvfb picks a free display number itself and writes it to the named pipe.
mkfifo "$work/display"
Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb=$!
read -r -t 10 number <"$work/display" || { echo "Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
export DISPLAY=:$number

QT_QPA_PLATFORM=xcb "$program" >"$work/program.log" 2>&1 &
app=$!
window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Gestavo$' | head -n 1) || true
if [ -z "$window" ]; then
  echo "FAIL: no window appeared"
  cat "$work/program.log"
  exit 1
fi
# WM_CLASS(STRING) = "instance", "class": desktops match the class.
wm_class=$(xprop -id "$window" WM_CLASS)
class=$(sed -n 's/.*= "[^"]*", "\([^"]*\)"$/\1/p' <<<"$wm_class")
if [ "$class" != "$expected" ]; then
  echo "FAIL: window class '$class' ($wm_class), desktop entry's StartupWMClass '$expected'"
  exit 1
fi
echo "window class '$class' matches the desktop entry"
