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

struct Coefficients {
  Mpz g, x, y;
};

// The extended Euclid with its coefficients kept modulo a b, step by step in
// GMP: the exact x and y that bezout must give.
Coefficients euclid_modulo_product(const Mpz& a, const Mpz& b) {
  Mpz modulus, r0 = a, r1 = b, s0(1ul), s1, t0, t1(1ul), x, y(1ul), k, rest, product;
  mpz_mul(modulus.get(), a.get(), b.get());
  mpz_fdiv_qr(k.get(), rest.get(), r0.get(), r1.get());
  while (mpz_sgn(rest.get()) != 0) {
    mpz_mul(product.get(), k.get(), s1.get());
    mpz_sub(x.get(), s0.get(), product.get());
    mpz_mod(x.get(), x.get(), modulus.get());
    mpz_mul(product.get(), k.get(), t1.get());
    mpz_sub(y.get(), t0.get(), product.get());
    mpz_mod(y.get(), y.get(), modulus.get());
    s0 = s1;
    s1 = x;
    t0 = t1;
    t1 = y;
    r0 = r1;
    r1 = rest;
    mpz_fdiv_qr(k.get(), rest.get(), r0.get(), r1.get());
  }
  return {r1, x, y};
}

// The coefficient of a for the last remainder of Euclid on (m, a), modulo m.
Mpz euclid_coefficient_of_a(const Mpz& a, const Mpz& m) {
  Mpz r0 = m, r1 = a, t0, t1(1ul), k, rest, product, t;
  mpz_fdiv_qr(k.get(), rest.get(), r0.get(), r1.get());
  while (mpz_sgn(rest.get()) != 0) {
    mpz_mul(product.get(), k.get(), t1.get());
    mpz_sub(t.get(), t0.get(), product.get());
    t0 = t1;
    t1 = t;
    r0 = r1;
    r1 = rest;
    mpz_fdiv_qr(k.get(), rest.get(), r0.get(), r1.get());
  }
  return test::mod(t1, m);
}

TEST(NumtheoryEuclid, ZeroOperands) {
  RecordingSink sink;
  longnumber a, b, g, x, y;
  a.setint(0);
  b.setint(12);
  EXPECT_EQ(gcdnum(a, b, g), 0);
  EXPECT_EQ(to_mpz(g), Mpz(12ul));
  EXPECT_EQ(gcdnum(b, a, g), 0);
  EXPECT_EQ(to_mpz(g), Mpz(12ul));
  EXPECT_EQ(bezout(a, b, g, x, y), 0);
  EXPECT_EQ(to_mpz(g), Mpz(12ul));
  EXPECT_EQ(to_mpz(x), Mpz(0ul));
  EXPECT_EQ(to_mpz(y), Mpz(1ul));
  EXPECT_EQ(bezout(b, a, g, x, y), 0);
  EXPECT_EQ(to_mpz(x), Mpz(1ul));
  EXPECT_EQ(to_mpz(y), Mpz(0ul));
  EXPECT_EQ(invmod(a, x, b), 0);
  EXPECT_EQ(to_mpz(x), Mpz(0ul));
  EXPECT_EQ(invmod(b, x, a), 0);
  EXPECT_EQ(to_mpz(x), Mpz(1ul));
  EXPECT_TRUE(sink.texts().empty());
}

TEST(NumtheoryEuclid, BezoutOfTwoHundredFortyAndFortySix) {
  longnumber a, b, g, x, y;
  a.setint(240);
  b.setint(46);
  EXPECT_EQ(bezout(a, b, g, x, y), 1);
  EXPECT_EQ(to_mpz(g), Mpz(2ul));
  const Mpz xv = to_mpz(x), yv = to_mpz(y);
  EXPECT_LT(mpz_cmp_ui(xv.get(), 240 * 46), 0);
  EXPECT_LT(mpz_cmp_ui(yv.get(), 240 * 46), 0);
  Mpz combination;
  mpz_mul_ui(combination.get(), xv.get(), 240);
  mpz_addmul_ui(combination.get(), yv.get(), 46);
  EXPECT_EQ(mpz_fdiv_ui(combination.get(), 240 * 46), 2u);
  EXPECT_EQ(xv, Mpz(240ul * 46 - 9));  // -9 * 240 + 47 * 46 = 2
  EXPECT_EQ(yv, Mpz(47ul));
}

