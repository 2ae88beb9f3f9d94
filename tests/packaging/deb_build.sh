#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package as a user does, with scripts/package.sh, and
# writes the path that it prints as its last line to PATH_FILE for the
# tests that read the package.
# Usage: deb_build.sh SOURCE_DIR PATH_FILE
set -euo pipefail
source_dir=${1:?usage: deb_build.sh SOURCE_DIR PATH_FILE}
path_file=${2:?usage: deb_build.sh SOURCE_DIR PATH_FILE}

rm -f "$path_file"
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! "$source_dir/scripts/package.sh" >"$log" 2>&1; then
  cat "$log"
  echo "FAIL: scripts/package.sh failed"
  exit 1
fi
deb=$(tail -n 1 "$log")
case $deb in
  /*.deb) ;;
  *) cat "$log"; echo "FAIL: the last line is not the package's absolute path: '$deb'"; exit 1 ;;
esac
if ! dpkg-deb --info "$deb" >/dev/null; then
  echo "FAIL: $deb is not a Debian package"
  exit 1
fi
echo "$deb" >"$path_file"
echo "built $deb"
