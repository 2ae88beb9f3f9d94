#!/usr/bin/env bash
# Start-up benchmark: the time from spawn to the main window being mapped,
# and the resident memory at that moment, for the program and for a bare Qt
# Widgets window of the same size, started in turn under a private Xvfb.
# Prints the medians and the ratios program / bare window.
#
# Usage: bench/startup/run.sh [RUNS]      (default 20 runs of each)
# Environment: BUILD_DIR, an optimised build folder (default build/default;
# configured with the default preset when it does not exist yet).
# TEXT_BASELINE=1 also starts bare_text_window, the bare window with one
# line of text laid out before it is shown, and prints the ratios against
# it too: the font set-up that every window showing text pays before its
# map is then on both sides. The bare window's lines stay as they are.
set -euo pipefail
cd "$(dirname "$0")/../.."
runs=${1:-20}
build=${BUILD_DIR:-build/default}

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake --preset default -B "$build"
fi
text_baseline=${TEXT_BASELINE:-0}
targets=(gestavo bare_window startup_watch)
[ "$text_baseline" = 1 ] && targets+=(bare_text_window)
cmake --build "$build" --target "${targets[@]}" >/dev/null

find_binary() {
  local found
  found=$(find "$build" -type f -name "$1" -perm -u+x | head -n 1)
  [ -n "$found" ] || { echo "run.sh: $1 was not built" >&2; exit 2; }
  echo "$found"
}
gestavo=$(find_binary gestavo)
bare=$(find_binary bare_window)
watch=$(find_binary startup_watch)
[ "$text_baseline" = 1 ] && bare_text=$(find_binary bare_text_window)

# A private X server on a free display, gone when the script ends.
work=$(mktemp -d)
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; wait $xvfb 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  sleep 0.05
done
export DISPLAY=:$(head -n 1 "$work/display")
unset QT_QPA_PLATFORM WAYLAND_DISPLAY
mkdir -m 700 "$work/run"
export XDG_RUNTIME_DIR=$work/run
export LC_ALL=${LC_ALL:-C.UTF-8}

# One start of each first, so that both find the font and file caches warm.
"$watch" Gestavo "$gestavo" >/dev/null
"$watch" Bare "$bare" >/dev/null
[ "$text_baseline" = 1 ] && "$watch" BareText "$bare_text" >/dev/null
for ((i = 0; i < runs; i++)); do
  "$watch" Gestavo "$gestavo" >>"$work/gestavo"
  "$watch" Bare "$bare" >>"$work/bare"
  if [ "$text_baseline" = 1 ]; then "$watch" BareText "$bare_text" >>"$work/bare_text"; fi
done

median() {  # column of a file
  cut -d' ' -f"$2" "$1" | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
g_ms=$(median "$work/gestavo" 1); g_kb=$(median "$work/gestavo" 2)
b_ms=$(median "$work/bare" 1); b_kb=$(median "$work/bare" 2)
echo "startup: $runs runs each, medians (spawn to map; VmRSS at map)"
printf 'startup: %-12s %8.1f ms %8d kB\n' gestavo "$g_ms" "$g_kb" bare_window "$b_ms" "$b_kb"
awk -v gm="$g_ms" -v bm="$b_ms" -v gk="$g_kb" -v bk="$b_kb" \
  'BEGIN { printf "startup: ratio gestavo / bare window: time %.2f, memory %.2f (goal: at most 1.50 each)\n", gm / bm, gk / bk }'
if [ "$text_baseline" = 1 ]; then
  t_ms=$(median "$work/bare_text" 1); t_kb=$(median "$work/bare_text" 2)
  printf 'startup: %-12s %8.1f ms %8d kB\n' bare_text_window "$t_ms" "$t_kb"
  awk -v gm="$g_ms" -v tm="$t_ms" -v gk="$g_kb" -v tk="$t_kb" \
    'BEGIN { printf "startup: ratio gestavo / bare window with text: time %.2f, memory %.2f\n", gm / tm, gk / tk }'
fi
