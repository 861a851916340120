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

void multiply_small(number& value, limb factor) {
  std::uint64_t carry = 0;
  for (limb& l : value) {
    const std::uint64_t t = static_cast<std::uint64_t>(l) * factor + carry;
    l = static_cast<limb>(t);
    carry = t >> 32;
  }
  if (carry != 0) value.push_back(static_cast<limb>(carry));
  normalize(value);
}

void add(number& a, const number& b) {
  if (a.size() < b.size()) a.resize(b.size(), 0);
  std::uint64_t carry = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (i >= b.size() && carry == 0) break;
    const std::uint64_t t = static_cast<std::uint64_t>(a[i]) + (i < b.size() ? b[i] : 0) + carry;
    a[i] = static_cast<limb>(t);
    carry = t >> 32;
  }
  if (carry != 0) a.push_back(static_cast<limb>(carry));
}

std::uint64_t byte_length(const number& value) {
  if (value.empty()) return 0;
  const limb top = value.back();
  const unsigned top_bytes = top >= 0x1000000u ? 4 : top >= 0x10000u ? 3 : top >= 0x100u ? 2 : 1;
  return 4 * (value.size() - 1) + top_bytes;
}

number multiply(const number& a, const number& b) {
  if (a.empty() || b.empty()) return {};
  number product(a.size() + b.size(), 0);
  for (std::size_t j = 0; j < a.size(); ++j) {
    const std::uint64_t aj = a[j];
    if (aj == 0) continue;  // shifted digits are mostly zero limbs
    std::uint64_t carry = 0;
    for (std::size_t i = 0; i < b.size(); ++i) {
      const std::uint64_t t = aj * b[i] + product[i + j] + carry;
      product[i + j] = static_cast<limb>(t);
      carry = t >> 32;
    }
    product[j + b.size()] = static_cast<limb>(carry);
  }
  normalize(product);
  return product;
}

namespace {

// Division by a single limb.
void divide_short(const number& x, limb y, number& quotient, number& remainder) {
  quotient.assign(x.size(), 0);
  std::uint64_t rest = 0;
  for (std::size_t i = x.size(); i > 0; --i) {
    const std::uint64_t current = rest << 32 | x[i - 1];
    quotient[i - 1] = static_cast<limb>(current / y);
    rest = current % y;
  }
  normalize(quotient);
  remainder.assign(1, static_cast<limb>(rest));
  normalize(remainder);
}

}  // namespace

void divide(const number& x, const number& y, number& quotient, number& remainder) {
  if (x.size() < y.size()) {
    quotient.clear();
    remainder = x;
    return;
  }
  if (y.size() == 1) {
    divide_short(x, y[0], quotient, remainder);
    return;
  }
  const std::size_t n = y.size();
  const std::size_t m = x.size() - n;
  // Normalize so that the divisor's top limb has its top bit set.
  const int s = __builtin_clz(y.back());
  number v(n), u(x.size() + 1);
  for (std::size_t i = n - 1; i > 0; --i) {
    v[i] = s == 0 ? y[i] : (y[i] << s | y[i - 1] >> (32 - s));
  }
  v[0] = y[0] << s;
  u[x.size()] = s == 0 ? 0 : x.back() >> (32 - s);
  for (std::size_t i = x.size() - 1; i > 0; --i) {
    u[i] = s == 0 ? x[i] : (x[i] << s | x[i - 1] >> (32 - s));
  }
  u[0] = x[0] << s;

  constexpr std::uint64_t base = 1ull << 32;
  quotient.assign(m + 1, 0);
  for (std::size_t j = m + 1; j-- > 0;) {
    // Estimate the quotient digit from the top two limbs, then correct it.
    const std::uint64_t top = static_cast<std::uint64_t>(u[j + n]) << 32 | u[j + n - 1];
    std::uint64_t qhat = top / v[n - 1];
    std::uint64_t rhat = top % v[n - 1];
    while (qhat >= base || qhat * v[n - 2] > (rhat << 32 | u[j + n - 2])) {
      --qhat;
      rhat += v[n - 1];
      if (rhat >= base) break;
    }
    // Multiply and subtract.
    std::int64_t borrow = 0;
    std::int64_t t = 0;
    for (std::size_t i = 0; i < n; ++i) {
      const std::uint64_t p = qhat * v[i];
      t = static_cast<std::int64_t>(u[i + j]) - borrow - static_cast<std::int64_t>(p & 0xffffffffu);
      u[i + j] = static_cast<limb>(t);
      borrow = static_cast<std::int64_t>(p >> 32) - (t >> 32);
    }
    t = static_cast<std::int64_t>(u[j + n]) - borrow;
    u[j + n] = static_cast<limb>(t);
    quotient[j] = static_cast<limb>(qhat);
    if (t < 0) {
      // The estimate was one too large: add the divisor back.
      --quotient[j];
      std::uint64_t carry = 0;
      for (std::size_t i = 0; i < n; ++i) {
        const std::uint64_t sum = static_cast<std::uint64_t>(u[i + j]) + v[i] + carry;
        u[i + j] = static_cast<limb>(sum);
        carry = sum >> 32;
      }
      u[j + n] = static_cast<limb>(u[j + n] + carry);
    }
  }
  normalize(quotient);
  remainder.assign(n, 0);
  for (std::size_t i = 0; i < n; ++i) {
    remainder[i] = s == 0 ? u[i] : (u[i] >> s | u[i + 1] << (32 - s));
  }
  normalize(remainder);
}

std::uint64_t popcount(const number& value) {
  std::uint64_t ones = 0;
  for (limb l : value) ones += static_cast<std::uint64_t>(__builtin_popcount(l));
  return ones;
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

namespace {

// Below this many limbs the digits come nine at a time from repeated
// divisions by 10^9; above it the value is first split in two halves.
constexpr std::size_t split_limbs = 32;

// Appends the digits of value, with leading zeros up to width digits (no
// leading zeros and "0" for zero when width is 0).
void append_small(number value, std::string& out, std::size_t width) {
  std::string reversed;
  while (!value.empty()) {
    limb chunk = divide_by_chunk_base(value);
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

number power_of_chunk_base(std::size_t k) {
  number result{1}, square{chunk_base};
  for (; k > 0; k >>= 1) {
    if (k & 1) result = multiply(result, square);
    if (k > 1) square = multiply(square, square);
  }
  return result;
}

// Divide and conquer: value = high * 10^(9k) + low, the high digits first and
// the low ones padded to 9k digits. Each split is one long division, which
// costs far less than the digit chunks' serial chain over the whole value.
void append_decimal(const number& value, std::string& out, std::size_t width) {
  if (value.size() <= split_limbs) {
    append_small(value, out, width);
    return;
  }
  // 10^(9k) stays below the value: 9k is at most half its decimal digits.
  const double digits = 32.0 * static_cast<double>(value.size() - 1) * 0.30102999566398;
  const auto k = static_cast<std::size_t>(digits / (2 * chunk_digits));
  number high, low;
  divide(value, power_of_chunk_base(k), high, low);
  const std::size_t low_width = k * chunk_digits;
  if (high.empty()) {
    append_decimal(low, out, width);
    return;
  }
  append_decimal(high, out, width > low_width ? width - low_width : 0);
  append_decimal(low, out, low_width);
}

}  // namespace

std::string decimal_text(number value) {
  normalize(value);
  std::string text;
  text.reserve(value.size() * 10 + chunk_digits);
  append_decimal(value, text, 0);
  return text;
}

}  // namespace mites::limbs
