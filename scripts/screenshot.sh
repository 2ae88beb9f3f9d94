#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Takes a screenshot of Gestavo's window under a private Xvfb server.
# Usage: scripts/screenshot.sh [--dark] OUTPUT.png [BINARY]
# The README's pictures: packaging/screenshot.png and, with --dark,
# packaging/screenshot-dark.png.
# --dark: under GNOME's Adwaita-dark palette, through Qt's gtk3 platform
# theme (package qt6-gtk-platformtheme), as a dark desktop shows it.
# QT_SCALE_FACTOR and similar may be set in the environment.
set -euo pipefail
theme=()
if [ "${1:-}" = --dark ]; then
  theme=(QT_QPA_PLATFORMTHEME=gtk3 GTK_THEME=Adwaita:dark)
  shift
fi
out=${1:?usage: screenshot.sh [--dark] OUTPUT.png [BINARY]}
binary=${2:-build/default/main/gestavo}
screen_size=${SCREEN_SIZE:-800x600}

display_number=$((100 + RANDOM % 800))
while [ -e "/tmp/.X${display_number}-lock" ]; do display_number=$((display_number + 1)); done
Xvfb ":${display_number}" -screen 0 "${screen_size}x24" -dpi 96 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
app=
cleanup() {
  [ -n "$app" ] && kill "$app" 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
}
trap cleanup EXIT
export DISPLAY=":${display_number}"
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

# The desktop's own theme settings are left out, so that the light picture
# shows Qt's own palette and the dark one Adwaita-dark, wherever it is made.
env -u QT_QPA_PLATFORMTHEME -u GTK_THEME -u QT_STYLE_OVERRIDE "${theme[@]}" QT_QPA_PLATFORM=xcb "$binary" &
app=$!
window=$(timeout 10 xdotool search --sync --onlyvisible --name '^Gestavo$' | head -n 1)
sleep 0.5
if [ "${FULL_SCREEN:-0}" = 1 ]; then
  import -window root "$out"
else
  import -window "$window" "$out"
fi
echo "wrote $out"
