/*
 * Checks longnumber's conversions between numbers and texts of single-byte characters, decimal,
 * hexadecimal and grouped binary numerals, and long double. Hand cases fix the exact buffers, the
 * returned results and the messages posted for refusals. Random values are compared with GMP in
 * both directions. The fast decimal and hex parse is compared with test::reference_fromnumeral,
 * field by field and message by message. A RecordingSink made inside a test captures the messages
 * so they can be compared.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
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

// Builds expected sink entries, each text paired with "News:".
Entries news(std::initializer_list<std::string> texts) {
  Entries entries;
  for (const std::string& text : texts) entries.push_back({text, "News:"});
  return entries;
}

Bytes buffer_of(const longnumber& number) { return Bytes(number.buf, number.buf + number.size); }

// Each character becomes one byte, the first character lowest: "AB" is 65 + 256 · 66. The 30-byte
// buffer shrinks to exactly two bytes.
TEST(LongnumberConversion, FromstringOneBytePerCharacter) {
  RecordingSink sink;
  longnumber number(30);
  ASSERT_TRUE(number.fromstring("AB"));
  EXPECT_EQ(buffer_of(number), from_hex("41 42")) << "exactly n bytes, first character lowest";
  EXPECT_EQ(test::to_mpz(number), Mpz(256 * 66 + 65));
  // The UTF-8 text is read by code point, so é (U+00E9) becomes the single byte e9, not its two
  // UTF-8 bytes.
  ASSERT_TRUE(number.fromstring("\xc3\xa9z"));  // é (U+00E9) and z
  EXPECT_EQ(buffer_of(number), from_hex("e9 7a"));
  EXPECT_CACHE_OK(number);
  EXPECT_TRUE(sink.entries().empty());

  // An empty text is refused, yet it leaves len 0, unlike the refused numerals further down, which
  // keep the old value.
  EXPECT_FALSE(number.fromstring(""));
  EXPECT_EQ(number.len, 0u);
  EXPECT_CACHE_OK(number);
}

TEST(LongnumberConversion, FromstringRefusesCharactersAboveOneByte) {
  const std::string refusal = "text has characters above 255:\n they do not fit one byte each";
  // Code points above 255 and a malformed byte are refused the same way: one message, and the
  // value stays at 77.
  for (const char* text : {"a\xc5\x81", "\xe2\x82\xac", "ab\xff"}) {  // Ł, €, a malformed byte
    RecordingSink sink;
    longnumber number;
    number.setint(77);
    EXPECT_FALSE(number.fromstring(text));
    EXPECT_EQ(number.lowword(), 77u) << "value unchanged";
    EXPECT_EQ(sink.entries(), news({refusal}));
  }
}

// The bytes after the first zero byte (the 41) are ignored. The buffer is trimmed to len 4 + 1 = 5
// bytes, and byte e9 comes back as UTF-8 é.
TEST(LongnumberConversion, TostringStopsAtTheFirstZeroByte) {
  RecordingSink sink;
  longnumber number;
  std::string text = "old";
  Bytes bytes = from_hex("48 e9 00 41 00 00");
  number.frombytes(bytes.data(), 6);
  ASSERT_TRUE(number.tostring(text, false));
  EXPECT_EQ(text, "H\xc3\xa9");
  EXPECT_EQ(number.size, 5u) << "trimmed";
  EXPECT_TRUE(sink.entries().empty());
  ASSERT_TRUE(number.fromstring("Jumping mites \xc3\xbf"));
  // With true, the text is also posted to the sink as a message.
  ASSERT_TRUE(number.tostring(text, true));
  EXPECT_EQ(text, "Jumping mites \xc3\xbf");
  EXPECT_EQ(sink.entries(), news({"Jumping mites \xc3\xbf"}));
}

// A bad character is reported at its position and reading restarts after it. Only the last bad one
// is reported ("x1y2" names position 2), and the value is made from the digits after it. A text
// that ends in a bad character returns false with the value 0.
TEST(LongnumberConversion, DecimalAndHexadecimalTexts) {
  struct {
    const char* text;
    unsigned base;
    bool result;
    unsigned value;
    const char* message;
  } cases[] = {
      {"123", 10, true, 123, nullptr},
      {"0000", 10, true, 0, nullptr},
      {"12x45", 10, true, 45, "non_number encountered\n at position 2"},
      {"12x", 10, false, 0, "non_number encountered\n at position 2"},
      {"x1y2", 10, true, 2, "non_number encountered\n at position 2"},
      {"1\xc4\xb1", 10, false, 0, "non_number encountered\n at position 1"},  // U+0131: low byte '1'
      {"ff", 16, true, 255, nullptr},
      {"FF", 16, true, 255, nullptr},
      {"DeadBeef", 16, true, 0xdeadbeef, nullptr},
      {"1G", 16, false, 0, "non_hexnumber encountered\n at position 1"},
      {"g1", 16, true, 1, "non_hexnumber encountered\n at position 0"},
  };
  for (const auto& c : cases) {
    RecordingSink sink;
    longnumber number;
    number.setint(99);
    const bool result = c.base == 10 ? number.fromdecimal(c.text) : number.fromhex(c.text);
    EXPECT_EQ(result, c.result) << c.text;
    EXPECT_EQ(test::to_mpz(number), Mpz(c.value)) << c.text;
    EXPECT_EQ(sink.entries(), c.message ? news({c.message}) : Entries{}) << c.text;
    EXPECT_CACHE_OK(number);
  }
}

// An empty numeral is refused before anything changes: the value stays 99.
TEST(LongnumberConversion, EmptyNumeralIsRefused) {
  RecordingSink sink;
  longnumber number;
  number.setint(99);
  EXPECT_FALSE(number.fromdecimal(""));
  EXPECT_FALSE(number.fromhex(""));
  EXPECT_EQ(number.lowword(), 99u);
  EXPECT_EQ(sink.entries(), news({"empty string", "empty string"}));
}

// Hand computation: the numerals of small values, binary in groups of eight
// from the least significant digit, each group followed by a space.
TEST(LongnumberConversion, BinaryAndHexadecimalOutput) {
  struct {
    unsigned value;
    const char *binary, *hex;
  } cases[] = {
      {0, "0", "0"},
      {5, "101 ", "5"},
      {255, "11111111 ", "ff"},
      {256, "1 00000000 ", "100"},
      {0x1234567, "1 00100011 01000101 01100111 ", "1234567"},
  };
  // Zero gives a bare "0" with no trailing space; hex output is lower case without leading zeros.
  for (const auto& c : cases) {
    longnumber number;
    number.setint(c.value);
    std::string text;
    ASSERT_TRUE(number.tobinary(text));
    EXPECT_EQ(text, c.binary);
    ASSERT_TRUE(number.tohex(text));
    EXPECT_EQ(text, c.hex);
  }
}

TEST(LongnumberConversion, TextLengthLimits) {
  struct {
    std::int32_t bytes;
    bool (longnumber::*convert)(std::string&);
    bool fits;
  } cases[] = {
      {3640, &longnumber::tobinary, true},  {3641, &longnumber::tobinary, false},
      {16383, &longnumber::tohex, true},    {16384, &longnumber::tohex, false},
      {13606, &longnumber::todecimal, true}, {13607, &longnumber::todecimal, false},
  };
  // With every byte 0x81, the grouped binary text takes nine characters per byte: 3640 · 9 = 32760
  // fits below 32767 and 3641 · 9 = 32769 does not. The hex text takes two per byte, 2 · 16383 =
  // 32766. The decimal pair brackets the same limit.
  for (const auto& c : cases) {
    RecordingSink sink;
    Bytes bytes(static_cast<std::size_t>(c.bytes), 0x81);
    longnumber number;
    number.frombytes(bytes.data(), c.bytes);
    std::string text = "unchanged";
    EXPECT_EQ((number.*c.convert)(text), c.fits) << c.bytes;
    if (c.fits) {
      EXPECT_LE(text.size(), 32767u);
      EXPECT_TRUE(sink.entries().empty());
    } else {
      // A refusal leaves the output text untouched.
      EXPECT_EQ(text, "unchanged");
      EXPECT_EQ(sink.entries(), news({"number too large\nfor wxString"}));
    }
  }
}

TEST(LongnumberConversion, Revstring) {
  struct {
    const char *in, *out;
  } cases[] = {{"123", "321"}, {"ab", "ba"}, {"", ""}, {"x", "x"}, {"a\xc3\xa9z", "z\xc3\xa9" "a"}};
  for (const auto& c : cases) {
    std::string text = c.in;
    longnumber::revstring(text);
    EXPECT_EQ(text, c.out);
  }
}

TEST(LongnumberConversion, Reals) {
  longnumber number;
  // fromreal truncates toward zero: 65535.9 gives 65535, and 65536 trims to bytes 00 00 01 00.
  ASSERT_TRUE(number.fromreal(65535.9L));
  EXPECT_EQ(number.lowword(), 65535u);
  ASSERT_TRUE(number.fromreal(65536.0L));
  number.trimnum();
  EXPECT_EQ(buffer_of(number), from_hex("00 00 01 00"));
  // A negative value, infinity and NaN are refused and leave 65536 in place.
  for (long double bad : {-1.0L, std::numeric_limits<long double>::infinity(),
                          std::numeric_limits<long double>::quiet_NaN()}) {
    EXPECT_FALSE(number.fromreal(bad));
    EXPECT_EQ(number.lowword(), 65536u) << "unchanged";
  }

  long double out = -5;
  number.setint(65541);
  ASSERT_TRUE(number.toreal(out));
  EXPECT_EQ(out, 65541.0L);
  // Zero is refused by toreal, and the output keeps its old -5.
  longnumber zero;
  out = -5;
  EXPECT_FALSE(zero.toreal(out));
  EXPECT_EQ(out, -5.0L);
  // 129 bytes of 01 are refused by toreal, while 128 bytes of ff convert to a finite value.
  Bytes wide(129, 1), narrow(128, 0xff);
  number.frombytes(wide.data(), 129);
  EXPECT_FALSE(number.toreal(out));
  number.frombytes(narrow.data(), 128);
  ASSERT_TRUE(number.toreal(out));
  EXPECT_TRUE(std::isfinite(out));

  RecordingSink sink;
  number.setint(1000000);
  EXPECT_EQ(number.todouble(), 1e6);
  EXPECT_EQ(sink.entries(), news({"longnumber converted"}));
}

TEST(LongnumberConversion, RealsAgreeWithGmpUpToTwoToTheFiftyThree) {
  std::mt19937_64 rng(53);
  for (int trial = 0; trial < 2000; ++trial) {
    // Fifty-three random bits divided by 2^53 and scaled by 2^e, with e up to 53, keep x below
    // 2^53, where the floor is exact in double.
    const int exponent = static_cast<int>(rng() % 54);
    const double x = std::ldexp(static_cast<double>(rng() >> 11) / 9007199254740992.0, exponent);
    longnumber number;
    ASSERT_TRUE(number.fromreal(x));
    Mpz expected;
    mpz_set_d(expected.get(), std::floor(x));
    ASSERT_EQ(test::to_mpz(number), expected) << x;
    EXPECT_CACHE_OK(number);
    long double back = 0;
    // Zero is skipped because toreal refuses it.
    if (number.len > 0) {
      ASSERT_TRUE(number.toreal(back));
      EXPECT_EQ(back, std::floor(x));
    }
  }
}

// Mpz's binary text grouped as tobinary groups it.
std::string grouped_binary(const Mpz& value) {
  // Places a space after each digit whose distance from the right end is a multiple of 8: "101"
  // becomes "101 ".
  const std::string digits = value.str(2);
  std::string text;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    text.push_back(digits[i]);
    if ((digits.size() - 1 - i) % 8 == 0) text.push_back(' ');
  }
  return text;
}

TEST(LongnumberConversion, TextsBothWaysAgreeWithGmp) {
  RecordingSink sink;
  std::mt19937_64 rng(1010);
  for (int trial = 0; trial < 1500; ++trial) {
    const unsigned bits = 1 + static_cast<unsigned>(rng() % 4096);
    Mpz value = test::make_operand(rng, bits, static_cast<test::Shape>(trial % test::shape_count));
    longnumber number;
    test::assign_with_spare(number, value, rng() % 5);
    std::string text;
    ASSERT_TRUE(number.todecimal(text));
    ASSERT_EQ(text, value.str(10));
    ASSERT_TRUE(number.tohex(text));
    ASSERT_EQ(text, value.str(16));
    ASSERT_TRUE(number.tobinary(text));
    ASSERT_EQ(text, grouped_binary(value));

    longnumber parsed;
    ASSERT_TRUE(parsed.fromdecimal(value.str(10)));
    ASSERT_EQ(test::to_mpz(parsed), value);
    EXPECT_CACHE_OK(parsed);
    std::string upper = value.str(16);
    // On odd trials the hex numeral is upper-cased, to check that fromhex takes both cases.
    if (trial % 2) {
      for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    ASSERT_TRUE(parsed.fromhex(upper));
    ASSERT_EQ(test::to_mpz(parsed), value);
    EXPECT_CACHE_OK(parsed);
  }
  EXPECT_TRUE(sink.entries().empty());
}

// The word-array parse leaves the same record as the digit-by-digit form,
// buffer size included, also when a bad character ends it early.
TEST(LongnumberConversion, NumeralsLeaveTheSameRecordsAsDigitByDigit) {
  std::mt19937_64 rng(99);
  // 'z' and the space are the only characters no numeral accepts. The repeated digits make long
  // runs of zeros, nines and f's more common.
  const char alphabet[] = "0123456789abcdefABCDEF0000099999ffffz ";
  for (int trial = 0; trial < 300; ++trial) {
    const unsigned base = trial % 2 == 0 ? 10 : 16;
    std::string text(1 + rng() % 200, '0');
    for (char& c : text) c = alphabet[rng() % (sizeof alphabet - 1)];
    // On every third trial the bad characters are replaced, so both parses see a clean numeral of
    // the trial's base.
    if (trial % 3 == 0) {
      for (char& c : text) {
        if (base == 10 && !std::isdigit(static_cast<unsigned char>(c))) c = '7';
        if (base == 16 && !std::isxdigit(static_cast<unsigned char>(c))) c = 'e';
      }
    }
    longnumber fast(3), literal(3);
    bool fast_result = false, literal_result = false;
    Entries fast_news, literal_news;
    {
      RecordingSink sink;
      fast_result = base == 10 ? fast.fromdecimal(text) : fast.fromhex(text);
      fast_news = sink.entries();
    }
    {
      RecordingSink sink;
      literal_result = test::reference_fromnumeral(literal, text, base);
      literal_news = sink.entries();
    }
    EXPECT_EQ(fast_result, literal_result) << text;
    // state_of compares the whole record, buffer size included.
    EXPECT_EQ(test::state_of(fast), test::state_of(literal)) << text;
    EXPECT_EQ(fast_news, literal_news) << text;
  }
}

}  // namespace
}  // namespace mites
