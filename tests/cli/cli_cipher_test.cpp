#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <random>

#include "cli/cli_fixtures.h"
#include "cli/cli_runner.h"
#include "test_support.h"

namespace mites {
namespace {

using test::Bytes;
using test::read_file;
using test::run_mites;
using test::TempDir;
using test::write_file;

TEST(CliCipher, RoundTripWithKeyFileAndStandardInput) {
  TempDir dir;
  std::mt19937_64 generator(7);
  Bytes first = test::random_bytes(generator, 5000);
  Bytes second = test::text_bytes("second file");
  write_file(dir.file("one.bin"), first);
  write_file(dir.file("two.txt"), second);
  write_file(dir.file("key"), test::text_bytes("my key\n"));

  auto enciphered = run_mites(dir.path(), {"encipher", "--key-file", "key", "one.bin", "two.txt"});
  ASSERT_EQ(enciphered.status, 0) << enciphered.err;
  EXPECT_EQ(enciphered.err, "");
  std::filesystem::remove(dir.file("one.bin"));
  std::filesystem::remove(dir.file("two.txt"));

  // the key file's trailing line end is not part of the key: the same key comes on standard input
  auto deciphered = run_mites(dir.path(), {"decipher", "one.bin_c3", "two.txt_c3"}, "my key\n");
  ASSERT_EQ(deciphered.status, 0) << deciphered.err;
  EXPECT_EQ(read_file(dir.file("one.bin")), first);
  EXPECT_EQ(read_file(dir.file("two.txt")), second);
}

TEST(CliCipher, KeepsExistingOutputsUnlessForced) {
  TempDir dir;
  write_file(dir.file("a"), test::text_bytes("plain"));
  write_file(dir.file("a_c3"), test::text_bytes("not mine"));
  auto refused = run_mites(dir.path(), {"encipher", "a"}, "k\n");
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err, "mites: a_c3 exists already; use --force to replace it\n");
  EXPECT_EQ(read_file(dir.file("a_c3")), test::text_bytes("not mine"));

