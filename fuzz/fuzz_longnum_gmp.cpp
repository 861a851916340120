// The long number against GMP. The input is two 16-bit lengths, a 16-bit
// shift, then the bytes of a, b and c (least significant first; c takes what
// is left). Every operation runs on fresh records loaded with exactly those
// bytes, and its results (values, remainders, return values and the cache
// rules of every record it wrote) must agree with GMP: comparison, sum,
// difference, the products, every division and remainder, shifts, decimal and
// hexadecimal texts, the modular operations, powers, gcd, Bezout, inverses
// and the integer square root. The costly ones see bounded operands, so that
// an input stays fast.
#include <gmp.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "fuzz/gmp_support.h"
#include "longnum/longnumber.h"
#include "longnum/numtheory.h"

namespace {

using mites::longnumber;
using mites::fuzz::cache_ok;
using mites::fuzz::check;
using mites::fuzz::Mpz;

using Bytes = std::vector<std::uint8_t>;

// Bounds of the operands of the costly operations, in bytes.
constexpr std::size_t modular_cap = 512;      // modular sums, products, Euclid
// powmod's base may be large; its modulus and exponent are kept smaller, since the exponent's
// bytes set how many modular steps run.
constexpr std::size_t power_base_cap = 256;   // powmod: the base,
constexpr std::size_t power_modulus_cap = 128;  // the modulus
constexpr std::size_t power_exponent_cap = 32;  // and the exponent
// sqpowmod reduces byte by byte through allocating records: far slower.
constexpr std::size_t byte_power_modulus_cap = 48;
// With 8 bytes the exponent stays below 2^64.
constexpr std::size_t byte_power_exponent_cap = 8;
// The text writers refuse values past 32767 characters.
constexpr std::size_t text_cap = 8192;

// The three operands and the shift decoded from one fuzz input; every check group reads them
// without changing them.
struct Operands {
  Bytes a, b, c;
  // Taken from a signed 16-bit field, so a negative value also makes shiftleft shift down and
  // shiftright shift up.
  std::int32_t shift = 0;  // -2^15 .. 2^15 - 1 bits
};

// The bytes are least significant first, so keeping the first cap bytes keeps the value modulo
// 256^cap.
Bytes capped(const Bytes& bytes, std::size_t cap) {
  return {bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(std::min(cap, bytes.size()))};
}

// A fresh record holding exactly the bytes (the value zero for none).
void load(longnumber& x, const Bytes& bytes) {
  // An empty operand is loaded as zero through setint, so frombytes only ever sees a length of at
  // least one.
  if (bytes.empty()) {
    x.setint(0);
  } else {
    x.frombytes(bytes.data(), static_cast<std::int32_t>(bytes.size()));
  }
}

// GMP builds its value from the same bytes, so both sides start from the same operand.
Mpz mpz(const Bytes& bytes) { return mites::fuzz::mpz_of(bytes.data(), bytes.size()); }

Mpz operator+(const Mpz& x, const Mpz& y) {
  Mpz r;
  mpz_add(r.get(), x.get(), y.get());
  return r;
}
Mpz operator-(const Mpz& x, const Mpz& y) {
  Mpz r;
  mpz_sub(r.get(), x.get(), y.get());
  return r;
}
Mpz operator*(const Mpz& x, const Mpz& y) {
  Mpz r;
  mpz_mul(r.get(), x.get(), y.get());
  return r;
}
Mpz operator/(const Mpz& x, const Mpz& y) {
  Mpz r;
  // Floor division; for the non-negative operands passed here it matches truncation.
  mpz_fdiv_q(r.get(), x.get(), y.get());
  return r;
}
// The residue in [0, m).
Mpz operator%(const Mpz& x, const Mpz& m) {
  // mpz_mod stays non-negative even for the negative x - y of the difference checks: (3 - 5) mod 7
  // gives 5.
  Mpz r;
  mpz_mod(r.get(), x.get(), m.get());
  return r;
}
int cmp(const Mpz& x, const Mpz& y) { return mpz_cmp(x.get(), y.get()); }
int cmp(const Mpz& x, unsigned long y) { return mpz_cmp_ui(x.get(), y); }
Mpz from_ui(unsigned long v) {
  Mpz r;
  mpz_set_ui(r.get(), v);
  return r;
}
// mpz_sizeinbase reports 1 digit for zero, so zero is handled apart to give 0 bits.
int bits(const Mpz& x) { return x.is_zero() ? 0 : static_cast<int>(mpz_sizeinbase(x.get(), 2)); }
Mpz gcd(const Mpz& x, const Mpz& y) {
  Mpz r;
  mpz_gcd(r.get(), x.get(), y.get());
  return r;
}

// The record holds value and keeps its cache rules.
void expect(const longnumber& x, const Mpz& value, std::string_view what) {
  // The cache rules are checked before the value, so a record whose cache is inconsistent fails
  // even when its value happens to match.
  check(cache_ok(x), what);
  check(mites::fuzz::mpz_of(x) == value, what);
}

// ---- comparison, sum, difference, products --------------------------------------

void comparison(const Operands& in) {
  longnumber a, b;
  load(a, in.a);
  load(b, in.b);
  const int expected = cmp(mpz(in.a), mpz(in.b));
  // GMP may return any negative or positive number; this folds it into -1, 0 or 1 to compare with
  // compnum.
  check(a.compnum(b) == (expected > 0) - (expected < 0), "compnum");
}

void sums(const Operands& in) {
  const Mpz sum = mpz(in.a) + mpz(in.b);
  longnumber a, b;
  load(a, in.a);
  load(b, in.b);
  check(a.addnum(b) == 0, "addnum: result");
  expect(a, sum, "addnum: sum");
  // a is reloaded because addnum left the sum in it; b must come through wordaddnum unchanged.
  load(a, in.a);
  check(a.wordaddnum(b, 1) == 0, "wordaddnum: result");
  expect(a, sum, "wordaddnum: sum");
  expect(b, mpz(in.b), "wordaddnum: the addend changed");
}

void difference(const Operands& in) {
  longnumber a, b;
  load(a, in.a);
  load(b, in.b);
  const Mpz x = mpz(in.a), y = mpz(in.b);
  // subtrnum refuses when b exceeds a: with a = 3 and b = 5 it returns false and a stays 3.
  const bool fits = cmp(x, y) >= 0;
  check(a.subtrnum(b) == fits, "subtrnum: result");
  expect(a, fits ? x - y : x, "subtrnum: difference (or the value kept when refused)");
}

// mulnum's result: topbit(b) + 1, or 0 when a factor is zero or b is one.
int product_result(const Mpz& x, const Mpz& y) {
  // With x = 6 and y = 5, bits(5) = 3, so mulnum must return 3.
  if (x.is_zero() || y.is_zero() || cmp(y, 1) == 0) return 0;
  return bits(y);
}

void products(const Operands& in) {
  const Mpz x = mpz(in.a), y = mpz(in.b), product = x * y;
  longnumber a, b;
  load(a, in.a);
  load(b, in.b);
  check(a.mulnum(b) == product_result(x, y), "mulnum: result");
  expect(a, product, "mulnum: product");
  load(a, in.a);
  a.mulnumgap(b);
  expect(a, product, "mulnumgap: product");
  load(a, in.a);
  check(a.squeezemul(b) == 0, "squeezemul: result");
  expect(a, product, "squeezemul: product");
  load(a, in.a);
  // The same record as both factors checks that mulnum copes with its operand being overwritten
  // while it is read.
  a.mulnum(a);
  expect(a, x * x, "mulnum: a square (b is the record itself)");
}

// ---- division and remainder ------------------------------------------------------

using Division = int (longnumber::*)(longnumber&, longnumber&);
using Reduction = int (longnumber::*)(longnumber&);

void divisions_by_zero(const Operands& in) {
  longnumber a, zero, rest;
  load(a, in.a);
  // The zero-divisor signals differ: divnum_qqq returns -1, divnum_qq returns 0, and the other
  // routines return any negative value.
  check(a.divnum_qqq(zero, rest) == -1, "divnum_qqq: a zero divisor is not refused");
  load(a, in.a);
  check(a.divnum_qq(zero, rest) == 0, "divnum_qq: a zero divisor is not refused");
  for (Division divide : {&longnumber::sqdivrest, &longnumber::sqdivnum, &longnumber::estdivnum}) {
    load(a, in.a);
    check((a.*divide)(zero, rest) < 0, "a byte-estimate division by zero is not refused");
  }
  for (Reduction reduce : {&longnumber::lonumodulo_qqq, &longnumber::sqmodulo, &longnumber::lonumodulo}) {
    load(a, in.a);
    check((a.*reduce)(zero) < 0, "a remainder modulo zero is not refused");
  }
}

void divisions(const Operands& in) {
  const Mpz x = mpz(in.a), y = mpz(in.b);
  // A zero divisor has no quotient to compare, so only the refusals are checked.
  if (y.is_zero()) return divisions_by_zero(in);
  const Mpz quotient = x / y, remainder = x % y;
  // When x <= y, or y is 1, divnum_qqq is expected to report 0 steps.
  const bool short_case = cmp(x, y) <= 0 || cmp(y, 1) == 0;
  const struct {
    const char* name;
    Division divide;
  } divisions[] = {
      {"divnum_qqq", &longnumber::divnum_qqq}, {"divnum_qq", &longnumber::divnum_qq},
      {"sqdivrest", &longnumber::sqdivrest},   {"sqdivnum", &longnumber::sqdivnum},
      {"estdivnum", &longnumber::estdivnum},
  };
  for (const auto& d : divisions) {
    // Fresh records for every routine, so one routine's leftovers in a, b or rest cannot make the
    // next one pass.
    longnumber a, b, rest;
    load(a, in.a);
    load(b, in.b);
    const int result = (a.*d.divide)(b, rest);
    const std::string name = d.name;
    check(result >= 0, name + ": a division failed");
    expect(a, quotient, name + ": quotient");
    expect(rest, remainder, name + ": remainder");
    expect(b, y, name + ": the divisor changed");
    if (d.divide == &longnumber::divnum_qqq) {
      // Otherwise the step count is the quotient's popcount: 13 / 3 = 4, binary 100, gives 1.
      const int steps = short_case ? 0 : static_cast<int>(mpz_popcount(quotient.get()));
      check(result == steps, "divnum_qqq: not the count of the quotient's one bits");
    }
    if (d.divide == &longnumber::divnum_qq) check(result == 1, "divnum_qq: result");
  }
  const struct {
    const char* name;
    Reduction reduce;
  } reductions[] = {
      {"lonumodulo_qqq", &longnumber::lonumodulo_qqq},
      {"sqmodulo", &longnumber::sqmodulo},
      {"lonumodulo", &longnumber::lonumodulo},
  };
  for (const auto& r : reductions) {
    longnumber a, m;
    load(a, in.a);
    load(m, in.b);
    const std::string name = r.name;
    // A reduction leaves the remainder in a and must leave the modulus untouched.
    check((a.*r.reduce)(m) >= 0, name + ": a reduction failed");
    expect(a, remainder, name + ": remainder");
    expect(m, y, name + ": the modulus changed");
  }
}

// ---- shifts ----------------------------------------------------------------------

Mpz shifted(const Mpz& x, std::int64_t up) {
  Mpz r;
  if (up >= 0) {
    mpz_mul_2exp(r.get(), x.get(), static_cast<mp_bitcnt_t>(up));
  } else {
    // Floor shift: 13 shifted down by 2 gives 3; for non-negative values this drops the low bits.
    mpz_fdiv_q_2exp(r.get(), x.get(), static_cast<mp_bitcnt_t>(-up));
  }
  return r;
}

void shifts(const Operands& in) {
  const Mpz x = mpz(in.a);
  const std::int32_t s = in.shift;
  longnumber a;
  load(a, in.a);
  a.shiftleft(s);
  expect(a, shifted(x, s), "shiftleft");
  load(a, in.a);
  a.shiftright(s);
  expect(a, shifted(x, -static_cast<std::int64_t>(s)), "shiftright");
  // s comes from a 16-bit value, so -s cannot overflow: the largest magnitude is 32768.
  const std::uint32_t n = static_cast<std::uint32_t>(s < 0 ? -s : s);
  load(a, in.a);
  check(a.bitshiftup(n), "bitshiftup: result");
  expect(a, shifted(x, n), "bitshiftup");
  load(a, in.a);
  a.bitshiftdown(n);
  expect(a, shifted(x, -static_cast<std::int64_t>(n)), "bitshiftdown");
  // Division truncates toward zero: s = -9 gives -1 byte, an 8-bit shift down; shiftbytes returns
  // true only for a non-zero shift.
  const std::int32_t byte_shift = s / 8;
  load(a, in.a);
  check(a.shiftbytes(byte_shift) == (byte_shift != 0), "shiftbytes: result");
  expect(a, shifted(x, 8 * static_cast<std::int64_t>(byte_shift)), "shiftbytes");
  load(a, in.a);
  a.doublenum();
  expect(a, shifted(x, 1), "doublenum");
  load(a, in.a);
  a.halfnum();
  expect(a, shifted(x, -1), "halfnum");
}

// ---- texts -------------------------------------------------------------------------

void texts(const Operands& in) {
  // 8192 bytes are 65536 bits, at most 19729 decimal and 16384 hex digits, below the writers'
  // limit of 32767 characters.
  const Bytes ab = capped(in.a, text_cap);
  const Mpz x = mpz(ab);
  longnumber a;
  load(a, ab);
  std::string text;
  check(a.todecimal(text), "todecimal: result");
  check(text == x.text(10), "todecimal: text");
  longnumber back;
  // back is reused for the hex round trip, so fromhex must fully replace the value that
  // fromdecimal left.
  check(back.fromdecimal(text), "fromdecimal: result");
  expect(back, x, "fromdecimal: value");
  check(a.tohex(text), "tohex: result");
  check(text == x.text(16), "tohex: text");
  check(back.fromhex(text), "fromhex: result");
  expect(back, x, "fromhex: value");
}

// ---- modular arithmetic -------------------------------------------------------------

// mulmod's result: topbit(b mod m) + 1, or 0 when a factor is zero mod m or b mod m is one.
int modular_product_result(const Mpz& x, const Mpz& y, const Mpz& m) {
  // Both factors are reduced first, because mulmod's return value depends on b mod m, not on b.
  return product_result(x % m, y % m);
}

void modular(const Operands& in) {
  const Bytes ab = capped(in.a, modular_cap), bb = capped(in.b, modular_cap), mb = capped(in.c, modular_cap);
  const Mpz x = mpz(ab), y = mpz(bb), m = mpz(mb);
  // Nothing is defined modulo zero, so that case is skipped.
  if (m.is_zero()) return;
  longnumber a, b, mod;
  load(mod, mb);
  // Every operation gets a and b reloaded, since addmod, sqaddmod and mulmod leave b reduced in
  // place.
  const auto fresh = [&] {
    load(a, ab);
    load(b, bb);
  };
  fresh();
  check(mites::addmod(a, b, mod, 1) == 0, "addmod: result");
  expect(a, (x + y) % m, "addmod: sum");
  expect(b, y % m, "addmod: b reduced");
  fresh();
  check(mites::sqaddmod(a, b, mod) == 0, "sqaddmod: result");
  expect(a, (x + y) % m, "sqaddmod: sum");
  expect(b, y % m, "sqaddmod: b reduced");
  fresh();
  check(mites::submod(a, b, mod), "submod: result");
  expect(a, (x - y) % m, "submod: difference");
  fresh();
  check(mites::sqsubmod(a, b, mod), "sqsubmod: result");
  expect(a, (x - y) % m, "sqsubmod: difference");
  fresh();
  check(mites::mulmod(a, b, mod) == modular_product_result(x, y, m), "mulmod: result");
  expect(a, (x * y) % m, "mulmod: product");
  expect(b, y % m, "mulmod: b reduced");
  fresh();
  check(mites::mulmodgap(a, b, mod) == modular_product_result(x, y, m), "mulmodgap: result");
  expect(a, (x * y) % m, "mulmodgap: product");
  fresh();
  // quadmodul's return value is not checked; only its square is.
  mites::quadmodul(a, mod);
  expect(a, (x * x) % m, "quadmodul: square");
  fresh();
  check(mites::sqquadmodul(a, mod) >= 0, "sqquadmodul: result");
  expect(a, (x * x) % m, "sqquadmodul: square");
  // mod is shared by every operation above, so checking it once at the end covers all of them.
  expect(mod, m, "the modulus changed");
}

struct PowerCaps {
  std::size_t base, exponent, modulus;
};

// powmod's contract: a := 1 (false) for e = 0; a := 0 (false) when m divides
// a; otherwise a^e mod m, the exponent taken mod m - 1 once e + 1 >= m.
using Power = bool (*)(longnumber&, longnumber&, longnumber&);
void power(const Operands& in, const char* name, Power raise, PowerCaps caps) {
  const Bytes ab = capped(in.a, caps.base), eb = capped(in.b, caps.exponent), mb = capped(in.c, caps.modulus);
  const Mpz x = mpz(ab), e = mpz(eb), m = mpz(mb);
  if (m.is_zero()) return;
  Mpz expected;
  bool result = true;
  if (e.is_zero()) {
    expected = from_ui(1);
    result = false;
  } else if ((x % m).is_zero()) {
    result = false;
  } else {
    Mpz exponent = e;
    // Example: m = 7, e = 8: since 9 >= 7 the exponent becomes 8 mod 6 = 2, and x = 3 gives 9 mod
    // 7 = 2. m = 1 never gets here, because every x is 0 mod 1, so m - 1 is never zero.
    if (cmp(e + from_ui(1), m) >= 0) exponent = e % (m - from_ui(1));
    mpz_powm(expected.get(), x.get(), exponent.get(), m.get());
  }
  longnumber a, exponent, mod;
  load(a, ab);
  load(exponent, eb);
  load(mod, mb);
  // Exponent and modulus are reloaded, so an operation that writes either in place is caught.
  check(raise(a, exponent, mod) == result, std::string(name) + ": result");
  expect(a, expected, std::string(name) + ": power");
  expect(exponent, e, std::string(name) + ": the exponent changed");
  expect(mod, m, std::string(name) + ": the modulus changed");
}

void powers(const Operands& in) {
  power(in, "powmod", &mites::powmod, {power_base_cap, power_exponent_cap, power_modulus_cap});
  // sqpowmod gets the smaller byte caps, because it is far slower.
  power(in, "sqpowmod", &mites::sqpowmod, {power_base_cap, byte_power_exponent_cap, byte_power_modulus_cap});
}

// ---- Euclid -------------------------------------------------------------------------

// bezout's coefficients formed on GMP as its passes form them: Euclid on
// (a, b) with the coefficient pairs (1, 0) and (0, 1), each new coefficient
// reduced modulo a b; when b divides a no pass runs and they stay at the
// start values x = 0, y = 1 (for a = b = 1 too, where a b is 1).
std::pair<Mpz, Mpz> euclid_coefficients(const Mpz& a, const Mpz& b) {
  // Example a = 5, b = 3, modulus 15: the passes give quotients 1 and 1, with coefficients (1, 14)
  // and then (14, 2); 5 * 14 + 3 * 2 = 76, which is 1 mod 15, the gcd.
  const Mpz modulus = a * b;
  Mpz r0 = a, r1 = b, s0 = from_ui(1), s1, t0, t1 = from_ui(1), x, y = from_ui(1);
  Mpz rest = r0 % r1;
  while (!rest.is_zero()) {
    const Mpz k = r0 / r1;
    // Reducing modulo a b keeps the coefficients the same size that bezout keeps them at.
    x = (s0 - k * s1) % modulus;
    y = (t0 - k * t1) % modulus;
    s0 = s1;
    s1 = x;
    t0 = t1;
    t1 = y;
    r0 = r1;
    r1 = rest;
    rest = r0 % r1;
  }
  return {x, y};
}

void greatest_divisors(const Operands& in) {
  const Bytes ab = capped(in.a, modular_cap), bb = capped(in.b, modular_cap);
  const Mpz x = mpz(ab), y = mpz(bb);
  const bool has_zero = x.is_zero() || y.is_zero();
  longnumber a, b, g, s, t;
  load(a, ab);
  load(b, bb);
  // gcdnum returns 0 when either operand is zero; g is then the other operand, since gcd(x, 0) =
  // x.
  check(mites::gcdnum(a, b, g) == (has_zero ? 0 : 1), "gcdnum: result");
  expect(g, gcd(x, y), "gcdnum: gcd (the other operand when one is zero)");

  using Bezout = int (*)(longnumber&, longnumber&, longnumber&, longnumber&, longnumber&);
  for (Bezout bezout : {&mites::bezout, &mites::sqbezout}) {
    // The name is chosen by comparing function pointers, so a failure names the routine it came
    // from.
    const char* name = bezout == &mites::bezout ? "bezout" : "sqbezout";
    load(a, ab);
    load(b, bb);
    check(bezout(a, b, g, s, t) == (has_zero ? 0 : 1), std::string(name) + ": result");
    if (has_zero) {
      // g is the other operand; the non-zero operand's coefficient is 1.
      const bool a_zero = x.is_zero();
      expect(g, a_zero ? y : x, std::string(name) + ": gcd with a zero operand");
      check(mites::fuzz::mpz_of(s) == from_ui(a_zero ? 0 : 1) && mites::fuzz::mpz_of(t) == from_ui(a_zero ? 1 : 0),
            std::string(name) + ": coefficients with a zero operand");
      continue;
    }
    const Mpz product = x * y;
    expect(g, gcd(x, y), std::string(name) + ": gcd");
    const Mpz u = mites::fuzz::mpz_of(s), v = mites::fuzz::mpz_of(t);
    // Only non-zero operands reach here, so the rest in euclid_coefficients is never taken modulo
    // zero.
    const auto [expected_x, expected_y] = euclid_coefficients(x, y);
    check(u == expected_x && v == expected_y, std::string(name) + ": not the coefficients of Euclid's passes");
    // The coefficients are reduced mod a b, so Bezout's identity holds only modulo a b, and that
    // is how it is checked.
    check(((x * u + y * v) % product) == (gcd(x, y) % product), std::string(name) + ": a x + b y is not the gcd mod a b");
  }
}

void inverses(const Operands& in) {
  const Bytes ab = capped(in.a, modular_cap), mb = capped(in.c, modular_cap);
  const Mpz x = mpz(ab), m = mpz(mb);
  longnumber a, mod, out;
  load(a, ab);
  load(mod, mb);
  // invmod returns 0 for a zero operand and leaves out at 0 if a is zero, or at 1 if only m is.
  const int result = mites::invmod(a, out, mod);
  if (x.is_zero() || m.is_zero()) {
    check(result == 0, "invmod: a zero operand is not refused");
    expect(out, from_ui(x.is_zero() ? 0 : 1), "invmod: the value given for a zero operand");
  } else {
    check(result == 1, "invmod: result");
    const Mpz inverse = mites::fuzz::mpz_of(out);
    check(cmp(inverse, m) < 0, "invmod: not below m");
    // gcd(x, m) % m makes m = 1 work: every value is then 0.
    check((x * inverse) % m == gcd(x, m) % m, "invmod: a X is not gcd(a, m) mod m");
  }

  load(a, ab);
  load(mod, mb);
  // get_mod_inv must refuse any pair that is not coprime; for a coprime pair its inverse may reach
  // up to a m, not only m.
  const bool coprime = !x.is_zero() && !m.is_zero() && cmp(gcd(x, m), 1) == 0;
  check(mites::get_mod_inv(a, out, mod) == coprime, "get_mod_inv: result");
  if (!coprime) return;
  const Mpz inverse = mites::fuzz::mpz_of(out);
  check(cmp(inverse, x * m) < 0, "get_mod_inv: not below a m");
  // 1 % m is 0 when m = 1, where any inverse satisfies the check.
  check((x * inverse) % m == from_ui(1) % m, "get_mod_inv: a x is not 1 mod m");
}

void square_root(const Operands& in) {
  const Mpz x = mpz(in.a);
  Mpz root, rest;
  // mpz_sqrtrem gives the floor root and the remainder: 10 gives root 3 with remainder 1, so
  // trueroot must return false and leave 3.
  mpz_sqrtrem(root.get(), rest.get(), x.get());
  longnumber a;
  load(a, in.a);
  check(mites::trueroot(a) == rest.is_zero(), "trueroot: result");
  expect(a, root, "trueroot: root");
}

// Little-endian: the bytes 0x34 0x12 read as 0x1234.
std::size_t read16(const std::uint8_t* p) { return static_cast<std::size_t>(p[0] | p[1] << 8); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  mites::fuzz::silence_news();
  constexpr std::size_t header = 6;
  if (size < header) return 0;
  const std::size_t n = size - header;
  // la <= n and lb <= n - la, so all three slices stay inside the input. Example: size 16 gives n
  // = 10; a field of 25 gives la = 25 % 11 = 3; a field of 7 gives lb = 7 % 8 = 7, and c is left
  // empty.
  const std::size_t la = read16(data) % (n + 1);
  const std::size_t lb = read16(data + 2) % (n - la + 1);
  Operands in;
  // The cast to int16 turns the field into -32768 .. 32767.
  in.shift = static_cast<std::int16_t>(read16(data + 4));
  const std::uint8_t* p = data + header;
  in.a.assign(p, p + la);
  in.b.assign(p + la, p + la + lb);
  in.c.assign(p + la + lb, data + size);

  // Each group loads its own records from in, so no group sees another's results, and the order
  // does not matter.
  comparison(in);
  sums(in);
  difference(in);
  products(in);
  divisions(in);
  shifts(in);
  texts(in);
  modular(in);
  powers(in);
  greatest_divisors(in);
  inverses(in);
  square_root(in);
  return 0;
}
