#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks the program in the Debian package as Debian's hardening asks:
# a position-independent executable with full RELRO (read-only relocations
# and immediate binding), the stack protector, fortified libc calls, and no
# run path, so that it loads libraries only from the system's path.
#
# The compiler leaves a fortified call unchecked when it proves the call in
# bounds, so a binary cannot show FORTIFY_SOURCE by itself; the compile
# commands of the package's build show that every object has it.
# Usage: deb_hardening_test.sh PATH_FILE [BUILD_DIR]
#   BUILD_DIR holds the build's compile_commands.json; by default the
#   folder above the package's (build/package for build/package/deb/*.deb).
set -euo pipefail
path_file=${1:?usage: deb_hardening_test.sh PATH_FILE [BUILD_DIR]}
deb=$(cat "$path_file")
build=${2:-$(dirname "$(dirname "$deb")")}

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root"
binary=$root/usr/bin/gestavo

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

header=$(readelf --file-header -W "$binary")
segments=$(readelf --program-headers -W "$binary")
dynamic=$(readelf --dynamic -W "$binary")
imports=$(readelf --dyn-syms -W "$binary" | awk '$7 == "UND" {print $8}')
sections=$(readelf --section-headers -W "$binary")

grep -qE 'Type: +DYN' <<<"$header" || fail "not position-independent: $(grep 'Type:' <<<"$header")"
grep -qE '\(FLAGS_1\).*\bPIE\b' <<<"$dynamic" || fail "no PIE flag in the dynamic section"
grep -q 'GNU_RELRO' <<<"$segments" || fail "no GNU_RELRO segment"
grep -qE '\(FLAGS\).*\bBIND_NOW\b|\(FLAGS_1\).*\bNOW\b' <<<"$dynamic" || fail "no BIND_NOW: relocations are not all read-only"
grep -q '^__stack_chk_fail@' <<<"$imports" || fail "no stack protector: __stack_chk_fail is not used"
if grep -qE '\((RPATH|RUNPATH)\)' <<<"$dynamic"; then
  fail "the program has a run path: $(grep -E '\((RPATH|RUNPATH)\)' <<<"$dynamic")"
fi
grep -q '\.symtab' <<<"$sections" && fail "the program is not stripped"
grep -q '\.comment' <<<"$sections" && fail "the program keeps its .comment section"

# Every object of the program is compiled with FORTIFY_SOURCE at 2 or 3,
# optimised (without optimisation the checks are not compiled in).
commands=$build/compile_commands.json
if [ ! -f "$commands" ]; then
  fail "no compile commands in $build"
else
  count=$(grep -c '"command":' "$commands" || true)
  unfortified=$(grep '"command":' "$commands" | grep -vE -- '-D_FORTIFY_SOURCE=[23]\b.* -O[123s]\b|-O[123s]\b.*-D_FORTIFY_SOURCE=[23]\b' || true)
  ((count > 0)) || fail "no compile command in $commands"
  [ -z "$unfortified" ] || fail "$(wc -l <<<"$unfortified") of $count compile commands lack FORTIFY_SOURCE=2/3 or optimisation, such as: $(head -n 1 <<<"$unfortified")"
  undone=$(grep '"command":' "$commands" | grep -E -- '-U_FORTIFY_SOURCE|-O0\b|-fno-stack-protector' || true)
  [ -z "$undone" ] || fail "a compile command undoes the hardening: $(head -n 1 <<<"$undone")"
fi

if ((failures)); then
  echo "$header" "$segments" "$dynamic"
  exit 1
fi
echo "$(basename "$deb"): PIE, full RELRO, stack protector, FORTIFY_SOURCE in $count compile commands, no run path"
