// Reading ".sig" texts back: GMP gives the value of every well-formed text,
// and sigfile_text must write every accepted text back unchanged.
#include <gmp.h>
#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "common/translate.h"
#include "hash/file_hash.h"
#include "longnum/support.h"
#include "test_support.h"

namespace mites {
namespace {

using test::Bytes;
using test::Mpz;

// The prefix must match exactly, single blank included; every test text here is built from it.
const std::string prefix = "hashing_mites_65: ";

// The decimal numeral of 2^bits + offset (offset may be negative).
std::string power_of_two_decimal(unsigned long bits, long offset) {
  Mpz value;
  mpz_ui_pow_ui(value.get(), 2, bits);
  // mpz_sub_ui takes an unsigned amount, so a negative offset is applied as a subtraction of its
  // magnitude. For example, bits 520 with offset -1 gives 256^65 - 1.
  if (offset >= 0) {
    mpz_add_ui(value.get(), value.get(), static_cast<unsigned long>(offset));
  } else {
    mpz_sub_ui(value.get(), value.get(), static_cast<unsigned long>(-offset));
  }
  return value.str();
}

// The 65 digest bytes, least significant first, of a decimal numeral.
Bytes digest_of_decimal(const std::string& decimal) {
  // bytes_of yields the value least significant byte first, using only as many bytes as the value
  // needs. resize then pads zeros on top up to 65; for example "256" becomes 00 01 followed by 63
  // zero bytes.
  Bytes bytes = test::bytes_of(Mpz(decimal.c_str()));
  bytes.resize(65, 0);
  return bytes;
}

Bytes bytes_of(const SecretBytes& digest) { return Bytes(digest.data(), digest.data() + digest.size()); }

TEST(SigText, WellFormedTextsGiveTheirValue) {
  // The limit is 256^65 = 2^520, about 3.43 × 10^156. So some 157-digit numerals fit, such as
  // 10^156, and some do not, such as 157 nines.
  const std::string digits[] = {
      "0",
      "1",
      "9",
      "255",
      "256",
      "65536",
      "18446744073709551616",                // 2^64: a carry through eight bytes
      power_of_two_decimal(512, 0),          // the top byte alone
      power_of_two_decimal(520, -1),         // the largest digest: every byte 0xff
      "9" + std::string(155, '9'),           // 156 nines: below 256^65
      "1" + std::string(156, '0'),           // 10^156: 157 digits, still below 256^65
  };
  for (const std::string& numeral : digits) {
    std::optional<SecretBytes> digest = parse_sigfile_text(prefix + numeral);
    ASSERT_TRUE(digest.has_value()) << numeral;
    EXPECT_EQ(bytes_of(*digest), digest_of_decimal(numeral)) << numeral;
    // Writing the digest back must reproduce the exact text, so each digest has a single accepted
    // numeral.
    EXPECT_EQ(sigfile_text(*digest), prefix + numeral) << "written back unchanged";
  }
}

TEST(SigText, MalformedTextsAreRefused) {
  const struct {
    const char* why;
    std::string text;
  } cases[] = {
      {"empty", ""},
      {"no prefix", "12345"},
      {"prefix without the blank", "hashing_mites_65:12345"},
      {"another hash's prefix", "hashing_mites_64: 12345"},
      {"prefix in other case", "Hashing_mites_65: 12345"},
      {"blank before the prefix", " " + prefix + "12345"},
      {"empty digits", prefix},
      {"two blanks", prefix + " 12345"},
      {"trailing newline", prefix + "12345\n"},
      {"trailing CR LF", prefix + "12345\r\n"},
      {"trailing blank", prefix + "12345 "},
      {"plus sign", prefix + "+12345"},
      {"minus sign", prefix + "-12345"},
      {"minus zero", prefix + "-0"},
      {"a letter", prefix + "123a45"},
      {"the character below 0", prefix + "123/45"},
      {"the character above 9", prefix + "123:45"},
      {"hexadecimal", prefix + "0x1f"},
      {"exponent", prefix + "1e5"},
      {"a blank inside", prefix + "123 45"},
      {"a zero byte inside", prefix + std::string("123\0" "45", 6)},
      {"a digit of another script", prefix + "12\xd9\xa3"},  // ARABIC-INDIC DIGIT THREE
      {"a digit's byte above 127", prefix + "12\xb3"},
      {"leading zero", prefix + "0123"},
      {"zero written twice", prefix + "00"},
      {"one with many zeros in front", prefix + std::string(200, '0') + "1"},
      {"256^65: one too large", prefix + power_of_two_decimal(520, 0)},
      {"256^65 + 12345", prefix + power_of_two_decimal(520, 12345)},
      {"2^521 - 1", prefix + power_of_two_decimal(521, -1)},
      {"158 digits", prefix + "1" + std::string(157, '0')},
      {"157 nines: 157 digits but too large", prefix + std::string(157, '9')},
      {"ten thousand digits", prefix + std::string(10000, '7')},
  };
  // Every text refused here must give no digest at all: no prefix variant, sign, non-ASCII digit,
  // leading zero, or value at or above 2^520 is read.
  for (const auto& c : cases) {
    EXPECT_FALSE(parse_sigfile_text(c.text).has_value()) << c.why;
  }
}

TEST(SigText, EveryDigestComesBackFromItsText) {
  std::mt19937_64 generator(65);
  std::vector<Bytes> digests;
  for (int i = 0; i < 40; ++i) digests.push_back(test::random_bytes(generator, 65));
  // Zero bytes on top shorten the numeral; a zero or one-byte value is the shortest.
  for (std::size_t top_zeros : {1u, 8u, 64u, 65u}) {
    Bytes digest = test::random_bytes(generator, 65);
    // The last bytes are the most significant, so zeroing them shortens the numeral. With all 65
    // zeroed, the text ends in "0".
    std::fill(digest.end() - static_cast<std::ptrdiff_t>(top_zeros), digest.end(), 0);
    digests.push_back(digest);
  }
  for (const Bytes& bytes : digests) {
    const SecretBytes digest(bytes.data(), bytes.size());
    const std::string text = sigfile_text(digest);
    // Round trip: the text made from any digest must parse back to the same 65 bytes.
    std::optional<SecretBytes> back = parse_sigfile_text(text);
    ASSERT_TRUE(back.has_value()) << text;
    EXPECT_EQ(bytes_of(*back), bytes) << text;
  }
}

// The prefix is read as the window shows and writes it, translated.
TEST(SigText, ThePrefixIsTranslated) {
  // set_translator returns the translator it replaces. That translator is restored straight after
  // the two parses and before any ASSERT, so a failed check cannot leave the substitute for later
  // tests.
  Translator previous = set_translator([](std::string_view text) {
    return text == "hashing_mites_65: " ? std::string("hachage_mites_65 : ") : std::string(text);
  });
  const std::optional<SecretBytes> translated = parse_sigfile_text("hachage_mites_65 : 4660");
  const std::optional<SecretBytes> untranslated = parse_sigfile_text(prefix + "4660");
  set_translator(std::move(previous));
  ASSERT_TRUE(translated.has_value());
  EXPECT_EQ(bytes_of(*translated), digest_of_decimal("4660"));
  // Once a translation is set, the untranslated prefix is refused: the parser reads only the
  // translated form.
  EXPECT_FALSE(untranslated.has_value());
}

// A ".sig" file read back: one editor's line end allowed, anything else
// that is not the text refused, the digest untouched on every failure.
TEST(SigFile, ReadBackWithItsCause) {
  test::TempDir folder;
  SecretBytes digest(65);
  // Byte i is 3i + 1, from 1 up to 193, which fits a byte, giving a long, known text.
  for (std::size_t i = 0; i < digest.size(); ++i) digest.data()[i] = static_cast<std::uint8_t>(3 * i + 1);
  const std::string text = sigfile_text(digest);
  struct Case {
    const char* name;
    std::optional<std::string> content;  // none: no file; "/": a folder
    Failure failure;
  };
  // Only one trailing "\n" or one "\r\n" is allowed after the text; any other extra byte makes the
  // file malformed.
  const std::vector<Case> cases = {
      {"as written", text, Failure::none},
      {"a line end", text + "\n", Failure::none},
      {"a carriage return and a line end", text + "\r\n", Failure::none},
      {"two line ends", text + "\n\n", Failure::malformed_sigfile},
      {"a blank after the digits", text + " ", Failure::malformed_sigfile},
      {"longer than any .sig", std::string(5000, '1'), Failure::malformed_sigfile},
      {"empty", std::string(), Failure::malformed_sigfile},
      {"no file", std::nullopt, Failure::cannot_open_input},
      {"a folder", std::string("/"), Failure::not_regular_file},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own file, named after it, so the cases cannot see each other's files.
    const std::string sig = folder.file(std::string(c.name) + ".sig");
    // Comparing an empty optional with "/" is false, so the no-file case creates nothing and
    // read_sigfile finds no file.
    if (c.content == "/") {
      std::filesystem::create_directory(sig);
    } else if (c.content) {
      test::write_file(sig, test::text_bytes(*c.content));
    }
    const Result<SecretBytes> read = read_sigfile(sig);
    EXPECT_EQ(read.failure(), c.failure);
    if (c.failure == Failure::none) {
      ASSERT_TRUE(read.ok());
      EXPECT_TRUE(same_digest(*read, digest));
    } else {
      EXPECT_FALSE(read.ok()) << "no digest comes with a failure";
    }
  }
}

}  // namespace
}  // namespace mites
