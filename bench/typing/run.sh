#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Typing benchmark: the program against its floor, the one-label window of
# the start-up benchmark (bench/startup/bare_text_window: the font and
# platform set-up that every Qt window with text pays), in one run,
# interleaved, on a private Xvfb (96 dpi) under a private session bus.
#
# Start-up:
#   - callgrind instructions from spawn to 6 s after the window maps (the
#     binary run under valgrind until then);
#   - time from spawn to the map and to the first frame, and the resident
#     memory 3 s after the map (bench/startup/startup_watch), medians of
#     ROUNDS starts of each, in turn.
# Keys, typed as a person types them: real key events (XTEST, xdotool)
# PACE ms apart, so that every key has a repaint of its own:
#   arrow   Right and Left in turn, the calendar focused
#   year    Up and Down in turn in the year field
#   month   Down and Up in turn in the closed month list
# Per key: callgrind instructions (counters zeroed before a burst of keys
# and dumped after it, through callgrind_control) and CPU time of every
# thread (/proc/PID/task/*/schedstat). Each figure is the difference
# between a burst of KEYS keys and one of FEW keys, divided by KEYS - FEW:
# what the start and end of a burst cost (zeroing, the last repaint, the
# text cursor starting to blink again) cancels out, and so do the timers
# of an idle window.
# The repaints per key are counted the same way from the frames the
# window is painted with (X DAMAGE, bench/typing/repaint_count): 1.00
# means every key had its own repaint, less that keys shared one.
#
# Prints a table: the floor, the program, the ratio, the goal, whether the
# figure meets it; then the repaints per key and the pace the keys had.
# A benchmark: it prints figures and never fails on them.
#
# Usage: bench/typing/run.sh [ROUNDS]   (default 10 starts of each)
# Environment:
#   BUILD_DIR  an optimised build folder (default build/default; configured
#              with the default preset when it does not exist yet)
#   PROGRAM    another build of the program, measured against this build's
#              one-label window
#   PACES      milliseconds between keys (default 40); with several, e.g.
#              "25 40 60", the instructions per key are counted at each and
#              the table takes the first: equal figures show that the pace
#              gives every key its own repaint
#   KEYS, FEW  keys in the long and the short burst (default 120 and 20)
#   CPU_ROUNDS rounds of the CPU-time bursts (default 3)
#   PARTS      which of "startup keys callgrind" to run (default all)
#   PROFILES   a folder to keep callgrind's dumps in, for callgrind_annotate:
#              callgrind.NAME.1 the start-up, then for each kind and pace
#              the short and the long burst (NAME gestavo or floor); and
#              "bursts", every burst's cost, frames, damage events, ms and
#              dump; bench/typing/per_key_profile.sh reads a pair of dumps
set -euo pipefail
shopt -s inherit_errexit
cd "$(dirname "$0")/../.."
. bench/session.sh
in_private_bus "$0" "$@"
rounds=${1:-10}
paces=${PACES:-40}
cpu_rounds=${CPU_ROUNDS:-3}
keys=${KEYS:-120}
few=${FEW:-20}
parts=${PARTS:-startup keys callgrind}
settle=0.2  # after the last key of a burst: its repaint
[ $((keys % 2)) = 0 ] && [ $((few % 2)) = 0 ] && [ "$keys" -gt "$few" ] || {
  echo "run.sh: KEYS and FEW must be even, KEYS the larger" >&2
  exit 2
}
build_targets gestavo bare_text_window startup_watch repaint_count
gestavo=${PROGRAM:-$(find_binary gestavo)}
floor=$(find_binary bare_text_window)
watch=$(find_binary startup_watch)
repaints=$(find_binary repaint_count)
for tool in xdotool valgrind vgdb; do
  command -v "$tool" >/dev/null || { echo "run.sh: $tool is not installed" >&2; exit 2; }
done

make_work
start_private_xvfb "$work/xvfb.log" -screen 0 1280x1024x24 -dpi 96 -nolisten tcp
pids+=("$XVFB_PID")
mkdir -m 700 "$work/run"
export XDG_RUNTIME_DIR=$work/run
export LC_ALL=${LC_ALL:-C.UTF-8}
unset QT_QPA_PLATFORM WAYLAND_DISPLAY
[ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ] || { echo "run.sh: no session bus" >&2; exit 2; }
load_before=$(cut -d' ' -f1-3 /proc/loadavg)

