/*
 * Exercises the hybrid file format end to end: a plain file in a temporary folder is enciphered
 * into a file named with "_rsa" appended, then deciphered back into one ending in "_p" or into an
 * explicitly named output. The checks pin down the layout: a text key record "rsa: m :", then m
 * bytes of RSA-protected file key, then whole cipher blocks holding the plain bytes plus 50 bytes,
 * with "siz:<length> " at the front of the stream. Each test checks the result, the exact messages
 * caught by a RecordingSink, and the folder's full listing, so a failing call must leave no
 * partial output behind.
 */
#include "pubkey/hybrid_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "cipher/feistel.h"
#include "common/news.h"
#include "pubkey/openssl_keys.h"
#include "test_support.h"

namespace mites {
namespace {

// The settings of every file this program writes.
constexpr CipherSettings settings = file_cipher_settings;

using test::Bytes;
using test::TempDir;

// Messages are compared with the sink's texts in full, so any change in wording, spacing or line
// breaks of these reports fails the tests.
const std::string undecipherable = "Could not decipher file";
const std::string damaged_record = "Could not decipher file: its key record is damaged";
const std::string truncated = "Could not decipher file: it is shorter than its header says (truncated?)";
const std::string incomplete = "warning!\n unable to rsa-decipher \n with incomplete keyset!";
const std::string untested = "warning , untested keyset!";

// The same length and seed always give the same bytes, so a failing size can be rerun exactly; the
// round-trip test seeds with the length itself.
Bytes file_of_length(std::size_t length, std::uint64_t seed) {
  std::mt19937_64 generator(seed);
  return test::random_bytes(generator, length);
}

// Builds the exact record the encipherer writes in front of the protected key; for m = 129 it is
// "rsa: 129 :", 10 bytes, which is why its size serves as the offset of the key bytes.
std::string key_record(std::size_t m) { return "rsa: " + std::to_string(m) + " :"; }

// The count m of a hybrid file's key record.
std::size_t record_count(const Bytes& file) {
  // Bytes 5 to 19 start right after "rsa: "; stoul skips leading blanks and stops at the first
  // non-digit, so "129 :..." yields 129. The file must hold at least 20 bytes, which every
  // enciphered file here does.
  return static_cast<std::size_t>(std::stoul(std::string(file.begin() + 5, file.begin() + 20)));
}

// Runs each test once per pairing of fixture key (rsa1024 or rsa2048) and way of building the key
// set (from the primes or from the modulus).
class HybridFile : public testing::TestWithParam<std::tuple<const char*, const char*>> {
 protected:
  void SetUp() override {
    fixture_ = std::get<0>(GetParam());
    parts_ = test::load_rsa_fixture(fixture_);
  }
  // Builds a fresh key set from the loaded parts on each call; any second parameter other than
  // "primes" takes the modulus path.
  keyset key() {
    return std::string(std::get<1>(GetParam())) == "primes" ? test::keyset_from_primes(parts_)
                                                             : test::keyset_from_modulus(parts_);
  }
  std::string fixture_;
  test::RsaKeyParts parts_;
  TempDir dir_;
};

// The lengths sit on the block boundaries of length + 50 with b = 130: 0 and 80 fill one block, 81
// and 130 need two, 5000 needs 39, and 513 * 130 + 77 = 66767 gives 66817 bytes, which round up to
// 514 blocks.
TEST_P(HybridFile, RoundTripsAndHasTheSizeOfItsFormat) {
  keyset owner = key();
  const std::size_t b = 130;
  for (std::size_t length : {std::size_t{0}, b - 50, b - 49, b, std::size_t{5000}, 513 * b + 77}) {
    SCOPED_TRACE(length);
    const Bytes plain = file_of_length(length, length);
    const std::string path = dir_.file("plain");
    test::write_file(path, plain);
    ASSERT_TRUE(rsaencfile(path, owner, 4, 2, 65));
    const Bytes hybrid = test::read_file(path + "_rsa");
    const std::size_t m = record_count(hybrid);
    // The protected key takes at most one byte more than the modulus; m is read back from the
    // record, not assumed.
    EXPECT_LE(m, parts_.n.size() + 1);
    // Size is record plus protected key plus whole blocks; for example, with m = 129 and length 81
    // it is 10 + 129 + 130 * 2 = 399 bytes.
    EXPECT_EQ(hybrid.size(), key_record(m).size() + m + b * ((length + 50 + b - 1) / b));
    EXPECT_EQ(std::string(hybrid.begin(), hybrid.begin() + static_cast<std::ptrdiff_t>(key_record(m).size())),
              key_record(m));

    RecordingSink news;
    // The decipher call passes -4 where enciphering passed 4; a sink that stays empty shows that a
    // successful decipher reports nothing.
    ASSERT_TRUE(rsadecfile(path + "_rsa", owner, -4, 2, 65));
    EXPECT_TRUE(news.entries().empty());
    EXPECT_EQ(test::read_file(dir_.file("plain_p")), plain);
    // Deciphering writes the input's name with "_rsa" replaced by "_p"; the exact listing also
    // shows that no temporary file is left.
    EXPECT_EQ(dir_.entries(), (std::vector<std::string>{"plain", "plain_p", "plain_rsa"}));
    // Removing the output returns the folder to the same two-file state before the next length is
    // enciphered over plain and plain_rsa.
    std::filesystem::remove(dir_.file("plain_p"));
  }
}

// A second parameter set: the expected size shows blocks of 52 bytes here, so 3000 + 50 = 3050
// bytes need 59 of them, where 65 gave 130-byte blocks.
TEST_P(HybridFile, OtherSettingsRoundTripToo) {
  keyset owner = key();
  const Bytes plain = file_of_length(3000, 11);
  const std::string path = dir_.file("f");
  test::write_file(path, plain);
  ASSERT_TRUE(rsaencfile(path, owner, 3, 1, 26));
  ASSERT_TRUE(rsadecfile(path + "_rsa", owner, -3, 1, 26));
  EXPECT_EQ(test::read_file(dir_.file("f_p")), plain);
  const Bytes hybrid = test::read_file(path + "_rsa");
  const std::size_t m = record_count(hybrid);
  EXPECT_EQ(hybrid.size(), key_record(m).size() + m + 52 * ((3000 + 50 + 51) / 52));
}

// Combine yields four pairs: each fixture with "primes" and with "modulus".
INSTANTIATE_TEST_SUITE_P(Keys, HybridFile,
                         testing::Combine(testing::Values("rsa1024", "rsa2048"), testing::Values("primes", "modulus")));

// Failure cases share one 1000-byte plain file, written as "plain" before each test, and the
// rsa1024 key set built from its primes.
class HybridFileFailures : public testing::Test {
 protected:
  void SetUp() override {
    parts_ = test::load_rsa_fixture("rsa1024");
    plain_ = file_of_length(1000, 3);
    test::write_file(path_, plain_);
  }
  keyset owner() { return test::keyset_from_primes(parts_); }
  // Enciphers plain_ and returns the hybrid file's bytes.
  Bytes hybrid() {
    keyset key = owner();
    // EXPECT rather than ASSERT because gtest's fatal assertions only compile in functions
    // returning void; on failure the test goes on to read the file anyway.
    EXPECT_TRUE(rsaencfile(path_, key, 4, 2, 65));
    return test::read_file(path_ + "_rsa");
  }
  // Deciphers bytes as a hybrid file: the result, the messages, and that no output was left.
  bool decipher(const Bytes& bytes, std::vector<std::string>* texts = nullptr) {
    // The bytes overwrite plain_rsa, so a test may feed damaged or cut versions of a file that
    // hybrid() wrote.
    test::write_file(path_ + "_rsa", bytes);
    keyset key = owner();
    RecordingSink news;
    const bool done = rsadecfile(path_ + "_rsa", key, -4, 2, 65);
    if (texts != nullptr) *texts = news.texts();
    // Every refusal must leave only plain and plain_rsa: no plain_p, complete or partial.
    if (!done) {
      EXPECT_EQ(dir_.entries(), (std::vector<std::string>{"plain", "plain_rsa"}));
    }
    return done;
  }

