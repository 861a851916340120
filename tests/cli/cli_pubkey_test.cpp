/*
 * Drives the tool's public-key commands end to end: making, showing, protecting, importing and
 * listing key sets, hybrid enciphering into "_rsa" files and back, and signatures in ".rsg" files.
 * Each test runs the binary in a temporary folder, sometimes under a pseudo-terminal, with
 * injected faults or with a signal sent mid-run. It then checks the status, both output streams
 * and exactly which files remain. Key files are also read back through the library's own loaders,
 * and their numbers are checked with GMP, so the tests see what the tool wrote, not only what it
 * printed. `CliPubkey` gives each test one folder; `CliKeys` adds a second temporary folder as the
 * data home, which holds the default key folder.
 */
#include <gmp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sodium.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "cli/cli_fixtures.h"
#include "cli/cli_runner.h"
#include "longnum/support.h"
#include "pubkey/key_files.h"
#include "pubkey/protected_key.h"
#include "pubkey/openssl_keys.h"
#include "test_support.h"

namespace mites {
namespace {

using test::Bytes;
using test::CliResult;
using test::read_file;
using test::run_mites;
using test::TempDir;
using test::write_file;

// Copies the file's bytes into a string unchanged, so expected texts can be compared with `==` and
// searched with `find`.
std::string text_of(const std::string& path) {
  const Bytes bytes = read_file(path);
  return std::string(bytes.begin(), bytes.end());
}

// Masking with 07777 keeps the permission, setuid, setgid and sticky bits and drops the file-type
// bits, so the result compares directly with octal literals like 0600. A failed `stat` is recorded
// by the `EXPECT`, and the zeroed struct then yields 0.
mode_t mode_of(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

// `mt19937_64` is deterministic, so the same size and seed always give the same bytes. Tests rely
// on this to regenerate an expected plaintext later instead of keeping a copy.
Bytes random_file(std::size_t size, std::uint64_t seed) {
  std::mt19937_64 generator(seed);
  return test::random_bytes(generator, size);
}

// What key show and key list print for the public key file at path: the
// first 16 bytes of its BLAKE2b-256 digest in groups of four hex digits.
std::string fingerprint_of(const std::string& path) {
  // `crypto_generichash` with a 32-byte output and no key computes BLAKE2b-256 in libsodium. Only
  // digest bytes 0 to 15 are printed, with a space before each even index after 0. That gives 8
  // groups of four hex digits joined by 7 spaces, 39 characters in all.
  const Bytes bytes = read_file(path);
  unsigned char digest[32];
  crypto_generichash(digest, sizeof digest, bytes.data(), bytes.size(), nullptr, 0);
  std::string text;
  for (int i = 0; i < 16; ++i) {
    char pair[3];
    std::snprintf(pair, sizeof pair, "%02x", digest[i]);
    if (i > 0 && i % 2 == 0) text += ' ';
    text += pair;
  }
  return text;
}

// The folder of one test, with the key sets it works with.
class CliPubkey : public testing::Test {
 protected:
  std::string file(const std::string& name) const { return dir_.file(name); }

  // key new in the folder, without a passphrase; the run's result.
  CliResult make_key(const std::string& id, const std::string& name, const std::string& bits = "512") {
    // `--out-dir .` puts both files in the test folder rather than the key folder, and
    // `--no-passphrase` avoids any prompt. A 512-bit default keeps prime searching short; callers
    // can pass other sizes.
    return run_mites(dir_.path(),
                     {"key", "new", "--out-dir", ".", "--no-passphrase", "--id", id, "--name", name, "--bits", bits});
  }
  // The key files of a checked-in fixture, written as key new writes them.
  void write_fixture_keys(const std::string& fixture) {
    // Builds the key set from the fixture's stored primes and writes both files through the
    // library's writers. The id is the fixture name, so the files are named after it.
    // `Replace::never` makes an existing file fail the `ASSERT` instead of being overwritten.
    keyset key = test::keyset_from_primes(test::load_rsa_fixture(fixture));
    key.id = fixture;
    key.name = "Fixture " + fixture;
    ASSERT_TRUE(write_private_key_file(file(fixture + ".r_key"), key, Replace::never).ok());
    ASSERT_TRUE(write_public_key_file(file(fixture + ".r_exp"), key, Replace::never).ok());
  }
  void expect_entries(const std::vector<std::string>& names) const { EXPECT_EQ(dir_.entries(), names); }

  // Each test object gets a fresh folder; `file()`, `make_key` and `expect_entries` all work
  // inside it.
  TempDir dir_;
};

// ---- key sets ----------------------------------------------------------------------------

TEST_F(CliPubkey, KeyNewWritesThePublicExportAndAnOwnerOnlyPrivateKeyFile) {
  // A umask of 0 shows the modes the tool chooses itself: the public file comes out 0666, the
  // private key file 0600.
  test::RunOptions open_umask;
  open_umask.umask = 0;
  CliResult made = run_mites(dir_.path(),
                             {"key", "new", "--out-dir", ".", "--no-passphrase", "--id", "alice", "--name",
                              "Alice Ærø", "--bits", "512"},
                             open_umask);
  ASSERT_EQ(made.status, 0) << made.err;
  // Both warnings go to standard error in this order, weak size first, and the run still succeeds
  // with status 0.
  EXPECT_EQ(made.err,
            "mites: a key of 512 bits is weak: use 2048 bits or more for real secrets\n"
            "mites: alice.r_key is not protected by a passphrase: whoever can read it can use your key\n");
  EXPECT_EQ(made.out,
            "alice.r_exp: public key set of alice (Alice Ærø), 512 bits\n"
            "alice.r_key: private key set; keep it to yourself\n");
  expect_entries({"alice.r_exp", "alice.r_key"});
  EXPECT_EQ(mode_of(file("alice.r_key")), 0600u);
  EXPECT_EQ(mode_of(file("alice.r_exp")), 0666u);

  Result<keyset> secret = load_private_key(file("alice.r_key"));
  ASSERT_TRUE(secret) << describe(secret);
  EXPECT_EQ(secret->state, 3);
  EXPECT_EQ(secret->id, "alice");
  EXPECT_EQ(secret->name, "Alice Ærø");
  // The public file must equal, byte for byte, what `public_key_text` makes from the loaded
  // private set, so both files describe one key.
  EXPECT_EQ(text_of(file("alice.r_exp")), public_key_text(*secret));
  // `n` must have exactly 512 bits and come from two factors of exactly 256 bits each.
  // `mpz_probab_prime_p` with 50 rounds returns 0 only for composites, so a result above 0 means
  // probably prime.
  const test::Mpz n = test::to_mpz(secret->n), p = test::to_mpz(secret->p), q = test::to_mpz(secret->q);
  EXPECT_EQ(mpz_sizeinbase(n.get(), 2), 512u);
  EXPECT_GT(mpz_probab_prime_p(p.get(), 50), 0);
  EXPECT_GT(mpz_probab_prime_p(q.get(), 50), 0);
  EXPECT_EQ(mpz_sizeinbase(p.get(), 2), 256u);
  EXPECT_EQ(mpz_sizeinbase(q.get(), 2), 256u);
}

// While a large key set is made, a terminal shows after a second how far the
// search has come, drawn over itself; --quiet or a standard error that is no
// terminal shows nothing. A signal still ends the run at once with its
// status, clears the line and leaves no key file behind.
TEST_F(CliPubkey, MakingALargeKeySetShowsItsProgressOnATerminalOnly) {
  // 16384 bits makes the prime search outlast the first second, so a progress line appears and is
  // redrawn before any signal is sent.
  const std::vector<std::string> arguments = {"key",  "new",   "--out-dir", ".",      "--no-passphrase", "--id",
                                              "big", "--name", "Big",       "--bits", "16384"};
  // "\r" returns to the start of the line and "\033[K" erases to its end, so each redraw replaces
  // the previous line in place.
  const std::string drawn = "\r\033[Kmites: making a 16384-bit key: ";
  {
    test::TerminalSession session(dir_.path(), arguments);
    ASSERT_TRUE(session.wait_for(drawn));
    ASSERT_TRUE(session.wait_for(" candidates tested, ", 2)) << "drawn again as the seconds go by";
    session.send(SIGINT);
    const CliResult result = session.finish();
    // A signal ends the run with status 128 plus the signal number; for `SIGINT`, 2, that is 130.
    EXPECT_EQ(result.status, 128 + SIGINT) << result.out;
    // The last erase sequence must come after the last progress text, so the line was cleared on
    // the way out, not left half drawn.
    EXPECT_GT(result.out.rfind("\r\033[K"), result.out.rfind("candidates tested")) << "the line is cleared";
  }
  // The interrupted run must leave no partial key file, private or public.
  expect_entries({});

  struct Case {
    bool on_terminal;
    bool quiet;
  };
  // The two cases that must draw nothing: `--quiet` on a terminal, and standard error sent to a
  // file without `--quiet`. Each is stopped with `SIGTERM` (status 143) after 2500 ms, past the
  // one second after which a terminal would show progress.
  for (const Case& c : {Case{true, true}, Case{false, false}}) {
    SCOPED_TRACE(c.on_terminal ? "--quiet on a terminal" : "standard error in a file");
    std::vector<std::string> run_arguments = arguments;
    if (c.quiet) run_arguments.push_back("--quiet");
    CliResult result;
    if (c.on_terminal) {
      test::TerminalSession session(dir_.path(), run_arguments);
      std::this_thread::sleep_for(std::chrono::milliseconds(2500));
      session.send(SIGTERM);
      result = session.finish();
    } else {
      test::MitesProcess process(dir_.path(), run_arguments, test::RunOptions{});
      std::this_thread::sleep_for(std::chrono::milliseconds(2500));
      process.send(SIGTERM);
      result = process.finish();
    }
    EXPECT_EQ(result.status, 128 + SIGTERM) << result.out << result.err;
    EXPECT_EQ(result.out.find("candidates tested"), std::string::npos) << result.out;
    EXPECT_EQ(result.err, "") << "a key of 16384 bits is not weak: nothing comes before the signal";
    expect_entries({});
  }
}

// A key set that is done in time says so on lines of their own: a progress
// line drawn meanwhile has been cleared before them.
TEST_F(CliPubkey, TheProgressLineIsClearedBeforeTheKeySetIsReported) {
  // 3072 bits may finish before or after the first progress line is drawn, so the ordering check
  // below applies only when one was drawn.
  test::TerminalSession session(dir_.path(), {"key", "new", "--out-dir", ".", "--no-passphrase", "--id", "mid",
                                              "--name", "Mid", "--bits", "3072"});
  const CliResult result = session.finish();
  ASSERT_EQ(result.status, 0) << result.out;
  const std::size_t reported = result.out.find("mites: mid.r_key is not protected");
  ASSERT_NE(reported, std::string::npos) << result.out;
  // Searches backwards from the report for the last progress text. If there is one, an erase
  // sequence must follow it and come before the report.
  const std::size_t last_drawn = result.out.rfind("candidates tested", reported);
  if (last_drawn != std::string::npos) {
    EXPECT_NE(result.out.find("\r\033[K", last_drawn), std::string::npos) << result.out;
    EXPECT_LT(result.out.find("\r\033[K", last_drawn), reported) << result.out;
  }
  expect_entries({"mid.r_exp", "mid.r_key"});
}

// Without random bytes from the system no key set is made, from however many
// threads the primes are searched, and nothing is written.
TEST_F(CliPubkey, KeyNewWithoutRandomBytesWritesNothing) {
  test::RunOptions options;
  // `faults` is optional, so it is set to an empty `Faults` first and `no_random` is switched on
  // afterwards. 2048 bits draws no weak-size warning, which leaves the random-bytes error as the
  // only line on standard error.
  options.faults = test::Faults{};
  options.faults->no_random = true;
  const CliResult result = run_mites(dir_.path(),
                                     {"key", "new", "--out-dir", ".", "--no-passphrase", "--id", "none", "--name",
                                      "None", "--bits", "2048"},
                                     options);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "mites: no key set made: the operating system gave no random bytes\n");
  expect_entries({});
}

TEST_F(CliPubkey, KeyShowTellsWhatAFileHoldsAndNeverShowsThePrivateNumbers) {
  ASSERT_EQ(make_key("bob", "Bob B").status, 0);
  // `key show` on the private file adds a "passphrase: none" line that the public file's output
  // lacks. Both end with the fingerprint of the public file, so the private file must yield the
  // same print.
  CliResult secret = run_mites(dir_.path(), {"key", "show", "bob.r_key"});
  ASSERT_EQ(secret.status, 0) << secret.err;
  const std::string bob_print = "fingerprint: " + fingerprint_of(file("bob.r_exp")) + "\n";
  EXPECT_EQ(secret.out, "id: bob\nname: Bob B\nbits: 512\nholds: private key set\npassphrase: none\n" + bob_print);
  CliResult open = run_mites(dir_.path(), {"key", "show", "bob.r_exp"});
  ASSERT_EQ(open.status, 0) << open.err;
  EXPECT_EQ(open.out, "id: bob\nname: Bob B\nbits: 512\nholds: public key set\n" + bob_print);

  Result<keyset> key = load_private_key(file("bob.r_key"));
  ASSERT_TRUE(key) << describe(key);
  // The first 20 decimal digits of `d`, `p` and `q` must appear in neither output stream.
  for (const longnumber* number : {&key->d, &key->p, &key->q}) {
    const std::string digits = test::to_mpz(*number).str();
    EXPECT_EQ(secret.out.find(digits.substr(0, 20)), std::string::npos);
    EXPECT_EQ(secret.err.find(digits.substr(0, 20)), std::string::npos);
  }

  // A 2048-bit fixture written by the library rather than by `key new` must be shown in the same
  // form.
  write_fixture_keys("rsa2048");
  CliResult fixture = run_mites(dir_.path(), {"key", "show", "rsa2048.r_key"});
  EXPECT_EQ(fixture.out, "id: rsa2048\nname: Fixture rsa2048\nbits: 2048\nholds: private key set\npassphrase: none\n"
                         "fingerprint: " + fingerprint_of(file("rsa2048.r_exp")) + "\n");
}

TEST_F(CliPubkey, KeyNewNeverReplacesKeyFilesWithoutForce) {
  // Either existing file, private or public, is enough for a refusal with status 1, and neither is
  // changed or joined by its partner.
  write_file(file("carol.r_key"), test::text_bytes("older secret"));
  ASSERT_EQ(chmod(file("carol.r_key").c_str(), 0644), 0);
  CliResult refused = make_key("carol", "Carol");
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err, "mites: carol.r_key exists already; use --force to replace it\n");
  expect_entries({"carol.r_key"});
  EXPECT_EQ(text_of(file("carol.r_key")), "older secret");

