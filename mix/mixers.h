// The keyless core mixers: length-preserving, deterministic transformations of
// a byte block. Every result is stored in files, so every step is exact.
//
// The mixers exist in four forms, and every form must give the same bytes:
// - the literal form, step for step as first written, held by the tests as
//   the oracle: tests/support/literal/reference_mixers.cpp;
// - the portable passes: mix/mixer_passes.h (steppers and their loops) and
//   mix/mixer_iterations.h (the iterations and the choice of body), what every
//   processor builds; bound to the oracle by tests/mix/mixer_differential_test.cpp
//   (every length 2 to 600), which the sanitizer build of scripts/test.sh runs
//   with MITES_PORTABLE_MIX;
// - the x86-64 written-out loops of two lanes of pairs:
//   mix/mixer_passes_x86_64.h; bound by the same differential tests in the
//   release build, and chosen for their passes by static assertions in
//   mix/mixer_iterations.h;
// - the vector kernel that runs many Feistel blocks side by side (AVX2,
//   AVX-512): mix/vector.h, mix/vector_kernel.h, mix/vector_avx2.cpp,
//   mix/vector_avx512.cpp; bound block by block to the scalar form by
//   tests/cipher/feistel_vector_test.cpp.
// A block is n bytes with n a signed 32-bit count; n < 2 is rejected with
// false and the output untouched. Input and output may be the same array.
#pragma once

#include <cstdint>

#include "mix/bytes.h"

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
