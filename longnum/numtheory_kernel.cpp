#include "longnum/numtheory_kernel.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "common/news.h"
#include "common/translate.h"

namespace mites::numtheory_detail {

namespace {

__extension__ typedef unsigned __int128 wide;

limb low(wide v) { return static_cast<limb>(v); }
limb high(wide v) { return static_cast<limb>(v >> 64); }

}  // namespace

void news(std::string_view text) { shownews(tr(text)); }

void normalize(natural& value) {
  while (!value.empty() && value.back() == 0) value.pop_back();
}

bool is_zero(longnumber& number) {
  number.countlen();
  return number.len == 0;
}

bool is_one(longnumber& number) {
  number.countlen();
  return number.len == 1 && number.buf[0] == 1;
}

natural natural_of(longnumber& number) {
  number.countlen();
  natural value((number.len + 7) / 8, 0);
  for (std::uint32_t i = 0; i < number.len; ++i) {
    value[i / 8] |= static_cast<limb>(number.buf[i]) << (8 * (i % 8));
  }
  normalize(value);
  return value;
}

namespace {

std::uint64_t byte_length(const natural& value) {
  if (value.empty()) return 0;
  return 8 * (value.size() - 1) + (static_cast<std::uint64_t>(std::bit_width(value.back())) + 7) / 8;
}

}  // namespace

bool assign(longnumber& number, const natural& value, std::uint64_t newsize) {
  newsize = std::max(newsize, byte_length(value) + 1);
  if (newsize > std::numeric_limits<std::uint32_t>::max()) {
    news("resize error");
    return false;
  }
  if (number.size != newsize && !number.resize(static_cast<std::uint32_t>(newsize), false)) return false;
  for (std::uint32_t i = 0; i < number.size; ++i) {
    number.buf[i] = i / 8 < value.size() ? static_cast<std::uint8_t>(value[i / 8] >> (8 * (i % 8))) : 0;
  }
  number.counted = false;
  number.countlen();
  return true;
}

int compare(const natural& a, const natural& b) {
  if (a.size() != b.size()) return a.size() > b.size() ? 1 : -1;
  for (std::size_t i = a.size(); i > 0; --i) {
    if (a[i - 1] != b[i - 1]) return a[i - 1] > b[i - 1] ? 1 : -1;
  }
  return 0;
}

std::uint64_t bit_length(const natural& value) {
  if (value.empty()) return 0;
  return 64 * (value.size() - 1) + static_cast<std::uint64_t>(std::bit_width(value.back()));
}

bool test_bit(const natural& value, std::uint64_t index) {
  return index / 64 < value.size() && ((value[index / 64] >> (index % 64)) & 1) != 0;
}

natural add(const natural& a, const natural& b) {
  const natural& longer = a.size() >= b.size() ? a : b;
  const natural& shorter = a.size() >= b.size() ? b : a;
  natural sum(longer.size() + 1, 0);
  limb carry = 0;
  for (std::size_t i = 0; i < longer.size(); ++i) {
    const wide s = static_cast<wide>(longer[i]) + (i < shorter.size() ? shorter[i] : 0) + carry;
    sum[i] = low(s);
    carry = high(s);
  }
  sum[longer.size()] = carry;
  normalize(sum);
  return sum;
}

natural subtract(const natural& a, const natural& b) {
  natural difference(a);
  limb borrow = 0;
  for (std::size_t i = 0; i < difference.size(); ++i) {
    if (i >= b.size() && borrow == 0) break;
    const limb subtrahend = i < b.size() ? b[i] : 0;
    const limb before = difference[i];
    difference[i] = before - subtrahend - borrow;
    borrow = (before < subtrahend || (before == subtrahend && borrow != 0)) ? 1 : 0;
  }
  normalize(difference);
  return difference;
}

namespace {

// out[0 .. na+nb-1] := a * b, schoolbook.
void multiply_into(const limb* a, std::size_t na, const limb* b, std::size_t nb, limb* out) {
  std::fill(out, out + na + nb, 0);
  for (std::size_t i = 0; i < na; ++i) {
    const limb ai = a[i];
    limb carry = 0;
    for (std::size_t j = 0; j < nb; ++j) {
      const wide t = static_cast<wide>(ai) * b[j] + out[i + j] + carry;
      out[i + j] = low(t);
      carry = high(t);
    }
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
  limb top = 0;
  for (std::size_t k = 0; k < 2 * n; ++k) {
    const limb next_top = out[k] >> 63;
    out[k] = out[k] << 1 | top;
    top = next_top;
  }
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
  if (a.empty() || b.empty()) return {};
  natural product(a.size() + b.size());
  if (&a == &b) {
    square_into(a.data(), a.size(), product.data());
  } else {
    multiply_into(a.data(), a.size(), b.data(), b.size(), product.data());
  }
  normalize(product);
  return product;
}

natural shift_left(const natural& value, std::uint64_t bits) {
  if (value.empty()) return {};
  const std::size_t limbs = bits / 64;
  const unsigned rest = bits % 64;
  natural shifted(value.size() + limbs + 1, 0);
  for (std::size_t i = 0; i < value.size(); ++i) {
    shifted[i + limbs] |= value[i] << rest;
    if (rest != 0) shifted[i + limbs + 1] = value[i] >> (64 - rest);
  }
  normalize(shifted);
  return shifted;
}

natural shift_right(const natural& value, std::uint64_t bits) {
  const std::size_t limbs = bits / 64;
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

namespace {

void divide_by_limb(const natural& x, limb y, natural* quotient, natural& remainder) {
  natural q(x.size(), 0);
  limb rest = 0;
  for (std::size_t i = x.size(); i > 0; --i) {
    const wide current = static_cast<wide>(rest) << 64 | x[i - 1];
    q[i - 1] = static_cast<limb>(current / y);
    rest = static_cast<limb>(current % y);
  }
  normalize(q);
  if (quotient != nullptr) *quotient = std::move(q);
  remainder.assign(1, rest);
  normalize(remainder);
}

// u[j .. j+n] -= qhat * v; true when the result went below zero (then the
// caller adds v back once).
bool multiply_subtract(limb* u, const limb* v, std::size_t n, limb qhat) {
  limb carry = 0;
  limb borrow = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const wide p = static_cast<wide>(qhat) * v[i] + carry;
    carry = high(p);
    const limb sub = low(p);
    const limb before = u[i];
    u[i] = before - sub - borrow;
    borrow = (before < sub || (before == sub && borrow != 0)) ? 1 : 0;
  }
  const limb before = u[n];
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
  u[n] += carry;
}

}  // namespace

void divide(const natural& x, const natural& y, natural* quotient, natural& remainder) {
  if (compare(x, y) < 0) {
    if (quotient != nullptr) quotient->clear();
    remainder = x;
    return;
  }
  if (y.size() == 1) {
    divide_by_limb(x, y[0], quotient, remainder);
    return;
  }
  // Normalize so that the divisor's top limb has its top bit set; the
  // quotient digit estimated from two limbs is then at most two too large.
  const unsigned shift = static_cast<unsigned>(std::countl_zero(y.back()));
  const std::size_t n = y.size();
  natural v = shift_left(y, shift);
  natural u = shift_left(x, shift);
  u.resize(x.size() + 1, 0);
  const std::size_t m = u.size() - n;
  natural q(m, 0);
  const limb vtop = v[n - 1];
  const limb vnext = v[n - 2];
  for (std::size_t j = m; j > 0; --j) {
    const std::size_t k = j - 1;
    const wide numerator = static_cast<wide>(u[k + n]) << 64 | u[k + n - 1];
    wide qhat = numerator / vtop;
    wide rhat = numerator % vtop;
    while (high(qhat) != 0 || static_cast<wide>(low(qhat)) * vnext > (rhat << 64 | u[k + n - 2])) {
      --qhat;
      rhat += vtop;
      if (high(rhat) != 0) break;
    }
    limb digit = low(qhat);
    if (multiply_subtract(u.data() + k, v.data(), n, digit)) {
      --digit;
      add_back(u.data() + k, v.data(), n);
    }
    q[k] = digit;
  }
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

namespace {

// A sum of 128-bit products in three limbs: the column of a product scanned
// column by column. Adding into it keeps the carries within the accumulator,
// so consecutive products do not wait on each other's carries.
struct column_sum {
  wide low_two = 0;
  limb top = 0;

  void add_product(limb x, limb y) {
    const wide product = static_cast<wide>(x) * y;
    low_two += product;
    top += low_two < product ? 1 : 0;
  }
  void add(const column_sum& other) {
    low_two += other.low_two;
    top += other.top + (low_two < other.low_two ? 1 : 0);
  }
  void double_it() {
    top = top << 1 | static_cast<limb>(low_two >> 127);
    low_two <<= 1;
  }
  // The column's low limb; the rest moves down to the next column.
  limb shift_out() {
    const limb out = low(low_two);
    low_two = (low_two >> 64) | static_cast<wide>(top) << 64;
    top = 0;
    return out;
  }
};

// Products modulo an odd m in Montgomery form (x R mod m with R = 2^(64 n)),
// the product and the reduction interleaved column by column (Koc's FIPS
// method): a b R^-1 mod m in 2 n^2 limb products, a^2 R^-1 in 1.5 n^2.
class montgomery {
 public:
  explicit montgomery(const natural& m) : m_(m), n_(m.size()), factors_(m.size()) {
    // -m^-1 mod 2^64 by Newton's iteration; each step doubles the correct bits.
    limb inverse = m[0];
    for (int i = 0; i < 6; ++i) inverse *= 2 - m[0] * inverse;
    minus_inverse_ = 0 - inverse;
  }

  // out := a * b / R mod m; out may be a or b.
  void multiply(const limb* a, const limb* b, limb* out) {
    run([a, b](std::size_t k, std::size_t from, std::size_t to, column_sum& sum) {
      for (std::size_t j = from; j <= to; ++j) sum.add_product(a[j], b[k - j]);
    }, out);
  }

  // out := a^2 / R mod m: each product below the diagonal once, doubled.
  void square(const limb* a, limb* out) {
    run([a](std::size_t k, std::size_t from, std::size_t to, column_sum& sum) {
      column_sum cross;
      for (std::size_t j = from; j < k - j && j <= to; ++j) cross.add_product(a[j], a[k - j]);
      cross.double_it();
      sum.add(cross);
      if (k % 2 == 0) sum.add_product(a[k / 2], a[k / 2]);
    }, out);
  }

  natural to_form(const natural& value) const {
    natural form = remainder(shift_left(value, 64 * n_), m_);
    form.resize(n_, 0);
    return form;
  }
  natural from_form(const natural& form) {
    natural one(n_, 0);
    one[0] = 1;
    natural value(n_);
    multiply(form.data(), one.data(), value.data());
    normalize(value);
    return value;
  }

 private:
  // Column k of the product gets add_products(k, from, to, sum) for the
  // factor indexes from..to, and the multiples of m that clear the low columns.
  template <class Products>
  void run(Products add_products, limb* out) {
    const std::size_t n = n_;
    limb* q = factors_.data();
    const limb* m = m_.data();
    column_sum sum;
    std::vector<limb>& result = result_;
    result.resize(n);
    for (std::size_t k = 0; k < n; ++k) {
      add_products(k, 0, k, sum);
      for (std::size_t j = 0; j < k; ++j) sum.add_product(q[j], m[k - j]);
      q[k] = low(sum.low_two) * minus_inverse_;
      sum.add_product(q[k], m[0]);  // clears the column
      sum.shift_out();
    }
    for (std::size_t k = n; k < 2 * n; ++k) {
      add_products(k, k - n + 1, n - 1, sum);
      for (std::size_t j = k - n + 1; j < n; ++j) sum.add_product(q[j], m[k - j]);
      result[k - n] = sum.shift_out();
    }
    // The result lies below 2m; one subtraction brings it below m.
    if (low(sum.low_two) != 0 || !below_modulus(result.data())) subtract_modulus(result.data());
    std::memcpy(out, result.data(), n * sizeof(limb));
  }

  bool below_modulus(const limb* value) const {
    for (std::size_t i = n_; i > 0; --i) {
      if (value[i - 1] != m_[i - 1]) return value[i - 1] < m_[i - 1];
    }
    return false;
  }

  void subtract_modulus(limb* value) const {
    limb borrow = 0;
    for (std::size_t i = 0; i < n_; ++i) {
      const limb before = value[i];
      value[i] = before - m_[i] - borrow;
      borrow = (before < m_[i] || (before == m_[i] && borrow != 0)) ? 1 : 0;
    }
  }

  natural m_;
  std::size_t n_;
  limb minus_inverse_ = 0;
  natural factors_;  // the multiples of m, one a column
  natural result_;
};

// Window width for an exponent of the given bit length: the table of odd
// powers costs 2^(w-1) products, each window saves about w - 1 of them.
unsigned window_bits(std::uint64_t bits) {
  if (bits <= 24) return 1;
  if (bits <= 80) return 3;
  if (bits <= 240) return 4;
  if (bits <= 672) return 5;
  return 6;
}

// Left-to-right sliding windows. Ring supplies multiply/square on limb
// arrays of its width, and the forms of 1 and of the base.
template <class Ring>
natural window_power(Ring& ring, const natural& base_form, const natural& one_form, const natural& exponent) {
  const std::uint64_t bits = bit_length(exponent);
  const unsigned w = window_bits(bits);
  const std::size_t n = base_form.size();
  // odd[i] = base^(2i + 1).
  std::vector<natural> odd(std::size_t{1} << (w - 1), natural(n));
  odd[0] = base_form;
  if (odd.size() > 1) {
    natural base_squared(n);
    ring.square(base_form.data(), base_squared.data());
    for (std::size_t i = 1; i < odd.size(); ++i) {
      ring.multiply(odd[i - 1].data(), base_squared.data(), odd[i].data());
    }
  }
  natural result = one_form;
  bool still_one = true;  // squaring 1 is wasted work
  std::int64_t i = static_cast<std::int64_t>(bits) - 1;
  while (i >= 0) {
    if (!test_bit(exponent, static_cast<std::uint64_t>(i))) {
      ring.square(result.data(), result.data());
      --i;
      continue;
    }
    // The longest window of at most w bits that starts at bit i and ends on a set bit.
    std::int64_t end = std::max<std::int64_t>(i - w + 1, 0);
    while (!test_bit(exponent, static_cast<std::uint64_t>(end))) ++end;
    std::uint64_t digit = 0;
    for (std::int64_t b = i; b >= end; --b) {
      if (!still_one) ring.square(result.data(), result.data());
      digit = digit << 1 | (test_bit(exponent, static_cast<std::uint64_t>(b)) ? 1 : 0);
    }
    if (still_one) {
      result = odd[digit >> 1];
      still_one = false;
    } else {
      ring.multiply(result.data(), odd[digit >> 1].data(), result.data());
    }
    i = end - 1;
  }
  return result;
}

// Products with a division, for an even modulus.
class dividing_ring {
 public:
  explicit dividing_ring(const natural& m) : m_(m) {}
  void multiply(const limb* a, const limb* b, limb* out) const {
    store(modular_product(view(a), view(b), m_), out);
  }
  void square(const limb* a, limb* out) const {
    const natural value = view(a);
    store(modular_product(value, value, m_), out);
  }

 private:
  natural view(const limb* a) const {
    natural value(a, a + m_.size());
    normalize(value);
    return value;
  }
  void store(const natural& value, limb* out) const {
    std::fill(out, out + m_.size(), 0);
    std::copy(value.begin(), value.end(), out);
  }
  natural m_;
};

natural padded(natural value, std::size_t n) {
  value.resize(n, 0);
  return value;
}

}  // namespace

natural modular_power(const natural& base, const natural& exponent, const natural& m) {
  const std::size_t n = m.size();
  if ((m[0] & 1) != 0) {
    montgomery ring(m);
    const natural result =
        window_power(ring, ring.to_form(base), ring.to_form(natural{1}), exponent);
    return ring.from_form(result);
  }
  dividing_ring ring(m);
  natural result = window_power(ring, padded(base, n), padded(natural{1}, n), exponent);
  normalize(result);
  return result;
}

natural integer_sqrt(const natural& x) {
  if (x.empty()) return {};
  const std::uint64_t bits = bit_length(x);
  // A first guess above the root from the leading bits in double precision;
  // Newton's steps then fall monotonically to the floor of the root.
  const std::uint64_t shift = bits > 104 ? (bits - 104) & ~std::uint64_t{1} : 0;
  const natural top = shift_right(x, shift);
  double leading = 0;
  for (std::size_t i = top.size(); i > 0; --i) {
    leading = leading * 18446744073709551616.0 + static_cast<double>(top[i - 1]);
  }
  const auto root = static_cast<limb>(std::sqrt(leading)) + 2;
  natural guess = shift_left(natural{root}, shift / 2);
  for (;;) {
    natural quotient, rest;
    divide(x, guess, &quotient, rest);
    natural next = shift_right(add(guess, quotient), 1);
    if (compare(next, guess) >= 0) return guess;
    guess = std::move(next);
  }
}

natural reduce(const integer& value, const natural& m) {
  natural rest = remainder(value.magnitude, m);
  if (!value.negative || rest.empty()) return rest;
  return subtract(m, rest);
}

namespace {

// a - k * b in signed arithmetic.
integer minus_product(const integer& a, const natural& k, const integer& b) {
  const natural product = multiply(k, b.magnitude);
  if (product.empty()) return a;
  const bool product_negative = b.negative;
  if (a.magnitude.empty()) return {product, !product_negative};
  if (a.negative != product_negative) return {add(a.magnitude, product), a.negative};
  const int order = compare(a.magnitude, product);
  if (order == 0) return {};
  if (order > 0) return {subtract(a.magnitude, product), a.negative};
  return {subtract(product, a.magnitude), !a.negative};
}

}  // namespace

euclid_result extended_euclid(const natural& r0, const natural& r1, integer s0, integer s1, integer t0,
                              integer t1) {
  natural previous = r0, current = r1, quotient, rest;
  divide(previous, current, &quotient, rest);
  bool passes = false;
  while (!rest.empty()) {
    integer s = minus_product(s0, quotient, s1);
    integer t = minus_product(t0, quotient, t1);
    s0 = std::move(s1);
    s1 = std::move(s);
    t0 = std::move(t1);
    t1 = std::move(t);
    previous = std::move(current);
    current = std::move(rest);
    divide(previous, current, &quotient, rest);
    passes = true;
  }
  return {current, s1, t1, passes};
}

}  // namespace mites::numtheory_detail