  std::filesystem::remove(file("carol.r_key"));
  write_file(file("carol.r_exp"), test::text_bytes("older public"));
  refused = make_key("carol", "Carol");
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err, "mites: carol.r_exp exists already; use --force to replace it\n");
  expect_entries({"carol.r_exp"});

  write_file(file("carol.r_key"), test::text_bytes("older secret"));
  ASSERT_EQ(chmod(file("carol.r_key").c_str(), 0644), 0);
  // With `--force` both files are replaced. The new private file is 0600 even though the old one
  // was 0644, and both new files load through the library.
  CliResult forced = run_mites(dir_.path(), {"key", "new", "--force", "--out-dir", ".", "--no-passphrase", "--id",
                                             "carol", "--name", "Carol", "--bits", "256"});
  ASSERT_EQ(forced.status, 0) << forced.err;
  EXPECT_EQ(mode_of(file("carol.r_key")), 0600u) << "the replaced file's mode is not taken";
  EXPECT_TRUE(load_private_key(file("carol.r_key"))) << describe(load_private_key(file("carol.r_key")));
  EXPECT_TRUE(load_public_key(file("carol.r_exp"))) << describe(load_public_key(file("carol.r_exp")));
}

TEST_F(CliPubkey, KeyUsageErrorsWriteNothing) {
  // Each row is a usage error: status 2, exactly one line on standard error starting with "mites:
  // ", and no file written. The `--bits` rows refuse 254, 255 and 257, values too large, negative,
  // non-numeric and empty ones, and a missing value, while 256 and 512 are accepted elsewhere.
  const std::vector<std::vector<std::string>> cases = {
      {"key"},
      {"key", "frob"},
      {"key", "new", "--name", "N"},
      {"key", "new", "--id", "i"},
      {"key", "new", "--id", "i", "--name", "N", "extra"},
      {"key", "new", "--id", "i", "--name", "N", "--bits", "255"},
      {"key", "new", "--id", "i", "--name", "N", "--bits", "254"},
      {"key", "new", "--id", "i", "--name", "N", "--bits", "257"},
      {"key", "new", "--id", "i", "--name", "N", "--bits", "16386"},
      {"key", "new", "--id", "i", "--name", "N", "--bits", "100000000"},
      {"key", "new", "--id", "i", "--name", "N", "--bits", "-512"},
      {"key", "new", "--id", "i", "--name", "N", "--bits", "5l2"},
      {"key", "new", "--id", "i", "--name", "N", "--bits="},
      {"key", "new", "--id", "i", "--name", "N", "--bits"},
      {"key", "new", "--id", "../up", "--name", "N"},
      {"key", "new", "--id", ".hidden", "--name", "N"},
      {"key", "new", "--id", "two words", "--name", "N"},
      {"key", "new", "--id", "i", "--name", "line\nbreak"},
      {"key", "new", "--id", "i", "--name", ""},
      {"key", "new", "--id", "i", "--name", "N", "--to", "x.r_exp"},
      {"key", "new", "--id", "i", "--name", "N", "--key", "x.r_key"},
      {"key", "show"},
      {"key", "show", "a", "b"},
  };
  for (const auto& arguments : cases) {
    CliResult result = run_mites(dir_.path(), arguments);
    EXPECT_EQ(result.status, 2) << testing::PrintToString(arguments) << result.err;
    EXPECT_EQ(result.err.rfind("mites: ", 0), 0u) << result.err;
    EXPECT_EQ(test::occurrences(result.err, "\n"), 1u) << result.err;
  }
  expect_entries({});
}

