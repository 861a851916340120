// Modular powers: Montgomery products for an odd modulus, products with a
// division for an even one, sliding windows over the exponent.
#include <algorithm>
#include <cassert>
#include <cstring>

#include "longnum/kernel.h"
#include "longnum/kernel_wide.h"

namespace mites::kernel {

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
    assert(!m.empty() && (m[0] & 1) != 0);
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
  assert(compare(m, natural{1}) > 0 && compare(base, m) < 0 && is_normalized(exponent));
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

}  // namespace mites::kernel
