#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs, from Debian's packages, everything needed to build, run and test
# Gestavo. Safe to run again: it only calls apt-get when something is missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6svg6
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-liberation fontconfig libfontconfig-dev
  xvfb xauth xdotool x11-utils imagemagick libx11-dev libxcb1-dev libxcb-damage0-dev
  dbus-daemon valgrind
  clang libclang-rt-14-dev
  desktop-file-utils appstream
  qt6-wayland weston file qt6-base-private-dev
  qt6-gtk-platformtheme fonts-dejavu-core fonts-urw-base35 fonts-noto-core
  x11-xserver-utils openbox qt6ct
  lintian man-db librsvg2-bin
  dbus dbus-daemon at-spi2-core python3-gi gir1.2-atspi-2.0 python3-pyatspi orca procps
  locales
)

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
