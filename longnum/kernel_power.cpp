// Modular powers: Montgomery products for an odd modulus, products with a
// division for an even one, sliding windows over the exponent.
#include <algorithm>
#include <cassert>
#include <utility>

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

  [[gnu::always_inline]] void add_product(limb x, limb y) {
    const wide product = static_cast<wide>(x) * y;
    low_two += product;
    top += low_two < product ? 1 : 0;
  }
  [[gnu::always_inline]] void add(const column_sum& other) {
    low_two += other.low_two;
    top += other.top + (low_two < other.low_two ? 1 : 0);
  }
  [[gnu::always_inline]] void double_it() {
    top = top << 1 | static_cast<limb>(low_two >> 127);
    low_two <<= 1;
  }
  // The column's low limb; the rest moves down to the next column.
  [[gnu::always_inline]] limb shift_out() {
    const limb out = low(low_two);
    low_two = (low_two >> 64) | static_cast<wide>(top) << 64;
    top = 0;
    return out;
  }
};

// Limbs kept free in front of each factor array of the Montgomery products:
// the first pass of add_products may start its pointers up to seven places
// early (it reads nothing there).
constexpr std::size_t front = 8;

// sum += x[0] y[0] + x[1] y[1] + ... + x[count - 1] y[count - 1]. The
// products of a column pair indexes that rise with those that fall; the
// falling factor is read from a reversed copy, so that both rise together.
// Eight products a pass; the first pass enters the body midway (Duff's
// device), so that the count's remainder costs no loop of its own. x and y
// MUST have front limbs of room before them.
[[gnu::always_inline]] inline void add_products(column_sum& sum, const limb* x, const limb* y, std::size_t count) {
  if (count == 0) return;
  std::size_t passes = (count + 7) / 8;
  const std::size_t early = (8 - count % 8) % 8;
  x -= early;
  y -= early;
  switch (count % 8) {
    case 0:
      do {
        sum.add_product(x[0], y[0]);
        [[fallthrough]];
        case 7:
        sum.add_product(x[1], y[1]);
        [[fallthrough]];
        case 6:
        sum.add_product(x[2], y[2]);
        [[fallthrough]];
        case 5:
        sum.add_product(x[3], y[3]);
        [[fallthrough]];
        case 4:
        sum.add_product(x[4], y[4]);
        [[fallthrough]];
        case 3:
        sum.add_product(x[5], y[5]);
        [[fallthrough]];
        case 2:
        sum.add_product(x[6], y[6]);
        [[fallthrough]];
        case 1:
        sum.add_product(x[7], y[7]);
        x += 8;
        y += 8;
      } while (--passes != 0);
  }
}

// The same for two pairs of factors over the same indexes: sum += x[i] y[i]
// + u[i] v[i] for i below count.
[[gnu::always_inline]] inline void add_products(column_sum& sum, const limb* x, const limb* y, const limb* u,
                                                const limb* v, std::size_t count) {
  if (count == 0) return;
  std::size_t passes = (count + 3) / 4;
  const std::size_t early = (4 - count % 4) % 4;
  x -= early;
  y -= early;
  u -= early;
  v -= early;
  switch (count % 4) {
    case 0:
      do {
        sum.add_product(x[0], y[0]);
        sum.add_product(u[0], v[0]);
        [[fallthrough]];
        case 3:
        sum.add_product(x[1], y[1]);
        sum.add_product(u[1], v[1]);
        [[fallthrough]];
        case 2:
        sum.add_product(x[2], y[2]);
        sum.add_product(u[2], v[2]);
        [[fallthrough]];
        case 1:
        sum.add_product(x[3], y[3]);
        sum.add_product(u[3], v[3]);
        x += 4;
        y += 4;
        u += 4;
        v += 4;
      } while (--passes != 0);
  }
}

// The Montgomery products for a modulus of a size known when compiling: every
// column's products written out with constant indexes, so that a product
// costs its multiplication and three additions and nothing else. The sizes
// of the usual moduli have them (see fixed_sizes below).
template <std::size_t... j>
[[gnu::always_inline]] inline void add_products_each(column_sum& sum, const limb* x, const limb* y_top,
                                                     std::index_sequence<j...>) {
  (sum.add_product(x[j], *(y_top - static_cast<std::ptrdiff_t>(j))), ...);
}

// sum += x[j] y_top[-j] for j below count. Long columns take eight products
// a pass of a loop, which keeps the code of the largest size within the
// instruction cache.
template <std::size_t count>
[[gnu::always_inline]] inline void add_products_fixed(column_sum& sum, const limb* x, const limb* y_top) {
  if constexpr (count <= 16) {
    add_products_each(sum, x, y_top, std::make_index_sequence<count>{});
  } else {
    constexpr std::size_t head = count % 8;
    add_products_each(sum, x, y_top, std::make_index_sequence<head>{});
#pragma GCC unroll 1
    for (std::size_t i = head; i < count; i += 8) {
      add_products_each(sum, x + i, y_top - static_cast<std::ptrdiff_t>(i), std::make_index_sequence<8>{});
    }
  }
}

