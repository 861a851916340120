#include "cipher/name_cipher.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <utility>

#include "common/news.h"
#include "literal/reference_mixers.h"
#include "support/gmp_oracle.h"
#include "support/golden.h"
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
      EXPECT_EQ(restored, dir.file(name));
      EXPECT_EQ(test::read_file(restored), test::text_bytes(name));
      EXPECT_EQ(news.texts(), std::vector<std::string>{name});  // decname shows the restored name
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

// The golden hidden name: golden.txt hidden under key.txt (the key's bytes as
// the tool takes them). Hiding gives the same name again, and unhiding a file
// of that name gives golden.txt back.
TEST(NameCipher, GoldenHiddenNameIsMadeAgainAndComesBack) {
  const std::string golden_hidden = test::golden::text(test::golden::hidden_name);
  ASSERT_FALSE(golden_hidden.empty());
  longnumber key(8);
  test::golden::name_key(key);
  TempDir dir;
  write_file(dir.file(test::golden::plain), test::golden::bytes(test::golden::plain));

  Result<std::string> hidden = hide_name(dir.file(test::golden::plain), key);
  ASSERT_TRUE(hidden.ok());
  EXPECT_EQ(*hidden, dir.file(golden_hidden));

  Result<std::string> restored = unhide_name(dir.file(golden_hidden), key);
  ASSERT_TRUE(restored.ok());
  EXPECT_EQ(*restored, dir.file(test::golden::plain));
  EXPECT_EQ(test::read_file(*restored), test::golden::bytes(test::golden::plain));
}

// The golden hidden name made again from the literal form: the text
// "golden" "." "txt", one byte a character, the first the least significant,
// goes through the literal Feistel transform (3 rounds of the round function
// with 5 mix iterations) under key.txt's bytes as the raw key and those bytes
// stretched to the text's length with 6 iterations; the hidden name is the
// result's lower-case hexadecimal numeral, written by GMP. The text has an
// even length, so no zero byte is appended.
TEST(NameCipher, GoldenHiddenNameIsTheLiteralFeistelOfTheName) {
  const Bytes key = test::golden::bytes(test::golden::cipher_key);
  const Bytes text = test::text_bytes(std::string("golden") + "." + "txt");
  ASSERT_EQ(text.size() % 2, 0u);
  const auto width = static_cast<std::int32_t>(text.size());
  const auto klen = static_cast<std::int32_t>(key.size());
  ASSERT_NE(key.back(), 0) << "every byte of key.txt is a significant byte of the key";

  std::optional<SecretBytes> stretched = reference::bytmixmalloc(klen, key.data(), 6, width);
  ASSERT_TRUE(stretched.has_value());
  Bytes hidden(text.size());
  ASSERT_TRUE(reference::dofeistel(width, klen, text.data(), hidden.data(), key.data(), 3, 5, width,
                                   stretched->data()));
  EXPECT_EQ(gmp_oracle::mpz_of(hidden.data(), hidden.size()).str(16),
            test::golden::text(test::golden::hidden_name));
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
  EXPECT_EQ(texts[2], "Not a hidden name: \nplain.txt");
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
  EXPECT_EQ(restored, "bare");
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"bare"});
}


// The bytes of text as enciphered under key, as hiding computes them.
std::vector<std::uint8_t> enciphered_bytes(const std::string& text, longnumber& key) {
  longnumber value(8);
  EXPECT_TRUE(value.fromstring(text));
  EXPECT_TRUE(lnencipher(value, key));
  return {value.buf, value.buf + value.len};
}

// The bytes the hexadecimal name deciphers to under key, as unhiding reads them.
std::vector<std::uint8_t> deciphered_bytes(const std::string& hex, longnumber& key) {
  longnumber value(8);
  EXPECT_TRUE(value.fromhex(hex));
  value.countlen(true);
  EXPECT_TRUE(lndecipher(value, key));
  value.countlen(true);
  return {value.buf, value.buf + value.len};
}

