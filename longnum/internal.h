// Helpers shared by the long-number sources; not part of the interface.
#pragma once

#include <cstdint>
#include <string_view>

#include "common/news.h"
#include "common/translate.h"
#include "longnum/limbs.h"
#include "longnum/longnumber.h"

namespace mites::longnum_detail {

// Shows a library message: translated, under the caption "News:".
inline void news(std::string_view text) { shownews(tr(text)); }

// The 32-bit word whose four bytes start at p, least significant byte first.
inline std::uint32_t load32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

inline void store32(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
  p[2] = static_cast<std::uint8_t>(v >> 16);
  p[3] = static_cast<std::uint8_t>(v >> 24);
}

// Index of the highest set bit of a non-zero byte.
inline int log2byte(std::uint8_t v) { return 31 - __builtin_clz(v); }

// Bytes a record needs before word-wise work: the word holding the top byte
// and one byte above it.
inline std::uint64_t word_headroom(std::uint32_t len) {
  return 4ull * (len / 4) + 5;
}

// number := value in a buffer of exactly newsize bytes (the value must fit), counted.
inline bool store_exactly(longnumber& number, const limbs::number& value, std::uint64_t newsize) {
  if (newsize == 0 || newsize > UINT32_MAX) return false;
  if (!number.resize(static_cast<std::uint32_t>(newsize), false)) return false;
  limbs::to_bytes(value, number.buf, number.size);
  number.counted = false;
  number.countlen();
  return true;
}

}  // namespace mites::longnum_detail
