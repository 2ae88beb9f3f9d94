#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Removes the files that the last `cmake --install` of a build folder wrote,
# where it wrote them: install_manifest.txt lists their paths without the
# DESTDIR of a staged install, and install_manifest.destdir (written by the
# same install) gives that DESTDIR back. A file that a Debian package owns
# is never removed (such as /usr/bin/gestavo of the installed package after
# a `cmake --install --prefix /usr`): it is named and left in place.
# Directories are left in place too. Exits 1 if a file was left.
# (The manifest ends without a newline: its last line is read too.)
# Usage: scripts/uninstall.sh [BUILD_DIR | MANIFEST]   (default: build/default)
set -euo pipefail
where=${1:-$(dirname "$0")/../build/default}
if [ -d "$where" ]; then manifest=$where/install_manifest.txt; else manifest=$where; fi
if [ ! -f "$manifest" ]; then
  echo "uninstall.sh: no $manifest: nothing was installed from there" >&2
  exit 1
fi
destdir=
if [ -f "${manifest%.txt}.destdir" ]; then
  destdir=$(cat "${manifest%.txt}.destdir")
fi
# An older record may hold a relative DESTDIR, which would name other files
# from here than the install wrote.
case $destdir in
  ''|/*) ;;
  *) echo "uninstall.sh: the install's DESTDIR \"$destdir\" is relative; remove its files by hand" >&2; exit 1 ;;
esac

left=0
while IFS= read -r path || [ -n "$path" ]; do
  [ -n "$path" ] || continue
  target=$destdir$path
  if [ ! -e "$target" ] && [ ! -L "$target" ]; then
    continue
  fi
  # An install writes files and links, never a directory: a directory named
  # here is someone's, with whatever it holds. Left, and the rest goes on.
  if [ -d "$target" ] && [ ! -L "$target" ]; then
    echo "uninstall.sh: left $target: it is a directory" >&2
    left=1
    continue
  fi
  # dpkg knows the paths of the packages it installed, without DESTDIR.
  if [ -z "$destdir" ] && owner=$(dpkg-query -S "$path" 2>/dev/null); then
    echo "uninstall.sh: left $path: it belongs to ${owner%%:*}" >&2
    left=1
    continue
  fi
  rm -f -- "$target"
  echo "removed $target"
done <"$manifest"
exit "$left"
