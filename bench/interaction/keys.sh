#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# What one key costs the program on the real X server: real key events
# (XTEST, through xdotool) to the program's window on a private Xvfb, and
# the CPU time the process spends on them (every thread, from
# /proc/PID/task/*/schedstat), per key. The same keys go to the one-label
# window of the start-up benchmark (bench/startup/bare_text_window), which
# pays for receiving them and nothing else; the difference is what the
# program's handling and repainting cost.
#
#   arrow   Right and Left in turn, the calendar focused
#   year    Up and Down in turn in the year field
#   month   Down and Up in turn in the closed month list
#
# Usage: bench/interaction/keys.sh [ROUNDS] [KEYS]  (default 5 rounds of
#        400 keys of each kind, the program and the yardstick in turn)
# Prints the medians over the rounds, in microseconds of CPU per key.
set -euo pipefail
cd "$(dirname "$0")/../.."
. bench/session.sh
in_private_bus "$0" "$@"
rounds=${1:-5}
keys=${2:-400}
build_targets gestavo bare_text_window
gestavo=${PROGRAM:-$(find_binary gestavo)}
bare_text=$(find_binary bare_text_window)

make_work
start_private_xvfb "$work/xvfb.log" -screen 0 1280x1024x24 -dpi 96 -nolisten tcp
pids+=("$XVFB_PID")
mkdir -m 700 "$work/run"
export XDG_RUNTIME_DIR=$work/run
export LC_ALL=${LC_ALL:-C.UTF-8}
unset QT_QPA_PLATFORM WAYLAND_DISPLAY

cpu_ns() {  # pid: CPU time of all its threads so far
  cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ s += $1 } END { printf "%.0f\n", s }'
}

start() {  # binary, window name: starts it, prints "pid window"
  "$1" >/dev/null 2>&1 &
  local pid=$! wid=
  pids+=("$pid")
  for _ in $(seq 200); do
    wid=$(xdotool search --onlyvisible --name "^$2\$" 2>/dev/null | head -n 1) && [ -n "$wid" ] && break
    sleep 0.05
  done
  [ -n "$wid" ] || { echo "keys.sh: $1 showed no window" >&2; exit 1; }
  sleep 0.5
  xdotool windowfocus --sync "$wid" mousemove --window "$wid" 300 285
  sleep 0.3
  echo "$pid $wid"
}

# One round of one kind: the CPU per key, in microseconds.
press() {  # pid, first key, second key
  local pid=$1 sequence=() before after
  for ((k = 0; k < keys / 2; k++)); do sequence+=("$2" "$3"); done
  before=$(cpu_ns "$pid")
  xdotool key --delay 2 "${sequence[@]}"
  sleep 0.3  # the last repaints
  after=$(cpu_ns "$pid")
  awk -v a="$after" -v b="$before" -v n="$keys" 'BEGIN { printf "%.1f\n", (a - b) / n / 1000 }'
}

read -r program program_window < <(start "$gestavo" Gestavo)
read -r yardstick _ < <(start "$bare_text" BareText)
focus() { xdotool windowfocus --sync "$1"; sleep 0.2; }

declare -A tab=([arrow]="" [year]="Tab" [month]="Tab")
declare -A first=([arrow]=Right [year]=Up [month]=Down)
declare -A second=([arrow]=Left [year]=Down [month]=Up)
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

echo "keys: $rounds rounds of $keys keys of each kind; CPU microseconds per key, medians"
for kind in arrow year month; do
  # The calendar holds the focus at the start; Tab moves on to the year,
  # then to the month.
  if [ -n "${tab[$kind]}" ]; then
    focus "$program_window"
    xdotool key "${tab[$kind]}"
  fi
  : >"$work/p" ; : >"$work/y"
  for ((r = 0; r < rounds; r++)); do
    focus "$program_window"
    press "$program" "${first[$kind]}" "${second[$kind]}" >>"$work/p"
    focus "$(xdotool search --onlyvisible --name '^BareText$' | head -n 1)"
    press "$yardstick" "${first[$kind]}" "${second[$kind]}" >>"$work/y"
  done
  p=$(median <"$work/p") y=$(median <"$work/y")
  awk -v k="$kind" -v p="$p" -v y="$y" \
    'BEGIN { printf "keys: %-5s gestavo %7.1f   bare_text_window %7.1f   beyond it %7.1f\n", k, p, y, p - y }'
done
echo "keys: goal beyond the one-label window: arrow at most 150, year and month at most 400"
