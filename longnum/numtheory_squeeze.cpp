// The modular operations again, on the byte-estimate products and divisions
// (squeezemul, sqmodulo, sqdivrest). Their values equal those of the word
// family; they are kept as a second road to the same results.
#include "longnum/numtheory.h"
#include "longnum/internal.h"

namespace mites {

using namespace longnum_detail;

namespace {

// a := a - c byte by byte from c's top byte down, each borrow taken from
// the bytes above with decnum; a > c.
bool subtract_bytes(longnumber& a, longnumber& c) {
  a.countlen();
  c.countlen();
  for (std::uint32_t i = c.len; i > 0; --i) {
    const std::uint32_t k = i - 1;
    if (a.buf[k] >= c.buf[k]) {
      a.buf[k] = static_cast<std::uint8_t>(a.buf[k] - c.buf[k]);
      continue;
    }
    a.buf[k] = static_cast<std::uint8_t>(a.buf[k] + 256 - c.buf[k]);
    if (!a.decnum(k + 1)) {
      news("ERROR c");
      return false;
    }
  }
  a.counted = false;
  return true;
}

// Index of the highest set bit, read bit by bit from the top of len; -1 for zero.
std::int64_t top_bit_by_reading(longnumber& x) {
  x.countlen();
  for (std::int64_t b = 8 * std::int64_t{x.len} - 1; b >= 0; --b) {
    if (x.getbit(static_cast<std::uint32_t>(b))) return b;
  }
  return -1;
}

}  // namespace

int sqaddmod(longnumber& a, longnumber& b, longnumber& m) {
  a.sqmodulo(m);
  b.sqmodulo(m);
  if (a.addnum(b) < 0) return -1;
  a.sqmodulo(m);
  return 0;
}

bool sqsubmod(longnumber& a, longnumber& b, longnumber& m) {
  longnumber c;
  c.copynum(b);
  a.sqmodulo(m);
  c.sqmodulo(m);
  switch (a.compnum(c)) {
    case 0:
      a.clearnum();
      return true;
    case -1:
      a.addnum(m);
      return subtract_bytes(a, c);
    case 1:
      return subtract_bytes(a, c);
    default:
      news("ERROR d");
      return false;
  }
}

int sqquadmodul(longnumber& a, longnumber& m) {
  const int first = a.sqmodulo(m);
  longnumber p;
  p.copynum(a);
  if (a.squeezemul(p) == -1) {
    news("Error1 in quadmodul");
    return -1;
  }
  return first + a.sqmodulo(m);
}

bool sqpowmod(longnumber& a, longnumber& e, longnumber& m) {
  if (is_zero(e)) {
    a.setint(1);
    return false;
  }
  if (is_zero(m)) {
    // sqmodulo refuses a zero modulus and leaves a as it is: the powers
    // would grow without bound.
    a.sqmodulo(m);
    return false;
  }
  a.sqmodulo(m);
  longnumber p;
  p.copynum(e);
  if (exponent_reaches_modulus(p, m)) {
    m.decnum();
    p.sqmodulo(m);
    m.incnum();
  }
  if (is_zero(a)) {
    a.clearnum();
    return false;
  }
  longnumber r, q;
  r.copynum(a);
  q.setint(1);
  const std::int64_t top = top_bit_by_reading(p);
  for (std::int64_t i = 0; i <= top; ++i) {
    if (p.getbit(static_cast<std::uint32_t>(i))) {
      q.squeezemul(r);
      q.sqmodulo(m);
    }
    sqquadmodul(r, m);
  }
  a.copynum(q);
  return true;
}

}  // namespace mites