# The two windows: binary and window name of each.
declare -A binary=([gestavo]=$gestavo [floor]=$floor)
declare -A title=([gestavo]=Gestavo [floor]=BareText)
declare -A tab=([arrow]="" [year]=Tab [month]=Tab)
declare -A first=([arrow]=Right [year]=Up [month]=Down)
declare -A second=([arrow]=Left [year]=Down [month]=Up)
kinds="arrow year month"

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
now_ms() { date +%s%3N; }

# ---- start-up: map, first frame, memory once settled -------------------
if [[ " $parts " == *" startup "* ]]; then
  # One start of each first, so that both find the font and file caches warm.
  for name in gestavo floor; do
    STARTUP_WATCH_SETTLE_MS=0 "$watch" "${title[$name]}" "${binary[$name]}" >/dev/null
  done
  for ((i = 0; i < rounds; i++)); do
    for name in gestavo floor; do
      STARTUP_WATCH_SETTLE_MS=3000 "$watch" "${title[$name]}" "${binary[$name]}" >>"$work/startup.$name"
    done
  done
fi

# ---- the windows for the keys ------------------------------------------
# start_window NAME [valgrind options...]: starts it (under valgrind when
# options are given), waits for its window, and sets pid[NAME] and
# wid[NAME].
declare -A pid wid
start_window() {
  local name=$1 w=
  shift
  if [ $# -gt 0 ]; then
    valgrind "$@" "${binary[$name]}" >"$work/$name.valgrind.log" 2>&1 &
  else
    "${binary[$name]}" >"$work/$name.log" 2>&1 &
  fi
  pid[$name]=$!
  pids+=("${pid[$name]}")
  for _ in $(seq 1200); do
    w=$(xdotool search --onlyvisible --name "^${title[$name]}\$" 2>/dev/null | head -n 1) && [ -n "$w" ] && break
    running "${pid[$name]}" || break
    sleep 0.05
  done
  [ -n "$w" ] || { echo "run.sh: ${binary[$name]} showed no window" >&2; cat "$work/$name"*.log >&2; exit 1; }
  wid[$name]=$w
}
# place_windows: the two side by side, so that neither hides the other's
# drawing from DAMAGE, and the pointer away from both.
place_windows() {
  xdotool windowmove --sync "${wid[gestavo]}" 0 0
  xdotool windowmove --sync "${wid[floor]}" 640 0
  xdotool mousemove 1200 1000
}
focus() {  # name, seconds to let it take the focus
  xdotool windowfocus --sync "${wid[$1]}"
  sleep "$2"
}

# burst NAME PACE COUNT KIND MODE: COUNT keys of KIND, PACE ms apart, to
# the focused window of NAME; MODE cpu or callgrind. Prints
# "<cost> <frames> <damage events> <ms the keys took> <callgrind's dump
# of the burst, or - for cpu>", the cost the CPU
# nanoseconds or the instructions from just before the first key to
# $settle s after the last. Two keys go first, not measured, and the
# measured ones follow within 0.5 s, as the last of them is followed by
# the end of the measure: a text cursor, which blinks again 0.5 s after
# the last key, blinks in neither.
cpu_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ s += $1 } END { printf "%.0f\n", s }'; }
# control NAME COMMAND: callgrind's monitor command (zero, dump) to NAME's
# process, through vgdb, as callgrind_control does, but forcing it in
# after 1 ms instead of 100 when the process waits in a system call.
control() {
  vgdb --vgdb-prefix="$work/vgdb" --max-invoke-ms=1 --pid="${pid[$1]}" "$2" >>"$work/control.log" 2>&1
}
dump() {  # name: dumps and zeroes its counters, prints the instructions since the last
  local dumped file
  # Callgrind numbers its dumps: the next is one more than those there.
  dumped=$(find "$work" -maxdepth 1 -name "callgrind.$1.*" | wc -l)
  file=$work/callgrind.$1.$((dumped + 1))
  control "$1" dump
  for _ in $(seq 200); do
    grep -q '^totals:' "$file" 2>/dev/null && break
    running "${pid[$1]}" || { echo "run.sh: ${binary[$1]} ended under callgrind" >&2; exit 1; }
    sleep 0.05
  done
  awk '/^summary:/ { print $2 }' "$file"
}
burst() {
  local name=$1 pace=$2 count=$3 kind=$4 mode=$5 sequence=() counter before after t0 t1 k dumped
  for ((k = 0; k < count / 2; k++)); do sequence+=("${first[$kind]}" "${second[$kind]}"); done
  "$repaints" "${wid[$name]}" >"$work/frames" &
  counter=$!
  pids+=("$counter")
  for _ in $(seq 200); do grep -q ready "$work/frames" && break; sleep 0.02; done
  xdotool key --delay "$pace" "${first[$kind]}" "${second[$kind]}"
  sleep 0.1
  if [ "$mode" = cpu ]; then
    before=$(cpu_ns "${pid[$name]}")
  else
    control "$name" zero
  fi
  t0=$(now_ms)
  xdotool key --delay "$pace" "${sequence[@]}"
  t1=$(now_ms)
  sleep "$settle"
  if [ "$mode" = cpu ]; then
    after=$(cpu_ns "${pid[$name]}")
  else
    before=0
    after=$(dump "$name")
  fi
  kill -USR1 "$counter"
  wait "$counter" || true
  dumped=-
  [ "$mode" = cpu ] || dumped=callgrind.$name.$(find "$work" -maxdepth 1 -name "callgrind.$name.*" | wc -l)
  echo "$((after - before)) $(tail -n 1 "$work/frames") $((t1 - t0)) $dumped"
}

