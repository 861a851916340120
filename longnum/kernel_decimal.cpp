// The decimal numeral of a natural.
#include <cassert>
#include <string>

#include "longnum/kernel.h"

namespace mites::kernel {

namespace {

constexpr std::uint32_t chunk_base = 1000000000;  // nine decimal digits
constexpr int chunk_digits = 9;

// value := value / 10^9, returning the remainder. Each limb goes in two
// 32-bit halves: a 64-by-32-bit division by a constant is a multiplication,
// where a 128-bit one would be a library call.
std::uint32_t divide_by_chunk_base(natural& value) {
  std::uint64_t rest = 0;
  for (std::size_t i = value.size(); i > 0; --i) {
    const std::uint64_t upper = rest << 32 | value[i - 1] >> 32;
    rest = upper % chunk_base;
    const std::uint64_t lower = rest << 32 | (value[i - 1] & 0xffffffffu);
    rest = lower % chunk_base;
    value[i - 1] = (upper / chunk_base) << 32 | lower / chunk_base;
  }
  normalize(value);
  return static_cast<std::uint32_t>(rest);
}

// Below this many limbs the digits come nine at a time from repeated
// divisions by 10^9; above it the value is first split in two halves.
constexpr std::size_t split_limbs = 16;

// Appends the digits of value, with leading zeros up to width digits (no
// leading zeros and "0" for zero when width is 0).
void append_small(natural value, std::string& out, std::size_t width) {
  std::string reversed;
  while (!value.empty()) {
    std::uint32_t chunk = divide_by_chunk_base(value);
    for (int d = 0; d < chunk_digits; ++d) {
      reversed.push_back(static_cast<char>('0' + chunk % 10));
      chunk /= 10;
    }
  }
  while (!reversed.empty() && reversed.back() == '0') reversed.pop_back();
  if (width == 0 && reversed.empty()) reversed.push_back('0');
  if (reversed.size() < width) out.append(width - reversed.size(), '0');
  out.append(reversed.rbegin(), reversed.rend());
}

natural power_of_chunk_base(std::size_t k) {
  natural result{1}, power{chunk_base};
  for (; k > 0; k >>= 1) {
    if (k & 1) result = multiply(result, power);
    if (k > 1) power = square(power);
  }
  return result;
}

// Divide and conquer: value = high * 10^(9k) + low, the high digits first and
// the low ones padded to 9k digits. Each split is one long division, which
// costs far less than the digit chunks' serial chain over the whole value.
void append_decimal(const natural& value, std::string& out, std::size_t width) {
  if (value.size() <= split_limbs) {
    append_small(value, out, width);
    return;
  }
  // 10^(9k) stays below the value: 9k is at most half its decimal digits.
  const double digits = 64.0 * static_cast<double>(value.size() - 1) * 0.30102999566398;
  const auto k = static_cast<std::size_t>(digits / (2 * chunk_digits));
  natural high, low;
  divide(value, power_of_chunk_base(k), &high, low);
  const std::size_t low_width = k * chunk_digits;
  if (high.empty()) {
    append_decimal(low, out, width);
    return;
  }
  append_decimal(high, out, width > low_width ? width - low_width : 0);
  append_decimal(low, out, low_width);
}

}  // namespace

std::string decimal_text(const natural& value) {
  assert(is_normalized(value));
  std::string text;
  text.reserve(value.size() * 20 + chunk_digits);
  append_decimal(value, text, 0);
  return text;
}

}  // namespace mites::kernel
