/*
 * Runs mites hash and check in a temporary folder and compares status, standard output and
 * standard error with exact text. Hash writes NAME.sig beside each file, with the text for "abc"
 * matching a golden signature, and refuses to replace an existing one without --force. Check reads
 * NAME.sig, hashes NAME again and prints "NAME: OK" or "NAME: FAILED". Status 0 means every file
 * passed, 1 that one failed or could not be read, and 2 a command line the tool refuses. Other
 * cases cover names with line ends, .sig files that do not parse, and long names written through
 * named or unnamed temporaries.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "cli/cli_fixtures.h"
#include "cli/cli_runner.h"
#include "test_support.h"

namespace mites {
namespace {

using test::read_file;
using test::run_mites;
using test::TempDir;
using test::write_file;

// The golden abc.sig (tests/data/golden), which the literal hash makes again
// in tests/hash/file_hash_test.cpp.
const std::string abc_sig =
    "hashing_mites_65: "
    "2087279131650863650686823965202634764627353411023974000954664372599816499665980945808099037874145685101718301"
    "616200681102819802307424745878024168380898658794";

// Reads the whole file as text, so the comparison also catches a stray line end: abc_sig has none,
// so the .sig must end without one.
std::string text_of(const std::string& path) {
  test::Bytes bytes = read_file(path);
  return std::string(bytes.begin(), bytes.end());
}

TEST(CliHash, HashWritesSigFilesAndCheckVerifiesThem) {
  TempDir dir;
  write_file(dir.file("abc"), test::text_bytes("abc"));
  // Rewritten later with 1000 bytes of 'M': the size stays the same, so check must fail on content
  // alone.
  write_file(dir.file("long"), test::Bytes(1000, 'L'));
  auto hashed = run_mites(dir.path(), {"hash", "abc", "long"});
  ASSERT_EQ(hashed.status, 0) << hashed.err;
  // The hash's own warnings are for the window's message boxes.
  EXPECT_EQ(hashed.err, "");
  EXPECT_EQ(text_of(dir.file("abc.sig")), abc_sig);

  auto refused = run_mites(dir.path(), {"hash", "long"});
  // The refusal is a failure (status 1), not a usage error.
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err, "mites: long.sig exists already; use --force to replace it\n");

  auto checked = run_mites(dir.path(), {"check", "abc.sig", "long.sig"});
  EXPECT_EQ(checked.status, 0) << checked.err;
  // Each result line names the file without .sig, in the order the .sig files were given.
  EXPECT_EQ(checked.out, "abc: OK\nlong: OK\n");
  // --quiet prints only what failed
  auto quiet = run_mites(dir.path(), {"check", "--quiet", "abc.sig", "long.sig"});
  EXPECT_EQ(quiet.status, 0) << quiet.err;
  EXPECT_EQ(quiet.out, "");

  write_file(dir.file("long"), test::Bytes(1000, 'M'));
  auto changed = run_mites(dir.path(), {"check", "abc.sig", "long.sig"});
  EXPECT_EQ(changed.status, 1);
  EXPECT_EQ(changed.out, "abc: OK\nlong: FAILED\n");

  std::filesystem::remove(dir.file("abc"));
  auto missing = run_mites(dir.path(), {"check", "abc.sig"});
  EXPECT_EQ(missing.status, 1);
  // A file that cannot be opened fails on standard output, with its cause on standard error.
  EXPECT_EQ(missing.out, "abc: FAILED open or read\n");
  EXPECT_EQ(missing.err, "mites: abc: No such file or directory\n");

  auto no_sig = run_mites(dir.path(), {"check", "nothing.sig", "long.sig"});
  EXPECT_EQ(no_sig.status, 1);
  // A missing .sig gets no result line, only the system error. The files after it are still
  // checked, and long fails because it now holds 'M'.
  EXPECT_EQ(no_sig.out, "long: FAILED\n");
  EXPECT_EQ(no_sig.err, "mites: nothing.sig: No such file or directory\n");

  EXPECT_EQ(run_mites(dir.path(), {"check", "nothing"}).status, 2);  // no nothing.sig beside it
  EXPECT_EQ(run_mites(dir.path(), {"hash"}).status, 2);
  EXPECT_EQ(run_mites(dir.path(), {"hash", "--force", "long"}).status, 0);
}

TEST(CliHash, HashFailuresSayWhy) {
  TempDir dir;
  write_file(dir.file("empty"), test::Bytes{});
  std::filesystem::create_directory(dir.file("folder"));
  struct Case {
    std::string file;
    std::string err;
  };
  const std::vector<Case> cases = {
      {"nothing", "mites: nothing: No such file or directory\n"},
      {"folder", "mites: folder: a folder: give -r to work on the files in it\n"},
      {"empty", "mites: empty: the file is empty: nothing to hash\n"},
  };
  for (const Case& c : cases) {
    auto result = run_mites(dir.path(), {"hash", c.file});
    EXPECT_EQ(result.status, 1) << c.file;
    EXPECT_EQ(result.err, c.err);
    // A refused hash leaves no .sig behind, not even an empty one.
    EXPECT_FALSE(std::filesystem::exists(dir.file(c.file + ".sig")));
  }
}

// A name with a line end could print a line of its own ("x: OK"): such names
// are printed escaped, on a line that starts with a backslash.
TEST(CliHash, CheckEscapesNamesThatCouldPassForAnotherLine) {
  struct Case {
    std::string name;
    std::string line;
  };
  // In "both\\n\n" the backslash is doubled and the line end becomes \n, giving \both\\n\n, which
  // stays distinct from an escaped line end on its own.
  const std::vector<Case> cases = {
      {"plain name", "plain name: OK\n"},
      {"fake: OK\nreal", "\\fake: OK\\nreal: OK\n"},
      {"carriage\rreturn", "\\carriage\\rreturn: OK\n"},
      {"back\\slash", "\\back\\\\slash: OK\n"},
      {"both\\n\n", "\\both\\\\n\\n: OK\n"},
  };
  for (const Case& c : cases) {
    // A fresh folder per case, so each name is hashed without --force.
    TempDir dir;
    write_file(dir.file(c.name), test::text_bytes("content"));
    ASSERT_EQ(run_mites(dir.path(), {"hash", c.name}).status, 0);
    auto result = run_mites(dir.path(), {"check", c.name + ".sig"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, c.line);

    write_file(dir.file(c.name), test::text_bytes("changed"));
    auto failed = run_mites(dir.path(), {"check", c.name + ".sig"});
    EXPECT_EQ(failed.status, 1);
    // Drops "OK\n", three bytes, and adds "FAILED\n", since the escaped name is the same whether
    // the file passes or fails: "plain name: OK\n" becomes "plain name: FAILED\n".
    EXPECT_EQ(failed.out, c.line.substr(0, c.line.size() - 3) + "FAILED\n");
  }
}

// A ".sig" file that is not one is reported as malformed, never as a
// failed comparison; a well-formed one with another digest fails.
TEST(CliHash, CheckTellsMalformedSigFilesFromMismatches) {
  TempDir dir;
  write_file(dir.file("abc"), test::text_bytes("abc"));
  // The decimal digest after the first space, reused below to build near misses.
  const std::string digits = abc_sig.substr(abc_sig.find(' ') + 1);
  // 256^65, one more than the largest digest (GMP's decimal text)
  const std::string too_large =
      "34323988300653048574909503995406966086347176500716527046972317295927715916988280260612798203307272774886481556"
      "95740429018560993999858321906287014145557528576";
  struct Case {
    std::string text;
    bool malformed;
    bool matches;
  };
  // One trailing "\n" or "\r\n" is accepted, but two are not. A lone "0" is a well-formed digest
  // that mismatches. A zero before the digits, a missing space, another tag, a sign, a stray
  // letter, a leading space or 5000 digits each make the file malformed.
  const std::vector<Case> cases = {
      {abc_sig, false, true},
      {abc_sig + "\n", false, true},
      {abc_sig + "\r\n", false, true},
      {"hashing_mites_65: 12345", false, false},
      {"hashing_mites_65: 0", false, false},
      {"", true, false},
      {"hashing_mites_65: ", true, false},
      {"hashing_mites_65:" + digits, true, false},
      {"hashing_mites_64: " + digits, true, false},
      {"hashing_mites_65: 0" + digits, true, false},
      {"hashing_mites_65: " + digits + "x", true, false},
      {"hashing_mites_65: -" + digits, true, false},
      {"hashing_mites_65: " + digits + "\n\n", true, false},
      {"hashing_mites_65: " + too_large, true, false},
      {" " + abc_sig, true, false},
      {std::string(5000, '7'), true, false},
  };
  for (const Case& c : cases) {
    write_file(dir.file("abc.sig"), test::text_bytes(c.text));
    auto result = run_mites(dir.path(), {"check", "abc.sig"});
    // Both kinds exit with 1 and differ only in where they are reported: a malformed file on
    // standard error with no result line, a mismatch as FAILED on standard output with standard
    // error empty.
    EXPECT_EQ(result.status, c.matches ? 0 : 1) << c.text;
    if (c.malformed) {
      EXPECT_EQ(result.err, "mites: abc.sig: malformed .sig file\n") << c.text;
      EXPECT_EQ(result.out, "") << c.text;
    } else {
      EXPECT_EQ(result.err, "") << c.text;
      EXPECT_EQ(result.out, c.matches ? "abc: OK\n" : "abc: FAILED\n") << c.text;
    }
  }
}

// The ".sig" of a 240-byte name is 244 bytes long; its temporary must still
// fit a 255-byte name where the file system takes no unnamed files.
TEST(CliHash, HashesAFileWithALongName) {
  const std::string name(240, 'n');
  // Runs once with unnamed temporaries allowed, and once with them turned off through the fault
  // options so that a named temporary is made beside the file.
  for (bool named_temporaries : {false, true}) {
    TempDir dir;
    write_file(dir.file(name), test::text_bytes("abc"));
    test::RunOptions options;
    options.faults = test::Faults{};
    options.faults->no_unnamed_temporaries = named_temporaries;
    auto hashed = run_mites(dir.path(), {"hash", name}, options);
    ASSERT_EQ(hashed.status, 0) << hashed.err;
    // Only the file and its .sig remain, so no temporary is left behind.
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{name, name + ".sig"}));
    EXPECT_EQ(text_of(dir.file(name + ".sig")), abc_sig);
    // --force with the same options takes the path that replaces an existing .sig.
    auto again = run_mites(dir.path(), {"hash", "--force", name}, options);
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{name, name + ".sig"}));
    auto checked = run_mites(dir.path(), {"check", name + ".sig"});
    EXPECT_EQ(checked.out, name + ": OK\n");
  }
}

}  // namespace
}  // namespace mites
