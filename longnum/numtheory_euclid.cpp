// Greatest common divisor, the extended Euclid and modular inverses.
#include <algorithm>
#include <utility>

#include "longnum/internal.h"
#include "longnum/numtheory.h"

namespace mites {

using namespace longnum_detail;
using kernel::natural;

namespace {

// Euclid's loop, shared by bezout, invmod and sqbezout. The passes hold the
// remainder pair (r0, r1) and the coefficient pairs (s0, s1), (t0, t1):
// divide() forms the quotient k and the remainder of r0 by r1 and tells
// whether that remainder is zero; advance() forms s0 - k s1 and t0 - k t1,
// the coefficients of the remainder, and moves every pair on. True when any
// pass ran.
template <class Passes>
bool run_euclid(Passes& passes) {
  bool any = false;
  while (!passes.divide()) {
    passes.advance();
    any = true;
  }
  return any;
}

// A signed coefficient.
struct integer {
  natural magnitude;
  bool negative = false;
};

integer one() { return {natural{1}, false}; }

// a - k * b.
integer minus_product(const integer& a, const natural& k, const integer& b) {
  natural product = kernel::multiply(k, b.magnitude);
  if (product.empty()) return a;
  const bool product_negative = b.negative;
  if (a.magnitude.empty()) return {std::move(product), !product_negative};
  if (a.negative != product_negative) return {kernel::add(a.magnitude, product), a.negative};
  const int order = kernel::compare(a.magnitude, product);
  if (order == 0) return {};
  if (order > 0) return {kernel::subtract(a.magnitude, product), a.negative};
  return {kernel::subtract(product, a.magnitude), !a.negative};
}

// value mod m, in [0, m).
natural reduce(const integer& value, const natural& m) {
  natural rest = kernel::remainder(value.magnitude, m);
  if (!value.negative || rest.empty()) return rest;
  return kernel::subtract(m, rest);
}

// The passes on limbs. The step-by-step form keeps the coefficients modulo
// a b (or m); here they are signed and reduced once at the end, which gives
// the same residues, since every step is a ring operation.
struct word_passes {
  natural r0, r1;
  integer s0, s1, t0, t1;
  natural k, rest;

  bool divide() {
    kernel::divide(r0, r1, &k, rest);
    return rest.empty();
  }
  void advance() {
    integer s = minus_product(s0, k, s1);
    integer t = minus_product(t0, k, t1);
    s0 = std::exchange(s1, std::move(s));
    t0 = std::exchange(t1, std::move(t));
    r0 = std::exchange(r1, std::move(rest));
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
  word_passes passes{av, bv, one(), {}, {}, one(), {}, {}};
  const bool any = run_euclid(passes);
  const natural modulus = kernel::multiply(av, bv);
  leave(g, passes.r1, euclid_coefficient(passes.r1));
  if (!any) {
    // b divides a: the start values, as the loop leaves them (so y = 1 even
    // for a = b = 1, where a b is 1).
    x.setint(0);
    y.setint(1);
    return 1;
  }
  const natural xv = reduce(passes.s1, modulus), yv = reduce(passes.t1, modulus);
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
  word_passes passes{mv, natural_of(a), {}, {}, {}, one(), {}, {}};
  run_euclid(passes);
  const natural coefficient = reduce(passes.t1, mv);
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
