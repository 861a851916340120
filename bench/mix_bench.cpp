// Nanoseconds per call of the mixers, the round function, the Feistel block
// transform and the hash's keyed mix, each beside the literal reference form
// it must equal byte for byte, so the speed-up is visible in one run.
// Run with --benchmark_repetitions=3 and read the medians: the machine is shared.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "cipher/feistel.h"
#include "literal/reference_mixers.h"
#include "mix/keyed.h"
#include "mix/mixers.h"

namespace {

using mites::byte;
using Bytes = std::vector<byte>;
using MixFn = bool (*)(std::int32_t, const byte*, byte*, std::int32_t);

Bytes random_bytes(std::size_t size, std::uint64_t seed) {
  std::mt19937_64 generator(seed);
  Bytes bytes(size);
  for (byte& b : bytes) b = static_cast<byte>(generator());
  return bytes;
}

// The block is mixed in place call after call, so every call sees fresh data
// (a repeated input would let the branch predictor learn it).
void mix_in_place(benchmark::State& state, MixFn mix, std::int32_t n, std::int32_t count) {
  Bytes block = random_bytes(static_cast<std::size_t>(n), 1);
  for (auto _ : state) {
    mix(n, block.data(), block.data(), count);
    benchmark::DoNotOptimize(block.data());
    benchmark::ClobberMemory();
  }
}

// The file cipher's round: a 65-byte half block under an 8-byte raw key and the
// 65-byte stretched key, mixcount 2 (a work block of 73 bytes).
template <auto Roundfun>
void roundfun_call(benchmark::State& state) {
  Bytes half = random_bytes(65, 2);
  Bytes key = random_bytes(8, 3);
  Bytes stretched = random_bytes(65, 4);
  for (auto _ : state) {
    Roundfun(65, 8, half.data(), key.data(), 2, 65, stretched.data());
    benchmark::DoNotOptimize(half.data());
    benchmark::ClobberMemory();
  }
}

// One 130-byte block of the file cipher: 4 rounds, mixcount 2, an 8-byte key.
template <auto Dofeistel>
void dofeistel_call(benchmark::State& state) {
  Bytes block = random_bytes(130, 5);
  Bytes key = random_bytes(8, 6);
  Bytes stretched = random_bytes(65, 7);
  for (auto _ : state) {
    Dofeistel(130, 8, block.data(), block.data(), key.data(), 4, 2, 65, stretched.data());
    benchmark::DoNotOptimize(block.data());
    benchmark::ClobberMemory();
  }
}

bool kbytmixh_with_key(std::int32_t n, const byte* data, byte* out, std::int32_t klen,
                       const byte* key, std::int32_t count) {
  return mites::kbytmixh(n, data, out, klen, key, count);
}

// One block of the file hash: three keyed passes over 65 bytes under the
// 65-byte chaining value K, which then becomes the result.
template <auto Kbytmixh>
void hash_block_call(benchmark::State& state) {
  Bytes x = random_bytes(65, 8);
  Bytes y(65);
  Bytes chain = random_bytes(65, 9);
  for (auto _ : state) {
    Kbytmixh(65, x.data(), y.data(), 65, chain.data(), 1);
    Kbytmixh(65, y.data(), x.data(), 65, chain.data(), 1);
    Kbytmixh(65, x.data(), y.data(), 65, chain.data(), 1);
    chain = y;
    benchmark::DoNotOptimize(chain.data());
    benchmark::ClobberMemory();
  }
}

// The same block with the key block made once from K and reused by the passes.
void hash_block_keyblock_once(benchmark::State& state) {
  Bytes x = random_bytes(65, 8);
  Bytes y(65);
  Bytes chain = random_bytes(65, 9);
  for (auto _ : state) {
    std::optional<mites::SecretBytes> keyblock = mites::kbytmixh_keyblock(65, 65, chain.data());
    mites::kbytmixh(65, x.data(), y.data(), *keyblock, 1);
    mites::kbytmixh(65, y.data(), x.data(), *keyblock, 1);
    mites::kbytmixh(65, x.data(), y.data(), *keyblock, 1);
    chain = y;
    benchmark::DoNotOptimize(chain.data());
    benchmark::ClobberMemory();
  }
}

void register_mixer(const std::string& name, MixFn reference, MixFn production, std::int32_t n,
                    std::int32_t count) {
  const std::string suffix = "/n:" + std::to_string(n) + "/count:" + std::to_string(count);
  benchmark::RegisterBenchmark((name + "/reference" + suffix).c_str(), mix_in_place, reference, n,
                               count);
  benchmark::RegisterBenchmark((name + "/production" + suffix).c_str(), mix_in_place, production, n,
                               count);
}

const bool registered = [] {
  for (std::int32_t n : {65, 73, 130, 256}) {
    register_mixer("bytmixa", mites::reference::bytmixa, mites::bytmixa, n, 1);
  }
  for (std::int32_t n : {65, 73, 130, 256}) {
    register_mixer("bytmixb", mites::reference::bytmixb, mites::bytmixb, n, 1);
  }
  register_mixer("bytmixpair", mites::reference::bytmixpair, mites::bytmixpair, 73, 1);
  register_mixer("bytmixpair", mites::reference::bytmixpair, mites::bytmixpair, 73, 2);
  // the hash's keyed mix, and a round of the file cipher under a 13-byte key
  register_mixer("bytmixpair", mites::reference::bytmixpair, mites::bytmixpair, 65, 1);
  register_mixer("bytmixpair", mites::reference::bytmixpair, mites::bytmixpair, 78, 2);
  benchmark::RegisterBenchmark("roundfun/reference/h:65/klen:8",
                               roundfun_call<mites::reference::roundfun>);
  benchmark::RegisterBenchmark("roundfun/production/h:65/klen:8", roundfun_call<mites::roundfun>);
  benchmark::RegisterBenchmark("dofeistel/reference/130",
                               dofeistel_call<mites::reference::dofeistel>);
  benchmark::RegisterBenchmark("dofeistel/production/130", dofeistel_call<mites::dofeistel>);
  benchmark::RegisterBenchmark("hash_block/reference", hash_block_call<mites::reference::kbytmixh>);
  benchmark::RegisterBenchmark("hash_block/production", hash_block_call<kbytmixh_with_key>);
  benchmark::RegisterBenchmark("hash_block/production_keyblock_once", hash_block_keyblock_once);
  return true;
}();

}  // namespace
