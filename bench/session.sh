# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the benchmark scripts: what each of them sets up the same way.
#
# in_private_bus runs the calling script again, once, under a session bus
# of its own, as a desktop has one.
in_private_bus() {  # the script, its arguments...
  [ -z "${GESTAVO_BENCH_BUS:-}" ] || return 0
  export GESTAVO_BENCH_BUS=1
  exec dbus-run-session -- "$@" 2> >(grep -v "Failed to set fd limit" >&2)
}

# build_targets configures BUILD_DIR (default build/default) with the
# default preset when it does not exist yet and builds the targets named;
# find_binary then gives the path of one executable built there.
build=${BUILD_DIR:-build/default}
build_targets() {  # targets...
  if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake --preset default -B "$build"
  fi
  cmake --build "$build" --target "$@" >/dev/null
}
find_binary() {  # name
  local found
  found=$(find "$build" -type f -name "$1" -perm -u+x | head -n 1)
  [ -n "$found" ] || { echo "$(basename "$0"): $1 was not built" >&2; exit 2; }
  echo "$found"
}

# make_work makes $work, a folder for the run's files, and $pids, the
# processes to end; when the script ends, also by Ctrl-C or a signal, they
# are ended and it is removed. A process that is still there 5 s after
# SIGTERM (a program under valgrind that takes long to exit) gets SIGKILL.
make_work() {
  work=$(mktemp -d)
  pids=()
  trap end_work EXIT
  trap 'exit 130' INT
  trap 'exit 143' TERM
  trap 'exit 129' HUP
}
running() {  # pid: whether it runs (an ended child not yet waited for does not)
  local state
  state=$(sed -n 's/^[0-9]* (.*) \([A-Z]\).*/\1/p' "/proc/$1/stat" 2>/dev/null) || return 1
  [ -n "$state" ] && [ "$state" != Z ] && [ "$state" != X ]
}
end_work() {
  local p left
  trap '' INT TERM HUP
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  for _ in $(seq 50); do
    left=0
    for p in "${pids[@]}"; do running "$p" && left=1; done
    [ "$left" = 0 ] && break
    sleep 0.1
  done
  for p in "${pids[@]}"; do kill -KILL "$p" 2>/dev/null || true; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
  rm -rf "$work"
}

# start_private_xvfb starts an Xvfb of our own on a free display and sets
# DISPLAY and XVFB_PID. Xvfb's
# -displayfd is not used: beside other X servers in other file-system
# namespaces it can pick a display whose socket another server holds. A
# display is ours when our server is still running once its socket is
# there and answers.
start_private_xvfb() {  # log file, Xvfb options...
  local log=$1 n tries
  shift
  for ((tries = 0; tries < 50; tries++)); do
    n=$((200 + RANDOM % 700))
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
    # -noreset: the server would reset when the last client (xdpyinfo
    # below) leaves, and refuse the next connection meanwhile.
    Xvfb ":$n" -noreset "$@" >"$log" 2>&1 &
    XVFB_PID=$!
    for _ in $(seq 100); do
      [ -S "/tmp/.X11-unix/X$n" ] && break
      kill -0 "$XVFB_PID" 2>/dev/null || break
      sleep 0.05
    done
    if kill -0 "$XVFB_PID" 2>/dev/null && DISPLAY=":$n" xdpyinfo >/dev/null 2>&1; then
      export DISPLAY=":$n"
      return 0
    fi
    kill "$XVFB_PID" 2>/dev/null || true
    wait "$XVFB_PID" 2>/dev/null || true
  done
  echo "no private Xvfb could be started" >&2
  return 1
}
