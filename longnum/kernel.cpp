/*
 * Implements natural-number arithmetic on vectors of 64-bit limbs, least significant limb first,
 * for the long-number records above it. Every routine expects and returns normalized values: no
 * zero top limb, with the empty vector standing for zero. from_bytes and to_bytes move values
 * between byte buffers and limbs. Sums, differences, shifts and products build up to divide, a
 * schoolbook long division with a normalized divisor. integer_sqrt runs Newton's steps on top of
 * divide, shift_right and add, and remainder and modular_product are thin wrappers over divide and
 * multiply.
 */
#include "longnum/kernel.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cmath>
#include <cstring>

#include "longnum/kernel_wide.h"

namespace mites::kernel {

// ---- representation --------------------------------------------------------------

natural from_bytes(const std::uint8_t* bytes, std::uint64_t n) {
  // One limb per started group of eight bytes: n = 9 gives 2 limbs, n = 8 gives 1. The memcpy
  // fills only the low n bytes, so the unused high bytes of the last limb stay zero.
  natural value(n / 8 + (n % 8 != 0), 0);  // n + 7 could wrap
  if constexpr (std::endian::native == std::endian::little) {
    if (n > 0) std::memcpy(value.data(), bytes, n);
  } else {
    for (std::uint64_t i = 0; i < n; ++i) value[i / 8] |= static_cast<limb>(bytes[i]) << (8 * (i % 8));
  }
  // A byte buffer may carry zero high bytes; dropping zero top limbs keeps compare's size test
  // valid.
  normalize(value);
  return value;
}

void to_bytes(const natural& value, std::uint8_t* out, std::uint64_t n) {
  // Precondition: out holds at least n bytes and the value fits in them; bytes beyond the value
  // are cleared.
  assert(is_normalized(value) && byte_length(value) <= n);
  const std::uint64_t used = byte_length(value);
  if constexpr (std::endian::native == std::endian::little) {
    if (used > 0) std::memcpy(out, value.data(), used);
  } else {
    for (std::uint64_t i = 0; i < used; ++i) out[i] = static_cast<std::uint8_t>(value[i / 8] >> (8 * (i % 8)));
  }
  if (n > used) std::memset(out + used, 0, n - used);
}

void normalize(natural& value) {
  while (!value.empty() && value.back() == 0) value.pop_back();
}

bool is_normalized(const natural& value) { return value.empty() || value.back() != 0; }

std::uint64_t byte_length(const natural& value) {
  if (value.empty()) return 0;
  // The full limbs count 8 bytes each, plus the bytes the top limb needs: a top limb of 0x1FF over
  // one full limb gives 8 + (9 + 7) / 8 = 10.
  return 8 * (value.size() - 1) + (static_cast<std::uint64_t>(std::bit_width(value.back())) + 7) / 8;
}

std::uint64_t bit_length(const natural& value) {
  if (value.empty()) return 0;
  return 64 * (value.size() - 1) + static_cast<std::uint64_t>(std::bit_width(value.back()));
}

std::uint64_t popcount(const natural& value) {
  std::uint64_t ones = 0;
  for (limb l : value) ones += static_cast<std::uint64_t>(std::popcount(l));
  return ones;
}

bool test_bit(const natural& value, std::uint64_t index) {
  return index / 64 < value.size() && ((value[index / 64] >> (index % 64)) & 1) != 0;
}

int compare(const natural& a, const natural& b) {
  assert(is_normalized(a) && is_normalized(b));
  // With both normalized, more limbs always means the larger value, so only equal sizes need the
  // limb-by-limb scan from the top.
  if (a.size() != b.size()) return a.size() > b.size() ? 1 : -1;
  for (std::size_t i = a.size(); i > 0; --i) {
    if (a[i - 1] != b[i - 1]) return a[i - 1] > b[i - 1] ? 1 : -1;
  }
  return 0;
}

// ---- sum, difference, shifts, products --------------------------------------------

natural add(const natural& a, const natural& b) {
  // add_to rejects aliased operands, so a + a is formed as a one-bit left shift.
  if (&a == &b) return shift_left(a, 1);
  natural sum = a;
  add_to(sum, b);
  return sum;
}

void add_to(natural& a, const natural& b) {
  assert(&a != &b && is_normalized(a) && is_normalized(b));
  if (a.size() < b.size()) a.resize(b.size(), 0);
  limb carry = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Once b is used up and no carry remains, the higher limbs of a are already the sum.
    if (i >= b.size() && carry == 0) return;
    const wide s = static_cast<wide>(a[i]) + (i < b.size() ? b[i] : 0) + carry;
    a[i] = low(s);
    carry = high(s);
  }
  if (carry != 0) a.push_back(carry);
}

