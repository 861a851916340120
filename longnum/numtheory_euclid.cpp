// Greatest common divisor, the extended Euclid and modular inverses.
#include <algorithm>
#include <utility>

#include "longnum/internal.h"
#include "longnum/kernel_wide.h"
#include "longnum/numtheory.h"

namespace mites {

using namespace longnum_detail;
using kernel::natural;

namespace {

// Euclid's loop, shared by bezout, invmod and sqbezout. The passes hold the
// remainder pair (r0, r1) and coefficient pairs such as (t0, t1): divide()
// forms the quotient k and the remainder of r0 by r1 and tells whether that
// remainder is zero; advance() forms the remainder's coefficients, t0 - k t1
// and the like, and moves every pair on. True when any pass ran.
template <class Passes>
bool run_euclid(Passes& passes) {
  bool any = false;
  while (!passes.divide()) {
    passes.advance();
    any = true;
  }
  return any;
}

// The same on limbs, with runs of steps the leading bits settle taken at
// once and single steps where they settle none.
template <class Passes>
bool run_word_euclid(Passes& passes) {
  bool any = false;
  for (;;) {
    if (passes.run()) {
      any = true;
    } else if (passes.divide()) {
      return any;
    } else {
      passes.advance();
      any = true;
    }
  }
}

// A signed coefficient.
struct integer {
  natural magnitude;
  bool negative = false;
};

// acc := acc + k x.
void add_multiple(natural& acc, const natural& k, const natural& x) {
  if (k.empty() || x.empty()) return;
  if (k.size() != 1) {
    kernel::add_to(acc, kernel::multiply(k, x));
    return;
  }
  // A one-limb quotient, by far the most common: in place.
  const kernel::limb factor = k[0];
  if (acc.size() < x.size() + 1) acc.resize(x.size() + 1, 0);
  kernel::limb carry = 0;
  std::size_t i = 0;
  for (; i < x.size(); ++i) {
    const kernel::wide t = static_cast<kernel::wide>(factor) * x[i] + acc[i] + carry;
    acc[i] = kernel::low(t);
    carry = kernel::high(t);
  }
  for (; carry != 0 && i < acc.size(); ++i) {
    const kernel::wide t = static_cast<kernel::wide>(acc[i]) + carry;
    acc[i] = kernel::low(t);
    carry = kernel::high(t);
  }
  if (carry != 0) acc.push_back(carry);
  kernel::normalize(acc);
}

// rest := rest - r1 in place (rest MUST NOT be below r1), normalized.
void subtract_in_place(natural& rest, const natural& r1) {
  kernel::limb borrow = 0;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    if (i >= r1.size() && borrow == 0) break;
    const kernel::limb subtrahend = i < r1.size() ? r1[i] : 0;
    const kernel::limb before = rest[i];
    rest[i] = before - subtrahend - borrow;
    borrow = (before < subtrahend || (before == subtrahend && borrow != 0)) ? 1 : 0;
  }
  kernel::normalize(rest);
}

// The 64 bits of v from bit shift up (zeros above its end).
kernel::limb bits_from(const natural& v, std::uint64_t shift) {
  const std::size_t index = shift / 64;
  const unsigned rest_bits = shift % 64;
  kernel::limb value = index < v.size() ? v[index] >> rest_bits : 0;
  if (rest_bits != 0 && index + 1 < v.size()) value |= v[index + 1] << (64 - rest_bits);
  return value;
}

// The quotient and remainder of r0 by r1 when the quotient is short (r0 at
// most 32 bits longer than r1, r1 of two limbs or more), Euclid's usual case:
// a quotient from the top 64 bits, at most a little low, then the remainder
// r0 - k r1 and a subtraction of r1 while it still fits. False, nothing
// changed, for the other cases.
bool divide_near(const natural& r0, const natural& r1, natural& k, natural& rest) {
  const std::uint64_t bits0 = kernel::bit_length(r0), bits1 = kernel::bit_length(r1);
  if (r1.size() < 2 || bits0 > bits1 + 32) return false;
  if (kernel::compare(r0, r1) < 0) {
    k.clear();
    rest = r0;
    return true;
  }
  // The bits of both from bit shift up: top0 exactly the top 64 of r0 (r0 has
  // more than 64, as r1 has), top1 the rest of r1, at least 32 bits.
  const std::uint64_t shift = bits0 - 64;
  const kernel::limb top0 = bits_from(r0, shift), top1 = bits_from(r1, shift);
  // r0 >= top0 2^shift and r1 < (top1 + 1) 2^shift: the estimate is not above
  // the quotient (for the largest top1, top0 / 2^64 is zero).
  kernel::limb quotient = top1 == ~kernel::limb{0} ? 0 : top0 / (top1 + 1);
  rest = r0;
  kernel::limb carry = 0, borrow = 0;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    const kernel::wide product = static_cast<kernel::wide>(quotient) * (i < r1.size() ? r1[i] : 0) + carry;
    carry = kernel::high(product);
    const kernel::limb subtrahend = kernel::low(product);
    const kernel::limb before = rest[i];
    rest[i] = before - subtrahend - borrow;
    borrow = (before < subtrahend || (before == subtrahend && borrow != 0)) ? 1 : 0;
  }
  kernel::normalize(rest);
  while (kernel::compare(rest, r1) >= 0) {
    subtract_in_place(rest, r1);
    ++quotient;
  }
  k.assign(1, quotient);
  kernel::normalize(k);
  return true;
}

