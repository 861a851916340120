#!/usr/bin/env bash
# Builds the benchmarks (Release, in build/bench) and prints one table of the
# speeds that matter, all measured in this run: MB/s of encipher, decipher and
# hash beside their literal form, of the hybrid "_rsa" file both ways (16 MiB,
# key set through p and q) beside its literal form, of a batch of eight 4 MiB
# files one at a time and two at a time, and the peak resident set of
# `mites encipher` and `mites decipher` on a large file.
#
# It also times `mites encipher --remove` beside `mites encipher` of the same
# 16 MiB file: the removal reads the output back and deciphers it first; and
# a stream through `encipher - -o -` and `decipher - -o -` beside the same
# file enciphered and deciphered file to file, with the streams' peak
# resident set (standard input is spooled into a file, not memory).
#
# Then the cycles per step of each pass of the two-lane mix against the
# floor of its chain (bench/floor_bench.cpp), powmod and crtpowmod of 2048
# bits against GMP on the same operands, and last the median seconds of
# `mites key new --bits 4096` (eleven key sets, whatever
# MITES_BENCH_REPETITIONS says: the time of one is random) against its
# target of 2 s.
#
# Environment: MITES_BENCH_REPETITIONS (default 3; the table shows medians),
# MITES_BENCH_RSS_MIB (default 256, the size of the large file),
# MITES_BENCH_STREAM_MIB (default 1024, the size of the stream).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/bench"
repetitions=${MITES_BENCH_REPETITIONS:-3}
rss_mib=${MITES_BENCH_RSS_MIB:-256}
stream_mib=${MITES_BENCH_STREAM_MIB:-1024}

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMITES_BUILD_BENCH=ON \
  -DMITES_BUILD_GUI=OFF -DMITES_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target mites_bench mites -j2

work=$(mktemp -d "${TMPDIR:-/tmp}/mites-bench-sh-XXXXXX")
trap 'rm -rf "$work"' EXIT

"$build/bench/mites_bench" \
  --benchmark_filter='^BM_(EncipherFile|DecipherFile|HashFile|Literal[A-Za-z]+File|Rsa(Enc|Dec)File/3/16|CliBatchEncipher/jobs:[12])' \
  --benchmark_repetitions="$repetitions" --benchmark_report_aggregates_only=true \
  --benchmark_out="$work/bench.json" --benchmark_out_format=json >&2

# Peak resident set of one file in flight, whatever its size.
head -c "$((rss_mib * 1024 * 1024))" /dev/urandom >"$work/large"
printf 'benchmark key' >"$work/k"
peak_kib() {
  /usr/bin/time -v "$build/mites" "$@" 2>&1 >/dev/null | awk -F': ' '/Maximum resident set size/ {print $2}'
}
encipher_kib=$(peak_kib encipher --quiet --key-file "$work/k" "$work/large")
rm -f "$work/large"
decipher_kib=$(peak_kib decipher --quiet --key-file "$work/k" "$work/large_c3")

# Median seconds of a command run on a fresh copy of a 16 MiB file "source".
head -c $((16 * 1024 * 1024)) /dev/urandom >"$work/original"
median_seconds() {
  for _ in $(seq "$repetitions"); do
    cp "$work/original" "$work/source"
    local start end
    start=$(date +%s.%N)
    "$build/mites" "$@" --quiet --force --key-file "$work/k" "$work/source"
    end=$(date +%s.%N)
    awk -v a="$start" -v b="$end" 'BEGIN { print b - a }'
  done | sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'
}
encipher_seconds=$(median_seconds encipher)
remove_seconds=$(median_seconds encipher --remove)

