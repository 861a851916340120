/*
 * Tests passphrase-protected private key files, key fingerprints and the per-user key folder. A
 * keyset becomes a protected text through protected_key_text at the cheapest cost.
 * parse_private_key_file reads that text without a passphrase, and open_private_key then recovers
 * the full key or reports a wrong passphrase or a damaged file. Writing and reading go through
 * files whose permission bits are checked, and the folder tests set environment variables only for
 * the length of a scope.
 */
#include "pubkey/protected_key.h"

#include <gtest/gtest.h>
#include <sodium.h>
#include <sys/stat.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "longnum/support.h"
#include "pubkey/key_files.h"
#include "pubkey/key_folder.h"
#include "pubkey/openssl_keys.h"
#include "test_support.h"

namespace mites {
namespace {

using test::Bytes;
using test::TempDir;

// The cheapest cost a file may ask for, so that the tests run quickly; the
// format and the checks are the same at any cost.
constexpr KeyDerivation cheap{1, 8};

// The name carries non-ASCII letters, so the round trip covers UTF-8 text in the file.
keyset fixture_key(const std::string& fixture) {
  keyset key = test::keyset_from_primes(test::load_rsa_fixture(fixture));
  key.id = "alice";
  key.name = "Alice Ærø";
  return key;
}

// Passes the text's bytes without a terminating zero, so the passphrase length is text.size().
SecretBytes secret(const std::string& text) {
  return SecretBytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

// Keys are compared by decimal value, independent of how each longnumber holds it.
std::string decimal_of(const longnumber& number) { return test::to_mpz(number).str(); }

void expect_same_key(const keyset& got, const keyset& want) {
  // State 3 means the opened key was verified from its primes.
  EXPECT_EQ(got.state, 3);
  EXPECT_EQ(got.id, want.id);
  EXPECT_EQ(got.name, want.name);
  for (auto [a, b] : {std::pair{&got.e, &want.e}, std::pair{&got.n, &want.n}, std::pair{&got.d, &want.d},
                      std::pair{&got.p, &want.p}, std::pair{&got.q, &want.q}}) {
    EXPECT_EQ(decimal_of(*a), decimal_of(*b));
  }
}

std::string protected_text(const keyset& key, const std::string& passphrase) {
  Result<std::string> text = protected_key_text(key, secret(passphrase), cheap);
  // On failure the test is marked failed, and an empty text lets the caller go on.
  EXPECT_TRUE(text) << describe(text);
  return text ? *text : std::string();
}

// The text with the value of the line "field: ..." replaced.
std::string with_line(const std::string& text, const std::string& field, const std::string& value) {
  // The field is searched for after a newline, so it cannot match inside another value; for text
  // "a\nkdf: x\nb", field "kdf" and value "y", the result is "a\nkdf: y\nb".
  const std::size_t start = text.find("\n" + field + ": ") + 1;
  const std::size_t end = text.find('\n', start);
  return text.substr(0, start) + field + ": " + value + text.substr(end);
}

std::string line_value(const std::string& text, const std::string& field) {
  // Adding 3 skips the newline, colon and space around the name: for "salt", the value starts 7
  // characters after the match.
  const std::size_t start = text.find("\n" + field + ": ") + field.size() + 3;
  return text.substr(start, text.find('\n', start) - start);
}

TEST(ProtectedKey, AKeySetComesBackWholeUnderItsPassphraseOnly) {
  for (const std::string fixture : {"rsa1024", "rsa2048"}) {
    SCOPED_TRACE(fixture);
    const keyset key = fixture_key(fixture);
    const std::string text = protected_text(key, "correct horse");
    // An rfind at position 0 tests that the text starts with this header, in this line order.
    EXPECT_EQ(text.rfind("mites private key set 2 protected\nid: alice\nname: Alice Ærø\ne: 65537\nn: " +
                             decimal_of(key.n) + "\nkdf: argon2id passes 1 memory 8 KiB\nsalt: ",
                         0),
              0u)
        << text;
    Result<PrivateKeyFile> file = parse_private_key_file(text);
    ASSERT_TRUE(file) << describe(file);
    ASSERT_TRUE(file->is_protected());
    // Without the passphrase only the public part is known, so the parsed key has state 1.
    EXPECT_EQ(file->key.state, 1);
    EXPECT_EQ(decimal_of(file->key.n), decimal_of(key.n));
    EXPECT_EQ(file->key.blosiz, key.blosiz);

    Result<keyset> opened = open_private_key(*file, secret("correct horse"));
    ASSERT_TRUE(opened) << describe(opened);
    expect_same_key(*opened, key);

    // Near misses of the right passphrase must each be reported as a wrong passphrase, not as a
    // damaged file.
    for (const std::string guess : {"correct hors", "correct horse ", "Correct horse", "x"}) {
      Result<keyset> guessed = open_private_key(*file, secret(guess));
      EXPECT_FALSE(guessed) << guess;
      EXPECT_EQ(guessed.failure(), Failure::wrong_passphrase) << guess;
      EXPECT_EQ(describe(guessed), "wrong passphrase");
    }
  }
}

TEST(ProtectedKey, EachTextHasItsOwnSaltAndNeverHoldsThePrivateNumbers) {
  const keyset key = fixture_key("rsa2048");
  const std::string first = protected_text(key, "pass"), second = protected_text(key, "pass");
  // Two texts of the same key under the same passphrase differ in both salt and sealed data, so
  // each write draws its own salt.
  EXPECT_NE(line_value(first, "salt"), line_value(second, "salt"));
  EXPECT_NE(line_value(first, "sealed"), line_value(second, "sealed"));
  keyset copy = key;
  // The copy is needed because value_bytes takes a non-const reference.
  for (longnumber* number : {&copy.d, &copy.p, &copy.q}) {
    const std::string digits = decimal_of(*number);
    const Bytes raw = test::value_bytes(*number);
    const std::string as_bytes(raw.begin(), raw.end());
    char hex[3];
    std::string as_hex;
    for (std::uint8_t b : raw) {
      std::snprintf(hex, sizeof hex, "%02x", b);
      as_hex += hex;
    }
    for (const std::string& text : {first, second}) {
      // Any 24 digits of it would give it away as well as all of them.
      EXPECT_EQ(text.find(digits.substr(digits.size() / 2, 24)), std::string::npos);
      // Neither the first 16 raw little-endian bytes nor their first 32 lowercase hex digits may
      // appear in the text.
      EXPECT_EQ(text.find(as_bytes.substr(0, 16)), std::string::npos);
      EXPECT_EQ(text.find(as_hex.substr(0, 32)), std::string::npos);
    }
  }
}

TEST(ProtectedKey, AnUnprotectedFileIsStillReadWithoutAPassphrase) {
  const keyset key = fixture_key("rsa1024");
  Result<PrivateKeyFile> file = parse_private_key_file(private_key_text(key));
  ASSERT_TRUE(file) << describe(file);
  EXPECT_FALSE(file->is_protected());
  Result<keyset> opened = open_private_key(*file, SecretBytes());
  ASSERT_TRUE(opened) << describe(opened);
  expect_same_key(*opened, key);

  // The reader of version 1 alone says what a protected file is.
  Result<keyset> version_one = parse_private_key(protected_text(key, "p"));
  EXPECT_FALSE(version_one);
  EXPECT_EQ(describe(version_one), "protected by a passphrase: it opens only with the passphrase");
}

TEST(ProtectedKey, DamagedProtectedFilesAreRefusedWithTheirReason) {
  const keyset key = fixture_key("rsa1024");
  const std::string text = protected_text(key, "pass");
  const std::string sealed = line_value(text, "sealed");
  std::string flipped = sealed;
  // Swapping a 0 and a 1 keeps the line valid hex, so the file still parses and only opening finds
  // the damage.
  flipped[sealed.size() / 2] = flipped[sealed.size() / 2] == '0' ? '1' : '0';
  std::string n = decimal_of(key.n);
  // n is odd, so its last digit is odd; swapping 1 and 3 keeps it odd, and the change is caught
  // only when the sealed primes are checked.
  n.back() = n.back() == '1' ? '3' : '1';
  struct Case {
    std::string what;
    std::string text;
    std::string error;  // from the parse, or with parse_ok from the opening
    // Set for cases where the parse succeeds and opening with the right passphrase must then fail.
    bool parse_ok = false;
  };
  const std::vector<Case> cases = {
      {"cut before the sealed line", text.substr(0, text.find("sealed: ")),
       "damaged private key file: it ends before the sealed line (truncated?)"},
      {"cut inside the sealed line", text.substr(0, text.size() - 1),
       "damaged private key file: it ends inside the sealed line (truncated?)"},
      {"another derivation", with_line(text, "kdf", "scrypt 1 8"),
       "damaged private key file: the kdf line is not \"argon2id passes P memory M KiB\""},
      {"no passes", with_line(text, "kdf", "argon2id passes 0 memory 8 KiB"),
       "the key derivation asks for 0 passes over 8 KiB; this mites takes 1 to 64 passes over 8 to 4194304 KiB"},
      {"too much memory", with_line(text, "kdf", "argon2id passes 1 memory 99999999999 KiB"),
       "the key derivation asks for 1 passes over 99999999999 KiB; this mites takes 1 to 64 passes over 8 to "
       "4194304 KiB"},
      {"a short salt", with_line(text, "salt", line_value(text, "salt").substr(2)),
       "damaged private key file: the salt line is not 32 lowercase hexadecimal digits"},
      {"an upper-case check", with_line(text, "check", std::string(64, 'A')),
       "damaged private key file: the check line is not 64 lowercase hexadecimal digits"},
      {"no sealed numbers", with_line(text, "sealed", ""),
       "damaged private key file: the sealed line is not lowercase hexadecimal digits"},
      {"an even modulus", with_line(text, "n", decimal_of(key.n).substr(1) + "0"), "the modulus is even"},
      {"more text", text + "x\n", "damaged private key file: more text after the sealed line"},
      {"a sealed block less", with_line(text, "sealed", sealed.substr(0, sealed.size() - 260)),
       "damaged private key file: its sealed private numbers do not decipher", true},
      {"a changed sealed digit", with_line(text, "sealed", flipped),
       "damaged private key file: its sealed private numbers", true},
      {"another modulus", with_line(text, "n", n),
       "damaged private key file: its sealed private numbers are refused: n is not the product of p and q", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Result<PrivateKeyFile> file = parse_private_key_file(c.text);
    if (!c.parse_ok) {
      EXPECT_FALSE(file);
      EXPECT_EQ(describe(file), c.error);
      continue;
    }
    ASSERT_TRUE(file) << describe(file);
    Result<keyset> opened = open_private_key(*file, secret("pass"));
    EXPECT_FALSE(opened);
    EXPECT_EQ(opened.failure(), Failure::malformed_key_file) << "the passphrase is right: the file is damaged";
    // A prefix match, because the opening message may carry more detail after this text.
    EXPECT_EQ(describe(opened).rfind(c.error, 0), 0u) << describe(opened);
  }
}

mode_t mode_of(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(stat(path.c_str(), &info), 0);
  // Keeps the permission bits, including setuid, setgid and sticky, and drops the file-type bits.
  return info.st_mode & 07777;
}

TEST(ProtectedKey, WrittenOwnerOnlyAndRefusedWhenOthersMayReadIt) {
  TempDir dir;
  const keyset key = fixture_key("rsa1024");
  const std::string path = dir.file("alice.r_key");
  test::write_file(path, test::text_bytes("older"));
  ASSERT_EQ(chmod(path.c_str(), 0644), 0);
  // With umask 0 the 0600 result comes from the writer itself, even when it replaces a file left
  // at 0644; the old umask is restored right after.
  const mode_t old_umask = umask(0);
  const Result<void> written = write_protected_key_file(path, key, secret("pass"), Replace::allowed, cheap);
  umask(old_umask);
  ASSERT_TRUE(written.ok()) << describe(written);
  EXPECT_EQ(mode_of(path), 0600u);
  Result<PrivateKeyFile> file = read_private_key_file(path);
  ASSERT_TRUE(file) << describe(file);
  EXPECT_TRUE(file->is_protected());

  ASSERT_TRUE(write_private_key_file(dir.file("plain.r_key"), key, Replace::never).ok());
  ASSERT_TRUE(write_public_key_file(dir.file("alice.r_exp"), key, Replace::never).ok());
  struct Case {
    std::string name;
    mode_t mode;
    std::string error;
  };
  // Any group or other permission bit refuses a private key file, and the error quotes the mode in
  // octal. A public file is refused at every mode, since it holds no private part.
  const std::vector<Case> cases = {
      {"alice.r_key", 0644, "others can read this private key (mode 0644); chmod 600 it"},
      {"alice.r_key", 0640, "others can read this private key (mode 0640); chmod 600 it"},
      {"plain.r_key", 0604, "others can read this private key (mode 0604); chmod 600 it"},
      {"plain.r_key", 0660, "others can read this private key (mode 0660); chmod 600 it"},
      {"alice.r_exp", 0644, "holds only the public part of a key set: give the private key file (.r_key)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + " " + std::to_string(c.mode));
    ASSERT_EQ(chmod(dir.file(c.name).c_str(), c.mode), 0);
    Result<PrivateKeyFile> refused = read_private_key_file(dir.file(c.name));
    EXPECT_FALSE(refused);
    EXPECT_EQ(describe(refused), c.error);
    // Back at 0600, both private files read again, while the public one stays refused.
    ASSERT_EQ(chmod(dir.file(c.name).c_str(), 0600), 0);
    Result<PrivateKeyFile> owner_only = read_private_key_file(dir.file(c.name));
    EXPECT_EQ(owner_only.ok(), c.name != "alice.r_exp") << describe(owner_only);
  }
}

// The fingerprint is BLAKE2b-256 of the public key file's bytes, cut to 16
// bytes and grouped: checked here against libsodium on the written file.
TEST(KeyFingerprint, IsTheDigestOfThePublicKeyFileInGroupsOfFour) {
  TempDir dir;
  std::vector<std::string> seen;
  for (const std::string fixture : {"rsa1024", "rsa1024_e3", "rsa2048"}) {
    const keyset key = fixture_key(fixture);
    ASSERT_TRUE(write_public_key_file(dir.file(fixture + ".r_exp"), key, Replace::never).ok());
    const Bytes file = test::read_file(dir.file(fixture + ".r_exp"));
    unsigned char digest[32];
    // BLAKE2b with no key and a 32-byte output, of which only the first 16 bytes are used.
    ASSERT_EQ(crypto_generichash(digest, sizeof digest, file.data(), file.size(), nullptr, 0), 0);
    std::string expected;
    for (int i = 0; i < 16; ++i) {
      char pair[3];
      std::snprintf(pair, sizeof pair, "%02x", digest[i]);
      // A space after every two bytes gives 8 groups of 4 hex digits: 32 digits plus 7 spaces, 39
      // characters.
      if (i > 0 && i % 2 == 0) expected += ' ';
      expected += pair;
    }
    EXPECT_EQ(key_fingerprint(key), expected) << fixture;
    EXPECT_EQ(expected.size(), 39u);
    seen.push_back(expected);
  }
  // Two keys of the same size but different public exponents must give different fingerprints.
  EXPECT_NE(seen[0], seen[1]);
  // The owner's name is part of what is fingerprinted.
  keyset renamed = fixture_key("rsa1024");
  renamed.name = "Mallory";
  EXPECT_NE(key_fingerprint(renamed), seen[0]);
}

// Sets (or unsets, for none) an environment variable while it lives.
class VariableScope {
 public:
  VariableScope(const char* name, std::optional<std::string> value) : name_(name) {
    // The old value is copied before setenv or unsetenv can change what getenv returned.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      setenv(name, value->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }
  ~VariableScope() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  // Copying is deleted so that each scope restores the variable exactly once.
  VariableScope(const VariableScope&) = delete;
  VariableScope& operator=(const VariableScope&) = delete;

 private:
  // Only the pointer is kept, so the name must outlive the scope, as string literals do.
  const char* name_;
  std::optional<std::string> old_;
};

TEST(KeyFolder, ComesFromXdgDataHomeOrTheHomeFolder) {
  struct Case {
    std::optional<std::string> data_home, home;
    std::optional<std::string> folder;
  };
  // XDG_DATA_HOME is used only when it is set, nonempty and absolute; otherwise the folder falls
  // back to HOME/.local/share, and with neither set there is an error.
  const std::vector<Case> cases = {
      {"/data", "/home/u", "/data/mites/keys"},
      {std::nullopt, "/home/u", "/home/u/.local/share/mites/keys"},
      {"relative/data", "/home/u", "/home/u/.local/share/mites/keys"},
      {"", "/home/u", "/home/u/.local/share/mites/keys"},
      {std::nullopt, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    // Declared inside the loop, so both variables are restored before the next case, HOME first.
    VariableScope data("XDG_DATA_HOME", c.data_home);
    VariableScope home("HOME", c.home);
    Result<std::string> folder = key_folder();
    EXPECT_EQ(folder ? std::optional<std::string>(*folder) : std::nullopt, c.folder)
        << c.data_home.value_or("(unset)");
    if (!c.folder) {
      EXPECT_EQ(describe(folder), "no key folder: neither XDG_DATA_HOME nor HOME is set");
    }
  }
}

TEST(KeyFolder, IsMadeOwnerOnlyAndListsTheIdsItHolds) {
  TempDir dir;
  const std::string folder = dir.file("data/mites/keys");
  // A folder that does not exist lists as empty rather than failing.
  Result<std::vector<FolderKey>> none = keys_in_folder(folder);
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());
  Result<void> made = make_key_folder(folder);
  ASSERT_TRUE(made) << describe(made);
  for (const std::string part : {"data", "data/mites", "data/mites/keys"}) {
    // Every folder created on the way, not just the last one, has no group or other permission
    // bits.
    EXPECT_EQ(mode_of(dir.file(part)) & 0077, 0u) << part;
  }
  EXPECT_TRUE(make_key_folder(folder)) << "an existing folder is fine";
  for (const std::string name : {"bob.r_exp", "alice.r_key", "alice.r_exp", "carol.r_key", "notes.txt",
                                 ".hidden.r_exp", "x.r_exp.bak"}) {
    test::write_file(folder + "/" + name, test::text_bytes("x"));
  }
  Result<std::vector<FolderKey>> keys = keys_in_folder(folder);
  ASSERT_TRUE(keys) << describe(keys);
  // Only ids from .r_exp or .r_key names without a leading dot are listed; notes.txt,
  // .hidden.r_exp and x.r_exp.bak are skipped, and the three ids come back sorted.
  ASSERT_EQ(keys->size(), 3u);
  const std::vector<std::tuple<std::string, bool, bool>> expected = {
      {"alice", true, true}, {"bob", true, false}, {"carol", false, true}};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ((*keys)[i].id, std::get<0>(expected[i]));
    EXPECT_EQ((*keys)[i].has_public, std::get<1>(expected[i]));
    EXPECT_EQ((*keys)[i].has_private, std::get<2>(expected[i]));
  }

  test::write_file(dir.file("a-file"), test::text_bytes("x"));
  Result<void> not_made = make_key_folder(dir.file("a-file/keys"));
  // A plain file in the path makes creation fail with ENOTDIR, described as the path plus the
  // system's message.
  EXPECT_EQ(not_made.outcome(), Outcome::failed(Failure::cannot_create_output, ENOTDIR));
  EXPECT_EQ(describe(not_made), dir.file("a-file/keys") + ": Not a directory");
}

TEST(KeyFolder, AValueNamesAFileOrAnIdOfTheFolder) {
  TempDir dir;
  test::write_file(dir.file("here"), test::text_bytes("x"));
  const std::vector<std::pair<std::string, bool>> cases = {
      {"alice", false},         {"alice.r_exp", true}, {"bob.r_key", true}, {"./alice", true},
      {"/keys/alice", true},    {dir.file("here"), true}, {"two words", true}, {"-dash", true},
      {"alice@example.org", false},
  };
  // A bare id or an address-like value names an id; a key suffix, slash, existing file, space or
  // leading dash makes it a path.
  for (const auto& [value, is_path] : cases) EXPECT_EQ(names_a_path(value), is_path) << value;
  // The "." folder leaves the bare file name, and a trailing slash is not doubled.
  EXPECT_EQ(path_in(".", "a.r_exp"), "a.r_exp");
  EXPECT_EQ(path_in("/k", "a.r_exp"), "/k/a.r_exp");
  EXPECT_EQ(path_in("/k/", "a.r_exp"), "/k/a.r_exp");
}

}  // namespace
}  // namespace mites
