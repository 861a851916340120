// One group of blocks through the vector lanes; each instruction set has its
// own translation unit, compiled for that set alone and called only when the
// processor has it. Internal to the lanes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "mix/block.h"

namespace mites::detail {

// The Feistel transform's settings, checked by the caller: half >= 1,
// 20 <= work <= 4096 with work = max(20, half + klen), count >= 1, rounds
// non-zero (negative deciphers), kraw holds klen bytes, skey slen bytes (or
// slen is 0: no stretched key).
struct LaneJob {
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
inline std::size_t lane_group_words(const LaneJob& job, std::size_t width) {
  return width * (2 * static_cast<std::size_t>(job.half) + 4 * static_cast<std::size_t>(job.work));
}

// Transforms width blocks of 2 * job.half bytes, back to back at in, into out
// (the same array or not overlapping). words: lane_group_words(job, width)
// words, aligned to 64 bytes; they hold key material afterwards.
void feistel_group_avx2(const LaneJob& job, const byte* in, byte* out, std::uint32_t* words);
void feistel_group_avx512(const LaneJob& job, const byte* in, byte* out, std::uint32_t* words);

inline constexpr std::size_t avx2_width = 8;
inline constexpr std::size_t avx512_width = 16;

}  // namespace mites::detail
