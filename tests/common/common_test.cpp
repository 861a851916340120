#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "common/files.h"
#include "common/news.h"
#include "common/random.h"
#include "common/translate.h"
#include "test_support.h"

namespace mites {
namespace {

using test::Bytes;
using test::read_file;
using test::TempDir;

TEST(AtomicOutput, ReplacesTheTargetOnlyOnCommit) {
  TempDir dir;
  std::string target = dir.file("target");
  test::write_file(target, test::text_bytes("old"));
  Bytes big(3 * file_chunk_size + 5, 0x61);
  {
    AtomicOutput output;
    ASSERT_TRUE(output.open(target));
    ASSERT_TRUE(output.write(big.data(), big.size()));
    EXPECT_EQ(read_file(target), test::text_bytes("old"));
    EXPECT_EQ(dir.entries().size(), 2u);  // the target and the temporary beside it
  }
  // dropped without commit: the temporary is gone, the target untouched
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"target"});
  EXPECT_EQ(read_file(target), test::text_bytes("old"));

  AtomicOutput output;
  ASSERT_TRUE(output.open(target));
  ASSERT_TRUE(output.write(big.data(), big.size()));
  ASSERT_TRUE(output.commit());
  EXPECT_EQ(read_file(target), big);
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"target"});
  auto perms = std::filesystem::status(target).permissions();
  EXPECT_NE(perms & std::filesystem::perms::owner_read, std::filesystem::perms::none);
}

TEST(AtomicOutput, FailsWhereNoFileCanBeMade) {
  TempDir dir;
  AtomicOutput output;
  EXPECT_FALSE(output.open(dir.file("no-such-folder/target")));
  std::uint8_t byte = 1;
  EXPECT_FALSE(output.write(&byte, 1));
  EXPECT_FALSE(output.commit());
  EXPECT_TRUE(dir.entries().empty());
}

TEST(InputFile, ReadsWholeAndRefusesFolders) {
  TempDir dir;
  InputFile input;
  EXPECT_FALSE(input.open(dir.path().string()));
  EXPECT_FALSE(input.open(dir.file("missing")));
  test::write_file(dir.file("f"), test::text_bytes("abcdef"));
  ASSERT_TRUE(input.open(dir.file("f")));
  EXPECT_EQ(input.size(), 6u);
  std::uint8_t buffer[10] = {};
  EXPECT_EQ(input.read(buffer, 4), 4u);
  EXPECT_EQ(input.read(buffer, 10), 2u);
  EXPECT_EQ(buffer[1], 'f');
  EXPECT_FALSE(input.failed());
}

TEST(Randomness, OperatingSystemBytesVary) {
  Bytes first(64), second(64);
  ASSERT_TRUE(os_random_bytes(first.data(), first.size()));
  ASSERT_TRUE(os_random_bytes(second.data(), second.size()));
  EXPECT_NE(first, second);
}

TEST(News, CaptionsAndTranslationPassThroughTheHooks) {
  RecordingSink news;
  shownews("plain text");
  Translator previous = set_translator([](std::string_view text) {
    std::string marked(1, '<');
    marked.append(text).push_back('>');
    return marked;
  });
  shownews(tr("translated"));
  showmessage(tr("done"), tr("Message:"));
  set_translator(std::move(previous));
  EXPECT_EQ(news.entries(), (std::vector<RecordingSink::Entry>{
                                {"plain text", "News:"}, {"<translated>", "<News:>"}, {"<done>", "<Message:>"}}));
  EXPECT_EQ(tr("identity again"), "identity again");
}

}  // namespace
}  // namespace mites