// A run of Euclid's steps taken at once. After n = steps of them the pair
// (r0, r1) has become
//   r_n = u0 r0 - v0 r1 and r_n+1 = v1 r1 - u1 r0 for an even n,
//   r_n = v0 r1 - u0 r0 and r_n+1 = u1 r0 - v1 r1 for an odd one,
// and the coefficient magnitudes (t0, t1) have become (u0 t0 + v0 t1,
// u1 t0 + v1 t1).
struct step_run {
  kernel::limb u0 = 1, v0 = 0, u1 = 0, v1 = 1;
  std::uint64_t steps = 0;
};

// The steps of Euclid on r0 and r1 (r1 not longer) that the top 64 bits of
// both settle. With r0 = x 2^s + a and r1 = y 2^s + b (a, b below 2^s),
// Euclid on (x, y) makes x_j = u_j x - v_j y for an even j, v_j y - u_j x for
// an odd one, and the same quotients on r0 and r1 make r_j = x_j 2^s + e_j
// with e_j = u_j a - v_j b (or v_j b - u_j a), above -v_j 2^s (or -u_j 2^s).
// Quotient j - 1 is the true one, and r_j not yet zero, while r_j > 0 and
// r_j-1 > r_j: for an even j, when x_j >= v_j and x_j-1 - x_j >= u_j-1 + u_j
// (e_j-1 - e_j is above -(u_j-1 + u_j) 2^s), and the same with u and v
// swapped for an odd j. When r0 fits in a limb (s = 0) every quotient is the
// true one and the run ends before a zero remainder. Nothing overflows: the
// steps keep v_j+1 x_j + v_j x_j+1 = x and u_j+1 x_j + u_j x_j+1 = y, so the
// u and v, and the sums compared once x_j > 0, stay below 2^64. The rows of
// the run grow along it (every quotient is one or more), and (u1 + v1) x_n
// <= x + y with x_n >= 2: u and v are below 2^63, and so is u + v in both
// rows.
step_run leading_steps(const natural& r0, const natural& r1) {
  step_run run;
  const std::uint64_t bits0 = kernel::bit_length(r0), bits1 = kernel::bit_length(r1);
  if (bits1 > bits0) return run;
  const std::uint64_t shift = bits0 > 64 ? bits0 - 64 : 0;
  kernel::limb x0 = bits_from(r0, shift), x1 = bits_from(r1, shift);
  // A quotient zero (r0 below r1) is left to the single step.
  if (x1 == 0 || x0 < x1) return run;
  const bool exact = shift == 0;
  for (;;) {
    // Most quotients are small: a subtraction or two finds them sooner than a division.
    kernel::limb k = 1, x2 = x0 - x1;
    if (x2 >= x1) {
      ++k;
      x2 -= x1;
      if (x2 >= x1) {
        k = x0 / x1;
        x2 = x0 - k * x1;
      }
    }
    const kernel::limb u2 = run.u0 + k * run.u1, v2 = run.v0 + k * run.v1;
    // x2 is x_j for j = steps + 2.
    const bool even = run.steps % 2 == 0;
    if (exact ? x2 == 0 : x2 < (even ? v2 : u2) || x1 - x2 < (even ? run.u1 + u2 : run.v1 + v2)) return run;
    x0 = x1;
    x1 = x2;
    run.u0 = run.u1;
    run.u1 = u2;
    run.v0 = run.v1;
    run.v1 = v2;
    ++run.steps;
  }
}

