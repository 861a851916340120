/*
 * Tests the block layer of the RSA code. prep_rsa lays data out as a four-byte length prefix, low
 * byte first, followed by the data, in blocks of a bytes whose last b bytes are padding. clean_rsa
 * checks that prefix and takes the data back out. enciph_d_rsa lays x out with block length len(n)
 * - 1 and two padding bytes, then applies the private exponent to each block and widens it to
 * len(n) bytes. deciph_e_rsa reverses this with e. RecordingSink captures the news text each
 * refusal sends, and reseeding the C library generator makes two padded layouts alike.
 */
#include "pubkey/rsa_blocks.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "common/news.h"
#include "pubkey/openssl_keys.h"
#include "test_support.h"

namespace mites {
namespace {

using test::Bytes;
using test::set_number;
using test::value_bytes;

// The exact news texts the refusals must send, compared whole, so any change of wording in the
// code under test has to be made here as well.
const std::string too_much_padding = "too much padding error! \n nothing left for codin!";
const std::string block_length = "Inconsisten Blocklength \n -> aborting clean_rsa()";
const std::string hibyte = "error in deciph_e_rsa \n hibyte not zero";
const std::string needs_private = "signature needs private key!!?!";
const std::string deciph_length = "inconsistent length in deciph\n out Blockmodulus!";

// Data bytes whose last byte is not zero, so that the value keeps them all.
Bytes data_of_length(std::size_t length, std::uint64_t seed) {
  std::mt19937_64 generator(seed);
  Bytes data = test::random_bytes(generator, length);
  if (!data.empty() && data.back() == 0) data.back() = 1;
  return data;
}

// Unlike value_bytes, takes every byte up to x.size, so padding and high zero bytes are part of
// the comparison.
Bytes all_bytes(const longnumber& x) { return Bytes(x.buf, x.buf + x.size); }

// prep_rsa draws from the C library's generator; seeding it makes two layouts alike.
void reseed_padding(unsigned seed) {
  // Only the seeding side effect of this call matters; its layout is thrown away.
  longnumber warm_up;
  prep_rsa(warm_up, 8, 2);  // the first draw seeds the generator once; later srand wins
  std::srand(seed);
}

// Three data bytes plus the prefix make seven stream bytes, and each block holds 8 - 2 = 6. That
// gives two blocks, a return of 2 and a size of 16. The first block holds 3,0,0,0,a1,a2 with
// padding at 6 and 7, and a3 opens the second block at index 8.
TEST(PrepRsa, ThreeBytesInEightByteBlocksWithTwoPaddingBytes) {
  longnumber x;
  set_number(x, {0xa1, 0xa2, 0xa3});
  EXPECT_EQ(prep_rsa(x, 8, 2), 2);
  ASSERT_EQ(x.size, 16u);
  const Bytes laid = all_bytes(x);
  EXPECT_EQ(Bytes(laid.begin(), laid.begin() + 6), (Bytes{3, 0, 0, 0, 0xa1, 0xa2}));
  EXPECT_EQ(laid[8], 0xa3);
}

TEST(PrepRsa, PaddingIsRandomAndItsRunsAreCounted) {
  // With the generator seeded alike, only the padding positions change with the seed.
  longnumber first, second;
  const Bytes data = data_of_length(20, 1);
  set_number(first, data);
  set_number(second, data);
  // Seeds 1 and 2 differ, so only bytes taken from the generator can differ between first and
  // second.
  reseed_padding(1);
  const int runs = prep_rsa(first, 10, 3);
  reseed_padding(2);
  EXPECT_EQ(prep_rsa(second, 10, 3), runs);
  // D = 7: 24 stream bytes make 4 blocks; padding runs at 7, 17, 27 and the tail from 33.
  EXPECT_EQ(runs, 4);
  ASSERT_EQ(first.size, 40u);
  ASSERT_EQ(second.size, 40u);
  std::vector<bool> padding(40, false);
  for (std::size_t i : {7, 8, 9, 17, 18, 19, 27, 28, 29}) padding[i] = true;
  for (std::size_t i = 33; i < 40; ++i) padding[i] = true;
  std::size_t differing = 0;
  for (std::size_t i = 0; i < 40; ++i) {
    if (!padding[i]) {
      EXPECT_EQ(first.buf[i], second.buf[i]) << i;
    } else {
      differing += first.buf[i] != second.buf[i];
    }
  }
  // More than eight of the sixteen padding positions must differ, so the padding is drawn rather
  // than fixed; a few bytes equal by chance are allowed.
  EXPECT_GT(differing, 8u);
}

// Each block needs room for at least five stream bytes, so with a = 8 a b of 3 is taken and 4
// refused. A refusal returns -1 before x is touched. The largest unsigned b checks that a huge b
// is not let through.
TEST(PrepRsa, TooMuchPaddingIsRefusedAndLeavesXUnchanged) {
  struct Case {
    std::int32_t a;
    std::uint32_t b;
  };
  // b > a - 5, also for blocks too short to hold anything (a - 5 negative).
  for (const Case& c : {Case{8, 4}, Case{5, 1}, Case{4, 0}, Case{0, 2}, Case{-1, 2}, Case{8, 0xffffffffu}}) {
    SCOPED_TRACE(testing::Message() << c.a << " " << c.b);
    longnumber x;
    set_number(x, {1, 2, 3});
    RecordingSink news;
    EXPECT_EQ(prep_rsa(x, c.a, c.b), -1);
    EXPECT_EQ(news.texts(), std::vector<std::string>{too_much_padding});
    EXPECT_EQ(all_bytes(x), (Bytes{1, 2, 3}));
  }
  longnumber x;
  set_number(x, {1, 2, 3});
  EXPECT_GT(prep_rsa(x, 8, 3), 0);  // b = a - 5 leaves 5 data bytes
}

// With no data the stream is the zero prefix plus one zero byte. That fits one block of 9 with 7
// data bytes, so one block is returned and clean_rsa reads back length 0.
TEST(PrepRsa, EmptyDataLaysOneZeroByte) {
  longnumber x;
  EXPECT_EQ(prep_rsa(x, 9, 2), 1);
  ASSERT_EQ(x.size, 9u);
  EXPECT_EQ(Bytes(x.buf, x.buf + 5), (Bytes{0, 0, 0, 0, 0}));
  EXPECT_EQ(clean_rsa(x, 9, 2), 0u);
}

TEST(PrepRsa, SizeFollowsTheBlockCountAndCleanRsaGivesTheDataBack) {
  struct Case {
    std::size_t length;
    std::int32_t a;
    std::uint32_t b;
  };
  // With a = 8 and b = 2 each block holds 6 stream bytes. Length 2 fills one block exactly and 3
  // needs a second; 8 fills two and 9 needs three. The case {1000, 7, 0} uses no padding at all.
  const std::vector<Case> cases = {{1, 8, 2},   {2, 8, 2},   {3, 8, 2},    {8, 8, 2},   {9, 8, 2},
                                   {5, 10, 5},  {6, 10, 5},  {100, 10, 5}, {127, 128, 2}, {250, 128, 2},
                                   {1000, 7, 0}, {300, 255, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.length << " " << c.a << " " << c.b);
    const Bytes data = data_of_length(c.length, c.length);
    longnumber x;
    set_number(x, data);
    ASSERT_GE(prep_rsa(x, c.a, c.b), 1);
    const std::size_t d = static_cast<std::size_t>(c.a) - c.b;
    // a times the block count, which is (length + 4) / d rounded up. For length 9, a 8, b 2: d is
    // 6, (9 + 4 + 5) / 6 = 3 blocks, 24 bytes.
    EXPECT_EQ(x.size, static_cast<std::size_t>(c.a) * ((c.length + 4 + d - 1) / d));
    EXPECT_EQ(clean_rsa(x, c.a, c.b), c.length);
    EXPECT_EQ(value_bytes(x), data);
    EXPECT_EQ(x.size, c.length + 1);  // trimmed
  }
}

// The 16 bytes laid in 8-byte blocks are read back with block length 7, which does not divide 16;
// the refusal leaves every byte of x in place.
TEST(CleanRsa, WrongBlockLengthIsRefused) {
  longnumber x;
  set_number(x, {0xa1, 0xa2, 0xa3});
  prep_rsa(x, 8, 2);
  const Bytes laid = all_bytes(x);
  RecordingSink news;
  EXPECT_EQ(clean_rsa(x, 7, 2), 0u);
  EXPECT_EQ(news.texts(), std::vector<std::string>{block_length});
  EXPECT_EQ(all_bytes(x), laid);
}

TEST(CleanRsa, PrefixZeroGivesZeroWithTheLengthZeroWarning) {
  longnumber x(16);
  RecordingSink news;
  // A zero prefix is not refused as a bad layout: clean_rsa returns 0, the only text is the
  // length-0 warning, and x is left with no value bytes.
  EXPECT_EQ(clean_rsa(x, 8, 2), 0u);
  EXPECT_EQ(news.texts(), std::vector<std::string>{"warning: longnum of length 0 \ndoes not make sense!"});
  EXPECT_TRUE(value_bytes(x).empty());
}

TEST(CleanRsa, PrefixLargerThanTheLayoutHoldsIsRefused) {
  // Two blocks of 8 with 2 padding bytes hold 12 - 4 = 8 data bytes.
  for (std::uint32_t prefix : {9u, 12u, 16u, 17u, 1000u, 0xffffffffu}) {
    SCOPED_TRACE(prefix);
    Bytes laid(16, 0x55);
    // Writes the prefix low byte first into bytes 0 to 3, the order prep_rsa uses; every other
    // byte stays 0x55.
    for (int i = 0; i < 4; ++i) laid[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(prefix >> (8 * i));
    longnumber x;
    set_number(x, laid);
    RecordingSink news;
    EXPECT_EQ(clean_rsa(x, 8, 2), 0u);
    EXPECT_EQ(news.texts(), std::vector<std::string>{block_length});
    EXPECT_EQ(all_bytes(x), laid);
  }
  Bytes full(16, 0x55);
  // A prefix of exactly 8 fills both blocks' data room, so it is taken. The eight bytes at indices
  // 4, 5 and 8 to 13 are all 0x55, which gives Bytes(8, 0x55).
  full[0] = 8;
  full[1] = full[2] = full[3] = 0;
  longnumber x;
  set_number(x, full);
  EXPECT_EQ(clean_rsa(x, 8, 2), 8u);
  EXPECT_EQ(value_bytes(x), Bytes(8, 0x55));
}

// Three bytes cannot hold a four-byte prefix, and a block length of 0 gives no blocks, so both
// calls refuse with the block length text.
TEST(CleanRsa, ShortOrEmptyLayoutsAreRefused) {
  longnumber three;
  set_number(three, {1, 2, 3});
  RecordingSink news;
  EXPECT_EQ(clean_rsa(three, 3, 0), 0u);
  EXPECT_EQ(clean_rsa(three, 0, 0), 0u);
  EXPECT_EQ(news.texts(), (std::vector<std::string>{block_length, block_length}));
}

// Runs each test with a key set built from the fixture's primes and again with one built from its
// modulus, covering both ways of holding the private key.
class RsaBlocks : public testing::TestWithParam<const char*> {
 protected:
  // The fixture is loaded before each test, and key() builds a fresh keyset on every call.
  void SetUp() override { parts_ = test::load_rsa_fixture("rsa1024"); }
  keyset key() {
    return std::string(GetParam()) == "primes" ? test::keyset_from_primes(parts_)
                                               : test::keyset_from_modulus(parts_);
  }
  test::RsaKeyParts parts_;
};

TEST_P(RsaBlocks, RoundTripsForEveryLength) {
  keyset signer = key();
  ASSERT_GE(signer.state, 2);
  const std::size_t s = parts_.n.size();
  const std::size_t b = s - 1;
  // With b = len(n) - 1 and two padding bytes, each block holds b - 2 stream bytes. Lengths b - 6
  // and 3(b - 2) - 4 fill one and three blocks exactly, while b - 5 and 3(b - 2) - 3 need one
  // more. With a 128-byte n, length 121 gives one block and 122 gives two.
  for (std::size_t length : {std::size_t{1}, b - 6, b - 5, 3 * (b - 2) - 4, 3 * (b - 2) - 3, std::size_t{1000}}) {
    SCOPED_TRACE(length);
    const Bytes data = data_of_length(length, length);
    longnumber x;
    set_number(x, data);
    ASSERT_TRUE(enciph_d_rsa(x, signer));
    // (length + 4) / (b - 2) rounded up; each signed block is s bytes, one more than its layout
    // block.
    const std::size_t blocks = (length + 4 + b - 3) / (b - 2);
    EXPECT_EQ(x.size, blocks * s);
    ASSERT_TRUE(deciph_e_rsa(x, signer));
    EXPECT_EQ(value_bytes(x), data);
  }
}

TEST_P(RsaBlocks, EachBlockIsTheRawPrivateOperationOfItsLayout) {
  keyset signer = key();
  const std::size_t s = parts_.n.size();
  const Bytes data = data_of_length(400, 4);
  longnumber layout, x;
  set_number(layout, data);
  set_number(x, data);
  // The same seed before both calls makes the layout inside enciph_d_rsa match this prep_rsa(s -
  // 1, 2) layout, so each signed block can be checked against an independent private operation.
  reseed_padding(9);
  prep_rsa(layout, static_cast<std::int32_t>(s - 1), 2);
  reseed_padding(9);
  ASSERT_TRUE(enciph_d_rsa(x, signer));
  const std::size_t blocks = layout.size / (s - 1);
  ASSERT_EQ(x.size, blocks * s);
  for (std::size_t j = 0; j < blocks; ++j) {
    Bytes block(layout.buf + j * (s - 1), layout.buf + (j + 1) * (s - 1));
    while (!block.empty() && block.back() == 0) block.pop_back();
    Bytes expected = test::openssl_private_operation("rsa1024", block);
    expected.resize(s, 0);
    EXPECT_EQ(Bytes(x.buf + j * s, x.buf + (j + 1) * s), expected) << "block " << j;
  }
}

// Blocks signed with d and restored with another e come out wrong, so deciph_e_rsa must refuse
// with the hibyte text and leave x exactly as it was.
TEST_P(RsaBlocks, AnotherPublicExponentFailsWithTheHibyteMessage) {
  keyset signer = key();
  const Bytes data = data_of_length(600, 5);
  longnumber x;
  set_number(x, data);
  ASSERT_TRUE(enciph_d_rsa(x, signer));
  const Bytes signed_blocks = all_bytes(x);
  const test::RsaKeyParts other = test::load_rsa_fixture("rsa1024_e3");
  longnumber other_e;
  set_number(other_e, other.e);
  // A key set holding only the other fixture's e, paired with this modulus.
  keyset wrong("wrong", "Wrong", 0, other_e, signer.n);
  RecordingSink news;
  EXPECT_FALSE(deciph_e_rsa(x, wrong));
  EXPECT_EQ(news.texts(), std::vector<std::string>{hibyte});
  EXPECT_EQ(all_bytes(x), signed_blocks);
}

INSTANTIATE_TEST_SUITE_P(States, RsaBlocks, testing::Values("primes", "modulus"));

// Under the same seed, the modulus-only and primes key sets must produce identical signed bytes,
// so the two private paths are interchangeable.
TEST(RsaBlocksStates, StateTwoAndThreeSignAlike) {
  const test::RsaKeyParts parts = test::load_rsa_fixture("rsa1024");
  keyset two = test::keyset_from_modulus(parts), three = test::keyset_from_primes(parts);
  const Bytes data = data_of_length(300, 3);
  longnumber a, b;
  set_number(a, data);
  set_number(b, data);
  reseed_padding(17);
  ASSERT_TRUE(enciph_d_rsa(a, two));
  reseed_padding(17);
  ASSERT_TRUE(enciph_d_rsa(b, three));
  EXPECT_EQ(all_bytes(a), all_bytes(b));
}

TEST(RsaBlocksStates, SigningNeedsThePrivateKeyButCheckingDoesNot) {
  const test::RsaKeyParts parts = test::load_rsa_fixture("rsa1024");
  keyset signer = test::keyset_from_modulus(parts);
  longnumber e, n;
  set_number(e, parts.e);
  set_number(n, parts.n);
  keyset public_only("pub", "Pub", 0, e, n);
  keyset untested;
  untested.e.copynum(e);
  untested.n.copynum(n);
  const Bytes data = data_of_length(50, 7);

  // The refusal comes after the layout step, which is why x is left as one block of len(n) - 1
  // bytes with 50 as its low prefix byte.
  for (keyset* key : {&public_only, &untested}) {
    longnumber x;
    set_number(x, data);
    RecordingSink news;
    EXPECT_FALSE(enciph_d_rsa(x, *key));
    EXPECT_EQ(news.texts(), std::vector<std::string>{needs_private});
    EXPECT_EQ(x.size, parts.n.size() - 1);  // x holds the padded layout
    EXPECT_EQ(x.buf[0], 50);
  }
  // Both sets without a private part can still check blocks signed by the full key.
  for (keyset* key : {&public_only, &untested}) {
    longnumber x;
    set_number(x, data);
    ASSERT_TRUE(enciph_d_rsa(x, signer));
    ASSERT_TRUE(deciph_e_rsa(x, *key));
    EXPECT_EQ(value_bytes(x), data);
  }
}

// enciph_d_rsa uses block length len(n) - 1 with two padding bytes, so it needs len(n) - 1 - 5 >=
// 2, that is len(n) >= 8. A four-byte modulus gives a = 3, and prep_rsa refuses with the
// too-much-padding text, leaving x untouched.
TEST(RsaBlocksStates, ModulusOfFewerThanEightBytesCannotSign) {
  longnumber e, p, q, d;  // 65521 * 65519: four bytes
  e.setint(65537);
  p.setint(65521);
  q.setint(65519);
  d.setint(1475213633);
  keyset small("s", "S", 0, e, p, q, d);
  ASSERT_EQ(small.state, 3);
  longnumber x;
  set_number(x, {1, 2, 3});
  RecordingSink news;
  EXPECT_FALSE(enciph_d_rsa(x, small));
  EXPECT_EQ(news.texts(), std::vector<std::string>{too_much_padding});
  EXPECT_EQ(all_bytes(x), (Bytes{1, 2, 3}));
}

TEST(RsaBlocksStates, DecipheringChecksTheBlockSequenceLength) {
  const test::RsaKeyParts parts = test::load_rsa_fixture("rsa1024");
  keyset signer = test::keyset_from_primes(parts);
  const Bytes data = data_of_length(200, 8);
  longnumber x;
  set_number(x, data);
  ASSERT_TRUE(enciph_d_rsa(x, signer));
  Bytes blocks = all_bytes(x);

  // One byte beyond the last block is ignored; two are refused.
  Bytes one_more = blocks;
  one_more.push_back(0x77);
  longnumber y;
  y.frombytes(one_more.data(), static_cast<std::int32_t>(one_more.size()));
  ASSERT_TRUE(deciph_e_rsa(y, signer));
  EXPECT_EQ(value_bytes(y), data);

  Bytes two_more = one_more;
  two_more.push_back(0x78);
  longnumber z;
  z.frombytes(two_more.data(), static_cast<std::int32_t>(two_more.size()));
  RecordingSink news;
  EXPECT_FALSE(deciph_e_rsa(z, signer));
  EXPECT_EQ(news.texts(), std::vector<std::string>{deciph_length});
  EXPECT_EQ(all_bytes(z), two_more);

  // Too short for one block: nothing holds a length prefix.
  longnumber tiny;
  // This refusal carries the block length text, not the deciph length text the longer input
  // produced.
  tiny.frombytes(blocks.data(), 1);
  news.clear();
  EXPECT_FALSE(deciph_e_rsa(tiny, signer));
  EXPECT_EQ(news.texts(), std::vector<std::string>{block_length});
}

TEST(RsaBlocksStates, ForgedLengthPrefixIsRefusedInsteadOfReturningTheLayout) {
  // A block made with d whose prefix promises more than the sequence holds.
  const test::RsaKeyParts parts = test::load_rsa_fixture("rsa1024");
  keyset signer = test::keyset_from_modulus(parts);
  const std::size_t s = parts.n.size();
  Bytes layout(s - 1, 0x41);
  // The four prefix bytes, read low byte first, promise far more data than one block can hold.
  layout[0] = 0xff;
  layout[1] = layout[2] = layout[3] = 0x7f;
  longnumber x;
  Bytes block = test::openssl_private_operation("rsa1024", layout);
  block.resize(s, 0);
  set_number(x, block);
  // Keeps the number s bytes wide even where its high bytes are zero, so deciph_e_rsa sees one
  // whole block.
  x.resize(static_cast<std::uint32_t>(s), false);
  RecordingSink news;
  EXPECT_FALSE(deciph_e_rsa(x, signer));
  // The prefix is checked after restoring, so the call fails with the block length text instead of
  // handing back layout bytes as data.
  EXPECT_EQ(news.texts(), std::vector<std::string>{block_length});
}

}  // namespace
}  // namespace mites
