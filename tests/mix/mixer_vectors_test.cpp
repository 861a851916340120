// Known answers of the core and composite mixers: every byte of these results
// is stored in files, so any drift is a format break. The numbers are
// reference answers worked out from the byte rules before the fast code
// existed; the literal mixers (tests/support/literal) reproduce them.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "literal/reference_mixers.h"
#include "mix/keyed.h"
#include "mix/mixers.h"
#include "test_support.h"

namespace mites {
namespace {

using test::Bytes;
using test::from_hex;
using test::to_hex;

using MixFn = std::function<bool(std::int32_t, const byte*, byte*, std::int32_t)>;

struct MixCase {
  const char* name;
  MixFn mix;
  std::int32_t count;
  const char* in;
  const char* expected;
};

std::string apply(const MixCase& c) {
  Bytes in = from_hex(c.in);
  Bytes out(in.size(), 0xee);
  EXPECT_TRUE(c.mix(static_cast<std::int32_t>(in.size()), in.data(), out.data(), c.count));
  return to_hex(out);
}

// The literal form of a mixer of the table below, by its name.
MixFn literal_mixer(const std::string& name) {
  if (name == "bytmixa") return reference::bytmixa;
  if (name == "bytmixb") return reference::bytmixb;
  if (name == "bytmixit") return reference::bytmixit;
  return reference::bytmixpair;
}

// Where the numbers come from: reference answers worked out from the byte
// rules before the fast mixers existed (the short ones traced by hand); the
// literal mixers give every one of them too, checked in the loop.
TEST(MixerVectors, KnownAnswers) {
  const MixCase cases[] = {
      {"bytmixa", bytmixa, 1, "00 00", "7f 00"},
      {"bytmixa", bytmixa, 1, "61 62 63", "f2 eb 06"},
      {"bytmixa", bytmixa, 1, "00 01 02 03 04 05 06 07", "02 3f 60 84 3a 17 f8 60"},
      {"bytmixa", bytmixa, 1, "ff 00 80 7f 01", "04 40 4f 11 6e"},
      {"bytmixa", bytmixa, 2, "00 00", "87 fc"},
      {"bytmixa", bytmixa, 2, "61 62 63", "0f 0f b5"},
      // pass 2 meets d = 256 here: the carry term matters
      {"bytmixa", bytmixa, 1, "e9 37 61 07 db da", "2f aa 03 1d a4 30"},
      {"bytmixb", bytmixb, 1, "00 00", "8f 5f"},
      {"bytmixb", bytmixb, 1, "61 62 63", "74 32 b8"},
      {"bytmixb", bytmixb, 1, "00 01 02 03 04 05 06 07", "65 d8 d6 d9 5a 49 76 40"},
      {"bytmixb", bytmixb, 1, "ff 00 80 7f 01", "d3 37 09 e1 d0"},
      {"bytmixb", bytmixb, 2, "00 00", "a7 d8"},
      {"bytmixb", bytmixb, 2, "61 62 63", "98 cc 00"},
      {"bytmixit", bytmixit, 1, "61 62 63", "0a 56 47"},
      {"bytmixit", bytmixit, 1, "00 01 02 03 04 05 06 07", "b8 b9 87 fd 75 a0 e0 89"},
      {"bytmixit", bytmixit, 2, "61 62 63", "e1 b9 7d"},
      {"bytmixpair", bytmixpair, 1, "61 62 63", "b1 36 5c"},
      {"bytmixpair", bytmixpair, 1, "00 01 02 03 04 05 06 07", "2a f1 b9 97 70 e6 5d 6d"},
      {"bytmixpair", bytmixpair, 2, "61 62 63", "78 90 ca"},
      {"bytmixpair", bytmixpair, 2, "00 01 02 03 04 05 06 07", "15 e2 23 d8 99 bd 5d 81"},
  };
  for (const MixCase& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " count " + std::to_string(c.count) + " on " + c.in);
    EXPECT_EQ(apply(c), c.expected);
    EXPECT_EQ(apply({c.name, literal_mixer(c.name), c.count, c.in, c.expected}), c.expected) << "literal form";
    // the same result in place
    Bytes w = from_hex(c.in);
    ASSERT_TRUE(c.mix(static_cast<std::int32_t>(w.size()), w.data(), w.data(), c.count));
    EXPECT_EQ(to_hex(w), c.expected);
  }
}

// Hand computation: forward sums from byte 0 (plus a), then backward sums.
TEST(MixerVectors, Bytchain) {
  struct {
    const char* in;
    int a, b;
    const char* expected;
  } cases[] = {
      {"61 62 63", 127, 1, "cc eb a7"},
      {"61 62 63", 63, 7, "2a 83 73"},
      {"01 02 03 04 05 06 07 08 09 0a", 127, 1, "08 87 03 7b ee 5b c1 1f 74 bf"},
  };
  for (const auto& c : cases) {
    Bytes w = from_hex(c.in);
    ASSERT_TRUE(bytchain(static_cast<std::int32_t>(w.size()), w.data(), c.a, c.b));
    EXPECT_EQ(to_hex(w), c.expected) << c.in << " with " << c.a << ", " << c.b;
  }
}

TEST(MixerVectors, KbytmixxWithoutKey) {
  Bytes a = from_hex("61 62 63");
  Bytes out(3);
  Bytes b2 = from_hex("00 01");
  ASSERT_TRUE(kbytmixx(3, a.data(), out.data(), 2, b2.data(), 1, 9, 0, nullptr));
  EXPECT_EQ(to_hex(out), "9c d6 7b");
  Bytes b5 = from_hex("00 01 02 03 04");
  ASSERT_TRUE(kbytmixx(3, a.data(), out.data(), 5, b5.data(), 1, 20, 0, nullptr));
  EXPECT_EQ(to_hex(out), "39 fb bb");
}

}  // namespace
}  // namespace mites