natural subtract(const natural& a, const natural& b) {
  assert(compare(a, b) >= 0);
  natural difference(a);
  limb borrow = 0;
  for (std::size_t i = 0; i < difference.size(); ++i) {
    if (i >= b.size() && borrow == 0) break;
    const limb subtrahend = i < b.size() ? b[i] : 0;
    const limb before = difference[i];
    difference[i] = before - subtrahend - borrow;
    // A borrow comes out when before is below subtrahend + borrow, written without that sum
    // because subtrahend + 1 can wrap when subtrahend is the largest limb.
    borrow = (before < subtrahend || (before == subtrahend && borrow != 0)) ? 1 : 0;
  }
  // The difference can have zero top limbs, for example 2^64 - 1 leaves a single limb.
  normalize(difference);
  return difference;
}

natural shift_left(const natural& value, std::uint64_t bits) {
  assert(is_normalized(value));
  if (value.empty()) return {};
  const std::size_t limbs = bits / 64;
  const unsigned rest = bits % 64;
  // The extra limb takes the bits pushed out of the top limb; the rest != 0 guard avoids a shift
  // by 64, which C++ leaves undefined.
  natural shifted(value.size() + limbs + 1, 0);
  for (std::size_t i = 0; i < value.size(); ++i) {
    shifted[i + limbs] |= value[i] << rest;
    if (rest != 0) shifted[i + limbs + 1] = value[i] >> (64 - rest);
  }
  normalize(shifted);
  return shifted;
}

natural shift_right(const natural& value, std::uint64_t bits) {
  assert(is_normalized(value));
  const std::size_t limbs = bits / 64;
  // When every limb is shifted out, the result is zero.
  if (limbs >= value.size()) return {};
  const unsigned rest = bits % 64;
  natural shifted(value.size() - limbs, 0);
  for (std::size_t i = 0; i < shifted.size(); ++i) {
    shifted[i] = value[i + limbs] >> rest;
    if (rest != 0 && i + limbs + 1 < value.size()) shifted[i] |= value[i + limbs + 1] << (64 - rest);
  }
  normalize(shifted);
  return shifted;
}

void multiply_small(natural& value, limb factor) {
  assert(is_normalized(value));
  limb carry = 0;
  for (limb& l : value) {
    const wide t = static_cast<wide>(l) * factor + carry;
    l = low(t);
    carry = high(t);
  }
  if (carry != 0) value.push_back(carry);
  // A factor of 0 zeroes every limb, and normalize then reduces the value to empty.
  normalize(value);
}

