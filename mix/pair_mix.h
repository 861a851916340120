// The two-lane mix on blocks of at least 2 bytes, shared by the keyed mixes.
// Internal to the mix folder.
#pragma once

#include <cstdint>

#include "mix/block.h"

namespace mites::detail {

// bytmixpair for n >= 2 and count >= 1; in and out may be the same array.
void pair_mix(std::uint32_t n, const byte* in, byte* out, std::int32_t count);

// bytmixit for n >= 2 and count >= 1, on out in place.
void iterated_mix(std::uint32_t n, byte* out, std::int32_t count);

}  // namespace mites::detail
