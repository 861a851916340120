#!/usr/bin/env bash
# Times the two-lane mix, a Feistel block and a hash block in the mixers'
# written-out x86-64 form (the default build) against their portable form
# (MITES_PORTABLE_MIX=ON, what every other processor runs), both built here
# in Release. The two binaries run in turn, several times, so that a drift in
# the machine's speed touches both; the table shows each form's fastest run
# and the ratio of the two.
#
# Environment: MITES_BENCH_ROUNDS (default 7, runs of each binary).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
rounds=${MITES_BENCH_ROUNDS:-7}
filter='^(bytmixpair/production/n:(65/count:1|78/count:2)|dofeistel/production/130|hash_block/production)$'

build_form() {
  local dir="$root/build/$1"; shift
  cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMITES_BUILD_BENCH=ON \
    -DMITES_BUILD_GUI=OFF -DMITES_BUILD_TESTS=OFF "$@" >/dev/null
  cmake --build "$dir" --target mites_bench -j2 >&2
}
build_form bench -DMITES_PORTABLE_MIX=OFF
build_form bench-portable -DMITES_PORTABLE_MIX=ON

work=$(mktemp -d "${TMPDIR:-/tmp}/mites-bench-forms-XXXXXX")
trap 'rm -rf "$work"' EXIT
for round in $(seq "$rounds"); do
  for form in bench bench-portable; do
    "$root/build/$form/bench/mites_bench" --benchmark_filter="$filter" \
      --benchmark_format=json --benchmark_out="$work/$form-$round.json" >/dev/null
  done
done

python3 - "$work" "$rounds" <<'PY'
import json, sys

work, rounds = sys.argv[1], int(sys.argv[2])
best = {}
for form in ("bench", "bench-portable"):
    for round in range(1, rounds + 1):
        for run in json.load(open(f"{work}/{form}-{round}.json"))["benchmarks"]:
            key = (form, run["name"])
            best[key] = min(best.get(key, float("inf")), run["real_time"])
names = sorted({name for _, name in best})
print(f"{'benchmark':<36} {'written out':>12} {'portable':>12}  ratio")
for name in names:
    fast, portable = best[("bench", name)], best[("bench-portable", name)]
    print(f"{name:<36} {fast:10.0f}ns {portable:10.0f}ns  {fast / portable:.3f}")
PY
