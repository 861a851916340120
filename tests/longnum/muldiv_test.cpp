/*
 * Tests the multiplication and division members of longnumber against hand-worked values and
 * against GMP through test::Mpz. The table divisions[] puts eight division members behind one call
 * shape, so each test can loop over them. Quotient forms leave the quotient in x and the remainder
 * in rest; remainder-only forms leave the remainder in x. The fixture tests draw operands of
 * varied shapes and lengths and load them with a random spare. They compare results, return values
 * and the divisor's unchanged value, and a RecordingSink checks that no message is sent. The last
 * test compares whole record states with the step-by-step forms from longnum/reference.h.
 */
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "common/news.h"
#include "longnum/longnumber.h"
#include "longnum/reference.h"
#include "longnum/support.h"

namespace mites {
namespace {

using test::Bytes;
using test::from_hex;
using test::Mpz;
using Entries = std::vector<RecordingSink::Entry>;

// Sets bit n of a zero value, so power_of_two(64) is 18446744073709551616.
Mpz power_of_two(unsigned n) {
  Mpz value;
  mpz_setbit(value.get(), n);
  return value;
}

// GMP's unsigned-long calls take no sign, so a negative b is subtracted as -b. For example,
// sum(power_of_two(64), -1) is 2^64 - 1, all ones in 64 bits.
Mpz sum(const Mpz& a, long b) {
  Mpz value;
  if (b >= 0) {
    mpz_add_ui(value.get(), a.get(), static_cast<unsigned long>(b));
  } else {
    mpz_sub_ui(value.get(), a.get(), static_cast<unsigned long>(-b));
  }
  return value;
}

// One division operation in a common form: x becomes the quotient (or the
// remainder for the remainder-only forms), rest the remainder.
struct Division {
  const char* name;
  // True when run leaves the quotient in x and the remainder in rest. The remainder-only entries
  // ignore rest and leave the remainder in x.
  bool gives_quotient;
  std::function<int(longnumber& x, longnumber& y, longnumber& rest)> run;
};

// The order is fixed, because the tables of expected returns and messages in later tests are
// indexed by position in this array.
const Division divisions[] = {
    {"divnum_qqq", true, [](longnumber& x, longnumber& y, longnumber& r) { return x.divnum_qqq(y, r); }},
    {"divnum_qq", true, [](longnumber& x, longnumber& y, longnumber& r) { return x.divnum_qq(y, r); }},
    {"sqdivrest", true, [](longnumber& x, longnumber& y, longnumber& r) { return x.sqdivrest(y, r); }},
    {"sqdivnum", true, [](longnumber& x, longnumber& y, longnumber& r) { return x.sqdivnum(y, r); }},
    {"estdivnum", true, [](longnumber& x, longnumber& y, longnumber& r) { return x.estdivnum(y, r); }},
    {"lonumodulo_qqq", false, [](longnumber& x, longnumber& y, longnumber&) { return x.lonumodulo_qqq(y); }},
    {"sqmodulo", false, [](longnumber& x, longnumber& y, longnumber&) { return x.sqmodulo(y); }},
    {"lonumodulo", false, [](longnumber& x, longnumber& y, longnumber&) { return x.lonumodulo(y); }},
};

TEST(LongnumberMulDiv, WordaddnumKeepsTheCarryOutOfAFullWord) {
  // 2^64 + 5 * 2^32 + 1 plus 2^64 - 1 gives 2^65 + 5 * 2^32.
  longnumber a, b;
  Mpz av = power_of_two(64);
  mpz_addmul_ui(av.get(), power_of_two(32).get(), 5);
  mpz_add_ui(av.get(), av.get(), 1);
  test::assign(a, av);
  test::assign(b, sum(power_of_two(64), -1));
  // In 32-bit pieces, 1 + 0xffffffff wraps to 0 with a carry. Then 5 + 0xffffffff + 1 wraps to 5
  // with a carry, which lifts the 2^64 part to 2^65.
  ASSERT_EQ(a.wordaddnum(b, 0), 0);
  Mpz expected = power_of_two(65);
  mpz_addmul_ui(expected.get(), power_of_two(32).get(), 5);
  EXPECT_EQ(test::to_mpz(a), expected);
}

TEST(LongnumberMulDiv, WordaddnumReportsALostCarry) {
  // An unordered sum whose carry runs off the accumulator's 8 bytes.
  RecordingSink sink;
  // Eight bytes hold at most 2^64 - 1, and 1 + (2^64 - 1) = 2^64 needs a ninth byte, so the carry
  // is lost and reported with a return of 1.
  longnumber a(8), b;
  a.setint(1);
  test::assign(b, sum(power_of_two(64), -1));
  EXPECT_EQ(a.wordaddnum(b, 0), 1);
  EXPECT_EQ(sink.entries(), (Entries{{"overflow in add\n care for carry!", "News:"}}));
  EXPECT_EQ(Bytes(a.buf, a.buf + a.size), Bytes(a.size, 0)) << "the sum modulo 256^size";
}

TEST(LongnumberMulDiv, MultiplicationShortCases) {
  longnumber a, b;
  a.setint(12345);
  b.setint(1);
  // mulnum returns the multiplier's bit count, 12 for 3000 and 3 for 7. It returns 0 when the
  // multiplier is 1 or 0, or when a is zero, as the next lines show.
  EXPECT_EQ(a.mulnum(b), 0);
  EXPECT_EQ(a.lowword(), 12345u);
  b.setint(0);
  EXPECT_EQ(a.mulnum(b), 0);
  EXPECT_EQ(a.len, 0u);
  EXPECT_CACHE_OK(a);
  b.setint(77);
  EXPECT_EQ(a.mulnum(b), 0) << "a is zero";
  a.setint(3000);
  EXPECT_EQ(a.mulnum(a), 12) << "squaring: topbit(3000) + 1";
  EXPECT_EQ(test::to_mpz(a), Mpz(9000000));
  a.setint(6);
  b.setint(7);
  EXPECT_EQ(a.squeezemul(b), 0);
  EXPECT_EQ(a.lowword(), 42u);
  // 42 * 7 = 294, and 7 has three bits.
  EXPECT_EQ(a.mulnumgap(b), 3);
  EXPECT_EQ(a.lowword(), 294u);
}

TEST(LongnumberMulDiv, SqueezemulBeyondTheFixedWorkArea) {
  std::mt19937_64 rng(200);
  longnumber a, b, c;
  Bytes x = test::random_bytes(rng, 200), y = test::random_bytes(rng, 200);
  // Top bytes of 0x99 keep both operands at 200 significant bytes. Since 0x99 * 0x99 = 0x5b71
  // takes two bytes, the product fills exactly 400.
  x.back() = y.back() = 0x99;
  a.frombytes(x.data(), 200);
  c.frombytes(x.data(), 200);
  b.frombytes(y.data(), 200);
  ASSERT_EQ(a.squeezemul(b), 0);
  c.mulnum(b);
  EXPECT_EQ(test::to_mpz(a), test::to_mpz(c));
  EXPECT_EQ(a.size, 400u);
}

TEST(LongnumberMulDiv, DivisionsByTenGiveTheDecimalDigit) {
  for (unsigned value : {0u, 9u, 10u, 11u, 99u, 1000u, 123456789u}) {
    for (const Division& division : divisions) {
      longnumber x, ten, rest;
      x.setint(value);
      ten.setint(10);
      division.run(x, ten, rest);
      // One byte is enough, because a remainder by ten is below 10.
      const unsigned remainder = division.gives_quotient ? rest.buf[0] : x.buf[0];
      EXPECT_EQ(remainder, value % 10) << division.name << " " << value;
      if (division.gives_quotient) {
        EXPECT_EQ(x.lowword(), value / 10) << division.name << " " << value;
      }
    }
  }
}

TEST(LongnumberMulDiv, ShortCasesAndResults) {
  struct {
    unsigned x, y;
    int expected[8];  // in the order of divisions[]
  } cases[] = {
      {0, 10, {0, 1, 1, 1, 0, 0, 0, 0}},
      {9, 10, {0, 1, 1, 1, 0, 0, 0, 0}},
      {10, 10, {0, 1, 0, 1, 0, 0, 1, 1}},
      {12345, 1, {0, 1, -99, -99, -99, 0, 1, 1}},
  };
  for (const auto& c : cases) {
    for (std::size_t i = 0; i < std::size(divisions); ++i) {
      if (c.expected[i] == -99) continue;  // a pass count, checked against GMP elsewhere
      longnumber x, y, rest;
      x.setint(c.x);
      y.setint(c.y);
      EXPECT_EQ(divisions[i].run(x, y, rest), c.expected[i]) << divisions[i].name << " " << c.x << "/" << c.y;
      // With y = 1 every remainder is 0 and every quotient is 12345.
      const unsigned remainder = divisions[i].gives_quotient ? rest.lowword() : x.lowword();
      EXPECT_EQ(remainder, c.x % c.y) << divisions[i].name;
      if (divisions[i].gives_quotient) {
        EXPECT_EQ(x.lowword(), c.x / c.y) << divisions[i].name;
      }
    }
  }
}

TEST(LongnumberMulDiv, DivisionByZero) {
  const char* messages[] = {"Division by 0 in divnum_qqq", "div by 0 rejected", "div by 0 rejected",
                            "div by 0 rejected",           "div by 0 rejected", "Division by 0 in lonumodulo_qqq",
                            "div by 0 rejected",           "div by 0 rejected"};
  // divnum_qq alone returns 0 on a zero divisor; the others return -1.
  const int results[] = {-1, 0, -1, -1, -1, -1, -1, -1};
  for (unsigned value : {0u, 1u, 777u}) {
    for (std::size_t i = 0; i < std::size(divisions); ++i) {
      RecordingSink sink;
      longnumber x, zero, rest;
      x.setint(value);
      // The 55 in rest shows below whether a form clears rest or leaves it.
      rest.setint(55);
      EXPECT_EQ(divisions[i].run(x, zero, rest), results[i]) << divisions[i].name;
      EXPECT_EQ(sink.entries(), (Entries{{messages[i], "News:"}})) << divisions[i].name << " " << value;
    }
  }
  // What each leaves behind.
  longnumber x, zero, rest;
  x.setint(777);
  rest.setint(55);
  // divnum_qqq keeps x and sets rest to 0, lonumodulo_qqq sets x to 0, and divnum_qq keeps both x
  // and rest.
  x.divnum_qqq(zero, rest);
  EXPECT_EQ(x.lowword(), 777u);
  EXPECT_EQ(rest.lowword(), 0u);
  x.lonumodulo_qqq(zero);
  EXPECT_EQ(x.lowword(), 0u);
  x.setint(777);
  rest.setint(55);
  x.divnum_qq(zero, rest);
  EXPECT_EQ(x.lowword(), 777u);
  EXPECT_EQ(rest.lowword(), 55u);
}

TEST(LongnumberMulDiv, KnownQuotients) {
  // 2^64 by 2^32 + 1 and by 3. Hand computation: 2^64 = (2^32 + 1)(2^32 - 1) + 1,
  // and 6148914691236517205 is (2^64 - 1) / 3.
  struct {
    Mpz x, y, quotient, remainder;
  } cases[] = {
      {power_of_two(64), sum(power_of_two(32), 1), sum(power_of_two(32), -1), Mpz(1)},
      {power_of_two(64), Mpz(3), Mpz("6148914691236517205"), Mpz(1)},
      {Mpz(0xabc), Mpz(16), Mpz(0xab), Mpz(0xc)},
  };
  for (const auto& c : cases) {
    for (const Division& division : divisions) {
      // Each division gets fresh copies, since run overwrites x and rest.
      longnumber x, y, rest;
      test::assign(x, c.x);
      test::assign(y, c.y);
      division.run(x, y, rest);
      if (division.gives_quotient) {
        EXPECT_EQ(test::to_mpz(x), c.quotient) << division.name;
        EXPECT_EQ(test::to_mpz(rest), c.remainder) << division.name;
      } else {
        EXPECT_EQ(test::to_mpz(x), c.remainder) << division.name;
      }
    }
  }
}

TEST(LongnumberMulDiv, Lead16AndLead31) {
  // out is the value shifted right by e, where e is the smallest shift that fits out in 16 bits
  // (lead16) or 31 bits (lead31). For example, 0x123456 has 21 bits, so lead16 shifts by 5 to
  // 0x91a2, while lead31 keeps it whole with e = 0.
  struct {
    const char* bytes;
    std::uint32_t out16;
    std::int32_t e16;
    std::uint32_t out31;
    std::int32_t e31;
  } cases[] = {
      {"34 12", 0x1234, 0, 0x1234, 0},
      {"56 34 12", 0x1234 << 3 | 0x56 >> 5, 5, 0x123456, 0},
      {"00 00 00 80", 0x8000, 16, 0x40000000, 1},
      {"ff ff ff ff 01", 0xffff, 17, 0x7fffffff, 2},
      {"00 00 00 00 00 00 80", 0x8000, 40, 0x40000000, 25},
  };
  for (const auto& c : cases) {
    Bytes bytes = from_hex(c.bytes);
    longnumber x;
    x.frombytes(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    std::uint32_t out = 0;
    EXPECT_EQ(x.lead16(out), c.e16) << c.bytes;
    EXPECT_EQ(out, c.out16) << c.bytes;
    EXPECT_EQ(x.lead31(out), c.e31) << c.bytes;
    EXPECT_EQ(out, c.out31) << c.bytes;
  }
}

class LongnumberMulDivGmp : public ::testing::Test {
 protected:
  // One seeded generator serves the fixture's tests and load, so every run draws the same
  // operands.
  std::mt19937_64 rng{777};
  // A spare of 0 to 8 varies how each operand is loaded without changing its value.
  void load(longnumber& number, const Mpz& value) { test::assign_with_spare(number, value, rng() % 9); }
};

TEST_F(LongnumberMulDivGmp, Products) {
  RecordingSink sink;
  for (int trial = 0; trial < 1500; ++trial) {
    const auto shape_a = static_cast<test::Shape>(rng() % test::shape_count);
    const auto shape_b = static_cast<test::Shape>(rng() % test::shape_count);
    Mpz x = test::make_operand(rng, 1 + static_cast<unsigned>(rng() % 4096), shape_a);
    // Every third trial keeps y within 64 bits.
    Mpz y = test::make_operand(rng, 1 + static_cast<unsigned>(rng() % (trial % 3 == 0 ? 64 : 4096)), shape_b);
    Mpz product;
    mpz_mul(product.get(), x.get(), y.get());
    const int bits_of_y = static_cast<int>(mpz_sizeinbase(y.get(), 2));
    longnumber a, b;
    load(a, x);
    load(b, y);
    // The return is y's bit count, or 0 when that count is 1.
    EXPECT_EQ(a.mulnum(b), bits_of_y == 1 ? 0 : bits_of_y);
    ASSERT_EQ(test::to_mpz(a), product) << "mulnum";
    EXPECT_CACHE_OK(a);
    EXPECT_CACHE_OK(b);
    load(a, x);
    EXPECT_EQ(a.mulnumgap(b), bits_of_y == 1 ? 0 : bits_of_y);
    ASSERT_EQ(test::to_mpz(a), product) << "mulnumgap";
    EXPECT_CACHE_OK(a);
    load(a, x);
    EXPECT_EQ(a.squeezemul(b), 0);
    ASSERT_EQ(test::to_mpz(a), product) << "squeezemul";
    EXPECT_CACHE_OK(a);
    // squeezemul must leave its operand b unchanged.
    EXPECT_EQ(test::to_mpz(b), y);

    Mpz square;
    mpz_mul(square.get(), x.get(), x.get());
    load(a, x);
    // Passing a as its own multiplier checks squaring in place.
    a.mulnum(a);
    ASSERT_EQ(test::to_mpz(a), square) << "mulnum squaring";
    load(a, x);
    a.squeezemul(a);
    ASSERT_EQ(test::to_mpz(a), square) << "squeezemul squaring";
    EXPECT_CACHE_OK(a);
  }
  EXPECT_TRUE(sink.entries().empty());
}

TEST_F(LongnumberMulDivGmp, EveryDivisionAgreesWithGmp) {
  RecordingSink sink;
  for (int trial = 0; trial < 2000; ++trial) {
    const int kind = trial % test::division_pair_kinds;
    // kind cycles through every pair kind in turn.
    auto [x, y] = test::make_division_pair(rng, kind);
    Mpz quotient, remainder;
    mpz_fdiv_qr(quotient.get(), remainder.get(), x.get(), y.get());
    for (const Division& division : divisions) {
      longnumber a, b, rest;
      load(a, x);
      load(b, y);
      // The 99 in rest would show if a form left rest stale.
      rest.setint(99);
      const int result = division.run(a, b, rest);
      SCOPED_TRACE(testing::Message() << division.name << " kind " << kind << " x " << x.str(16) << " y "
                                      << y.str(16));
      if (division.gives_quotient) {
        ASSERT_EQ(test::to_mpz(a), quotient);
        ASSERT_EQ(test::to_mpz(rest), remainder);
        EXPECT_CACHE_OK(rest);
      } else {
        ASSERT_EQ(test::to_mpz(a), remainder);
      }
      EXPECT_CACHE_OK(a);
      EXPECT_CACHE_OK(b);
      EXPECT_EQ(test::to_mpz(b), y) << "the divisor keeps its value";
      EXPECT_GE(result, 0);
      // For divnum_qqq with x > y and y not 1, the return counts the quotient's one bits; a
      // quotient of 6 = 0b110 gives 2.
      if (std::string(division.name) == "divnum_qqq" && mpz_cmp(x.get(), y.get()) > 0 &&
          mpz_cmp_ui(y.get(), 1) != 0) {
        EXPECT_EQ(result, static_cast<int>(mpz_popcount(quotient.get()))) << "one step a quotient bit";
      }
    }
  }
  EXPECT_TRUE(sink.entries().empty());
}

// The word-array products and divisions leave the same records (sizes and
// caches included) and return the same values as the step-by-step forms.
TEST_F(LongnumberMulDivGmp, SameRecordsAsTheStepByStepForms) {
  RecordingSink sink;
  for (int trial = 0; trial < 400; ++trial) {
    // Every tenth trial allows up to 4096 bits; the others allow 600.
    const unsigned limit = trial % 10 == 0 ? 4096 : 600;
    Mpz x = test::make_operand(rng, 1 + static_cast<unsigned>(rng() % limit),
                               static_cast<test::Shape>(rng() % test::shape_count));
    Mpz y = test::make_operand(rng, 1 + static_cast<unsigned>(rng() % limit),
                               static_cast<test::Shape>(rng() % test::shape_count));
    // Every seventh trial divides a value by an equal one, giving quotient 1 and remainder 0.
    if (trial % 7 == 0) y = x;
    // Both copies of an operand take the same spare, so the full states can be compared, sizes
    // included.
    const std::size_t spare_x = rng() % 12, spare_y = rng() % 12;
    longnumber a, b, ra, rb, rest, rrest;
    test::assign_with_spare(a, x, spare_x);
    test::assign_with_spare(ra, x, spare_x);
    test::assign_with_spare(b, y, spare_y);
    test::assign_with_spare(rb, y, spare_y);
    SCOPED_TRACE(testing::Message() << "x " << x.str(16) << " y " << y.str(16));

    // ra and rb go through the reference forms, and state_of compares whole records, not just
    // values.
    EXPECT_EQ(a.mulnum(b), test::reference_mulnum(ra, rb));
    EXPECT_EQ(test::state_of(a), test::state_of(ra)) << "mulnum";
    EXPECT_EQ(test::state_of(b), test::state_of(rb));

    test::assign_with_spare(a, x, spare_x);
    test::assign_with_spare(ra, x, spare_x);
    rest.setint(5);
    rrest.setint(5);
    EXPECT_EQ(a.divnum_qqq(b, rest), test::reference_divnum_qqq(ra, rb, rrest));
    EXPECT_EQ(test::state_of(a), test::state_of(ra)) << "divnum_qqq quotient";
    EXPECT_EQ(test::state_of(rest), test::state_of(rrest)) << "divnum_qqq rest";
    EXPECT_EQ(test::state_of(b), test::state_of(rb));

    test::assign_with_spare(a, x, spare_x);
    test::assign_with_spare(ra, x, spare_x);
    EXPECT_EQ(a.lonumodulo_qqq(b), test::reference_lonumodulo_qqq(ra, rb));
    EXPECT_EQ(test::state_of(a), test::state_of(ra)) << "lonumodulo_qqq";

    test::assign_with_spare(a, x, spare_x);
    test::assign_with_spare(ra, x, spare_x);
    rest.setint(5);
    rrest.setint(5);
    EXPECT_EQ(a.sqdivrest(b, rest), test::reference_sqdivrest(ra, rb, rrest)) << "passes";
    EXPECT_EQ(test::state_of(a), test::state_of(ra)) << "sqdivrest quotient";
    EXPECT_EQ(test::state_of(rest), test::state_of(rrest)) << "sqdivrest rest";

    test::assign_with_spare(a, x, spare_x);
    test::assign_with_spare(ra, x, spare_x);
    rest.setint(5);
    rrest.setint(5);
    EXPECT_EQ(a.sqdivnum(b, rest), test::reference_sqdivnum(ra, rb, rrest)) << "passes";
    EXPECT_EQ(test::state_of(a), test::state_of(ra)) << "sqdivnum quotient";
    EXPECT_EQ(test::state_of(rest), test::state_of(rrest)) << "sqdivnum rest";
  }
  // None of the 400 trials may send a message.
  EXPECT_TRUE(sink.entries().empty());
}

}  // namespace
}  // namespace mites
