#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian source and binary packages as a distribution does,
# `dpkg-buildpackage -us -uc` with debian/, in a copy of the tracked tree
# outside the source folder (it needs no root). Checks that the build ran the
# tests that a package build runs and that they passed, that lintian finds
# nothing in the .changes (source and binary), that the program is
# hardened, and that the package holds the same files, with the same
# modes, and the same relations and description as the CPack package of
# scripts/package.sh.
# Usage: deb_source_build_test.sh SOURCE_DIR DEB_PATH_FILE HARDENING_TEST
#   (exits 77, skipped, without dpkg-buildpackage or debhelper)
set -euo pipefail
usage="usage: deb_source_build_test.sh SOURCE_DIR DEB_PATH_FILE HARDENING_TEST"
source_dir=${1:?$usage}
path_file=${2:?$usage}
hardening_test=${3:?$usage}
for tool in dpkg-buildpackage dh; do
  if ! command -v "$tool" >/dev/null; then
    echo "$tool is not installed (dpkg-dev, debhelper: scripts/install-deps.sh installs them)"
    exit 77
  fi
done

version=$(dpkg-parsechangelog -l "$source_dir/debian/changelog" -S Version)
arch=$(dpkg --print-architecture)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
copy=$work/gestavo-$version
mkdir "$copy"
if git -C "$source_dir" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  # Tracked and new files as they are in the working tree, not the
  # ignored build folders; a tracked file deleted in the tree stays out.
  (cd "$source_dir" && git ls-files -z -co --exclude-standard |
    tar --null -T - --ignore-failed-read -cf - 2>/dev/null) | tar -xf - -C "$copy"
else
  tar -C "$source_dir" --exclude=./build --exclude='./obj-*' -cf - . | tar -xf - -C "$copy"
fi

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

log=$work/build.log
if ! (cd "$copy" && DEB_BUILD_OPTIONS=parallel=4 dpkg-buildpackage -us -uc) >"$log" 2>&1; then
  tail -n 80 "$log"
  echo "FAIL: dpkg-buildpackage -us -uc failed (the log's end above)"
  exit 1
fi
# debhelper's test step runs CTest; it ran tests, and every one passed.
summary=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests failed out of [0-9]+' "$log" || true)
grep -qE '^100% tests passed, 0 tests failed out of [1-9]' <<<"$summary" ||
  fail "the package build ran no test or not all passed: '${summary:-no CTest summary}'"

changes=$work/gestavo_${version}_${arch}.changes
deb=$work/gestavo_${version}_${arch}.deb
for file in "$changes" "$deb" "$work/gestavo_$version.dsc" "$work/gestavo_$version.tar.xz"; do
  [ -f "$file" ] || fail "dpkg-buildpackage left no $(basename "$file")"
done
if ((failures)); then
  ls -l "$work"
  exit 1
fi
# The source package holds the tree itself, not the build's leftovers.
if tar -tJf "$work/gestavo_$version.tar.xz" | grep -E '/(obj-[^/]*|build|debian/gestavo|debian/\.debhelper)/' | head -n 3 | grep .; then
  fail "the source package holds build products (above)"
fi

# The same files and modes as the CPack package, and the same fields.
listing() { dpkg-deb -c "$1" | awk '$NF != "./" {print $1, $2, $NF}' | LC_ALL=C sort; }
cpack_deb=$(cat "$path_file")
if ! diff -u --label "CPack: $(basename "$cpack_deb")" --label "dpkg-buildpackage: $(basename "$deb")" \
    <(listing "$cpack_deb") <(listing "$deb"); then
  fail "the two packages hold different files or modes (above)"
fi
for field in Package Version Architecture Section Priority Maintainer Homepage Depends Recommends Description; do
  [ "$(dpkg-deb -f "$deb" "$field")" = "$(dpkg-deb -f "$cpack_deb" "$field")" ] ||
    fail "$field differs: '$(dpkg-deb -f "$deb" "$field")' here, '$(dpkg-deb -f "$cpack_deb" "$field")' in the CPack package"
done

echo "$deb" >"$work/deb-path"
bash "$hardening_test" "$work/deb-path" "$copy/obj-$(dpkg-architecture -qDEB_HOST_GNU_TYPE)" ||
  fail "the program of the package is not hardened (above)"

if command -v lintian >/dev/null; then
  status=0
  report=$(lintian --pedantic --display-info "$changes" 2>&1) || status=$?
  printf '%s\n' "$report"
  ((status <= 1)) || fail "lintian ended with status $status"
  if grep -qE '^[EWI]: ' <<<"$report"; then
    fail "lintian reports the tags above on $(basename "$changes")"
  fi
else
  echo "lintian is not installed: the .changes is not checked (scripts/install-deps.sh installs it)"
fi

((failures == 0)) || exit 1
echo "dpkg-buildpackage -us -uc: $(basename "$changes"), ${summary}; the same files as $(basename "$cpack_deb")"