TEST(NumtheoryEuclid, DivisorOfTheFirstKeepsTheStartCoefficients) {
  longnumber a, b, g, x, y;
  a.setint(1);
  b.setint(1);
  EXPECT_EQ(bezout(a, b, g, x, y), 1);
  EXPECT_EQ(to_mpz(g), Mpz(1ul));
  EXPECT_EQ(to_mpz(x), Mpz(0ul));
  EXPECT_EQ(to_mpz(y), Mpz(1ul)) << "not reduced modulo a b = 1";
  a.setint(36);
  b.setint(12);
  EXPECT_EQ(bezout(a, b, g, x, y), 1);
  EXPECT_EQ(to_mpz(g), Mpz(12ul));
  EXPECT_EQ(to_mpz(x), Mpz(0ul));
  EXPECT_EQ(to_mpz(y), Mpz(1ul));
}

TEST(NumtheoryEuclid, AgreesWithGmp) {
  std::mt19937_64 rng(77);
  for (int round = 0; round < 120; ++round) {
    const unsigned max_bits = round < 40 ? 64 : 2048;
    Mpz av = test::random_operand(rng, max_bits), bv = test::random_operand(rng, max_bits);
    if (round % 5 == 0) {
      // A large common factor.
      const Mpz factor = test::random_operand(rng, 300);
      mpz_mul(av.get(), av.get(), factor.get());
      mpz_mul(bv.get(), bv.get(), factor.get());
    }
    const std::string where = "round " + std::to_string(round);
    RecordingSink sink;
    longnumber a, b, g, x, y;
    set(a, av);
    set(b, bv);
    Mpz gcd;
    mpz_gcd(gcd.get(), av.get(), bv.get());
    EXPECT_EQ(gcdnum(a, b, g), 1) << where;
    EXPECT_EQ(to_mpz(g), gcd) << where;

    EXPECT_EQ(bezout(a, b, g, x, y), 1) << where;
    const Coefficients expected = euclid_modulo_product(av, bv);
    EXPECT_EQ(to_mpz(g), gcd) << where;
    EXPECT_EQ(to_mpz(x), expected.x) << where;
    EXPECT_EQ(to_mpz(y), expected.y) << where;
    Mpz combination, modulus;
    mpz_mul(combination.get(), av.get(), to_mpz(x).get());
    mpz_addmul(combination.get(), bv.get(), to_mpz(y).get());
    mpz_mul(modulus.get(), av.get(), bv.get());
    if (mpz_cmp_ui(modulus.get(), 1) > 0) {
      EXPECT_EQ(test::mod(combination, modulus), test::mod(gcd, modulus)) << where;
    }
    EXPECT_EQ(to_mpz(a), av) << where;
    EXPECT_EQ(to_mpz(b), bv) << where;

    // invmod and get_mod_inv with b as the modulus.
    EXPECT_EQ(invmod(a, x, b), 1) << where;
    const Mpz inverse_like = to_mpz(x);
    EXPECT_EQ(inverse_like, euclid_coefficient_of_a(av, bv)) << where;
    Mpz check;
    mpz_mul(check.get(), av.get(), inverse_like.get());
    EXPECT_EQ(test::mod(check, bv), test::mod(gcd, bv)) << where;
    if (mpz_cmp_ui(gcd.get(), 1) == 0 && mpz_cmp_ui(bv.get(), 1) > 0) {
      Mpz inverse;
      mpz_invert(inverse.get(), av.get(), bv.get());
      EXPECT_EQ(inverse_like, inverse) << where;
      EXPECT_TRUE(get_mod_inv(a, x, b)) << where;
      mpz_mul(check.get(), av.get(), to_mpz(x).get());
      EXPECT_EQ(test::mod(check, bv), Mpz(1ul)) << where;
    }
    EXPECT_TRUE(sink.texts().empty()) << where;
  }
}

