#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds Gestavo's Debian package from this checkout with CPack, with
# Debian's own build flags, and prints the package's path as its last line.
# Installs only what building the package needs (install-deps.sh --build).
# Two checkouts of the same commit give the same bytes, wherever they are
# and whenever they are built: every time stored is the latest changelog
# entry's (SOURCE_DATE_EPOCH, unless it is set already), and the build's
# path is taken out of the program (dpkg-buildflags' -ffile-prefix-map).
# The caller's umask does not reach the package either: every folder in
# it is 0755, every file 0644 or 0755, whoever builds it.
# Usage: scripts/package.sh        (then: sudo apt install ./<that path>)
set -euo pipefail
# CMake creates the install's folders, and CPack the package's own files,
# with the modes that the umask leaves; CMake sets the files' modes itself.
umask 022
cd "$(dirname "$0")/.."
scripts/install-deps.sh --build

build=build/package
mkdir -p "$build"
# One package build at a time in this build directory: the test suite of
# each preset builds the package here too.
exec 9>"$build/.lock"
flock 9

# The flags Debian builds its packages with, every hardening feature on:
# position-independent executable, full RELRO with immediate binding,
# stack protector and fortified libc calls. The package preset reads them
# from the environment; the development presets keep their own flags.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
eval "$(dpkg-buildflags --export=sh)"
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(dpkg-parsechangelog -l debian/changelog -S Timestamp)
fi
export SOURCE_DATE_EPOCH

cmake --preset package >&2
cmake --build --preset package >&2
# CPack packs in a folder of its own; the package then replaces the one in
# $build/deb in a single rename, so that whoever reads that path (another
# build's tests, an apt install) sees the old package or the new one,
# never one half written or none.
rm -rf "$build/cpack"
cpack --config "$build/CPackConfig.cmake" -B "$build/cpack" >&2
debs=("$build"/cpack/*.deb)
if [ "${#debs[@]}" -ne 1 ] || [ ! -f "${debs[0]}" ]; then
  echo "package.sh: expected one package in $build/cpack, found: ${debs[*]}" >&2
  exit 1
fi
name=$(basename "${debs[0]}")
mkdir -p "$build/deb"
mv -f "${debs[0]}" "$build/deb/$name"
# Another version's package, from an older checkout, is not this one.
find "$build/deb" -mindepth 1 -maxdepth 1 ! -name "$name" -exec rm -rf {} +
realpath "$build/deb/$name"
