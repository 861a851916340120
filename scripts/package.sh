#!/usr/bin/env bash
# Builds the Debian package of Jumping Mites (the tool, the window, its
# desktop entry, icon, manual pages, bash completion and message catalogs)
# with CPack and prints the path of the .deb on its last line.
#
#   bash scripts/package.sh [BUILD_FOLDER]     (default: build/package)
#
# MITES_JOBS sets the build's parallel jobs (default: all cores).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build/package}"
bash "$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMITES_BUILD_GUI=ON \
  -DMITES_BUILD_TESTS=OFF -DMITES_BUILD_BENCH=OFF -DMITES_SANITIZE=OFF >&2
cmake --build "$build" -j "${MITES_JOBS:-$(nproc)}" --target mites jumping-mites mites_catalogs mites_translated_dist >&2
(cd "$build" && rm -f ./*.deb && cpack -G DEB >&2)
deb="$(ls "$build"/*.deb)"
echo "$deb"
