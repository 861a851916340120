/*
 * Checks texthash, numhash, dochash, shahash and savesig against the literal hash and OpenSSL's
 * decimal conversion. Each hash test writes seeded random bytes to a temporary file and computes
 * the expected digest with reference::hash_bytes under that variant's rules. It then compares the
 * library's result in the form the variant produces: decimal text, a trimmed counted number or the
 * full block. A RecordingSink catches the messages, so the tests also check every warning and
 * refusal, and check that a refused call leaves its output untouched.
 */
#include "pubkey/hash_variants.h"

#include <gtest/gtest.h>
#include <openssl/bn.h>
#include <openssl/crypto.h>

#include "common/news.h"
#include "literal/reference_hash.h"
#include "pubkey/openssl_keys.h"
#include "pubkey/signature.h"
#include "test_support.h"

namespace mites {
namespace {

using test::Bytes;
using test::TempDir;

// Expected once per call whenever the file is no longer than the block: up to 65 bytes for
// texthash, up to n bytes for dochash.
const std::string too_small = "warning!!\n File is too small!!\npatching necessary";

// Each variant's parameters for the literal hash over the literal mixers
// (tests/support/literal/reference_hash.h), the oracle of the digests below.
reference::HashRules texthash_rules() { return {65, false, 2, 4, 3, 2, 3, 4}; }
// Differs from texthash_rules only in the block length and in the third and sixth fields, which
// are 1 here instead of 2.
reference::HashRules dochash_rules(std::size_t n) {
  return {static_cast<std::int32_t>(n), false, 1, 4, 3, 1, 3, 4};
}
reference::HashRules numhash_rules(std::size_t n) { return reference::numhash_rules(static_cast<std::int32_t>(n)); }

// Reads the bytes as an unsigned little-endian number, so {01 02} gives "513". The string comes
// from OpenSSL and is released with OPENSSL_free.
std::string decimal_of(const Bytes& little) {
  BIGNUM* bn = BN_lebin2bn(little.data(), static_cast<int>(little.size()), nullptr);
  char* text = BN_bn2dec(bn);
  std::string result(text);
  OPENSSL_free(text);
  BN_free(bn);
  return result;
}

// Seeding with the length gives each length the same bytes on every run.
Bytes file_of_length(std::size_t length) {
  std::mt19937_64 generator(length);
  return test::random_bytes(generator, length);
}

// Takes all size bytes of the buffer, high zero bytes included, unlike test::value_bytes.
Bytes all_bytes(const longnumber& x) { return Bytes(x.buf, x.buf + x.size); }

// Each length is hashed three times and only flag 1 adds "s_65: ", so lengths 1 and 65 each log
// the warning three times, while 66, 130 and 1000 log nothing.
TEST(Texthash, DecimalDigestBareOrPrefixed) {
  TempDir dir;
  // 130 bytes: three keyless passes on the first block, four keyed on the second.
  for (std::size_t length : {std::size_t{130}, std::size_t{1}, std::size_t{65}, std::size_t{66}, std::size_t{1000}}) {
    SCOPED_TRACE(length);
    const Bytes file = file_of_length(length);
    test::write_file(dir.file("t"), file);
    const std::string digits = decimal_of(reference::hash_bytes(file, texthash_rules()));
    std::string out = "old";
    RecordingSink news;
    ASSERT_TRUE(texthash(out, dir.file("t"), 0));
    EXPECT_EQ(out, digits);
    ASSERT_TRUE(texthash(out, dir.file("t"), 1));
    EXPECT_EQ(out, "s_65: " + digits);
    ASSERT_TRUE(texthash(out, dir.file("t"), 2));  // only 1 asks for the prefix
    EXPECT_EQ(out, digits);
    EXPECT_EQ(news.texts(), length <= 65 ? std::vector<std::string>(3, too_small) : std::vector<std::string>{});
  }
}

TEST(Numhash, DigestCountedAndTrimmed) {
  TempDir dir;
  struct Case {
    std::size_t n, length;
  };
  // n = 65 of 195 bytes: two keyless passes, two keyed on the second block, three on the third.
  for (const Case& c : {Case{65, 195}, Case{65, 10}, Case{65, 65}, Case{2, 7}, Case{16, 50}, Case{300, 1000}}) {
    SCOPED_TRACE(testing::Message() << c.n << " " << c.length);
    const Bytes file = file_of_length(c.length);
    test::write_file(dir.file("n"), file);
    // numhash drops the digest's high zero bytes, and its size is one more than the trimmed length
    // (for example 64 bytes left gives size 65).
    Bytes digest = reference::hash_bytes(file, numhash_rules(c.n));
    while (!digest.empty() && digest.back() == 0) digest.pop_back();
    longnumber result;
    ASSERT_TRUE(numhash(result, dir.file("n"), static_cast<std::uint32_t>(c.n)));
    EXPECT_EQ(test::value_bytes(result), digest);
    EXPECT_EQ(result.size, digest.size() + 1);
    EXPECT_TRUE(result.counted);
  }
}

TEST(Dochash, DigestInNBytes) {
  TempDir dir;
  struct Case {
    std::size_t n, length;
  };
  // n = 65 of 65 bytes: the short path with four keyless passes.
  for (const Case& c : {Case{65, 65}, Case{65, 130}, Case{65, 131}, Case{3, 10}, Case{100, 99}}) {
    SCOPED_TRACE(testing::Message() << c.n << " " << c.length);
    const Bytes file = file_of_length(c.length);
    test::write_file(dir.file("d"), file);
    longnumber result;
    RecordingSink news;
    ASSERT_TRUE(dochash(dir.file("d"), result, static_cast<std::uint32_t>(c.n)));
    // dochash keeps every byte of the block with no trimming. It warns for 65 of 65 and 99 of 100
    // but not for 130 or 131 of 65.
    EXPECT_EQ(all_bytes(result), reference::hash_bytes(file, dochash_rules(c.n)));
    EXPECT_EQ(news.texts(), c.length <= c.n ? std::vector<std::string>{too_small} : std::vector<std::string>{});
  }
}

// setint(4711) gives size 8, and both must survive every refusal. Each case logs exactly two
// texts, numhash's first. Because the empty file with n below 2 reports the block length and not
// emptiness, the length check comes first. A missing path and a directory both fail to open.
TEST(HashVariants, RefusalsLeaveTheResultUnchanged) {
  TempDir dir;
  test::write_file(dir.file("empty"), {});
  struct Case {
    std::string path;
    std::uint32_t n;
    std::string numhash_text, dochash_text;
  };
  const std::vector<Case> cases = {
      {dir.file("missing"), 65, "plainfile \n not opened error", "Document \n not opened error"},
      {dir.path().string(), 65, "plainfile \n not opened error", "Document \n not opened error"},
      {dir.file("empty"), 65, "File is empty: \n nothing to hash", "File is empty: \n nothing to hash"},
      {dir.file("empty"), 1, "hash block length must be 2 or more: \n nothing hashed",
       "hash block length must be 2 or more: \n nothing hashed"},
      {dir.file("empty"), 0, "hash block length must be 2 or more: \n nothing hashed",
       "hash block length must be 2 or more: \n nothing hashed"},
      {dir.file("empty"), 0x80000000u, "hash block length must be 2 or more: \n nothing hashed",
       "hash block length must be 2 or more: \n nothing hashed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.path << " " << c.n);
    longnumber result;
    result.setint(4711);
    RecordingSink news;
    EXPECT_FALSE(numhash(result, c.path, c.n));
    EXPECT_FALSE(dochash(c.path, result, c.n));
    EXPECT_EQ(news.texts(), (std::vector<std::string>{c.numhash_text, c.dochash_text}));
    EXPECT_EQ(result.lowword(), 4711u);
    EXPECT_EQ(result.size, 8u);
  }
  // texthash takes no block length, so only the open and empty refusals apply, and out keeps its
  // text.
  std::string out = "unchanged";
  RecordingSink news;
  EXPECT_FALSE(texthash(out, dir.file("missing"), 1));
  EXPECT_FALSE(texthash(out, dir.file("empty"), 1));
  EXPECT_EQ(news.texts(),
            (std::vector<std::string>{"plainfile \n not opened error", "File is empty: \n nothing to hash"}));
  EXPECT_EQ(out, "unchanged");
}

// shahash reports success without hashing. The result becomes 33 zero bytes, counted, with len 0.
// On an unreadable path it returns false and keeps the size-33 value 7.
TEST(Shahash, StandsInWithoutComputingADigest) {
  TempDir dir;
  test::write_file(dir.file("a"), file_of_length(100));
  longnumber result;
  result.setint(99);
  RecordingSink news;
  ASSERT_TRUE(shahash(result, dir.file("a")));
  EXPECT_EQ(news.texts(), std::vector<std::string>{" sha suspended in Jumping Mites 2.0 !"});
  EXPECT_EQ(all_bytes(result), Bytes(33, 0));
  EXPECT_TRUE(result.counted);
  EXPECT_EQ(result.len, 0u);

  for (const std::string& path : {dir.file("missing"), dir.path().string()}) {
    longnumber other;
    other.setint(7);
    news.clear();
    EXPECT_FALSE(shahash(other, path));
    EXPECT_EQ(news.texts(), std::vector<std::string>{"File: " + path + " is not readable"});
    EXPECT_EQ(other.size, 33u);
    EXPECT_EQ(other.lowword(), 7u);
  }
}

// The file holds "rsg: " and the decimal value with no line end, and zero gives "rsg: 0". The
// 2000-byte file is replaced whole, so no 'x' remains, and big keeps its size. Success logs
// nothing. A path under a missing directory fails with one message.
TEST(Savesig, WritesThePrefixAndTheDecimalValue) {
  TempDir dir;
  const test::RsaKeyParts parts = test::load_rsa_fixture("rsa2048");
  longnumber zero, big;
  test::set_number(big, parts.n);
  const std::uint32_t big_size = big.size;
  RecordingSink news;
  ASSERT_TRUE(savesig(dir.file("zero.rsg"), zero));
  EXPECT_EQ(test::read_file(dir.file("zero.rsg")), test::text_bytes("rsg: 0"));
  test::write_file(dir.file("big.rsg"), Bytes(2000, 'x'));
  ASSERT_TRUE(savesig(dir.file("big.rsg"), big));
  EXPECT_EQ(test::read_file(dir.file("big.rsg")), test::text_bytes("rsg: " + decimal_of(parts.n)));
  EXPECT_EQ(big.size, big_size);
  EXPECT_TRUE(news.entries().empty());
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"big.rsg", "zero.rsg"}));

  EXPECT_FALSE(savesig(dir.file("missing/x.rsg"), zero));
  EXPECT_EQ(news.texts(), std::vector<std::string>{"sig_text \n not opened error"});
}

}  // namespace
}  // namespace mites