  ASSERT_EQ(run_mites(dir.path(), {"encipher", "--force", "a"}, "k\n").status, 0);
  EXPECT_EQ(read_file(dir.file("a_c3")).size(), 130u);
  auto kept = run_mites(dir.path(), {"decipher", "a_c3"}, "k\n");
  EXPECT_EQ(kept.status, 1);
  EXPECT_EQ(read_file(dir.file("a")), test::text_bytes("plain"));
  ASSERT_EQ(run_mites(dir.path(), {"decipher", "-f", "a_c3"}, "k\n").status, 0);
}

// Each failure is one line naming the file and the cause, with the system's
// own reason where there is one, and nothing of the window's captions.
TEST(CliCipher, FailuresSayWhatWentWrong) {
  TempDir dir;
  write_file(dir.file("a"), test::text_bytes("plain"));
  ASSERT_EQ(run_mites(dir.path(), {"encipher", "a"}, "right\n").status, 0);
  std::filesystem::remove(dir.file("a"));
  Bytes cipher = read_file(dir.file("a_c3"));
  write_file(dir.file("short_c3"), Bytes(cipher.begin(), cipher.end() - 1));
  write_file(dir.file("zero_c3"), Bytes{});
  std::filesystem::create_directory(dir.file("folder"));
  std::filesystem::create_directory(dir.file("folder_c3"));
  write_file(dir.file("locked"), test::text_bytes("no reading"));
  std::filesystem::permissions(dir.file("locked"), std::filesystem::perms::none);

  struct Case {
    std::vector<std::string> arguments;
    std::string key;
    std::string err;
  };
  std::vector<Case> cases = {
      {{"decipher", "a_c3"}, "wrong\n", "mites: a_c3: wrong key, or not an enciphered file\n"},
      {{"decipher", "short_c3"}, "right\n", "mites: short_c3: wrong key, or not an enciphered file\n"},
      {{"decipher", "zero_c3"}, "right\n", "mites: zero_c3: wrong key, or not an enciphered file\n"},
      {{"encipher", "nothing-here"}, "k\n", "mites: nothing-here: No such file or directory\n"},
      {{"decipher", "nothing_c3"}, "k\n", "mites: nothing_c3: No such file or directory\n"},
      {{"encipher", "folder"}, "k\n", "mites: folder: not a regular file\n"},
      {{"decipher", "folder_c3"}, "k\n", "mites: folder_c3: not a regular file\n"},
      {{"encipher", std::string(197, 'p')}, "k\n",
       "mites: " + std::string(197, 'p') + ": the path is longer than 196 bytes; use a shorter (relative) path\n"},
      {{"decipher", "a_c3"}, "\n", "mites: the key is empty\n"},
      {{"decipher", "a_c3"}, "", "mites: no key on standard input\n"},
  };
  if (!test::reads_everything()) {
    cases.push_back({{"encipher", "locked"}, "k\n", "mites: locked: Permission denied\n"});
  }
  test::FolderState before = test::folder_state(dir);
  for (const Case& c : cases) {
    auto result = run_mites(dir.path(), c.arguments, c.key);
    EXPECT_EQ(result.status, 1) << testing::PrintToString(c.arguments);
    EXPECT_EQ(result.err, c.err) << testing::PrintToString(c.arguments);
    EXPECT_EQ(test::folder_state(dir), before) << testing::PrintToString(c.arguments);
  }
}

TEST(CliCipher, UsageErrors) {
  TempDir dir;
  write_file(dir.file("plain.txt"), test::text_bytes("x"));
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"scramble", "plain.txt"},
      {"encipher", "--colour", "plain.txt"},
      {"encipher", "--key", "secret", "plain.txt"},
      {"encipher", "--key-file"},
      {"encipher"},
      {"decipher", "plain.txt"},
  };
  for (const auto& arguments : cases) {
    auto result = run_mites(dir.path(), arguments, "k\n");
    EXPECT_EQ(result.status, 2) << testing::PrintToString(arguments);
    EXPECT_EQ(result.err.rfind("mites: ", 0), 0u) << result.err;
  }
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"plain.txt"});
}

