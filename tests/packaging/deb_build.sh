#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package as a user does, with scripts/package.sh, and
# copies the package that it names on its last line beside PATH_FILE,
# whose path it writes there for the tests that read the package. It
# builds twice, first under a private umask (077, as a careful user has)
# and then under Debian's usual 022, and the two packages must be the same
# bytes: neither the umask nor a second build may change what is packed.
# Usage: deb_build.sh SOURCE_DIR PATH_FILE
set -euo pipefail
source_dir=${1:?usage: deb_build.sh SOURCE_DIR PATH_FILE}
path_file=${2:?usage: deb_build.sh SOURCE_DIR PATH_FILE}

rm -f "$path_file"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
log=$work/log

# Runs scripts/package.sh under UMASK; copies the package into the work
# folder at once (another build's tests may build it anew in the shared
# build folder) and prints the copy's path.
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
  mkdir "$work/umask-$mask"
  cp "$deb" "$work/umask-$mask/"
  deb=$work/umask-$mask/$(basename "$deb")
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

private=$(build 077) || exit 1
usual=$(build 022) || exit 1
if ! cmp -s "$private" "$usual"; then
  diff -u --label "built under umask 077" --label "built under umask 022" \
    <(listing "$private") <(listing "$usual") || true
  echo "FAIL: the package built under umask 077 is not the same bytes as the one built under 022 (above)"
  exit 1
fi
# The tests read a copy of their own, beside PATH_FILE.
copy=$(dirname "$path_file")/$(basename "$usual")
cp "$usual" "$copy"
echo "$copy" >"$path_file"
echo "built $(basename "$copy"), the same bytes under umask 077 and 022: $(sha256sum "$copy" | cut -d ' ' -f 1)"
