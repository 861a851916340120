/*
 * Checks frombytes and todecimal of longnumber. Bytes go in least significant first and must come
 * out as the decimal text GMP gives. The tests cover refused byte counts, overlapping sources, the
 * buffer trim todecimal performs, and the text length at which it refuses. Messages are captured
 * by a RecordingSink and compared with the exact warning texts.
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

// Hand computation: byte 0 is the least significant (01 02 is 2 * 256 + 1).
TEST(LongnumberDecimal, FrombytesReadsLeastSignificantFirst) {
  struct {
    const char* bytes;
    const char* decimal;
    std::uint32_t len;
  } cases[] = {
      {"01 02", "513", 2},
      {"00 00 00 01", "16777216", 4},
      {"e8 03", "1000", 2},
      {"09", "9", 1},
      {"0a 00 00", "10", 1},
      {"00", "0", 0},
  };
  // The number starts with one byte, and frombytes sets the buffer to exactly n bytes; high zero
  // bytes do not count in len ("0a 00 00" has len 1).
  for (const auto& c : cases) {
    Bytes bytes = from_hex(c.bytes);
    longnumber number(1);
    ASSERT_TRUE(number.frombytes(bytes.data(), static_cast<std::int32_t>(bytes.size())));
    EXPECT_EQ(number.size, bytes.size()) << "exactly n bytes";
    EXPECT_EQ(number.len, c.len);
    EXPECT_CACHE_OK(number);
    std::string text = "old";
    ASSERT_TRUE(number.todecimal(text));
    EXPECT_EQ(text, c.decimal);
  }
}

TEST(LongnumberDecimal, DigestsOfSixtyFiveBytes) {
  using test::Mpz;
  // 65 bytes of ff are 2^520 - 1, which has 157 decimal digits; 65 zero bytes print as "0".
  Bytes ones(65, 0xff), zeros(65, 0);
  longnumber number;
  std::string text;
  ASSERT_TRUE(number.frombytes(ones.data(), 65));
  ASSERT_TRUE(number.todecimal(text));
  EXPECT_EQ(text.size(), 157u);
  EXPECT_EQ(text.front(), '3') << "2^520 - 1 is about 3.4 * 10^156";
  Mpz expected;
  mpz_ui_pow_ui(expected.get(), 256, 65);
  mpz_sub_ui(expected.get(), expected.get(), 1);
  EXPECT_EQ(text, expected.str());

  ASSERT_TRUE(number.frombytes(zeros.data(), 65));
  ASSERT_TRUE(number.todecimal(text));
  EXPECT_EQ(text, "0");
}

TEST(LongnumberDecimal, TodecimalTrimsTheBuffer) {
  Bytes bytes = from_hex("39 30 00 00 00 00 00");  // 12345
  longnumber number;
  ASSERT_TRUE(number.frombytes(bytes.data(), 7));
  std::string text;
  ASSERT_TRUE(number.todecimal(text));
  EXPECT_EQ(text, "12345");
  // todecimal trims the seven-byte buffer to len 2 + 1 = 3 bytes.
  EXPECT_EQ(number.size, 3u);
  EXPECT_CACHE_OK(number);
}

TEST(LongnumberDecimal, FrombytesOfNoBytesIsRefused) {
  RecordingSink sink;
  Bytes bytes = from_hex("07");
  longnumber number;
  ASSERT_TRUE(number.frombytes(bytes.data(), 1));
  // Counts of 0 and of -5 are refused with one warning each, and the earlier byte 07 stays.
  EXPECT_FALSE(number.frombytes(bytes.data(), 0));
  EXPECT_FALSE(number.frombytes(bytes.data(), -5));
  EXPECT_EQ(number.size, 1u);
  EXPECT_EQ(number.buf[0], 7);
  EXPECT_EQ(sink.entries(), (std::vector<RecordingSink::Entry>(
                                2, {"warning: longnum of length 0 \ndoes not make sense!", "News:"})));
}

TEST(LongnumberDecimal, FrombytesFromItsOwnBuffer) {
  Bytes bytes = from_hex("01 02 03 04 05 06");
  longnumber number;
  ASSERT_TRUE(number.frombytes(bytes.data(), 6));
  // The source lies inside the number's own buffer, and the copy must still yield 03 04 05.
  ASSERT_TRUE(number.frombytes(number.buf + 2, 3));
  EXPECT_EQ(Bytes(number.buf, number.buf + number.size), from_hex("03 04 05"));
}

// 13607 bytes of 0x5a are refused, with the output text left unchanged; 13606 bytes convert to a
// text no longer than 32767.
TEST(LongnumberDecimal, SizeLimitOfTheText) {
  RecordingSink sink;
  Bytes bytes(13607, 0x5a);
  longnumber number;
  ASSERT_TRUE(number.frombytes(bytes.data(), 13607));
  std::string text = "unchanged";
  EXPECT_FALSE(number.todecimal(text));
  EXPECT_EQ(text, "unchanged");
  EXPECT_EQ(sink.entries(), (std::vector<RecordingSink::Entry>{{"number too large\nfor wxString", "News:"}}));

  // Clears the first refusal so the following check sees only messages from the accepted size.
  sink.clear();
  ASSERT_TRUE(number.frombytes(bytes.data(), 13606));
  ASSERT_TRUE(number.todecimal(text));
  EXPECT_EQ(text, test::mpz_of_bytes(Bytes(13606, 0x5a)).str());
  EXPECT_LE(text.size(), 32767u);
  EXPECT_TRUE(sink.entries().empty());
}

TEST(LongnumberDecimal, AgreesWithGmpOnRandomAndSpecialValues) {
  std::mt19937_64 rng(5104);
  for (int trial = 0; trial < 3000; ++trial) {
    const unsigned bits = 1 + static_cast<unsigned>(rng() % 4096);
    const auto shape = static_cast<test::Shape>(trial % test::shape_count);
    test::Mpz value = test::make_operand(rng, bits, shape);
    Bytes bytes = test::bytes_of(value);
    // Appends 0 to 5 high zero bytes, which must change neither the text nor the value.
    bytes.resize(bytes.size() + rng() % 6, 0);  // spare high zero bytes
    longnumber number;
    ASSERT_TRUE(number.frombytes(bytes.data(), static_cast<std::int32_t>(bytes.size())));
    EXPECT_CACHE_OK(number);
    std::string text;
    ASSERT_TRUE(number.todecimal(text));
    ASSERT_EQ(text, value.str()) << bits << " bits, shape " << static_cast<int>(shape);
    EXPECT_EQ(test::to_mpz(number), value);
    // After todecimal the buffer is trimmed to one byte above len.
    EXPECT_EQ(number.size, number.len + 1);
    EXPECT_CACHE_OK(number);
  }
}

}  // namespace
}  // namespace mites
