#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs, from Debian's packages, what Gestavo needs. Safe to run again:
# it only calls apt-get when something is missing.
# Usage: scripts/install-deps.sh           everything: build, run and test
#        scripts/install-deps.sh --build   only what building the package needs
#        scripts/install-deps.sh --list build|test   prints a set, one a line
set -euo pipefail

# What building the Debian package needs: build-essential and the
# Build-Depends of debian/control that are not marked <!nocheck>
# (debhelper-compat is debhelper's). scripts/package.sh installs these
# alone; tests/packaging checks that the two lists agree.
build_packages=(
  build-essential debhelper
  cmake ninja-build pkg-config
  qt6-base-dev libfontconfig-dev libxcb1-dev
)

# What the tests, the benchmarks and the other presets need besides,
# including the Build-Depends marked <!nocheck> (the tests that the package
# build runs). scripts/test.sh and scripts/run.sh install both sets.
test_packages=(
  qt6-base-dev-tools libqt6svg6
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-liberation fontconfig
  xvfb xauth xdotool x11-utils imagemagick libx11-dev libxcb-damage0-dev
  dbus-daemon valgrind
  clang libclang-rt-14-dev
  desktop-file-utils appstream
  qt6-wayland weston file qt6-base-private-dev
  qt6-gtk-platformtheme fonts-dejavu-core fonts-urw-base35 fonts-noto-core
  x11-xserver-utils openbox qt6ct
  xserver-xorg-core xserver-xorg-video-dummy fonts-freefont-ttf fonts-lato
  lintian man-db librsvg2-bin
  dbus at-spi2-core python3-gi gir1.2-atspi-2.0 python3-pyatspi orca procps dconf-cli
  locales
)

packages=("${build_packages[@]}" "${test_packages[@]}")
case ${1:-} in
  '') ;;
  --build) packages=("${build_packages[@]}") ;;
  --list)
    case ${2:-} in
      build) printf '%s\n' "${build_packages[@]}" ;;
      test) printf '%s\n' "${test_packages[@]}" ;;
      *) echo "usage: install-deps.sh --list build|test" >&2; exit 2 ;;
    esac
    exit 0 ;;
  *) echo "usage: install-deps.sh [--build | --list build|test]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
  echo "Installing: ${missing[*]}" >&2
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
