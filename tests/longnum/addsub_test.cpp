/*
 * Checks longnumber's addition, subtraction, shift, increment and byte-level routines. The first
 * tests use hand-built little-endian buffers and spell out the exact bytes, cached fields and
 * messages expected. The later tests run random operands against GMP. Values go in through
 * frombytes, setint or the fixture's load, and EXPECT_CACHE_OK checks the cache rules after the
 * steps. A RecordingSink made inside a test collects what the routines post, so tests that expect
 * no message check that it stays empty. The GMP fixture draws operands of up to 4096 bits in
 * assorted shapes and loads them with random spare room.
 */
#include <gtest/gtest.h>

#include <random>

#include "common/news.h"
#include "longnum/longnumber.h"
#include "longnum/support.h"

namespace mites {
namespace {

using test::Bytes;
using test::from_hex;
using test::Mpz;
using Entries = std::vector<RecordingSink::Entry>;

// Loads a little-endian hex text through frombytes. ASSERT_TRUE inside a void helper only returns
// from the helper, so a failed load does not stop the calling test.
void load(longnumber& number, const std::string& hex) {
  Bytes bytes = from_hex(hex);
  ASSERT_TRUE(number.frombytes(bytes.data(), static_cast<std::int32_t>(bytes.size())));
}

// Copies all size bytes of the buffer, not just len, so spare high zero bytes take part in the
// comparisons.
Bytes buffer_of(const longnumber& number) { return Bytes(number.buf, number.buf + number.size); }

// Builds the entries a RecordingSink is expected to hold, pairing each text with "News:" as the
// second field.
Entries news(std::initializer_list<const char*> texts) {
  Entries entries;
  for (const char* text : texts) entries.push_back({text, "News:"});
  return entries;
}

// 258 is 0x0102, stored low byte first. The two-byte number grows to six bytes, len counts the two
// value bytes, and topbit 8 is the index of the highest set bit (2^8 = 256).
TEST(LongnumberAddSub, SetintGrowsSmallBuffers) {
  longnumber number(2);
  ASSERT_TRUE(number.setint(258));
  EXPECT_EQ(buffer_of(number), from_hex("02 01 00 00 00 00"));
  EXPECT_EQ(number.len, 2u);
  EXPECT_EQ(number.topbit, 8);
  EXPECT_CACHE_OK(number);
  longnumber wide(12);
  // Fills the buffer with 0xee first, to show that setint clears every byte above the value, not
  // only the ones it writes.
  wide.fillbytes(0xee);
  ASSERT_TRUE(wide.setint(0xdeadbeef));
  EXPECT_EQ(buffer_of(wide), from_hex("ef be ad de 00 00 00 00 00 00 00 00"));
  EXPECT_CACHE_OK(wide);
}

// 0xffff + 1 = 0x10000 needs a third byte. The full two-byte buffer grows to four bytes before the
// add, and countlen then finds len 3.
TEST(LongnumberAddSub, AddnumCarriesIntoANewByte) {
  longnumber a, b;
  load(a, "ff ff");
  load(b, "01");
  ASSERT_EQ(a.addnum(b), 0);
  EXPECT_EQ(a.size, 4u) << "a full buffer grows by two bytes first";
  a.countlen();
  EXPECT_EQ(buffer_of(a), from_hex("00 00 01 00"));
  EXPECT_EQ(a.len, 3u);
  longnumber zero;
  // Adding zero still clears counted, so a caller must recount after any addnum.
  ASSERT_EQ(a.addnum(zero), 0);
  EXPECT_FALSE(a.counted);
}

// 0x0005 - 5 leaves the two-byte buffer in place, all zeros, with the cache already counted at len
// 0.
TEST(LongnumberAddSub, SubtrnumEdgeCases) {
  RecordingSink sink;
  longnumber a, b;
  load(a, "05 00");
  load(b, "05");
  ASSERT_TRUE(a.subtrnum(b));
  EXPECT_TRUE(a.counted);
  EXPECT_EQ(a.len, 0u);
  EXPECT_EQ(buffer_of(a), Bytes(2, 0));

  // Subtracting a larger value is refused: the minuend keeps its bytes and one message is posted.
  load(a, "05");
  load(b, "07");
  EXPECT_FALSE(a.subtrnum(b));
  EXPECT_EQ(buffer_of(a), from_hex("05"));
  EXPECT_EQ(sink.entries(), news({"wrong call on subtrnum"}));

  // 2^64 - 1: the borrow turns words 0 and 1 into ffffffff and clears word 2.
  load(a, "00 00 00 00 00 00 00 00 01");
  load(b, "01");
  ASSERT_TRUE(a.subtrnum(b));
  a.countlen();
  EXPECT_EQ(Bytes(a.buf, a.buf + 12), from_hex("ff ff ff ff ff ff ff ff 00 00 00 00"));
  EXPECT_EQ(a.len, 8u);
  EXPECT_CACHE_OK(a);
}

// The hint is a bit position. Subtrahend 0x0101 has no bits at or above 32, so a hint of 32 leaves
// the minuend unchanged.
TEST(LongnumberAddSub, SubtrnumHintAboveTheSubtrahendChangesNothing) {
  longnumber a, b;
  load(a, "09 09 09 09 09 09 09 09 09 09");
  load(b, "01 01");
  ASSERT_TRUE(a.subtrnum(b, 8 * 4));
  EXPECT_EQ(test::to_mpz(a), test::mpz_of_bytes(from_hex("09 09 09 09 09 09 09 09 09 09")));
  // A hint at the subtrahend's lowest set bit leaves the result exact.
  load(b, "00 00 00 00 00 01");
  ASSERT_TRUE(a.subtrnum(b, 40));
  EXPECT_EQ(test::to_mpz(a), test::mpz_of_bytes(from_hex("09 09 09 09 09 08 09 09 09 09")));
}

// Words 0 and 1 are zero and word 2 holds 2. The borrow leaves word 2 at 1 and fills words 0 and 1
// with ones, which is the value minus one.
TEST(LongnumberAddSub, Punchcarry) {
  RecordingSink sink;
  longnumber a;
  load(a, "00 00 00 00 00 00 00 00 02 00 00 00");
  EXPECT_TRUE(a.punchcarry(0, 3));
  EXPECT_EQ(buffer_of(a), from_hex("ff ff ff ff ff ff ff ff 01 00 00 00"));
  EXPECT_TRUE(sink.entries().empty());
  // With an all-zero value and with the reversed arguments (4, 0), the call is refused, and each
  // refusal posts its own message.
  load(a, "00 00 00 00 00 00 00 00");
  EXPECT_FALSE(a.punchcarry(0, 2));
  EXPECT_FALSE(a.punchcarry(4, 0));
  EXPECT_EQ(sink.entries(), news({"error in Punchthrough!", "error in Punchthrough!"}));
}

// Each value is below twice the modulus. The result is true when one modulus is taken off (9 → 2,
// 13 → 6, 7 → 0). It is false for 5, which is already below 7 and stays as it is.
TEST(LongnumberAddSub, Cheapmod) {
  struct {
    unsigned value, modulus, expected;
    bool result;
  } cases[] = {{7, 7, 0, true}, {9, 7, 2, true}, {5, 7, 5, false}, {13, 7, 6, true}};
  for (const auto& c : cases) {
    longnumber a, m;
    a.setint(c.value);
    m.setint(c.modulus);
    EXPECT_EQ(a.cheapmod(m), c.result) << c.value;
    EXPECT_EQ(a.lowword(), c.expected) << c.value;
    EXPECT_CACHE_OK(a);
  }
}

// The message text is matched exactly as the routine writes it; the cache rules must still hold
// after the refusal.
TEST(LongnumberAddSub, IncnumAndDecnum) {
  RecordingSink sink;
  longnumber a;
  load(a, "ff ff ff");
  EXPECT_FALSE(a.incnum());
  EXPECT_EQ(sink.entries(), news({"ERROR in sqeeze"}));
  EXPECT_CACHE_OK(a);

  // 0x0100 - 1 = 0x00ff. decnum leaves counted false, and countlen then gives len 1.
  load(a, "00 01");
  ASSERT_TRUE(a.decnum(0));
  EXPECT_EQ(buffer_of(a), from_hex("ff 00"));
  EXPECT_FALSE(a.counted);
  a.countlen();
  EXPECT_EQ(a.len, 1u);

  // Decrementing zero, and decrementing at byte position 2 of a two-byte value, are both refused.
  longnumber zero;
  EXPECT_FALSE(zero.decnum());
  load(a, "05 01");
  EXPECT_FALSE(a.decnum(2)) << "position above the value";
  // incnum(1) adds 256: the byte at position 1 goes from 01 to 02, and byte 0 is untouched.
  ASSERT_TRUE(a.incnum(1));
  EXPECT_EQ(buffer_of(a), from_hex("05 02"));
}

// 0x010000 - 1 = 0x00ffff. Then a subtrahend larger than the minuend is refused with no change.
// Finally 0xffff - 0xffff leaves zero.
TEST(LongnumberAddSub, Bytesubtr) {
  longnumber a, b;
  load(a, "00 00 01");
  load(b, "01");
  ASSERT_TRUE(a.bytesubtr(b));
  EXPECT_EQ(buffer_of(a), from_hex("ff ff 00"));
  load(b, "00 00 02");
  EXPECT_FALSE(a.bytesubtr(b));
  EXPECT_EQ(buffer_of(a), from_hex("ff ff 00"));
  load(b, "ff ff");
  ASSERT_TRUE(a.bytesubtr(b));
  a.countlen();
  EXPECT_EQ(a.len, 0u);
}

// Each row gives the value before and after, and the len and topbit that must already be counted.
// 0x80 doubled is 0x100 (len 2, topbit 8), 0xffffffff doubled needs a fifth byte (topbit 32), and
// halving 1 gives zero (len 0, topbit -1).
TEST(LongnumberAddSub, DoubleAndHalfKeepTheCache) {
  struct {
    const char* before;
    bool doubling;
    const char* after;
    std::uint32_t len;
    std::int32_t topbit;
  } cases[] = {
      {"00", true, "00", 0, -1},       {"00", false, "00", 0, -1},
      {"80", true, "00 01", 2, 8},     {"00 01", false, "80", 1, 7},
      {"01", false, "00", 0, -1},      {"ff ff ff ff", true, "fe ff ff ff 01", 5, 32},
      {"00 00 00 00 01", false, "00 00 00 80", 4, 31},
  };
  // Unlike addnum, doublenum and halfnum leave counted true with the new len and topbit.
  for (const auto& c : cases) {
    longnumber a;
    load(a, c.before);
    if (c.doubling) {
      a.doublenum();
    } else {
      a.halfnum();
    }
    EXPECT_TRUE(a.counted);
    EXPECT_EQ(a.len, c.len) << c.before;
    EXPECT_EQ(a.topbit, c.topbit) << c.before;
    EXPECT_EQ(test::to_mpz(a), test::mpz_of_bytes(from_hex(c.after))) << c.before;
    EXPECT_CACHE_OK(a);
  }
}

// A negative amount shifts the other way: shiftright(-1) takes 3 to 6, and shiftleft(-2) takes 6
// to 6 >> 2 = 1.
TEST(LongnumberAddSub, ShiftEdgeCases) {
  longnumber a;
  a.setint(1);
  a.shiftleft(13);
  EXPECT_EQ(a.lowword(), 8192u);
  a.shiftright(13);
  EXPECT_EQ(a.lowword(), 1u);
  a.setint(3);
  a.shiftright(-1);
  EXPECT_EQ(a.lowword(), 6u);
  a.shiftleft(-2);
  EXPECT_EQ(a.lowword(), 1u);
  EXPECT_CACHE_OK(a);

  // shiftbytes(0) returns false. Shifting a two-byte value down by three bytes leaves zero.
  load(a, "34 12");
  EXPECT_FALSE(a.shiftbytes(0));
  ASSERT_TRUE(a.shiftbytes(-3));
  EXPECT_EQ(a.len, 0u);
  EXPECT_CACHE_OK(a);

  // bitshiftdown by the full 16-bit width, or by more, leaves zero rather than wrapping.
  load(a, "34 12");
  a.bitshiftdown(16);
  a.countlen();
  EXPECT_EQ(a.len, 0u);
  load(a, "34 12");
  a.bitshiftdown(100);
  a.countlen();
  EXPECT_EQ(a.len, 0u);

  // 0x0fff << 12 = 0xfff000. The ten-byte buffer is resized to len 2 + 12 / 8 + 1 = 4 bytes.
  load(a, "ff 0f 00 00 00 00 00 00 00 00");
  ASSERT_TRUE(a.bitshiftup(12));
  EXPECT_EQ(buffer_of(a), from_hex("00 f0 ff 00")) << "exactly len + n/8 + 1 bytes";
  EXPECT_CACHE_OK(a);
}

// 1000 has top bit 9 and 10 has top bit 3, so the call returns the gap 9 - 3 = 6. 1023 also has
// top bit 9, so the gap is 0 and out is 0.
TEST(LongnumberAddSub, Overnum) {
  RecordingSink sink;
  longnumber a, d, out;
  a.setint(1000);
  d.setint(10);
  EXPECT_EQ(a.overnum(d, out), 6);
  EXPECT_EQ(out.lowword(), 62u);
  d.setint(1023);
  EXPECT_EQ(a.overnum(d, out), 0) << "same top bit";
  EXPECT_EQ(out.lowword(), 0u);
  EXPECT_TRUE(sink.entries().empty());
  // A zero divisor and a divisor above the dividend both return -1 and post one message each.
  d.setint(0);
  EXPECT_EQ(a.overnum(d, out), -1) << "zero divisor";
  d.setint(5000);
  EXPECT_EQ(a.overnum(d, out), -1);
  EXPECT_EQ(out.lowword(), 0u);
  EXPECT_EQ(sink.entries(), news({"wrong use of overnum", "wrong use of overnum"}));
}

// The three-byte buffer keeps its zero high byte, so b's bytes follow all three bytes, giving 01
// 02 00 05 06.
TEST(LongnumberAddSub, Appendnum) {
  longnumber a(3), b;
  a.setint(0x0201);
  a.resize(3, false);
  load(b, "05 06");
  ASSERT_TRUE(a.appendnum(b));
  EXPECT_EQ(buffer_of(a), from_hex("01 02 00 05 06"));
  EXPECT_CACHE_OK(a);
  // Appending a number to itself doubles its bytes.
  ASSERT_TRUE(a.appendnum(a));
  EXPECT_EQ(buffer_of(a), from_hex("01 02 00 05 06 01 02 00 05 06"));
  EXPECT_CACHE_OK(a);
}

// Random operands against GMP, checking the cache rules after every step.
class LongnumberAddSubGmp : public ::testing::Test {
 protected:
  std::mt19937_64 rng{20240521};