// The reduction's share of column k: the products q[j] m[k - j], then below n
// the multiple q[k] that clears the column, from n on the result's limb.
template <std::size_t n, std::size_t k>
[[gnu::always_inline]] inline void reduction_column(column_sum& sum, limb* q, const limb* m, limb minus_inverse,
                                                    limb* result) {
  if constexpr (k < n) {
    // The products wait on q, which waits on the column before: summed apart
    // from the column's carry, the earlier ones are done by the time
    // q[k - 1] m[1], the last, comes.
    column_sum reduction;
    add_products_fixed<k>(reduction, q, m + k);
    sum.add(reduction);
    q[k] = low(sum.low_two) * minus_inverse;
    sum.add_product(q[k], m[0]);
    sum.shift_out();
  } else {
    constexpr std::size_t from = k - n + 1;
    add_products_fixed<n - from>(sum, q + from, m + (k - from));
    result[k - n] = sum.shift_out();
  }
}

// Column k of a b / R: the products a[j] b[k - j] and q[j] m[k - j]; below n
// it ends with the multiple q[k] of m that clears its low limb, from n on it
// gives the result's limb k - n.
template <std::size_t n, std::size_t k>
[[gnu::always_inline]] inline void product_column(column_sum& sum, const limb* a, const limb* b, limb* q,
                                                  const limb* m, limb minus_inverse, limb* result) {
  constexpr std::size_t from = k < n ? 0 : k - n + 1;
  constexpr std::size_t to = k < n ? k : n - 1;
  add_products_fixed<to - from + 1>(sum, a + from, b + (k - from));
  reduction_column<n, k>(sum, q, m, minus_inverse, result);
}

// Column k of a^2 / R: the products below the diagonal once, doubled, the
// diagonal, then the reduction's share.
template <std::size_t n, std::size_t k>
[[gnu::always_inline]] inline void square_column(column_sum& sum, const limb* a, limb* q, const limb* m,
                                                 limb minus_inverse, limb* result) {
  constexpr std::size_t from = k < n ? 0 : k - n + 1;
  constexpr std::size_t half = (k + 1) / 2;  // j < half is j < k - j
  if constexpr (half > from) {
    column_sum cross;
    add_products_fixed<half - from>(cross, a + from, a + (k - from));
    cross.double_it();
    sum.add(cross);
  }
  if constexpr (k % 2 == 0) sum.add_product(a[k / 2], a[k / 2]);
  reduction_column<n, k>(sum, q, m, minus_inverse, result);
}

template <std::size_t n, std::size_t... k>
[[gnu::always_inline]] inline void square_columns(column_sum& sum, const limb* a, limb* q, const limb* m,
                                                  limb minus_inverse, limb* result, std::index_sequence<k...>) {
  (square_column<n, k>(sum, a, q, m, minus_inverse, result), ...);
}

template <std::size_t n, std::size_t... k>
[[gnu::always_inline]] inline void product_columns(column_sum& sum, const limb* a, const limb* b, limb* q,
                                                   const limb* m, limb minus_inverse, limb* result,
                                                   std::index_sequence<k...>) {
  (product_column<n, k>(sum, a, b, q, m, minus_inverse, result), ...);
}

// result := a b / R before its last subtraction; the carry above result's n
// limbs is returned. q holds n limbs.
template <std::size_t n>
limb fixed_multiply(const limb* a, const limb* b, limb* q, const limb* m, limb minus_inverse, limb* result) {
  column_sum sum;
  product_columns<n>(sum, a, b, q, m, minus_inverse, result, std::make_index_sequence<2 * n>{});
  return low(sum.low_two);
}

// The same for a^2 / R (b is a).
template <std::size_t n>
limb fixed_square(const limb* a, const limb* /*b*/, limb* q, const limb* m, limb minus_inverse, limb* result) {
  column_sum sum;
  square_columns<n>(sum, a, q, m, minus_inverse, result, std::make_index_sequence<2 * n>{});
  return low(sum.low_two);
}

// The sizes in limbs with written-out products: the moduli of 256 to 2048
// bits, and the primes of two-prime moduli of 512 to 4096 bits.
using fixed_product_fn = limb (*)(const limb*, const limb*, limb*, const limb*, limb, limb*);
struct fixed_products {
  fixed_product_fn multiply = nullptr;
  fixed_product_fn square = nullptr;
};
fixed_products fixed_sizes(std::size_t n) {
  switch (n) {
    case 4:
      return {fixed_multiply<4>, fixed_square<4>};
    case 8:
      return {fixed_multiply<8>, fixed_square<8>};
    case 16:
      return {fixed_multiply<16>, fixed_square<16>};
    case 32:
      return {fixed_multiply<32>, fixed_square<32>};
    default:
      return {};
  }
}

