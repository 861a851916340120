/*
 * Checks dofeistel, the single-block Feistel transform, three ways: against fixed answers, against
 * itself run with the round count negated, and against the literal reference transform byte for
 * byte. The tests also cover how dofeistel reads its arguments. A round count of 252 acts as -4,
 * zero rounds write nothing, an odd length loses its last byte, and a 1-byte block is refused.
 * Messages are captured by a RecordingSink while it exists. run_feistel bundles result, output and
 * messages so that a single equality compares whole outcomes across sizes, placements and key
 * shapes.
 */
#include "cipher/feistel.h"

#include <gtest/gtest.h>

#include <random>

#include "common/news.h"
#include "literal/reference_mixers.h"
#include "test_support.h"

namespace mites {
namespace {

using test::Bytes;
using test::from_hex;
using test::to_hex;

// Byte i holds i, cut to a byte, which gives a fixed and recognizable input; size 20 gives the
// bytes 00 to 13 hex.
Bytes counting_block(std::size_t size) {
  Bytes block(size);
  for (std::size_t i = 0; i < size; ++i) block[i] = static_cast<byte>(i);
  return block;
}

// Reference answers of the round rules, worked out before the code existed:
// one round leaves the old right half on the left, as it must; the literal
// Feistel transform (tests/support/literal) gives the same bytes.
TEST(Feistel, KnownAnswersWithoutKeyMaterial) {
  struct {
    int rounds;
    const char* expected;
  } cases[] = {
      {1, "0a 0b 0c 0d 0e 0f 10 11 12 13 d4 bd 53 b1 c8 59 e5 06 27 7c"},
      {2, "d4 bd 53 b1 c8 59 e5 06 27 7c 09 0d a7 b9 c4 9d a5 8f 6f 36"},
  };
  for (const auto& c : cases) {
    Bytes in = counting_block(20);
    Bytes out(20);
    // Key length 0, no raw key, mix count 1 and no stretched key make the answer depend on the
    // round rules alone.
    ASSERT_TRUE(dofeistel(20, 0, in.data(), out.data(), nullptr, c.rounds, 1, 0, nullptr));
    EXPECT_EQ(to_hex(out), c.expected) << c.rounds << " rounds";
    Bytes literal(20);
    ASSERT_TRUE(reference::dofeistel(20, 0, in.data(), literal.data(), nullptr, c.rounds, 1, 0, nullptr));
    EXPECT_EQ(to_hex(literal), c.expected) << c.rounds << " rounds, literal form";
    Bytes back(20);
    // The negated round count must undo the forward transform exactly.
    ASSERT_TRUE(dofeistel(20, 0, out.data(), back.data(), nullptr, -c.rounds, 1, 0, nullptr));
    EXPECT_EQ(back, in) << c.rounds << " rounds back";
  }
}

// Twenty trials use random even sizes of 2 to 160 bytes, raw keys of 1 to 40 bytes and a 65-byte
// stretched key; the fixed seed makes any failure repeatable.
TEST(Feistel, RoundTripsRandomBlocksAndKeys) {
  std::mt19937_64 generator(20261215);
  for (int trial = 0; trial < 20; ++trial) {
    std::size_t size = 2 * (1 + generator() % 80);
    Bytes block = test::random_bytes(generator, size);
    Bytes key = test::random_bytes(generator, 1 + generator() % 40);
    Bytes stretched = test::random_bytes(generator, 65);
    auto n = static_cast<std::int32_t>(size);
    auto klen = static_cast<std::int32_t>(key.size());
    Bytes enciphered = block;
    // Input and output are the same buffer, so the transform must work in place.
    ASSERT_TRUE(dofeistel(n, klen, enciphered.data(), enciphered.data(), key.data(), 4, 2, 65,
                          stretched.data()));
    // Guards against a transform that passes the block through unchanged.
    EXPECT_NE(enciphered, block);
    Bytes back(size);
    ASSERT_TRUE(dofeistel(n, klen, enciphered.data(), back.data(), key.data(), -4, 2, 65,
                          stretched.data()));
    EXPECT_EQ(back, block) << "size " << size << " key " << key.size();
  }
}

// Read as a signed byte, 252 is -4, so it undoes the 4-round result just as -4 does.
TEST(Feistel, RoundsAreReadAsSignedByte) {
  Bytes in = counting_block(20);
  Bytes enciphered(20), by_minus_four(20), by_252(20);
  ASSERT_TRUE(dofeistel(20, 0, in.data(), enciphered.data(), nullptr, 4, 1, 0, nullptr));
  ASSERT_TRUE(
      dofeistel(20, 0, enciphered.data(), by_minus_four.data(), nullptr, -4, 1, 0, nullptr));
  ASSERT_TRUE(dofeistel(20, 0, enciphered.data(), by_252.data(), nullptr, 252, 1, 0, nullptr));
  EXPECT_EQ(by_252, in);
  EXPECT_EQ(by_minus_four, in);
}

TEST(Feistel, ZeroRoundsLeavesOutputUnwritten) {
  Bytes in = counting_block(20);
  // The 0xaa marker shows whether any byte was written.
  Bytes out(20, 0xaa);
  EXPECT_TRUE(dofeistel(20, 0, in.data(), out.data(), nullptr, 0, 1, 0, nullptr));
  EXPECT_EQ(out, Bytes(20, 0xaa));
}

// A 131-byte call works on 130 bytes, so byte 130 keeps its marker and the rest equals a plain
// 130-byte call; a 1-byte block fails and leaves its output alone.
TEST(Feistel, OddAndTooSmallBlocks) {
  RecordingSink news;
  Bytes in = counting_block(131);
  Bytes out(131, 0x5a);
  Bytes key = {1, 2, 3};
  ASSERT_TRUE(dofeistel(131, 3, in.data(), out.data(), key.data(), 4, 1, 0, nullptr));
  EXPECT_EQ(out[130], 0x5a);
  Bytes even_out(130);
  ASSERT_TRUE(dofeistel(130, 3, in.data(), even_out.data(), key.data(), 4, 1, 0, nullptr));
  // Only the first 130 bytes of out are compared, since even_out has that length.
  EXPECT_TRUE(std::equal(even_out.begin(), even_out.end(), out.begin()));

  Bytes tiny = {7};
  Bytes tiny_out = {9};
  EXPECT_FALSE(dofeistel(1, 3, tiny.data(), tiny_out.data(), key.data(), 4, 1, 0, nullptr));
  EXPECT_EQ(tiny_out[0], 9);
  // The odd-size warning comes first, then the refusal of the 1-byte block.
  EXPECT_EQ(news.texts(),
            (std::vector<std::string>{"ERROR\nblocklen must be even!!!\n truncating!!",
                                      "block too small"}));
  EXPECT_EQ(news.entries()[0].caption, "News:");
}

// Result, output (pre-filled with a marker) and messages of one dofeistel call.
struct FeistelOutcome {
  bool result = false;
  Bytes out;
  std::vector<std::string> news;
  // Defaulted equality covers result, bytes and messages, so a difference in any of them fails one
  // assertion.
  bool operator==(const FeistelOutcome&) const = default;
};

// Runs either implementation under identical conditions and returns what it did. The output starts
// as 0xee bytes so untouched positions show; for in-place runs it starts as a copy of in and also
// serves as the source. An empty stretched vector is passed as a null pointer with length 0.
template <typename Feistel>
FeistelOutcome run_feistel(Feistel feistel, const Bytes& in, std::int32_t size, const Bytes& key,
                           int rounds, std::int32_t count, const Bytes& stretched, bool in_place) {
  RecordingSink news;
  FeistelOutcome outcome;
  // Sized from in, not from size, because size can be -1 or 0 while in holds at least one byte.
  outcome.out.assign(in.size(), 0xee);
  const byte* source = in.data();
  if (in_place) {
    outcome.out = in;
    source = outcome.out.data();
  }
  const byte* skey = stretched.empty() ? nullptr : stretched.data();
  outcome.result =
      feistel(size, static_cast<std::int32_t>(key.size()), source, outcome.out.data(), key.data(),
              rounds, count, static_cast<std::int32_t>(stretched.size()), skey);
  outcome.news = news.texts();
  return outcome;
}

TEST(Feistel, EverySizeMatchesTheReference) {
  std::mt19937_64 generator(130);
  const int rounds_cycle[] = {4, -4, 1, -1, 2, 3, -3, 252, 0, -128};
  // Sizes run from -1 to 600 against a cycle of round counts that includes 0, 252 and -128, mix
  // counts 1 to 3, no stretched key on every fifth call and in-place work on every other call.
  for (std::int32_t size = -1; size <= 600; ++size) {
    const auto index = static_cast<std::size_t>(size + 1);
    // At least one byte, so the buffer is never empty even for sizes -1 and 0.
    Bytes in = test::random_bytes(generator, static_cast<std::size_t>(std::max(size, 1)));
    Bytes key = test::random_bytes(generator, generator() % 24);
    Bytes stretched = index % 5 == 0 ? Bytes{} : test::random_bytes(generator, 65);
    const int rounds = rounds_cycle[index % std::size(rounds_cycle)];
    const auto count = static_cast<std::int32_t>(1 + index % 3);
    // -128 rounds is costly: keep it to short blocks
    if (rounds == -128 && size > 40) continue;
    const bool in_place = index % 2 == 0;
    ASSERT_EQ(run_feistel(dofeistel, in, size, key, rounds, count, stretched, in_place),
              run_feistel(reference::dofeistel, in, size, key, rounds, count, stretched, in_place))
        << "size " << size << " key " << key.size() << " rounds " << rounds << " count " << count;
  }
}

TEST(Feistel, FileCipherShapeMatchesTheReference) {
  // 130-byte blocks, 4 rounds, mixcount 2, a 65-byte stretched key and raw keys of many lengths
  std::mt19937_64 generator(65);
  // The step 1 + klen/8 walks 1 to 8 one by one, then 10, 12, 14, 16, 19 and onward with widening
  // steps up to 200.
  for (std::size_t klen = 1; klen <= 200; klen += 1 + klen / 8) {
    Bytes in = test::random_bytes(generator, 130);
    Bytes key = test::random_bytes(generator, klen);
    Bytes stretched = test::random_bytes(generator, 65);
    for (int rounds : {4, -4}) {
      ASSERT_EQ(run_feistel(dofeistel, in, 130, key, rounds, 2, stretched, false),
                run_feistel(reference::dofeistel, in, 130, key, rounds, 2, stretched, false))
          << "key " << klen << " rounds " << rounds;
    }
  }
}

}  // namespace
}  // namespace mites