// A signed double limb, for carries that may be negative.
__extension__ typedef __int128 signed_wide;

// out0 := a0 x - b0 y and out1 := b1 y - a1 x in one pass, for x and y of
// one length, factors below 2^63 and differences the caller knows not to be
// negative; normalized. With such factors a column's products and its carry
// fit a signed double limb.
void apply_to_remainders(natural& out0, natural& out1, const natural& x, const natural& y, kernel::limb a0,
                         kernel::limb b0, kernel::limb a1, kernel::limb b1) {
  const std::size_t n = x.size();
  out0.resize(n);
  out1.resize(n);
  signed_wide carry0 = 0, carry1 = 0;
  for (std::size_t i = 0; i < n; ++i) {
    carry0 += static_cast<signed_wide>(static_cast<kernel::wide>(a0) * x[i]);
    carry0 -= static_cast<signed_wide>(static_cast<kernel::wide>(b0) * y[i]);
    carry1 += static_cast<signed_wide>(static_cast<kernel::wide>(b1) * y[i]);
    carry1 -= static_cast<signed_wide>(static_cast<kernel::wide>(a1) * x[i]);
    out0[i] = static_cast<kernel::limb>(carry0);
    out1[i] = static_cast<kernel::limb>(carry1);
    carry0 >>= 64;
    carry1 >>= 64;
  }
  kernel::normalize(out0);
  kernel::normalize(out1);
}

// out0 := u0 x + v0 y and out1 := u1 x + v1 y in one pass, for x and y of one
// length and u + v below 2^64 in both rows, so that a limb carries every
// column's excess: u x_i + v y_i + carry stays below 2^128; normalized.
void apply_to_coefficients(natural& out0, natural& out1, const natural& x, const natural& y, const step_run& m) {
  const std::size_t n = x.size();
  out0.resize(n + 1);
  out1.resize(n + 1);
  kernel::limb carry0 = 0, carry1 = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const kernel::wide p0 = static_cast<kernel::wide>(m.u0) * x[i] + carry0;
    const kernel::wide q0 = static_cast<kernel::wide>(m.v0) * y[i] + kernel::low(p0);
    const kernel::wide p1 = static_cast<kernel::wide>(m.u1) * x[i] + carry1;
    const kernel::wide q1 = static_cast<kernel::wide>(m.v1) * y[i] + kernel::low(p1);
    out0[i] = kernel::low(q0);
    out1[i] = kernel::low(q1);
    carry0 = kernel::high(p0) + kernel::high(q0);
    carry1 = kernel::high(p1) + kernel::high(q1);
  }
  out0[n] = carry0;
  out1[n] = carry1;
  kernel::normalize(out0);
  kernel::normalize(out1);
}