// The name file_name hides as under key_text, learned by hiding it in a folder of its own.
std::string hidden_name_of(const std::string& file_name, const std::string& key_text) {
  TempDir scratch;
  write_file(scratch.file(file_name), test::text_bytes("scratch"));
  longnumber key(8);
  EXPECT_TRUE(key.fromstring(key_text));
  Result<std::string> outcome = hide_name(scratch.file(file_name), key);
  EXPECT_TRUE(outcome.ok()) << file_name;
  return std::filesystem::path(*outcome).filename().string();
}

bool holds_control_character(const std::vector<std::uint8_t>& bytes) {
  for (std::uint8_t b : bytes) {
    if (b < 0x20 || b == 0x7f) return true;
  }
  return false;
}

// The hidden name of the enciphered text under key: the lower-case hex of the
// enciphered number.
std::string enciphered_hex(const std::string& text, longnumber& key) {
  longnumber value(8);
  EXPECT_TRUE(value.fromstring(text));
  EXPECT_TRUE(lnencipher(value, key));
  return value_hex(value);
}

// The longest name the folder takes, as its file system tells.
std::size_t longest_name_in(const std::filesystem::path& folder) {
  long limit = pathconf(folder.c_str(), _PC_NAME_MAX);
  EXPECT_GT(limit, 0);
  return static_cast<std::size_t>(limit);
}

TEST(NameCipher, UnhideRefusesWhatThisKeyDidNotHide) {
  const std::string hidden = hidden_name_of("diary.txt", "k");
  // What a wrong key makes of the hidden name: "x" gives control characters;
  // "z" gives neither a control character nor a dot, so only the dot that
  // hiding always leaves tells it from a name.
  longnumber x(8), z(8);
  set_key(x, "x");
  set_key(z, "z");
  ASSERT_TRUE(holds_control_character(deciphered_bytes(hidden, x)));
  std::vector<std::uint8_t> printable = deciphered_bytes(hidden, z);
  ASSERT_FALSE(holds_control_character(printable));
  ASSERT_EQ(std::count(printable.begin(), printable.end(), '.'), 0);
  ASSERT_EQ(std::count(printable.begin(), printable.end(), 0), 0);
  longnumber k(8);
  set_key(k, "k");
  const std::string dots_hidden = enciphered_hex("..", k), three_dots_hidden = enciphered_hex("...", k);

  struct Case {
    std::string label;
    std::string file_name;
    std::string key;
    Failure failure;
    std::string message;  // how decname begins its refusal
  };
  const std::vector<Case> cases = {
      {"letters and digits", "report2024", "k", Failure::not_hidden_name, "Not a hidden name"},
      {"hexadecimal with a dot", "abcd.ef", "k", Failure::not_hidden_name, "Not a hidden name"},
      {"a hidden name with an extension", hidden + ".txt", "k", Failure::not_hidden_name, "Not a hidden name"},
      {"one byte", "ab", "k", Failure::not_hidden_name, "Not a hidden name"},
      {"zero", "0000", "k", Failure::not_hidden_name, "Not a hidden name"},
      {"a wrong key giving control characters", hidden, "x", Failure::wrong_name_key,
       "The restored name is no file name"},
      {"a wrong key giving no dot", hidden, "z", Failure::wrong_name_key, "The restored name is no file name"},
      // without its trailing dot the text would be the folder's own name
      {"a text that would restore \".\"", dots_hidden, "k", Failure::wrong_name_key,
       "The restored name is no file name"},
      {"a text that would restore \"..\"", three_dots_hidden, "k", Failure::wrong_name_key,
       "The restored name is no file name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    [&] {  // a row's ASSERTs end only that row
      TempDir dir;
      write_file(dir.file(c.file_name), test::text_bytes("kept"));
      longnumber key(8);
      set_key(key, c.key);
      RecordingSink news;
      Result<std::string> outcome = unhide_name(dir.file(c.file_name), key);
      EXPECT_EQ(outcome.failure(), c.failure);
      EXPECT_FALSE(outcome.ok()) << "a refusal gives no new path";
      EXPECT_EQ(news.texts(), std::vector<std::string>{}) << "unhide_name shows nothing";

      std::string newpath = "untouched";
      EXPECT_FALSE(decname(dir.file(c.file_name), key, &newpath));
      EXPECT_EQ(newpath, "untouched");
      std::vector<std::string> texts = news.texts();
      EXPECT_EQ(texts.size(), 1u) << testing::PrintToString(texts);
      EXPECT_TRUE(!texts.empty() && texts[0].rfind(c.message, 0) == 0) << testing::PrintToString(texts);

      ASSERT_EQ(dir.entries(), std::vector<std::string>{c.file_name});
      EXPECT_EQ(test::read_file(dir.file(c.file_name)), test::text_bytes("kept"));
    }();
  }

  // after the refusals, the right key still brings the name back
  TempDir dir;
  write_file(dir.file(hidden), test::text_bytes("dear diary"));
  EXPECT_EQ(unhide_name(dir.file(hidden), x).failure(), Failure::wrong_name_key);
  EXPECT_EQ(unhide_name(dir.file(hidden), z).failure(), Failure::wrong_name_key);
  Result<std::string> outcome = unhide_name(dir.file(hidden), k);
  ASSERT_TRUE(outcome.ok());
  EXPECT_EQ(*outcome, dir.file("diary.txt"));
  EXPECT_EQ(test::read_file(dir.file("diary.txt")), test::text_bytes("dear diary"));
}

