// The fixed settings of the file cipher: the same for every file and every run.
#pragma once

#include <cstdint>

namespace mites {

// How the file ciphers transform a file's blocks. The engines take the one
// value; the settings of the files this program writes are file_cipher_settings.
struct CipherSettings {
  int rounds;             // Feistel rounds; the engines that decipher run them backwards themselves
  std::int32_t mixcount;  // two-lane mix iterations in each round
  std::int32_t half;      // half-block length
  std::int32_t chained;   // blocks are chained ("_c3")
};

inline constexpr CipherSettings file_cipher_settings{4, 2, 65, 1};  // blocks of 130 bytes, chained

// The same settings one by one, for the code that needs one of them.
inline constexpr std::int8_t rounds = static_cast<std::int8_t>(file_cipher_settings.rounds);
inline constexpr std::int32_t mixcount = file_cipher_settings.mixcount;
inline constexpr std::int32_t half = file_cipher_settings.half;
inline constexpr std::int32_t chained = file_cipher_settings.chained;

}  // namespace mites
