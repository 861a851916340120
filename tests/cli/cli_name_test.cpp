#include <gtest/gtest.h>

#include "cli/cli_runner.h"
#include "test_support.h"

namespace mites {
namespace {

using test::read_file;
using test::run_mites;
using test::TempDir;
using test::write_file;

TEST(CliNames, HideAndUnhideRenameBothWays) {
  TempDir dir;
  write_file(dir.file("diary.txt"), test::text_bytes("dear diary"));
  auto hidden = run_mites(dir.path(), {"hide", "diary.txt"}, "k\n");
  ASSERT_EQ(hidden.status, 0) << hidden.err;
  ASSERT_EQ(dir.entries().size(), 1u);
  std::string hex = dir.entries()[0];
  EXPECT_EQ(hidden.out, "diary.txt -> " + hex + "\n");
  EXPECT_EQ(hex.find_first_not_of("0123456789abcdef"), std::string::npos);

  auto shown = run_mites(dir.path(), {"unhide", hex}, "k\n");
  ASSERT_EQ(shown.status, 0) << shown.err;
  EXPECT_EQ(shown.out, hex + " -> diary.txt\n");
  EXPECT_EQ(read_file(dir.file("diary.txt")), test::text_bytes("dear diary"));

  auto missing = run_mites(dir.path(), {"hide", "nothing"}, "k\n");
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(run_mites(dir.path(), {"unhide"}, "k\n").status, 2);
}

TEST(CliNames, RemoveLeavesOnlyTheOutput) {
  TempDir dir;
  write_file(dir.file("m"), test::text_bytes("move me"));
  ASSERT_EQ(run_mites(dir.path(), {"encipher", "--remove", "m"}, "k\n").status, 0);
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"m_c3"});
  auto wrong = run_mites(dir.path(), {"decipher", "--remove", "m_c3"}, "x\n");
  EXPECT_EQ(wrong.status, 1);
  EXPECT_NE(wrong.err.find("Grave Problem:"), std::string::npos);
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"m_c3"});
  ASSERT_EQ(run_mites(dir.path(), {"decipher", "--remove", "m_c3"}, "k\n").status, 0);
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"m"});
  EXPECT_EQ(read_file(dir.file("m")), test::text_bytes("move me"));
}

}  // namespace
}  // namespace mites
