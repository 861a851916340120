/*
 * Tests file signatures end to end. sign_file signs a file's hash with the private key and writes
 * "rsg: " followed by a decimal number. verify reads that text with read_signature_file and passes
 * it to verify_file with a key set rebuilt from public_key_text. The tests check that the signed
 * value is numhash with n = 65 and that a changed file, key or digit gives bad. They also check
 * which texts count as malformed, and how sign_file handles existing outputs, cancelling, empty or
 * missing input and keys without a private part.
 */
#include "pubkey/signature.h"

#include <gmp.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "common/news.h"
#include "longnum/support.h"
#include "pubkey/hash_variants.h"
#include "pubkey/key_files.h"
#include "pubkey/key_generation.h"
#include "pubkey/openssl_keys.h"
#include "pubkey/rsa_blocks.h"
#include "test_support.h"

namespace mites {
namespace {

using test::Bytes;
using test::Mpz;
using test::TempDir;

// The same seed gives the same bytes, so a length used as its own seed yields a file that is
// stable across runs.
Bytes file_bytes(std::size_t length, std::uint64_t seed) {
  std::mt19937_64 generator(seed);
  return test::random_bytes(generator, length);
}

// The public part of a key set, as a public key file gives it.
keyset public_part(const keyset& key) {
  // Goes through the public key text and back, so the result holds only what a public key file
  // carries; a parse failure is flagged and an empty keyset is returned.
  Result<keyset> open = parse_public_key(public_key_text(key));
  EXPECT_TRUE(open) << describe(open);
  return open ? *open : keyset();
}

keyset fixture(const std::string& name) {
  keyset key = test::keyset_from_primes(test::load_rsa_fixture(name));
  key.id = name;
  return key;
}

std::string text_of(const std::string& path) {
  const Bytes bytes = test::read_file(path);
  return std::string(bytes.begin(), bytes.end());
}

// Each test gets a fresh temporary directory holding "letter", 5000 seeded bytes, and uses
// "letter.rsg" as its signature path.
class FileSignature : public testing::Test {
 protected:
  void SetUp() override { test::write_file(path_, plain_); }
  // Signs path_ with key; the signature file's text.
  std::string sign(keyset& key) {
    // Removed first because Replace::never would otherwise refuse the second signature within a
    // test.
    std::filesystem::remove(sig_);
    EXPECT_EQ(sign_file(path_, sig_, key, OutputRules{{}, Replace::never}), Outcome::done());
    return text_of(sig_);
  }
  // The verdict on sig_ and path_, or why there is none.
  Result<SignatureVerdict> verify(keyset& key) {
    Result<std::string> text = read_signature_file(sig_);
    // A read failure is passed on as the Result, so tests can inspect its Outcome.
    if (!text) return Result<SignatureVerdict>(text);
    return verify_file(path_, *text, key, {});
  }

