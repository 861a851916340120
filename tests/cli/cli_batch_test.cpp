#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cstring>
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

constexpr std::size_t big_size = 1024 * 1024;
const std::vector<std::string> job_counts = {"1", "2", "4"};

// A folder for every batch case. "big" comes first in the cases and takes
// longest, so that with several jobs the files after it finish before it:
//   big, a, b, empty   plain files (big 1 MiB, empty without bytes)
//   big_c3, a_c3, b_c3 their ciphers under the key in "k"
//   junk_c3            not an enciphered file
//   short_c3           big_c3 cut short after whole blocks
//   big.sig, a.sig, b.sig, gone.sig   digests; big changed since, gone removed
void fill_folder(const TempDir& dir) {
  test::write_random_file(dir.file("big"), big_size, 21);
  write_file(dir.file("a"), test::text_bytes("the first small file"));
  write_file(dir.file("b"), test::text_bytes("the second small file"));
  write_file(dir.file("gone"), test::text_bytes("soon gone"));
  write_file(dir.file("empty"), test::Bytes{});
  write_file(dir.file("k"), test::text_bytes("batch key"));
  ASSERT_EQ(run_mites(dir.path(), {"encipher", "-q", "-j", "1", "--key-file", "k", "big", "a", "b"}).status, 0);
  ASSERT_EQ(run_mites(dir.path(), {"hash", "-q", "-j", "1", "big", "a", "b", "gone"}).status, 0);
  test::write_random_file(dir.file("junk_c3"), 1040, 22);  // whole blocks: only the key's test tells
  test::Bytes cipher = read_file(dir.file("big_c3"));
  write_file(dir.file("short_c3"), test::Bytes(cipher.begin(), cipher.begin() + 4160));
  test::Bytes changed = read_file(dir.file("big"));
  changed.back() ^= 1;
  write_file(dir.file("big"), changed);
  std::filesystem::remove(dir.file("gone"));
}

// What a batch prints and how it ends does not depend on the number of
// jobs: each file's lines come in the order the files were given (the
// checks before the key first), and the status is the worst of all.
TEST(CliBatch, ResultsComeInTheOrderGivenWhateverTheJobs) {
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string out;
    std::string err;
  };
  const std::vector<Case> cases = {
      {{"check", "big.sig", "a.sig", "nothing.sig", "gone.sig", "b.sig"},
       1,
       "big: FAILED\na: OK\ngone: FAILED open or read\nb: OK\n",
       "mites: nothing.sig: No such file or directory\nmites: gone: No such file or directory\n"},
      {{"check", "a.sig", "b.sig"}, 0, "a: OK\nb: OK\n", ""},
      {{"hash", "--force", "big", "empty", "missing", "a", "b"},
       1,
       "",
       "mites: missing: No such file or directory\nmites: empty: the file is empty: nothing to hash\n"},
      {{"decipher", "--key-file", "k", "--force", "big_c3", "junk_c3", "a_c3", "short_c3", "b_c3"},
       1,
       "",
       "mites: junk_c3: wrong key, or not an enciphered file\n"
       "mites: short_c3: the file is shorter than its header says (truncated?)\n"},
  };
  TempDir prepared;
  fill_folder(prepared);
  for (const Case& c : cases) {
    std::optional<test::FolderState> first;
    for (const std::string& jobs : job_counts) {
      SCOPED_TRACE(testing::PrintToString(c.arguments) + " -j " + jobs);
      TempDir dir;
      test::copy_folder(prepared, dir);
      std::vector<std::string> arguments = c.arguments;
      arguments.insert(arguments.begin() + 1, {"-j", jobs});
      auto result = run_mites(dir.path(), arguments);
      EXPECT_EQ(result.status, c.status);
      EXPECT_EQ(result.out, c.out);
      EXPECT_EQ(result.err, c.err);
      // The outputs are the same bytes, whatever ran beside them.
      if (!first) first = test::folder_state(dir);
      EXPECT_EQ(test::folder_state(dir), *first);
    }
  }
}