namespace {

// out[0 .. na+nb-1] := a * b, schoolbook.
void multiply_into(const limb* a, std::size_t na, const limb* b, std::size_t nb, limb* out) {
  std::fill(out, out + na + nb, 0);
  for (std::size_t i = 0; i < na; ++i) {
    const limb ai = a[i];
    if (ai == 0) continue;  // adds nothing; the powers of ten of the decimal split have many
    limb carry = 0;
    for (std::size_t j = 0; j < nb; ++j) {
      const wide t = static_cast<wide>(ai) * b[j] + out[i + j] + carry;
      out[i + j] = low(t);
      carry = high(t);
    }
    // Row i reaches only up to out[i + nb - 1] through the inner loop, and out[i + nb] is still
    // zero here, so plain assignment is enough.
    out[i + nb] = carry;
  }
}

// out[0 .. 2n-1] := a^2: the products below the diagonal once, doubled, then
// the squares on the diagonal.
void square_into(const limb* a, std::size_t n, limb* out) {
  std::fill(out, out + 2 * n, 0);
  for (std::size_t i = 0; i < n; ++i) {
    const limb ai = a[i];
    limb carry = 0;
    for (std::size_t j = i + 1; j < n; ++j) {
      const wide t = static_cast<wide>(ai) * a[j] + out[i + j] + carry;
      out[i + j] = low(t);
      carry = high(t);
    }
    out[i + n] = carry;
  }
  // Doubles the whole 2n-limb sum of cross products by shifting it left one bit across limb
  // boundaries.
  limb top = 0;
  for (std::size_t k = 0; k < 2 * n; ++k) {
    const limb next_top = out[k] >> 63;
    out[k] = out[k] << 1 | top;
    top = next_top;
  }
  // Adds each a[i]^2 into limbs 2i and 2i+1, carrying into the next pair. The final carry is
  // always zero because a^2 fits in 2n limbs.
  limb carry = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const wide sq = static_cast<wide>(a[i]) * a[i];
    wide t = static_cast<wide>(out[2 * i]) + low(sq) + carry;
    out[2 * i] = low(t);
    t = static_cast<wide>(out[2 * i + 1]) + high(sq) + high(t);
    out[2 * i + 1] = low(t);
    carry = high(t);
  }
}

}  // namespace

natural multiply(const natural& a, const natural& b) {
  assert(is_normalized(a) && is_normalized(b));
  if (a.empty() || b.empty()) return {};
  if (&a == &b) return square(a);
  natural product(a.size() + b.size());
  multiply_into(a.data(), a.size(), b.data(), b.size(), product.data());
  normalize(product);
  return product;
}

natural square(const natural& a) {
  assert(is_normalized(a));
  if (a.empty()) return {};
  natural product(2 * a.size());
  square_into(a.data(), a.size(), product.data());
  normalize(product);
  return product;
}

// ---- division ------------------------------------------------------------------------

namespace {

void divide_by_limb(const natural& x, limb y, natural* quotient, natural& remainder) {
  natural q(x.size(), 0);
  limb rest = 0;
  for (std::size_t i = x.size(); i > 0; --i) {
    // rest is below y, so current / y is below 2^64 and fits one limb.
    const wide current = static_cast<wide>(rest) << 64 | x[i - 1];
    q[i - 1] = static_cast<limb>(current / y);
    rest = static_cast<limb>(current % y);
  }
  normalize(q);
  if (quotient != nullptr) *quotient = std::move(q);
  remainder.assign(1, rest);
  // A zero remainder becomes the empty vector.
  normalize(remainder);
}

// u[0 .. n] -= digit * v; true when the result went below zero (the caller
// then adds v back once).
bool multiply_subtract(limb* u, const limb* v, std::size_t n, limb digit) {
  limb carry = 0;
  limb borrow = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const wide p = static_cast<wide>(digit) * v[i] + carry;
    carry = high(p);
    const limb sub = low(p);
    const limb before = u[i];
    u[i] = before - sub - borrow;
    borrow = (before < sub || (before == sub && borrow != 0)) ? 1 : 0;
  }
  const limb before = u[n];
  // The top limb u[n] absorbs the product's last carry and the borrow. A wrap there means the
  // subtraction went below zero.
  u[n] = before - carry - borrow;
  return before < carry || (before == carry && borrow != 0);
}

void add_back(limb* u, const limb* v, std::size_t n) {
  limb carry = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const wide s = static_cast<wide>(u[i]) + v[i] + carry;
    u[i] = low(s);
    carry = high(s);
  }
  // The carry into u[n] wraps it back past zero, undoing the underflow left by multiply_subtract.
  u[n] += carry;
}