TEST_F(CliPubkey, DamagedKeyFilesAreRefusedWithTheirReason) {
  ASSERT_EQ(make_key("dave", "Dave").status, 0);
  const std::string text = text_of(file("dave.r_key"));
  // d one more or one less: its last digit changed.
  const std::size_t d_last = text.find('\n', text.find("\nd: ") + 1) - 1;
  std::string wrong_d = text;
  // Adds one to that digit, or turns 9 into 8, so the file still parses as a number and only the
  // key set's own test can catch the change.
  wrong_d[d_last] = wrong_d[d_last] == '9' ? '8' : static_cast<char>(wrong_d[d_last] + 1);
  write_file(file("wrong_d.r_key"), test::text_bytes(wrong_d));
  // "cut" drops the last 10 bytes, which ends the file inside the q line. "huge" is one byte over
  // `key_file_limit`, which the expected message calls 64 KiB.
  write_file(file("cut.r_key"), test::text_bytes(text.substr(0, text.size() - 10)));
  write_file(file("huge.r_key"), Bytes(key_file_limit + 1, '7'));
  // Owner-only, as private key files must be: what is refused here is the text.
  for (const char* name : {"wrong_d.r_key", "cut.r_key", "huge.r_key"}) ASSERT_EQ(chmod(file(name).c_str(), 0600), 0);
  write_file(file("plain"), test::text_bytes("plain text"));
  const std::string open = text_of(file("dave.r_exp"));
  // The public file cut by 30 bytes ends inside `n`, per the expected message.
  write_file(file("cut.r_exp"), test::text_bytes(open.substr(0, open.size() - 30)));
  struct Case {
    std::vector<std::string> arguments;
    std::string err;
  };
  const std::vector<Case> cases = {
      {{"sign", "--key", "wrong_d.r_key", "plain"},
       "mites: wrong_d.r_key: the key set fails its test: d, p and q do not belong to e and n\n"},
      {{"rsa-decipher", "--key", "cut.r_key", "plain_rsa", "--force"},
       "mites: cut.r_key: damaged private key file: it ends inside the q line (truncated?)\n"},
      {{"sign", "--key", "huge.r_key", "plain"}, "mites: huge.r_key: larger than 64 KiB: not a key file\n"},
      {{"sign", "--key", "dave.r_exp", "plain"},
       "mites: dave.r_exp: holds only the public part of a key set: give the private key file (.r_key)\n"},
      {{"rsa-encipher", "--force", "--to", "dave.r_key", "plain"},
       "mites: dave.r_key: holds a private key set: give its public key file (.r_exp)\n"},
      {{"rsa-encipher", "--force", "--to", "cut.r_exp", "plain"},
       "mites: cut.r_exp: damaged public key file: it ends inside n (truncated?)\n"},
      {{"verify", "--from", "missing.r_exp", "plain.rsg"}, "mites: missing.r_exp: No such file or directory\n"},
      {{"key", "show", "cut.r_key"}, "mites: cut.r_key: damaged private key file: it ends inside the q line (truncated?)\n"},
  };
  // "plain_rsa" exists, so the "cut.r_key" row fails on its key file rather than on a missing
  // input.
  write_file(file("plain_rsa"), Bytes(500, 1));
  for (const Case& c : cases) {
    CliResult result = run_mites(dir_.path(), c.arguments);
    EXPECT_EQ(result.status, 1) << testing::PrintToString(c.arguments);
    EXPECT_EQ(result.err, c.err) << testing::PrintToString(c.arguments);
  }
  // Every refusal leaves the folder as set up: no output created and nothing removed.
  expect_entries({"cut.r_exp", "cut.r_key", "dave.r_exp", "dave.r_key", "huge.r_key", "plain", "plain_rsa",
                  "wrong_d.r_key"});
}

// ---- hybrid files -------------------------------------------------------------------------

TEST_F(CliPubkey, HybridFilesRoundTripWithMadeAndCheckedInKeys) {
  ASSERT_EQ(make_key("erin", "Erin").status, 0);
  write_fixture_keys("rsa1024");
  write_fixture_keys("rsa2048");
  const std::vector<std::pair<std::string, Bytes>> plain = {
      {"empty", {}}, {"note.txt", test::text_bytes("a short note\n")}, {"data.bin", random_file(300000, 5)}};
  // A newly made 512-bit key set and two checked-in fixtures each take an empty file, a short text
  // and 300000 random bytes in one run per direction.
  for (const std::string id : {"erin", "rsa1024", "rsa2048"}) {
    SCOPED_TRACE(id);
    std::vector<std::string> encipher = {"rsa-encipher", "--to", id + ".r_exp"};
    std::vector<std::string> decipher = {"rsa-decipher", "--key", id + ".r_key"};
    for (const auto& [name, bytes] : plain) {
      write_file(file(name), bytes);
      encipher.push_back(name);
      decipher.push_back(name + "_rsa");
    }
    CliResult enciphered = run_mites(dir_.path(), encipher);
    ASSERT_EQ(enciphered.status, 0) << enciphered.err;
    EXPECT_EQ(enciphered.err, "");
    for (const auto& [name, bytes] : plain) {
      // Each source is removed after its "_rsa" file is checked to differ from it. The plaintext
      // must then come from deciphering, and `rsa-decipher` finds no existing output to refuse
      // over.
      EXPECT_NE(read_file(file(name + "_rsa")), bytes);
      std::filesystem::remove(file(name));
    }
    CliResult deciphered = run_mites(dir_.path(), decipher);
    ASSERT_EQ(deciphered.status, 0) << deciphered.err;
    EXPECT_EQ(deciphered.err, "");
    for (const auto& [name, bytes] : plain) {
      EXPECT_EQ(read_file(file(name)), bytes) << name;
      std::filesystem::remove(file(name + "_rsa"));
    }
  }
}

// The public-key commands work on several files side by side (-j) as the
// other commands do: every file comes back, every signature holds, and the
// lines stay in the order of the files.
TEST_F(CliPubkey, SeveralFilesAtATimeRoundTripAndReportInOrder) {
  ASSERT_EQ(make_key("erin", "Erin").status, 0);
  std::vector<std::string> names;
  // `-j 4` and `--jobs=3` run several files side by side in both spellings; `--sign` adds a ".rsg"
  // next to each "_rsa" file.
  std::vector<std::string> encipher = {"rsa-encipher", "-j", "4", "--to", "erin.r_exp", "--sign", "erin.r_key"};
  std::vector<std::string> decipher = {"rsa-decipher", "--jobs=3", "--key", "erin.r_key"};
  std::vector<std::string> verify = {"verify", "-j", "4", "--from", "erin.r_exp"};
  for (int i = 0; i < 6; ++i) {
    names.push_back(std::string("f").append(std::to_string(i)));
    // Sizes fall from 120001 bytes for f0 to 20001 for f5, so with several jobs the smaller later
    // files can finish before the larger earlier ones. The lines must still come out in the order
    // given.
    write_file(file(names.back()), random_file(20000 * (6 - i) + 1, static_cast<unsigned>(i)));
    encipher.push_back(names.back());
    decipher.push_back(names.back() + "_rsa");
    verify.push_back(names.back() + "_rsa.rsg");
  }
  ASSERT_EQ(run_mites(dir_.path(), encipher).status, 0);
  const CliResult verified = run_mites(dir_.path(), verify);
  ASSERT_EQ(verified.status, 0) << verified.err;
  std::string lines;
  for (const std::string& name : names) lines.append(name).append("_rsa: signature OK (erin, Erin)\n");
  EXPECT_EQ(verified.out, lines);
  // Renaming the sources to ".orig" keeps them for comparison while freeing the names the
  // deciphered files need.
  for (const std::string& name : names) std::filesystem::rename(file(name), file(name + ".orig"));
  const CliResult deciphered = run_mites(dir_.path(), decipher);
  ASSERT_EQ(deciphered.status, 0) << deciphered.err;
  for (const std::string& name : names) EXPECT_EQ(read_file(file(name)), read_file(file(name + ".orig"))) << name;
}

// Hybrid files give back mode and modification time as "_c3" files do.
TEST_F(CliPubkey, HybridRoundTripsGiveBackModeAndTime) {
  ASSERT_EQ(make_key("iris", "Iris").status, 0);
  const std::vector<test::ModeAndTime> stamps = {
      {0600, 1000000000, 7}, {0640, 1100000000, 0}, {0755, 1200000000, 999999999}, {0644, 1300000000, 42}};
  std::vector<std::string> encipher = {"rsa-encipher", "--to", "iris.r_exp"};
  std::vector<std::string> decipher = {"rsa-decipher", "--key", "iris.r_key"};
  for (std::size_t i = 0; i < stamps.size(); ++i) {
    const std::string name = std::string(1, 'h').append(std::to_string(i));
    write_file(file(name), random_file(1000 + i, i));
    test::set_mode_and_time(file(name), stamps[i]);
    encipher.push_back(name);
    decipher.push_back(name + "_rsa");
  }
  test::RunOptions options;
  // The same umask is used for both runs. The "_rsa" file must carry its source's stamp, and the
  // deciphered file must take that stamp back, though the source was removed in between.
  options.umask = 022;
  ASSERT_EQ(run_mites(dir_.path(), encipher, options).status, 0);
  for (std::size_t i = 0; i < stamps.size(); ++i) {
    const std::string name = std::string(1, 'h').append(std::to_string(i));
    EXPECT_EQ(test::mode_and_time(file(name + "_rsa")), stamps[i]) << name;
    std::filesystem::remove(file(name));
  }
  CliResult deciphered = run_mites(dir_.path(), decipher, options);
  ASSERT_EQ(deciphered.status, 0) << deciphered.err;
  for (std::size_t i = 0; i < stamps.size(); ++i) {
    const std::string name = std::string(1, 'h').append(std::to_string(i));
    EXPECT_EQ(test::mode_and_time(file(name)), stamps[i]) << name;
    EXPECT_EQ(read_file(file(name)), random_file(1000 + i, i)) << name;
  }
}