TEST(NameCipher, HideRefusesANameThatWouldNotComeBack) {
  longnumber key(8);
  set_key(key, "Kistop");
  // ",LV7o" is enciphered as ",LV7o.": six bytes, of which the top two come out zero
  std::vector<std::uint8_t> lost = enciphered_bytes(",LV7o.", key);
  ASSERT_EQ(lost.size(), 6u);
  ASSERT_EQ(lost[5], 0);
  ASSERT_EQ(lost[4], 0);
  ASSERT_NE(lost[3], 0);
  // "apxp." comes out with one zero byte on top: its shorter text still deciphers back
  std::vector<std::uint8_t> shorter = enciphered_bytes("apxp.", key);
  ASSERT_EQ(shorter.size(), 6u);
  ASSERT_EQ(shorter[5], 0);
  ASSERT_NE(shorter[4], 0);

  TempDir dir;
  write_file(dir.file(",LV7o"), test::text_bytes("precious"));
  RecordingSink news;
  Result<std::string> outcome = hide_name(dir.file(",LV7o"), key);
  EXPECT_EQ(outcome.failure(), Failure::cannot_hide);
  EXPECT_FALSE(outcome.ok()) << "a refusal gives no new path";
  EXPECT_EQ(news.texts(), std::vector<std::string>{});
  EXPECT_FALSE(encname(dir.file(",LV7o"), key));
  ASSERT_EQ(news.texts().size(), 1u);
  EXPECT_EQ(news.texts()[0].rfind("This name cannot be hidden under this key", 0), 0u) << news.texts()[0];
  EXPECT_EQ(dir.entries(), std::vector<std::string>{",LV7o"});
  EXPECT_EQ(test::read_file(dir.file(",LV7o")), test::text_bytes("precious"));

  write_file(dir.file("apxp"), test::text_bytes("short"));
  Result<std::string> hidden = hide_name(dir.file("apxp"), key);
  ASSERT_TRUE(hidden.ok());
  EXPECT_EQ(std::filesystem::path(*hidden).filename().string().size(), shorter[4] < 16 ? 9u : 10u)
      << "five bytes: the zero byte on top has no digits";
  Result<std::string> back = unhide_name(*hidden, key);
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(*back, dir.file("apxp"));
  EXPECT_EQ(test::read_file(dir.file("apxp")), test::text_bytes("short"));
}