# measure_keys MODE ROUNDS PACES...: for each kind and pace, ROUNDS rounds
# of a short and a long burst to each window in turn; appends the per-key
# figures to $work/keys.MODE.PACE.NAME.KIND as "<cost per key> <frames per
# key> <ms per key>".
measure_keys() {
  local mode=$1 rounds=$2 wait_focus=0.2 kind pace r name short long
  shift 2
  [ "$mode" = callgrind ] && wait_focus=1
  for kind in $kinds; do
    # The calendar holds the focus at the start; Tab moves on to the
    # year, then to the month.
    if [ -n "${tab[$kind]}" ]; then
      focus gestavo "$wait_focus"
      xdotool key "${tab[$kind]}"
      sleep "$wait_focus"
    fi
    # The first keys a window takes start what it starts once (the
    # compose input context's table, say): not measured.
    for name in gestavo floor; do
      focus "$name" "$wait_focus"
      xdotool key --delay "$1" "${first[$kind]}" "${second[$kind]}" "${first[$kind]}" "${second[$kind]}"
      sleep "$wait_focus"
    done
    for pace in "$@"; do
      for ((r = 0; r < rounds; r++)); do
        for name in gestavo floor; do
          focus "$name" "$wait_focus"
          short=$(burst "$name" "$pace" "$few" "$kind" "$mode")
          long=$(burst "$name" "$pace" "$keys" "$kind" "$mode")
          echo "$mode $pace $name $kind $few: $short; $keys: $long" >>"$work/bursts"
          awk -v s="$short" -v l="$long" -v n=$((keys - few)) -v k="$keys" 'BEGIN {
            split(s, a, " "); split(l, b, " ")
            printf "%.1f %.3f %.1f\n", (b[1] - a[1]) / n, (b[2] - a[2]) / n, b[4] / k }' \
            >>"$work/keys.$mode.$pace.$name.$kind"
        done
      done
    done
  done
}
first_pace=${paces%% *}
stop_windows() {
  local name
  for name in gestavo floor; do
    kill "${pid[$name]}" 2>/dev/null || true
    wait "${pid[$name]}" 2>/dev/null || true
  done
}

# ---- CPU time per key, the binaries run natively -----------------------
if [[ " $parts " == *" keys "* ]]; then
  start_window gestavo
  start_window floor
  place_windows
  sleep 0.5
  measure_keys cpu "$cpu_rounds" "$first_pace"
  stop_windows
fi

# ---- instructions: start-up, then keys, the binaries under callgrind ---
declare -A startup_ir
if [[ " $parts " == *" callgrind "* ]]; then
  for name in gestavo floor; do
    start_window "$name" --tool=callgrind --vgdb-prefix="$work/vgdb" \
      --callgrind-out-file="$work/callgrind.$name"
    sleep 6
    startup_ir[$name]=$(dump "$name")
  done
  place_windows
  sleep 1
  # shellcheck disable=SC2086 # one argument per pace
  measure_keys callgrind 1 $paces
  stop_windows
fi
load_after=$(cut -d' ' -f1-3 /proc/loadavg)
if [ -n "${PROFILES:-}" ]; then
  mkdir -p "$PROFILES"
  find "$work" -maxdepth 1 \( -name 'callgrind.*' -o -name bursts \) -exec cp {} "$PROFILES" \;
fi

