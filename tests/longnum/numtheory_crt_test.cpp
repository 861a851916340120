/*
 * Tests the Chinese-remainder helpers declared in longnum/numtheory.h. crtsetup fills a crtkey
 * from a value and two primes. crtpowmod leaves a value's power modulo the primes' product in
 * place. crtsplit, crtadd, crtsub, crtmul and crtjoin work on the residue pair xp and xq held in
 * the key. Expected values come from GMP through test::Mpz. A RecordingSink collects the texts the
 * code sends, so each test can require none, or exactly the one expected.
 */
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

void set(longnumber& number, const Mpz& v) { test::assign(number, v); }

Mpz product(const Mpz& a, const Mpz& b) {
  Mpz r;
  mpz_mul(r.get(), a.get(), b.get());
  return r;
}

// Gives n - 1, the bound below which exponents are drawn.
Mpz minus_one(const Mpz& a) {
  Mpz r;
  mpz_sub_ui(r.get(), a.get(), 1);
  return r;
}

TEST(NumtheoryCrt, SetupFillsEveryField) {
  RecordingSink sink;
  crtkey key;
  longnumber v, p1, p2;
  v.setint(1000);
  p1.setint(13);  // the larger given first
  p2.setint(11);
  // crtsetup orders the primes, putting 11 into p and 13 into q, so n = 143 and phi = 12 * 10 =
  // 120. Since 1000 mod 143 = 142, xp = 142 mod 11 = 10 and xq = 142 mod 13 = 12.
  crtsetup(key, v, p1, p2);
  EXPECT_EQ(to_mpz(key.p), Mpz(11ul));
  EXPECT_EQ(to_mpz(key.q), Mpz(13ul));
  EXPECT_EQ(to_mpz(key.n), Mpz(143ul));
  EXPECT_EQ(to_mpz(key.phi), Mpz(120ul));
  EXPECT_EQ(to_mpz(key.qinv), Mpz(6ul));  // 13 * 6 = 78 = 7 * 11 + 1
  EXPECT_EQ(to_mpz(key.xp), Mpz(1000ul % 143 % 11));
  EXPECT_EQ(to_mpz(key.xq), Mpz(1000ul % 143 % 13));
  // The caller's p1 keeps its value.
  EXPECT_EQ(to_mpz(p1), Mpz(13ul));
  EXPECT_TRUE(sink.texts().empty());
}

TEST(NumtheoryCrt, EqualPrimesHaveNoInverse) {
  RecordingSink sink;
  crtkey key;
  longnumber v, p1, p2;
  v.setint(5);
  p1.setint(7);
  p2.setint(7);
  // With p = q = 7, 7 has no inverse modulo 7, yet n = 49 and phi = 6 * 6 = 36 are still set.
  crtsetup(key, v, p1, p2);
  EXPECT_EQ(sink.texts(), Texts{"error in determining modular inverse"});
  EXPECT_EQ(to_mpz(key.n), Mpz(49ul)) << "the key is filled all the same";
  EXPECT_EQ(to_mpz(key.phi), Mpz(36ul));
}

// The power through the residues equals the plain power for two distinct
// primes, v < n and e < n - 1, in either order of the primes.
TEST(NumtheoryCrt, PowerThroughResiduesEqualsPlainPower) {
  std::mt19937_64 rng(91);
  for (unsigned bits : {8u, 17u, 64u, 100u, 256u, 512u, 1024u}) {
    for (int round = 0; round < 4; ++round) {
      // On odd rounds q has one bit fewer, so primes of unequal length come up.
      const Mpz pv = test::random_prime(rng, bits), qv = test::random_prime(rng, bits - round % 2);
      // Equal primes give no inverse, so such a round is skipped.
      if (pv == qv) continue;
      const Mpz nv = product(pv, qv);
      const Mpz vv = test::random_below(rng, nv);
      Mpz ev = test::random_below(rng, minus_one(nv));
      // Round 3 uses the largest allowed exponent, n - 2.
      if (round == 3) ev = minus_one(minus_one(nv));
      const std::string where = std::to_string(bits) + " bits, round " + std::to_string(round);
      RecordingSink sink;
      Mpz expected;
      mpz_powm(expected.get(), vv.get(), ev.get(), nv.get());
      for (bool swapped : {false, true}) {
        longnumber v, e, p1, p2;
        set(v, vv);
        set(e, ev);
        set(p1, swapped ? qv : pv);
        set(p2, swapped ? pv : qv);
        // crtpowmod returns 1 and leaves v^e mod n in v, whichever prime comes first.
        EXPECT_EQ(crtpowmod(v, e, p1, p2), 1) << where;
        EXPECT_EQ(to_mpz(v), expected) << where;
        EXPECT_CACHE_OK(v);
      }
      longnumber v, e, n;
      set(v, vv);
      set(e, ev);
      set(n, nv);
      // The plain powmod must give the same value.
      powmod(v, e, n);
      EXPECT_EQ(to_mpz(v), expected) << where;
      EXPECT_TRUE(sink.texts().empty()) << where;
    }
  }
}