TEST(NameCipher, HideRefusesNamesThatCouldNotComeBack) {
  struct Case {
    std::string label;
    std::string file_name;
    std::string key;  // empty: the zero key
    Failure failure;
    std::string message;  // how encname begins its refusal
  };
  const std::vector<Case> cases = {
      {"a control character", "tab\there", "k", Failure::not_a_hideable_name, "This name cannot be hidden ("},
      {"delete", "del\x7f", "k", Failure::not_a_hideable_name, "This name cannot be hidden ("},
      {"a character above U+00FF", "snow\xe2\x98\x83.txt", "k", Failure::wide_characters,
       "text has characters above 255"},
      {"malformed UTF-8", "bad\xff.txt", "k", Failure::wide_characters, "text has characters above 255"},
      {"an overlong form", "over\xc1\xa1", "k", Failure::wide_characters, "text has characters above 255"},
      {"a trailing dot", "notes.", "k", Failure::trailing_dot, "A name ending in a dot cannot be hidden"},
      {"only dots", "...", "k", Failure::trailing_dot, "A name ending in a dot cannot be hidden"},
      {"a hidden name too long", std::string(200, 'n'), "k", Failure::hidden_name_too_long,
       "The hidden name would have "},
      {"the zero key", "plain.txt", "", Failure::empty_key, "The key is zero"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    write_file(dir.file(c.file_name), test::text_bytes("kept"));
    longnumber key(8);
    if (!c.key.empty()) set_key(key, c.key);
    RecordingSink news;
    Result<std::string> outcome = hide_name(dir.file(c.file_name), key);
    EXPECT_EQ(outcome.failure(), c.failure);
    EXPECT_EQ(news.texts(), std::vector<std::string>{});
    EXPECT_FALSE(encname(dir.file(c.file_name), key));
    std::vector<std::string> texts = news.texts();
    EXPECT_EQ(texts.size(), 1u) << testing::PrintToString(texts);
    EXPECT_TRUE(!texts.empty() && texts[0].rfind(c.message, 0) == 0) << testing::PrintToString(texts);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{c.file_name});
  }
  // the folder's own names are no file names to hide
  longnumber key(8);
  set_key(key, "k");
  TempDir dir;
  for (const char* name : {".", "..", ""}) {
    EXPECT_EQ(hide_name(dir.path().string() + "/" + name, key).failure(), Failure::not_a_hideable_name) << name;
  }
}

// The number of hexadecimal digits a hidden name of these enciphered bytes
// has: none for zero bytes on top, one for a top byte below 16.
std::size_t hex_digits(std::vector<std::uint8_t> bytes) {
  while (!bytes.empty() && bytes.back() == 0) bytes.pop_back();
  if (bytes.empty()) return 0;
  return 2 * bytes.size() - (bytes.back() < 16 ? 1 : 0);
}

