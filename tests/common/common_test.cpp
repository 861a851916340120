#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <span>
#include <string_view>
#include <vector>

#include "common/news.h"
#include "common/random.h"
#include "common/translate.h"
#include "common/wipe.h"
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

// An upstream allocator that looks at each block it is given back: how many
// blocks, and how many of their bytes were still set.
struct Released {
  static inline std::size_t blocks = 0;
  static inline std::size_t bytes_left_set = 0;
};
template <class T>
struct InspectingUpstream {
  using value_type = T;
  T* allocate(std::size_t n) { return std::allocator<T>{}.allocate(n); }
  void deallocate(T* block, std::size_t n) {
    ++Released::blocks;
    const auto* bytes = reinterpret_cast<const unsigned char*>(block);
    for (std::size_t i = 0; i < n * sizeof(T); ++i) Released::bytes_left_set += bytes[i] != 0;
    std::allocator<T>{}.deallocate(block, n);
  }
};

// A container of key material leaves nothing behind: neither the block it
// outgrows nor its last one, nor what lies past its end after it shrank.
TEST(Wiping, EveryBlockIsWipedBeforeItIsReleased) {
  {
    std::vector<std::uint64_t, WipingAllocator<std::uint64_t, InspectingUpstream>> limbs(4, ~std::uint64_t{0});
    for (int i = 0; i < 100; ++i) limbs.push_back(0x0123456789abcdefu);
    limbs.resize(2);
  }
  EXPECT_GE(Released::blocks, 2u) << "the vector grew out of its first block";
  EXPECT_EQ(Released::bytes_left_set, 0u);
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

// A translated template takes its values where the translation puts its
// marks; a value is never read as a mark itself.
TEST(Translation, FilledPutsEachValueAtItsMark) {
  struct Case {
    std::string text;
    std::vector<std::string_view> values;
    std::string filled;
  };
  const Case cases[] = {
      {"%s cannot be read: %s", {"a.sig", "read error"}, "a.sig cannot be read: read error"},
      {"%d enciphered, %d skipped, %d failed", {"3", "0", "1"}, "3 enciphered, 0 skipped, 1 failed"},
      // a translation that turns the order round
      {"%2$s: %1$s", {"first", "second"}, "second: first"},
      {"%1$s and %1$s", {"a"}, "a and a"},
      // names that look like marks go in as they are
      {"%s exists already", {"100%s_%d.txt"}, "100%s_%d.txt exists already"},
      {"%s: %s", {"%2$s", "x"}, "%2$s: x"},
      {"100%% of %s", {"it"}, "100% of it"},
      // a mark without its value, or no mark at all, stays as written
      {"%s and %s", {"one"}, "one and %s"},
      {"%3$s", {"one"}, "%3$s"},
      {"50% off %x", {"v"}, "50% off %x"},
      {"ends in %", {}, "ends in %"},
      {"", {"unused"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(filled(c.text, std::span<const std::string_view>(c.values)), c.filled);
  }
}

}  // namespace
}  // namespace mites