# Seconds and peak KiB of one run of mites with its standard streams as given.
timed_run() {
  local input=$1 output=$2
  shift 2
  /usr/bin/time -f '%e %M' -o "$work/time" "$build/mites" "$@" <"$input" >"$output"
  cat "$work/time"
}
head -c "$((stream_mib * 1024 * 1024))" /dev/urandom >"$work/stream"
read -r file_enc_s _ < <(timed_run /dev/null /dev/null encipher --quiet --key-file "$work/k" "$work/stream")
read -r file_dec_s _ < <(timed_run /dev/null /dev/null decipher --quiet --force --key-file "$work/k" "$work/stream_c3")
rm -f "$work/stream_c3"
read -r stream_enc_s stream_enc_kib < <(timed_run "$work/stream" "$work/piped_c3" encipher --key-file "$work/k" - -o -)
rm -f "$work/stream"
read -r stream_dec_s stream_dec_kib < <(timed_run "$work/piped_c3" /dev/null decipher --key-file "$work/k" - -o -)

python3 - "$work/bench.json" "$rss_mib" \
  "$encipher_kib" "$decipher_kib" "$encipher_seconds" "$remove_seconds" \
  "$stream_mib" "$file_enc_s" "$file_dec_s" "$stream_enc_s" "$stream_dec_s" "$stream_enc_kib" "$stream_dec_kib" <<'PY'
import json, sys

path, rss_mib, enc_kib, dec_kib, enc_s, remove_s = sys.argv[1:7]
stream_mib, file_enc, file_dec, stream_enc, stream_dec, stream_enc_kib, stream_dec_kib = sys.argv[7:]
medians = {}
for run in json.load(open(path))["benchmarks"]:
    if run.get("run_type") == "aggregate" and run.get("aggregate_name") == "median":
        medians[run["run_name"]] = run["bytes_per_second"] / 1e6

def mbs(prefix):
    for name, value in medians.items():
        if name.startswith(prefix):
            return value
    sys.exit(f"bench.sh: no median for {prefix} in {path}")

rows = [
    ("encipher (16 MiB)", mbs("BM_EncipherFile"), mbs("BM_LiteralEncipherFile"), "literal form", 6.0),
    ("decipher (16 MiB, all cores)", mbs("BM_DecipherFile"), mbs("BM_LiteralDecipherFile"), "literal form", 20.0),
    ("hash (16 MiB)", mbs("BM_HashFile"), mbs("BM_LiteralHashFile"), "literal form", 8.0),
    ("_rsa encipher (16 MiB)", mbs("BM_RsaEncFile/3/16"), mbs("BM_LiteralRsaEncFile"), "literal form", 8.0),
    ("_rsa decipher (16 MiB)", mbs("BM_RsaDecFile/3/16"), mbs("BM_LiteralRsaDecFile"), "literal form", 8.0),
    ("batch 8 x 4 MiB, -j 2", mbs("BM_CliBatchEncipher/jobs:2"), mbs("BM_CliBatchEncipher/jobs:1"), "-j 1", 1.8),
]
print(f"{'operation':<30} {'MB/s':>8} {'against':>10}  {'ratio':>7}  {'target':>7}  against")
for name, value, base, against, target in rows:
    ratio = value / base
    mark = "" if ratio >= target else "  (below target)"
    print(f"{name:<30} {value:8.2f} {base:10.2f}  {ratio:6.2f}x  {target:6.1f}x  {against}{mark}")
print(f"encipher --remove (16 MiB, output read back and proven): {float(remove_s):.2f} s, "
      f"{float(remove_s) / float(enc_s):.2f}x the {float(enc_s):.2f} s of encipher")
for name, kib in (("encipher", enc_kib), ("decipher", dec_kib)):
    mib = int(kib) / 1024
    mark = "" if mib < 16 else "  (above the 16 MiB bound)"
    print(f"peak resident set, {name} {rss_mib} MiB: {mib:.1f} MiB{mark}")