TEST(CliCipher, HelpAndVersion) {
  TempDir dir;
  auto help = run_mites(dir.path(), {"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("encipher FILE..."), std::string::npos);
  auto version = run_mites(dir.path(), {"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("mites ", 0), 0u);
}

TEST(CliCipher, TerminalPromptHidesTheKeyAndAsksTwiceWhenEnciphering) {
  TempDir dir;
  write_file(dir.file("t"), test::text_bytes("on a terminal"));
  auto differ = test::run_mites_on_terminal(dir.path(), {"encipher", "t"}, {"sesame", "sesamE"});
  EXPECT_EQ(differ.status, 1);
  EXPECT_NE(differ.out.find("the two keys differ"), std::string::npos) << differ.out;
  EXPECT_FALSE(std::filesystem::exists(dir.file("t_c3")));

  auto same = test::run_mites_on_terminal(dir.path(), {"encipher", "t"}, {"sesame", "sesame"});
  EXPECT_EQ(same.status, 0) << same.out;
  EXPECT_NE(same.out.find("Key again: "), std::string::npos);
  EXPECT_EQ(same.out.find("sesame"), std::string::npos) << "the key was echoed: " << same.out;
  std::filesystem::remove(dir.file("t"));

  auto back = test::run_mites_on_terminal(dir.path(), {"decipher", "t_c3"}, {"sesame"});
  EXPECT_EQ(back.status, 0) << back.out;
  EXPECT_EQ(back.out.find("Key again"), std::string::npos);
  EXPECT_EQ(read_file(dir.file("t")), test::text_bytes("on a terminal"));
}

// decipher --remove on a name without "_c3" deciphers and removes exactly
// that file, never the "_c3" file its plain name would suggest.
TEST(CliCipher, DecipherRemoveWorksOnExactlyTheFileNamed) {
  TempDir dir;
  write_file(dir.file("k"), test::text_bytes("key"));
  write_file(dir.file("note."), test::text_bytes("mine"));
  ASSERT_EQ(run_mites(dir.path(), {"encipher", "--key-file", "k", "note."}).status, 0);
  std::filesystem::rename(dir.file("note._c3"), dir.file("note.bin"));
  write_file(dir.file("note."), test::text_bytes("other"));
  ASSERT_EQ(run_mites(dir.path(), {"encipher", "--remove", "--key-file", "k", "note."}).status, 0);
  Bytes other_cipher = read_file(dir.file("note._c3"));

  auto result = run_mites(dir.path(), {"decipher", "--force", "--remove", "--key-file", "k", "note.bin"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"k", "note.", "note._c3"}));
  EXPECT_EQ(read_file(dir.file("note.")), test::text_bytes("mine"));
  EXPECT_EQ(read_file(dir.file("note._c3")), other_cipher);
}

TEST(CliCipher, RemoveRoundTripLeavesOnlyTheOutput) {
  TempDir dir;
  write_file(dir.file("m"), test::text_bytes("move me"));
  ASSERT_EQ(run_mites(dir.path(), {"encipher", "--remove", "m"}, "k\n").status, 0);
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"m_c3"});
  Bytes cipher = read_file(dir.file("m_c3"));
  auto wrong = run_mites(dir.path(), {"decipher", "--remove", "m_c3"}, "x\n");
  EXPECT_EQ(wrong.status, 1);
  EXPECT_EQ(wrong.err, "mites: m_c3: wrong key, or not an enciphered file\n");
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"m_c3"});
  EXPECT_EQ(read_file(dir.file("m_c3")), cipher);
  ASSERT_EQ(run_mites(dir.path(), {"decipher", "--remove", "m_c3"}, "k\n").status, 0);
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"m"});
  EXPECT_EQ(read_file(dir.file("m")), test::text_bytes("move me"));
}

// Removing a symbolic link would leave the plain file at its target: the
// link is refused before the key is asked for, and nothing is touched.
TEST(CliCipher, RemoveRefusesSymbolicLinks) {
  TempDir dir;
  write_file(dir.file("k"), test::text_bytes("key"));
  write_file(dir.file("secret"), test::text_bytes("plain text"));
  ASSERT_EQ(run_mites(dir.path(), {"encipher", "--key-file", "k", "secret"}).status, 0);
  std::filesystem::create_symlink("secret", dir.file("link"));
  std::filesystem::create_symlink("secret_c3", dir.file("link_c3"));
  test::FolderState before = test::folder_state(dir);

  const std::vector<std::vector<std::string>> cases = {
      {"encipher", "--remove", "link"},
      {"decipher", "--remove", "link_c3"},
  };
  for (const auto& arguments : cases) {
    test::TerminalSession session(dir.path(), arguments);
    auto result = session.finish();
    EXPECT_EQ(result.status, 1) << testing::PrintToString(arguments);
    EXPECT_NE(result.out.find("mites: " + arguments.back() + ": is a symbolic link: name the file itself"),
              std::string::npos)
        << result.out;
    EXPECT_EQ(result.out.find("Key"), std::string::npos) << "asked for a key: " << result.out;
    EXPECT_EQ(test::folder_state(dir), before) << testing::PrintToString(arguments);
  }
  // Without --remove a link is an ordinary way to name the file.
  std::filesystem::remove(dir.file("secret_c3"));
  std::filesystem::remove(dir.file("link_c3"));
  ASSERT_EQ(run_mites(dir.path(), {"encipher", "--key-file", "k", "link"}).status, 0);
  EXPECT_TRUE(std::filesystem::exists(dir.file("link_c3")));
}

