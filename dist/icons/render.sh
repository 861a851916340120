#!/usr/bin/env bash
# Renders the PNG sizes of the icon from jumping-mites.svg into the hicolor
# layout beside it. The PNGs are kept in the repository, so the build needs no
# SVG renderer: run this again (it needs rsvg-convert, package librsvg2-bin)
# after changing the SVG.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
for size in 16 22 24 32 48 64 128 256; do
  mkdir -p "hicolor/${size}x${size}/apps"
  rsvg-convert --width "$size" --height "$size" jumping-mites.svg -o "hicolor/${size}x${size}/apps/jumping-mites.png"
done
