#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the committed tree (git archive HEAD) as Debian's builders do, in a
# clean Debian 12 chroot with only build-essential and the Build-Depends:
# `LANGUAGE=en_US:en dpkg-buildpackage -us -uc` as a normal user, with the
# package build's tests; then runs the package's autopkgtest on the result
# in another clean chroot. Needs root, debootstrap, autopkgtest and the
# Debian mirror; not a test of the suite. The chroots are made in WORK
# (default /var/tmp/gestavo-chroot-check): base/ is kept for the next run,
# the build's files go to out/, the build and test chroots are removed.
# Usage: sudo scripts/chroot-check.sh [WORK]
set -euo pipefail
umask 022
source_dir=$(cd "$(dirname "$0")/.." && pwd)
work=$(realpath -m "${1:-/var/tmp/gestavo-chroot-check}")
mirror=http://deb.debian.org/debian
for tool in debootstrap autopkgtest; do
  command -v "$tool" >/dev/null || { echo "chroot-check.sh: $tool is not installed (apt-get install $tool)" >&2; exit 1; }
done
[ "$(id -u)" -eq 0 ] || { echo "chroot-check.sh: needs root (chroot, debootstrap)" >&2; exit 1; }
version=$(dpkg-parsechangelog -l "$source_dir/debian/changelog" -S Version)

mkdir -p "$work"
if [ ! -x "$work/base/usr/bin/dpkg-buildpackage" ]; then
  rm -rf --one-file-system "$work/base"
  debootstrap --variant=buildd bookworm "$work/base" "$mirror"
fi
# Removes a chroot copy; its mounts were only in the namespace of in_chroot.
remove() { rm -rf --one-file-system "$1"; }
# Runs a command with /proc, /dev and /sys mounted in chroot ROOT, in a
# mount namespace of its own, so that the mounts end with it.
in_chroot() {
  local root=$1
  shift
  unshare -m --propagation private bash -c '
    root=$1; shift
    mount -t proc proc "$root/proc" && mount --rbind /dev "$root/dev" && mount -t sysfs sys "$root/sys" && "$@"
  ' in_chroot "$root" "$@"
}

build=$work/build test=$work/test out=$work/out
remove "$build"
remove "$test"
trap 'remove "$build"; remove "$test"' EXIT
cp -a "$work/base" "$build"
chroot "$build" useradd --create-home builder
src=/home/builder/gestavo-$version
mkdir "$build$src"
git -C "$source_dir" archive HEAD | tar -x -C "$build$src"
chroot "$build" chown -R builder:builder "$src"
echo "chroot-check.sh: build at $(git -C "$source_dir" rev-parse --short HEAD), log in $work/build.log"
in_chroot "$build" chroot "$build" sh -c "cd $src && apt-get update -qq &&
  DEBIAN_FRONTEND=noninteractive apt-get build-dep -y -qq ./" >"$work/build-dep.log" 2>&1 ||
  { tail -n 20 "$work/build-dep.log"; echo "chroot-check.sh: installing the Build-Depends failed"; exit 1; }
if ! in_chroot "$build" chroot "$build" su builder -c "cd $src && LANGUAGE=en_US:en dpkg-buildpackage -us -uc" \
    >"$work/build.log" 2>&1; then
  tail -n 40 "$work/build.log"
  echo "chroot-check.sh: dpkg-buildpackage failed (the log's end above)"
  exit 1
fi
grep -E '^[0-9]+% tests passed' "$work/build.log" || true
rm -rf "$out"
mkdir "$out"
cp "$build"/home/builder/gestavo_"$version"* "$build"/home/builder/gestavo-dbgsym_"$version"* "$out"/
remove "$build"

cp -a "$work/base" "$test"
changes=$(ls "$out"/gestavo_"$version"_*.changes)
if ! in_chroot "$test" autopkgtest "$changes" -- chroot "$test" >"$work/autopkgtest.log" 2>&1; then
  tail -n 40 "$work/autopkgtest.log"
  echo "chroot-check.sh: autopkgtest failed (the log's end above)"
  exit 1
fi
sed -n '/@@@@ summary/,$p' "$work/autopkgtest.log" | sed -n '2,/^autopkgtest/p' | grep -v '^autopkgtest'
echo "chroot-check.sh: built and tested in clean chroots; the packages are in $out"
