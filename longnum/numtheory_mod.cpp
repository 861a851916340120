// Modular sum, difference, product, square and power, and square roots
// modulo a prime p = 3 (mod 4).
#include <algorithm>

#include "longnum/numtheory.h"
#include "longnum/internal.h"

namespace mites {

using namespace longnum_detail;
using kernel::natural;

namespace {

// a := (a + b) mod m for a and b already below m (one subtraction suffices).
int add_reduced(longnumber& a, longnumber& b, longnumber& m) {
  const int result = a.wordaddnum(b, 0);
  if (result < 0) return result;
  a.countlen(true);
  a.cheapmod(m);
  return result;
}

}  // namespace

int addmod(longnumber& a, longnumber& b, longnumber& m, int ordered) {
  if (ordered == 1) {
    b.countlen();
    a.countlen();
    a.lonumodulo_qqq(m);
    b.lonumodulo_qqq(m);
    if (a.compnum(b) < 0) {
      // The larger summand is the accumulator.
      longnumber t;
      t.copynum(b);
      const int result = addmod(t, a, m, 0);
      a.copynum(t);
      return result;
    }
  }
  return add_reduced(a, b, m);
}

bool submod(longnumber& a, longnumber& b, longnumber& m) {
  const int order = a.compnum(b);
  if (order == 0) {
    a.clearnum();
    return true;
  }
  if (order > 0) {
    a.subtrnum(b);
    a.lonumodulo_qqq(m);
    return true;
  }
  longnumber p;
  p.copynum(b);
  a.lonumodulo_qqq(m);
  p.lonumodulo_qqq(m);
  const int reduced_order = a.compnum(p);
  if (reduced_order > 0) {
    a.subtrnum(p);
  } else if (reduced_order < 0) {
    a.wordaddnum(m, 1);
    a.subtrnum(p);
  } else {
    a.clearnum();
  }
  return true;
}

int mulmod(longnumber& a, longnumber& b, longnumber& m) {
  a.lonumodulo_qqq(m);
  b.lonumodulo_qqq(m);
  if (is_zero(b) || is_zero(a)) {
    a.clearnum();
    return 0;
  }
  const std::int32_t t = b.highbit();
  if (t == 0) return 0;  // b is one: a is already the product
  const natural product = kernel::modular_product(natural_of(a), natural_of(b), natural_of(m));
  leave(a, product, modular_result(m, product));
  return t + 1;
}

namespace {

// The reduction after a shift by gap places: one subtraction is enough after
// a doubling, a longer shift needs the division.
void reduce_after_gap(longnumber& x, longnumber& m, std::int32_t gap) {
  if (gap == 1) {
    x.cheapmod(m);
  } else {
    x.lonumodulo_qqq(m);
  }
}

}  // namespace

int mulmodgap(longnumber& a, longnumber& b, longnumber& m) {
  a.lonumodulo_qqq(m);
  b.lonumodulo_qqq(m);
  longnumber addend, sum;
  addend.setint(0);
  sum.setint(0);
  if (sum.size < modular_room(m)) sum.resize(static_cast<std::uint32_t>(modular_room(m)), false);
  if (is_zero(b) || is_zero(a)) {
    a.clearnum();
    return 0;
  }
  addend.copynum(a);
  const std::int32_t t = b.highbit();
  if (t == 0) return 0;
  // addend stands for a * 2^(the last set bit) mod m; gap counts the places since.
  std::int32_t gap = 0;
  for (std::int32_t i = 0; i <= t; ++i) {
    if (!b.getbit(static_cast<std::uint32_t>(i))) {
      ++gap;
      continue;
    }
    addend.shiftleft(gap);
    reduce_after_gap(addend, m, gap);
    sum.wordaddnum(addend, 1);
    reduce_after_gap(sum, m, gap);
    gap = 1;
  }
  a.copynum(sum);
  return t + 1;
}

int quadmodul(longnumber& a, longnumber& m) {
  const int steps = a.lonumodulo_qqq(m);
  longnumber p;
  p.copynum(a);
  mulmod(a, p, m);
  return steps;
}

namespace {

// p := p mod (m - 1) once p + 1 >= m, with m restored afterwards. A zero m
// has no m - 1: the division refuses it with its message, and m stays zero.
void reduce_exponent(longnumber& p, longnumber& m) {
  if (!exponent_reaches_modulus(p, m)) return;
  const bool lowered = m.decnum();
  p.lonumodulo_qqq(m);
  if (lowered) m.incnum();
}

}  // namespace

bool powmod(longnumber& a, longnumber& e, longnumber& m) {
  if (is_zero(e)) {
    a.setint(1);
    return false;
  }
  a.lonumodulo_qqq(m);
  longnumber p;
  p.copynum(e);
  reduce_exponent(p, m);
  if (is_zero(a)) {
    a.clearnum();
    return false;
  }
  const natural power = kernel::modular_power(natural_of(a), natural_of(p), natural_of(m));
  leave(a, power, modular_result(m, power));
  return true;
}

bool powmodto(longnumber& out, longnumber& in, longnumber& e, longnumber& m, std::uint32_t size) {
  out.copynum(in);
  powmod(out, e, m);
  out.resize(size, false);
  return true;
}

bool powmodfit(longnumber& in, longnumber& out, longnumber& e, longnumber& m, std::uint32_t size) {
  out.copynum(in);
  out.resize(size, false);
  powmod(out, e, m);
  return true;
}

bool sqrtmod(longnumber& a, longnumber& p, longnumber& out, int smaller) {
  if (!p.lowtwoset()) return false;
  // For p = 3 (mod 4), a^((p + 1) / 4) squares to a when a is a residue.
  longnumber exponent;
  const natural quarter = kernel::shift_right(kernel::add(natural_of(p), natural{1}), 2);
  leave(exponent, quarter, {at_least(8, quarter)});
  out.copynum(a);
  powmod(out, exponent, p);
  longnumber half;
  half.copynum(p);
  half.halfnum();
  const int order = out.compnum(half);
  if ((smaller == 0 && order <= 0) || (smaller != 0 && order > 0)) {
    longnumber other_root;
    other_root.copynum(p);
    other_root.subtrnum(out);
    out.copynum(other_root);
  }
  longnumber square;
  square.copynum(out);
  quadmodul(square, p);
  return square.compnum(a) == 0;
}

}  // namespace mites