// Products modulo an odd m in Montgomery form (x R mod m with R = 2^(64 n)),
// the product and the reduction interleaved column by column (Koc's FIPS
// method): a b R^-1 mod m in 2 n^2 limb products, a^2 R^-1 in 1.5 n^2. The
// factors (the first copied, the second and m reversed), the multiples of m
// and the result's columns live in one buffer made once, so a step
// allocates nothing; each array but the result has front limbs before it.
class montgomery {
 public:
  explicit montgomery(const natural& m)
      : m_(m), n_(m.size()), fixed_(fixed_sizes(m.size())), buffer_(4 * (front + m.size()) + m.size(), 0) {
    assert(!m.empty() && (m[0] & 1) != 0);
    const std::size_t stride = front + n_;
    first_ = buffer_.data() + front;
    reversed_ = first_ + stride;
    factors_ = reversed_ + stride;
    reversed_m_ = factors_ + stride;
    result_ = reversed_m_ + stride - front;
    std::reverse_copy(m.begin(), m.end(), reversed_m_);
    // -m^-1 mod 2^64 by Newton's iteration; each step doubles the correct bits.
    limb inverse = m[0];
    for (int i = 0; i < 6; ++i) inverse *= 2 - m[0] * inverse;
    minus_inverse_ = 0 - inverse;
  }
  montgomery(const montgomery&) = delete;
  montgomery& operator=(const montgomery&) = delete;

  // out := a * b / R mod m; out may be a or b.
  void multiply(const limb* a, const limb* b, limb* out) {
    if (fixed_.multiply != nullptr) {
      finish(fixed_.multiply(a, b, factors_, m_.data(), minus_inverse_, result_), out);
      return;
    }
    const std::size_t n = n_;
    std::copy(a, a + n, first_);
    std::reverse_copy(b, b + n, reversed_);
    const limb* x = first_;
    limb* q = factors_;
    // Column k pairs x[j] with b[k - j], which is reversed_[n - 1 - k + j];
    // the same for q and m.
    const limb* rb = reversed_ + (n - 1);
    const limb* rm = reversed_m_ + (n - 1);
    column_sum sum;
    for (std::size_t k = 0; k < n; ++k) {
      add_products(sum, x, rb - k, q, rm - k, k);
      sum.add_product(x[k], b[0]);
      clear_column(sum, q, k);
    }
    for (std::size_t k = n; k < 2 * n; ++k) {
      const std::size_t from = k - n + 1;
      add_products(sum, x + from, reversed_, q + from, reversed_m_, n - from);
      result_[k - n] = sum.shift_out();
    }
    finish(low(sum.low_two), out);
  }

  // out := a^2 / R mod m: each product below the diagonal once, doubled.
  void square(const limb* a, limb* out) {
    if (fixed_.square != nullptr) {
      finish(fixed_.square(a, a, factors_, m_.data(), minus_inverse_, result_), out);
      return;
    }
    const std::size_t n = n_;
    std::copy(a, a + n, first_);
    std::reverse_copy(a, a + n, reversed_);
    const limb* x = first_;
    limb* q = factors_;
    const limb* ra = reversed_ + (n - 1);
    const limb* rm = reversed_m_ + (n - 1);
    column_sum sum;
    for (std::size_t k = 0; k < n; ++k) {
      // The products x[j] x[k - j] with j < k - j.
      column_sum cross;
      add_products(cross, x, ra - k, (k + 1) / 2);
      cross.double_it();
      sum.add(cross);
      if (k % 2 == 0) sum.add_product(x[k / 2], x[k / 2]);
      add_products(sum, q, rm - k, k);
      clear_column(sum, q, k);
    }
    for (std::size_t k = n; k < 2 * n; ++k) {
      const std::size_t from = k - n + 1;
      const std::size_t half = (k + 1) / 2;
      column_sum cross;
      add_products(cross, x + from, reversed_, half > from ? half - from : 0);
      cross.double_it();
      sum.add(cross);
      if (k % 2 == 0) sum.add_product(x[k / 2], x[k / 2]);
      add_products(sum, q + from, reversed_m_, n - from);
      result_[k - n] = sum.shift_out();
    }
    finish(low(sum.low_two), out);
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
  // Column k below n: the multiple q[k] of m that clears its low limb, then on
  // to the next column.
  void clear_column(column_sum& sum, limb* q, std::size_t k) const {
    q[k] = low(sum.low_two) * minus_inverse_;
    sum.add_product(q[k], m_[0]);
    sum.shift_out();
  }

  // The result's columns and the carry above them lie below 2m; one
  // subtraction brings them below m.
  void finish(limb carry, limb* out) {
    if (carry != 0 || !below_modulus(result_)) subtract_modulus(result_);
    std::copy(result_, result_ + n_, out);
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
  fixed_products fixed_;  // none for a size without written-out products
  natural buffer_;
  limb* first_ = nullptr;       // the first factor
  limb* reversed_ = nullptr;    // the second factor, most significant limb first
  limb* factors_ = nullptr;     // the multiples of m, one a column
  limb* reversed_m_ = nullptr;  // m, most significant limb first
  limb* result_ = nullptr;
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
