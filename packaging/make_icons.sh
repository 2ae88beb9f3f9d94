#!/usr/bin/env bash
# Draws the program's icon pictures from packaging/gestavo.svg (librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")/.."
rsvg-convert -w 32 -h 32 packaging/gestavo.svg -o main/icons/MAINICON.png
for size in 48 64 128 256; do
  rsvg-convert -w "$size" -h "$size" packaging/gestavo.svg -o "main/icons/MAINICON-$size.png"
done
