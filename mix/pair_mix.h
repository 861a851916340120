// The two-lane mix on blocks of at least 2 bytes, shared by the keyed mixes.
// Internal to the mix folder.
#pragma once

#include <cstdint>

#include "mix/bytes.h"

namespace mites::detail {

// bytmixpair for n >= 2 and count >= 1; in and out may be the same array.
void pair_mix(std::uint32_t n, const byte* in, byte* out, std::int32_t count);

// The work block of kbytmixx, m >= 2 bytes: la bytes of a (each plus the key
// byte i mod key_period when key is given), lb bytes of b, then position bytes.
struct KeyedWork {
  std::uint32_t m;
  const byte* a;
  std::uint32_t la;
  const byte* b;
  std::uint32_t lb;
  const byte* key;  // null for no key
  std::uint32_t key_period;
};

// kbytmixx for a work block of m >= 2 bytes and count >= 1, without a copy of
// the work block: it is written straight into the mix's lanes, and out (la
// bytes, may overlap a, b or key) receives the result from offset lb / 2.
void keyed_pair_mix(const KeyedWork& work, std::int32_t count, byte* out);

// bytmixit for n >= 2 and count >= 1, on out in place.
void iterated_mix(std::uint32_t n, byte* out, std::int32_t count);

}  // namespace mites::detail
