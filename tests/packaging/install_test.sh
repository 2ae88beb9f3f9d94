#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the build into a fresh prefix, as `cmake --install` does for a
# user, and checks that every file is where desktops look for it and that
# the files agree with each other.
# Usage: install_test.sh CMAKE BUILD_DIR APPSTREAM_VALIDATE
set -euo pipefail
cmake=${1:?usage: install_test.sh CMAKE BUILD_DIR APPSTREAM_VALIDATE}
build=${2:?usage: install_test.sh CMAKE BUILD_DIR APPSTREAM_VALIDATE}
appstream_validate=${3:?usage: install_test.sh CMAKE BUILD_DIR APPSTREAM_VALIDATE}
id=io.github.gestavo.Gestavo

prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
"$cmake" --install "$build" --prefix "$prefix" >/dev/null

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Width and height from a PNG's header chunk (bytes 16 to 23, big-endian).
png_size() {
  local b
  read -r -a b < <(od -An -tu1 -j16 -N8 "$1")
  echo "$(((b[0] << 24) | (b[1] << 16) | (b[2] << 8) | b[3]))x$(((b[4] << 24) | (b[5] << 16) | (b[6] << 8) | b[7]))"
}

[ -x "$prefix/bin/gestavo" ] || fail "bin/gestavo is missing or not executable"
# The installed program finds its libraries on the system's path only.
if readelf --dynamic -W "$prefix/bin/gestavo" | grep -qE '\((RPATH|RUNPATH)\)'; then
  fail "bin/gestavo has a run path: $(readelf --dynamic -W "$prefix/bin/gestavo" | grep -E '\((RPATH|RUNPATH)\)')"
fi
for file in share/man/man1/gestavo.1.gz share/doc/gestavo/copyright share/doc/gestavo/changelog.gz; do
  [ -f "$prefix/$file" ] || fail "$file is missing"
done

desktop=$prefix/share/applications/$id.desktop
metainfo=$prefix/share/metainfo/$id.metainfo.xml
[ -f "$desktop" ] || fail "share/applications/$id.desktop is missing"
[ -f "$metainfo" ] || fail "share/metainfo/$id.metainfo.xml is missing"

for size in 16 24 32 48 64 128 256; do
  icon=$prefix/share/icons/hicolor/${size}x${size}/apps/$id.png
  if [ ! -f "$icon" ]; then
    fail "the ${size}x${size} icon is missing"
  elif [ "$(png_size "$icon")" != "${size}x${size}" ]; then
    fail "the ${size}x${size} icon is $(png_size "$icon")"
  fi
done
svg=$prefix/share/icons/hicolor/scalable/apps/$id.svg
if [ ! -f "$svg" ]; then
  fail "the scalable icon is missing"
elif ! grep -q '<svg' "$svg"; then
  fail "the scalable icon is not an SVG drawing"
fi

if [ -f "$desktop" ]; then
  value() { sed -n "s/^$1=//p" "$desktop" | head -n 1; }
  # The entry starts the installed program and names the installed icons.
  [ "$(value Exec)" = gestavo ] || fail "Exec is '$(value Exec)', not the installed program"
  [ "$(value Icon)" = "$id" ] || fail "Icon is '$(value Icon)', not the installed icon $id"
  [ "$(value StartupWMClass)" = gestavo ] || fail "StartupWMClass is '$(value StartupWMClass)'"
  desktop-file-validate "$desktop" || fail "the installed desktop entry does not validate"
fi

if [ -f "$metainfo" ]; then
  grep -q "<id>$id</id>" "$metainfo" || fail "the metainfo's id is not $id"
  grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
    fail "the metainfo does not launch $id.desktop"
  # The tree as a whole: the metainfo finds its desktop entry.
  grep -q '<project_license>GPL-3.0-or-later</project_license>' "$metainfo" ||
    fail "the metainfo does not give the program's licence"
  bash "$appstream_validate" validate-tree "$prefix" || fail "appstreamcli validate-tree failed"
fi

if ((failures)); then
  echo "installed files:"
  (cd "$prefix" && find . -type f | sort)
  exit 1
fi
echo "every installed file is in its place"
