/*
 * Tests the longnumber record itself: construction, the cached len and topbit guarded by the
 * counted flag, bit lookups, comparison, setting and reading bits, resizing, copying, trimming,
 * clearing, swapping and restcompare. Several tests clear counted so that the next query has to
 * recount from the bytes, and EXPECT_CACHE_OK checks that the cache agrees with the buffer. Misuse
 * is expected to post fixed texts under the title "News:", captured by a RecordingSink.
 */
#include <gtest/gtest.h>

#include "common/news.h"
#include "longnum/longnumber.h"
#include "longnum/support.h"

namespace mites {
namespace {

using test::Bytes;
using test::from_hex;

// A record holding the given bytes (hex, least significant first) in a buffer of exactly that size.
void load(longnumber& number, const std::string& hex) {
  Bytes bytes = from_hex(hex);
  // ASSERT in a void helper ends only the helper, so a failed load still lets the test go on.
  ASSERT_TRUE(number.frombytes(bytes.data(), static_cast<std::int32_t>(bytes.size())));
}

Bytes buffer_of(const longnumber& number) { return Bytes(number.buf, number.buf + number.size); }

// The empty entry list that sink contents are compared against.
const std::vector<RecordingSink::Entry> no_messages;

TEST(LongnumberRecord, NewRecordOfAnySizeHoldsCountedZero) {
  RecordingSink sink;
  for (std::uint32_t size : {1u, 7u, 8u, 40u, 4096u}) {
    // Every size, down to 1 byte, must give counted zero: len 0, topbit -1, all bits -1 and all
    // bytes zero.
    longnumber number(size);
    EXPECT_EQ(number.size, size);
    EXPECT_EQ(number.len, 0u);
    EXPECT_EQ(number.topbit, -1);
    EXPECT_TRUE(number.counted);
    EXPECT_EQ(number.lowbit(), -1);
    EXPECT_EQ(number.highbit(), -1);
    EXPECT_EQ(buffer_of(number), Bytes(size, 0));
  }
  EXPECT_EQ(sink.entries(), no_messages);
}

TEST(LongnumberRecord, CountsLenTopbitAndLowbit) {
  struct {
    const char* bytes;
    std::uint32_t len;
    std::int32_t topbit, lowbit;
  } cases[] = {
      {"00 00 00 00 00 00", 0, -1, -1}, {"01", 1, 0, 0},          {"80 00 00", 1, 7, 7},
      {"00 01 00", 2, 8, 8},            {"00 00 f0 7f 00", 4, 30, 20}, {"03 00 00 00 01", 5, 32, 0},
  };
  for (const auto& c : cases) {
    longnumber number;
    load(number, c.bytes);
    // Clearing counted makes highbit rebuild the cache; for example, "00 00 f0 7f 00" gives topbit
    // 24 + 6 = 30, lowbit 16 + 4 = 20 and len 4.
    number.counted = false;
    EXPECT_EQ(number.highbit(), c.topbit) << c.bytes;
    EXPECT_EQ(number.len, c.len) << c.bytes;
    EXPECT_EQ(number.lowbit(), c.lowbit) << c.bytes;
    EXPECT_EQ(number.countlen(true), c.len) << c.bytes;
    // Once counted, countlen(false) does no recount and returns 0.
    EXPECT_EQ(number.countlen(false), 0u) << "no recount while counted";
    EXPECT_CACHE_OK(number);
  }
}

// highbitin(k) sees only bytes below k: in "05 00 80 00", k = 1 and 2 see only bit 2, k = 3
// reaches 0x80 in byte 2 and gives 23, and k = 5 is past the 4-byte size, giving -1 and a message.
TEST(LongnumberRecord, HighbitinLooksOnlyAtLowBytes) {
  RecordingSink sink;
  longnumber number;
  load(number, "05 00 80 00");
  EXPECT_EQ(number.highbitin(0), -1);
  EXPECT_EQ(number.highbitin(1), 2);
  EXPECT_EQ(number.highbitin(2), 2);
  EXPECT_EQ(number.highbitin(3), 23);
  EXPECT_EQ(number.highbitin(4), 23);
  EXPECT_EQ(sink.entries(), no_messages);
  EXPECT_EQ(number.highbitin(5), -1);
  EXPECT_EQ(sink.entries(),
            (std::vector<RecordingSink::Entry>{{"can't be serious!! \n index out of bounds", "News:"}}));
}

TEST(LongnumberRecord, CompnumDecidesByLenThenTopbitThenBytes) {
  struct {
    const char *a, *b;
    int expected;
  } cases[] = {
      {"00 00 00", "00", 0},          // zeros of different sizes
      {"00 01", "ff", 1},             // 256 against 255, decided by len
      {"ff", "00 01", -1},            {"01 02 03", "01 02 03 00 00", 0},
      {"ff 7f", "00 80", -1},         // same len, topbit decides
      {"01 00 00 80", "00 00 00 80", 1},  // same top, low byte decides
  };
  for (const auto& c : cases) {
    longnumber a, b;
    load(a, c.a);
    load(b, c.b);
    EXPECT_EQ(a.compnum(b), c.expected) << c.a << " vs " << c.b;
    // Swapping the operands must negate the result.
    EXPECT_EQ(b.compnum(a), -c.expected) << c.b << " vs " << c.a;
  }
}

TEST(LongnumberRecord, SetbitOutOfBoundsChangesNothing) {
  RecordingSink sink;
  longnumber number(2);
  // A 2-byte record holds bits 0 .. 15, so bit 3 gives 08 00 and bits 16, -1 and 1000 each post a
  // message and change nothing.
  number.setbit(3, true);
  for (std::int32_t bit : {16, -1, 1000}) {
    number.setbit(bit, true);
    EXPECT_EQ(buffer_of(number), from_hex("08 00")) << bit;
  }
  EXPECT_EQ(sink.texts(), (std::vector<std::string>(3, "out of bounds in setbit")));
}

TEST(LongnumberRecord, GetbitNeedsACountAfterSettingBitsInZero) {
  RecordingSink sink;
  longnumber number;
  number.setbit(9, true);
  EXPECT_FALSE(number.counted);
  // Setting a bit in zero clears counted, but getbit still uses the stored len of 0, so bit 9
  // reads as false until countlen.
  EXPECT_FALSE(number.getbit(9)) << "stored len is still 0";
  number.countlen();
  EXPECT_TRUE(number.getbit(9));
  EXPECT_FALSE(number.getbit(8));
  EXPECT_EQ(number.len, 2u);
  EXPECT_EQ(number.topbit, 9);
  EXPECT_EQ(sink.entries(), no_messages);
  // Bit 64 lies past the 8 bytes of a default record.
  EXPECT_FALSE(number.getbit(64));
  EXPECT_EQ(sink.texts(), std::vector<std::string>{"attempting illegal readout in getbit"});
}

TEST(LongnumberRecord, SetbitBelowTheTopKeepsTheCache) {
  longnumber number;
  load(number, "00 80");
  // Setting a bit below topbit 15 keeps the cache; clearing bit 15 itself invalidates it, and the
  // recount gives topbit 3.
  number.setbit(3, true);
  EXPECT_TRUE(number.counted);
  EXPECT_CACHE_OK(number);
  number.setbit(15, false);
  EXPECT_FALSE(number.counted);
  number.countlen();
  EXPECT_EQ(number.topbit, 3);
  EXPECT_CACHE_OK(number);
}

TEST(LongnumberRecord, ResizeGrowsWithZerosAndCutsWithWarning) {
  RecordingSink sink;
  longnumber number;
  load(number, "11 22 33 44");
  ASSERT_TRUE(number.resize(7, true));
  EXPECT_EQ(buffer_of(number), from_hex("11 22 33 44 00 00 00"));
  EXPECT_EQ(sink.entries(), no_messages);

  // Cutting below the stored len warns by default, and len follows the cut to 2.
  ASSERT_TRUE(number.resize(2, true));
  EXPECT_EQ(buffer_of(number), from_hex("11 22"));
  EXPECT_EQ(number.len, 2u);
  EXPECT_CACHE_OK(number);
  EXPECT_EQ(sink.entries(), (std::vector<RecordingSink::Entry>{{"warning: longnum truncated", "News:"}}));

  sink.clear();
  ASSERT_TRUE(number.resize(1, false));
  EXPECT_EQ(buffer_of(number), from_hex("11"));
  EXPECT_CACHE_OK(number);
  EXPECT_EQ(sink.entries(), no_messages) << "cut silently without warn";
}

TEST(LongnumberRecord, ResizeToZeroIsRefused) {
  RecordingSink sink;
  longnumber number;
  load(number, "01 02");
  EXPECT_FALSE(number.resize(0, true));
  EXPECT_EQ(buffer_of(number), from_hex("01 02"));
  EXPECT_EQ(number.size, 2u);
  // The stored len is above 0, so the truncation warning comes first.
  EXPECT_EQ(sink.texts(), (std::vector<std::string>{"warning: longnum truncated",
                                                     "warning: longnum of length 0 \ndoes not make sense!"}));
}

TEST(LongnumberRecord, CopynumTakesTheSourceSizeExactly) {
  longnumber small(8), large(40);
  // Bit 300 fits in 40 bytes (320 bits); copynum then resizes the target to the source's size, up
  // from 8 and down again.
  large.setbit(300, true);
  large.countlen();
  longnumber target(8);
  ASSERT_TRUE(target.copynum(large));
  EXPECT_EQ(target.size, 40u);
  EXPECT_EQ(buffer_of(target), buffer_of(large));
  EXPECT_EQ(target.topbit, 300);
  EXPECT_CACHE_OK(target);
  ASSERT_TRUE(target.copynum(small));
  EXPECT_EQ(target.size, 8u);
  EXPECT_EQ(target.len, 0u);
  EXPECT_CACHE_OK(target);
}

TEST(LongnumberRecord, TrimnumKeepsOneZeroByteAboveTheValue) {
  longnumber zero(30), value(30);
  // A zero value trims to a single byte; bit 17 needs 3 bytes plus one zero byte above them.
  ASSERT_TRUE(zero.trimnum());
  EXPECT_EQ(buffer_of(zero), from_hex("00"));
  value.setbit(17, true);
  ASSERT_TRUE(value.trimnum());
  EXPECT_EQ(buffer_of(value), from_hex("00 00 02 00"));
  EXPECT_CACHE_OK(value);
}

TEST(LongnumberRecord, ClearnumAndSwapnum) {
  longnumber a, b(3);
  load(a, "01 02 03 04 05");
  // clearnum zeroes the bytes but keeps all 5 of them.
  ASSERT_TRUE(a.clearnum());
  EXPECT_EQ(buffer_of(a), Bytes(5, 0));
  EXPECT_EQ(a.len, 0u);
  EXPECT_CACHE_OK(a);
  load(a, "09 08");
  // The buffers and sizes are exchanged, so a takes b's 3 zero bytes.
  a.swapnum(b);
  EXPECT_EQ(buffer_of(b), from_hex("09 08"));
  EXPECT_EQ(buffer_of(a), Bytes(3, 0));
  EXPECT_CACHE_OK(a);
  EXPECT_CACHE_OK(b);
}

TEST(LongnumberRecord, RestcompareMatchesTheAlignedComparison) {
  // this from bit a down against other from bit b down, other's pattern being
  // the remaining bits of a divisor.
  struct {
    const char *x, *y;
    std::int32_t a, b;
    int expected;
  } cases[] = {
      {"0b", "05", 2, 1, 1},      // 011 against 01 (+ implied zero): x has a set bit below
      {"08", "05", 2, 1, -1},     // 000 against 01
      {"0a", "05", 2, 1, 0},      // 01 against 01, nothing set below on either side
      {"0c", "06", 2, 1, 0},      // 100 against 10, rest zero on both sides
      {"0d", "06", 2, 1, 1},      // 101 against 10: x has bit 0 left over
      {"80", "02", 6, 0, 0},      // other has no bits at or below b
      {"00 01", "03", 7, 0, -1},  // x has no bits at or below a
  };
  for (const auto& c : cases) {
    longnumber x, y;
    load(x, c.x);
    load(y, c.y);
    EXPECT_EQ(x.restcompare(c.a, y, c.b, -1), c.expected) << c.x << " vs " << c.y;
  }
}

TEST(LongnumberRecord, RestcompareWrongUse) {
  RecordingSink sink;
  longnumber x, y;
  load(x, "05");
  load(y, "00 01");
  // Each wrong use returns -2 and posts the same message once, four in all.
  EXPECT_EQ(x.restcompare(2, y, 7, -1), -2) << "other's top bit above this one's";
  EXPECT_EQ(y.restcompare(15, x, 64, -1), -2) << "other's byte index beyond its size";
  EXPECT_EQ(y.restcompare(16, x, 1, -1), -2) << "this byte index beyond its size";
  EXPECT_EQ(x.restcompare(y, 3), -2);
  EXPECT_EQ(sink.entries(), (std::vector<RecordingSink::Entry>(4, {"Wrong use of restcompare", "News:"})));
}

TEST(LongnumberRecord, RestcompareFromTheSameBit) {
  longnumber x, y;
  load(x, "f5 01");
  load(y, "e5 01");
  // f5 and e5 differ only in bit 4, so comparing from bit 8 down finds x larger, while from bit 3
  // down both read 0101.
  EXPECT_EQ(x.restcompare(y, 8), 1);
  EXPECT_EQ(x.restcompare(y, 3), 0);
  EXPECT_EQ(y.restcompare(y, 15), 0);
}

TEST(LongnumberRecord, SmallHelpers) {
  longnumber number(3);
  // fillbytes sets every byte to 7 and clears counted.
  number.fillbytes(0x07);
  EXPECT_FALSE(number.counted);
  EXPECT_EQ(number.lowword(), 0x070707u) << "missing fourth byte reads as zero";
  EXPECT_TRUE(number.lowtwoset());
  longnumber other;
  load(other, "07 00 07 07");
  // Against 07 00 07 07 the expected count is 2.
  EXPECT_EQ(number.equalbytes(other), 2u);
  number.countboth(other);
  EXPECT_TRUE(number.counted);
  EXPECT_CACHE_OK(number);
}

}  // namespace
}  // namespace mites