// encipher --sign writes FILE_c3.rsg, made under a key protected by a
// passphrase (from --key-fd, the cipher's key from --key-file); decipher
// --from checks it before the key is asked and deciphers nothing whose
// signature does not hold.
TEST_F(CliPubkey, SignedCiphertextIsCheckedBeforeAnythingIsDeciphered) {
  // The key set is made under a passphrase read from descriptor 3; every signing run after it
  // gives the passphrase the same way.
  test::RunOptions made;
  made.descriptor_3_text = "signing passphrase\n";
  ASSERT_EQ(run_mites(dir_.path(),
                      {"key", "new", "--out-dir", ".", "--key-fd", "3", "--id", "kim", "--name", "Kim", "--bits", "512"},
                      made)
                .status,
            0);
  write_file(file("k"), test::text_bytes("cipher key"));
  write_file(file("doc"), random_file(5000, 9));
  test::RunOptions signing;
  signing.descriptor_3_text = "signing passphrase\n";
  CliResult enciphered =
      run_mites(dir_.path(), {"encipher", "--sign", "kim.r_key", "--key-fd", "3", "--key-file", "k", "doc"}, signing);
  ASSERT_EQ(enciphered.status, 0) << enciphered.err;
  ASSERT_TRUE(std::filesystem::exists(file("doc_c3.rsg")));
  // A different passphrase on descriptor 3 fails with status 1 even with `--force`.
  signing.descriptor_3_text = "another passphrase\n";
  CliResult wrong = run_mites(dir_.path(), {"encipher", "--force", "--sign", "kim.r_key", "--key-fd", "3",
                                            "--key-file", "k", "doc"}, signing);
  EXPECT_EQ(wrong.status, 1);
  EXPECT_EQ(wrong.err, "mites: wrong passphrase for kim.r_key\n");

  const Bytes cipher = read_file(file("doc_c3"));
  Bytes changed = cipher;
  // Flips the lowest bit of byte 4000 while keeping the old signature, so the check must fail.
  changed[4000] ^= 1;
  struct Case {
    const char* name;
    Bytes cipher;
    bool signature_kept;
    std::string err;  // empty when it deciphers
  };
  const std::vector<Case> cases = {
      {"as signed", cipher, true, ""},
      {"one byte changed", changed, true, "mites: doc_c3: BAD signature; nothing deciphered\n"},
      {"no signature", cipher, false,
       "mites: doc_c3: no signature to check (doc_c3.rsg: No such file or directory); nothing deciphered\n"},
  };
  const Bytes signature = read_file(file("doc_c3.rsg"));
  // Each row writes its ciphertext, restores or removes the signature and removes "doc". "doc" can
  // then only reappear through deciphering, which must happen exactly when the row expects
  // success.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_file(file("doc_c3"), c.cipher);
    std::filesystem::remove(file("doc_c3.rsg"));
    if (c.signature_kept) write_file(file("doc_c3.rsg"), signature);
    std::filesystem::remove(file("doc"));
    CliResult result = run_mites(dir_.path(), {"decipher", "--from", "kim.r_exp", "--key-file", "k", "doc_c3"});
    EXPECT_EQ(result.status, c.err.empty() ? 0 : 1);
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(std::filesystem::exists(file("doc")), c.err.empty());
    if (c.err.empty()) {
      EXPECT_EQ(read_file(file("doc")), random_file(5000, 9));
    }
  }
}

// rsa-encipher --remove removes the source only once the hybrid file, read
// back from the disk, deciphers to it; --sign signs the hybrid file.
TEST_F(CliPubkey, HybridRemoveProvesItsOutputAndSignRegistersIt) {
  ASSERT_EQ(make_key("jo", "Jo").status, 0);
  const Bytes plain = random_file(20000, 4);
  write_file(file("doc"), plain);
  test::RunOptions flipping;
  flipping.faults = test::Faults{};
  // `flip_at` is set to 10000. The run must report that the output did not read back, exit with
  // status 1, and keep "doc" with no "_rsa" file left.
  flipping.faults->flip_at = 10000;
  CliResult damaged = run_mites(dir_.path(), {"rsa-encipher", "--remove", "--to", "jo.r_exp", "doc"}, flipping);
  EXPECT_EQ(damaged.status, 1);
  EXPECT_EQ(damaged.err, "mites: doc: the written output did not read back; the source was kept\n");
  expect_entries({"doc", "jo.r_exp", "jo.r_key"});

  // Without the fault, `--remove` deletes "doc" after the check, and `--sign` adds "doc_rsa.rsg",
  // which `verify` accepts as a signature of "doc_rsa".
  CliResult removed = run_mites(dir_.path(), {"rsa-encipher", "--remove", "--sign", "jo.r_key", "--to", "jo.r_exp", "doc"});
  ASSERT_EQ(removed.status, 0) << removed.err;
  expect_entries({"doc_rsa", "doc_rsa.rsg", "jo.r_exp", "jo.r_key"});
  CliResult verified = run_mites(dir_.path(), {"verify", "--from", "jo.r_exp", "doc_rsa.rsg"});
  EXPECT_EQ(verified.status, 0) << verified.err;
  EXPECT_EQ(verified.out, "doc_rsa: signature OK (jo, Jo)\n");
  ASSERT_EQ(run_mites(dir_.path(), {"rsa-decipher", "--key", "jo.r_key", "doc_rsa"}).status, 0);
  EXPECT_EQ(read_file(file("doc")), plain);
}

TEST_F(CliPubkey, HybridFailuresSayWhyAndLeaveNothing) {
  ASSERT_EQ(make_key("fay", "Fay").status, 0);
  ASSERT_EQ(make_key("gus", "Gus").status, 0);
  write_fixture_keys("rsa1024");
  write_fixture_keys("rsa1024_e3");
  const Bytes plain = random_file(20000, 3);
  write_file(file("doc"), plain);
  // "doc" is enciphered to one key set first. `--force` then replaces "doc_rsa" with the one for
  // "rsa1024", which is the copy kept as `hybrid`.
  ASSERT_EQ(run_mites(dir_.path(), {"rsa-encipher", "--to", "fay.r_exp", "doc"}).status, 0);
  ASSERT_EQ(run_mites(dir_.path(), {"rsa-encipher", "--to", "rsa1024.r_exp", "doc", "--force"}).status, 0);
  const Bytes hybrid = read_file(file("doc_rsa"));  // for rsa1024
  std::filesystem::remove(file("doc"));
  // Dropping the last 200 bytes leaves the header promising more than the file holds.
  write_file(file("cut_rsa"), Bytes(hybrid.begin(), hybrid.end() - 200));

  struct Case {
    std::vector<std::string> arguments;
    std::string err;
  };
  // The ciphertext for "rsa1024" must not open under another key set, made or checked in. A
  // missing input fails with the system's own message for either direction.
  const std::vector<Case> cases = {
      {{"rsa-decipher", "--key", "gus.r_key", "doc_rsa"}, "mites: doc_rsa: wrong key, or not an enciphered file\n"},
      {{"rsa-decipher", "--key", "rsa1024_e3.r_key", "doc_rsa"},
       "mites: doc_rsa: wrong key, or not an enciphered file\n"},
      {{"rsa-decipher", "--key", "rsa1024.r_key", "cut_rsa"},
       "mites: cut_rsa: the file is shorter than its header says (truncated?)\n"},
      {{"rsa-decipher", "--key", "rsa1024.r_key", "absent_rsa"}, "mites: absent_rsa: No such file or directory\n"},
      {{"rsa-encipher", "--to", "fay.r_exp", "absent"}, "mites: absent: No such file or directory\n"},
  };
  for (const Case& c : cases) {
    CliResult result = run_mites(dir_.path(), c.arguments);
    EXPECT_EQ(result.status, 1) << testing::PrintToString(c.arguments);
    EXPECT_EQ(result.err, c.err) << testing::PrintToString(c.arguments);
  }
  // No failed run may leave a deciphered "doc" or a "cut" file behind.
  EXPECT_FALSE(std::filesystem::exists(file("doc")));
  EXPECT_FALSE(std::filesystem::exists(file("cut")));

  // One failure does not stop the other files, and the status says one failed.
  CliResult mixed = run_mites(dir_.path(), {"rsa-decipher", "--key", "rsa1024.r_key", "cut_rsa", "doc_rsa"});
  EXPECT_EQ(mixed.status, 1);
  EXPECT_EQ(mixed.err, "mites: cut_rsa: the file is shorter than its header says (truncated?)\n");
  EXPECT_EQ(read_file(file("doc")), plain);
}

