#!/usr/bin/env bash
# Installs what is missing, builds, and opens Jumping Mites. With arguments
# (or without a window to open) it runs the command-line tool `mites` instead.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/install-deps.sh"
build="$root/build/release"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "$(nproc)" >/dev/null

if [ $# -gt 0 ] || [ ! -x "$build/app/jumping-mites" ]; then
  exec "$build/mites" "$@"
fi
exec "$build/app/jumping-mites"