// value mod m, in [0, m).
natural reduce(const integer& value, const natural& m) {
  natural rest = kernel::remainder(value.magnitude, m);
  if (!value.negative || rest.empty()) return rest;
  return kernel::subtract(m, rest);
}

// The passes on limbs. The step-by-step form keeps the coefficients modulo
// a b (or m); here they are signed and reduced once at the end, which gives
// the same residues, since every step is a ring operation. The coefficients
// of b in consecutive remainders have opposite signs (0, 1, -, +, -, ...), so
// t0 - k t1 has the sign of t0 and the magnitude |t0| + k |t1|: the passes
// keep magnitudes and count themselves for the signs. The coefficient of a
// follows from the last remainder, r1 = s1 a + t1 b.
struct word_passes {
  natural r0, r1;
  natural t0, t1;  // magnitudes
  natural k, rest;
  std::uint64_t count = 0;
  natural next0 = {}, next1 = {};  // a run's new pairs

  // The steps the leading bits settle, taken at once; false, nothing
  // changed, when they settle none.
  bool run() {
    const step_run m = leading_steps(r0, r1);
    if (m.steps == 0) return false;
    r1.resize(r0.size(), 0);
    if (m.steps % 2 == 0) {
      apply_to_remainders(next0, next1, r0, r1, m.u0, m.v0, m.u1, m.v1);
    } else {
      apply_to_remainders(next0, next1, r1, r0, m.v0, m.u0, m.v1, m.u1);
    }
    std::swap(r0, next0);
    std::swap(r1, next1);
    const std::size_t length = std::max(t0.size(), t1.size());
    t0.resize(length, 0);
    t1.resize(length, 0);
    apply_to_coefficients(next0, next1, t0, t1, m);
    std::swap(t0, next0);
    std::swap(t1, next1);
    count += m.steps;
    return true;
  }

  bool divide() {
    if (!divide_near(r0, r1, k, rest)) kernel::divide(r0, r1, &k, rest);
    return rest.empty();
  }
  void advance() {
    add_multiple(t0, k, t1);
    std::swap(t0, t1);
    std::swap(r0, r1);
    std::swap(r1, rest);
    ++count;
  }
  // The coefficient of b in r1: negative after an odd number of passes.
  integer t() const { return {t1, count % 2 == 1}; }
  // The coefficient of a in r1, (r1 - t1 b) / a, after at least one pass: it
  // has the sign opposite to t1's.
  integer s(const natural& a, const natural& b) const {
    const natural tb = kernel::multiply(t1, b);
    natural quotient, remainder;
    if (count % 2 == 1) {
      kernel::divide(kernel::add(r1, tb), a, &quotient, remainder);
    } else {
      kernel::divide(kernel::subtract(tb, r1), a, &quotient, remainder);
    }
    return {quotient, count % 2 == 0};
  }
};

// sqbezout's passes on records: quotients with sqdivrest, products with
// squeezemul, differences modulo a b with sqsubmod, values copied. The
// coefficients of each pass are formed in x and y themselves.
struct byte_passes {
  byte_passes(longnumber& a, longnumber& b, longnumber& x_out, longnumber& y_out, longnumber& ab)
      : x(x_out), y(y_out), modulus(ab) {
    r0.copynum(a);
    r1.copynum(b);
    s0.setint(1);
    s1.setint(0);
    t0.setint(0);
    t1.setint(1);
  }

  longnumber& x;
  longnumber& y;
  longnumber& modulus;
  longnumber r0, r1, s0, s1, t0, t1, k, rest, product;

  bool divide() {
    k.copynum(r0);
    k.sqdivrest(r1, rest);
    return is_zero(rest);
  }
  void advance() {
    coefficient(x, s0, s1);
    coefficient(y, t0, t1);
    s0.copynum(s1);
    s1.copynum(x);
    t0.copynum(t1);
    t1.copynum(y);
    r0.copynum(r1);
    r1.copynum(rest);
  }
  // out := c0 - k c1 mod a b.
  void coefficient(longnumber& out, longnumber& c0, longnumber& c1) {
    product.copynum(k);
    product.squeezemul(c1);
    out.copynum(c0);
    sqsubmod(out, product, modulus);
  }
};

