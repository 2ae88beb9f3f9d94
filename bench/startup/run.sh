#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Start-up benchmark: for the program and two yardsticks, the time from
# spawn to the main window being mapped and to the first frame painted into
# it (X DAMAGE), and the resident memory at that frame. The three are
# started in turn, interleaved, under a private Xvfb and a private D-Bus
# session bus, as on a desktop: without a session bus Qt's accessibility
# bridge would start dbus-launch in every run and pay for it twice.
#
#   bare_window        a bare Qt Widgets window of the main window's size
#   bare_text_window   the same with one label: it pays for fontconfig's
#                      set-up and one font, as any window with text must
#
# Prints the medians and the ratios program / yardstick.
#
# Usage: bench/startup/run.sh [RUNS]      (default 20 runs of each)
# Environment: BUILD_DIR, an optimised build folder (default build/default;
# configured with the default preset when it does not exist yet); PROGRAM,
# another build of the program to measure with this build's yardsticks.
set -euo pipefail
cd "$(dirname "$0")/../.."
. bench/session.sh
in_private_bus "$0" "$@"
runs=${1:-20}
build_targets gestavo bare_window bare_text_window startup_watch
gestavo=${PROGRAM:-$(find_binary gestavo)}
bare=$(find_binary bare_window)
bare_text=$(find_binary bare_text_window)
watch=$(find_binary startup_watch)

# A private X server on a free display, gone when the script ends. At 96
# dots per inch the program's window has the yardsticks' size.
make_work
start_private_xvfb "$work/xvfb.log" -screen 0 1280x1024x24 -dpi 96 -nolisten tcp
pids+=("$XVFB_PID")
unset QT_QPA_PLATFORM WAYLAND_DISPLAY
mkdir -m 700 "$work/run"
export XDG_RUNTIME_DIR=$work/run
export LC_ALL=${LC_ALL:-C.UTF-8}
[ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ] || { echo "run.sh: no session bus" >&2; exit 2; }

# One start of each first, so that all find the font and file caches warm.
"$watch" Gestavo "$gestavo" >/dev/null || { echo "run.sh: display $DISPLAY, server $(kill -0 $XVFB_PID 2>/dev/null && echo running || echo gone)" >&2; cat "$work/xvfb.log" >&2; exit 1; }
"$watch" Bare "$bare" >/dev/null
"$watch" BareText "$bare_text" >/dev/null
for ((i = 0; i < runs; i++)); do
  "$watch" Gestavo "$gestavo" >>"$work/gestavo"
  "$watch" Bare "$bare" >>"$work/bare"
  "$watch" BareText "$bare_text" >>"$work/bare_text"
done

median() {  # column of a file
  cut -d' ' -f"$2" "$1" | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
echo "startup: $runs interleaved runs each, medians; spawn to map, to the first frame; VmRSS at the first frame"
declare -A map frame kb
for name in gestavo bare bare_text; do
  map[$name]=$(median "$work/$name" 1)
  frame[$name]=$(median "$work/$name" 2)
  kb[$name]=$(median "$work/$name" 4)
done
printf 'startup: %-17s %7.1f ms map %7.1f ms frame %8d kB\n' \
  gestavo "${map[gestavo]}" "${frame[gestavo]}" "${kb[gestavo]}" \
  bare_window "${map[bare]}" "${frame[bare]}" "${kb[bare]}" \
  bare_text_window "${map[bare_text]}" "${frame[bare_text]}" "${kb[bare_text]}"
for base in bare bare_text; do
  awk -v label="${base}_window" -v gm="${map[gestavo]}" -v bm="${map[$base]}" -v gf="${frame[gestavo]}" \
    -v bf="${frame[$base]}" -v gk="${kb[gestavo]}" -v bk="${kb[$base]}" \
    'BEGIN { printf "startup: gestavo / %-17s map %.2f, first frame %.2f, memory %.2f\n", label, gm / bm, gf / bf, gk / bk }'
done
echo "startup: goal against bare_text_window: first frame at most 1.15; memory 3 s after the map at most 1.10, which bench/typing/run.sh measures"