// Enciphering several files at a time gives each file its own cipher: each
// deciphers to its own plain bytes.
TEST(CliBatch, EachFileOfABatchDeciphersToItself) {
  TempDir prepared;
  fill_folder(prepared);
  const std::vector<std::string> plains = {"big", "a", "b"};
  for (const std::string& jobs : job_counts) {
    SCOPED_TRACE("-j " + jobs);
    TempDir dir;
    test::copy_folder(prepared, dir);
    auto enciphered = run_mites(dir.path(), {"encipher", "--force", "--remove", "-j", jobs, "--key-file", "k",
                                             "big", "a", "b"});
    ASSERT_EQ(enciphered.status, 0) << enciphered.err;
    for (const std::string& plain : plains) EXPECT_FALSE(std::filesystem::exists(dir.file(plain))) << plain;
    auto deciphered = run_mites(dir.path(), {"decipher", "-j", jobs, "--key-file", "k", "big_c3", "a_c3", "b_c3"});
    ASSERT_EQ(deciphered.status, 0) << deciphered.err;
    for (const std::string& plain : plains) EXPECT_EQ(read_file(dir.file(plain)), read_file(prepared.file(plain))) << plain;
  }
}

// -j and --jobs take a whole number of at least 1; anything else is a usage
// error, found before any file is touched or the key read.
TEST(CliBatch, TheNumberOfJobsIsAWholeNumberOfAtLeastOne) {
  struct Case {
    std::vector<std::string> options;
    std::string err;  // empty when the batch runs
  };
  const std::string refused = "mites: the number of jobs must be a whole number of at least 1, not ";
  const std::string see_help = " (see mites --help)\n";
  const std::vector<Case> cases = {
      {{"-j", "0"}, refused + "\"0\"" + see_help},
      {{"-j", "x"}, refused + "\"x\"" + see_help},
      {{"-j", "2x"}, refused + "\"2x\"" + see_help},
      {{"-j", "-1"}, refused + "\"-1\"" + see_help},
      {{"-j", "1.5"}, refused + "\"1.5\"" + see_help},
      {{"-j", " 2"}, refused + "\" 2\"" + see_help},
      {{"-j", "99999999999999999999"}, refused + "\"99999999999999999999\"" + see_help},
      {{"--jobs="}, refused + "\"\"" + see_help},
      {{"-j0"}, refused + "\"0\"" + see_help},
      {{"-j"}, "mites: -j needs a number of files to work on at a time" + see_help},
      {{"--jobs"}, "mites: --jobs needs a number of files to work on at a time" + see_help},
      {{"-j", "1"}, ""},
      {{"-j3"}, ""},
      {{"--jobs", "2"}, ""},
      {{"--jobs=64"}, ""},
  };
  TempDir prepared;
  write_file(prepared.file("one"), test::text_bytes("one"));
  write_file(prepared.file("two"), test::text_bytes("two"));
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.options));
    TempDir dir;
    test::copy_folder(prepared, dir);
    test::FolderState before = test::folder_state(dir);
    // After the files, so that a -j without its count is the last argument.
    std::vector<std::string> arguments = {"hash", "one", "two"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    auto result = run_mites(dir.path(), arguments);
    if (!c.err.empty()) {
      EXPECT_EQ(result.status, 2);
      EXPECT_EQ(result.err, c.err);
      EXPECT_EQ(test::folder_state(dir), before);
    } else {
      EXPECT_EQ(result.status, 0) << result.err;
      EXPECT_EQ(dir.entries(), (std::vector<std::string>{"one", "one.sig", "two", "two.sig"}));
    }
  }
}

// The key is asked for once for the whole batch (twice when enciphering, to
// confirm it), after every file has been checked.
TEST(CliBatch, TheKeyIsAskedOnceForTheWholeBatch) {
  struct Case {
    std::vector<std::string> arguments;
    std::size_t prompts;
  };
  const std::vector<Case> cases = {
      {{"encipher", "-j", "2", "one", "two", "three", "missing"}, 2},
      {{"decipher", "-j", "2", "--force", "one_c3", "two_c3", "three_c3"}, 1},
  };
  TempDir dir;
  for (const char* name : {"one", "two", "three"}) write_file(dir.file(name), test::text_bytes(name));
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    // More answers than prompts: any further prompt would take one.
    auto result = test::run_mites_on_terminal(dir.path(), c.arguments, std::vector<std::string>(6, "sesame"));
    EXPECT_EQ(test::occurrences(result.out, "Key"), c.prompts) << result.out;
    // The check of "missing" comes before the first prompt.
    if (c.arguments.back() == "missing") {
      EXPECT_LT(result.out.find("missing"), result.out.find("Key"));
    }
    for (const char* name : {"one", "two", "three"}) EXPECT_TRUE(std::filesystem::exists(dir.file(name))) << name;
  }
  for (const char* name : {"one", "two", "three"}) {
    EXPECT_TRUE(std::filesystem::exists(dir.file(std::string(name) + "_c3"))) << name;
  }
}

