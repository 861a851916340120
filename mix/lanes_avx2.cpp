// The lanes on AVX2: 32 blocks side by side, four groups of 8. Compiled for AVX2 in this unit
// alone; the caller checks the processor first.
#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "mix/block.h"
#include "mix/lanes_group.h"

#pragma GCC push_options
#pragma GCC target("avx2")

#include "mix/lanes_kernel.h"

namespace mites::detail {

namespace {

struct Avx2 {
  using R = __m256i;
  using Mask = __m256i;
  static constexpr std::uint32_t width = 8;
  static constexpr int shift = 3;

  static R set1(std::uint32_t v) { return _mm256_set1_epi32(static_cast<int>(v)); }
  static R lane_ids() { return _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7); }
  static R load(const std::uint32_t* p) { return _mm256_load_si256(reinterpret_cast<const R*>(p)); }
  static void store(std::uint32_t* p, R v) { _mm256_store_si256(reinterpret_cast<R*>(p), v); }
  static R gather(const std::uint32_t* base, R offsets) {
    return _mm256_i32gather_epi32(reinterpret_cast<const int*>(base), offsets, 4);
  }
  // AVX2 has no scatter: the eight stores one by one, in lane order.
  static void scatter(std::uint32_t* base, R offsets, R v) {
    alignas(32) std::uint32_t at[width];
    alignas(32) std::uint32_t values[width];
    store(at, offsets);
    store(values, v);
    for (std::uint32_t lane = 0; lane < width; ++lane) base[at[lane]] = values[lane];
  }
  static R add(R a, R b) { return _mm256_add_epi32(a, b); }
  static R sub(R a, R b) { return _mm256_sub_epi32(a, b); }
  static R and_(R a, R b) { return _mm256_and_si256(a, b); }
  static R or_(R a, R b) { return _mm256_or_si256(a, b); }
  static R xor_(R a, R b) { return _mm256_xor_si256(a, b); }
  template <int bits>
  static R srli(R v) {
    return _mm256_srli_epi32(v, bits);
  }
  template <int bits>
  static R slli(R v) {
    return _mm256_slli_epi32(v, bits);
  }
  static R srlv(R v, R bits) { return _mm256_srlv_epi32(v, bits); }
  static R sllv(R v, R bits) { return _mm256_sllv_epi32(v, bits); }
  static R min_u32(R a, R b) { return _mm256_min_epu32(a, b); }
  // Products of values below 2^16 whose high halves are zero.
  static R mullo16(R a, R b) { return _mm256_mullo_epi16(a, b); }
  static R mulhi_u16(R a, R b) { return _mm256_mulhi_epu16(a, b); }
  static R mullo32(R a, R b) { return _mm256_mullo_epi32(a, b); }
  static Mask eq(R a, R b) { return _mm256_cmpeq_epi32(a, b); }
  // Lanes where a AND b is zero.
  static Mask test_zero(R a, R b) { return _mm256_cmpeq_epi32(_mm256_and_si256(a, b), _mm256_setzero_si256()); }
  // a where the mask is set, else b.
  static R select(Mask m, R a, R b) { return _mm256_blendv_epi8(b, a, m); }
};

}  // namespace

std::size_t feistel_groups_avx2(const LaneJob& job, const byte* in, byte* out, std::size_t blocks,
                       std::uint32_t* words) {
  return lanes_kernel::feistel_groups<lanes_kernel::Twice<lanes_kernel::Twice<Avx2>>, Avx2>(job, in, out, blocks, words);
}

}  // namespace mites::detail

#pragma GCC pop_options