// A value divisible by one prime, to a power that the other prime's p - 1
// divides: its residue stays zero instead of becoming 1.
TEST(NumtheoryCrt, ZeroResidueToAPositivePowerStaysZero) {
  struct Case {
    unsigned long v, e, p, q;
  } cases[] = {
      {11, 10, 11, 13},  // 10 is a multiple of 11 - 1
      {13, 12, 11, 13},  // 12 is a multiple of 13 - 1
      {22, 60, 11, 13},  // 60 is a multiple of both
      {0, 60, 11, 13},
      {143, 10, 11, 13},  // v = n
  };
  for (const Case& c : cases) {
    RecordingSink sink;
    longnumber v, e, p1, p2;
    v.setint(static_cast<std::uint32_t>(c.v));
    e.setint(static_cast<std::uint32_t>(c.e));
    p1.setint(static_cast<std::uint32_t>(c.p));
    p2.setint(static_cast<std::uint32_t>(c.q));
    crtpowmod(v, e, p1, p2);
    Mpz expected;
    // Take 22^60: 22 mod 11 = 0 stays 0, and 22 mod 13 = 9 with 9^60 = 1 mod 13, since 12 divides
    // 60. The answer is 66, which is 0 mod 11 and 1 mod 13.
    mpz_powm(expected.get(), Mpz(c.v).get(), Mpz(c.e).get(), Mpz(c.p * c.q).get());
    EXPECT_EQ(to_mpz(v), expected) << c.v << "^" << c.e;
    EXPECT_TRUE(sink.texts().empty());
  }
}

TEST(NumtheoryCrt, ResiduePairOperations) {
  std::mt19937_64 rng(12);
  // n has about 610 bits, so the 700-bit operands below exceed it and must be reduced.
  const Mpz pv = test::random_prime(rng, 300), qv = test::random_prime(rng, 310);
  const Mpz nv = product(pv, qv);
  RecordingSink sink;
  for (int round = 0; round < 10; ++round) {
    const Mpz av = test::random_operand(rng, 700), bv = test::random_operand(rng, 700);
    // The residues are those of the value reduced modulo n first.
    Mpz sum, difference, prod;
    const Mpz a_reduced = test::mod(av, nv), b_reduced = test::mod(bv, nv);
    mpz_add(sum.get(), a_reduced.get(), b_reduced.get());
    // The difference can be negative; test::mod below turns each expectation into its residue.
    mpz_sub(difference.get(), a_reduced.get(), b_reduced.get());
    mpz_mul(prod.get(), a_reduced.get(), b_reduced.get());
    struct Operation {
      const char* name;
      bool (*run)(crtkey&, crtkey&);
      const Mpz& expected;
    } operations[] = {{"crtadd", &crtadd, sum}, {"crtsub", &crtsub, difference}, {"crtmul", &crtmul, prod}};
    for (const Operation& operation : operations) {
      crtkey key, other;
      longnumber v, w, p, q, out;
      set(v, av);
      set(w, bv);
      set(p, pv);
      set(q, qv);
      // Both keys use the same primes, so their residue pairs can be combined.
      crtsetup(key, v, p, q);
      crtsetup(other, w, p, q);
      EXPECT_TRUE(crtsplit(key, v));
      // The operation leaves its result in key's residues, which are checked next.
      EXPECT_TRUE(operation.run(key, other));
      EXPECT_EQ(to_mpz(key.xp), test::mod(operation.expected, pv)) << operation.name;
      EXPECT_EQ(to_mpz(key.xq), test::mod(operation.expected, qv)) << operation.name;
      // crtjoin rebuilds the value modulo n from the two residues.
      EXPECT_TRUE(crtjoin(key, out));
      EXPECT_EQ(to_mpz(out), test::mod(operation.expected, nv)) << operation.name;
    }
  }
  EXPECT_TRUE(sink.texts().empty());
}

}  // namespace
}  // namespace mites
