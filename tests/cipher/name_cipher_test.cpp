#include "cipher/name_cipher.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <random>

#include "common/news.h"
#include "test_support.h"

namespace mites {
namespace {

using test::Bytes;
using test::TempDir;
using test::write_file;

void set_key(longnumber& key, const std::string& text) { ASSERT_TRUE(key.fromstring(text)); }

std::string value_hex(longnumber& x) {
  std::string hex;
  x.countlen(true);
  x.tohex(hex);
  return hex;
}

TEST(NameCipher, FeistelOnLongNumbersRoundTrips) {
  longnumber key(8);
  set_key(key, "name key");
  std::mt19937_64 generator(34);
  for (std::size_t length : {2u, 3u, 4u, 9u, 64u, 101u}) {
    Bytes bytes = test::random_bytes(generator, length);
    bytes.back() |= 1;  // the top byte counts
    longnumber x(8), original(8);
    ASSERT_TRUE(x.frombytes(bytes.data(), static_cast<std::int32_t>(length)));
    ASSERT_TRUE(original.frombytes(bytes.data(), static_cast<std::int32_t>(length)));
    x.countlen(true);
    ASSERT_TRUE(lnencipher(x, key));
    EXPECT_EQ(x.len, length + length % 2) << "odd lengths get a zero byte on top";
    EXPECT_NE(value_hex(x), value_hex(original));
    x.len = static_cast<std::uint32_t>(length + length % 2);
    ASSERT_TRUE(lndecipher(x, key));
    EXPECT_EQ(value_hex(x), value_hex(original)) << "length " << length;
  }
  RecordingSink news;
  longnumber tiny(8);
  ASSERT_TRUE(tiny.setint(7));
  EXPECT_FALSE(lnencipher(tiny, key));
  EXPECT_EQ(news.texts(), std::vector<std::string>{"longnumber too small"});
}

TEST(NameCipher, HiddenNamesComeBack) {
  TempDir dir;
  longnumber key(8);
  set_key(key, "Kistop");
  std::mt19937_64 generator(35);
  const std::string letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_ \xc3\xa9";
  for (std::size_t length = 1; length <= 100; length += (length < 10 ? 1 : 9)) {
    for (bool with_extension : {false, true}) {
      std::string name;
      while (name.size() < length) {
        std::size_t pick = generator() % (letters.size() - 1);
        if (pick == letters.size() - 2) {
          name += "\xc3\xa9";  // é: one byte of the enciphered name
        } else {
          name += letters[pick];
        }
      }
      if (with_extension) name += ".txt";
      write_file(dir.file(name), test::text_bytes(name));
      std::string hidden;
      RecordingSink news;
      ASSERT_TRUE(encname(dir.file(name), key, &hidden)) << name;
      EXPECT_EQ(std::filesystem::path(hidden).parent_path(), dir.path());
      EXPECT_EQ(hidden.find_first_not_of("0123456789abcdef", dir.path().string().size() + 1), std::string::npos);
      std::string restored;
      ASSERT_TRUE(decname(hidden, key, &restored)) << name;
      std::string expected = with_extension ? name : name + ".";
      EXPECT_EQ(restored, dir.file(expected));
      EXPECT_EQ(test::read_file(restored), test::text_bytes(name));
      EXPECT_EQ(news.texts(), std::vector<std::string>{expected});  // decname shows the restored name
      std::filesystem::remove(restored);
    }
  }
  // a.b: three bytes, so one zero byte is added on top
  write_file(dir.file("a.b"), test::text_bytes("ab"));
  std::string hidden, restored;
  ASSERT_TRUE(encname(dir.file("a.b"), key, &hidden));
  ASSERT_TRUE(decname(hidden, key, &restored));
  EXPECT_EQ(restored, dir.file("a.b"));
}

TEST(NameCipher, RefusalsRenameNothing) {
  TempDir dir;
  longnumber key(8), zero(8);
  set_key(key, "k");
  write_file(dir.file("snow\xe2\x98\x83.txt"), test::text_bytes("x"));
  write_file(dir.file("plain.txt"), test::text_bytes("y"));
  RecordingSink news;
  EXPECT_FALSE(encname(dir.file("snow\xe2\x98\x83.txt"), key));
  EXPECT_FALSE(encname(dir.file("plain.txt"), zero));
  EXPECT_FALSE(decname(dir.file("plain.txt"), key));
  // hiding a second file of the same name must not destroy the first
  std::string hidden;
  ASSERT_TRUE(encname(dir.file("plain.txt"), key, &hidden));
  write_file(dir.file("plain.txt"), test::text_bytes("another"));
  EXPECT_FALSE(encname(dir.file("plain.txt"), key));
  EXPECT_EQ(test::read_file(hidden), test::text_bytes("y"));
  EXPECT_FALSE(decname(hidden, key));
  EXPECT_EQ(test::read_file(dir.file("plain.txt")), test::text_bytes("another"));
  auto texts = news.texts();
  ASSERT_EQ(texts.size(), 6u) << testing::PrintToString(texts);
  EXPECT_EQ(texts[0], "text has characters above 255:\n they do not fit one byte each");
  EXPECT_EQ(texts[1], "The key is zero: it has no bytes to encipher with. Nothing was changed.");
  EXPECT_EQ(texts[2], "non_hexnumber encountered\n at position 4");
  EXPECT_EQ(texts[3].rfind("A file of the new name exists already", 0), 0u);
  EXPECT_EQ(texts[4], "plain.txt");
  EXPECT_EQ(texts[5].rfind("A file of the new name exists already", 0), 0u);
}

TEST(NameCipher, BareNamesStayInTheWorkingFolder) {
  TempDir dir;
  longnumber key(8);
  set_key(key, "k");
  auto previous = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  write_file("bare", test::text_bytes("z"));
  std::string hidden, restored;
  bool hid = encname("bare", key, &hidden);
  bool back = hid && decname(hidden, key, &restored);
  std::filesystem::current_path(previous);
  ASSERT_TRUE(hid);
  EXPECT_EQ(hidden.find('/'), std::string::npos);
  ASSERT_TRUE(back);
  EXPECT_EQ(restored, "bare.");
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"bare."});
}

}  // namespace
}  // namespace mites
