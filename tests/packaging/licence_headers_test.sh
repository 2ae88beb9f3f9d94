#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Every source file that git tracks names its licence in its header
# comment, as the copyright file says of the whole tree. Data (the fuzzers'
# inputs, pictures), prose and formats without comments are left out.
# Usage: licence_headers_test.sh SOURCE_DIR   (exits 77 outside a git checkout)
set -euo pipefail
cd "${1:?usage: licence_headers_test.sh SOURCE_DIR}"
if ! git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  echo "not a git checkout: nothing to list the source files by"
  exit 77
fi
missing=0
while IFS= read -r -d '' file; do
  case "$file" in
    tests/fuzz/corpus/*|*.png|*.md|*.json|LICENSE|.gitignore|debian/changelog|debian/copyright|debian/source/format) continue ;;
  esac
  if ! head -n 3 -- "$file" | grep -q 'SPDX-License-Identifier: '; then
    echo "FAIL: $file names no licence in its first lines"
    missing=1
  fi
done < <(git ls-files -z)
exit "$missing"
