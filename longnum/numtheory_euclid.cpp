// Greatest common divisor, the extended Euclid and modular inverses.
//
// The coefficients of the extended Euclid are kept modulo a b (or m) by the
// step-by-step form; here they are carried as signed values and reduced once
// at the end, which gives the same residues: every step is a ring operation.
#include <algorithm>
#include <utility>

#include "longnum/numtheory.h"
#include "longnum/numtheory_kernel.h"

namespace mites {

using namespace numtheory_detail;

namespace {

natural gcd_of(natural r, natural s) {
  for (;;) {
    r = remainder(r, s);
    if (r.empty()) return s;
    std::swap(r, s);
  }
}

integer one() { return {natural{1}, false}; }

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
  assign(g, gcd_of(natural_of(a), natural_of(b)), std::max(a.size, b.size));
  return 1;
}

int bezout(longnumber& a, longnumber& b, longnumber& g, longnumber& x, longnumber& y) {
  if (is_zero(a)) {
    g.copynum(b);
    x.setint(0);
    y.setint(1);
    return 0;
  }
  if (is_zero(b)) {
    g.copynum(a);
    x.setint(1);
    y.setint(0);
    return 0;
  }
  const natural av = natural_of(a), bv = natural_of(b);
  const natural modulus = multiply(av, bv);
  const euclid_result result = extended_euclid(av, bv, one(), {}, {}, one());
  assign(g, result.last_remainder, 8);
  if (result.passes) {
    assign(x, reduce(result.s, modulus), 8);
    assign(y, reduce(result.t, modulus), 8);
  } else {
    // b divides a: the start values, unreduced.
    x.setint(0);
    y.setint(1);
  }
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
  const euclid_result result = extended_euclid(mv, natural_of(a), {}, {}, {}, one());
  assign(out, reduce(result.t, mv), 8);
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
