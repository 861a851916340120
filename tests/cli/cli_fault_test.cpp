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

constexpr std::size_t file_size = 1024 * 1024;

// A folder with a plain file "data", its cipher "data_c3", an older
// "data.sig" and a key file "k".
void fill_folder(const TempDir& dir) {
  test::write_random_file(dir.file("data"), file_size, 5);
  write_file(dir.file("k"), test::text_bytes(test::strong_key));
  ASSERT_EQ(run_mites(dir.path(), {"encipher", "--key-file", "k", "data"}).status, 0);
  write_file(dir.file("data.sig"), test::text_bytes("an older .sig"));
}

// A disk that fails to read or to write: the cause is reported, nothing is
// left behind, the older outputs and the sources stay as they were.
TEST(CliFault, ReadAndWriteErrorsLeaveNothingAndSayWhy) {
  constexpr std::uint64_t read_fails_at = 100 * 1000;
  struct Case {
    std::vector<std::string> arguments;
    bool read_fails;  // else the write fails
    std::string err;
  };
  const std::vector<Case> cases = {
      {{"hash", "--force", "data"}, true, "mites: data: read error: Input/output error\n"},
      {{"encipher", "--force", "--key-file", "k", "data"}, true, "mites: data: read error: Input/output error\n"},
      {{"decipher", "--force", "--key-file", "k", "data_c3"}, true,
       "mites: data_c3: read error: Input/output error\n"},
      {{"encipher", "--force", "--remove", "--key-file", "k", "data"}, true,
       "mites: data: read error: Input/output error\n"},
      {{"decipher", "--force", "--remove", "--key-file", "k", "data_c3"}, true,
       "mites: data_c3: read error: Input/output error\n"},
      {{"encipher", "--force", "--key-file", "k", "data"}, false,
       "mites: data: write error: No space left on device\n"},
      {{"decipher", "--force", "--key-file", "k", "data_c3"}, false,
       "mites: data_c3: write error: No space left on device\n"},
      {{"decipher", "--force", "--remove", "--key-file", "k", "data_c3"}, false,
       "mites: data_c3: write error: No space left on device\n"},
      {{"hash", "--force", "data"}, false, "mites: data: write error: No space left on device\n"},
  };
  TempDir prepared;
  fill_folder(prepared);
  for (const Case& c : cases) {
    for (bool named_temporaries : {false, true}) {
      SCOPED_TRACE(testing::PrintToString(c.arguments) + (named_temporaries ? ", named temporaries" : ""));
      TempDir dir;
      test::copy_folder(prepared, dir);
      test::FolderState before = test::folder_state(dir);
      test::RunOptions options;
      options.faults = test::Faults{};
      options.faults->no_unnamed_temporaries = named_temporaries;
      if (c.read_fails) {
        options.faults->read_fails_at = read_fails_at;
      } else {
        // The ".sig" text is short: its write fails at once.
        options.faults->write_fails_at = c.arguments[0] == "hash" ? 0 : read_fails_at;
      }
      auto result = run_mites(dir.path(), c.arguments, options);
      EXPECT_EQ(result.status, 1);
      EXPECT_EQ(result.err, c.err);
      EXPECT_EQ(test::folder_state(dir), before);
    }
  }
}

