// The vector units on AVX-512 (F and BW): up to 64 blocks side by side, four groups of 16 (two for
// long work blocks). Compiled for AVX-512 in this unit alone; the caller checks the processor first.
// GCC 12's own AVX-512 intrinsics start their results from a deliberately
// undefined value and then warn that it is used uninitialized.
// Only x86-64 has these units: elsewhere the unit is empty and the vector units
// report none (mix/vector.cpp).
#if defined(__x86_64__)
#pragma GCC diagnostic push
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#pragma GCC diagnostic ignored "-Wuninitialized"
#include <immintrin.h>
#pragma GCC diagnostic pop

#include <cstddef>
#include <cstdint>

#include "mix/bytes.h"
#include "mix/vector_group.h"
#include "mix/vector_target.h"

MITES_VECTOR_TARGET_BEGIN("avx2,avx512f,avx512bw")

#include "mix/vector_kernel.h"

namespace mites::detail {

namespace {

struct Avx512 {
  MITES_VECTOR_COMMON_OPS(512)
  using Mask = __mmask16;
  static R slot_ids() { return _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15); }
  static R gather(const std::uint32_t* base, R offsets) { return _mm512_i32gather_epi32(offsets, base, 4); }
  static void scatter(std::uint32_t* base, R offsets, R v) { _mm512_i32scatter_epi32(base, offsets, v, 4); }
  static Mask eq(R a, R b) { return _mm512_cmpeq_epi32_mask(a, b); }
  static Mask test_zero(R a, R b) { return _mm512_testn_epi32_mask(a, b); }
  static R select(Mask m, R a, R b) { return _mm512_mask_blend_epi32(m, b, a); }
};

}  // namespace

MITES_VECTOR_ENTRY(feistel_groups_avx512, Avx512)

}  // namespace mites::detail

MITES_VECTOR_TARGET_END
#endif  // __x86_64__
