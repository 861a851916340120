// Blocks per second of the many-block Feistel transform on one thread: the
// literal reference form block by block, dofeistel block by block (the scalar
// form), and dofeistel_blocks on AVX2 and AVX-512 lanes. Two block kinds: the
// "_c3" file's (130 bytes, an 8-byte raw key, the key stretched to 65 bytes)
// and the "_rsa" file's (130 bytes, a 255-byte file key, nothing stretched);
// 4 rounds, mixcount 2, both directions.
// Run with --benchmark_repetitions=3 and read the medians: the machine is shared.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "cipher/feistel.h"
#include "common/cipher_settings.h"
#include "mix/vector.h"
#include "literal/reference_mixers.h"

namespace {

using mites::byte;
using mites::VectorSet;
using Bytes = std::vector<byte>;

// Blocks per call: a multiple of every group width.
constexpr std::size_t blocks_per_call = 64;
constexpr std::int32_t block_size = 2 * mites::half;

Bytes random_bytes(std::size_t size, std::uint64_t seed) {
  std::mt19937_64 generator(seed);
  Bytes bytes(size);
  for (byte& b : bytes) b = static_cast<byte>(generator());
  return bytes;
}

struct Kind {
  const char* name;
  std::size_t raw;
  std::size_t stretched;
};

enum class Form { literal, scalar, avx2, avx512 };

bool run_form(Form form, const Kind& kind, const Bytes& key, const Bytes& stretched, Bytes& blocks, int rounds) {
  const auto klen = static_cast<std::int32_t>(kind.raw);
  const auto slen = static_cast<std::int32_t>(kind.stretched);
  const byte* skey = slen != 0 ? stretched.data() : nullptr;
  if (form == Form::literal) {
    for (std::size_t b = 0; b < blocks_per_call; ++b) {
      byte* block = blocks.data() + b * block_size;
      if (!mites::reference::dofeistel(block_size, klen, block, block, key.data(), rounds, mites::mixcount, slen, skey))
        return false;
    }
    return true;
  }
  return mites::dofeistel_blocks(block_size, klen, blocks.data(), blocks.data(), blocks_per_call, key.data(), rounds,
                                 mites::mixcount, slen, skey);
}

VectorSet cap_for(Form form) {
  switch (form) {
    case Form::avx512:
      return VectorSet::avx512;
    case Form::avx2:
      return VectorSet::avx2;
    case Form::literal:
    case Form::scalar:
      break;
  }
  return VectorSet::scalar;
}

// The blocks are transformed in place call after call, so every call sees fresh data.
void feistel_blocks(benchmark::State& state, Form form, Kind kind, int rounds) {
  const VectorSet cap = cap_for(form);
  if (cap > mites::vector_available()) {
    state.SkipWithError("the processor lacks these lanes");
    return;
  }
  const VectorSet previous = mites::limit_vector(cap);
  const Bytes key = random_bytes(kind.raw, 11);
  const Bytes stretched = random_bytes(kind.stretched, 12);
  Bytes blocks = random_bytes(blocks_per_call * block_size, 13);
  for (auto _ : state) {
    if (!run_form(form, kind, key, stretched, blocks, rounds)) state.SkipWithError("the transform failed");
    benchmark::DoNotOptimize(blocks.data());
    benchmark::ClobberMemory();
  }
  mites::limit_vector(previous);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * blocks_per_call));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * blocks_per_call * block_size));
}

[[maybe_unused]] const bool registered = [] {
  const Kind kinds[] = {{"c3", 8, mites::half}, {"rsa", 255, 0}};
  const std::pair<Form, const char*> forms[] = {
      {Form::literal, "literal"}, {Form::scalar, "scalar"}, {Form::avx2, "avx2"}, {Form::avx512, "avx512"}};
  for (const Kind& kind : kinds) {
    for (int rounds : {int{mites::rounds}, -int{mites::rounds}}) {
      for (const auto& [form, form_name] : forms) {
        const std::string name = std::string("feistel_blocks/") + kind.name + (rounds > 0 ? "/encipher/" : "/decipher/") +
                                 form_name;
        benchmark::RegisterBenchmark(name.c_str(), feistel_blocks, form, kind, rounds)->Unit(benchmark::kMillisecond);
      }
    }
  }
  return true;
}();

}  // namespace
