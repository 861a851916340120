#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test: once in a normal
# build, once under AddressSanitizer + UndefinedBehaviorSanitizer, and the
# fuzz targets for a bounded number of inputs. MITES_QUICK=1 runs the normal
# build only.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/install-deps.sh"
jobs="$(nproc)"

configure_and_test() {
  local name="$1"; shift
  local build="$root/build/$name"
  echo "== $name build" >&2
  cmake -S "$root" -B "$build" -G Ninja "$@" >/dev/null
  cmake --build "$build" -j "$jobs"
  (cd "$build" && ctest --output-on-failure -j "$jobs" --timeout 900)
  if [ -x "$build/tests/app/mites_gui_tests" ]; then
    bash "$root/scripts/gui-tests.sh" "$build/tests/app/mites_gui_tests"
    # the key dialog's labels once more under a dark theme
    GTK_THEME=Adwaita:dark bash "$root/scripts/gui-tests.sh" "$build/tests/app/mites_gui_tests" \
      --gtest_filter='KeyDialogContrast.*'
    # the main window, the key dialog and the results list at twice the scale: nothing cut off
    GDK_SCALE=2 bash "$root/scripts/gui-tests.sh" "$build/tests/app/mites_gui_tests" \
      --gtest_filter='ScaledLayout.*'
  fi
}

configure_and_test release -DCMAKE_BUILD_TYPE=Release

if [ "${MITES_QUICK:-0}" != "1" ]; then
  # the sanitizer build also takes the mixers' portable form, so that both forms are tested
  configure_and_test sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMITES_SANITIZE=ON -DMITES_BUILD_BENCH=OFF \
    -DMITES_PORTABLE_MIX=ON
  bash "$root/scripts/fuzz.sh"
fi
