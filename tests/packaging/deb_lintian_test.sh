#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs lintian on the Debian package: no error, no warning and no
# informational tag may remain (the package carries no overrides). The
# pedantic tags are shown but do not fail the test.
# Usage: deb_lintian_test.sh PATH_FILE   (exits 77, skipped, without lintian)
set -euo pipefail
path_file=${1:?usage: deb_lintian_test.sh PATH_FILE}
if ! command -v lintian >/dev/null; then
  echo "lintian is not installed (scripts/install-deps.sh installs it)"
  exit 77
fi
deb=$(cat "$path_file")
# An override that no longer matches (unused-override) fails it too: it
# would hide the tag should it come back for another reason.
status=0
report=$(lintian --pedantic --display-info "$deb" 2>&1) || status=$?
printf '%s\n' "$report"
# 1 is lintian's "tags found", which the check below reads; anything else
# means lintian itself did not run through.
if ((status > 1)); then
  echo "FAIL: lintian ended with status $status"
  exit 1
fi
if printf '%s\n' "$report" | grep -qE '^[EWI]: '; then
  echo "FAIL: lintian reports the tags above on $deb"
  exit 1
fi
echo "lintian: $(basename "$deb") is clean"
