// The hashing-mites construction as its byte rules say it: the first block of
// the file (the short one) filled and mixed without a key, then every further
// block mixed under the chaining value of the blocks before it.
#include "literal/reference_hash.h"

#include <utility>

#include "literal/reference_mixers.h"

namespace mites::reference {

namespace {

using Block = std::vector<byte>;

// Runs passes mixes, the first from `from` into the other block, then back
// and forth; returns the block the last one wrote.
template <typename Mix>
Block alternate(Block from, int passes, Mix mix) {
  Block to(from.size());
  for (int pass = 0; pass < passes; ++pass) {
    mix(from.data(), to.data());
    std::swap(from, to);
  }
  return from;
}

}  // namespace

std::vector<byte> hash_bytes(const std::vector<byte>& file, const HashRules& rules) {
  const std::size_t n = static_cast<std::size_t>(rules.block_length);
  const std::size_t length = file.size();
  if (length == 0 || n < 2) return {};
  const std::size_t count = length / n + (length % n != 0 ? 1 : 0);
  const std::size_t first = length - n * (count - 1);  // L mod n, or n when L is a multiple of n

  // The first block, filled: P[i] = P[i mod first] XOR (i mod 256).
  Block p(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(first));
  p.resize(n);
  for (std::size_t i = first; i < n; ++i) p[i] = static_cast<byte>(p[i % first] ^ (i % 256));

  const auto keyless = [&](const byte* in, byte* out) {
    const auto length32 = static_cast<std::int32_t>(n);
    if (rules.keyless_is_pair) {
      bytmixpair(length32, in, out, rules.keyless_iterations);
    } else {
      bytmixit(length32, in, out, rules.keyless_iterations);
    }
  };
  Block chain = alternate(p, count <= 1 ? rules.short_passes : rules.first_block_passes, keyless);

  for (std::size_t b = 1; b < count; ++b) {
    const auto start = static_cast<std::ptrdiff_t>(first + n * (b - 1));
    Block x(file.begin() + start, file.begin() + start + static_cast<std::ptrdiff_t>(n));
    const Block key = chain;
    const auto keyed = [&](const byte* in, byte* out) {
      const auto length32 = static_cast<std::int32_t>(n);
      kbytmixh(length32, in, out, length32, key.data(), rules.keyed_iterations);
    };
    chain = alternate(std::move(x), b + 1 == count ? rules.final_keyed_passes : rules.keyed_passes, keyed);
  }
  return chain;
}

}  // namespace mites::reference
