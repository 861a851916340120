#!/usr/bin/env bash
# Runs the window's tests in a virtual X display of their own and prints
# GoogleTest's summary; the exit status is non-zero when a test fails or the
# run hangs past the time limit (MITES_GUI_TEST_TIMEOUT seconds, default 600).
#
#   bash scripts/gui-tests.sh BUILD/tests/app/mites_gui_tests [gtest options]
#   bash scripts/gui-tests.sh BUILD/tests/app/mites_gui_tests --screenshots=DIR
#
# The second form writes pictures of the frame (frame.png, frame-status.png),
# the key dialog when enciphering (key-dialog.png) and deciphering
# (key-dialog-decipher.png), the progress dialog (progress.png,
# progress-dialog.png), a dropped file's question (question.png) and key
# dialog (key-dialog-drop.png), an outcome box (outcome.png), the check
# command's box (check-ok.png), the results list of three files
# (results-list.png) and the whole screen (screen.png) into DIR;
# --screenshot-set=dark, de or scaled adds the pictures of that setting
# (tests/app/screenshots.h).
# scripts/screenshots.sh takes them with a window manager, for docs/.
set -euo pipefail
if [ $# -lt 1 ] || [ ! -x "$1" ]; then
  echo "usage: $0 PATH/TO/mites_gui_tests [options]" >&2
  exit 2
fi
binary="$1"
shift
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1 GDK_BACKEND=x11
# Under the leak checker, the desktop libraries' own lifetime allocations are not ours.
export LSAN_OPTIONS="suppressions=$root/tests/app/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
exec timeout --kill-after=15 "${MITES_GUI_TEST_TIMEOUT:-600}" \
  xvfb-run -a -s "-screen 0 1280x1024x24" "$binary" "$@"