TEST(NameCipher, UnhideGivesBackExactlyTheNameHiddenOrHideRefusesFirst) {
  longnumber key(8);
  set_key(key, "k");
  TempDir probe;
  const std::size_t name_max = longest_name_in(probe.path());
  // Whether the folder takes the hidden name of this text, worked out from the
  // enciphered bytes.
  auto by_length = [&](const std::string& text) {
    return hex_digits(enciphered_bytes(text, key)) > name_max ? Failure::hidden_name_too_long : Failure::none;
  };
  const std::string e_acute = "\xc3\xa9";
  const std::string greetings = "Gr\xc3\xbc\xc3\x9f" + std::string("e");  // Grüße
  std::string hundred_e_acutes;
  for (int i = 0; i < 100; ++i) hundred_e_acutes += e_acute;
  struct Case {
    std::string label;
    std::string name;
    std::string text;  // what is enciphered: the name with an extension dot
    Failure failure;
  };
  const std::vector<Case> cases = {
      {"no dot", "README", "README.", Failure::none},
      {"no dot either", "Makefile", "Makefile.", Failure::none},
      {"a leading dot", ".hidden", ".hidden.", Failure::none},
      {"a leading dot and an extension", ".config.old", ".config.old", Failure::none},
      {"two leading dots", "..hidden", "..hidden", Failure::none},
      {"several dots", "a.b.c", "a.b.c", Failure::none},
      {"several extensions", "archive.tar.gz", "archive.tar.gz", Failure::none},
      {"two dots together", "a..b", "a..b", Failure::none},
      {"an accent and an extension", "caf" + e_acute + ".txt", "caf" + e_acute + ".txt", Failure::none},
      {"umlauts and a sharp s", greetings, greetings + ".", Failure::none},
      // 200 bytes of UTF-8, but 101 enciphered bytes: the limit is on the digits
      {"a hundred accents", hundred_e_acutes, hundred_e_acutes + ".", Failure::none},
      {"125 bytes", std::string(125, 'n'), std::string(125, 'n') + ".", Failure::none},
      {"126 bytes", std::string(126, 'n'), std::string(126, 'n') + ".", by_length(std::string(126, 'n') + ".")},
      {"127 bytes", std::string(127, 'n'), std::string(127, 'n') + ".", by_length(std::string(127, 'n') + ".")},
      {"200 bytes", std::string(200, 'n'), std::string(200, 'n') + ".", Failure::hidden_name_too_long},
      {"a trailing dot", "notes.", "", Failure::trailing_dot},
      {"a dot at both ends", ".notes.", "", Failure::trailing_dot},
      {"a character above U+00FF", "snow\xe2\x98\x83", "", Failure::wide_characters},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    [&] {  // a row's ASSERTs end only that row
      TempDir dir;
      write_file(dir.file(c.name), test::text_bytes("kept"));
      Result<std::string> hidden = hide_name(dir.file(c.name), key);
      ASSERT_EQ(hidden.failure(), c.failure);
      if (!hidden.ok()) {
        ASSERT_EQ(dir.entries(), std::vector<std::string>{c.name}) << "a refusal renames nothing";
        EXPECT_EQ(test::read_file(dir.file(c.name)), test::text_bytes("kept"));
        if (c.failure == Failure::hidden_name_too_long) {
          const std::string hex = enciphered_hex(c.text, key);
          EXPECT_EQ(describe(hidden), std::string("its hidden name would have ")
                                          .append(std::to_string(hex.size()))
                                          .append(" bytes, longer than the file system allows (")
                                          .append(std::to_string(name_max))
                                          .append(")"));
        }
        return;
      }
      const std::string hex = enciphered_hex(c.text, key);
      EXPECT_EQ(*hidden, dir.file(hex));
      ASSERT_EQ(dir.entries(), std::vector<std::string>{hex});

      Result<std::string> back = unhide_name(*hidden, key);
      ASSERT_TRUE(back.ok()) << static_cast<int>(back.failure());
      EXPECT_EQ(*back, dir.file(c.name));
      ASSERT_EQ(dir.entries(), std::vector<std::string>{c.name});
      EXPECT_EQ(test::read_file(dir.file(c.name)), test::text_bytes("kept"));
    }();
  }
}

// A name ending in a dot hid as the same text as the name without it. Such
// files, and names ending in two dots, were hidden before hiding refused
// them: they come back without one dot.
TEST(NameCipher, NamesHiddenWithATrailingDotComeBackWithoutIt) {
  longnumber key(8);
  set_key(key, "k");
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"notes.", "notes"}, {".profile.", ".profile"}, {"a.b.", "a.b"}, {"x..", "x."}};
  for (const auto& [text, name] : cases) {
    SCOPED_TRACE(text);
    TempDir dir;
    const std::string hex = enciphered_hex(text, key);
    write_file(dir.file(hex), test::text_bytes(text));
    RecordingSink news;
    std::string restored;
    ASSERT_TRUE(decname(dir.file(hex), key, &restored));
    EXPECT_EQ(restored, dir.file(name));
    EXPECT_EQ(news.texts(), std::vector<std::string>{name}) << "decname shows the name it gives back";
    EXPECT_EQ(dir.entries(), std::vector<std::string>{name});
    EXPECT_EQ(test::read_file(dir.file(name)), test::text_bytes(text));
  }
}

