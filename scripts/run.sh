#!/usr/bin/env bash
# Installs what is missing, builds, and opens Jumping Mites. With arguments
# it runs the command-line tool `mites` instead; without a display the window
# says so and points to the tool.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/install-deps.sh"
build="$root/build/release"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
# ninja prints compiler errors on standard output: they go to standard error,
# visible, while standard output stays the tool's own
cmake --build "$build" -j "$(nproc)" >&2

if [ $# -gt 0 ] || [ ! -x "$build/app/jumping-mites" ]; then
  exec "$build/mites" "$@"
fi
status=0
"$build/app/jumping-mites" || status=$?
if [ "$status" -ne 0 ]; then
  echo "From here the tool runs as: ./scripts/run.sh COMMAND FILE... (./scripts/run.sh --help lists the commands)" >&2
fi
exit "$status"