  // About one operand in 40 is zero. The rest have 1 to 4096 bits, in one of the shapes
  // make_operand offers.
  Mpz operand() {
    if (rng() % 40 == 0) return Mpz();
    const unsigned bits = 1 + static_cast<unsigned>(rng() % 4096);
    return test::make_operand(rng, bits, static_cast<test::Shape>(rng() % test::shape_count));
  }
  // Passes rng() % 9, a number from 0 to 8, as the spare amount, so the routines see buffers with
  // varying room above the value.
  void load(longnumber& number, const Mpz& value) { test::assign_with_spare(number, value, rng() % 9); }
};

TEST_F(LongnumberAddSubGmp, AdditionAndSubtraction) {
  RecordingSink sink;
  for (int trial = 0; trial < 2000; ++trial) {
    Mpz x = operand(), y = operand();
    // Orders the pair so that x ≥ y and the GMP difference is never negative.
    if (mpz_cmp(x.get(), y.get()) < 0) std::swap(x, y);
    Mpz sum, difference;
    mpz_add(sum.get(), x.get(), y.get());
    mpz_sub(difference.get(), x.get(), y.get());
    longnumber a, b;

    load(a, x);
    load(b, y);
    ASSERT_EQ(a.addnum(b), 0);
    EXPECT_EQ(test::to_mpz(a), sum);
    EXPECT_CACHE_OK(a);
    EXPECT_CACHE_OK(b);

    // Unordered, the larger operand accumulates; ordered, the smaller one may.
    for (int ordered : {0, 1}) {
      load(a, ordered == 1 ? y : x);
      load(b, ordered == 1 ? x : y);
      ASSERT_EQ(a.wordaddnum(b, ordered), 0) << ordered;
      EXPECT_EQ(test::to_mpz(a), sum) << ordered;
      EXPECT_EQ(test::to_mpz(b), ordered == 1 ? x : y);
      EXPECT_CACHE_OK(a);
      EXPECT_CACHE_OK(b);
    }

    load(a, x);
    load(b, y);
    ASSERT_TRUE(a.subtrnum(b));
    EXPECT_EQ(test::to_mpz(a), difference);
    EXPECT_EQ(test::to_mpz(b), y);
    EXPECT_CACHE_OK(a);
    EXPECT_CACHE_OK(b);

    load(a, x);
    // Draws a hint from 0 up to b's lowest set bit. For b = 0, where lowbit is negative, the hint
    // is 0.
    const std::int32_t hint = b.lowbit() < 0 ? 0 : static_cast<std::int32_t>(rng() % (b.lowbit() + 1));
    ASSERT_TRUE(a.subtrnum(b, hint));
    EXPECT_EQ(test::to_mpz(a), difference) << "hint " << hint;
    EXPECT_CACHE_OK(a);

    load(a, x);
    ASSERT_TRUE(a.bytesubtr(b));
    EXPECT_EQ(test::to_mpz(a), difference);
    EXPECT_CACHE_OK(a);

    // Smaller minus larger must be refused by bytesubtr and leave a at y; equal values are skipped
    // because they subtract to zero.
    if (mpz_cmp(x.get(), y.get()) != 0) {
      load(a, y);
      load(b, x);
      EXPECT_FALSE(a.bytesubtr(b));
      EXPECT_EQ(test::to_mpz(a), y);
    }

    // cheapmod brings x mod y + y (below 2y) down to x mod y.
    if (mpz_sgn(y.get()) != 0) {
      Mpz rest, near;
      mpz_mod(rest.get(), x.get(), y.get());
      mpz_add(near.get(), rest.get(), y.get());
      load(a, near);
      load(b, y);
      ASSERT_TRUE(a.cheapmod(b));
      EXPECT_EQ(test::to_mpz(a), rest);
      EXPECT_CACHE_OK(a);
    }
  }
  // Over all 2000 trials no routine may post a message.
  EXPECT_TRUE(sink.entries().empty());
}

// For each n, shiftleft(n), shiftright(-n) and bitshiftup(n) must all give x · 2^n, and the
// reverse forms must give floor(x / 2^n).
TEST_F(LongnumberAddSubGmp, ShiftsByEveryAmountUpToSeventy) {
  RecordingSink sink;
  for (int trial = 0; trial < 120; ++trial) {
    Mpz x = operand();
    for (std::int32_t n = 0; n <= 70; ++n) {
      Mpz up, down;
      mpz_mul_2exp(up.get(), x.get(), static_cast<mp_bitcnt_t>(n));
      mpz_fdiv_q_2exp(down.get(), x.get(), static_cast<mp_bitcnt_t>(n));
      longnumber a;
      load(a, x);
      a.shiftleft(n);
      ASSERT_EQ(test::to_mpz(a), up) << "shiftleft " << n;
      EXPECT_CACHE_OK(a);
      load(a, x);
      a.shiftright(-n);
      ASSERT_EQ(test::to_mpz(a), up) << "shiftright " << -n;
      EXPECT_CACHE_OK(a);
      load(a, x);
      ASSERT_TRUE(a.bitshiftup(static_cast<std::uint32_t>(n)));
      ASSERT_EQ(test::to_mpz(a), up) << "bitshiftup " << n;
      EXPECT_CACHE_OK(a);

      load(a, x);
      a.shiftright(n);
      ASSERT_EQ(test::to_mpz(a), down) << "shiftright " << n;
      EXPECT_CACHE_OK(a);
      load(a, x);
      a.shiftleft(-n);
      ASSERT_EQ(test::to_mpz(a), down) << "shiftleft " << -n;
      EXPECT_CACHE_OK(a);
      load(a, x);
      a.bitshiftdown(static_cast<std::uint32_t>(n));
      ASSERT_EQ(test::to_mpz(a), down) << "bitshiftdown " << n;
      EXPECT_CACHE_OK(a);

      // shiftbytes moves whole bytes, so it is tried only when n is a positive multiple of 8.
      if (n % 8 == 0 && n > 0) {
        load(a, x);
        ASSERT_TRUE(a.shiftbytes(n / 8));
        ASSERT_EQ(test::to_mpz(a), up) << "shiftbytes " << n / 8;
        EXPECT_CACHE_OK(a);
        load(a, x);
        ASSERT_TRUE(a.shiftbytes(-n / 8));
        ASSERT_EQ(test::to_mpz(a), down) << "shiftbytes " << -n / 8;
        EXPECT_CACHE_OK(a);
      }
    }
    Mpz twice, half;
    mpz_mul_2exp(twice.get(), x.get(), 1);
    mpz_fdiv_q_2exp(half.get(), x.get(), 1);
    longnumber a;
    load(a, x);
    a.doublenum();
    EXPECT_EQ(test::to_mpz(a), twice);
    EXPECT_CACHE_OK(a);
    load(a, x);
    a.halfnum();
    EXPECT_EQ(test::to_mpz(a), half);
    EXPECT_CACHE_OK(a);
  }
  EXPECT_TRUE(sink.entries().empty());
}

// p is a byte position inside the value, so the step 256^p lands on one of its bytes; decnum at
// the same position must give x back.
TEST_F(LongnumberAddSubGmp, IncrementAndDecrementAtBytePositions) {
  for (int trial = 0; trial < 500; ++trial) {
    Mpz x = operand();
    longnumber a;
    test::assign_with_spare(a, x, 2 + rng() % 4);
    a.countlen();
    const std::uint32_t p = a.len == 0 ? 0 : static_cast<std::uint32_t>(rng() % a.len);
    Mpz step, expected;
    mpz_ui_pow_ui(step.get(), 256, p);
    mpz_add(expected.get(), x.get(), step.get());
    ASSERT_TRUE(a.incnum(p));
    EXPECT_EQ(test::to_mpz(a), expected);
    EXPECT_CACHE_OK(a);
    ASSERT_TRUE(a.decnum(p));
    EXPECT_EQ(test::to_mpz(a), x);
    EXPECT_CACHE_OK(a);
  }
}

}  // namespace
}  // namespace mites
