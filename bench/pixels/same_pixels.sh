#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Whether two builds of the program paint the same pixels: runs each under
# its own private Xvfb through one scripted sequence of keys and clicks,
# takes a screenshot of the window from the X server after every step (what
# the user sees, partial repaints included), and compares the two series
# pixel for pixel.
#
# Usage: bench/pixels/same_pixels.sh BEFORE AFTER [SHOTS_DIR]
#   BEFORE, AFTER  two gestavo binaries
#   SHOTS_DIR      keeps the screenshots, and for each step that differs
#                  a picture of the difference (default: a temporary folder)
# Prints one line per step; exits 1 if any step differs.
#
# A focused editable field blinks its text cursor; every screenshot is
# taken soon after the step's last key, while the cursor shows, in both.
set -euo pipefail
. "$(dirname "$0")/../session.sh"
[ $# -ge 2 ] || { sed -n '2,14p' "$0" >&2; exit 2; }
# One private session bus for both runs, gone with the script.
in_private_bus "$0" "$@"
before=$1 after=$2
shots=${3:-}
make_work
[ -n "$shots" ] || shots=$work/shots
mkdir -p "$shots"

# The steps: a name, then xdotool commands run on the window ($wid is set;
# positions are in window pixels at 96 dots per inch). After a step the
# pointer goes back to rest, but after one named hover-..., which shows
# what the pointer is over.
steps=(
  "start|"
  "arrow-right|key Right"
  "arrow-left|key Left"
  "arrow-down|key Down"
  "arrows-more|key Right Right Up Up Up"
  "page-down|key Page_Down"
  "home-end|key Home End ctrl+Home"
  "to-year|key Tab"
  "year-up|key Up"
  "year-down-twice|key Down Down"
  "to-month|key Tab"
  "month-down|key Down"
  "month-up|key Up"
  "back-to-calendar|key shift+Tab shift+Tab"
  "click-cell|mousemove --window \$wid 150 200 click 1"
  "drag-cells|mousemove --window \$wid 60 185 mousedown 1 mousemove --window \$wid 100 215 mousemove --window \$wid 250 230 mouseup 1"
  "drag-out-and-back|mousemove --window \$wid 120 170 mousedown 1 mousemove --window \$wid 120 80 sleep 0.3 mousemove --window \$wid 130 200 mouseup 1"
  "reference-kind|key Tab Tab Tab Down"
  "focus-away|key Tab"
  "calendar-again|key shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab Right"
  "hover-month|mousemove --window \$wid 70 113"
  "hover-month-arrow|mousemove --window \$wid 112 113"
  "hover-open-month|click 1 sleep 0.3"
  "close-month|key Escape"
  "hover-kind|mousemove --window \$wid 95 35"
  "hover-open-kind|click 1 sleep 0.3"
  "close-kind|key Escape"
)

run_series() {  # binary, folder
  local binary=$1 out=$2 display wid i name commands
  mkdir -p "$out"
  start_private_xvfb "$work/xvfb.log" -screen 0 1024x768x24 -dpi 96 -nolisten tcp
  local xvfb=$XVFB_PID
  pids+=("$xvfb")
  display=$DISPLAY
  DISPLAY=$display LC_ALL=C.UTF-8 XDG_RUNTIME_DIR=$work QT_QPA_PLATFORM=xcb "$binary" >/dev/null 2>&1 &
  local program=$!
  pids+=("$program")
  wid=
  for _ in $(seq 200); do
    wid=$(DISPLAY=$display xdotool search --onlyvisible --name '^Gestavo$' 2>/dev/null | head -n 1) && [ -n "$wid" ] && break
    sleep 0.05
  done
  [ -n "$wid" ] || { echo "same_pixels: $binary showed no window" >&2; exit 1; }
  sleep 0.5
  # The pointer rests on the window where nothing reacts to it.
  DISPLAY=$display xdotool windowfocus --sync "$wid" mousemove --window "$wid" 300 285
  sleep 0.3
  for i in "${!steps[@]}"; do
    name=${steps[$i]%%|*}
    commands=${steps[$i]#*|}
    if [ -n "$commands" ]; then
      # shellcheck disable=SC2086  # the commands are words for xdotool
      DISPLAY=$display eval xdotool $commands
      [[ $name == hover-* ]] || DISPLAY=$display xdotool mousemove --window "$wid" 300 285
    fi
    sleep 0.15
    DISPLAY=$display import -window "$wid" "$(printf '%s/%02d-%s.png' "$out" "$i" "$name")"
  done
  kill "$program" 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
  wait "$program" "$xvfb" 2>/dev/null || true
}

run_series "$before" "$shots/before"
run_series "$after" "$shots/after"

status=0
for shot in "$shots"/before/*.png; do
  name=$(basename "$shot" .png)
  differ=$(compare -metric AE "$shot" "$shots/after/$name.png" "$shots/diff-$name.png" 2>&1 >/dev/null || true)
  if [ "$differ" = 0 ]; then
    echo "same_pixels: $name: identical"
    rm -f "$shots/diff-$name.png"
  else
    box=$(convert "$shot" "$shots/after/$name.png" -compose difference -composite -trim -format '%wx%h%O' info: 2>/dev/null || echo "?")
    echo "same_pixels: $name: $differ pixels differ, within $box"
    status=1
  fi
done
exit $status
