#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <string>
#include <thread>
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

Mpz mersenne(unsigned exponent) {
  Mpz value = test::power_of_two(exponent);
  mpz_sub_ui(value.get(), value.get(), 1);
  return value;
}

Mpz times(const Mpz& a, const Mpz& b) {
  Mpz r;
  mpz_mul(r.get(), a.get(), b.get());
  return r;
}

// The Miller-Rabin rounds draw their bases through makerand; its one-time
// warning is not what these tests look at.
class NumtheoryPrime : public ::testing::Test {
 protected:
  void SetUp() override { set_weak_random_warning(false); }
  RecordingSink sink_;
};

// The factors beside the composites are hand computation; the primes are
// known ones (2^31 - 1 is a Mersenne prime, 16777213 the largest below 2^24).
TEST_F(NumtheoryPrime, TrialDivision) {
  struct Case {
    const char* x;
    int bound;
    bool result;
  } cases[] = {
      {"0", 200, false},
      {"1", 200, false},
      {"2", 200, true},
      {"4", 200, false},
      {"997", 200, true},
      {"999", 200, false},         // 27 * 37
      {"1001", 200, false},        // 7 * 11 * 13
      {"1009", 200, true},
      {"1369", 200, false},        // 37^2: the divisors reach the root
      {"1763", 200, false},        // 41 * 43
      {"39601", 200, false},       // 199^2
      {"16777213", 200, true},     // the largest prime below 2^24
      {"16777215", 200, false},    // 2^24 - 1
      {"2147483647", 200, true},   // 2^31 - 1
      {"199000001393", 200, false},  // 199 * 1000000007
      {"211000001477", 200, true},   // 211 * 1000000007: no prime below 200 divides it
      {"3000000021", 3, true},       // 3 * 1000000007, but only 2 is tried
      {"3000000021", 4, false},
  };
  for (const Case& c : cases) {
    longnumber x;
    set(x, Mpz(c.x));
    EXPECT_EQ(trialdiv(x, c.bound), c.result) << c.x << " below " << c.bound;
    EXPECT_EQ(to_mpz(x), Mpz(c.x));
  }
  EXPECT_TRUE(sink_.texts().empty());
}

TEST_F(NumtheoryPrime, MillerRabinShortCases) {
  struct Case {
    unsigned long x;
    bool result;
  } cases[] = {{0, false}, {1, false}, {2, true}, {3, true}, {4, false}, {256, false}, {65537, true}};
  for (const Case& c : cases) {
    longnumber x;
    x.setint(static_cast<std::uint32_t>(c.x));
    EXPECT_EQ(isp(x), c.result) << c.x;
    EXPECT_EQ(to_mpz(x), Mpz(c.x)) << "x keeps its value";
  }
  EXPECT_TRUE(sink_.texts().empty());
}

TEST_F(NumtheoryPrime, PrimesAlwaysPass) {
  std::mt19937_64 rng(3);
  std::vector<Mpz> primes{mersenne(127), mersenne(521), Mpz("1000000007"), Mpz(97ul)};
  for (unsigned bits : {33u, 64u, 256u, 1024u}) primes.push_back(test::random_prime(rng, bits));
  for (const Mpz& prime : primes) {
    longnumber x;
    set(x, prime);
    EXPECT_TRUE(isprime(x, 10)) << prime.str();
    EXPECT_EQ(to_mpz(x), prime);
  }
}

// Carmichael numbers and strong pseudoprimes to the small bases: the
// published lists of the smallest ones, with their factors beside them.
TEST_F(NumtheoryPrime, HardCompositesFail) {
  const char* composites[] = {
      "561", "41041", "825265",                  // Carmichael numbers with small factors
      "118901521",                               // 271 * 541 * 811, Carmichael
      "1296000004358844004886708077826165821249",  // (6k+1)(12k+1)(18k+1), k = 1000000001121
      "2047", "1373653", "25326001", "3215031751",  // strong pseudoprimes to bases 2; 2, 3; 2, 3, 5; 2 .. 7
      "3825123056546413051",                       // to bases 2 .. 23
      "318665857834031151167461", "3317044064679887385961981",  // to bases 2 .. 37
  };
  for (const char* text : composites) {
    longnumber x;
    set(x, Mpz(text));
    EXPECT_FALSE(isprime(x, 40)) << text;
  }
  longnumber x;
  set(x, times(mersenne(127), mersenne(61)));
  EXPECT_FALSE(isprime(x, 10));
}

TEST_F(NumtheoryPrime, AgreesWithGmpOnRandomOddNumbers) {
  std::mt19937_64 rng(8);
  int primes_seen = 0;
  for (int round = 0; round < 300; ++round) {
    const unsigned bits =
        round < 200 ? 2 + static_cast<unsigned>(rng() % 40) : 64 + static_cast<unsigned>(rng() % 960);
    Mpz value = test::random_below(rng, test::power_of_two(bits));
    mpz_setbit(value.get(), 0);
    longnumber x;
    set(x, value);
    const bool expected = mpz_probab_prime_p(value.get(), 30) != 0;
    primes_seen += expected ? 1 : 0;
    EXPECT_EQ(isprime(x, 20), expected) << value.str();
  }
  EXPECT_GT(primes_seen, 20) << "the sample holds primes as well as composites";
}