# ---- the table -----------------------------------------------------------
column_median() {  # file, column
  [ -s "$1" ] || { echo nan; return; }
  cut -d' ' -f"$2" "$1" | median
}
# row LABEL FLOOR GESTAVO UNIT SCALE GOAL_KIND GOAL: GOAL_KIND ratio (the
# ratio at most GOAL), value (the program's figure at most GOAL) or none.
row() {
  awk -v label="$1" -v f="$2" -v g="$3" -v unit="$4" -v scale="$5" -v kind="$6" -v goal="${7:-}" 'BEGIN {
    if (f == "nan" || g == "nan" || f == "" || g == "") exit  # a part not run
    fs = f / scale; gs = g / scale
    fmt = (unit == "k" || unit == "µs") ? "%.0f" : "%.1f"
    ratio = (f > 0) ? sprintf("×%.2f", g / f) : "-"
    mark = ""; target = ""
    if (kind == "ratio") { target = sprintf("≤ ×%.2f", goal); mark = (g / f <= goal) ? "pass" : "FAIL" }
    if (kind == "value") { target = sprintf("≤ %s %s", goal / scale, unit); mark = (g <= goal) ? "pass" : "FAIL" }
    printf "| %s | " fmt " %s | " fmt " %s | %s | %s | %s |\n", label, fs, unit, gs, unit, ratio, target, mark
  }'
}
echo
echo "Gestavo against the one-label window (bench/startup/bare_text_window), $(basename "$gestavo") from ${PROGRAM:-$build}"
echo "start-up: $rounds starts of each in turn (medians), instructions of one start under callgrind;"
echo "keys: $few and $keys keys ${first_pace} ms apart, per key the difference over $((keys - few)) keys;"
echo "CPU: medians of $cpu_rounds rounds; load average $load_before before, $load_after after"
echo
echo "| | one-label window | Gestavo | ratio | goal | |"
echo "|---|---|---|---|---|---|"
row "start-up instructions, spawn to 6 s after the map" "${startup_ir[floor]:-nan}" "${startup_ir[gestavo]:-nan}" M 1e6 ratio 1.30
row "time to map" "$(column_median "$work/startup.floor" 1)" "$(column_median "$work/startup.gestavo" 1)" ms 1 none
row "time to first frame" "$(column_median "$work/startup.floor" 2)" "$(column_median "$work/startup.gestavo" 2)" ms 1 ratio 1.15
row "memory, RSS 3 s after the map" "$(column_median "$work/startup.floor" 5)" "$(column_median "$work/startup.gestavo" 5)" MB 1000 ratio 1.10
declare -A label=([arrow]="calendar arrow" [year]="year step" [month]="month step")
declare -A goal=([arrow]=150000 [year]=300000 [month]=300000)
for kind in $kinds; do
  row "${label[$kind]}, instructions per key" "$(column_median "$work/keys.callgrind.$first_pace.floor.$kind" 1)" \
    "$(column_median "$work/keys.callgrind.$first_pace.gestavo.$kind" 1)" k 1000 value "${goal[$kind]}"
  row "${label[$kind]}, CPU per key" "$(column_median "$work/keys.cpu.$first_pace.floor.$kind" 1)" \
    "$(column_median "$work/keys.cpu.$first_pace.gestavo.$kind" 1)" µs 1000 none
done
echo
echo "The pace: Gestavo's repaints per key (frames its window was painted with, X DAMAGE;"
echo "1.00: every key its own repaint), ms from key to key, and at each pace the instructions per key:"
echo
echo "| key | run | pace | repaints per key | ms per key | instructions per key |"
echo "|---|---|---|---|---|---|"
for kind in $kinds; do
  f=$work/keys.cpu.$first_pace.gestavo.$kind
  [ -s "$f" ] && printf '| %s | natively | %s ms | %.3f | %.1f | |\n' "${label[$kind]}" "$first_pace" \
    "$(column_median "$f" 2)" "$(column_median "$f" 3)"
  for pace in $paces; do
    f=$work/keys.callgrind.$pace.gestavo.$kind
    [ -s "$f" ] || continue
    awk -v l="${label[$kind]}" -v p="$pace" \
      '{ printf "| %s | under callgrind | %s ms | %.3f | %.1f | %.0f k |\n", l, p, $2, $3, $1 / 1000 }' "$f"
  done
done
shared=$(cat "$work"/keys.*.gestavo.* 2>/dev/null | awk '$2 < 0.95 { n++ } END { print n + 0 }')
if [ "$shared" -gt 0 ]; then
  echo
  echo "At least one pace gave fewer repaints than keys: there keys shared repaints, and their figures"
  echo "per key are below what typed keys cost."
fi
