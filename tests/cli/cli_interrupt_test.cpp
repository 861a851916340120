#include <gtest/gtest.h>
#include <signal.h>
#include <termios.h>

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

// A folder with a large plain file "big", its cipher "old_c3" and a key file "k".
void fill_folder(const TempDir& dir) {
  test::write_random_file(dir.file("big"), big_size, 11);
  write_file(dir.file("k"), test::text_bytes(test::strong_key));
  ASSERT_EQ(run_mites(dir.path(), {"encipher", "--key-file", "k", "big"}).status, 0);
  std::filesystem::rename(dir.file("big_c3"), dir.file("old_c3"));
}

bool is_temporary(const std::string& name) { return name.find(".part-") != std::string::npos; }

// A signal that ends mites in the middle of its work leaves the folder as it
// was: no output and no temporary, the source unchanged, and the exit status
// of the signal. The run is held while it writes its output, so the signal
// comes at a known point; with named temporaries (a file system without
// O_TMPFILE) the temporary is there while the run holds.
TEST(CliInterrupt, ASignalDuringTheWorkLeavesTheFolderAsItWas) {
  struct Case {
    std::vector<std::string> arguments;
    std::uint64_t hold_at;
  };
  const std::vector<Case> cases = {
      {{"encipher", "--key-file", "k", "big"}, big_size / 2},
      {{"decipher", "--key-file", "k", "old_c3"}, big_size / 2},
      {{"encipher", "--remove", "--key-file", "k", "big"}, big_size / 2},
      {{"hash", "big"}, 0},
  };
  TempDir prepared;
  fill_folder(prepared);
  for (const Case& c : cases) {
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGKILL}) {
      for (bool named_temporaries : {false, true}) {
        // Nothing can remove a named temporary after SIGKILL; unnamed ones never have a name.
        if (signal_number == SIGKILL && named_temporaries) continue;
        SCOPED_TRACE(testing::PrintToString(c.arguments) + " " + strsignal(signal_number) +
                     (named_temporaries ? ", named temporaries" : ""));
        TempDir dir;
        test::copy_folder(prepared, dir);
        test::FolderState before = test::folder_state(dir);
        test::RunOptions options;
        options.faults = test::Faults{};
        options.faults->hold_at = c.hold_at;
        options.faults->no_unnamed_temporaries = named_temporaries;
        test::MitesProcess process(dir.path(), c.arguments, options);
        ASSERT_TRUE(process.wait_until_held()) << process.finish().err;
        std::vector<std::string> during = dir.entries();
        EXPECT_EQ(std::count_if(during.begin(), during.end(), is_temporary), named_temporaries ? 1 : 0)
            << testing::PrintToString(during);
        EXPECT_EQ(test::unnamed_files_open(process.pid(), dir.path().string()), named_temporaries ? 0u : 1u);
        process.send(signal_number);
        auto result = process.finish();
        EXPECT_EQ(result.status, 128 + signal_number) << result.err;
        EXPECT_EQ(test::folder_state(dir), before);
      }
    }
  }
}

// A file-size limit makes the write fail (EFBIG), reported as a write error,
// instead of a signal ending mites.
TEST(CliInterrupt, AFileSizeLimitIsAWriteError) {
  struct Case {
    std::vector<std::string> arguments;
    std::string err;
  };
  const std::vector<Case> cases = {
      {{"encipher", "--key-file", "k", "big"}, "mites: big: write error: File too large\n"},
      {{"decipher", "--key-file", "k", "old_c3"}, "mites: old_c3: write error: File too large\n"},
      {{"encipher", "--remove", "--key-file", "k", "big"}, "mites: big: write error: File too large\n"},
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
      options.file_size_limit = big_size / 4;
      options.faults = test::Faults{};
      options.faults->no_unnamed_temporaries = named_temporaries;
      auto result = run_mites(dir.path(), c.arguments, options);
      EXPECT_EQ(result.status, 1);
      EXPECT_EQ(result.err, c.err);
      EXPECT_EQ(test::folder_state(dir), before);
    }
  }
}

bool echo_on(const termios& settings) { return (settings.c_lflag & ECHO) != 0; }

// Ctrl-C (or another ending signal) at the key prompt ends mites with the
// signal's status and gives the terminal its echo back.
TEST(CliInterrupt, TheTerminalGetsItsEchoBackWhenThePromptIsInterrupted) {
  struct Way {
    std::string name;
    int signal_number;
    bool typed;  // the interrupt character typed on the terminal, else a signal sent
  };
  const std::vector<Way> ways = {
      {"Ctrl-C", SIGINT, true},
      {"SIGINT", SIGINT, false},
      {"SIGTERM", SIGTERM, false},
      {"SIGHUP", SIGHUP, false},
  };
  TempDir dir;
  write_file(dir.file("plain"), test::text_bytes("plain"));
  for (const Way& way : ways) {
    for (std::size_t answered : {0u, 1u}) {
      SCOPED_TRACE(way.name + (answered == 0 ? " at the first prompt" : " at the second prompt"));
      test::TerminalSession session(dir.path(), {"encipher", "plain"});
      for (std::size_t i = 0; i < answered; ++i) {
        ASSERT_TRUE(session.wait_for("Key", i + 1));
        session.type("sesame\n");
      }
      ASSERT_TRUE(session.wait_for("Key", answered + 1)) << session.finish().out;
      EXPECT_FALSE(echo_on(session.settings())) << "the prompt should not echo";
      if (way.typed) {
        session.type(std::string(1, static_cast<char>(session.settings().c_cc[VINTR])));
      } else {
        session.send(way.signal_number);
      }
      auto result = session.finish();
      EXPECT_EQ(result.status, 128 + way.signal_number) << result.out;
      EXPECT_TRUE(echo_on(session.settings())) << "echo is still off after " << way.name;
      EXPECT_EQ(dir.entries(), std::vector<std::string>{"plain"});
    }
  }
}

}  // namespace
}  // namespace mites
