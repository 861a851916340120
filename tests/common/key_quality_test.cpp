/*
 * Tests the key-quality helpers: recognising the build's own keys, estimating a key's strength in
 * bits with a three-step verdict, and generating random keys. The strength checks tie every
 * verdict to the thresholds fair_key_bits and strong_key_bits, so a change to either threshold
 * shows up here. Generated keys are checked for layout and alphabet, and drawn many times to check
 * that they vary and that every alphabet character turns up.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>

#include "common/key_quality.h"
#include "common/settings.h"

namespace mites {
namespace {

// Views the key's bytes as text without copying them, so the view is valid only while the key
// lives.
std::string_view text_of(const SecretBytes& key) { return {reinterpret_cast<const char*>(key.data()), key.size()}; }

TEST(BuiltInKey, BothValuesOfTheBuildAreBuiltInAndNothingElse) {
  EXPECT_TRUE(is_built_in_key(settings::default_key_text));
  EXPECT_TRUE(is_built_in_key(settings::initial_key));
  const std::string default_text = settings::default_key_text;
  // These are near misses: a trailing blank, the first character dropped, an empty string and a
  // single letter. Refusing each shows that only an exact match counts.
  for (const std::string& other : {default_text + " ", default_text.substr(1), std::string(), std::string("k")}) {
    SCOPED_TRACE(other);
    EXPECT_FALSE(is_built_in_key(other));
  }
}

TEST(KeyStrength, CommonKeysAreWeakAndLongRandomOnesStrong) {
  struct Case {
    std::string key;
    KeyVerdict verdict;
  };
  const Case cases[] = {
      {"password1", KeyVerdict::weak},
      {"qwerty123", KeyVerdict::weak},
      {settings::default_key_text, KeyVerdict::weak},
      {"jumping mites", KeyVerdict::weak},
      {"k", KeyVerdict::weak},
      {"rT8#kw2Lz9", KeyVerdict::fair},
      {"Vx7#qP2m@Lk9$wR4!nZ8", KeyVerdict::strong},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.key);
    const KeyStrength strength = estimate_key_strength(test.key);
    EXPECT_EQ(strength.verdict, test.verdict) << strength.bits << " bits";
    // A verdict is weak exactly when the bits fall below fair_key_bits, and strong exactly when
    // they reach strong_key_bits, so fair is the band between the two.
    EXPECT_EQ(strength.verdict == KeyVerdict::weak, strength.bits < fair_key_bits);
    EXPECT_EQ(strength.verdict == KeyVerdict::strong, strength.bits >= strong_key_bits);
  }
}

TEST(KeyStrength, EmptyKeyHasNoBitsAndAWordMoreRaisesTheEstimate) {
  const KeyStrength empty = estimate_key_strength("");
  EXPECT_EQ(empty.bits, 0);
  EXPECT_EQ(empty.verdict, KeyVerdict::weak);
  // Appending two words to a weak key must raise the estimate, so extra words add bits rather than
  // being ignored.
  EXPECT_LT(estimate_key_strength("password1").bits, estimate_key_strength("password1 kettle drum").bits);
}

TEST(KeyStrength, VerdictWords) {
  EXPECT_STREQ(verdict_word(KeyVerdict::weak), "weak");
  EXPECT_STREQ(verdict_word(KeyVerdict::fair), "fair");
  EXPECT_STREQ(verdict_word(KeyVerdict::strong), "strong");
}

TEST(GeneratedKey, SixGroupsOfFiveFromTheAlphabetJoinedByHyphens) {
  const SecretBytes key = generate_key();
  const std::string_view text = text_of(key);
  // The length is 35: six groups of five characters plus five hyphens between them.
  ASSERT_EQ(text.size(), 35u) << text;
  const std::string_view alphabet = generated_key_alphabet;
  for (std::size_t i = 0; i < text.size(); ++i) {
    SCOPED_TRACE(i);
    // Hyphens sit where i % 6 == 5, that is at 5, 11, 17, 23 and 29; for example 11 % 6 is 5.
    if (i % 6 == 5) {
      EXPECT_EQ(text[i], '-');
    } else {
      EXPECT_NE(alphabet.find(text[i]), std::string_view::npos) << text[i];
    }
  }
  EXPECT_EQ(estimate_key_strength(text).verdict, KeyVerdict::strong) << estimate_key_strength(text).bits;
  EXPECT_FALSE(is_built_in_key(text));
}

TEST(GeneratedKey, AlphabetHas32DistinctCharactersWithoutLookAlikes) {
  const std::string_view alphabet = generated_key_alphabet;
  // With 32 distinct characters, each drawn character carries 5 bits, so the 30 drawn characters
  // give 150 bits.
  EXPECT_EQ(std::set<char>(alphabet.begin(), alphabet.end()).size(), 32u);
  for (char look_alike : {'0', '1', 'l', 'o', 'O', 'I'}) EXPECT_EQ(alphabet.find(look_alike), std::string_view::npos);
}

TEST(GeneratedKey, DrawsDifferAndUseTheWholeAlphabet) {
  const SecretBytes first = generate_key();
  const SecretBytes second = generate_key();
  EXPECT_NE(text_of(first), text_of(second));
  // 40 draws of 30 characters leave out a given character with odds of about 1 in 10^16.
  std::set<char> seen;
  for (int draw = 0; draw < 40; ++draw) {
    const SecretBytes key = generate_key();
    for (char c : text_of(key)) seen.insert(c);
  }
  // Hyphens are layout and not drawn, so they are removed before the alphabet is counted.
  seen.erase('-');
  EXPECT_EQ(seen.size(), 32u);
}

}  // namespace
}  // namespace mites
