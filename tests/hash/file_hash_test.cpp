#include "hash/file_hash.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "common/news.h"
#include "literal/reference_hash.h"
#include "support/gmp_oracle.h"
#include "support/golden.h"
#include "test_support.h"

namespace mites {
namespace {

using test::Bytes;
using test::read_file;
using test::TempDir;
using test::write_file;

const std::string too_small = "warning!!\n File is too small!!\npatching necessary";

std::string text_of(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// The ".sig" text of a digest written plainly: the prefix, then the digest
// read least significant byte first, in decimal by GMP.
std::string literal_sig_text(const Bytes& digest) {
  return "hashing_mites_65: " + gmp_oracle::mpz_of(digest.data(), digest.size()).str();
}

// The golden .sig files of both paths: the short path (with its warning)
// and the block path. Each file is first made again from the literal hash
// over the literal mixers and GMP's decimal text, so the checked-in bytes are
// the format's and not only what the library wrote once; then the library's
// digest gives the same text, and writesigfile writes it byte for byte.
TEST(FileHash, GoldenSigFilesAreWrittenAgain) {
  const struct {
    const char* input;
    const char* sig;
    std::vector<std::string> messages;
  } cases[] = {
      {test::golden::short_input, test::golden::short_sig, {too_small}},
      {test::golden::block_input, test::golden::block_sig, {}},
  };
  for (const auto& c : cases) {
    TempDir dir;
    const std::string input = dir.file(c.input);
    std::filesystem::copy_file(test::golden::path(c.input), input);
    const std::string golden_sig = test::golden::text(c.sig);
    EXPECT_EQ(golden_sig.size(), 18u + 157u) << c.sig << ": these digests have 157 digits";
    const Bytes literal = reference::hash_bytes(test::golden::bytes(c.input), reference::file_hash_rules);
    EXPECT_EQ(literal_sig_text(literal), golden_sig) << c.sig << " is not the literal hash of " << c.input;

    RecordingSink news;
    auto digest = hashmites(input);
    ASSERT_TRUE(digest.has_value()) << c.input;
    EXPECT_EQ(sigfile_text(*digest), golden_sig) << c.input;
    EXPECT_EQ(news.texts(), c.messages) << c.input;

    news.clear();
    ASSERT_TRUE(writesigfile(input)) << c.input;
    EXPECT_EQ(read_file(input + ".sig"), test::golden::bytes(c.sig)) << c.input;
  }
}

// The library's digest against the literal hash, on both sides of every block boundary.
TEST(FileHash, BlockPathsAgreeWithTheLiteralHash) {
  std::mt19937_64 generator(65);
  struct {
    std::size_t length;
    bool warned;
  } cases[] = {{1, true}, {2, true}, {64, true}, {65, true}, {66, false}, {129, false},
               {130, false}, {131, false}, {195, false}, {196, false}, {65 * 1100 + 7, false}};
  for (const auto& c : cases) {
    TempDir dir;
    Bytes file = test::random_bytes(generator, c.length);
    write_file(dir.file("f"), file);
    RecordingSink news;
    auto digest = hashmites(dir.file("f"));
    ASSERT_TRUE(digest.has_value());
    const Bytes literal = reference::hash_bytes(file, reference::file_hash_rules);
    EXPECT_EQ(Bytes(digest->data(), digest->data() + digest->size()), literal) << "L = " << c.length;
    EXPECT_EQ(news.texts(), c.warned ? std::vector<std::string>{too_small} : std::vector<std::string>{})
        << "L = " << c.length;
  }
}

TEST(FileHash, SigFilesAreNamedAfterTheirFileAndReplaced) {
  TempDir dir;
  write_file(dir.file("a.txt"), test::text_bytes("some text that is long enough to need two hash blocks......"));
  write_file(dir.file("a.txt.sig"), Bytes(500, 'z'));
  ASSERT_TRUE(writesigfile(dir.file("a.txt")));
  std::string sig = text_of(read_file(dir.file("a.txt.sig")));
  EXPECT_EQ(sig.rfind("hashing_mites_65: ", 0), 0u);
  EXPECT_NE(sig.back(), '\n');
  EXPECT_LE(sig.size(), 175u);
  ASSERT_TRUE(writesigfile(dir.file("a.txt.sig")));
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"a.txt", "a.txt.sig", "a.txt.sig.sig"}));
}

TEST(FileHash, FailuresWriteNoSigFile) {
  TempDir dir;
  {
    RecordingSink news;
    EXPECT_FALSE(writesigfile(dir.file("missing")));
    EXPECT_EQ(news.texts(), std::vector<std::string>{"plaintext \n not opened error"});
  }
  write_file(dir.file("empty"), {});
  {
    RecordingSink news;
    EXPECT_FALSE(writesigfile(dir.file("empty")));
    EXPECT_EQ(news.texts(), std::vector<std::string>{"File is empty: \n nothing to hash, no hashtext written"});
  }
  // a folder where the .sig file would go: the digest is computed, nothing is written
  write_file(dir.file("b"), Bytes(100, 'b'));
  std::filesystem::create_directory(dir.file("b.sig"));
  {
    RecordingSink news;
    EXPECT_FALSE(writesigfile(dir.file("b")));
    EXPECT_EQ(news.texts(), std::vector<std::string>{"hashtext not written: \n error writing file"});
  }
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"b", "b.sig", "empty"}));
  EXPECT_TRUE(std::filesystem::is_directory(dir.file("b.sig")));
}

TEST(FileHash, ProgressReportsAndCancels) {
  TempDir dir;
  std::mt19937_64 generator(9);
  write_file(dir.file("big"), test::random_bytes(generator, 65 * 3000));
  std::uint64_t last = 0;
  ASSERT_TRUE(writesigfile(dir.file("big"), [&](std::uint64_t done, std::uint64_t total) {
    EXPECT_EQ(total, 65u * 3000);
    EXPECT_GE(done, last);
    last = done;
    return true;
  }));
  EXPECT_EQ(last, 65u * 3000);
  std::filesystem::remove(dir.file("big.sig"));
  EXPECT_FALSE(writesigfile(dir.file("big"), [](std::uint64_t, std::uint64_t) { return false; }));
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"big"});
}

}  // namespace
}  // namespace mites
