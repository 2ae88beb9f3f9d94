#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the build into a fresh prefix, as `cmake --install` does for a
# user, and checks that every file is where desktops look for it and that
# the files agree with each other; then that scripts/uninstall.sh removes
# what an install wrote and nothing else, also after a staged (DESTDIR)
# install, and never a file that a Debian package owns.
# The installs name their component, so that their lists of files go to
# install_manifest_Unspecified.txt and a user's own install_manifest.txt
# in the same build folder is left as it is.
# Usage: install_test.sh CMAKE BUILD_DIR APPSTREAM_VALIDATE UNINSTALL
set -euo pipefail
usage="usage: install_test.sh CMAKE BUILD_DIR APPSTREAM_VALIDATE UNINSTALL"
cmake=${1:?$usage}
build=${2:?$usage}
appstream_validate=${3:?$usage}
uninstall=${4:?$usage}
id=io.github.gestavo.Gestavo
manifest=$build/install_manifest_Unspecified.txt

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
"$cmake" --install "$build" --component Unspecified --prefix "$prefix" >/dev/null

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

# The uninstall removes every file that the install wrote.
files=$(find "$prefix" -type f | wc -l)
if ! bash "$uninstall" "$manifest" >"$work/uninstall.log" 2>&1; then
  cat "$work/uninstall.log"
  fail "uninstall.sh failed after an install into $prefix"
fi
left=$(find "$prefix" ! -type d)
[ -z "$left" ] || fail "uninstall.sh left files of the install: $left"

# Puts a file of another's at each path of the manifest, below ROOT.
plant_others() {
  local root=$1 path
  while IFS= read -r path || [ -n "$path" ]; do
    mkdir -p "$root$(dirname "$path")"
    echo "not this install's" >"$root$path"
  done <"$manifest"
}
# Runs the uninstall from FOLDER: the files that WHAT wrote below STAGE
# go, the others' below OTHERS stay.
check_uninstall() {
  local what=$1 folder=$2 stage=$3 others=$4 left kept
  if ! (cd "$folder" && bash "$uninstall" "$manifest") >"$work/uninstall.log" 2>&1; then
    cat "$work/uninstall.log"
    fail "uninstall.sh failed after $what"
  fi
  left=$(find "$stage" ! -type d)
  [ -z "$left" ] || fail "uninstall.sh left files of $what: $left"
  kept=$(grep -rlx "not this install's" "$others" | wc -l)
  ((kept == files)) || fail "uninstall.sh after $what removed $((files - kept)) of the $files files of another's"
}

# After a staged install, the staged files go, and the files at the same
# paths without the DESTDIR (there: what a package installed) stay.
stage=$work/stage
DESTDIR=$stage "$cmake" --install "$build" --component Unspecified --prefix "$prefix" >/dev/null
staged=$(find "$stage" -type f | wc -l)
((staged == files)) || fail "the staged install wrote $staged files, the plain one $files"
plant_others ""
check_uninstall "an install into DESTDIR=$stage" "$work" "$stage" "$prefix"

# A relative DESTDIR stands for the folder below where the install ran; the
# uninstall, run from elsewhere, removes the files there and not those
# at the same relative paths below its own folder.
mkdir -p "$work/here" "$work/elsewhere"
(cd "$work/here" && DESTDIR=relative "$cmake" --install "$build" --component Unspecified --prefix "$prefix" >/dev/null)
plant_others "$work/elsewhere/relative"
check_uninstall "an install into a relative DESTDIR" "$work/elsewhere" "$work/here/relative" "$work/elsewhere/relative"

# A file of the install that a Debian package owns (as /usr/bin/gestavo
# of the installed package after `cmake --install --prefix /usr`) is named
# and left in place after a plain install, and removed after a staged one,
# whose files are never the package's. No system file is put at risk:
# dpkg-query, first on the PATH, is a stand-in that gives two files of this
# test's own install to a package "stand-in".
shim=$work/shim
mkdir -p "$shim"
owned=("$prefix/bin/gestavo" "$prefix/share/applications/$id.desktop")
printf '%s\n' "${owned[@]}" >"$shim/owned"
cat >"$shim/dpkg-query" <<SHIM
#!/bin/sh
# dpkg-query -S PATH: "stand-in: PATH" for the paths listed in owned.
[ "\$1" = -S ] && [ \$# -eq 2 ] || { echo "dpkg-query stand-in: unexpected arguments: \$*" >&2; exit 2; }
if grep -qxF -- "\$2" "$shim/owned"; then echo "stand-in: \$2"; exit 0; fi
echo "dpkg-query: no path found matching pattern \$2" >&2
exit 1
SHIM
chmod +x "$shim/dpkg-query"
# Runs the uninstall from the work folder with the stand-in; status in $status.
uninstall_beside_package() {
  status=0
  (cd "$work" && PATH=$shim:$PATH bash "$uninstall" "$manifest") >"$work/uninstall.log" 2>&1 || status=$?
}

"$cmake" --install "$build" --component Unspecified --prefix "$prefix" >/dev/null
uninstall_beside_package
before=$failures
((status == 1)) || fail "uninstall.sh ended with $status, not 1, after leaving files of a package"
for file in "${owned[@]}"; do
  [ -f "$file" ] || fail "uninstall.sh removed $file, which a package owns"
  grep -qxF "uninstall.sh: left $file: it belongs to stand-in" "$work/uninstall.log" ||
    fail "uninstall.sh did not name $file as the package's"
done
left=$(find "$prefix" ! -type d | LC_ALL=C sort)
[ "$left" = "$(printf '%s\n' "${owned[@]}" | LC_ALL=C sort)" ] ||
  fail "uninstall.sh left other files than the package's: $left"
((failures == before)) || cat "$work/uninstall.log"

# After a staged install the staged files go, those at the package's paths
# too, and the package's own stay.
rm -rf "$prefix" "$stage"
DESTDIR=$stage "$cmake" --install "$build" --component Unspecified --prefix "$prefix" >/dev/null
plant_others ""
uninstall_beside_package
before=$failures
((status == 0)) || fail "uninstall.sh ended with $status after a staged install"
for file in "${owned[@]}"; do
  [ ! -e "$stage$file" ] || fail "uninstall.sh left the staged $stage$file, taking it for the package's $file"
done
left=$(find "$stage" ! -type d)
[ -z "$left" ] || fail "uninstall.sh left files of a staged install: $left"
kept=$(grep -rlx "not this install's" "$prefix" | wc -l)
((kept == files)) || fail "uninstall.sh after a staged install removed $((files - kept)) of the $files files of another's"
((failures == before)) || cat "$work/uninstall.log"

((failures == 0)) || exit 1
echo "every installed file is in its place; uninstall.sh removes the $files files of a plain, a staged and a relatively staged install, and only those; it names and leaves a package's file after a plain install"
