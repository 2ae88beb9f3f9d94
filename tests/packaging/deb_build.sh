#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package as a user does, with scripts/package.sh, and
# writes the path that it prints as its last line to PATH_FILE for the
# tests that read the package. It builds twice, first under a private
# umask (077, as a careful user has) and then under Debian's usual 022,
# and the two packages must be the same bytes: neither the umask nor a
# second build may change what is packed.
# Usage: deb_build.sh SOURCE_DIR PATH_FILE
set -euo pipefail
source_dir=${1:?usage: deb_build.sh SOURCE_DIR PATH_FILE}
path_file=${2:?usage: deb_build.sh SOURCE_DIR PATH_FILE}

rm -f "$path_file"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
log=$work/log

# Runs scripts/package.sh under UMASK; prints the package's path.
build() {
  local mask=$1 deb
  if ! (umask "$mask" && "$source_dir/scripts/package.sh") >"$log" 2>&1; then
    cat "$log" >&2
    echo "FAIL: scripts/package.sh failed under umask $mask" >&2
    return 1
  fi
  deb=$(tail -n 1 "$log")
  case $deb in
    /*.deb) ;;
    *) cat "$log" >&2; echo "FAIL: the last line is not the package's absolute path: '$deb'" >&2; return 1 ;;
  esac
  if ! dpkg-deb --info "$deb" >/dev/null; then
    echo "FAIL: $deb is not a Debian package" >&2
    return 1
  fi
  echo "$deb"
}

# What a package holds, with modes and owners: its ar members, then the
# members of its control and data archives.
listing() {
  ar tv "$1"
  dpkg-deb --ctrl-tarfile "$1" | tar -tvf -
  dpkg-deb --fsys-tarfile "$1" | tar -tvf -
}

deb=$(build 077) || exit 1
cp "$deb" "$work/umask-077.deb"
deb=$(build 022) || exit 1
if ! cmp -s "$work/umask-077.deb" "$deb"; then
  diff -u --label "built under umask 077" --label "built under umask 022" \
    <(listing "$work/umask-077.deb") <(listing "$deb") || true
  echo "FAIL: the package built under umask 077 is not the same bytes as the one built under 022 (above)"
  exit 1
fi
echo "$deb" >"$path_file"
echo "built $deb, the same bytes under umask 077 and 022: $(sha256sum "$deb" | cut -d ' ' -f 1)"