// The quotients Euclid's passes find from the top bits, and the ones they
// leave to the long division: a run of quotients one (Fibonacci neighbours),
// quotients on both sides of 2^32, a divisor whose top limb is all ones, the
// smaller operand first, and quotients of several limbs.
TEST(NumtheoryEuclid, QuotientsOfEverySize) {
  std::mt19937_64 rng(32);
  const auto random_bits = [&rng](unsigned bits) {
    Mpz value;
    for (unsigned i = 0; i < bits; i += 32) {
      mpz_mul_2exp(value.get(), value.get(), 32);
      mpz_add_ui(value.get(), value.get(), rng() & 0xffffffffu);
    }
    mpz_setbit(value.get(), bits - 1);
    return value;
  };
  // (b k + r, b) with r below b.
  const auto pair_with_quotient = [&](const Mpz& b, const Mpz& k) {
    Mpz a, r;
    mpz_mul(a.get(), b.get(), k.get());
    r = random_bits(static_cast<unsigned>(mpz_sizeinbase(b.get(), 2)) - 1);
    mpz_add(a.get(), a.get(), r.get());
    return std::pair<Mpz, Mpz>{a, b};
  };
  std::vector<std::pair<Mpz, Mpz>> pairs;
  Mpz f1, f0;
  mpz_fib2_ui(f1.get(), f0.get(), 1500);
  pairs.emplace_back(f1, f0);
  Mpz ones_top;
  mpz_ui_pow_ui(ones_top.get(), 2, 192);
  mpz_sub(ones_top.get(), ones_top.get(), random_bits(100).get());
  for (unsigned quotient_bits : {31u, 32u, 33u, 34u, 64u, 65u, 200u}) {
    Mpz k = random_bits(quotient_bits);
    pairs.push_back(pair_with_quotient(random_bits(300), k));
    pairs.push_back(pair_with_quotient(ones_top, k));
    mpz_ui_pow_ui(k.get(), 2, quotient_bits);
    pairs.push_back(pair_with_quotient(random_bits(129), k));
    mpz_sub_ui(k.get(), k.get(), 1);
    pairs.push_back(pair_with_quotient(random_bits(129), k));
  }
  pairs.emplace_back(random_bits(500), random_bits(900));
  pairs.emplace_back(random_bits(128), random_bits(129));
  for (const auto& [av, bv] : pairs) {
    const std::string where = av.str(16) + ", " + bv.str(16);
    RecordingSink sink;
    longnumber a, b, g, x, y;
    set(a, av);
    set(b, bv);
    EXPECT_EQ(bezout(a, b, g, x, y), 1) << where;
    const Coefficients expected = euclid_modulo_product(av, bv);
    EXPECT_EQ(to_mpz(g), expected.g) << where;
    EXPECT_EQ(to_mpz(x), expected.x) << where;
    EXPECT_EQ(to_mpz(y), expected.y) << where;
    EXPECT_EQ(invmod(a, x, b), 1) << where;
    EXPECT_EQ(to_mpz(x), euclid_coefficient_of_a(av, bv)) << where;
    EXPECT_TRUE(sink.texts().empty()) << where;
  }
}

// bezout and invmod against GMP's mpz_gcdext, whose s and t are the plain
// Euclid's coefficients: g exactly, x and y reduced into [0, a b) once a b
// exceeds 1, invmod's value (Euclid on (m, a)) reduced modulo m.
void expect_as_gcdext(const Mpz& av, const Mpz& bv, const std::string& where) {
  Mpz gcd, s, t, product;
  mpz_gcdext(gcd.get(), s.get(), t.get(), av.get(), bv.get());
  mpz_mul(product.get(), av.get(), bv.get());
  if (mpz_cmp_ui(product.get(), 1) > 0) {
    s = test::mod(s, product);
    t = test::mod(t, product);
  }
  RecordingSink sink;
  longnumber a, b, g, x, y;
  set(a, av);
  set(b, bv);
  const int expected_result = av.is_zero() || bv.is_zero() ? 0 : 1;
  EXPECT_EQ(bezout(a, b, g, x, y), expected_result) << where;
  EXPECT_EQ(to_mpz(g), gcd) << where;
  EXPECT_EQ(to_mpz(x), s) << where;
  EXPECT_EQ(to_mpz(y), t) << where;

  Mpz inverse_like;
  mpz_gcdext(gcd.get(), s.get(), inverse_like.get(), bv.get(), av.get());
  if (!bv.is_zero()) inverse_like = test::mod(inverse_like, bv);
  EXPECT_EQ(invmod(a, x, b), expected_result) << where;
  EXPECT_EQ(to_mpz(x), inverse_like) << where;
  EXPECT_TRUE(sink.texts().empty()) << where;
}

