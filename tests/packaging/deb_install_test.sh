#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian package with apt as a user would, starts the
# installed program, removes the package again and checks that nothing is
# left behind and nothing else went: the paths under /usr and /etc are the
# same before and after.
# Runs only as root, and never over a gestavo that is already installed
# (exits 77, skipped, then).
# Usage: deb_install_test.sh PATH_FILE
set -euo pipefail
path_file=${1:?usage: deb_install_test.sh PATH_FILE}
if [ "$(id -u)" -ne 0 ]; then
  echo "not root: apt cannot install the package"
  exit 77
fi
if dpkg-query -W -f='${Status}' gestavo 2>/dev/null | grep -q 'installed'; then
  echo "a gestavo package is installed already; it is left alone"
  exit 77
fi
deb=$(cat "$path_file")
# One install at a time on this machine, whichever build's tests run.
exec 9>/var/lock/gestavo-deb-install-test.lock
flock 9

work=$(mktemp -d)
trap 'dpkg --purge gestavo >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
paths() { find /usr /etc -xdev -print 2>/dev/null | LC_ALL=C sort; }
paths >"$work/before"

export DEBIAN_FRONTEND=noninteractive
if ! apt-get install -y -qq --no-install-recommends "$deb" >"$work/install.log" 2>&1; then
  cat "$work/install.log"
  echo "FAIL: apt-get install $deb"
  exit 1
fi
while IFS= read -r file; do
  [ -e "$file" ] || { echo "FAIL: $file of the package is missing after the install"; exit 1; }
done < <(dpkg -L gestavo)

# The installed program starts and ends on SIGTERM with exit code 0.
runtime="$work/runtime"
mkdir -m 700 "$runtime"
QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$runtime" /usr/bin/gestavo 2>"$work/stderr" &
pid=$!
sleep 2
if ! kill -0 "$pid" 2>/dev/null; then
  wait "$pid" || true
  cat "$work/stderr"
  echo "FAIL: /usr/bin/gestavo ended by itself"
  exit 1
fi
kill -TERM "$pid"
status=0
wait "$pid" || status=$?
if [ "$status" -ne 0 ]; then
  cat "$work/stderr"
  echo "FAIL: /usr/bin/gestavo ended with $status on SIGTERM"
  exit 1
fi

if ! apt-get remove -y -qq gestavo >"$work/remove.log" 2>&1; then
  cat "$work/remove.log"
  echo "FAIL: apt-get remove gestavo"
  exit 1
fi
if dpkg-query -W -f='${Status}' gestavo 2>/dev/null | grep -q 'installed\|config-files'; then
  echo "FAIL: gestavo is still known to dpkg after apt-get remove: $(dpkg-query -W -f='${Status}' gestavo)"
  exit 1
fi
paths >"$work/after"
if ! diff "$work/before" "$work/after"; then
  echo "FAIL: the paths under /usr and /etc differ after the install and removal (above)"
  exit 1
fi
echo "installed, started, removed: nothing left behind"
