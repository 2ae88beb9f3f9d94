#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The build set of scripts/install-deps.sh (what scripts/package.sh
# installs) is build-essential and exactly the Build-Depends of
# debian/control that are not only for the tests; those marked <!nocheck>
# are in its test set, which scripts/test.sh installs besides. Both ways:
# the packages that the package build's tests (debian/rules' test groups)
# need are exactly those marked <!nocheck>, and each of them is in the
# test set. A package missing from a list breaks the build on a clean
# machine; one too many in the build set installs what building does not
# need, and one marked <!nocheck> that those tests do not need is installed
# by every package build for nothing.
# Usage: build_depends_test.sh SOURCE_DIR
set -euo pipefail
source_dir=${1:?usage: build_depends_test.sh SOURCE_DIR}

# The Build-Depends' package names, with the given build profiles active.
build_depends() {
  perl -MDpkg::Control::Info -MDpkg::Deps -e '
    my ($control, @profiles) = @ARGV;
    my $field = Dpkg::Control::Info->new($control)->get_source->{"Build-Depends"};
    my $deps = deps_parse($field, build_dep => 1, reduce_profiles => 1, build_profiles => \@profiles)
      or die "cannot parse the Build-Depends of $control\n";
    deps_iterate($deps, sub { print $_[0]->{package} =~ s/^debhelper-compat$/debhelper/r, "\n"; 1 });
  ' "$source_dir/debian/control" "$@" | LC_ALL=C sort -u
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
{ echo build-essential; build_depends nocheck; } | LC_ALL=C sort -u >"$work/needed"
"$source_dir/scripts/install-deps.sh" --list build | LC_ALL=C sort -u >"$work/build"
"$source_dir/scripts/install-deps.sh" --list test | LC_ALL=C sort -u >"$work/test"
build_depends | LC_ALL=C comm -23 - "$work/needed" >"$work/tests_only"

# What the tests of a package build need besides the build's own packages:
# the test groups of debian/rules, each package with why.
package_test_needs=(
  libgtest-dev      # every group's tests are GoogleTest programs
  locales           # the locale group compiles de_DE, he_IL and ar_EG from its sources
  fonts-liberation  # the window's tests measure its text in the faces of Arial and Times New Roman
  fonts-noto-core   # the class library's tests measure in the desktop's sans-serif, Noto Sans
  # the calendar's tests fit its texts in faces of other heights:
  fonts-dejavu-core fonts-urw-base35 fonts-freefont-ttf fonts-lato
)
printf '%s\n' "${package_test_needs[@]}" | LC_ALL=C sort -u >"$work/package_test_needs"

failures=0
# The list is for these groups; another group may need more.
groups=$(sed -n 's/^package_test_groups = //p' "$source_dir/debian/rules")
if [ "$groups" != "engine;classlib;ui;locale" ]; then
  echo "FAIL: debian/rules runs the test groups '$groups': see what their tests need, and update the list here"
  failures=1
fi
if ! diff -u --label "build-essential + Build-Depends (nocheck)" --label "install-deps.sh --list build" \
    "$work/needed" "$work/build"; then
  echo "FAIL: the build set of install-deps.sh is not the Build-Depends of debian/control (above)"
  failures=1
fi
missing=$(LC_ALL=C comm -23 "$work/tests_only" "$work/test")
if [ -n "$missing" ]; then
  echo "FAIL: Build-Depends only for the tests that install-deps.sh's test set lacks: $missing"
  failures=1
fi
if ! diff -u --label "the package build's tests need" --label "Build-Depends <!nocheck>" \
    "$work/package_test_needs" "$work/tests_only"; then
  echo "FAIL: the Build-Depends marked <!nocheck> are not what the package build's tests need (above)"
  failures=1
fi
if [ ! -s "$work/tests_only" ]; then
  echo "FAIL: no Build-Depends is marked <!nocheck>, yet the package build runs tests"
  failures=1
fi
((failures == 0)) || exit 1
echo "build set: $(paste -sd ' ' "$work/build"); for the package build's tests: $(paste -sd ' ' "$work/tests_only")"
