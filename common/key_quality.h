// What makes a key worth its name: not one of the keys built into every copy
// of the program, hard enough to guess, or drawn by the machine.
//
// The file format derives nothing slowly from the key: an attacker who has
// an enciphered file tests a guess with one short decipher of its first
// block. A key that would do elsewhere, behind a slow derivation, is
// therefore weak here, and the verdicts below are set higher than usual.
#pragma once

#include <cstddef>
#include <string_view>

#include "common/wipe.h"

namespace mites {

// The longest key in bytes, without a zero byte: the window's key buffer
// holds it with its terminator, so every file the tool enciphers can be
// deciphered in the window.
inline constexpr std::size_t longest_key = 199;

// The line that refuses an empty key (the cipher cannot stretch it), in the
// window and in the core's messages.
inline constexpr char empty_key_refusal[] = "The key is empty: please enter a key.";

// Whether key is the build's default key text or its initial key: every copy
// of the program knows them, so they are refused for enciphering (a file
// enciphered under one of them can still be deciphered).
bool is_built_in_key(std::string_view key);

// The one line both front ends show when they refuse a built-in key.
inline constexpr char built_in_key_refusal[] = "this key is built into every copy of the program; choose your own";

// Below 50 bits of guessing, a key falls to an ordinary computer within days
// when every guess costs one block; from 80 bits on, even a large cluster
// guessing for years is not enough. In between it is fair, not strong.
inline constexpr double fair_key_bits = 50;
inline constexpr double strong_key_bits = 80;

enum class KeyVerdict { weak, fair, strong };

struct KeyStrength {
  double bits = 0;  // log2 of the guesses an attacker who knows common keys needs
  KeyVerdict verdict = KeyVerdict::weak;
};

// Estimates the guesses key needs (words, names, keyboard runs, dates,
// repetitions and the program's own words are counted as an attacker would
// try them first). An empty key is weak with zero bits.
KeyStrength estimate_key_strength(std::string_view key);

// The verdict's word, untranslated: "weak", "fair" or "strong".
const char* verdict_word(KeyVerdict verdict);

// Groups of the generated key, of how many characters, from an alphabet of 32
// characters without the look-alikes 0, 1, l and o: 6 x 5 x 5 = 150 bits.
inline constexpr std::size_t generated_key_groups = 6;
inline constexpr std::size_t generated_group_length = 5;
inline constexpr char generated_key_alphabet[] = "abcdefghijkmnpqrstuvwxyz23456789";
inline constexpr char generated_key_separator = '-';

// A fresh key from the operating system's generator: the groups joined by
// the separator, for example "k7mqa-3vhwz-...". Empty when the system gives
// no random bytes.
SecretBytes generate_key();

}  // namespace mites