// The quotient digit of u[k .. k+n] by v (normalized, n >= 2 limbs) from the
// top two limbs of u and of v: at most one too large.
limb estimate_digit(const limb* u, const limb* v, std::size_t n) {
  const limb vtop = v[n - 1];
  const limb vnext = v[n - 2];
  const wide numerator = static_cast<wide>(u[n]) << 64 | u[n - 1];
  wide qhat = numerator / vtop;
  wide rhat = numerator % vtop;
  // Lowers qhat while it needs more than one limb or the second divisor limb shows it is too
  // large. Once rhat no longer fits a limb, the test cannot hold, so the loop stops.
  while (high(qhat) != 0 || static_cast<wide>(low(qhat)) * vnext > (rhat << 64 | u[n - 2])) {
    --qhat;
    rhat += vtop;
    if (high(rhat) != 0) break;
  }
  return low(qhat);
}

}  // namespace

void divide(const natural& x, const natural& y, natural* quotient, natural& remainder) {
  assert(!y.empty() && is_normalized(x) && is_normalized(y));
  assert(&remainder != &x && &remainder != &y && quotient != &x && quotient != &y && quotient != &remainder);
  // x < y: the quotient is zero and the remainder is x itself.
  if (compare(x, y) < 0) {
    if (quotient != nullptr) quotient->clear();
    remainder = x;
    return;
  }
  // A one-limb divisor takes the simpler path because estimate_digit needs at least two divisor
  // limbs.
  if (y.size() == 1) {
    divide_by_limb(x, y[0], quotient, remainder);
    return;
  }
  // Normalize so that the divisor's top limb has its top bit set; the
  // estimate from two limbs is then at most one too large after its correction.
  const unsigned shift = static_cast<unsigned>(std::countl_zero(y.back()));
  const std::size_t n = y.size();
  const natural v = shift_left(y, shift);
  natural u = shift_left(x, shift);
  // u gets exactly one limb more than x, so every window u[k .. k+n] exists. For example, 3 limbs
  // of x over 2 of y give 4 limbs of u and m = 2 quotient digits.
  u.resize(x.size() + 1, 0);
  const std::size_t m = u.size() - n;
  natural q(m, 0);
  for (std::size_t k = m; k-- > 0;) {
    limb digit = estimate_digit(u.data() + k, v.data(), n);
    // A borrow out means the estimate was one too large; adding v back once restores the window.
    if (multiply_subtract(u.data() + k, v.data(), n, digit)) {
      --digit;
      add_back(u.data() + k, v.data(), n);
    }
    q[k] = digit;
  }
  // After the last digit the remainder sits in the low n limbs, still scaled by 2^shift, which
  // shift_right removes.
  u.resize(n);
  normalize(u);
  remainder = shift_right(u, shift);
  normalize(q);
  if (quotient != nullptr) *quotient = std::move(q);
}

natural remainder(const natural& x, const natural& m) {
  natural rest;
  divide(x, m, nullptr, rest);
  return rest;
}

natural modular_product(const natural& a, const natural& b, const natural& m) {
  return remainder(multiply(a, b), m);
}

// ---- roots --------------------------------------------------------------

natural integer_sqrt(const natural& x) {
  assert(is_normalized(x));
  if (x.empty()) return {};
  const std::uint64_t bits = bit_length(x);
  // A first guess above the root from the leading bits in double precision;
  // Newton's steps then fall monotonically to the floor of the root.
  const std::uint64_t shift = bits > 104 ? (bits - 104) & ~std::uint64_t{1} : 0;
  const natural top = shift_right(x, shift);
  double leading = 0;
  for (std::size_t i = top.size(); i > 0; --i) {
    // Accumulates the shifted top in base 2^64, most significant limb first.
    leading = leading * 18446744073709551616.0 + static_cast<double>(top[i - 1]);
  }
  const auto root = static_cast<limb>(std::sqrt(leading)) + 2;
  natural guess = shift_left(natural{root}, shift / 2);
  for (;;) {
    natural quotient, rest;
    divide(x, guess, &quotient, rest);
    natural next = shift_right(add(guess, quotient), 1);
    // The first step that does not go below the current guess ends the descent; guess is then the
    // floor of the root.
    if (compare(next, guess) >= 0) return guess;
    guess = std::move(next);
  }
}

}  // namespace mites::kernel
