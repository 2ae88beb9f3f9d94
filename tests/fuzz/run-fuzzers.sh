#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the fuzz preset and runs every fuzz target for a bounded time, each
# from a fresh copy of its seed corpus, all at once. Fails when any target
# finds a crash, a sanitizer report, a leak or an uncaught exception; the
# input that did it is left in the work folder's artifacts/.
#
# Usage: tests/fuzz/run-fuzzers.sh [SECONDS] [TARGET...]
#   SECONDS  time per target (default 30)
#   TARGET   parse_integer, render_date, definition, form_reader (default all)
# Environment:
#   FUZZ_BUILD_DIR  an already configured build to build and use instead of
#                   configuring the fuzz preset
#   FUZZ_WORK_DIR   where corpora, logs and artifacts go
#                   (default: the build folder's fuzz-run/)
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD

seconds=${1:-30}
shift || true
targets=("$@")
((${#targets[@]})) || targets=(parse_integer render_date definition form_reader)

if [ -n "${FUZZ_BUILD_DIR:-}" ]; then
  build=$FUZZ_BUILD_DIR
  cmake --build "$build"
else
  build=$root/build/fuzz
  cmake --preset fuzz
  cmake --build --preset fuzz
fi
work=${FUZZ_WORK_DIR:-$build/fuzz-run}
rm -rf "$work"
mkdir -p "$work/artifacts"

find_binary() {
  local found
  found=$(find "$build" -type f -name "fuzz_$1" -perm -u+x | head -n 1)
  if [ -z "$found" ]; then
    echo "run-fuzzers: fuzz_$1 was not built (is tests/fuzz added to the build?)" >&2
    exit 2
  fi
  echo "$found"
}

# Qt's offscreen platform, and nothing from the caller's display.
export QT_QPA_PLATFORM=offscreen
unset DISPLAY WAYLAND_DISPLAY
# Fontconfig keeps its caches for the whole process by design.
export LSAN_OPTIONS=suppressions=$root/tests/fuzz/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

pids=()
for t in "${targets[@]}"; do
  binary=$(find_binary "$t")
  corpus=$work/corpus/$t
  mkdir -p "$corpus"
  cp -r "$root/tests/fuzz/corpus/$t/." "$corpus/"
  args=(-max_total_time="$seconds" -timeout=20 -rss_limit_mb=4096 -print_final_stats=1
        -artifact_prefix="$work/artifacts/$t-")
  case $t in
    definition|form_reader) args+=(-dict="$root/tests/fuzz/definition.dict" -max_len=8192) ;;
  esac
  echo "run-fuzzers: $t for ${seconds}s"
  "$binary" "${args[@]}" "$corpus" >"$work/$t.log" 2>&1 &
  pids+=($!)
done

failed=0
for i in "${!targets[@]}"; do
  t=${targets[$i]}
  if wait "${pids[$i]}"; then status=ok; else status=FAILED; failed=1; fi
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$work/$t.log" | grep -o '[0-9]*$' || true)
  cov=$(grep -oE "cov: [0-9]+ ft: [0-9]+" "$work/$t.log" | tail -n 1 | grep -oE 'cov: [0-9]+ ft: [0-9]+' || true)
  echo "run-fuzzers: $t: $status, ${runs:-?} runs, ${cov:-no coverage line}, $(find "$work/corpus/$t" -type f | wc -l) corpus files"
  if [ "$status" = FAILED ]; then
    grep -E 'ERROR|SUMMARY|runtime error|==[0-9]+==|abort|terminate' "$work/$t.log" | head -n 20 >&2 || true
    echo "run-fuzzers: log $work/$t.log; input in $work/artifacts/" >&2
  fi
done
exit $failed