// A byte that reaches the disk changed (a bad disk or cable; every write
// said it went well) is found by reading the output back before the source
// is removed: the source stays, the bad output goes.
TEST(CliFault, RemoveKeepsTheSourceWhenTheOutputDoesNotReadBack) {
  struct Case {
    std::vector<std::string> arguments;
    std::string source;
    std::string output;
  };
  const std::vector<Case> cases = {
      {{"encipher", "--remove", "--key-file", "k", "data"}, "data", "data_c3"},
      {{"decipher", "--remove", "--key-file", "k", "data_c3"}, "data_c3", "data"},
  };
  TempDir prepared;
  fill_folder(prepared);
  for (const Case& c : cases) {
    for (const std::uint64_t flip_at : {std::uint64_t{0}, std::uint64_t{file_size / 2}}) {
      SCOPED_TRACE(testing::PrintToString(c.arguments) + ", byte " + std::to_string(flip_at) + " changed");
      TempDir dir;
      test::copy_folder(prepared, dir);
      std::filesystem::remove(dir.file(c.output));
      const test::FolderState before = test::folder_state(dir);
      test::RunOptions options;
      options.faults = test::Faults{};
      options.faults->flip_at = flip_at;
      auto result = run_mites(dir.path(), c.arguments, options);
      EXPECT_EQ(result.status, 1);
      EXPECT_EQ(result.err, "mites: " + c.source + ": the written output did not read back; the source was kept\n");
      EXPECT_EQ(test::folder_state(dir), before);
    }
  }
}

// A failure the engine knows no cause for is told by the core's own message,
// without its caption.
TEST(CliFault, AFailureWithoutAKnownCauseIsToldByTheCoresMessage) {
  TempDir dir;
  write_file(dir.file("plain"), test::text_bytes("plain"));
  test::RunOptions options;
  options.stdin_text = test::strong_key + "\n";
  options.faults = test::Faults{};
  options.faults->no_random = true;
  auto result = run_mites(dir.path(), {"encipher", "plain"}, options);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "mites: plain: no random numbers from the operating system\n");
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"plain"});
}

// An output that appears while mites works is not replaced without --force
// (the work is dropped and says so); with --force it is.
TEST(CliFault, AnOutputThatAppearsMeanwhileIsReplacedOnlyWithForce) {
  struct Case {
    std::vector<std::string> arguments;
    std::string output;
    std::uint64_t hold_at;
  };
  const std::vector<Case> cases = {
      {{"encipher", "--key-file", "k", "data"}, "data_c3", file_size / 2},
      {{"decipher", "--key-file", "k", "data_c3"}, "data", file_size / 2},
      {{"decipher", "--remove", "--key-file", "k", "data_c3"}, "data", file_size / 2},
      {{"hash", "data"}, "data.sig", 0},
  };
  TempDir prepared;
  fill_folder(prepared);
  for (const Case& c : cases) {
    for (bool force : {false, true}) {
      for (bool named_temporaries : {false, true}) {
        SCOPED_TRACE(testing::PrintToString(c.arguments) + (force ? " --force" : "") +
                     (named_temporaries ? ", named temporaries" : ""));
        TempDir dir;
        test::copy_folder(prepared, dir);
        test::Bytes plain = read_file(dir.file("data"));
        std::filesystem::remove(dir.file(c.output));
        test::FolderState before = test::folder_state(dir);

        std::vector<std::string> arguments = c.arguments;
        if (force) arguments.insert(arguments.begin() + 1, "--force");
        test::RunOptions options;
        options.faults = test::Faults{};
        options.faults->hold_at = c.hold_at;
        options.faults->no_unnamed_temporaries = named_temporaries;
        test::MitesProcess process(dir.path(), arguments, options);
        ASSERT_TRUE(process.wait_until_held()) << process.finish().err;
        write_file(dir.file(c.output), test::text_bytes("appeared meanwhile"));
        process.release();
        auto result = process.finish();

        if (!force) {
          EXPECT_EQ(result.status, 1);
          EXPECT_EQ(result.err, "mites: " + c.output + " exists already; use --force to replace it\n");
          before.files[c.output] = test::text_bytes("appeared meanwhile");
          EXPECT_EQ(test::folder_state(dir), before);
          continue;
        }
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_NE(read_file(dir.file(c.output)), test::text_bytes("appeared meanwhile"));
        if (c.output == "data") {
          EXPECT_EQ(read_file(dir.file("data")), plain);
        }
      }
    }
  }
}

}  // namespace
}  // namespace mites
