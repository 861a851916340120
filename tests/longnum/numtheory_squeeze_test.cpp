/*
 * Checks that the squeeze versions of the modular functions give the same values as the word
 * versions on the same operands: sqaddmod, sqsubmod, sqquadmodul, sqpowmod and sqbezout against
 * addmod, submod, quadmodul, powmod and bezout. Random operands come from the support helpers, and
 * GMP's expected powers serve as a third check. Short hand-worked cases modulo 7 and the
 * zero-modulus refusal follow.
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

// The squeeze family gives the word family's values (and b's reduction) on
// the same operands.
TEST(NumtheorySqueeze, EqualsTheWordFamily) {
  std::mt19937_64 rng(66);
  for (int round = 0; round < 60; ++round) {
    // The first 20 rounds use up to 40 bits, the next 35 up to 512 and the last 5 up to 1024.
    const unsigned max_bits = round < 20 ? 40 : round < 55 ? 512 : 1024;
    const Mpz av = test::random_operand(rng, max_bits), bv = test::random_operand(rng, max_bits);
    Mpz mv = test::random_operand(rng, max_bits);
    // Forces m >= 2, the precondition of powmod_expected.
    if (mpz_cmp_ui(mv.get(), 2) < 0) mv = Mpz(2ul);
    const std::string where = "round " + std::to_string(round);
    RecordingSink sink;
    longnumber m;
    set(m, mv);

    longnumber a1, b1, a2, b2;
    set(a1, av), set(b1, bv), set(a2, av), set(b2, bv);
    // Besides a, both functions must leave b with the same value.
    EXPECT_EQ(sqaddmod(a1, b1, m), 0) << where;
    addmod(a2, b2, m, 1);
    EXPECT_EQ(to_mpz(a1), to_mpz(a2)) << where;
    EXPECT_EQ(to_mpz(b1), to_mpz(b2)) << where;

    set(a1, av), set(b1, bv), set(a2, av), set(b2, bv);
    EXPECT_TRUE(sqsubmod(a1, b1, m)) << where;
    submod(a2, b2, m);
    EXPECT_EQ(to_mpz(a1), to_mpz(a2)) << where;
    // sqsubmod is expected to leave b as it was.
    EXPECT_EQ(to_mpz(b1), bv) << where;

    set(a1, av), set(a2, av);
    longnumber reduced;
    set(reduced, av);
    // The expected return of sqquadmodul is written out as the sum of two sqmodulo results:
    // reducing a, then reducing the squeezemul square of that reduced value.
    const int first = reduced.sqmodulo(m);
    longnumber square;
    square.copynum(reduced);
    square.squeezemul(reduced);
    const int second = square.sqmodulo(m);
    EXPECT_EQ(sqquadmodul(a1, m), first + second) << where;
    quadmodul(a2, m);
    EXPECT_EQ(to_mpz(a1), to_mpz(a2)) << where;

    if (round < 40) {  // the byte-estimate powers are slow
      // Every third round the exponent is unbounded and may exceed m; otherwise it lies below m.
      Mpz ev = round % 3 == 0 ? test::random_operand(rng, max_bits) : test::random_below(rng, mv);
      longnumber e;
      set(e, ev);
      set(a1, av), set(a2, av);
      EXPECT_EQ(sqpowmod(a1, e, m), powmod(a2, e, m)) << where;
      EXPECT_EQ(to_mpz(a1), to_mpz(a2)) << where;
      EXPECT_EQ(to_mpz(a1), test::powmod_expected(av, ev, mv)) << where;
      // The modulus must survive sqpowmod unchanged.
      EXPECT_EQ(to_mpz(m), mv) << where;
    }

    longnumber g1, x1, y1, g2, x2, y2;
    set(a1, av), set(b1, bv);
    // bezout runs on a1 and b1 as sqbezout left them.
    EXPECT_EQ(sqbezout(a1, b1, g1, x1, y1), bezout(a1, b1, g2, x2, y2)) << where;
    EXPECT_EQ(to_mpz(g1), to_mpz(g2)) << where;
    EXPECT_EQ(to_mpz(x1), to_mpz(x2)) << where;
    EXPECT_EQ(to_mpz(y1), to_mpz(y2)) << where;
    EXPECT_TRUE(sink.texts().empty()) << where;
  }
}

TEST(NumtheorySqueeze, ShortCases) {
  RecordingSink sink;
  longnumber a, b, m, e, g, x, y;
  m.setint(7);
  a.setint(2), b.setint(5);
  EXPECT_TRUE(sqsubmod(a, b, m));
  EXPECT_EQ(a.lowword(), 4u);
  a.setint(5), b.setint(12);
  EXPECT_TRUE(sqsubmod(a, b, m));
  EXPECT_EQ(a.len, 0u) << "5 - 12 = 0 mod 7";
  a.setint(3), e.setint(0);
  // A zero exponent returns false but still sets a to 1.
  EXPECT_FALSE(sqpowmod(a, e, m));
  EXPECT_EQ(a.lowword(), 1u);
  a.setint(2), e.setint(6);
  EXPECT_TRUE(sqpowmod(a, e, m));
  // 6 = m - 1, so e + 1 >= m and e reduces to 6 mod 6 = 0.
  EXPECT_EQ(a.lowword(), 1u) << "the exponent reduced to zero";
  a.setint(14), e.setint(3);
  // 14 is divisible by 7, so a becomes 0 and the call returns false.
  EXPECT_FALSE(sqpowmod(a, e, m));
  EXPECT_EQ(a.len, 0u);
  a.setint(240), b.setint(46);
  EXPECT_EQ(sqbezout(a, b, g, x, y), 1);
  EXPECT_EQ(g.lowword(), 2u);
  // 240 * (-9) + 46 * 47 = 2, and the negative coefficient -9 is stored as 240 * 46 - 9.
  EXPECT_EQ(x.lowword(), 240u * 46 - 9);
  EXPECT_EQ(y.lowword(), 47u);
  a.setint(0);
  EXPECT_EQ(sqbezout(a, b, g, x, y), 0);
  // With a = 0 the call returns 0 and g is b itself.
  EXPECT_EQ(g.lowword(), 46u);
  EXPECT_TRUE(sink.texts().empty());
}

TEST(NumtheorySqueeze, PowerModuloZeroStopsAfterTheRefusal) {
  RecordingSink sink;
  longnumber a, e, m;
  a.setint(3);
  e.setint(1000000);
  m.setint(0);
  EXPECT_FALSE(sqpowmod(a, e, m));
  EXPECT_EQ(a.lowword(), 3u) << "left as the refused division left it";
  EXPECT_EQ(m.len, 0u);
  // Despite the large exponent only one message is posted, the refusal of the division.
  EXPECT_EQ(sink.texts(), Texts{"div by 0 rejected"});
}

}  // namespace
}  // namespace mites
