// The vector units on AVX2: up to 32 blocks side by side, four groups of 8 (two for long work blocks).
// Compiled for AVX2 in this unit alone; the caller checks the processor first.
// Only x86-64 has these units: elsewhere the unit is empty and the vector units
// report none (mix/vector.cpp).
#if defined(__x86_64__)
#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "mix/bytes.h"
#include "mix/vector_group.h"
#include "mix/vector_target.h"

MITES_VECTOR_TARGET_BEGIN("avx2")

#include "mix/vector_kernel.h"

namespace mites::detail {

namespace {

struct Avx2 {
  MITES_VECTOR_COMMON_OPS(256)
  using Mask = __m256i;
  static R slot_ids() { return _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7); }
  static R gather(const std::uint32_t* base, R offsets) {
    return _mm256_i32gather_epi32(reinterpret_cast<const int*>(base), offsets, 4);
  }
  // AVX2 has no scatter: the eight stores one by one, in slot order.
  static void scatter(std::uint32_t* base, R offsets, R v) {
    alignas(32) std::uint32_t at[width];
    alignas(32) std::uint32_t values[width];
    store(at, offsets);
    store(values, v);
    for (std::uint32_t slot = 0; slot < width; ++slot) base[at[slot]] = values[slot];
  }
  static Mask eq(R a, R b) { return _mm256_cmpeq_epi32(a, b); }
  static Mask test_zero(R a, R b) { return _mm256_cmpeq_epi32(_mm256_and_si256(a, b), _mm256_setzero_si256()); }
  static R select(Mask m, R a, R b) { return _mm256_blendv_epi8(b, a, m); }
};

}  // namespace

MITES_VECTOR_ENTRY(feistel_groups_avx2, Avx2)

}  // namespace mites::detail

MITES_VECTOR_TARGET_END
#endif  // __x86_64__
