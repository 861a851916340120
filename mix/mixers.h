// The keyless core mixers: length-preserving, deterministic transformations of
// a byte block. Every result is stored in files, so every step is exact.
// A block is n bytes with n a signed 32-bit count; n < 2 is rejected with
// false and the output untouched. Input and output may be the same array.
#pragma once

#include <cstdint>

#include "mix/block.h"

namespace mites {

// Forward-and-backward chained addition, in place.
bool bytchain(std::int32_t n, byte* w, int a, int b);

// Mixer A: three passes per iteration, products reduced modulo 257.
bool bytmixa(std::int32_t n, const byte* in, byte* out, std::int32_t count);

// Mixer B: three passes per iteration, rotate-and-add steps with the constant 63.
bool bytmixb(std::int32_t n, const byte* in, byte* out, std::int32_t count);

// Mix ina followed by inb and keep la bytes from the middle (no caller in the system).
bool catmixa(std::int32_t la, const byte* ina, byte* out, std::int32_t lb, const byte* inb,
             std::int32_t count);
bool catmixb(std::int32_t la, const byte* ina, byte* out, std::int32_t lb, const byte* inb,
             std::int32_t count);

}  // namespace mites