TEST_F(CliPubkey, HybridOutputsAreNeverReplacedWithoutForce) {
  // A "doc_rsa" the tool did not make blocks `rsa-encipher` until `--force`. The restored "doc"
  // likewise blocks `rsa-decipher`, and with `-f` the changed "doc" is replaced by the plaintext.
  ASSERT_EQ(make_key("hal", "Hal").status, 0);
  write_file(file("doc"), test::text_bytes("the plain text"));
  write_file(file("doc_rsa"), test::text_bytes("not mine"));
  CliResult refused = run_mites(dir_.path(), {"rsa-encipher", "--to", "hal.r_exp", "doc"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err, "mites: doc_rsa exists already; use --force to replace it\n");
  EXPECT_EQ(text_of(file("doc_rsa")), "not mine");
  ASSERT_EQ(run_mites(dir_.path(), {"rsa-encipher", "--to", "hal.r_exp", "--force", "doc"}).status, 0);

  refused = run_mites(dir_.path(), {"rsa-decipher", "--key", "hal.r_key", "doc_rsa"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err, "mites: doc exists already; use --force to replace it\n");
  write_file(file("doc"), test::text_bytes("changed meanwhile"));
  ASSERT_EQ(run_mites(dir_.path(), {"rsa-decipher", "--key", "hal.r_key", "-f", "doc_rsa"}).status, 0);
  EXPECT_EQ(text_of(file("doc")), "the plain text");
}

TEST_F(CliPubkey, NamesNotEndingInRsaNeedForceAndKeepTheLibrarysRule) {
  ASSERT_EQ(make_key("ida", "Ida").status, 0);
  write_file(file("doc"), test::text_bytes("text"));
  ASSERT_EQ(run_mites(dir_.path(), {"rsa-encipher", "--to", "ida.r_exp", "doc"}).status, 0);
  // Without the "_rsa" ending, the output name would be "doc.p". The tool asks for `--force` with
  // status 2, and nothing is written until `--force` is given.
  std::filesystem::rename(file("doc_rsa"), file("doc.hyb"));
  CliResult refused = run_mites(dir_.path(), {"rsa-decipher", "--key", "ida.r_key", "doc.hyb"});
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(refused.err, "mites: doc.hyb does not end in _rsa; use --force to decipher it into doc.p\n");
  expect_entries({"doc", "doc.hyb", "ida.r_exp", "ida.r_key"});
  CliResult forced = run_mites(dir_.path(), {"rsa-decipher", "--key", "ida.r_key", "--force", "doc.hyb"});
  ASSERT_EQ(forced.status, 0) << forced.err;
  EXPECT_EQ(text_of(file("doc.p")), "text");

  // A file named just "_rsa" leaves an empty name once the suffix is dropped, so it is refused as
  // a usage error.
  write_file(file("_rsa"), test::text_bytes("x"));
  CliResult nameless = run_mites(dir_.path(), {"rsa-decipher", "--key", "ida.r_key", "_rsa"});
  EXPECT_EQ(nameless.status, 2);
  EXPECT_EQ(nameless.err, "mites: _rsa: no file name is left for the deciphered file\n");
}

TEST_F(CliPubkey, HybridUsageErrors) {
  write_file(file("doc"), test::text_bytes("x"));
  // Each row lacks `--to` or `--key`, or adds an option that belongs elsewhere. "k.r_exp" and
  // "k.r_key" do not exist, so status 2 instead of a missing-file error shows the usage check
  // comes first.
  const std::vector<std::vector<std::string>> cases = {
      {"rsa-encipher", "doc"},
      {"rsa-encipher", "--to", "k.r_exp"},
      {"rsa-encipher", "--to"},
      {"rsa-encipher", "--to", "k.r_exp", "--key", "k.r_key", "doc"},
      {"rsa-encipher", "--to", "k.r_exp", "--seal", "doc"},
      {"rsa-encipher", "--to", "k.r_exp", "--key-file", "k", "doc"},
      {"rsa-decipher", "--key", "k.r_key", "--remove", "doc_rsa"},
      {"rsa-encipher", "--to", "k.r_exp", "--bits", "512", "doc"},
      {"rsa-decipher", "doc_rsa"},
      {"rsa-decipher", "--key", "k.r_key"},
      {"rsa-decipher", "--key", "k.r_key", "--from", "k.r_exp", "doc_rsa"},
      {"encipher", "--key", "k.r_key", "doc"},
  };
  for (const auto& arguments : cases) {
    CliResult result = run_mites(dir_.path(), arguments, "k\n");
    EXPECT_EQ(result.status, 2) << testing::PrintToString(arguments) << result.err;
    EXPECT_EQ(result.err.rfind("mites: ", 0), 0u) << result.err;
  }
  expect_entries({"doc"});
}

TEST_F(CliPubkey, FailedWritesAndReadsLeaveNothing) {
  ASSERT_EQ(make_key("jo", "Jo").status, 0);
  const Bytes plain = random_file(400000, 8);
  write_file(file("big"), plain);
  ASSERT_EQ(run_mites(dir_.path(), {"rsa-encipher", "--to", "jo.r_exp", "big"}).status, 0);
  std::filesystem::rename(file("big"), file("big.orig"));
  // Both ways of making the temporary output: `no_unnamed_temporaries` off and on. Either way a
  // failure must leave the folder as it was.
  for (bool named_temporaries : {false, true}) {
    SCOPED_TRACE(named_temporaries);
    test::RunOptions full_disk;
    full_disk.faults = test::Faults{};
    // Writing fails after 100000 bytes of the roughly 400000-byte output and is reported as "No
    // space left on device".
    full_disk.faults->write_fails_at = 100000;
    full_disk.faults->no_unnamed_temporaries = named_temporaries;
    CliResult full = run_mites(dir_.path(), {"rsa-decipher", "--key", "jo.r_key", "big_rsa"}, full_disk);
    EXPECT_EQ(full.status, 1);
    EXPECT_EQ(full.err, "mites: big_rsa: write error: No space left on device\n");
    expect_entries({"big.orig", "big_rsa", "jo.r_exp", "jo.r_key"});

    test::RunOptions bad_disk;
    bad_disk.faults = test::Faults{};
    // Reading fails at 200000 bytes, for deciphering and signing alike, and no output or ".rsg"
    // file remains.
    bad_disk.faults->read_fails_at = 200000;
    bad_disk.faults->no_unnamed_temporaries = named_temporaries;
    CliResult unreadable = run_mites(dir_.path(), {"rsa-decipher", "--key", "jo.r_key", "big_rsa"}, bad_disk);
    EXPECT_EQ(unreadable.status, 1);
    EXPECT_EQ(unreadable.err, "mites: big_rsa: read error: Input/output error\n");
    CliResult unsigned_file = run_mites(dir_.path(), {"sign", "--key", "jo.r_key", "big.orig"}, bad_disk);
    EXPECT_EQ(unsigned_file.status, 1);
    EXPECT_EQ(unsigned_file.err, "mites: big.orig: read error: Input/output error\n");
    expect_entries({"big.orig", "big_rsa", "jo.r_exp", "jo.r_key"});
  }
}

TEST_F(CliPubkey, AnInterruptedDecipheringLeavesNoTemporary) {
  ASSERT_EQ(make_key("kim", "Kim").status, 0);
  write_file(file("big"), random_file(400000, 4));
  ASSERT_EQ(run_mites(dir_.path(), {"rsa-encipher", "--to", "kim.r_exp", "big"}).status, 0);
  std::filesystem::remove(file("big"));
  test::RunOptions held;
  held.faults = test::Faults{};
  // `hold_at` pauses the run at 100000 bytes until `release()`. Named temporaries make the output
  // in progress visible as a fourth entry.
  held.faults->hold_at = 100000;
  held.faults->no_unnamed_temporaries = true;
  test::MitesProcess run(dir_.path(), {"rsa-decipher", "--key", "kim.r_key", "big_rsa"}, held);
  ASSERT_TRUE(run.wait_until_held());
  EXPECT_EQ(dir_.entries().size(), 4u) << "the named temporary is there while the work goes on";
  // `SIGTERM` is sent while the run is held, then `release()` lets it go on. It must end with
  // status 143 and leave no temporary behind.
  run.send(SIGTERM);
  run.release();
  CliResult result = run.finish();
  EXPECT_EQ(result.status, 128 + SIGTERM);
  expect_entries({"big_rsa", "kim.r_exp", "kim.r_key"});
}

// ---- signatures ---------------------------------------------------------------------------

TEST_F(CliPubkey, SignaturesVerifyWithMadeAndCheckedInKeys) {
  ASSERT_EQ(make_key("lee", "Lee L").status, 0);
  write_fixture_keys("rsa2048");
  write_file(file("a.txt"), test::text_bytes("first"));
  write_file(file("b.bin"), random_file(100000, 2));
  // The same two files are signed by a made key set and by a fixture. `--force` lets the second
  // round replace the first round's ".rsg" files, and both rounds must verify.
  for (const auto& [id, name] : {std::pair{"lee", "Lee L"}, std::pair{"rsa2048", "Fixture rsa2048"}}) {
    SCOPED_TRACE(id);
    CliResult signed_files = run_mites(dir_.path(), {"sign", "--force", "--key", std::string(id) + ".r_key", "a.txt",
                                                     "b.bin"});
    ASSERT_EQ(signed_files.status, 0) << signed_files.err;
    EXPECT_EQ(signed_files.out + signed_files.err, "");
    // A signature file starts with "rsg: ".
    EXPECT_EQ(text_of(file("a.txt.rsg")).rfind("rsg: ", 0), 0u);
    CliResult verified = run_mites(dir_.path(), {"verify", "--from", std::string(id) + ".r_exp", "a.txt.rsg", "b.bin.rsg"});
    EXPECT_EQ(verified.status, 0) << verified.err;
    EXPECT_EQ(verified.out, "a.txt: signature OK (" + std::string(id) + ", " + name + ")\nb.bin: signature OK (" +
                                std::string(id) + ", " + name + ")\n");
    EXPECT_EQ(verified.err, "");
  }
}

TEST_F(CliPubkey, BadMalformedAndUnreadableSignatures) {
  ASSERT_EQ(make_key("max", "Max").status, 0);
  ASSERT_EQ(make_key("ned", "Ned").status, 0);
  for (const std::string name : {"good", "changed", "resigned", "malformed", "unsigned"}) {
    write_file(file(name), test::text_bytes("contents of " + name));
  }
  ASSERT_EQ(run_mites(dir_.path(), {"sign", "--key", "max.r_key", "good", "changed", "resigned", "malformed"}).status,
            0);
  // "changed" is altered after signing. "resigned" has the middle character of its ".rsg" set to
  // 5, or to 6 if it already was 5. "malformed" gets a short non-numeric signature, and "unsigned"
  // never had one.
  write_file(file("changed"), test::text_bytes("contents of changed!"));
  std::string signature = text_of(file("resigned.rsg"));
  signature[signature.size() / 2] = signature[signature.size() / 2] == '5' ? '6' : '5';
  write_file(file("resigned.rsg"), test::text_bytes(signature));
  write_file(file("malformed.rsg"), test::text_bytes("rsg: 12x4"));

  CliResult checked = run_mites(dir_.path(), {"verify", "--from", "max.r_exp", "good.rsg", "changed.rsg",
                                              "resigned.rsg", "malformed.rsg", "unsigned.rsg"});
  // The status is 1 when any check fails. BAD results go to standard output in operand order;
  // files that cannot be parsed or read go to standard error.
  EXPECT_EQ(checked.status, 1);
  EXPECT_EQ(checked.out, "good: signature OK (max, Max)\nchanged: BAD signature\nresigned: BAD signature\n");
  EXPECT_EQ(checked.err,
            "mites: malformed.rsg: malformed signature file\nmites: unsigned.rsg: No such file or directory\n");

  // A signature that holds for one key set is BAD when checked against another.
  CliResult stranger = run_mites(dir_.path(), {"verify", "--from", "ned.r_exp", "good.rsg"});
  EXPECT_EQ(stranger.status, 1);
  EXPECT_EQ(stranger.out, "good: BAD signature\n");

  std::filesystem::remove(file("good"));
  // With the signed file gone, `verify` reports that file, named without ".rsg".
  CliResult lost = run_mites(dir_.path(), {"verify", "--from", "max.r_exp", "good.rsg"});
  EXPECT_EQ(lost.status, 1);
  EXPECT_EQ(lost.err, "mites: good: No such file or directory\n");

  // An operand not ending in ".rsg" is a usage error, status 2.
  CliResult usage = run_mites(dir_.path(), {"verify", "--from", "max.r_exp", "good"});
  EXPECT_EQ(usage.status, 2);
  EXPECT_EQ(usage.err, "mites: good does not end in .rsg\n");
}

TEST_F(CliPubkey, VerifyPrintsAFileNameWithALineEndEscaped) {
  ASSERT_EQ(make_key("oz", "Oz").status, 0);
  // The name imitates a `verify` line and holds a newline. The output prints it with a leading
  // backslash and the newline written as backslash-n, so each result stays one line.
  const std::string name = "x: signature OK (oz, Oz)\ny";
  write_file(file(name), test::text_bytes("text"));
  ASSERT_EQ(run_mites(dir_.path(), {"sign", "--key", "oz.r_key", name}).status, 0);
  CliResult checked = run_mites(dir_.path(), {"verify", "--from", "oz.r_exp", name + ".rsg"});
  EXPECT_EQ(checked.status, 0) << checked.err;
  EXPECT_EQ(checked.out, "\\x: signature OK (oz, Oz)\\ny: signature OK (oz, Oz)\n");
}

TEST_F(CliPubkey, SignNeverReplacesASignatureWithoutForce) {
  ASSERT_EQ(make_key("pat", "Pat").status, 0);
  write_file(file("doc"), test::text_bytes("text"));
  write_file(file("doc.rsg"), test::text_bytes("older"));
  CliResult refused = run_mites(dir_.path(), {"sign", "--key", "pat.r_key", "doc"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err, "mites: doc.rsg exists already; use --force to replace it\n");
  EXPECT_EQ(text_of(file("doc.rsg")), "older");
  ASSERT_EQ(run_mites(dir_.path(), {"sign", "--key", "pat.r_key", "--force", "doc"}).status, 0);
  EXPECT_EQ(run_mites(dir_.path(), {"verify", "--from", "pat.r_exp", "doc.rsg"}).out,
            "doc: signature OK (pat, Pat)\n");

  // An empty file is refused rather than signed, and no ".rsg" is left.
  write_file(file("empty"), {});
  CliResult empty = run_mites(dir_.path(), {"sign", "--key", "pat.r_key", "empty"});
  EXPECT_EQ(empty.status, 1);
  EXPECT_EQ(empty.err, "mites: empty: the file is empty: nothing to hash\n");
  EXPECT_FALSE(std::filesystem::exists(file("empty.rsg")));
}

// ---- passphrases and the key folder ---------------------------------------------------------

// A test folder, and a key folder of the test's own (XDG_DATA_HOME).
class CliKeys : public testing::Test {
 protected:
  std::string file(const std::string& name) const { return dir_.file(name); }
  // The key folder is "mites/keys" under the data home; `key new` without `--out-dir` writes
  // there.
  std::string folder() const { return data_.file("mites/keys"); }
  std::string in_folder(const std::string& name) const { return folder() + "/" + name; }

  // A run in the test folder; descriptor_3 is what --key-fd 3 reads.
  CliResult run(const std::vector<std::string>& arguments, const std::string& stdin_text = "",
                const std::optional<std::string>& descriptor_3 = std::nullopt) {
    // `data_home` points each run at `data_`, so keys made without `--out-dir` land in the test's
    // own folder.
    test::RunOptions options;
    options.stdin_text = stdin_text;
    options.data_home = data_.path().string();
    options.descriptor_3_text = descriptor_3;
    return run_mites(dir_.path(), arguments, options);
  }
  // key new of 512 bits under passphrase into the test folder (--out-dir .).
  void make_protected(const std::string& id, const std::string& passphrase) {
    // The passphrase goes in through a temporary `--key-file`, removed before the `ASSERT` so
    // later folder listings never show it.
    write_file(file("new-pass"), test::text_bytes(passphrase + "\n"));
    CliResult made = run({"key", "new", "--out-dir", ".", "--key-file", "new-pass", "--id", id, "--name",
                          "Name of " + id, "--bits", "512"});
    std::filesystem::remove(file("new-pass"));
    ASSERT_EQ(made.status, 0) << made.err;
  }
  // The whole key set of a private key file, opened here to learn its private numbers.
  keyset opened(const std::string& path, const std::string& passphrase) {
    // Reads and opens the file through the library, not the tool. On failure the `EXPECT` records
    // why, and an empty keyset is returned so callers can go on.
    Result<PrivateKeyFile> key_file = read_private_key_file(path);
    EXPECT_TRUE(key_file) << describe(key_file);
    if (!key_file) return keyset();
    const SecretBytes secret(reinterpret_cast<const std::uint8_t*>(passphrase.data()), passphrase.size());
    Result<keyset> key = open_private_key(*key_file, secret);
    EXPECT_TRUE(key) << describe(key);
    return key ? *key : keyset();
  }

  TempDir dir_;
  TempDir data_;
};

TEST_F(CliKeys, AKeySetMadeWithAPassphraseSignsAndDeciphersWithItFromEverySource) {
  write_file(file("pw"), test::text_bytes("open sesame\n"));
  test::RunOptions open_umask;
  open_umask.umask = 0;
  open_umask.data_home = data_.path().string();
  CliResult made = run_mites(dir_.path(),
                             {"key", "new", "--out-dir", ".", "--key-file", "pw", "--id", "ann", "--name", "Ann",
                              "--bits", "512"},
                             open_umask);
  ASSERT_EQ(made.status, 0) << made.err;
  EXPECT_EQ(made.err, "mites: a key of 512 bits is weak: use 2048 bits or more for real secrets\n");
  EXPECT_EQ(made.out,
            "ann.r_exp: public key set of ann (Ann), 512 bits\n"
            "ann.r_key: private key set under your passphrase; keep it to yourself\n");
  EXPECT_EQ(mode_of(file("ann.r_key")), 0600u);
  // A protected file starts with a version 2 header line followed by the id line.
  EXPECT_EQ(text_of(file("ann.r_key")).rfind("mites private key set 2 protected\nid: ann\n", 0), 0u);

  write_file(file("doc"), random_file(5000, 1));
  struct Case {
    std::string source;
    std::vector<std::string> options;
    std::string stdin_text;
    std::optional<std::string> descriptor_3;
  };
  // The same passphrase arrives three ways. The descriptor row sends a second line, which must be
  // ignored, since only the first line is the passphrase.
  const std::vector<Case> cases = {
      {"key file", {"--key-file", "pw"}, "", std::nullopt},
      {"descriptor", {"--key-fd", "3"}, "", "open sesame\nmore lines are not read\n"},
      {"standard input", {}, "open sesame\n", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    std::vector<std::string> sign = {"sign", "--force", "--key", "ann.r_key", "doc"};
    sign.insert(sign.end(), c.options.begin(), c.options.end());
    CliResult signed_file = run(sign, c.stdin_text, c.descriptor_3);
    ASSERT_EQ(signed_file.status, 0) << signed_file.err;
    EXPECT_EQ(run({"verify", "--from", "ann.r_exp", "doc.rsg"}).out, "doc: signature OK (ann, Ann)\n");

    ASSERT_EQ(run({"rsa-encipher", "--force", "--to", "ann.r_exp", "doc"}).status, 0);
    std::filesystem::rename(file("doc"), file("doc.orig"));
    std::vector<std::string> decipher = {"rsa-decipher", "--key", "ann.r_key", "doc_rsa"};
    decipher.insert(decipher.end(), c.options.begin(), c.options.end());
    CliResult deciphered = run(decipher, c.stdin_text, c.descriptor_3);
    ASSERT_EQ(deciphered.status, 0) << deciphered.err;
    EXPECT_EQ(read_file(file("doc")), read_file(file("doc.orig")));
    std::filesystem::remove(file("doc.orig"));
  }
}

TEST_F(CliKeys, AWrongPassphraseIsRefusedBeforeAnythingIsWritten) {
  make_protected("ben", "right one");
  write_file(file("doc"), test::text_bytes("the text"));
  ASSERT_EQ(run({"rsa-encipher", "--to", "ben.r_exp", "doc"}).status, 0);
  std::filesystem::remove(file("doc"));
  write_file(file("pw"), test::text_bytes("wrong one\n"));
  write_file(file("plain"), test::text_bytes("to sign"));
  struct Case {
    std::vector<std::string> arguments;
    std::string stdin_text;
    std::optional<std::string> descriptor_3;
  };
  // Wrong passphrases: a wrong file, a trailing space, a capital letter, a dropped last letter,
  // and a wrong current one for `passwd` and `unprotect`. Each row fails with the same single
  // line, and `folder_state` must match its value from before the runs.
  const std::vector<Case> cases = {
      {{"sign", "--key", "ben.r_key", "--key-file", "pw", "plain"}, "", std::nullopt},
      {{"sign", "--key", "ben.r_key", "plain"}, "right one \n", std::nullopt},
      {{"rsa-decipher", "--key", "ben.r_key", "--key-fd", "3", "doc_rsa"}, "", "Right one\n"},
      {{"rsa-decipher", "--key", "ben.r_key", "doc_rsa"}, "right on\n", std::nullopt},
      {{"key", "passwd", "ben.r_key", "--key-fd", "3"}, "", "wrong\nnew one\n"},
      {{"key", "unprotect", "ben.r_key"}, "wrong\n", std::nullopt},
  };
  const test::FolderState before = test::folder_state(dir_);
  for (const Case& c : cases) {
    CliResult result = run(c.arguments, c.stdin_text, c.descriptor_3);
    EXPECT_EQ(result.status, 1) << testing::PrintToString(c.arguments);
    EXPECT_EQ(result.err, "mites: wrong passphrase for ben.r_key\n") << testing::PrintToString(c.arguments);
    EXPECT_EQ(test::folder_state(dir_), before) << testing::PrintToString(c.arguments);
  }
}

// After key new with a passphrase, no file of the key folder holds d: not
// the private key file, and no temporary either.
TEST_F(CliKeys, NoFileOfTheKeyFolderHoldsThePrivateExponent) {
  // Without `--out-dir` the key set goes into the key folder under `data_`, and the output names
  // both full paths.
  CliResult made = run({"key", "new", "--key-fd", "3", "--id", "cy", "--name", "Cy", "--bits", "512"}, "",
                       "a passphrase\n");
  ASSERT_EQ(made.status, 0) << made.err;
  EXPECT_EQ(made.out, in_folder("cy.r_exp") + ": public key set of cy (Cy), 512 bits\n" + in_folder("cy.r_key") +
                          ": private key set under your passphrase; keep it to yourself\n");
  // The key folder and its parent must have no group or other permission bits.
  EXPECT_EQ(mode_of(folder()) & 077, 0u);
  EXPECT_EQ(mode_of(data_.file("mites")) & 077, 0u);
  const keyset key = opened(in_folder("cy.r_key"), "a passphrase");
  ASSERT_EQ(key.state, 3);
  // The first 40 decimal digits of `d` must occur in no regular file under the data home. Exactly
  // two files must exist there, so no temporary copy remains.
  const std::string d = test::to_mpz(key.d).str();
  std::size_t files = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(data_.path())) {
    if (!entry.is_regular_file()) continue;
    ++files;
    EXPECT_EQ(text_of(entry.path().string()).find(d.substr(0, 40)), std::string::npos) << entry.path();
  }
  EXPECT_EQ(files, 2u);
}

TEST_F(CliKeys, PasswdChangesThePassphraseAndKeepsTheKeyOwnerOnly) {
  make_protected("dee", "first");
  const keyset before = opened(file("dee.r_key"), "first");
  // Descriptor 3 gives the current passphrase on its first line and the new one on its second.
  CliResult changed = run({"key", "passwd", "dee.r_key", "--key-fd", "3"}, "", "first\nsecond\n");
  ASSERT_EQ(changed.status, 0) << changed.err;
  EXPECT_EQ(changed.out, "dee.r_key: passphrase changed\n");
  EXPECT_EQ(mode_of(file("dee.r_key")), 0600u);
  write_file(file("doc"), test::text_bytes("text"));
  CliResult old = run({"sign", "--key", "dee.r_key", "doc"}, "first\n");
  EXPECT_EQ(old.status, 1);
  EXPECT_EQ(old.err, "mites: wrong passphrase for dee.r_key\n");
  ASSERT_EQ(run({"sign", "--key", "dee.r_key", "doc"}, "second\n").status, 0);

  // --key-file gives the current passphrase and --new-key-file the new one.
  write_file(file("old-pw"), test::text_bytes("second"));
  write_file(file("new-pw"), test::text_bytes("third\n"));
  ASSERT_EQ(chmod(file("dee.r_key").c_str(), 0400), 0);
  CliResult again = run({"key", "passwd", "dee.r_key", "--key-file", "old-pw", "--new-key-file", "new-pw"});
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(mode_of(file("dee.r_key")), 0600u);
  const keyset after = opened(file("dee.r_key"), "third");
  // Changing the passphrase keeps the key set itself: the same `d`, and the public file unchanged.
  EXPECT_EQ(test::to_mpz(after.d), test::to_mpz(before.d));
  EXPECT_EQ(text_of(file("dee.r_exp")), public_key_text(before));
}

TEST_F(CliKeys, ProtectAndUnprotectGoBothWays) {
  ASSERT_EQ(run({"key", "new", "--out-dir", ".", "--no-passphrase", "--id", "eve", "--name", "Eve", "--bits", "512"})
                .status,
            0);
  const std::string unprotected = text_of(file("eve.r_key"));
  // An empty passphrase opens the unprotected file through the library.
  const keyset key = opened(file("eve.r_key"), "");
  write_file(file("pw"), test::text_bytes("guard"));

  CliResult protected_now = run({"key", "protect", "eve.r_key", "--key-file", "pw"});
  ASSERT_EQ(protected_now.status, 0) << protected_now.err;
  EXPECT_EQ(protected_now.out, "eve.r_key: private key set now under your passphrase\n");
  const std::string sealed = text_of(file("eve.r_key"));
  EXPECT_EQ(sealed.rfind("mites private key set 2 protected\n", 0), 0u);
  EXPECT_EQ(sealed.find(test::to_mpz(key.d).str().substr(0, 40)), std::string::npos);
  EXPECT_EQ(mode_of(file("eve.r_key")), 0600u);

  CliResult twice = run({"key", "protect", "eve.r_key", "--key-file", "pw"});
  EXPECT_EQ(twice.status, 1);
  EXPECT_EQ(twice.err, "mites: eve.r_key has a passphrase already; key passwd changes it\n");

  CliResult unprotected_now = run({"key", "unprotect", "eve.r_key"}, "guard\n");
  ASSERT_EQ(unprotected_now.status, 0) << unprotected_now.err;
  EXPECT_EQ(unprotected_now.out, "eve.r_key: private key set without a passphrase now; keep it to yourself\n");
  EXPECT_EQ(text_of(file("eve.r_key")), unprotected) << "version 1, byte for byte as key new wrote it";
  EXPECT_EQ(mode_of(file("eve.r_key")), 0600u);

  // On an unprotected file, `unprotect` and `passwd` both refuse and point to `key protect`.
  for (const std::string command : {"unprotect", "passwd"}) {
    CliResult refused = run({"key", command, "eve.r_key"}, "guard\n");
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "mites: eve.r_key has no passphrase; key protect gives it one\n");
  }
}

TEST_F(CliKeys, APrivateKeyFileOthersCanReadIsRefused) {
  make_protected("fin", "pass");
  ASSERT_EQ(run({"key", "new", "--out-dir", ".", "--no-passphrase", "--id", "gil", "--name", "Gil", "--bits", "512"})
                .status,
            0);
  write_file(file("doc"), test::text_bytes("text"));
  write_file(file("pw"), test::text_bytes("pass"));
  for (const std::string id : {"fin", "gil"}) {
    // Each mode gives the group or others read access. Every command that loads the private file
    // refuses, protected or not, printing the mode as four octal digits, e.g. 0640. Each file goes
    // back to 0600 afterwards.
    for (const mode_t mode : {0640, 0604, 0644, 0660}) {
      ASSERT_EQ(chmod(file(id + ".r_key").c_str(), mode), 0);
      char shown[8];
      std::snprintf(shown, sizeof shown, "%04o", static_cast<unsigned>(mode));
      const std::string refusal = "mites: " + id + ".r_key: others can read this private key (mode " + shown +
                                  "); chmod 600 it\n";
      for (const std::vector<std::string>& arguments :
           {std::vector<std::string>{"sign", "--key", id + ".r_key", "--key-file", "pw", "doc"},
            std::vector<std::string>{"key", "show", id + ".r_key"},
            std::vector<std::string>{"key", "protect", id + ".r_key", "--key-file", "pw"}}) {
        CliResult result = run(arguments);
        EXPECT_EQ(result.status, 1) << testing::PrintToString(arguments);
        EXPECT_EQ(result.err, refusal) << testing::PrintToString(arguments);
      }
    }
    ASSERT_EQ(chmod(file(id + ".r_key").c_str(), 0600), 0);
  }
  EXPECT_EQ(dir_.entries(), (std::vector<std::string>{"doc", "fin.r_exp", "fin.r_key", "gil.r_exp", "gil.r_key", "pw"}));
}

TEST_F(CliKeys, KeyListAndShowTellIdNameBitsKindProtectionAndFingerprint) {
  // With an empty key folder, `list` succeeds, prints nothing on standard output and puts a note
  // on standard error.
  CliResult empty = run({"key", "list"});
  EXPECT_EQ(empty.status, 0);
  EXPECT_EQ(empty.out, "");
  EXPECT_EQ(empty.err, "mites: no key sets in " + folder() + "\n");

  ASSERT_EQ(run({"key", "new", "--key-fd", "3", "--id", "hal", "--name", "Hal H", "--bits", "512"}, "", "pw\n").status,
            0);
  ASSERT_EQ(run({"key", "new", "--no-passphrase", "--id", "ivy", "--name", "Ivy", "--bits", "256"}).status, 0);
  ASSERT_EQ(run({"key", "new", "--out-dir", ".", "--no-passphrase", "--id", "jon", "--name", "Jon", "--bits", "512"})
                .status,
            0);
  // Importing a public file adds an entry marked "public key" with no protection field, beside the
  // two private key sets made in the folder.
  ASSERT_EQ(run({"key", "import", "jon.r_exp"}).status, 0);
  CliResult listed = run({"key", "list"});
  ASSERT_EQ(listed.status, 0) << listed.err;
  EXPECT_EQ(listed.out,
            "hal (Hal H): 512 bits, private key set, protected, fingerprint " + fingerprint_of(in_folder("hal.r_exp")) +
                "\n"
                "ivy (Ivy): 256 bits, private key set, not protected, fingerprint " +
                fingerprint_of(in_folder("ivy.r_exp")) +
                "\n"
                "jon (Jon): 512 bits, public key, fingerprint " + fingerprint_of(file("jon.r_exp")) + "\n");

  CliResult shown = run({"key", "show", "hal"});
  ASSERT_EQ(shown.status, 0) << shown.err;
  EXPECT_EQ(shown.out, "id: hal\nname: Hal H\nbits: 512\nholds: private key set\npassphrase: yes\nfingerprint: " +
                           fingerprint_of(in_folder("hal.r_exp")) + "\n");
  EXPECT_EQ(run({"key", "show", "jon"}).out, "id: jon\nname: Jon\nbits: 512\nholds: public key set\nfingerprint: " +
                                                 fingerprint_of(file("jon.r_exp")) + "\n");
}

TEST_F(CliKeys, ToFromAndKeyTakeAnIdOfTheKeyFolder) {
  ASSERT_EQ(run({"key", "new", "--key-fd", "3", "--id", "kit", "--name", "Kit", "--bits", "512"}, "", "pw\n").status,
            0);
  write_file(file("doc"), random_file(3000, 9));
  const Bytes plain = read_file(file("doc"));
  // `--to`, `--key` and `--from` take a bare id and find `id.r_exp` or `id.r_key` in the key
  // folder. Errors then name the full path there.
  ASSERT_EQ(run({"rsa-encipher", "--to", "kit", "doc"}).status, 0);
  std::filesystem::remove(file("doc"));
  CliResult deciphered = run({"rsa-decipher", "--key", "kit", "doc_rsa"}, "pw\n");
  ASSERT_EQ(deciphered.status, 0) << deciphered.err;
  EXPECT_EQ(read_file(file("doc")), plain);
  ASSERT_EQ(run({"sign", "--key", "kit", "doc"}, "pw\n").status, 0);
  EXPECT_EQ(run({"verify", "--from", "kit", "doc.rsg"}).out, "doc: signature OK (kit, Kit)\n");

  CliResult wrong = run({"sign", "--force", "--key", "kit", "doc"}, "pw?\n");
  EXPECT_EQ(wrong.err, "mites: wrong passphrase for " + in_folder("kit.r_key") + "\n");
  CliResult missing = run({"verify", "--from", "zed", "doc.rsg"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, "mites: " + in_folder("zed.r_exp") + ": No such file or directory\n");

  // A file of the id's name in the current folder is what the value means.
  ASSERT_EQ(run({"key", "new", "--out-dir", ".", "--no-passphrase", "--id", "kat", "--name", "Kat", "--bits", "512"})
                .status,
            0);
  // A file named like the id in the current folder takes precedence over the key folder. Here it
  // holds another key set's public file, so the signature checks as BAD.
  std::filesystem::rename(file("kat.r_exp"), file("kit"));
  CliResult local = run({"verify", "--from", "kit", "doc.rsg"});
  EXPECT_EQ(local.out, "doc: BAD signature\n");
}

TEST_F(CliKeys, ImportTakesAPublicKeyOnceAndNeverReplacesAnotherOfTheSameId) {
  ASSERT_EQ(run({"key", "new", "--out-dir", ".", "--no-passphrase", "--id", "lou", "--name", "Lou", "--bits", "512"})
                .status,
            0);
  const std::string fingerprint = fingerprint_of(file("lou.r_exp"));
  CliResult imported = run({"key", "import", "lou.r_exp"});
  ASSERT_EQ(imported.status, 0) << imported.err;
  EXPECT_EQ(imported.out, in_folder("lou.r_exp") + ": public key of lou (Lou), fingerprint " + fingerprint + "\n");
  EXPECT_EQ(read_file(in_folder("lou.r_exp")), read_file(file("lou.r_exp")));

  // An editor's line end does not make it another key.
  write_file(file("edited.r_exp"), test::text_bytes(text_of(file("lou.r_exp")) + "\n"));
  CliResult again = run({"key", "import", "edited.r_exp"});
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(again.out, in_folder("lou.r_exp") + ": the same key is there already (Lou, fingerprint " + fingerprint +
                           ")\n");

  std::filesystem::create_directory(file("other"));
  ASSERT_EQ(run({"key", "new", "--out-dir", "other", "--no-passphrase", "--id", "lou", "--name", "Lou", "--bits",
                 "512"})
                .status,
            0);
  // Another key set under the same id is refused, and the stored file stays byte for byte the
  // same.
  CliResult refused = run({"key", "import", "other/lou.r_exp"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err, "mites: " + in_folder("lou.r_exp") + " holds another key with the id lou; nothing imported\n");
  EXPECT_EQ(read_file(in_folder("lou.r_exp")), read_file(file("lou.r_exp")));

  CliResult secret = run({"key", "import", "lou.r_key"});
  EXPECT_EQ(secret.status, 1);
  EXPECT_EQ(secret.err, "mites: lou.r_key: holds a private key set: give its public key file (.r_exp)\n");
}

TEST_F(CliKeys, TheTerminalAsksForANewPassphraseTwice) {
  // Runs twice on a terminal. Matching passphrases create a key set that opens with the typed one;
  // differing ones print a refusal with status 1 and write nothing. The typed text must never
  // appear in the output.
  for (const bool same : {true, false}) {
    test::TerminalSession session(dir_.path(), {"key", "new", "--out-dir", ".", "--id", "mo", "--name", "Mo",
                                                "--bits", "512"},
                                  data_.path().string());
    ASSERT_TRUE(session.wait_for("New passphrase for mo.r_key: "));
    session.type("typed secret\n");
    ASSERT_TRUE(session.wait_for("New passphrase again: "));
    session.type(same ? "typed secret\n" : "typed secret!\n");
    CliResult result = session.finish();
    EXPECT_EQ(result.out.find("typed secret"), std::string::npos) << "no echo";
    if (same) {
      ASSERT_EQ(result.status, 0) << result.out;
      EXPECT_EQ(opened(file("mo.r_key"), "typed secret").state, 3);
      std::filesystem::remove(file("mo.r_key"));
      std::filesystem::remove(file("mo.r_exp"));
    } else {
      EXPECT_EQ(result.status, 1);
      EXPECT_NE(result.out.find("mites: the two passphrases differ"), std::string::npos) << result.out;
      EXPECT_EQ(dir_.entries(), std::vector<std::string>{});
    }
  }
}

TEST_F(CliKeys, PassphraseUsageErrors) {
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string err;
  };
  // Misused options give status 2. A closed or non-numeric `--key-fd`, or no passphrase on empty
  // standard input, gives 1. For descriptor 7 the weak-size warning comes first, so the size is
  // checked before the descriptor is read. No row may create a file or the key folder.
  const std::vector<Case> cases = {
      {{"key", "new", "--no-passphrase", "--key-file", "pw", "--id", "a", "--name", "A"},
       2,
       "mites: --no-passphrase takes no passphrase: leave out --key-file and --key-fd (see mites --help)\n"},
      {{"hash", "--key-fd", "3", "doc"}, 2, "mites: --key-fd is not an option of hash (see mites --help)\n"},
      {{"encipher", "--new-key-file", "pw", "doc"}, 2,
       "mites: --new-key-file is an option of the public-key commands only (see mites --help)\n"},
      {{"key", "show", "--out-dir", ".", "x.r_exp"}, 2,
       "mites: --out-dir is not an option of key show (see mites --help)\n"},
      {{"key", "protect", "--new-key-file", "pw", "x.r_key"}, 2,
       "mites: --new-key-file is not an option of key protect (see mites --help)\n"},
      {{"key", "new", "--key-fd", "7", "--out-dir", ".", "--id", "a", "--name", "A", "--bits", "512"}, 1,
       "mites: a key of 512 bits is weak: use 2048 bits or more for real secrets\n"
       "mites: --key-fd 7: Bad file descriptor\n"},
      {{"key", "new", "--key-fd", "x", "--out-dir", ".", "--id", "a", "--name", "A"}, 1,
       "mites: --key-fd takes the number of an open file descriptor, not \"x\"\n"},
      {{"key", "new", "--out-dir", ".", "--id", "a", "--name", "A"}, 1, "mites: no passphrase on standard input\n"},
  };
  for (const Case& c : cases) {
    CliResult result = run(c.arguments);
    EXPECT_EQ(result.status, c.status) << testing::PrintToString(c.arguments);
    EXPECT_EQ(result.err, c.err) << testing::PrintToString(c.arguments);
  }
  EXPECT_EQ(dir_.entries(), std::vector<std::string>{});
  EXPECT_FALSE(std::filesystem::exists(folder()));
}

}  // namespace
}  // namespace mites
