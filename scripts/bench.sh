#!/usr/bin/env bash
# Builds the benchmarks (Release, in build/bench) and prints one table of the
# speeds that matter, all measured in this run: MB/s of encipher, decipher and
# hash beside their literal form, of the hybrid "_rsa" file both ways beside
# the figures recorded below, of a batch of eight 4 MiB files one at a time
# and two at a time, and the peak resident set of `mites encipher` and
# `mites decipher` on a large file.
#
# It also times `mites encipher --remove` beside `mites encipher` of the same
# 16 MiB file: the removal reads the output back and deciphers it first; and
# a stream through `encipher - -o -` and `decipher - -o -` beside the same
# file enciphered and deciphered file to file, with the streams' peak
# resident set (standard input is spooled into a file, not memory).
#
# Last, the median seconds of `mites key new --bits 4096` (eleven key sets,
# whatever MITES_BENCH_REPETITIONS says: the time of one is random) against
# its target of 2 s.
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

# MB/s of the hybrid file cipher (2048-bit key set, 1 MiB, through p and q)
# before vector lanes, on a quiet machine (1 MiB in about a second both
# ways): the figures the "_rsa" rows are measured against.
rsa_encipher_recorded=1.05
rsa_decipher_recorded=1.05

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMITES_BUILD_BENCH=ON \
  -DMITES_BUILD_GUI=OFF -DMITES_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target mites_bench mites -j2

work=$(mktemp -d "${TMPDIR:-/tmp}/mites-bench-sh-XXXXXX")
trap 'rm -rf "$work"' EXIT

"$build/bench/mites_bench" \
  --benchmark_filter='^BM_(EncipherFile|DecipherFile|HashFile|Literal[A-Za-z]+File|RsaEncFile/3|RsaDecFile/3|CliBatchEncipher/jobs:[12])' \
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

python3 - "$work/bench.json" "$rsa_encipher_recorded" "$rsa_decipher_recorded" "$rss_mib" \
  "$encipher_kib" "$decipher_kib" "$encipher_seconds" "$remove_seconds" \
  "$stream_mib" "$file_enc_s" "$file_dec_s" "$stream_enc_s" "$stream_dec_s" "$stream_enc_kib" "$stream_dec_kib" <<'PY'
import json, sys

path, rsa_enc_recorded, rsa_dec_recorded, rss_mib, enc_kib, dec_kib, enc_s, remove_s = sys.argv[1:9]
stream_mib, file_enc, file_dec, stream_enc, stream_dec, stream_enc_kib, stream_dec_kib = sys.argv[9:]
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
    ("_rsa encipher (1 MiB)", mbs("BM_RsaEncFile/3"), float(rsa_enc_recorded), "recorded figure", 4.0),
    ("_rsa decipher (1 MiB)", mbs("BM_RsaDecFile/3"), float(rsa_dec_recorded), "recorded figure", 4.0),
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
