#!/usr/bin/env bash
# Takes pictures of the window (the frame, the key dialog, the progress
# dialog, the question and outcome boxes of a dropped file, the results list
# of three files) in a virtual X display with a small window manager, so that
# the title bars show, and writes them into docs/ (or FOLDER) for the README.
# Then the same display once more for each setting the window must stand: the
# key dialog under a dark theme (key-dialog-dark.png), the frame in German
# (frame-de.png) and the key dialog at twice the scale (key-dialog-scaled.png).
#
#   bash scripts/screenshots.sh [BUILD_FOLDER [FOLDER]]
#
# BUILD_FOLDER is a build with the window and its tests (default
# build/release, as scripts/test.sh makes it).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build/release}"
folder="$(realpath -m "${2:-$root/docs}")"
binary="$build/tests/app/mites_gui_tests"
if [ ! -x "$binary" ]; then
  echo "screenshots: $binary is not built (cmake --build $build --target mites_gui_tests)" >&2
  exit 2
fi
bash "$root/scripts/install-deps.sh"
export GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1 GDK_BACKEND=x11

# One display with its window manager for each set; the pictures are taken
# once the window manager has taken over the screen.
shoot() {
  timeout --kill-after=15 300 xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
    openbox --sm-disable >/dev/null 2>&1 &
    manager=$!
    sleep 2
    status=0
    "$0" "$@" || status=$?
    kill "$manager"
    exit "$status"' "$binary" --screenshots="$folder" "$@"
}

shoot
GTK_THEME=Adwaita:dark shoot --screenshot-set=dark
# The window's texts follow LANGUAGE (the catalogs of the build); the C.UTF-8
# locale is there on every system.
LANG=C.UTF-8 LC_ALL=C.UTF-8 LANGUAGE=de shoot --screenshot-set=de
GDK_SCALE=2 shoot --screenshot-set=scaled
