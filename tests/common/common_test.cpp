#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "common/news.h"
#include "common/random.h"
#include "common/translate.h"
#include "test_support.h"

namespace mites {
namespace {

using test::Bytes;
using test::read_file;
using test::TempDir;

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
