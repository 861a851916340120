// Helpers shared by the long-number sources; not part of the interface.
#pragma once

#include <cstdint>
#include <string_view>

#include "common/news.h"
#include "common/translate.h"
#include "longnum/kernel.h"
#include "longnum/longnumber.h"
#include "longnum/sizes.h"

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

// ---- between records and the limb layer ------------------------------------------------

// The value of a record (its cache brought up to date first).
inline kernel::natural natural_of(longnumber& number) {
  number.countlen();
  return kernel::from_bytes(number.buf, number.len);
}

// Tests of a record's value (its cache brought up to date first).
inline bool is_zero(longnumber& number) {
  number.countlen();
  return number.len == 0;
}
inline bool is_one(longnumber& number) {
  number.countlen();
  return number.len == 1 && number.buf[0] == 1;
}

// number := value, with the size and cache of the shape (see sizes.h). The
// shape's size MUST hold the value. False, number unchanged, when the buffer
// cannot take that size ("resize error" for one beyond 32 bits, or resize's
// own message).
inline bool leave(longnumber& number, const kernel::natural& value, const shape& s) {
  if (s.size > UINT32_MAX) {
    news("resize error");
    return false;
  }
  if (number.size != s.size && !number.resize(static_cast<std::uint32_t>(s.size), false)) return false;
  kernel::to_bytes(value, number.buf, number.size);
  number.counted = false;
  if (s.counted) {
    number.countlen();
  } else {
    number.len = s.len;
    number.topbit = s.topbit;
  }
  return true;
}

// p + 1 >= m: the threshold from which powmod and sqpowmod take the exponent
// modulo m - 1.
inline bool exponent_reaches_modulus(longnumber& p, longnumber& m) {
  return kernel::compare(kernel::add(natural_of(p), kernel::natural{1}), natural_of(m)) >= 0;
}

}  // namespace mites::longnum_detail