// Every file is checked before the key is asked for: one line per problem,
// the files that pass are done, and no key is asked when none passes.
TEST(CliCipher, ChecksEveryFileBeforeAskingForTheKey) {
  TempDir dir;
  write_file(dir.file("good"), test::text_bytes("good"));
  write_file(dir.file("taken"), test::text_bytes("taken"));
  write_file(dir.file("taken_c3"), test::text_bytes("in the way"));
  std::filesystem::create_directory(dir.file("folder"));
  test::make_fifo(dir.file("fifo"));

  struct Case {
    std::vector<std::string> arguments;
    std::vector<std::string> lines;  // each on the terminal, in this order
    std::size_t prompts;
  };
  const std::vector<Case> cases = {
      {{"encipher", "nosuch.txt"}, {"mites: nosuch.txt: No such file or directory"}, 0},
      {{"encipher", "nosuch.txt", "folder", "fifo", "taken"},
       {"mites: nosuch.txt: No such file or directory", "mites: folder: not a regular file",
        "mites: fifo: not a regular file", "mites: taken_c3 exists already; use --force to replace it"},
       0},
      {{"decipher", "nosuch_c3"}, {"mites: nosuch_c3: No such file or directory"}, 0},
      {{"encipher", "nosuch.txt", "good"}, {"mites: nosuch.txt: No such file or directory"}, 2},
  };
  for (const Case& c : cases) {
    test::TerminalSession session(dir.path(), c.arguments);
    for (std::size_t i = 0; i < c.prompts; ++i) {
      ASSERT_TRUE(session.wait_for("Key", i + 1)) << session.finish().out;
      session.type("sesame\n");
    }
    auto result = session.finish();
    EXPECT_EQ(result.status, 1) << testing::PrintToString(c.arguments);
    EXPECT_EQ(test::occurrences(result.out, "Key"), c.prompts) << result.out;
    std::size_t at = 0;
    for (const std::string& line : c.lines) {
      at = result.out.find(line + "\r\n", at);
      EXPECT_NE(at, std::string::npos) << line << " missing or out of order in " << result.out;
    }
    EXPECT_EQ(test::occurrences(result.out, "mites: "), c.lines.size()) << result.out;
  }
  EXPECT_TRUE(std::filesystem::exists(dir.file("good_c3")));
  EXPECT_EQ(read_file(dir.file("taken_c3")), test::text_bytes("in the way"));
}

// Outputs are made 0600 and get their final mode only when complete: the
// mode of the file they replace, or 0666 less the umask for a new file.
TEST(CliCipher, OutputsKeepTheReplacedModeOrFollowTheUmask) {
  TempDir dir;
  write_file(dir.file("k"), test::text_bytes("key"));
  write_file(dir.file("private"), test::text_bytes("only mine"));
  std::filesystem::permissions(dir.file("private"), std::filesystem::perms::owner_read |
                                                        std::filesystem::perms::owner_write);
  ASSERT_EQ(run_mites(dir.path(), {"encipher", "--key-file", "k", "private"}).status, 0);
  auto replaced = run_mites(dir.path(), {"decipher", "--force", "--key-file", "k", "private_c3"});
  ASSERT_EQ(replaced.status, 0) << replaced.err;
  EXPECT_EQ(test::mode_of(dir.file("private")), 0600u);
  EXPECT_EQ(read_file(dir.file("private")), test::text_bytes("only mine"));

  for (mode_t mask : {mode_t{022}, mode_t{027}, mode_t{077}, mode_t{002}}) {
    std::filesystem::remove(dir.file("private"));
    test::RunOptions options;
    options.umask = mask;
    auto fresh = run_mites(dir.path(), {"decipher", "--key-file", "k", "private_c3"}, options);
    ASSERT_EQ(fresh.status, 0) << fresh.err;
    EXPECT_EQ(test::mode_of(dir.file("private")), 0666u & ~mask) << std::oct << mask;
  }

  chmod(dir.file("private_c3").c_str(), 0640);
  ASSERT_EQ(run_mites(dir.path(), {"encipher", "--force", "--key-file", "k", "private"}).status, 0);
  EXPECT_EQ(test::mode_of(dir.file("private_c3")), 0640u);
}

}  // namespace
}  // namespace mites
