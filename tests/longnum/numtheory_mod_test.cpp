#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "common/news.h"
#include "longnum/longnumber.h"
#include "longnum/numtheory.h"
#include "longnum/numtheory_support.h"
#include "longnum/support.h"

namespace mites {
namespace {

using test::Mpz;
using test::to_mpz;
using Texts = std::vector<std::string>;

Mpz value(unsigned long v) { return Mpz(v); }

void set(longnumber& number, const Mpz& v) { test::assign(number, v); }

Mpz minus(const Mpz& a, const Mpz& b) {
  Mpz r;
  mpz_sub(r.get(), a.get(), b.get());
  return r;
}

int topbit_plus_one_or_zero(const Mpz& reduced_b, const Mpz& reduced_a) {
  if (mpz_sgn(reduced_b.get()) == 0 || mpz_sgn(reduced_a.get()) == 0) return 0;
  const int top = static_cast<int>(mpz_sizeinbase(reduced_b.get(), 2)) - 1;
  return top == 0 ? 0 : top + 1;
}

TEST(NumtheoryMod, AddmodReducesBothAndKeepsTheSumBelowM) {
  struct Case {
    unsigned long a, b, m, sum, b_after;
  } cases[] = {
      {3, 4, 7, 0, 4},       // the sum equals m
      {2, 6, 7, 1, 6},       // a < b: the larger summand accumulates
      {15, 19, 7, 6, 5},     // both above m
      {0, 0, 7, 0, 0},       //
      {5, 9, 1, 0, 0},       // everything is 0 modulo 1
      {300, 700, 1000, 0, 700},
  };
  for (const Case& c : cases) {
    RecordingSink sink;
    longnumber a, b, m;
    a.setint(static_cast<std::uint32_t>(c.a));
    b.setint(static_cast<std::uint32_t>(c.b));
    m.setint(static_cast<std::uint32_t>(c.m));
    EXPECT_EQ(addmod(a, b, m, 1), 0) << c.a << " + " << c.b;
    EXPECT_EQ(to_mpz(a), value(c.sum)) << c.a << " + " << c.b << " mod " << c.m;
    EXPECT_EQ(to_mpz(b), value(c.b_after)) << "b is reduced in place";
    EXPECT_EQ(to_mpz(m), value(c.m));
    EXPECT_TRUE(sink.texts().empty());
    EXPECT_CACHE_OK(a);
  }
}

TEST(NumtheoryMod, SubmodEdgeCases) {
  struct Case {
    unsigned long a, b, m, difference;
  } cases[] = {
      {2, 5, 7, 4}, {5, 5, 7, 0}, {12, 3, 7, 2}, {3, 12, 7, 5}, {9, 16, 7, 0}, {0, 1, 7, 6}, {100, 1, 7, 1},
  };
  for (const Case& c : cases) {
    RecordingSink sink;
    longnumber a, b, m;
    a.setint(static_cast<std::uint32_t>(c.a));
    b.setint(static_cast<std::uint32_t>(c.b));
    m.setint(static_cast<std::uint32_t>(c.m));
    EXPECT_TRUE(submod(a, b, m));
    EXPECT_EQ(to_mpz(a), value(c.difference)) << c.a << " - " << c.b << " mod " << c.m;
    EXPECT_EQ(to_mpz(b), value(c.b)) << "submod leaves b alone";
    EXPECT_TRUE(sink.texts().empty());
    EXPECT_CACHE_OK(a);
  }
}

TEST(NumtheoryMod, MulmodShortCasesAndResults) {
  struct Case {
    unsigned long a, b, m, product, b_after;
    int result;
  } cases[] = {
      {5, 1, 7, 5, 1, 0},      // b one: a mod m, result 0
      {12, 1, 7, 5, 1, 0},     // mulmod(a, 1, m) leaves a mod m
      {12, 8, 7, 5, 1, 0},     // b reduces to one
      {0, 5, 7, 0, 5, 0},      // a zero
      {5, 14, 7, 0, 0, 0},     // b reduces to zero
      {3, 5, 7, 1, 5, 3},      // topbit(5) + 1
      {6, 13, 7, 1, 6, 3},     // reduced b = 6
      {200, 300, 1000, 0, 300, 9},
  };
  for (const Case& c : cases) {
    for (auto* operation : {&mulmod, &mulmodgap}) {
      RecordingSink sink;
      longnumber a, b, m;
      a.setint(static_cast<std::uint32_t>(c.a));
      b.setint(static_cast<std::uint32_t>(c.b));
      m.setint(static_cast<std::uint32_t>(c.m));
      EXPECT_EQ(operation(a, b, m), c.result) << c.a << " * " << c.b;
      EXPECT_EQ(to_mpz(a), value(c.product)) << c.a << " * " << c.b << " mod " << c.m;
      EXPECT_EQ(to_mpz(b), value(c.b_after)) << "b is reduced in place";
      EXPECT_TRUE(sink.texts().empty());
      EXPECT_CACHE_OK(a);
    }
  }
}

TEST(NumtheoryMod, PowmodEdgeCases) {
  struct Case {
    unsigned long a, e, m, power;
    bool result;
  } cases[] = {
      {5, 0, 7, 1, false},   // e = 0
      {0, 0, 7, 1, false},   // e = 0 comes first
      {0, 5, 7, 0, false},   // a = 0
      {14, 5, 7, 0, false},  // a divisible by m
      {3, 4, 7, 4, true},    // 4 < 6: not reduced
      {3, 10, 7, 4, true},   // 10 mod 6 = 4
      {2, 6, 7, 1, true},    // 6 mod 6 = 0: the loop makes no pass
      {3, 5, 7, 5, true},    // 5 + 1 < 7: not reduced
      {5, 3, 2, 1, true},    // everything odd is 1 modulo 2
      {3, 4, 15, 6, true},   // 4 + 1 < 15, not reduced: 81 mod 15
      {3, 20, 15, 9, true},  // reduced modulo 14 (not a power rule for composite m): 3^6 mod 15
  };
  for (const Case& c : cases) {
    RecordingSink sink;
    longnumber a, e, m;
    a.setint(static_cast<std::uint32_t>(c.a));
    e.setint(static_cast<std::uint32_t>(c.e));
    m.setint(static_cast<std::uint32_t>(c.m));
    EXPECT_EQ(powmod(a, e, m), c.result) << c.a << "^" << c.e << " mod " << c.m;
    EXPECT_EQ(to_mpz(a), value(c.power)) << c.a << "^" << c.e << " mod " << c.m;
    EXPECT_EQ(to_mpz(e), value(c.e));
    EXPECT_EQ(to_mpz(m), value(c.m)) << "m is restored after the exponent's reduction";
    EXPECT_TRUE(sink.texts().empty());
    EXPECT_CACHE_OK(a);
  }
}

TEST(NumtheoryMod, PowmodWithModulusZeroOrOne) {
  const Texts division_by_zero{"Division by 0 in lonumodulo_qqq"};
  {
    // The base and then the exponent meet the zero modulus; m stays zero.
    RecordingSink sink;
    longnumber a, e, m;
    a.setint(5);
    e.setint(3);
    m.setint(0);
    EXPECT_FALSE(powmod(a, e, m));
    EXPECT_EQ(to_mpz(a), value(0));
    EXPECT_EQ(to_mpz(m), value(0));
    EXPECT_EQ(sink.texts(), (Texts{division_by_zero[0], division_by_zero[0]}));
  }
  {
    // Modulo 1 the base is 0; the exponent's reduction divides by m - 1 = 0.
    RecordingSink sink;
    longnumber a, e, m;
    a.setint(5);
    e.setint(3);
    m.setint(1);
    EXPECT_FALSE(powmod(a, e, m));
    EXPECT_EQ(to_mpz(a), value(0));
    EXPECT_EQ(to_mpz(m), value(1));
    EXPECT_EQ(sink.texts(), division_by_zero);
  }
}

// Sum, difference, product, square and power against GMP on seeded operands
// up to 2048 bits; the modulus is at least 2.
TEST(NumtheoryMod, AgreesWithGmp) {
  std::mt19937_64 rng(55);
  for (int round = 0; round < 150; ++round) {
    const unsigned max_bits = round < 50 ? 64 : 2048;
    Mpz av = test::random_operand(rng, max_bits), bv = test::random_operand(rng, max_bits);
    Mpz mv = test::random_operand(rng, max_bits);
    if (mpz_cmp_ui(mv.get(), 2) < 0) mv = Mpz(2);
    if (round % 3 == 0) mpz_setbit(mv.get(), 0);  // odd moduli take the Montgomery road
    const Mpz a_mod = test::mod(av, mv), b_mod = test::mod(bv, mv);
    RecordingSink sink;
    longnumber a, b, m;
    set(m, mv);
    const std::string where = "round " + std::to_string(round);

    set(a, av);
    set(b, bv);
    EXPECT_EQ(addmod(a, b, m, 1), 0) << where;
    Mpz sum;
    mpz_add(sum.get(), a_mod.get(), b_mod.get());
    EXPECT_EQ(to_mpz(a), test::mod(sum, mv)) << where;
    EXPECT_EQ(to_mpz(b), b_mod) << where;

    set(a, av);
    set(b, bv);
    EXPECT_TRUE(submod(a, b, m)) << where;
    EXPECT_EQ(to_mpz(a), test::mod(minus(av, bv), mv)) << where;

    Mpz product;
    mpz_mul(product.get(), a_mod.get(), b_mod.get());
    for (auto* operation : {&mulmod, &mulmodgap}) {
      set(a, av);
      set(b, bv);
      EXPECT_EQ(operation(a, b, m), topbit_plus_one_or_zero(b_mod, a_mod)) << where;
      EXPECT_EQ(to_mpz(a), test::mod(product, mv)) << where;
      EXPECT_EQ(to_mpz(b), b_mod) << where;
      EXPECT_CACHE_OK(a);
    }

    set(a, av);
    longnumber reduced;
    set(reduced, av);
    const int steps = reduced.lonumodulo_qqq(m);
    EXPECT_EQ(quadmodul(a, m), steps) << where;
    Mpz square;
    mpz_mul(square.get(), a_mod.get(), a_mod.get());
    EXPECT_EQ(to_mpz(a), test::mod(square, mv)) << where;

    // Exponents below, at and above m - 1.
    Mpz ev = round % 4 == 0 ? test::random_operand(rng, max_bits + 64) : test::random_below(rng, mv);
    if (round % 4 == 1) mpz_sub_ui(ev.get(), mv.get(), 1 + rng() % 2);
    if (mpz_sgn(ev.get()) < 0) ev = Mpz(1);
    longnumber e;
    set(a, av);
    set(e, ev);
    const Mpz expected = test::powmod_expected(av, ev, mv);
    EXPECT_EQ(powmod(a, e, m), mpz_sgn(ev.get()) != 0 && mpz_sgn(a_mod.get()) != 0) << where;
    EXPECT_EQ(to_mpz(a), expected) << where;
    EXPECT_EQ(to_mpz(e), ev) << where;
    EXPECT_EQ(to_mpz(m), mv) << where;
    EXPECT_CACHE_OK(a);
    EXPECT_TRUE(sink.texts().empty()) << where;
  }
}

// Odd moduli just below a power of 2^64 and bases just below them: the
// Montgomery products' results come closest to their bounds there.
TEST(NumtheoryMod, PowersModuloNearlyFullWords) {
  std::mt19937_64 rng(56);
  for (unsigned words : {1u, 2u, 8u, 32u}) {
    for (unsigned long below : {1ul, 3ul, 189ul}) {
      Mpz mv = test::power_of_two(64 * words);
      mpz_sub_ui(mv.get(), mv.get(), below);
      Mpz av = mv, ev = test::random_below(rng, mv);
      mpz_sub_ui(av.get(), av.get(), 1 + rng() % 3);
      RecordingSink sink;
      longnumber a, e, m;
      set(a, av);
      set(e, ev);
      set(m, mv);
      EXPECT_TRUE(powmod(a, e, m));
      EXPECT_EQ(to_mpz(a), test::powmod_expected(av, ev, mv)) << words << " words, 2^64k - " << below;
    }
  }
}

TEST(NumtheoryMod, PowerIntoAFittedBuffer) {
  RecordingSink sink;
  longnumber in, out, e, m;
  in.setint(1000);
  e.setint(3);
  m.setint(1000003);
  // powmodto powers first and then fits: 10^9 mod 1000003 = 997003, of which 2 bytes remain.
  EXPECT_TRUE(powmodto(out, in, e, m, 2));
  EXPECT_EQ(out.size, 2u);
  EXPECT_EQ(to_mpz(out), value(997003 % 65536));
  // powmodfit fits first: 1000 kept in one byte is 232, and 232^3 mod 1000003 = 487132.
  EXPECT_TRUE(powmodfit(in, out, e, m, 1));
  EXPECT_EQ(to_mpz(out), value(487132));
  EXPECT_EQ(to_mpz(in), value(1000)) << "the input is copied";
  EXPECT_TRUE(sink.texts().empty());
}

TEST(NumtheoryMod, SquareRootsModuloPrimesThreeModFour) {
  std::mt19937_64 rng(34);
  for (unsigned bits : {3u, 8u, 61u, 127u, 512u, 1024u, 2048u}) {
    RecordingSink sink;
    const Mpz pv = test::random_prime(rng, bits, true);
    Mpz root = test::random_below(rng, pv);
    if (mpz_sgn(root.get()) == 0) root = Mpz(1);
    Mpz residue;
    mpz_powm_ui(residue.get(), root.get(), 2, pv.get());
    Mpz half;
    mpz_fdiv_q_2exp(half.get(), pv.get(), 1);
    for (int smaller : {0, 1, 7}) {
      longnumber a, p, out;
      set(a, residue);
      set(p, pv);
      EXPECT_TRUE(sqrtmod(a, p, out, smaller)) << bits;
      const Mpz found = to_mpz(out);
      Mpz check;
      mpz_powm_ui(check.get(), found.get(), 2, pv.get());
      EXPECT_EQ(check, residue) << bits;
      EXPECT_EQ(mpz_cmp(found.get(), half.get()) > 0, smaller == 0) << bits << " smaller " << smaller;
      EXPECT_LT(mpz_cmp(found.get(), pv.get()), 0);
    }
    // p - residue is not a square modulo p = 3 (mod 4): the root's square misses it.
    longnumber a, p, out;
    set(a, minus(pv, residue));
    set(p, pv);
    EXPECT_FALSE(sqrtmod(a, p, out, 0)) << bits;
    EXPECT_TRUE(sink.texts().empty());
  }
}

TEST(NumtheoryMod, SquareRootRefusals) {
  longnumber a, p, out;
  a.setint(4);
  out.setint(99);
  p.setint(13);  // 1 mod 4
  EXPECT_FALSE(sqrtmod(a, p, out, 0));
  EXPECT_EQ(to_mpz(out), value(99)) << "out unchanged";
  // a above p: the root is right, but the comparison is with a itself.
  p.setint(7);
  a.setint(9);
  EXPECT_FALSE(sqrtmod(a, p, out, 1));
  EXPECT_EQ(to_mpz(out), value(3));
}

}  // namespace
}  // namespace mites
