#include <gtest/gtest.h>

#include <filesystem>
#include <random>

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

TEST(CliCipher, FailuresSayWhatWentWrong) {
  TempDir dir;
  write_file(dir.file("a"), test::text_bytes("plain"));
  ASSERT_EQ(run_mites(dir.path(), {"encipher", "a"}, "right\n").status, 0);
  std::filesystem::remove(dir.file("a"));

  auto wrong = run_mites(dir.path(), {"decipher", "a_c3"}, "wrong\n");
  EXPECT_EQ(wrong.status, 1);
  EXPECT_EQ(wrong.err, "mites: News: Could not decipher file\nmites: a_c3: error deciphering\n");
  EXPECT_FALSE(std::filesystem::exists(dir.file("a")));

  auto missing = run_mites(dir.path(), {"encipher", "nothing-here"}, "k\n");
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, "mites: nothing-here: error enciphering\n");

  auto empty = run_mites(dir.path(), {"decipher", "a_c3"}, "\n");
  EXPECT_EQ(empty.status, 1);
  EXPECT_NE(empty.err.find("The key is empty"), std::string::npos);

  auto no_key = run_mites(dir.path(), {"decipher", "a_c3"}, "");
  EXPECT_EQ(no_key.status, 1);
  EXPECT_EQ(no_key.err, "mites: no key on standard input\n");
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

}  // namespace
}  // namespace mites
