// Chinese-remainder work with two primes: a value as its residues, powers
// taken residue by residue, and Garner's recombination.
#include "longnum/numtheory.h"
#include "longnum/internal.h"

namespace mites {

using namespace longnum_detail;

namespace {

// residue := residue^(e mod n mod (prime - 1)) mod prime.
void power_residue(longnumber& residue, longnumber& e, longnumber& n, longnumber& prime) {
  longnumber d;
  d.copynum(e);
  d.lonumodulo_qqq(n);
  const bool positive_power = !is_zero(d);
  longnumber order;
  order.copynum(prime);
  order.decnum();
  d.lonumodulo_qqq(order);
  // Zero to a positive power stays zero; the reduced exponent is zero when
  // prime - 1 divides the power, and powmod would then give 1.
  if (positive_power && is_zero(residue)) return;
  powmod(residue, d, prime);
}

}  // namespace

void crtsetup(crtkey& key, longnumber& v, longnumber& p1, longnumber& p2) {
  if (p1.compnum(p2) < 0) {
    key.p.copynum(p1);
    key.q.copynum(p2);
  } else {
    key.p.copynum(p2);
    key.q.copynum(p1);
  }
  key.n.copynum(key.p);
  key.n.mulnum(key.q);
  longnumber w;
  w.copynum(v);
  w.lonumodulo_qqq(key.n);

  longnumber p_minus_one;
  p_minus_one.copynum(key.p);
  p_minus_one.decnum();
  // A zero q cannot be lowered; it must then not be raised either.
  const bool lowered = key.q.decnum();
  key.phi.copynum(p_minus_one);
  key.phi.mulnum(key.q);
  if (lowered) key.q.incnum();

  longnumber g, x;
  bezout(key.p, key.q, g, x, key.qinv);
  key.qinv.lonumodulo_qqq(key.p);
  longnumber check;
  check.copynum(key.q);
  mulmod(check, key.qinv, key.p);
  if (check.lowword() != 1) news("error in determining modular inverse");

  key.xp.copynum(w);
  key.xp.lonumodulo_qqq(key.p);
  key.xq.copynum(w);
  key.xq.lonumodulo_qqq(key.q);
}

bool crtpow(crtkey& key, longnumber& e) {
  power_residue(key.xp, e, key.n, key.p);
  power_residue(key.xq, e, key.n, key.q);
  return true;
}

bool crtjoin(crtkey& key, longnumber& out) {
  // out = xq + q * ((xp - xq) * qinv mod p)
  out.copynum(key.qinv);
  longnumber difference;
  difference.copynum(key.xp);
  submod(difference, key.xq, key.p);
  mulmod(out, difference, key.p);
  out.mulnum(key.q);
  out.wordaddnum(key.xq, 1);
  out.lonumodulo_qqq(key.n);
  return true;
}

int crtpowmod(longnumber& v, longnumber& e, longnumber& p1, longnumber& p2) {
  crtkey key;
  crtsetup(key, v, p1, p2);
  crtpow(key, e);
  crtjoin(key, v);
  return 1;
}

bool crtsplit(crtkey& key, longnumber& v) {
  longnumber w;
  w.copynum(v);
  w.lonumodulo_qqq(key.n);
  key.xp.copynum(w);
  key.xp.lonumodulo_qqq(key.p);
  key.xq.copynum(w);
  key.xq.lonumodulo_qqq(key.q);
  return true;
}

bool crtadd(crtkey& key, crtkey& other) {
  addmod(key.xp, other.xp, key.p, 1);
  addmod(key.xq, other.xq, key.q, 1);
  return true;
}

bool crtsub(crtkey& key, crtkey& other) {
  submod(key.xp, other.xp, key.p);
  key.xp.lonumodulo_qqq(key.p);
  submod(key.xq, other.xq, key.q);
  key.xq.lonumodulo_qqq(key.q);
  return true;
}

bool crtmul(crtkey& key, crtkey& other) {
  mulmod(key.xp, other.xp, key.p);
  mulmod(key.xq, other.xq, key.q);
  return true;
}

}  // namespace mites
