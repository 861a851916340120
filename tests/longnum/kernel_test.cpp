// The limb layer on its own, against GMP: the division on the limb patterns
// that make a two-limb quotient estimate wrong, the decimal text on both sides
// of its split, the modular power for odd and even moduli, and the asserted
// preconditions.
#include <gtest/gtest.h>

#include <random>

#include "longnum/kernel.h"
#include "longnum/support.h"

namespace mites {
namespace {

using kernel::natural;
using test::Mpz;

natural natural_of(const Mpz& value) {
  const test::Bytes bytes = test::bytes_of(value);
  return kernel::from_bytes(bytes.data(), bytes.size());
}

Mpz mpz_of(const natural& value) {
  test::Bytes bytes(8 * value.size());
  kernel::to_bytes(value, bytes.data(), bytes.size());
  return test::mpz_of_bytes(bytes);
}

// A value of n limbs drawn from the patterns around which estimates and
// carries go wrong: 0, 1, 2^63 - 1, 2^63, 2^64 - 1 and random limbs.
Mpz limb_pattern(std::mt19937_64& rng, std::size_t n) {
  static const kernel::limb patterns[] = {0, 1, 0x7fffffffffffffffu, 0x8000000000000000u, 0xffffffffffffffffu};
  natural value(n);
  for (auto& l : value) {
    const auto pick = rng() % 6;
    l = pick < 5 ? patterns[pick] : rng();
  }
  if (value.back() == 0) value.back() = 1;
  return mpz_of(value);
}

// out := a random value of the given bits, reduced modulo m unless m is zero.
void random_below(Mpz& out, std::mt19937_64& rng, std::size_t bits, const Mpz& m) {
  natural value((bits + 63) / 64);
  for (auto& l : value) l = rng();
  if (bits % 64 != 0) value.back() &= (kernel::limb{1} << (bits % 64)) - 1;
  kernel::normalize(value);
  out = mpz_of(value);
  if (!m.is_zero()) mpz_mod(out.get(), out.get(), m.get());
}

TEST(LongnumberKernel, DivisionAgreesWithGmpOnLimbPatterns) {
  std::mt19937_64 rng(2026);
  for (int round = 0; round < 4000; ++round) {
    const std::size_t divisor_limbs = 1 + rng() % 5, extra = rng() % 5;
    const Mpz y = limb_pattern(rng, divisor_limbs), x = limb_pattern(rng, divisor_limbs + extra);
    natural quotient, remainder;
    kernel::divide(natural_of(x), natural_of(y), &quotient, remainder);
    Mpz q, r;
    mpz_tdiv_qr(q.get(), r.get(), x.get(), y.get());
    ASSERT_EQ(mpz_of(quotient), q) << x.str(16) << " / " << y.str(16);
    ASSERT_EQ(mpz_of(remainder), r) << x.str(16) << " / " << y.str(16);
    ASSERT_TRUE(kernel::is_normalized(quotient) && kernel::is_normalized(remainder));
  }
}

TEST(LongnumberKernel, DecimalTextOnBothSidesOfTheSplit) {
  std::mt19937_64 rng(10);
  for (unsigned digits : {1u, 19u, 20u, 300u, 307u, 308u, 309u, 616u, 1000u, 5000u}) {
    Mpz power;
    mpz_ui_pow_ui(power.get(), 10, digits);
    Mpz below = power;
    mpz_sub_ui(below.get(), below.get(), 1);
    test::Bytes bytes(digits / 2 + 1);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(rng());
    const Mpz random = test::mpz_of_bytes(bytes);
    // 10^k and 10^k - 1 make the low half of a split all zeros or all nines.
    for (const Mpz& value : {power, below, random}) {
      ASSERT_EQ(kernel::decimal_text(natural_of(value)), value.str()) << digits << " digits";
    }
  }
  EXPECT_EQ(kernel::decimal_text({}), "0");
}

TEST(LongnumberKernel, ModularPowerForOddAndEvenModuli) {
  std::mt19937_64 rng(5);
  for (int round = 0; round < 200; ++round) {
    Mpz m = limb_pattern(rng, 1 + rng() % 6);
    if (round % 2 == 0) mpz_setbit(m.get(), 0);  // odd: the Montgomery road
    if (round % 2 == 1) mpz_clrbit(m.get(), 0);  // even: products with a division
    if (mpz_cmp_ui(m.get(), 2) < 0) continue;
    Mpz base = limb_pattern(rng, 1 + rng() % 6);
    mpz_mod(base.get(), base.get(), m.get());
    const Mpz exponent = round % 10 == 0 ? Mpz(0ul) : limb_pattern(rng, 1 + rng() % 3);
    Mpz expected;
    mpz_powm(expected.get(), base.get(), exponent.get(), m.get());
    ASSERT_EQ(mpz_of(kernel::modular_power(natural_of(base), natural_of(exponent), natural_of(m))), expected)
        << base.str(16) << " ^ " << exponent.str(16) << " mod " << m.str(16);
  }
}

// The Montgomery products have written-out forms for moduli of 4, 8, 16 and
// 32 limbs and loops for the rest: each size and its neighbours, with moduli
// of every limb all ones, of a lone top bit above random limbs, and random
// with the top bit set; bases and exponents at their edges (exponent 2 is a
// lone square, 3 a square and a product).
TEST(LongnumberKernel, ModularPowerAtEverySizeOfTheProducts) {
  std::mt19937_64 rng(2048);
  enum class Modulus { all_ones, top_bit_alone, top_bit_set };
  for (std::size_t limbs : {1u, 2u, 3u, 4u, 5u, 7u, 8u, 9u, 15u, 16u, 17u, 31u, 32u, 33u}) {
    for (Modulus kind : {Modulus::all_ones, Modulus::top_bit_alone, Modulus::top_bit_set}) {
      // A lone top limb of 1 in one limb is m = 1, which is no modulus.
      if (kind == Modulus::top_bit_alone && limbs == 1) continue;
      natural mv(limbs);
      for (auto& l : mv) l = kind == Modulus::all_ones ? ~kernel::limb{0} : rng();
      if (kind == Modulus::top_bit_alone) mv.back() = 1;
      if (kind == Modulus::top_bit_set) mv.back() |= kernel::limb{1} << 63;
      mv[0] |= 1;
      const Mpz m = mpz_of(mv);
      Mpz m_minus_one, random_base, ones_below_top, exponent_ones, exponent_random;
      mpz_sub_ui(m_minus_one.get(), m.get(), 1);
      random_below(random_base, rng, 64 * limbs, m);
      mpz_ui_pow_ui(ones_below_top.get(), 2, 64 * limbs - 1);
      mpz_sub_ui(ones_below_top.get(), ones_below_top.get(), 1);
      mpz_mod(ones_below_top.get(), ones_below_top.get(), m.get());
      mpz_ui_pow_ui(exponent_ones.get(), 2, 130);
      mpz_sub_ui(exponent_ones.get(), exponent_ones.get(), 1);
      random_below(exponent_random, rng, 64 * limbs + 7, Mpz());
      for (const Mpz& base : {Mpz(0ul), Mpz(1ul), m_minus_one, ones_below_top, random_base}) {
        for (const Mpz& exponent : {Mpz(0ul), Mpz(1ul), Mpz(2ul), Mpz(3ul), exponent_ones, exponent_random}) {
          Mpz expected;
          mpz_powm(expected.get(), base.get(), exponent.get(), m.get());
          ASSERT_EQ(mpz_of(kernel::modular_power(natural_of(base), natural_of(exponent), natural_of(m))), expected)
              << limbs << " limbs: " << base.str(16) << " ^ " << exponent.str(16) << " mod " << m.str(16);
        }
      }
    }
  }
}

#ifndef NDEBUG
// A broken precondition stops the program where it happens instead of
// handing a wrong value on.
TEST(LongnumberKernelDeathTest, PreconditionsAreAsserted) {
  const natural two{2}, three{3}, zero{}, unnormalized{5, 0};
  natural quotient, remainder;
  EXPECT_DEATH(kernel::divide(three, zero, &quotient, remainder), "");
  EXPECT_DEATH(kernel::subtract(two, three), "");
  EXPECT_DEATH(kernel::modular_power(three, two, three), "");  // base not below m
  EXPECT_DEATH(kernel::compare(unnormalized, two), "");
  std::uint8_t byte = 0;
  EXPECT_DEATH(kernel::to_bytes(natural{0x1ff}, &byte, 1), "");  // does not fit
}
#endif

}  // namespace
}  // namespace mites
