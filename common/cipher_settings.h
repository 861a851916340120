// The fixed settings of the file cipher: the same for every file and every run.
#pragma once

#include <cstdint>

namespace mites {

inline constexpr std::int8_t rounds = 4;      // Feistel rounds
inline constexpr std::int32_t mixcount = 2;   // two-lane mix iterations in each round
inline constexpr std::int32_t half = 65;      // half-block length; blocks are 130 bytes
inline constexpr std::int32_t chained = 1;    // blocks are chained

}  // namespace mites
