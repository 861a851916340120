// -r over a real tree (links, a loop, a FIFO, names with a line end and
// invalid UTF-8), and check as scripts use it (--quiet, --status, FILE for
// FILE.sig).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/cli_runner.h"
#include "test_support.h"

namespace mites {
namespace {

namespace fs = std::filesystem;
using test::run_mites;
using test::TempDir;

const std::string odd_name = std::string("line\nend \xff");

// Each test gets a fresh tree under d: three regular files, a link to a, a link sub/up back to d
// that makes a loop, a FIFO queue, and the key file k beside d so that a walk of d never reaches
// it.
class CliFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dir_.path() / "d" / "sub");
    // Each file holds "text of " and its own path, so a deciphered file can be compared with
    // exactly what it held.
    for (const std::string& name : {std::string("d/a"), std::string("d/sub/b"), "d/" + odd_name}) {
      test::write_file(dir_.path() / name, test::text_bytes("text of " + name));
    }
    fs::create_symlink("a", dir_.path() / "d" / "link");
    fs::create_symlink("..", dir_.path() / "d" / "sub" / "up");
    ASSERT_EQ(mkfifo((dir_.path() / "d" / "queue").c_str(), 0600), 0);
    test::write_file(dir_.file("k"), test::text_bytes("a folder key of some length\n"));
  }

  // Relative names of the regular files under d, sorted so that the list can be compared with a
  // literal. The iterator does not follow the directory link sub/up by default, and the links and
  // the FIFO are left out.
  std::vector<std::string> files_under_d() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(dir_.path() / "d")) {
      if (!entry.is_symlink() && entry.is_regular_file()) {
        names.push_back(fs::relative(entry.path(), dir_.path() / "d").string());
      }
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  TempDir dir_;
};

TEST_F(CliFolder, EncipherAndDecipherWalkTheTreeAndSummarise) {
  const test::CliResult enciphered = run_mites(dir_.path(), {"encipher", "-r", "--key-file", "k", "d"});
  EXPECT_EQ(enciphered.status, 0) << enciphered.err;
  // Enciphering keeps each plain file and adds NAME_c3 beside it.
  const std::vector<std::string> after = {"a", "a_c3", odd_name, odd_name + "_c3", "sub/b", "sub/b_c3"};
  EXPECT_EQ(files_under_d(), after);
  EXPECT_NE(enciphered.err.find("mites: d/link: skipped: a symbolic link is not followed\n"), std::string::npos);
  EXPECT_NE(enciphered.err.find("mites: d/queue: skipped: not a regular file\n"), std::string::npos);
  EXPECT_NE(enciphered.err.find("mites: d/sub/up: skipped: a symbolic link is not followed\n"), std::string::npos);
  // The three skipped are d/link, d/queue and d/sub/up, and the summary is the last line of
  // standard error.
  EXPECT_TRUE(enciphered.err.ends_with("mites: 3 enciphered, 3 skipped, 0 failed\n")) << enciphered.err;

  // the plain files go, so that deciphering has to bring them back
  for (const std::string& name : {std::string("a"), std::string("sub/b"), odd_name}) {
    fs::remove(dir_.path() / "d" / name);
  }
  const test::CliResult deciphered =
      run_mites(dir_.path(), {"decipher", "--recursive", "--key-file", "k", "d", "-j", "2"});
  EXPECT_EQ(deciphered.status, 0) << deciphered.err;
  EXPECT_EQ(files_under_d(), after);
  EXPECT_EQ(test::read_file(dir_.file("d/" + odd_name)), test::text_bytes("text of d/" + odd_name));
  EXPECT_TRUE(deciphered.err.ends_with("mites: 3 deciphered, 3 skipped, 0 failed\n")) << deciphered.err;
}

TEST_F(CliFolder, AFailureCountsAndExitsOneAndAFolderWithoutRIsRefused) {
  ASSERT_EQ(run_mites(dir_.path(), {"hash", "-r", "d"}).status, 0);
  const test::CliResult again = run_mites(dir_.path(), {"hash", "-r", "d"});  // every .sig exists: refused, none hashed
  // Refused outputs count as failures, and any failure makes the status 1.
  EXPECT_EQ(again.status, 1);
  EXPECT_TRUE(again.err.ends_with("mites: 0 hashed, 3 skipped, 3 failed\n")) << again.err;

  const test::CliResult without_r = run_mites(dir_.path(), {"hash", "d"});
  EXPECT_EQ(without_r.status, 1);
  // A folder named without -r is a failure (status 1), not a usage error like hide -r below
  // (status 2).
  EXPECT_EQ(without_r.err, "mites: d: a folder: give -r to work on the files in it\n");

  const test::CliResult hide = run_mites(dir_.path(), {"hide", "-r", "d"});
  EXPECT_EQ(hide.status, 2);
  EXPECT_EQ(hide.err, "mites: -r is not an option of hide (see mites --help)\n");
}

TEST_F(CliFolder, CheckPrintsForScriptsAndEscapesOddNames) {
  ASSERT_EQ(run_mites(dir_.path(), {"hash", "-r", "d"}).status, 0);
  const test::CliResult all = run_mites(dir_.path(), {"check", "-r", "d"});
  EXPECT_EQ(all.status, 0) << all.err;
  // The odd name's line starts with a backslash and shows its line end as \n, while its 0xff byte
  // is printed as it is.
  EXPECT_EQ(all.out, "d/a: OK\n\\d/line\\nend \xff: OK\nd/sub/b: OK\n");

  test::write_file(dir_.file("d/sub/b"), test::text_bytes("changed"));
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string out;
  };
  // --quiet prints only the failure, and --status prints nothing and answers with the status
  // alone. A plain file name is checked against the .sig beside it.
  const Case cases[] = {
      {{"check", "-r", "d"}, 1, "d/a: OK\n\\d/line\\nend \xff: OK\nd/sub/b: FAILED\n"},
      {{"check", "-r", "--quiet", "d"}, 1, "d/sub/b: FAILED\n"},
      {{"check", "-r", "--status", "d"}, 1, ""},
      {{"check", "--status", "d/a.sig"}, 0, ""},
      {{"check", "d/a"}, 0, "d/a: OK\n"},  // the file itself, its .sig beside it
  };
  for (const Case& c : cases) {
    const test::CliResult run = run_mites(dir_.path(), c.arguments);
    EXPECT_EQ(run.status, c.status) << testing::PrintToString(c.arguments) << run.err;
    EXPECT_EQ(run.out, c.out) << testing::PrintToString(c.arguments);
    if (std::find(c.arguments.begin(), c.arguments.end(), "--status") != c.arguments.end()) {
      EXPECT_EQ(run.err, "") << testing::PrintToString(c.arguments);
    }
  }
  const test::CliResult no_sig = run_mites(dir_.path(), {"check", "k"});
  EXPECT_EQ(no_sig.status, 2);
  EXPECT_EQ(no_sig.err, "mites: k does not end in .sig\n");
}

}  // namespace
}  // namespace mites
