// The checked-in golden files of the public-key formats and the long-number
// file: the library reads each back and, where the format is deterministic,
// writes the same bytes again.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "common/cipher_settings.h"
#include "common/news.h"
#include "longnum/support.h"
#include "pubkey/hybrid_file.h"
#include "pubkey/key_files.h"
#include "pubkey/signature.h"
#include "support/golden.h"
#include "test_support.h"

namespace mites {
namespace {

using test::Bytes;
using test::TempDir;
namespace golden = test::golden;

keyset golden_public_key() {
  Result<keyset> key = load_public_key(golden::path(golden::public_key));
  if (!key) ADD_FAILURE() << golden::public_key << ": " << describe(key);
  return key ? *key : keyset();
}

TEST(GoldenFiles, KeyFilesAreWrittenAgainByteForByte) {
  keyset key = golden::key_set();
  EXPECT_EQ(key.state, 3) << "tested through p and q";
  EXPECT_EQ(private_key_text(key), golden::text(golden::private_key));
  EXPECT_EQ(public_key_text(key), golden::text(golden::public_key));

  keyset open = golden_public_key();
  EXPECT_EQ(open.state, 1);
  EXPECT_EQ(test::to_mpz(open.e), test::to_mpz(key.e));
  EXPECT_EQ(test::to_mpz(open.n), test::to_mpz(key.n));
  EXPECT_EQ(open.id, "golden");
}

TEST(GoldenFiles, LongNumberFileHoldsTheGoldenModulus) {
  keyset key = golden::key_set();
  longnumber read;
  ASSERT_TRUE(read.readlonufil(golden::path(golden::long_number)));
  EXPECT_EQ(test::to_mpz(read), test::to_mpz(key.n));

  TempDir dir;
  ASSERT_TRUE(key.n.writelonufil(dir.file("n")));
  EXPECT_EQ(test::read_file(dir.file("n")), golden::bytes(golden::long_number));
}

TEST(GoldenFiles, HybridFileDeciphersWithItsKeySetOnly) {
  TempDir dir;
  const std::string hybrid = dir.file(golden::hybrid);
  std::filesystem::copy_file(golden::path(golden::hybrid), hybrid);
  keyset key = golden::key_set();
  ASSERT_TRUE(rsadecfile(hybrid, key, -rounds, mixcount, half));
  EXPECT_EQ(test::read_file(rsadecfile_output(hybrid)), golden::bytes(golden::plain));

  // The public part alone cannot recover the file key.
  std::filesystem::remove(rsadecfile_output(hybrid));
  keyset open = golden_public_key();
  RecordingSink news;
  EXPECT_EQ(rsa_decipher_file(hybrid, dir.file("out"), open, -rounds, mixcount, half, OutputRules{}).failure,
            Failure::other);
  EXPECT_EQ(news.texts(), std::vector<std::string>{"cannot decipher, unknown private key!"});
  EXPECT_EQ(dir.entries(), std::vector<std::string>{golden::hybrid});
}

TEST(GoldenFiles, SignatureVerifiesAndItsTextIsWrittenAgain) {
  keyset open = golden_public_key();
  const Result<std::string> read = read_signature_file(golden::path(golden::signature));
  ASSERT_TRUE(read) << describe(read);
  const std::string& signature = *read;
  EXPECT_EQ(verify_file(golden::path(golden::plain), signature, open, ProgressFn{}), SignatureVerdict::good);

  // The same signature does not fit another file.
  TempDir dir;
  Bytes changed = golden::bytes(golden::plain);
  changed.back() ^= 1;
  test::write_file(dir.file("changed"), changed);
  EXPECT_EQ(verify_file(dir.file("changed"), signature, open, ProgressFn{}), SignatureVerdict::bad);

  const std::string text = golden::text(golden::signature);
  longnumber value;
  ASSERT_TRUE(parse_signature_text(text, value));
  EXPECT_EQ(signature_text(value), text);
  ASSERT_EQ(save_signature(dir.file("again.rsg"), value, Replace::never), Outcome::done());
  EXPECT_EQ(test::read_file(dir.file("again.rsg")), golden::bytes(golden::signature));
}

}  // namespace
}  // namespace mites