  test::RsaKeyParts parts_;
  TempDir dir_;
  std::string path_ = dir_.file("plain");
  Bytes plain_;
};

// An existing plain_p is placed before the attempt to show that a wrong key neither truncates nor
// replaces an output that was already there.
TEST_F(HybridFileFailures, WrongKeySetFailsCleanly) {
  const Bytes file = hybrid();
  test::write_file(path_ + "_rsa", file);
  // A different fixture key that also reaches state 3, so only the key itself differs, not its
  // completeness.
  keyset stranger = test::keyset_from_primes(test::load_rsa_fixture("rsa1024_e3"));
  ASSERT_EQ(stranger.state, 3);
  test::write_file(dir_.file("plain_p"), test::text_bytes("older"));
  RecordingSink news;
  EXPECT_FALSE(rsadecfile(path_ + "_rsa", stranger, -4, 2, 65));
  EXPECT_EQ(news.texts(), std::vector<std::string>{undecipherable});
  EXPECT_EQ(test::read_file(dir_.file("plain_p")), test::text_bytes("older"));  // untouched
  EXPECT_EQ(dir_.entries(), (std::vector<std::string>{"plain", "plain_p", "plain_rsa"}));
}

// Passing 4 instead of -4, or a mixcount of 3 instead of 2, deciphers the first block with the
// wrong parameters; the header then does not read back and only the generic message is given.
TEST_F(HybridFileFailures, WrongRoundsOrMixcountFailTheHeaderTest) {
  const Bytes file = hybrid();
  test::write_file(path_ + "_rsa", file);
  keyset key = owner();
  RecordingSink news;
  EXPECT_FALSE(rsadecfile(path_ + "_rsa", key, 4, 2, 65));
  EXPECT_FALSE(rsadecfile(path_ + "_rsa", key, -4, 3, 65));
  EXPECT_EQ(news.texts(), (std::vector<std::string>{undecipherable, undecipherable}));
  EXPECT_EQ(dir_.entries(), (std::vector<std::string>{"plain", "plain_rsa"}));
}

// Each variant keeps the real blocks and alters only the record or cuts the file: wrong case of
// "rsa", no count, zero, negative, one above the largest count n.size() + 1, 2^32, a count beyond
// 64 bits, a wrong closing sign, a hundred blanks, no key bytes, and key bytes one short. All must
// give the one damaged_record message.
TEST_F(HybridFileFailures, DamagedKeyRecordsAreRefusedBeforeAnythingIsRead) {
  const Bytes file = hybrid();
  const std::size_t m = record_count(file);
  const Bytes body(file.begin() + static_cast<std::ptrdiff_t>(key_record(m).size()), file.end());
  auto with_record = [&](const std::string& record) {
    Bytes bytes = test::text_bytes(record);
    bytes.insert(bytes.end(), body.begin(), body.end());
    return bytes;
  };
  const std::vector<Bytes> damaged = {
      Bytes{},
      test::text_bytes("rsa"),
      with_record("RSA: " + std::to_string(m) + " :"),
      with_record("rsa: :"),
      with_record("rsa: 0 :"),
      with_record("rsa: -5 :"),
      with_record("rsa: " + std::to_string(parts_.n.size() + 2) + " :"),
      with_record("rsa: 4294967296 :"),
      with_record("rsa: 99999999999999999999 :"),
      with_record("rsa: " + std::to_string(m) + " ;"),
      with_record("rsa:" + std::string(100, ' ') + std::to_string(m) + " :"),
      test::text_bytes(key_record(m)),                   // the count's bytes are missing
      Bytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(key_record(m).size() + m - 1)),
  };
  // decipher also checks that no output file is left for any of these.
  for (std::size_t i = 0; i < damaged.size(); ++i) {
    SCOPED_TRACE(i);
    std::vector<std::string> texts;
    EXPECT_FALSE(decipher(damaged[i], &texts));
    EXPECT_EQ(texts, std::vector<std::string>{damaged_record});
  }
}

// The record is read with blanks of any kind allowed, or none, around the count and a leading plus
// sign accepted, so "rsa:129:" and a record with newline, tab and "+" before the count both
// decipher correctly.
TEST_F(HybridFileFailures, RecordBlanksAreReadAsTheScanningPatternReadsThem) {
  const Bytes file = hybrid();
  const std::size_t m = record_count(file);
  const Bytes body(file.begin() + static_cast<std::ptrdiff_t>(key_record(m).size()), file.end());
  for (const std::string& record : {"rsa:" + std::to_string(m) + ":", "rsa:\n\t +" + std::to_string(m) + "\n:"}) {
    SCOPED_TRACE(record);
    Bytes bytes = test::text_bytes(record);
    bytes.insert(bytes.end(), body.begin(), body.end());
    ASSERT_TRUE(decipher(bytes));
    EXPECT_EQ(test::read_file(dir_.file("plain_p")), plain_);
    std::filesystem::remove(dir_.file("plain_p"));
  }
}

// Cutting 130 bytes removes exactly the last block, so the file is whole-block sized yet shorter
// than its "siz:1000" header says; 129 or 131 leave a partial block. Either the truncation message
// or the generic one is accepted.
TEST_F(HybridFileFailures, TruncatedBlocksFailInsteadOfWritingGarbage) {
  const Bytes file = hybrid();
  for (std::size_t cut : {std::size_t{1}, std::size_t{129}, std::size_t{130}, std::size_t{131}, std::size_t{900}}) {
    SCOPED_TRACE(cut);
    std::vector<std::string> texts;
    EXPECT_FALSE(decipher(Bytes(file.begin(), file.end() - static_cast<std::ptrdiff_t>(cut)), &texts));
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_TRUE(texts[0] == truncated || texts[0] == undecipherable) << texts[0];
  }
  // Bytes after the last block are no part of the file and are left alone.
  Bytes longer = file;
  // A byte past the last block is ignored, as the stored length rather than the file size decides
  // how much is deciphered.
  longer.push_back(0x33);
  ASSERT_TRUE(decipher(longer));
  EXPECT_EQ(test::read_file(dir_.file("plain_p")), plain_);
}

// A default-constructed key set holds no key: both encipher forms refuse with the same two
// warnings and create nothing, and the Outcome form reports Failure::other.
TEST_F(HybridFileFailures, UntestedKeySetsCreateNothing) {
  keyset untested_key;
  RecordingSink news;
  EXPECT_FALSE(rsaencfile(path_, untested_key, 4, 2, 65));
  EXPECT_EQ(news.texts(), (std::vector<std::string>{incomplete, untested}));
  news.clear();
  EXPECT_EQ(rsa_encipher_file(path_, path_ + "_rsa", untested_key, settings, OutputRules{}),
            Outcome::failed(Failure::other));
  EXPECT_EQ(news.texts(), (std::vector<std::string>{incomplete, untested}));
  EXPECT_EQ(dir_.entries(), std::vector<std::string>{"plain"});

  news.clear();
  // The content of this file does not matter: the missing private key is what gets reported.
  test::write_file(path_ + "_rsa", Bytes(300, 1));
  EXPECT_FALSE(rsadecfile(path_ + "_rsa", untested_key, -4, 2, 65));
  EXPECT_EQ(news.texts(), std::vector<std::string>{"cannot decipher, unknown private key!"});
  std::filesystem::remove(path_ + "_rsa");
  EXPECT_EQ(dir_.entries(), std::vector<std::string>{"plain"});
}

// e and n protect the file key: the public part alone enciphers for the
// holder, and only the holder's private part deciphers.
TEST_F(HybridFileFailures, PublicPartEnciphersButCannotDecipher) {
  longnumber e, n;
  test::set_number(e, parts_.e);
  test::set_number(n, parts_.n);
  // Built from e and n only, the key set reaches state 1; enciphering needs nothing more and
  // reports nothing.
  keyset public_only("pub", "Pub", 127, e, n);
  ASSERT_EQ(public_only.state, 1);
  RecordingSink news;
  ASSERT_TRUE(rsaencfile(path_, public_only, 4, 2, 65));
  EXPECT_TRUE(news.texts().empty());

  EXPECT_FALSE(rsadecfile(path_ + "_rsa", public_only, -4, 2, 65));
  EXPECT_EQ(news.texts(), std::vector<std::string>{"cannot decipher, unknown private key!"});
  EXPECT_EQ(dir_.entries(), (std::vector<std::string>{"plain", "plain_rsa"}));

  // The holder's key set built from the primes deciphers the same file, so the refusal above came
  // from the missing private part.
  keyset holder = owner();
  ASSERT_TRUE(rsadecfile(path_ + "_rsa", holder, -4, 2, 65));
  EXPECT_EQ(test::read_file(dir_.file("plain_p")), plain_);
}

// For the rsa1024 key, blosiz values of 128 and up, zero and negatives are all refused before any
// file is created, while 40 still round-trips because both calls use the same altered key set.
TEST_F(HybridFileFailures, BlosizTooLargeForTheModulusIsRefused) {
  for (std::int32_t blosiz : {128, 129, 1000, 0, -1}) {
    SCOPED_TRACE(blosiz);
    keyset key = owner();
    key.blosiz = blosiz;
    RecordingSink news;
    EXPECT_FALSE(rsaencfile(path_, key, 4, 2, 65));
    EXPECT_EQ(news.texts(), std::vector<std::string>{
                                "blosiz does not fit the modulus: \n the file key would not survive, nothing enciphered"});
    EXPECT_EQ(dir_.entries(), std::vector<std::string>{"plain"});
  }
  keyset smaller = owner();
  smaller.blosiz = 40;
  ASSERT_TRUE(rsaencfile(path_, smaller, 4, 2, 65));
  ASSERT_TRUE(rsadecfile(path_ + "_rsa", smaller, -4, 2, 65));
  EXPECT_EQ(test::read_file(dir_.file("plain_p")), plain_);
}

// Each call fails without a message and without creating anything: a last argument of 25 instead
// of 65, missing inputs, a name "ab" that does not end in "_rsa", and an output name that would be
// too long.
TEST_F(HybridFileFailures, SilentRefusalsOfHalfNameAndMissingInput) {
  keyset key = owner();
  RecordingSink news;
  EXPECT_FALSE(rsaencfile(path_, key, 4, 2, 25));
  EXPECT_FALSE(rsadecfile(path_, key, -4, 2, 25));
  EXPECT_FALSE(rsaencfile(dir_.file("missing"), key, 4, 2, 65));
  EXPECT_FALSE(rsadecfile(dir_.file("missing_rsa"), key, -4, 2, 65));
  EXPECT_FALSE(rsadecfile("ab", key, -4, 2, 65));
  // "_rsa" makes a name of 252 bytes one that no file system here takes.
  const std::string long_path = dir_.file(std::string(252, 'x'));
  test::write_file(long_path, plain_);
  EXPECT_FALSE(rsaencfile(long_path, key, 4, 2, 65));
  EXPECT_TRUE(news.entries().empty());
  EXPECT_EQ(dir_.entries(), (std::vector<std::string>{"plain", std::string(252, 'x')}));
}

// Offset 8 lies inside the record "rsa: " + digits + " :", so the compared span runs into the
// protected key and differs only if each encipherment draws a new file key.
TEST_F(HybridFileFailures, TwoEncipheringsUseDifferentFileKeys) {
  const Bytes first = hybrid();
  const Bytes second = hybrid();
  const std::size_t m1 = record_count(first), m2 = record_count(second);
  EXPECT_NE(Bytes(first.begin() + 8, first.begin() + static_cast<std::ptrdiff_t>(8 + std::min(m1, m2))),
            Bytes(second.begin() + 8, second.begin() + static_cast<std::ptrdiff_t>(8 + std::min(m1, m2))));
}

// The format read independently: the record, the file key recovered by
// libcrypto's private operation, and the first block deciphered by hand.
TEST_F(HybridFileFailures, FormatIsReadableWithoutTheDecipherer) {
  const Bytes file = hybrid();
  const std::size_t m = record_count(file);
  const std::size_t record_length = key_record(m).size();
  Bytes protected_key(file.begin() + static_cast<std::ptrdiff_t>(record_length),
                      file.begin() + static_cast<std::ptrdiff_t>(record_length + m));
  EXPECT_EQ(protected_key.back(), 0);  // one zero byte above the value
  while (!protected_key.empty() && protected_key.back() == 0) protected_key.pop_back();
  Bytes filekey = test::openssl_private_operation("rsa1024", protected_key);
  // The recovered key is padded with zeros to 127 bytes, the key length passed to dofeistel below.
  filekey.resize(127, 0);

  Bytes block(file.begin() + static_cast<std::ptrdiff_t>(record_length + m),
              file.begin() + static_cast<std::ptrdiff_t>(record_length + m + 130));
  // Deciphers one 130-byte block in place with -4 and 2, the settings the file was written with;
  // the first block must begin with "siz:1000 " and a zero byte.
  ASSERT_TRUE(dofeistel(130, 127, block.data(), block.data(), filekey.data(), -4, 2, 0, nullptr));
  const std::string header = "siz:1000 ";
  EXPECT_EQ(std::string(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(header.size())), header);
  EXPECT_EQ(block[header.size()], 0);
  // 1000 + 50 bytes take 9 blocks: the file starts at stream byte 9 * 130 - 1000 = 170.
  Bytes last(file.end() - 130, file.end());
  ASSERT_TRUE(dofeistel(130, 127, last.data(), last.data(), filekey.data(), -4, 2, 0, nullptr));
  // The stream ends exactly at the plain file's end, so the last block holds its last 130 bytes.
  EXPECT_EQ(last, Bytes(plain_.end() - 130, plain_.end()));
}


// ---- the forms with an outcome -----------------------------------------------------

TEST_F(HybridFileFailures, OutcomesNameTheCauseAndLeaveNothing) {
  const Bytes file = hybrid();
  const std::string hybrid_path = path_ + "_rsa";
  const std::string restored = dir_.file("restored");
  keyset stranger = test::keyset_from_primes(test::load_rsa_fixture("rsa1024_e3"));
  keyset larger = test::keyset_from_primes(test::load_rsa_fixture("rsa2048"));
  const std::size_t m = record_count(file);
  struct Case {
    const char* what;
    Bytes bytes;
    keyset* key;
    Outcome expected;
  };
  keyset holder = owner();
  const std::vector<Case> cases = {
      {"another key set of the same size", file, &stranger, Outcome::failed(Failure::wrong_key)},
      {"a larger key set", file, &larger, Outcome::failed(Failure::wrong_key)},
      {"no hybrid file", Bytes(2000, 'x'), &holder, Outcome::failed(Failure::wrong_key)},
      {"cut in the protected key",
       Bytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(key_record(m).size() + m - 1)), &holder,
       Outcome::failed(Failure::truncated)},
      {"cut in the blocks", Bytes(file.begin(), file.end() - 131), &holder, Outcome::failed(Failure::truncated)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::write_file(hybrid_path, c.bytes);
    EXPECT_EQ(rsa_decipher_file(hybrid_path, restored, *c.key, settings, OutputRules{}), c.expected);
    // Only the input remains after each failure: the named output "restored" is never created.
    EXPECT_EQ(dir_.entries(), (std::vector<std::string>{"plain", "plain_rsa"}));
  }
  EXPECT_EQ(rsa_decipher_file(dir_.file("absent_rsa"), restored, holder, settings, OutputRules{}),
            Outcome::failed(Failure::cannot_open_input, ENOENT));
  EXPECT_EQ(rsa_encipher_file(dir_.file("absent"), restored, holder, settings, OutputRules{}),
            Outcome::failed(Failure::cannot_open_input, ENOENT));

  // The output is the one named, whatever the input is called.
  test::write_file(hybrid_path, file);
  ASSERT_EQ(rsa_decipher_file(hybrid_path, restored, holder, settings, OutputRules{}), Outcome::done());
  EXPECT_EQ(test::read_file(restored), plain_);
  EXPECT_EQ(dir_.entries(), (std::vector<std::string>{"plain", "plain_rsa", "restored"}));
}

// Replace::never is checked both before writing and when the output appears while the work is in
// progress; the file that appeared keeps its "theirs" content.
TEST_F(HybridFileFailures, ExistingOutputsAreKeptWithoutConsentEvenWhenTheyAppearMeanwhile) {
  keyset key = owner();
  const std::string hybrid_path = path_ + "_rsa";
  const std::string restored = dir_.file("restored");
  ASSERT_EQ(rsa_encipher_file(path_, hybrid_path, key, settings, OutputRules{}), Outcome::done());
  const Bytes file = test::read_file(hybrid_path);

  test::write_file(restored, test::text_bytes("mine"));
  EXPECT_EQ(rsa_decipher_file(hybrid_path, restored, key, settings, OutputRules{{}, Replace::never}).failure,
            Failure::output_exists);
  EXPECT_EQ(rsa_encipher_file(path_, hybrid_path, key, settings, OutputRules{{}, Replace::never}).failure,
            Failure::output_exists);
  EXPECT_EQ(test::read_file(restored), test::text_bytes("mine"));
  EXPECT_EQ(test::read_file(hybrid_path), file);
  std::filesystem::remove(restored);

  const std::string other = dir_.file("other_rsa");
  // appear returns a progress function that writes "theirs" to the target the first time it runs
  // and always lets the work go on.
  auto appear = [](const std::string& target) {
    return [target](std::uint64_t, std::uint64_t) {
      if (!std::filesystem::exists(target)) test::write_file(target, test::text_bytes("theirs"));
      return true;
    };
  };
  EXPECT_EQ(rsa_encipher_file(path_, other, key, settings, OutputRules{appear(other), Replace::never}).failure,
            Failure::output_exists);
  EXPECT_EQ(rsa_decipher_file(hybrid_path, restored, key, settings, OutputRules{appear(restored), Replace::never})
                .failure,
            Failure::output_exists);
  EXPECT_EQ(test::read_file(other), test::text_bytes("theirs"));
  EXPECT_EQ(test::read_file(restored), test::text_bytes("theirs"));

  // With consent the output takes the place of the file that is there.
  ASSERT_EQ(rsa_decipher_file(hybrid_path, restored, key, settings, OutputRules{{}, Replace::allowed}),
            Outcome::done());
  EXPECT_EQ(test::read_file(restored), plain_);
}

// Progress counts plain bytes in both directions: total is the 300000-byte plain size whether
// enciphering or deciphering, and done never decreases and ends at total. The encipher pass runs
// first and writes the hybrid file that the decipher pass reads.
TEST_F(HybridFileFailures, ProgressCountsThePlainBytesAndMayCancel) {
  const Bytes big = file_of_length(300000, 9);
  test::write_file(path_, big);
  keyset key = owner();
  const std::string hybrid_path = path_ + "_rsa", restored = dir_.file("restored");
  for (bool deciphering : {false, true}) {
    SCOPED_TRACE(deciphering);
    std::vector<std::uint64_t> seen;
    const ProgressFn record = [&](std::uint64_t done, std::uint64_t total) {
      EXPECT_EQ(total, big.size());
      seen.push_back(done);
      return true;
    };
    const Outcome done = deciphering ? rsa_decipher_file(hybrid_path, restored, key, settings, OutputRules{record})
                                     : rsa_encipher_file(path_, hybrid_path, key, settings, OutputRules{record});
    ASSERT_EQ(done, Outcome::done());
    ASSERT_GE(seen.size(), 3u);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_EQ(seen.back(), big.size());

    const std::string target = dir_.file("cancelled");
    int calls = 0;
    // Returns true on the first call and false on the second, so the work stops at the second
    // report and the cancelled output must not exist afterwards.
    const ProgressFn stop_second = [&](std::uint64_t, std::uint64_t) { return ++calls < 2; };
    const Outcome stopped = deciphering
                                ? rsa_decipher_file(hybrid_path, target, key, settings, OutputRules{stop_second})
                                : rsa_encipher_file(path_, target, key, settings, OutputRules{stop_second});
    EXPECT_EQ(stopped, Outcome::failed(Failure::cancelled));
    EXPECT_EQ(calls, 2);
    EXPECT_FALSE(std::filesystem::exists(target));
  }
  // restored holds the successful decipher of the second pass, unaffected by the cancelled one.
  EXPECT_EQ(test::read_file(restored), big);
}

}  // namespace
}  // namespace mites
