#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Interaction benchmark, everywhere it means something:
#   1. interaction_bench's timed actions offscreen, then on a private Xvfb
#      (the X server path: every repaint is put to the server)
#   2. the instructions per step of each repeated action (arrow, year,
#      month), counted by callgrind, offscreen and on Xvfb, when valgrind
#      is installed: the figure that stays put on a busy machine
#   3. growth: 10,000 steps of each kind on Xvfb; the resident memory they
#      add after the first 100 and the time per step over the run
# Everything on Xvfb runs under a private D-Bus session bus.
#
# Usage: bench/interaction/run.sh [REPETITIONS] [GROWTH_STEPS]
#        (defaults 10 repetitions of each timed action, 10000 steps)
# Environment: BUILD_DIR, an optimised build folder (default build/default);
# PARTS, which of "timed instructions growth" to run (default all three).
set -euo pipefail
cd "$(dirname "$0")/../.."
. bench/session.sh
in_private_bus "$0" "$@"
repetitions=${1:-10}
growth_steps=${2:-10000}
parts=${PARTS:-timed instructions growth}
build_targets interaction_bench
bench=$(find_binary interaction_bench)

make_work
start_private_xvfb "$work/xvfb.log" -screen 0 1280x1024x24 -dpi 96 -nolisten tcp
pids+=("$XVFB_PID")
xvfb_display=$DISPLAY
mkdir -m 700 "$work/run"
export XDG_RUNTIME_DIR=$work/run
export LC_ALL=${LC_ALL:-C.UTF-8}
unset WAYLAND_DISPLAY

on() {  # platform, command...: offscreen, or xcb on the private server
  local platform=$1
  shift
  if [ "$platform" = xcb ]; then
    DISPLAY=$xvfb_display QT_QPA_PLATFORM=xcb "$@"
  else
    env -u DISPLAY QT_QPA_PLATFORM=offscreen "$@"
  fi
}

for platform in offscreen xcb; do
  case " $parts " in *" timed "*) ;; *) continue ;; esac
  echo "== timed actions, $platform: medians of $repetitions repetitions"
  on "$platform" "$bench" --benchmark_repetitions="$repetitions" --benchmark_report_aggregates_only=true \
    --benchmark_min_time=0.2 2>/dev/null | grep -E '_median|^Benchmark|^-' || true
done

if [[ " $parts " == *" instructions "* ]]; then
  if command -v valgrind >/dev/null; then
    steps=200
    for platform in offscreen xcb; do
      for kind in arrow year month; do
        out=$work/callgrind.$platform.$kind
        on "$platform" valgrind --tool=callgrind --collect-atstart=no --toggle-collect='*measured_actions*' \
          --callgrind-out-file="$out" "$bench" --instructions="$kind" --count="$steps" >/dev/null 2>&1
        total=$(awk '/^summary:/ { print $2 }' "$out")
        awk -v p="$platform" -v k="$kind" -v t="$total" -v n="$steps" \
          'BEGIN { printf "instructions: %-9s %-5s %9.0f per step (%d steps, callgrind)\n", p, k, t / n, n }'
      done
    done
  else
    echo "instructions: valgrind is not installed; no instruction counts"
  fi
fi

if [[ " $parts " == *" growth "* ]]; then
  echo "== growth, xcb: $growth_steps steps of each kind"
  on xcb "$bench" --growth="$growth_steps" 2>/dev/null
fi