// bezout's and sqbezout's answer when a or b is zero: g := the other operand,
// the coefficient of the non-zero one 1, the other 0. False, nothing written,
// when neither is zero.
bool bezout_zero_operand(longnumber& a, longnumber& b, longnumber& g, longnumber& x, longnumber& y) {
  if (is_zero(a)) {
    g.copynum(b);
    x.setint(0);
    y.setint(1);
    return true;
  }
  if (is_zero(b)) {
    g.copynum(a);
    x.setint(1);
    y.setint(0);
    return true;
  }
  return false;
}

natural gcd_of(natural r, natural s) {
  for (;;) {
    r = kernel::remainder(r, s);
    if (r.empty()) return s;
    std::swap(r, s);
  }
}

}  // namespace

int gcdnum(longnumber& a, longnumber& b, longnumber& g) {
  if (is_zero(a)) {
    g.copynum(b);
    return 0;
  }
  if (is_zero(b)) {
    g.copynum(a);
    return 0;
  }
  const natural divisor = gcd_of(natural_of(a), natural_of(b));
  leave(g, divisor, gcdnum_result(a, b, divisor));
  return 1;
}

int bezout(longnumber& a, longnumber& b, longnumber& g, longnumber& x, longnumber& y) {
  if (bezout_zero_operand(a, b, g, x, y)) return 0;
  const natural av = natural_of(a), bv = natural_of(b);
  word_passes passes{av, bv, {}, natural{1}, {}, {}};
  const bool any = run_word_euclid(passes);
  const natural modulus = kernel::multiply(av, bv);
  leave(g, passes.r1, euclid_coefficient(passes.r1));
  if (!any) {
    // b divides a: the start values, as the loop leaves them (so y = 1 even
    // for a = b = 1, where a b is 1).
    x.setint(0);
    y.setint(1);
    return 1;
  }
  const natural xv = reduce(passes.s(av, bv), modulus), yv = reduce(passes.t(), modulus);
  leave(x, xv, euclid_coefficient(xv));
  leave(y, yv, euclid_coefficient(yv));
  return 1;
}

int sqbezout(longnumber& a, longnumber& b, longnumber& g, longnumber& x, longnumber& y) {
  if (bezout_zero_operand(a, b, g, x, y)) return 0;
  longnumber modulus;
  modulus.copynum(a);
  modulus.squeezemul(b);
  byte_passes passes(a, b, x, y, modulus);
  x.setint(0);
  y.setint(1);
  run_euclid(passes);
  g.copynum(passes.r1);
  return 1;
}

int invmod(longnumber& a, longnumber& out, longnumber& m) {
  if (is_zero(a)) {
    out.setint(0);
    return 0;
  }
  if (is_zero(m)) {
    out.setint(1);
    return 0;
  }
  // Euclid on (m, a) with only the coefficient of a: 0 for m, 1 for a.
  const natural mv = natural_of(m);
  word_passes passes{mv, natural_of(a), {}, natural{1}, {}, {}};
  run_word_euclid(passes);
  const natural coefficient = reduce(passes.t(), mv);
  leave(out, coefficient, euclid_coefficient(coefficient));
  return 1;
}

bool get_mod_inv(longnumber& a, longnumber& out, longnumber& m) {
  longnumber g, y;
  const int ok = bezout(a, m, g, out, y);
  if (!is_one(g)) {
    news("this and modul not relative prime in get_mod_inv,\n invalid result!");
    return false;
  }
  if (ok == 0) {
    news("Error in Bezout");
    return false;
  }
  return true;
}

}  // namespace mites
