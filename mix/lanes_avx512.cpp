// The lanes on AVX-512 (F and BW): 64 blocks side by side, four groups of 16. Compiled for
// AVX-512 in this unit alone; the caller checks the processor first.
// GCC 12's own AVX-512 intrinsics start their results from a deliberately
// undefined value and then warn that it is used uninitialized.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#include <immintrin.h>
#pragma GCC diagnostic pop

#include <cstddef>
#include <cstdint>

#include "mix/block.h"
#include "mix/lanes_group.h"

#pragma GCC push_options
#pragma GCC target("avx2,avx512f,avx512bw")

#include "mix/lanes_kernel.h"

namespace mites::detail {

namespace {

struct Avx512 {
  using R = __m512i;
  using Mask = __mmask16;
  static constexpr std::uint32_t width = 16;
  static constexpr int shift = 4;

  static R set1(std::uint32_t v) { return _mm512_set1_epi32(static_cast<int>(v)); }
  static R lane_ids() { return _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15); }
  static R load(const std::uint32_t* p) { return _mm512_load_si512(p); }
  static void store(std::uint32_t* p, R v) { _mm512_store_si512(p, v); }
  static R gather(const std::uint32_t* base, R offsets) { return _mm512_i32gather_epi32(offsets, base, 4); }
  static void scatter(std::uint32_t* base, R offsets, R v) { _mm512_i32scatter_epi32(base, offsets, v, 4); }
  static R add(R a, R b) { return _mm512_add_epi32(a, b); }
  static R sub(R a, R b) { return _mm512_sub_epi32(a, b); }
  static R and_(R a, R b) { return _mm512_and_si512(a, b); }
  static R or_(R a, R b) { return _mm512_or_si512(a, b); }
  static R xor_(R a, R b) { return _mm512_xor_si512(a, b); }
  template <int bits>
  static R srli(R v) {
    return _mm512_srli_epi32(v, bits);
  }
  template <int bits>
  static R slli(R v) {
    return _mm512_slli_epi32(v, bits);
  }
  static R srlv(R v, R bits) { return _mm512_srlv_epi32(v, bits); }
  static R sllv(R v, R bits) { return _mm512_sllv_epi32(v, bits); }
  static R min_u32(R a, R b) { return _mm512_min_epu32(a, b); }
  // Products of values below 2^16 whose high halves are zero.
  static R mullo16(R a, R b) { return _mm512_mullo_epi16(a, b); }
  static R mulhi_u16(R a, R b) { return _mm512_mulhi_epu16(a, b); }
  static R mullo32(R a, R b) { return _mm512_mullo_epi32(a, b); }
  static Mask eq(R a, R b) { return _mm512_cmpeq_epi32_mask(a, b); }
  // Lanes where a AND b is zero.
  static Mask test_zero(R a, R b) { return _mm512_testn_epi32_mask(a, b); }
  // a where the mask is set, else b.
  static R select(Mask m, R a, R b) { return _mm512_mask_blend_epi32(m, b, a); }
};

}  // namespace

std::size_t feistel_groups_avx512(const LaneJob& job, const byte* in, byte* out, std::size_t blocks,
                         std::uint32_t* words) {
  return lanes_kernel::feistel_groups<lanes_kernel::Twice<lanes_kernel::Twice<Avx512>>, Avx512>(job, in, out, blocks, words);
}

}  // namespace mites::detail

#pragma GCC pop_options
