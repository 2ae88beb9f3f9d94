#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The check that debian/control's Build-Depends and install-deps.sh's sets
# agree (tests/packaging/build_depends_test.sh) fails for a disagreement
# either way: run on copies of the two files, each changed in one place
# (a package missing from one list, or one too many in it), it must fail,
# and it must pass on the unchanged copies.
# Usage: build_needs_check_test.sh SOURCE_DIR
set -euo pipefail
source_dir=${1:?usage: build_needs_check_test.sh SOURCE_DIR}
check=$source_dir/tests/packaging/build_depends_test.sh

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# A copy of the files the check reads; then FILE's line matching PATTERN
# is replaced by the sed command's text.
fresh_copy() {
  rm -rf "$work/tree"
  mkdir -p "$work/tree/debian" "$work/tree/scripts"
  cp -p "$source_dir/debian/control" "$source_dir/debian/rules" "$work/tree/debian/"
  cp -p "$source_dir/scripts/install-deps.sh" "$work/tree/scripts/"
}
# Runs the check on the copy after `sed -i EXPRESSION FILE`; its status
# in $status. A change that sed did not make is the test's own fault.
check_changed() {
  local file=$1 expression=$2
  fresh_copy
  sed -i "$expression" "$work/tree/$file"
  if cmp -s "$work/tree/$file" "$source_dir/$file"; then
    fail "the change '$expression' of $file changed nothing: the test no longer fits the file"
    status=-1
    return
  fi
  status=0
  bash "$check" "$work/tree" >"$work/log" 2>&1 || status=$?
}

fresh_copy
if ! bash "$check" "$work/tree" >"$work/log" 2>&1; then
  cat "$work/log"
  fail "the check fails on unchanged copies of debian/control and install-deps.sh"
fi

# What is changed, in which file, and how (sed).
cases=(
  "a package build's test package missing from the test set|scripts/install-deps.sh|/^test_packages=(/,/^)/s/ fonts-noto-core\b//"
  "a build package missing from the build set|scripts/install-deps.sh|/^build_packages=(/,/^)/s/ ninja-build\b//"
  "a package in the build set that the build does not need|scripts/install-deps.sh|/^build_packages=(/,/^)/s/ cmake\b/ cmake gestavo-extra-package/"
  "a build need missing from Build-Depends|debian/control|/^ *libxcb1-dev,$/d"
  "a Build-Depends missing from the build set|debian/control|s/^\( *\)pkg-config,$/&\n\1gestavo-extra-package,/"
  "a <!nocheck> package that the package build's tests do not need|debian/control|s/^\( *\)locales <!nocheck>,$/&\n\1gestavo-extra-package <!nocheck>,/"
  "a package that the package build's tests need no longer marked <!nocheck>|debian/control|/^ *fonts-noto-core <!nocheck>,$/d"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r what file expression <<<"$entry"
  check_changed "$file" "$expression"
  ((status != -1)) || continue
  if ((status == 0)); then
    fail "the check passes with $what ($file)"
    cat "$work/log"
  fi
done

((failures == 0)) || exit 1
echo "the build needs check fails for each of ${#cases[@]} disagreements and passes on the files as they are"