// Operands that keep Euclid's steps in long runs from the leading bits and
// those that leave single steps: 1 to 40 limbs, Fibonacci neighbours (runs
// of quotients one), the same with the low bits all ones under one and all
// zeros under the other (the low parts the runs must allow for at their
// extremes), leading bits one short of a run's bound, quotients of more than
// a limb, equal operands, one dividing the other, zeros.
TEST(NumtheoryEuclid, AgreesWithGcdext) {
  std::mt19937_64 rng(2048);
  const auto bits_value = [&rng](unsigned bits) { return test::make_operand(rng, bits, test::Shape::random); };
  const auto fibonacci = [](unsigned long n) {
    Mpz value;
    mpz_fib_ui(value.get(), n);
    return value;
  };
  // v 2^shift + (2^shift - 1 if ones).
  const auto widen = [](const Mpz& v, unsigned shift, bool ones) {
    Mpz out;
    mpz_mul_2exp(out.get(), v.get(), shift);
    if (ones) {
      Mpz low = test::power_of_two(shift);
      mpz_sub_ui(low.get(), low.get(), 1);
      mpz_add(out.get(), out.get(), low.get());
    }
    return out;
  };
  std::vector<std::pair<Mpz, Mpz>> pairs;
  for (unsigned limbs = 1; limbs <= 40; ++limbs) {
    const unsigned bits = 64 * limbs - static_cast<unsigned>(rng() % 64);
    pairs.emplace_back(bits_value(bits), bits_value(bits));
    pairs.emplace_back(bits_value(bits), bits_value(bits > 64 ? bits - 64 : 1 + bits / 2));
    const Mpz factor = bits_value(1 + bits / 3);
    Mpz a = bits_value(bits), b = bits_value(bits);
    mpz_mul(a.get(), a.get(), factor.get());
    mpz_mul(b.get(), b.get(), factor.get());
    pairs.emplace_back(a, b);
    // F(92 limbs) has about 64 limbs bits.
    const unsigned long n = 92ul * limbs - rng() % 20;
    pairs.emplace_back(fibonacci(n + 1), fibonacci(n));
    pairs.emplace_back(fibonacci(n), fibonacci(n + 1));
  }
  for (unsigned shift : {1u, 63u, 64u, 65u, 700u}) {
    for (unsigned long n : {40ul, 93ul, 95ul, 200ul}) {
      pairs.emplace_back(widen(fibonacci(n + 1), shift, true), widen(fibonacci(n), shift, false));
      pairs.emplace_back(widen(fibonacci(n + 1), shift, false), widen(fibonacci(n), shift, true));
    }
    const Mpz top0 = bits_value(64), top1 = bits_value(64);
    pairs.emplace_back(widen(top0, shift, true), widen(top1, shift, false));
    pairs.emplace_back(widen(top0, shift, false), widen(top1, shift, true));
  }
  // Leading 64 bits whose Euclid takes the given quotients, making x_1, x_2,
  // ..., and then a step to x_j with x_j-1 - x_j one below N, the sum of the
  // cofactors of the low bits that shrink r_j-1 - r_j (those of r0 for an
  // even j, of r1 for an odd one), P the other sum. Low bits that make
  // (N - 1) 2^s + P low_P = N low_N make r_j equal to r_j-1: the true
  // remainder is zero there, and a run that took that step would give other
  // coefficients.
  const auto one_short = [](const std::vector<unsigned long>& quotients, unsigned shift) {
    std::vector<unsigned long> u{1, 0}, v{0, 1};
    for (std::size_t i = 0; i < quotients.size(); ++i) {
      u.push_back(u[i] + quotients[i] * u[i + 1]);
      v.push_back(v[i] + quotients[i] * v[i + 1]);
    }
    const std::size_t j = quotients.size() + 1;
    const bool even = j % 2 == 0;
    const unsigned long n_sum = even ? u[j - 1] + u[j] : v[j - 1] + v[j];
    const unsigned long p_sum = even ? v[j - 1] + v[j] : u[j - 1] + u[j];
    // x_i = scale[i] c + offset[i] for x_j = c, back to x_0 of 64 bits.
    std::vector<unsigned long> scale(j + 1), offset(j + 1);
    scale[j] = 1;
    scale[j - 1] = 1;
    offset[j - 1] = n_sum - 1;
    for (std::size_t i = j - 1; i >= 1; --i) {
      scale[i - 1] = quotients[i - 1] * scale[i] + scale[i + 1];
      offset[i - 1] = quotients[i - 1] * offset[i] + offset[i + 1];
    }
    const unsigned long c = (1ul << 63) / scale[0] + 1;
    Mpz gap_shifted = test::power_of_two(shift), inverse, low_p, low_n;
    mpz_mul_ui(gap_shifted.get(), gap_shifted.get(), n_sum - 1);
    mpz_invert(inverse.get(), Mpz(p_sum).get(), Mpz(n_sum).get());
    mpz_neg(low_p.get(), gap_shifted.get());
    mpz_mul(low_p.get(), low_p.get(), inverse.get());
    mpz_fdiv_r_ui(low_p.get(), low_p.get(), n_sum);
    mpz_addmul_ui(gap_shifted.get(), low_p.get(), p_sum);
    mpz_divexact_ui(low_n.get(), gap_shifted.get(), n_sum);
    Mpz r0(scale[0] * c + offset[0]), r1(scale[1] * c + offset[1]);
    mpz_mul_2exp(r0.get(), r0.get(), shift);
    mpz_mul_2exp(r1.get(), r1.get(), shift);
    mpz_add(r0.get(), r0.get(), (even ? low_n : low_p).get());
    mpz_add(r1.get(), r1.get(), (even ? low_p : low_n).get());
    return std::pair<Mpz, Mpz>{r0, r1};
  };
  for (unsigned shift : {64u, 700u}) {
    for (const auto& quotients : std::vector<std::vector<unsigned long>>{
             {1, 1}, {1, 3}, {4, 2}, {1, 1, 1}, {2, 1, 3}, {3, 1, 1, 2}, {1, 1, 1, 1, 1, 1, 1}}) {
      pairs.push_back(one_short(quotients, shift));
    }
  }
  for (unsigned quotient_bits : {64u, 65u, 130u}) {
    const Mpz b = bits_value(600), k = bits_value(quotient_bits);
    Mpz a;
    mpz_mul(a.get(), b.get(), k.get());
    mpz_add(a.get(), a.get(), bits_value(599).get());
    pairs.emplace_back(a, b);
  }
  const Mpz big = bits_value(1000), small = bits_value(300);
  Mpz multiple;
  mpz_mul(multiple.get(), big.get(), small.get());
  pairs.emplace_back(big, big);
  pairs.emplace_back(multiple, small);
  pairs.emplace_back(small, multiple);
  pairs.emplace_back(Mpz(), big);
  pairs.emplace_back(big, Mpz());
  for (const auto& [av, bv] : pairs) expect_as_gcdext(av, bv, av.str(16) + ", " + bv.str(16));
}

TEST(NumtheoryEuclid, ModularInverseOutcomes) {
  struct Case {
    unsigned a, m;
    bool result;
    Texts messages;
  } cases[] = {
      {3, 7, true, {}},
      {10, 7, true, {}},
      {6, 9, false, {"this and modul not relative prime in get_mod_inv,\n invalid result!"}},
      {0, 5, false, {"this and modul not relative prime in get_mod_inv,\n invalid result!"}},
      {0, 1, false, {"Error in Bezout"}},  // the gcd is 1, but an operand is zero
  };
  for (const Case& c : cases) {
    RecordingSink sink;
    longnumber a, out, m;
    a.setint(c.a);
    m.setint(c.m);
    EXPECT_EQ(get_mod_inv(a, out, m), c.result) << c.a << " mod " << c.m;
    EXPECT_EQ(sink.texts(), c.messages) << c.a << " mod " << c.m;
    if (c.result) {
      EXPECT_EQ(c.a * out.lowword() % c.m, 1u) << c.a << " mod " << c.m;
      EXPECT_LT(out.lowword(), c.a * c.m);
    }
  }
}

}  // namespace
}  // namespace mites
