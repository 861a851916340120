// One group of blocks through the vector slots; each instruction set has its
// own translation unit, compiled for that set alone and called only when the
// processor has it. Internal to the vector units.
#pragma once

#include <cstddef>
#include <cstdint>

#include "mix/bytes.h"

namespace mites::detail {

// The Feistel transform's settings, checked by the caller: half >= 1,
// 20 <= work <= 4096 with work = max(20, half + klen), count >= 1, rounds
// non-zero (negative deciphers), kraw holds klen bytes, skey slen bytes (or
// slen is 0: no stretched key).
struct VectorJob {
  std::uint32_t half;
  std::uint32_t work;
  std::uint32_t klen;
  std::uint32_t slen;
  const byte* kraw;
  const byte* skey;
  int rounds;
  std::int32_t count;
};

// 32-bit words of scratch a group of `width` blocks needs.
inline std::size_t vector_group_words(const VectorJob& job, std::size_t width) {
  return width * (2 * static_cast<std::size_t>(job.half) + 4 * static_cast<std::size_t>(job.work));
}

// Transforms the leading blocks of `blocks` blocks of 2 * job.half bytes,
// back to back at in, into out (the same array or not overlapping): groups of
// the widest units first, then of the narrowest. Returns the blocks done, a
// multiple of the narrowest width. words: vector_group_words(job, widest width)
// words, aligned to 64 bytes; they hold key material afterwards.
std::size_t feistel_groups_avx2(const VectorJob& job, const byte* in, byte* out, std::size_t blocks,
                                std::uint32_t* words);
std::size_t feistel_groups_avx512(const VectorJob& job, const byte* in, byte* out, std::size_t blocks,
                                  std::uint32_t* words);

// Up to four groups of 8 on AVX2 and four of 16 on AVX-512 run as one, so
// that several chains of dependent gathers are in flight (fewer for long work
// blocks, whose scratch would leave the cache); a single group takes what is
// left. The widest sets the size of the scratch.
inline constexpr std::size_t avx2_width = 8;
inline constexpr std::size_t avx2_widest = 32;
inline constexpr std::size_t avx512_width = 16;
inline constexpr std::size_t avx512_widest = 64;

}  // namespace mites::detail
