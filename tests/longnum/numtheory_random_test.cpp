/*
 * Tests the random-value functions of the number-theory code: drawing with makerand, the once-only
 * weak-random warning, chaining with chainnum, mixing with mixnuma and mixnumb, stirring, and
 * drawing from a pool with poolrand. Mixers A and B are written out below as byte-vector
 * references that accept any length. They are checked against bytmixa and bytmixb wherever those
 * accept the length, and then used to predict what mixnuma and mixnumb do to every byte below the
 * top one. Each test catches the posted messages in a RecordingSink and compares their texts
 * exactly, so every expected warning is spelled out.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "common/news.h"
#include "longnum/longnumber.h"
#include "longnum/numtheory.h"
#include "longnum/numtheory_support.h"
#include "longnum/support.h"
#include "mix/bytes.h"
#include "mix/mixers.h"

namespace mites {
namespace {

using test::Bytes;
using test::from_hex;
using test::to_mpz;
using Texts = std::vector<std::string>;

// The exact text the stirring and pool functions are expected to post when a value is too short
// and warn is set.
const char* const too_short = "Warning!!!\n Random Longnumber too short\n WEAK random numbers!";

// Copies all size bytes, not just len, so spare zero bytes above the value take part in every
// comparison.
Bytes buffer_of(const longnumber& x) { return Bytes(x.buf, x.buf + x.size); }

// A record whose buffer holds exactly these bytes.
void load(longnumber& x, const Bytes& bytes) {
  x.frombytes(bytes.data(), static_cast<std::int32_t>(bytes.size()));
}

// Mixer A's and B's three passes written out for any n >= 1, the block
// mixers' n >= 2 included, for the one-byte blocks that they refuse.
void pass3(Bytes& w, std::uint32_t s, std::uint8_t a, std::uint8_t b) {
  const std::size_t n = w.size();
  std::size_t q = s;
  // Runs 2n steps, and each step takes its index from the data itself: q becomes the byte at (l +
  // q) mod n, reduced mod n.
  for (std::size_t l = 0; l < 2 * n; ++l) {
    q = w[(l + q) % n] % n;
    const std::uint8_t e = w[q];
    // Bit l mod 8 of the chosen byte picks the branch: if set, the byte is rotated by a and its
    // old value feeds b; if clear, it is rotated by b and feeds a; the casts wrap both
    // accumulators mod 256.
    if ((e >> (l % 8)) & 1) {
      w[q] = rotbyte(e, a % 8);
      b = static_cast<std::uint8_t>(b + e);
    } else {
      w[q] = rotbyte(e, b % 8);
      a = static_cast<std::uint8_t>(a + e);
    }
  }
}

// One round of mixer A: a forward pass over j, then a pass that hops from n / 2 along data-chosen
// positions, then pass3 seeded from the last hop position.
void reference_mixa_once(Bytes& w) {
  const std::size_t n = w.size();
  for (std::size_t j = 0; j < n; ++j) {
    std::uint8_t x = w[j];
    const std::size_t t = (j + w[x % n] % n) % n;
    // Bit 2 of t complements x before it enters the product, and bit 0 of t complements the stored
    // result.
    if (t & 4) w[j] = x = static_cast<std::uint8_t>(~x);
    // d lies in 0 .. 256 and j + d is cut to a byte, so d = 256 and d = 0 give the same byte.
    const unsigned d = (x * w[t] + j) % 257;
    w[j] = static_cast<std::uint8_t>(j + d);
    if (t & 1) w[j] = static_cast<std::uint8_t>(~w[j]);
    // Runs after w[j] is written, so when t equals j it is the fresh byte that gets rotated.
    w[t] = rotbyte(w[t], j % 8);
  }
  // The hop pass reads w but writes only into c, so every read sees first-pass bytes; positions it
  // never lands on keep their first-pass values.
  Bytes c = w;
  std::size_t p = n / 2;
  for (std::size_t k = 0; k < n; ++k) {
    const std::size_t pos = (k + w[w[(k + p) % n] % n] % n) % n;
    if (pos & 4) w[k] = static_cast<std::uint8_t>(~w[k]);
    const unsigned d = (k + w[pos] * w[p]) % 257;
    // d / 256 is 1 only for d = 256, adding one more before the cut to a byte.
    std::uint8_t v = static_cast<std::uint8_t>(d + k + d / 256);
    if (pos & 1) v = static_cast<std::uint8_t>(~v);
    // The result is stored at p, the position before the hop, rotated by p mod 8.
    c[p] = rotbyte(v, p % 8);
    p = pos;
  }
  w = c;
  // The seeds all come from the last hop: s = p, a = p and b = 2p, the last two cut to a byte.
  pass3(w, static_cast<std::uint32_t>(p), static_cast<std::uint8_t>(p), static_cast<std::uint8_t>(2 * p));
}

// One round of mixer B: a forward pass over j, a hop pass starting at 0, then pass3 seeded from
// where the hops end.
void reference_mixb_once(Bytes& w) {
  const std::size_t n = w.size();
  for (std::size_t j = 0; j < n; ++j) {
    std::uint8_t x = w[j];
    // t is found by a double lookup: the index is (w[j + 1] * x) mod n, and that byte mod n gives
    // t.
    const std::size_t t = w[(w[(j + 1) % n] * x) % n] % n;
    // When t equals j, nothing from w[t] is added; the byte only gets j + 63 on the next line.
    if (t != j) w[j] = x = static_cast<std::uint8_t>(x + rotbyte(w[t], (t + j) % 8));
    w[j] = static_cast<std::uint8_t>(x + j + 63);
    // Only even j complement w[t], after w[j] is written, so when t equals j the new byte is the
    // one complemented.
    if (j % 2 == 0) w[t] = static_cast<std::uint8_t>(~w[t]);
  }
  std::size_t p = 0, u = 0;
  for (std::size_t k = 0; k < n; ++k) {
    std::uint8_t y = w[p];
    u = y % n;
    if (u != p) w[p] = y = static_cast<std::uint8_t>(y + rotbyte(w[u], (p + u) % 8));
    w[p] = static_cast<std::uint8_t>(y + k + 63);
    if (k % 2 == 1) w[u] = static_cast<std::uint8_t>(~w[u]);
    // The next hop advances by k plus the byte just used, all mod n.
    p = (p + k + u) % n;
  }
  // The seeds use the final p and u: s = p, a = p and b = p + u, cut to a byte.
  pass3(w, static_cast<std::uint32_t>(p), static_cast<std::uint8_t>(p), static_cast<std::uint8_t>(p + u));
}

TEST(NumtheoryRandom, MakerandDrawsNonZeroValuesOfNBytes) {
  RecordingSink sink;
  // The warning is switched off, so the sink must stay empty at the end even though bytes are
  // drawn.
  set_weak_random_warning(false);
  std::vector<Bytes> seen;
  for (int i = 0; i < 20; ++i) {
    longnumber x;
    // makerand(x, 16) is expected to give 17 bytes with a zero top byte, a nonzero value and a
    // consistent cache.
    makerand(x, 16);
    EXPECT_EQ(x.size, 17u);
    EXPECT_EQ(x.buf[16], 0);
    EXPECT_GT(x.len, 0u);
    EXPECT_CACHE_OK(x);
    // Linear search over the earlier draws; each of the 20 buffers must be new.
    EXPECT_EQ(std::find(seen.begin(), seen.end(), buffer_of(x)), seen.end()) << "every draw differs";
    seen.push_back(buffer_of(x));
  }
  // Zero and negative byte counts are expected to replace a 40-byte record holding 0xabcd by a
  // one-byte 1.
  for (int n : {0, -1, -7}) {
    longnumber x(40);
    x.setint(0xabcd);
    makerand(x, n);
    EXPECT_EQ(x.size, 1u) << n;
    EXPECT_EQ(to_mpz(x), test::Mpz(1ul)) << n;
  }
  EXPECT_TRUE(sink.texts().empty());
}

TEST(NumtheoryRandom, WeakRandomWarningAtTheFirstDrawnByteOnly) {
  RecordingSink sink;
  set_weak_random_warning(true);
  longnumber x;
  // makerand with 0 draws no byte, so nothing is posted and the warning stays pending for the next
  // draw.
  makerand(x, 0);
  EXPECT_TRUE(sink.texts().empty()) << "no byte drawn";
  EXPECT_TRUE(weak_random_warning_pending());
  makerand(x, 5);
  // The second draw of 5 bytes must post nothing, because the first draw already posted the
  // warning and cleared it.
  makerand(x, 5);
  EXPECT_EQ(sink.texts(), Texts{"Warning, using weak random numbers"});
  EXPECT_FALSE(weak_random_warning_pending());
}

TEST(NumtheoryRandom, ChainnumOverTheBufferBelowItsTopByte) {
  struct Case {
    const char* bytes;
    int mode;
    const char* expected;
  } cases[] = {
      // Hand computation of the chaining sums, byte by byte mod 256.
      {"61 62 63 00", 2, "4b 6a 26 00"},  // forward, a added at len - 1, backward
      {"61 62 63 00", 1, "e0 43 a7 00"},  // forward only
      {"61 62 63", 2, "24 43 e2"},        // len = size: the top byte takes only the extra a
      {"05 00 00 00", 1, "84 85 86 00"},  // bytes above len take part
  };
  for (const Case& c : cases) {
    longnumber x;
    load(x, from_hex(c.bytes));
    // Each case runs chainnum with the same two arguments, 127 and 1, and only the mode varies, as
    // the case comments describe.
    EXPECT_TRUE(chainnum(x, 127, 1, static_cast<std::uint8_t>(c.mode))) << c.bytes;
    EXPECT_EQ(buffer_of(x), from_hex(c.expected)) << c.bytes << " mode " << c.mode;
    EXPECT_CACHE_OK(x);
  }
  // A default record is zero with 8 zero bytes; chainnum is expected to refuse it and leave those
  // bytes untouched.
  longnumber zero;
  EXPECT_FALSE(chainnum(zero, 127, 1, 2));
  EXPECT_EQ(buffer_of(zero), Bytes(8, 0));
}

TEST(NumtheoryRandom, MixnumRunsTheMixersOnAllButTheTopByte) {
  std::mt19937_64 rng(5);
  for (std::size_t n : {1u, 2u, 3u, 8u, 64u, 130u, 300u}) {
    for (int count : {0, 1, 3}) {
      Bytes bytes = test::random_bytes(rng, n + 1);
      // Makes the low byte odd; for n = 1 the next lines replace it again.
      bytes[0] |= 1;
      bytes[n] = static_cast<std::uint8_t>(rng() | 1);  // the top byte is part of the value
      // For n = 1 the low byte may be anything, zero included; the odd top byte still makes the
      // value two bytes long, so the mixers accept it.
      if (n == 1) bytes[0] = static_cast<std::uint8_t>(rng());
      // The references get only the n bytes below the top, because mixnuma and mixnumb are
      // expected to pass the top byte through unchanged.
      Bytes expected_a(bytes.begin(), bytes.end() - 1), expected_b = expected_a;
      for (int i = 0; i < count; ++i) {
        reference_mixa_once(expected_a);
        reference_mixb_once(expected_b);
      }
      // The block mixers take only n >= 2, so the cross-check of the references runs only for
      // those lengths.
      if (n >= 2) {
        // The reference is the block mixers themselves where they apply.
        Bytes block_a(bytes.begin(), bytes.end() - 1), block_b = block_a;
        // Source and destination are the same pointer, so the block is mixed in place.
        ASSERT_TRUE(bytmixa(static_cast<std::int32_t>(n), block_a.data(), block_a.data(), count));
        ASSERT_TRUE(bytmixb(static_cast<std::int32_t>(n), block_b.data(), block_b.data(), count));
        ASSERT_EQ(block_a, expected_a) << "reference of mixer A, n " << n;
        ASSERT_EQ(block_b, expected_b) << "reference of mixer B, n " << n;
      }
      // The untouched top byte is appended to each reference; with count 0 the expected buffers
      // equal the input.
      expected_a.push_back(bytes[n]);
      expected_b.push_back(bytes[n]);
      longnumber x, y;
      load(x, bytes);
      load(y, bytes);
      EXPECT_TRUE(mixnuma(x, count));
      EXPECT_TRUE(mixnumb(y, count));
      EXPECT_EQ(buffer_of(x), expected_a) << "n " << n << " count " << count;
      EXPECT_EQ(buffer_of(y), expected_b) << "n " << n << " count " << count;
      EXPECT_CACHE_OK(x);
    }
  }
}

TEST(NumtheoryRandom, MixnumRefusesValuesBelowTwoBytes) {
  longnumber x;
  // ff with three zero bytes above it has len 1, a single significant byte.
  load(x, from_hex("ff 00 00 00"));
  EXPECT_FALSE(mixnuma(x, 1));
  EXPECT_FALSE(mixnumb(x, 1));
  EXPECT_EQ(buffer_of(x), from_hex("ff 00 00 00"));
}

TEST(NumtheoryRandom, StirrandWarnsAboutShortValuesAndKeepsTheLength) {
  struct Case {
    std::size_t bytes;
    int warn;
    bool warned;
  } cases[] = {{2, 1, true}, {24, 1, true}, {25, 1, false}, {2, 0, false}, {65, 1, false}};
  std::mt19937_64 rng(9);
  // Both stirrers run through the same cases with one shared generator, so each call stirs fresh
  // bytes.
  for (auto* stir : {&stirrand, &stirrand2}) {
    for (const Case& c : cases) {
      RecordingSink sink;
      Bytes bytes = test::random_bytes(rng, c.bytes);
      // An odd top byte makes len equal size, so the length checks below start from the full
      // buffer.
      bytes.back() |= 1;
      longnumber x, twin;
      load(x, bytes);
      load(twin, bytes);
      EXPECT_TRUE(stir(x, 3, c.warn)) << c.bytes;
      EXPECT_TRUE(stir(twin, 3, c.warn));
      EXPECT_EQ(buffer_of(x), buffer_of(twin)) << "stirring is deterministic";
      EXPECT_NE(buffer_of(x), bytes);
      EXPECT_GE(x.len, c.bytes) << "never fewer significant bytes";
      EXPECT_EQ(x.size, c.bytes);
      EXPECT_CACHE_OK(x);
      // With warn 1, values of 2 or 24 bytes warn and values of 25 or 65 do not; the two texts are
      // one from stirring x and one from stirring twin.
      EXPECT_EQ(sink.texts(), (c.warned ? Texts{too_short, too_short} : Texts{})) << c.bytes;
    }
  }
}

TEST(NumtheoryRandom, StirringKeepsTheLengthOfManyShortValues) {
  std::mt19937_64 rng(10);
  RecordingSink sink;
  for (int round = 0; round < 500; ++round) {
    // Lengths of 2 .. 7 bytes with 0 .. 2 zero bytes above, stirred with 1 .. 3 passes and no
    // warning.
    const std::size_t length = 2 + rng() % 6;
    Bytes bytes = test::random_bytes(rng, length);
    bytes.back() = static_cast<std::uint8_t>(bytes.back() | 1);
    bytes.resize(length + rng() % 3, 0);  // spare bytes above the value
    longnumber x;
    load(x, bytes);
    ASSERT_TRUE(stirrand(x, 1 + static_cast<int>(rng() % 3), 0));
    EXPECT_GE(x.len, length);
  }
}

TEST(NumtheoryRandom, StirringRefusesOneByteValues) {
  longnumber x;
  // A one-byte value, which both stirrers are expected to refuse and leave at 200.
  x.setint(200);
  EXPECT_FALSE(stirrand(x, 1, 1));
  EXPECT_FALSE(stirrand2(x, 1, 1));
  EXPECT_EQ(to_mpz(x), test::Mpz(200ul));
}

TEST(NumtheoryRandom, TwoLaneStirringWithoutPassesLeavesTheRepairedTop) {
  // x XOR its own copy is zero; the length repair then sets byte L - 1 to 42.
  longnumber x;
  load(x, from_hex("11 22 33 00"));
  // Zero passes with warn 0; L is the value length 3, so byte 2 becomes 0x2a and the spare top
  // byte stays zero.
  EXPECT_TRUE(stirrand2(x, 0, 0));
  EXPECT_EQ(buffer_of(x), from_hex("00 00 2a 00"));
}

TEST(NumtheoryRandom, PoolDrawsSizeBytesFromTheStirredPool) {
  RecordingSink sink;
  longnumber x, other;
  load(x, from_hex("01 02 03 04 05 06 07 08"));
  load(other, from_hex("aa bb cc 00"));
  // x is expected to come back resized to 16 bytes while other is left as it was.
  EXPECT_TRUE(poolrand(x, 2, &other, 16, 40, 0));
  EXPECT_EQ(x.size, 16u);
  EXPECT_EQ(buffer_of(other), from_hex("aa bb cc 00")) << "other is only read";

  // The same draw again gives the same bytes.
  longnumber y;
  load(y, from_hex("01 02 03 04 05 06 07 08"));
  EXPECT_TRUE(poolrand(y, 2, &other, 16, 40, 0));
  // A second draw from the same starting bytes and the same other must give the same buffer, so
  // poolrand is deterministic for given inputs.
  EXPECT_EQ(buffer_of(y), buffer_of(x));

  // A pool of at most 24 bytes warns with warn 1; without other.
  longnumber z;
  load(z, from_hex("01 02 03 04 05 06 07 08"));
  EXPECT_TRUE(poolrand(z, 1, nullptr, 8, 0, 1));
  EXPECT_EQ(z.size, 8u);
  EXPECT_EQ(sink.texts(), Texts{too_short});
}

TEST(NumtheoryRandom, PoolOfAZeroValueOrTooFewBytes) {
  RecordingSink sink;
  longnumber one_byte(1);
  // A one-byte record is refused as a pool.
  EXPECT_FALSE(poolrand(one_byte, 1, nullptr, 1, 0, 0)) << "a pool below 2 bytes";

  // A zero value has no bytes to repeat into the pool; other's fill it.
  longnumber zero, other;
  other.setint(0x1234);
  // Expected to succeed and give a 12-byte result without posting anything.
  EXPECT_TRUE(poolrand(zero, 1, &other, 12, 30, 0));
  EXPECT_EQ(zero.size, 12u);
  EXPECT_TRUE(sink.texts().empty());
}

}  // namespace
}  // namespace mites