// On a terminal one progress line covers the whole batch: its label names
// the number of files, never one file of several.
TEST(CliBatch, OneProgressLineForTheWholeBatch) {
  TempDir dir;
  test::write_random_file(dir.file("first"), 3 * big_size, 41);
  test::write_random_file(dir.file("second"), 3 * big_size, 42);
  write_file(dir.file("k"), test::text_bytes("batch key"));
  test::TerminalSession session(dir.path(), {"encipher", "-j", "2", "--key-file", "k", "first", "second"});
  auto result = session.finish();
  ASSERT_EQ(result.status, 0) << result.out;
  EXPECT_NE(result.out.find("mites: enciphering 2 files "), std::string::npos) << result.out;
  EXPECT_EQ(result.out.find("enciphering first"), std::string::npos) << result.out;
  EXPECT_EQ(result.out.find("enciphering second"), std::string::npos) << result.out;
}

bool is_temporary(const std::string& name) { return name.find(".part-") != std::string::npos; }

// A signal in the middle of a batch leaves no temporary of any file in
// flight. The run holds inside a write of one file while the other files
// go on; a file finished before the signal keeps its complete output.
TEST(CliBatch, ASignalDuringABatchLeavesNoTemporary) {
  const std::vector<std::string> plains = {"p0", "p1", "p2", "p3"};
  TempDir prepared;
  for (std::size_t i = 0; i < plains.size(); ++i) {
    test::write_random_file(prepared.file(plains[i]), big_size, static_cast<unsigned>(30 + i));
  }
  write_file(prepared.file("k"), test::text_bytes("batch key"));
  for (const std::string& jobs : job_counts) {
    for (int signal_number : {SIGINT, SIGTERM}) {
      for (bool named_temporaries : {false, true}) {
        SCOPED_TRACE("-j " + jobs + " " + strsignal(signal_number) +
                     (named_temporaries ? ", named temporaries" : ""));
        TempDir dir;
        test::copy_folder(prepared, dir);
        test::RunOptions options;
        options.faults = test::Faults{};
        options.faults->hold_at = big_size + big_size / 2;
        options.faults->no_unnamed_temporaries = named_temporaries;
        std::vector<std::string> arguments = {"encipher", "-j", jobs, "--key-file", "k"};
        arguments.insert(arguments.end(), plains.begin(), plains.end());
        test::MitesProcess process(dir.path(), arguments, options);
        ASSERT_TRUE(process.wait_until_held()) << process.finish().err;
        std::vector<std::string> during = dir.entries();
        if (named_temporaries) {
          EXPECT_GE(std::count_if(during.begin(), during.end(), is_temporary), 1) << testing::PrintToString(during);
        }
        process.send(signal_number);
        auto result = process.finish();
        EXPECT_EQ(result.status, 128 + signal_number) << result.err;
        std::vector<std::string> after = dir.entries();
        EXPECT_EQ(std::count_if(after.begin(), after.end(), is_temporary), 0) << testing::PrintToString(after);
        // Whatever output is there is complete: it deciphers to its source.
        for (const std::string& plain : plains) {
          EXPECT_EQ(read_file(dir.file(plain)), read_file(prepared.file(plain)));
          if (!std::filesystem::exists(dir.file(plain + "_c3"))) continue;
          TempDir check;
          std::filesystem::copy(dir.file(plain + "_c3"), check.file(plain + "_c3"));
          std::filesystem::copy(dir.file("k"), check.file("k"));
          ASSERT_EQ(run_mites(check.path(), {"decipher", "--key-file", "k", plain + "_c3"}).status, 0) << plain;
          EXPECT_EQ(read_file(check.file(plain)), read_file(prepared.file(plain))) << plain;
        }
      }
    }
  }
}

}  // namespace
}  // namespace mites