// The limit is the folder's own: a hidden name of exactly that many digits is
// taken. Such a name is looked for among names of about half the limit.
TEST(NameCipher, AHiddenNameOfTheLongestLengthIsTaken) {
  longnumber key(8);
  set_key(key, "k");
  TempDir dir;
  const std::size_t name_max = longest_name_in(dir.path());
  std::string name;
  for (std::size_t length = name_max / 2 - 1; length <= name_max / 2 && name.empty(); ++length) {
    for (char last = 'a'; last <= 'z' && name.empty(); ++last) {
      std::string candidate = std::string(length - 1, 'n') + last;
      if (hex_digits(enciphered_bytes(candidate + ".", key)) == name_max) name = candidate;
    }
  }
  ASSERT_FALSE(name.empty()) << "no name of " << name_max << " hidden digits among the candidates";
  write_file(dir.file(name), test::text_bytes("kept"));
  Result<std::string> hidden = hide_name(dir.file(name), key);
  ASSERT_TRUE(hidden.ok()) << static_cast<int>(hidden.failure());
  EXPECT_EQ(std::filesystem::path(*hidden).filename().string().size(), name_max);
  Result<std::string> back = unhide_name(*hidden, key);
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(dir.entries(), std::vector<std::string>{name});
}

TEST(NameCipher, TooLongAHiddenNameIsShownWithItsLength) {
  longnumber key(8);
  set_key(key, "k");
  TempDir dir;
  const std::string name(200, 'n');
  write_file(dir.file(name), test::text_bytes("kept"));
  const std::size_t digits = hex_digits(enciphered_bytes(name + ".", key));
  RecordingSink news;
  std::string newpath;
  EXPECT_FALSE(encname(dir.file(name), key, &newpath));
  EXPECT_EQ(newpath, dir.file(enciphered_hex(name + ".", key)));
  EXPECT_EQ(news.texts(), std::vector<std::string>{"The hidden name would have " + std::to_string(digits) +
                                                   " bytes, longer than the file system allows (" +
                                                   std::to_string(longest_name_in(dir.path())) +
                                                   "):\n nothing renamed!\n" + dir.file(name)});
  EXPECT_EQ(dir.entries(), std::vector<std::string>{name});
}

