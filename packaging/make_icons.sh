#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Draws the program's icon pictures from packaging/gestavo.svg (librsvg2-bin):
# the window's own icons, and the small menu and panel sizes that only the
# installed icon theme needs.
set -euo pipefail
cd "$(dirname "$0")/.."
rsvg-convert -w 32 -h 32 packaging/gestavo.svg -o main/icons/MAINICON.png
for size in 48 64 128 256; do
  rsvg-convert -w "$size" -h "$size" packaging/gestavo.svg -o "main/icons/MAINICON-$size.png"
done
mkdir -p packaging/icons
for size in 16 24; do
  rsvg-convert -w "$size" -h "$size" packaging/gestavo.svg -o "packaging/icons/gestavo-$size.png"
done