  // Members are initialised in declaration order, so dir_ exists before path_ and sig_ ask it for
  // file names; moving dir_ below them would break that.
  TempDir dir_;
  std::string path_ = dir_.file("letter");
  std::string sig_ = dir_.file("letter.rsg");
  Bytes plain_ = file_bytes(5000, 1);
};

TEST_F(FileSignature, SignaturesVerifyWithThePublicPartForEveryKeySize) {
  std::vector<keyset> keys = {fixture("rsa1024"), fixture("rsa2048"), fixture("rsa1024_e3")};
  // 258 is not a multiple of eight, so besides the fixtures this covers a modulus whose bit count
  // does not fill its top byte.
  for (std::uint32_t bits : {256u, 258u, 512u}) {
    std::optional<keyset> made = make_keyset("made", "Made", bits);
    ASSERT_TRUE(made);
    keys.push_back(*made);
  }
  for (keyset& key : keys) {
    for (std::size_t length : {std::size_t{1}, std::size_t{64}, std::size_t{65}, std::size_t{66}, std::size_t{130},
                               std::size_t{70000}}) {
      SCOPED_TRACE(std::to_string(key.n.len) + " bytes of modulus, file of " + std::to_string(length));
      test::write_file(path_, file_bytes(length, length));
      const std::string text = sign(key);
      // rfind from position 0 can only match at the start, so this checks that the text begins
      // with the prefix.
      EXPECT_EQ(text.rfind("rsg: ", 0), 0u);
      keyset open = public_part(key);
      EXPECT_EQ(verify(open), SignatureVerdict::good);
    }
  }
}

// What a signature restores with e is the numhash (n = 65) of the file.
TEST_F(FileSignature, TheSignedValueIsTheNumhashOfTheFile) {
  keyset key = fixture("rsa1024");
  for (std::size_t length : {std::size_t{1}, std::size_t{65}, std::size_t{195}, std::size_t{1000}}) {
    SCOPED_TRACE(length);
    test::write_file(path_, file_bytes(length, length + 7));
    longnumber expected, ours;
    // numhash with 65 is the reference, and signature_hash must produce the same number.
    ASSERT_TRUE(numhash(expected, path_, 65));
    ASSERT_EQ(signature_hash(path_, ours, {}), Outcome::done());
    EXPECT_EQ(test::to_mpz(ours), test::to_mpz(expected));

    const std::string text = sign(key);
    longnumber value;
    ASSERT_TRUE(parse_signature_text(text, value));
    // Printing the parsed value again gives the same text, so parsing loses nothing.
    EXPECT_EQ(text, signature_text(value));
    keyset open = public_part(key);
    longnumber restored;
    restored.copynum(value);
    // Whole blocks of len(n) bytes, as the signature was made.
    const std::uint32_t blocks = (value.countlen(true) + open.n.len - 1) / open.n.len;
    restored.resize(blocks * open.n.len, false);
    ASSERT_TRUE(deciph_e_rsa(restored, open));
    EXPECT_EQ(test::to_mpz(restored), test::to_mpz(expected));
  }
}

TEST_F(FileSignature, AChangedFileAnotherKeyOrAChangedSignatureIsBad) {
  keyset key = fixture("rsa1024");
  keyset open = public_part(key);
  keyset stranger = public_part(fixture("rsa1024_e3"));
  const std::string text = sign(key);
  ASSERT_EQ(verify(open), SignatureVerdict::good);

  EXPECT_EQ(verify(stranger), SignatureVerdict::bad);

  Bytes changed = plain_;
  changed[2500] ^= 1;
  test::write_file(path_, changed);
  EXPECT_EQ(verify(open), SignatureVerdict::bad);
  Bytes longer = plain_;
  longer.push_back(0);
  test::write_file(path_, longer);
  EXPECT_EQ(verify(open), SignatureVerdict::bad);
  test::write_file(path_, plain_);

  std::string other_digit = text;
  // Changes the last digit, with 9 wrapping to 0, so the number differs while remaining valid
  // decimal.
  other_digit.back() = other_digit.back() == '9' ? '0' : static_cast<char>(other_digit.back() + 1);
  std::string shorter = text.substr(0, text.size() - 1);
  // "rsg: 0" and "rsg: 1" are well formed but are not signatures of this file, so they must be bad
  // rather than malformed.
  for (const std::string& damaged : {other_digit, shorter, std::string("rsg: 0"), std::string("rsg: 1")}) {
    test::write_file(sig_, test::text_bytes(damaged));
    EXPECT_EQ(verify(open), SignatureVerdict::bad) << damaged;
  }
  test::write_file(sig_, test::text_bytes(text + "\n"));
  EXPECT_EQ(verify(open), SignatureVerdict::good) << "an editor's line end is no change";
}

// A block at or above n restores like the block less n; the verifier takes
// only the signature's own text.
TEST_F(FileSignature, ASignatureWithABlockRaisedByTheModulusIsBad) {
  keyset key = fixture("rsa2048");
  keyset open = public_part(key);
  const Mpz n = test::to_mpz(open.n);
  Mpz block_room;
  // 256 to the power len(n), one more than the largest value a single block can hold.
  mpz_ui_pow_ui(block_room.get(), 256, open.n.len);
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string text = sign(key);
    Mpz value(text.substr(5).c_str()), low, raised;
    // low is the lowest block plus n. When it stays below block_room, adding n to the whole value
    // changes only that block, with no carry into the next. raised is then the signature with its
    // first block increased by n.
    mpz_mod(low.get(), value.get(), block_room.get());
    mpz_add(low.get(), low.get(), n.get());
    if (mpz_cmp(low.get(), block_room.get()) >= 0) continue;  // the raised block would not fit: sign again
    mpz_add(raised.get(), value.get(), n.get());
    test::write_file(sig_, test::text_bytes("rsg: " + raised.str()));
    EXPECT_EQ(verify(open), SignatureVerdict::bad);
    return;
  }
  FAIL() << "no signature with room for a raised block in 100 attempts";
}

TEST_F(FileSignature, MalformedAndUnreadableSignatures) {
  keyset open = public_part(fixture("rsa1024"));
  // Empty text, a bare prefix, non-digits, a leading zero, upper case, a sign, two line ends, a
  // leading space and two long runs of digits must all be malformed rather than bad.
  for (const std::string& text :
       {std::string(), std::string("rsg:"), std::string("rsg: "), std::string("rsg: 12a"), std::string("rsg: 0123"),
        std::string("RSG: 1"), std::string("rsg: -1"), std::string("rsg: 1\n\n"), std::string(" rsg: 1"),
        "rsg: " + std::string(12001, '7'), "rsg: " + std::string(signature_file_limit, '7')}) {
    SCOPED_TRACE(text.substr(0, 20));
    test::write_file(sig_, test::text_bytes(text));
    EXPECT_EQ(verify(open).failure(), Failure::malformed_signature);
  }
  std::filesystem::remove(sig_);
  Result<std::string> missing = read_signature_file(sig_);
  // A missing signature file fails to open with ENOENT.
  EXPECT_EQ(missing.outcome(), Outcome::failed(Failure::cannot_open_input, ENOENT));

  test::write_file(sig_, test::text_bytes("rsg: 1"));
  std::filesystem::remove(path_);
  // With the signed file gone, the result is the input's open failure, not a bad verdict.
  Result<SignatureVerdict> unsigned_file = verify(open);
  EXPECT_EQ(unsigned_file.outcome(), Outcome::failed(Failure::cannot_open_input, ENOENT));
}

TEST_F(FileSignature, SigningNeverReplacesWithoutConsentAndLeavesNothingOnFailure) {
  keyset key = fixture("rsa1024");
  test::write_file(sig_, test::text_bytes("kept"));
  int hashed = 0;
  // Returns true on every call while counting calls, so hashed shows whether hashing started.
  const ProgressFn count = [&](std::uint64_t, std::uint64_t) { return ++hashed > 0; };
  EXPECT_EQ(sign_file(path_, sig_, key, OutputRules{count, Replace::never}).failure, Failure::output_exists);
  EXPECT_EQ(hashed, 0) << "refused before the file was hashed";
  EXPECT_EQ(text_of(sig_), "kept");
  ASSERT_EQ(sign_file(path_, sig_, key, OutputRules{{}, Replace::allowed}), Outcome::done());
  EXPECT_EQ(text_of(sig_).rfind("rsg: ", 0), 0u);
  std::filesystem::remove(sig_);

  // A signature file that appears while the file is hashed is kept too.
  const ProgressFn intrude = [&](std::uint64_t, std::uint64_t) {
    if (!std::filesystem::exists(sig_)) test::write_file(sig_, test::text_bytes("theirs"));
    return true;
  };
  EXPECT_EQ(sign_file(path_, sig_, key, OutputRules{intrude, Replace::never}).failure, Failure::output_exists);
  EXPECT_EQ(text_of(sig_), "theirs");
  std::filesystem::remove(sig_);

  const ProgressFn stop = [](std::uint64_t, std::uint64_t) { return false; };
  // A progress function that returns false stops signing with Failure::cancelled.
  EXPECT_EQ(sign_file(path_, sig_, key, OutputRules{stop, Replace::never}).failure, Failure::cancelled);
  test::write_file(dir_.file("empty"), {});
  EXPECT_EQ(sign_file(dir_.file("empty"), dir_.file("empty.rsg"), key, OutputRules{}).failure, Failure::empty_file);
  EXPECT_EQ(sign_file(dir_.file("absent"), dir_.file("absent.rsg"), key, OutputRules{}),
            Outcome::failed(Failure::cannot_open_input, ENOENT));

  keyset open = public_part(key);
  RecordingSink news;
  // A key set without a private part fails as Failure::other and sends the needs-private text.
  EXPECT_EQ(sign_file(path_, sig_, open, OutputRules{}).failure, Failure::other);
  EXPECT_EQ(news.texts(), std::vector<std::string>{"signature needs private key!!?!"});
  // Only the input files remain, so none of the refused, cancelled or failed calls left a
  // signature file.
  EXPECT_EQ(dir_.entries(), (std::vector<std::string>{"empty", "letter"}));
}

TEST(SignatureText, SaveSignatureWritesTheSavesigText) {
  TempDir dir;
  longnumber value;
  value.setint(1234567);
  ASSERT_EQ(save_signature(dir.file("a.rsg"), value, Replace::never), Outcome::done());
  EXPECT_EQ(text_of(dir.file("a.rsg")), "rsg: 1234567");
  EXPECT_EQ(save_signature(dir.file("a.rsg"), value, Replace::never).failure, Failure::output_exists);
  longnumber zero;
  ASSERT_EQ(save_signature(dir.file("a.rsg"), zero, Replace::allowed), Outcome::done());
  // A zero value is written as a single 0 digit, and Replace::allowed lets it overwrite the
  // earlier file.
  EXPECT_EQ(text_of(dir.file("a.rsg")), "rsg: 0");
  longnumber parsed;
  ASSERT_TRUE(parse_signature_text("rsg: 1234567", parsed));
  EXPECT_EQ(test::to_mpz(parsed), Mpz(1234567ul));
  // .rsg is appended to the whole name, keeping the existing extension.
  EXPECT_EQ(signature_file_name("dir/x.txt"), "dir/x.txt.rsg");
}

}  // namespace
}  // namespace mites