TEST(NameCipher, OutcomesOfTheRenameItself) {
  longnumber key(8);
  set_key(key, "k");
  const std::string hidden = hidden_name_of("diary.txt", "k");
  struct Case {
    std::string label;
    std::vector<std::string> present;
    bool hide;  // else unhide
    std::string path;
    Failure failure;
    int error;
    std::string newpath;
  };
  const std::vector<Case> cases = {
      {"hiding onto an existing hidden name", {"diary.txt", hidden}, true, "diary.txt", Failure::output_exists, 0,
       hidden},
      {"unhiding onto an existing name", {"diary.txt", hidden}, false, hidden, Failure::output_exists, 0, "diary.txt"},
      {"hiding a missing file", {}, true, "diary.txt", Failure::rename_failed, ENOENT, hidden},
      {"unhiding a missing file", {}, false, hidden, Failure::rename_failed, ENOENT, "diary.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    for (const std::string& name : c.present) write_file(dir.file(name), test::text_bytes(name));
    const Result<std::string> planned =
        c.hide ? hidden_path(dir.file(c.path), key) : restored_path(dir.file(c.path), key);
    ASSERT_TRUE(planned.ok());
    EXPECT_EQ(*planned, dir.file(c.newpath));
    Result<std::string> outcome = c.hide ? hide_name(dir.file(c.path), key) : unhide_name(dir.file(c.path), key);
    EXPECT_EQ(outcome.outcome(), Outcome::failed(c.failure, c.error));
    if (c.failure == Failure::output_exists) {
      EXPECT_EQ(describe(outcome), dir.file(c.newpath) + " exists already");
    }
    std::vector<std::string> expected = c.present;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(dir.entries(), expected);
    for (const std::string& name : c.present) EXPECT_EQ(test::read_file(dir.file(name)), test::text_bytes(name));
  }
}

// True for the system calls that can give a file a name.
bool names_a_file(std::uint64_t call) {
  switch (call) {
#ifdef SYS_rename
    case SYS_rename:
#endif
#ifdef SYS_link
    case SYS_link:
#endif
    case SYS_renameat:
    case SYS_renameat2:
    case SYS_linkat:
      return true;
    default:
      return false;
  }
}

// Runs operation in a child process that this one traces. When the child is
// about to give a file a name, a file "appeared meanwhile" is made at target,
// as another program could do at that moment. Returns whether that happened
// and the child's Failure (-1 when it did not exit).
std::pair<bool, int> run_while_a_file_appears(const std::function<Result<std::string>()>& operation,
                                              const std::string& target) {
  pid_t child = fork();
  if (child == 0) {
    ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
    raise(SIGSTOP);
    _exit(static_cast<int>(operation().failure()));
  }
  int status = 0;
  waitpid(child, &status, 0);
  ptrace(PTRACE_SETOPTIONS, child, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
  bool appeared = false;
  int signal_to_pass = 0;
  while (true) {
    ptrace(PTRACE_SYSCALL, child, nullptr, signal_to_pass);
    signal_to_pass = 0;
    if (waitpid(child, &status, 0) != child) return {appeared, -1};
    if (WIFEXITED(status)) return {appeared, WEXITSTATUS(status)};
    if (WIFSIGNALED(status)) return {appeared, -1};
    if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
      signal_to_pass = WSTOPSIG(status);
      continue;
    }
    __ptrace_syscall_info info{};
    ptrace(PTRACE_GET_SYSCALL_INFO, child, sizeof info, &info);
    if (!appeared && info.op == PTRACE_SYSCALL_INFO_ENTRY && names_a_file(info.entry.nr)) {
      write_file(target, test::text_bytes("appeared meanwhile"));
      appeared = true;
    }
  }
}

TEST(NameCipher, RenamesNeverReplaceAFileThatAppearsMeanwhile) {
  const std::string hidden = hidden_name_of("diary.txt", "k");
  for (bool hide : {true, false}) {
    SCOPED_TRACE(hide ? "hide" : "unhide");
    TempDir dir;
    const std::string source = hide ? "diary.txt" : hidden, target = hide ? hidden : "diary.txt";
    write_file(dir.file(source), test::text_bytes("dear diary"));
    auto [appeared, failure] = run_while_a_file_appears(
        [&] {
          longnumber key(8);
          key.fromstring("k");
          return hide ? hide_name(dir.file(source), key) : unhide_name(dir.file(source), key);
        },
        dir.file(target));
    ASSERT_TRUE(appeared) << "the rename was never tried";
    EXPECT_EQ(failure, static_cast<int>(Failure::output_exists));
    std::vector<std::string> expected = {source, target};
    std::sort(expected.begin(), expected.end());
    ASSERT_EQ(dir.entries(), expected);
    EXPECT_EQ(test::read_file(dir.file(target)), test::text_bytes("appeared meanwhile"));
    EXPECT_EQ(test::read_file(dir.file(source)), test::text_bytes("dear diary"));
  }
}

}  // namespace
}  // namespace mites
