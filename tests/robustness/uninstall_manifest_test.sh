#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# scripts/uninstall.sh against manifests that `cmake --install` may write
# or that a user may keep from an older install, each in a folder of the
# test's own: it removes a dangling link that the install wrote, reads past
# an empty line, leaves a directory and all it holds, and refuses a
# relative DESTDIR record without removing anything. dpkg-query is a
# stand-in that owns nothing, so the machine's packages play no part.
# Usage: uninstall_manifest_test.sh UNINSTALL
set -euo pipefail
uninstall=${1:?usage: uninstall_manifest_test.sh UNINSTALL}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/shim"
cat >"$work/shim/dpkg-query" <<'SHIM'
#!/bin/sh
echo "dpkg-query: no path found matching pattern $2" >&2
exit 1
SHIM
chmod +x "$work/shim/dpkg-query"

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Runs the uninstall on MANIFEST from the work folder; status in $status.
run_uninstall() {
  status=0
  (cd "$work" && PATH=$work/shim:$PATH bash "$uninstall" "$1") >"$work/log" 2>&1 || status=$?
}

# Case, manifest lines (below ROOT, or below the stage with DESTDIR), and
# what must hold afterwards.
case_dir() { rm -rf "$work/case"; mkdir -p "$work/case/root/bin" "$work/case/root/share/doc"; }

# A link that points nowhere is a file of the install all the same.
case_dir
root=$work/case/root
echo program >"$root/bin/tool"
ln -s /nonexistent/target "$root/bin/dangling"
printf '%s\n' "$root/bin/dangling" "$root/bin/tool" >"$work/case/install_manifest.txt"
run_uninstall "$work/case/install_manifest.txt"
((status == 0)) || { cat "$work/log"; fail "a dangling link: exit $status"; }
[ ! -L "$root/bin/dangling" ] || fail "a dangling link of the install was left"
[ ! -e "$root/bin/tool" ] || fail "a file after a dangling link was left"

# An empty line (a manifest edited by hand, or joined from two) names no
# file: after a staged install it must not stand for the stage itself.
case_dir
stage=$work/case/stage
mkdir -p "$stage/usr/bin" "$stage/usr/share"
echo a >"$stage/usr/bin/first"
echo b >"$stage/usr/share/second"
printf '%s\n' /usr/bin/first "" /usr/share/second >"$work/case/install_manifest.txt"
printf '%s' "$stage" >"$work/case/install_manifest.destdir"
run_uninstall "$work/case/install_manifest.txt"
((status == 0)) || { cat "$work/log"; fail "an empty line after a staged install: exit $status"; }
[ ! -e "$stage/usr/bin/first" ] || fail "an empty line: the file before it was left"
[ ! -e "$stage/usr/share/second" ] || fail "an empty line: the file after it was left"
[ -d "$stage" ] || fail "an empty line: the stage itself was removed"

# A directory in the manifest is left as it is, with what it holds (a
# user's own files, say), however the uninstall ends.
case_dir
mkdir -p "$root/share/doc/gestavo"
echo mine >"$root/share/doc/gestavo/notes"
echo x >"$root/bin/tool"
echo y >"$root/bin/after"
printf '%s\n' "$root/bin/tool" "$root/share/doc/gestavo" "$root/bin/after" >"$work/case/install_manifest.txt"
run_uninstall "$work/case/install_manifest.txt"
[ -f "$root/share/doc/gestavo/notes" ] || fail "a directory in the manifest: the file inside it was removed"
[ -d "$root/share/doc/gestavo" ] || fail "a directory in the manifest was removed"
[ ! -e "$root/bin/tool" ] || fail "a directory in the manifest: the file before it was left"
[ ! -e "$root/bin/after" ] || fail "a directory in the manifest: the file after it was left"
((status == 1)) || { cat "$work/log"; fail "a directory left in place: exit $status, not 1"; }
grep -q "left $root/share/doc/gestavo: it is a directory" "$work/log" || { cat "$work/log"; fail "the directory left is not named"; }

# A relative DESTDIR record (an older install's) names other files from
# each folder it is read in: refused, with exit 1, and nothing removed,
# neither below it nor at the paths without it.
case_dir
mkdir -p "$work/relative/usr/bin" "$work/usr/bin"
echo staged >"$work/relative/usr/bin/gestavo-test-file"
echo plain >"$work/usr/bin/gestavo-test-file"
printf '%s\n' /usr/bin/gestavo-test-file >"$work/case/install_manifest.txt"
printf '%s' relative >"$work/case/install_manifest.destdir"
run_uninstall "$work/case/install_manifest.txt"
((status == 1)) || fail "a relative DESTDIR record: exit $status, not 1"
grep -q 'is relative' "$work/log" || fail "a relative DESTDIR record is not named: $(cat "$work/log")"
[ -f "$work/relative/usr/bin/gestavo-test-file" ] || fail "a relative DESTDIR record: a file below it was removed"
[ -f "$work/usr/bin/gestavo-test-file" ] || fail "a relative DESTDIR record: a file without it was removed"

((failures == 0)) || exit 1
echo "uninstall.sh removes a dangling link, reads past an empty line, leaves a directory and refuses a relative DESTDIR"
