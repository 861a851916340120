#include "common/key_quality.h"

#include <zxcvbn.h>

#include <algorithm>
#include <cstdint>

#include "common/random.h"
#include "common/settings.h"

namespace mites {

bool is_built_in_key(std::string_view key) {
  return key == settings::default_key_text || key == settings::initial_key;
}

namespace {

static_assert(sizeof(generated_key_alphabet) - 1 == 32, "each generated character carries five bits");

// Words an attacker of this program tries first, besides the estimator's own lists.
const char* program_words[] = {settings::default_key_text, settings::initial_key, "jumping", "mites", nullptr};

KeyVerdict verdict_for(double bits) {
  if (bits < fair_key_bits) return KeyVerdict::weak;
  if (bits < strong_key_bits) return KeyVerdict::fair;
  return KeyVerdict::strong;
}

}  // namespace

KeyStrength estimate_key_strength(std::string_view key) {
  if (key.empty()) return {};
  // The estimator takes a terminated string: a copy that is wiped.
  SecretBytes terminated(key.size() + 1);
  std::copy(key.begin(), key.end(), terminated.data());
  terminated[key.size()] = 0;
  const double bits =
      std::max(0.0, ZxcvbnMatch(reinterpret_cast<const char*>(terminated.data()), program_words, nullptr));
  return {bits, verdict_for(bits)};
}

const char* verdict_word(KeyVerdict verdict) {
  switch (verdict) {
    case KeyVerdict::weak:
      return "weak";
    case KeyVerdict::fair:
      return "fair";
    case KeyVerdict::strong:
      return "strong";
  }
  return "weak";
}

SecretBytes generate_key() {
  constexpr std::size_t characters = generated_key_groups * generated_group_length;
  SecretBytes drawn(characters);
  if (!os_random_bytes(drawn.data(), drawn.size())) return {};
  SecretBytes key(characters + generated_key_groups - 1);
  std::size_t at = 0;
  for (std::size_t i = 0; i < characters; ++i) {
    if (i > 0 && i % generated_group_length == 0) key[at++] = generated_key_separator;
    // 256 is a multiple of 32: the low five bits of a byte are uniform.
    key[at++] = static_cast<std::uint8_t>(generated_key_alphabet[drawn[i] % 32]);
  }
  return key;
}

}  // namespace mites