for name, piped, plain, kib in (("encipher - -o -", stream_enc, file_enc, stream_enc_kib),
                                ("decipher - -o -", stream_dec, file_dec, stream_dec_kib)):
    ratio = float(piped) / float(plain)
    mark = "" if ratio <= 1.10 and int(kib) < 16 * 1024 else "  (outside 1.10x or 16 MiB)"
    print(f"{name} ({stream_mib} MiB): {float(piped):.2f} s, {ratio:.2f}x the {float(plain):.2f} s file to file, "
          f"peak {int(kib) / 1024:.1f} MiB{mark}")
PY

# Cycles per step against the floor per pass: each pass loop of the two-lane
# mix at the hash's length (65) and the cipher's (78), timed with the
# time-stamp counter (bench/floor_bench.cpp); the floors are written beside
# the loops in mix/mixer_passes_x86_64.h.
"$build/bench/mites_bench" --benchmark_filter='^floor/' --benchmark_format=json \
  --benchmark_out="$work/floor.json" --benchmark_out_format=json >/dev/null 2>"$work/floor.err"
python3 - "$work/floor.json" "$work/floor.err" <<'PY'
import json, sys

print(open(sys.argv[2]).read().strip())
print(f"{'cycles per step against the floor':<34} {'measured':>8} {'tenth':>7} {'floor':>7}  "
      f"{'ratio':>6}  {'target':>6}")
for run in json.load(open(sys.argv[1]))["benchmarks"]:
    name = run["name"].removeprefix("floor/").split("/iterations")[0]
    tenth = run["tsc_per_step_p10"] * run["core_per_tick"]
    ratio, mark = run["ratio"], "" if run["ratio"] <= 1.15 else "  (above target)"
    print(f"{name:<34} {run['core_per_step']:8.2f} {tenth:7.2f} {run['floor']:7.2f}  {ratio:5.2f}x  {1.15:5.2f}x{mark}")
print("core cycles: TSC ticks (reference cycles) times the core cycles per tick measured in the same run;")
print("measured is the median call, tenth the fastest tenth (less touched by other work); ratio = measured / floor")
PY

# The modular power of 2048 bits, plain and through the two primes' residues,
# against GMP on the same operands in this run: median CPU microseconds,
# lower is better, so the ratio is ours / GMP's and the target at most.
"$build/bench/mites_bench" --benchmark_filter='^BM_(powmod|crtpowmod|gmp_powm|gmp_crtpowm)/2048$' \
  --benchmark_repetitions="$repetitions" --benchmark_report_aggregates_only=true \
  --benchmark_out="$work/powmod.json" --benchmark_out_format=json >&2
python3 - "$work/powmod.json" <<'PY'
import json, sys

medians = {run["run_name"]: run["cpu_time"] for run in json.load(open(sys.argv[1]))["benchmarks"]
           if run.get("run_type") == "aggregate" and run.get("aggregate_name") == "median"}
for name, ours, gmp, against in (("powmod 2048 bits", "BM_powmod/2048", "BM_gmp_powm/2048", "mpz_powm"),
                                 ("crtpowmod 2048 bits", "BM_crtpowmod/2048", "BM_gmp_crtpowm/2048", "GMP's CRT")):
    ratio = medians[ours] / medians[gmp]
    mark = "" if ratio <= 1.10 else "  (above target)"
    print(f"{name:<30} {medians[ours]:8.0f} {medians[gmp]:10.0f}  {ratio:6.2f}x  {1.10:6.2f}x  us, {against}{mark}")
PY

# key new --bits 4096, the process included: the median of single key sets.
"$build/bench/mites_bench" --benchmark_filter='^BM_CliKeyNew/4096' \
  --benchmark_out="$work/key_new.json" --benchmark_out_format=json >/dev/null
python3 - "$work/key_new.json" <<'PY'
import json, sys

runs = json.load(open(sys.argv[1]))["benchmarks"]
median = [run["real_time"] / 1000 for run in runs if run.get("aggregate_name") == "median"][0]
mark = "" if median <= 2.0 else "  (above target)"
print(f"key new --bits 4096: {median:.2f} s median, target 2.00 s{mark}")
PY
