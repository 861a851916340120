#include "longnum/limbs.h"

#include <algorithm>

namespace mites::limbs {

number from_bytes(const std::uint8_t* bytes, std::uint64_t n) {
  number value((n + 3) / 4, 0);
  for (std::uint64_t i = 0; i < n; ++i) value[i / 4] |= static_cast<limb>(bytes[i]) << (8 * (i % 4));
  normalize(value);
  return value;
}

void to_bytes(const number& value, std::uint8_t* out, std::uint64_t n) {
  for (std::uint64_t i = 0; i < n; ++i) {
    out[i] = i / 4 < value.size() ? static_cast<std::uint8_t>(value[i / 4] >> (8 * (i % 4))) : 0;
  }
}

void normalize(number& value) {
  while (!value.empty() && value.back() == 0) value.pop_back();
}

namespace {

constexpr limb chunk_base = 1000000000;  // nine decimal digits
constexpr int chunk_digits = 9;

// value := value / 10^9, returning the remainder.
limb divide_by_chunk_base(number& value) {
  std::uint64_t rest = 0;
  for (std::size_t i = value.size(); i > 0; --i) {
    const std::uint64_t current = rest << 32 | value[i - 1];
    value[i - 1] = static_cast<limb>(current / chunk_base);
    rest = current % chunk_base;
  }
  normalize(value);
  return static_cast<limb>(rest);
}

}  // namespace

std::string decimal_text(number value) {
  normalize(value);
  if (value.empty()) return "0";
  // Nine digits per division by 10^9, gathered least significant first.
  std::string reversed;
  reversed.reserve(value.size() * 10 + chunk_digits);
  while (!value.empty()) {
    limb chunk = divide_by_chunk_base(value);
    for (int d = 0; d < chunk_digits; ++d) {
      reversed.push_back(static_cast<char>('0' + chunk % 10));
      chunk /= 10;
    }
  }
  while (reversed.size() > 1 && reversed.back() == '0') reversed.pop_back();
  return std::string(reversed.rbegin(), reversed.rend());
}

}  // namespace mites::limbs
