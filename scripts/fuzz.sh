#!/usr/bin/env bash
# Builds the libFuzzer targets with clang under the sanitizers and runs each
# for a bounded number of inputs. MITES_FUZZ_RUNS sets the count.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build/fuzz"
runs="${MITES_FUZZ_RUNS:-20000}"
if [ -z "$(ls "$root"/fuzz/*.cpp 2>/dev/null)" ]; then exit 0; fi
echo "== fuzz build" >&2
CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DMITES_BUILD_FUZZ=ON -DMITES_BUILD_GUI=OFF -DMITES_BUILD_BENCH=OFF -DMITES_BUILD_TESTS=OFF -DMITES_SANITIZE=ON >/dev/null
cmake --build "$build" -j "$(nproc)"
for target in "$build"/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  name="$(basename "$target")"
  corpus="$build/corpus/$name"
  mkdir -p "$corpus"
  seeds="$root/fuzz/seeds/${name#fuzz_}"
  echo "== $name: $runs inputs" >&2
  if [ -d "$seeds" ]; then
    "$target" -runs="$runs" -max_len=4096 -seed=1 "$corpus" "$seeds" 2>"$build/$name.log" \
      || { tail -40 "$build/$name.log"; exit 1; }
  else
    "$target" -runs="$runs" -max_len=4096 -seed=1 "$corpus" 2>"$build/$name.log" \
      || { tail -40 "$build/$name.log"; exit 1; }
  fi
  tail -1 "$build/$name.log" >&2
done