// The remainder by a word agrees with GMP for every length modulo four and
// for divisors up to the largest a word holds.
TEST_F(NumtheoryPrime, SmallRemainderAgreesWithGmp) {
  std::mt19937_64 rng(5);
  const std::uint32_t divisors[] = {1, 2, 3, 255, 256, 65537, 2147483647u, 4294967291u, 4294967295u};
  for (int round = 0; round < 60; ++round) {
    const Mpz value = test::random_operand(rng, 8 + static_cast<unsigned>(round) * 37);
    longnumber x;
    set(x, value);
    x.countlen(true);
    for (std::uint32_t divisor : divisors) {
      EXPECT_EQ(smallrem(x, divisor), mpz_fdiv_ui(value.get(), divisor)) << value.str() << " mod " << divisor;
    }
  }
}

// The test with the operating system's bases gives isprime's verdicts, also
// with several threads testing at once, and stops before its next round
// when asked.
TEST_F(NumtheoryPrime, TheTestWithTheSystemsBasesAgreesAndStops) {
  set_weak_random_warning(true);  // rand() is never drawn, so it stays pending
  std::mt19937_64 rng(13);
  struct Case {
    Mpz value;
    PrimeVerdict verdict;
  };
  std::vector<Case> cases = {
      {Mpz(2ul), PrimeVerdict::probable_prime},
      {Mpz(1ul), PrimeVerdict::composite},
      {Mpz("1000000007"), PrimeVerdict::probable_prime},
      {mersenne(521), PrimeVerdict::probable_prime},
      {Mpz("3825123056546413051"), PrimeVerdict::composite},        // strong pseudoprime to bases 2 .. 23
      {Mpz("3317044064679887385961981"), PrimeVerdict::composite},  // to bases 2 .. 37
      {Mpz("211000001477"), PrimeVerdict::composite},               // 211 * 1000000007: past the trial division
      {times(mersenne(127), mersenne(61)), PrimeVerdict::composite},
  };
  for (unsigned bits : {64u, 512u}) cases.push_back({test::random_prime(rng, bits), PrimeVerdict::probable_prime});
  std::vector<std::thread> testers;
  std::atomic<int> disagreements{0};
  for (int t = 0; t < 3; ++t) {
    testers.emplace_back([&cases, &disagreements] {
      for (const Case& c : cases) {
        longnumber x;
        set(x, c.value);
        if (isprime_os(x, 20) != c.verdict || to_mpz(x) != c.value) ++disagreements;
      }
    });
  }
  for (std::thread& tester : testers) tester.join();
  EXPECT_EQ(disagreements.load(), 0);

  const std::atomic<bool> stop{true};
  longnumber x;
  set(x, mersenne(521));
  EXPECT_EQ(isprime_os(x, 20, &stop), PrimeVerdict::stopped);
  set(x, Mpz(1001ul));
  EXPECT_EQ(isprime_os(x, 20, &stop), PrimeVerdict::composite) << "the trial division comes first";
  EXPECT_TRUE(sink_.texts().empty());
  EXPECT_TRUE(weak_random_warning_pending());
}

TEST_F(NumtheoryPrime, SquareRootShortCases) {
  struct Case {
    unsigned long x, root;
    bool square;
  } cases[] = {{16, 4, true}, {17, 4, false}, {2, 1, false}, {1, 1, true}, {3, 1, false},
               {15, 3, false}, {65536, 256, true}, {4294967295, 65535, false}};
  for (const Case& c : cases) {
    longnumber x;
    set(x, Mpz(c.x));
    EXPECT_EQ(trueroot(x), c.square) << c.x;
    EXPECT_EQ(to_mpz(x), Mpz(c.root)) << c.x;
    EXPECT_CACHE_OK(x);
  }
  EXPECT_TRUE(sink_.texts().empty());
}

TEST_F(NumtheoryPrime, SquareRootOfZero) {
  // Zero has no low half for a first guess: resize refuses the empty guess.
  longnumber x;
  x.setint(0);
  EXPECT_TRUE(trueroot(x));
  EXPECT_EQ(to_mpz(x), Mpz(0ul));
  EXPECT_EQ(sink_.texts(), Texts{"warning: longnum of length 0 \ndoes not make sense!"});
}

// trueroot is the floor of the square root, also where the first guess
// through a double is zero: just below 2^1024 the rounding overflows, and
// beyond 128 bytes the low half of the value may be all zero.
TEST_F(NumtheoryPrime, SquareRootAgreesWithGmp) {
  std::mt19937_64 rng(21);
  std::vector<Mpz> values{mersenne(1024), test::power_of_two(1023), test::power_of_two(2000),
                          test::power_of_two(4095), mersenne(4096)};
  Mpz shifted = Mpz("12345678901234567890");
  mpz_mul_2exp(shifted.get(), shifted.get(), 1500);
  values.push_back(shifted);
  for (int round = 0; round < 150; ++round) {
    Mpz value = test::random_operand(rng, 4096);
    if (round % 3 == 1) {
      Mpz root = test::random_operand(rng, 2048);
      mpz_mul(value.get(), root.get(), root.get());
      if (round % 6 == 4) mpz_sub_ui(value.get(), value.get(), 1);
    }
    values.push_back(value);
  }
  for (const Mpz& value : values) {
    longnumber x;
    set(x, value);
    Mpz root;
    mpz_sqrt(root.get(), value.get());
    EXPECT_EQ(trueroot(x), mpz_perfect_square_p(value.get()) != 0) << value.str(16);
    EXPECT_EQ(to_mpz(x), root) << value.str(16);
    EXPECT_CACHE_OK(x);
  }
  EXPECT_TRUE(sink_.texts().empty());
}

TEST_F(NumtheoryPrime, RootSelfTestReportsSuccess) {
  trueroottest();
  EXPECT_EQ(sink_.texts(), (Texts{"trueroot found :-))  ", "calculated correctly"}));
}

}  // namespace
}  // namespace mites
