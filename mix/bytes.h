// Small byte routines shared by the mixers and the long-number code.
#pragma once

#include <bit>
#include <cstdint>

namespace mites {

using byte = std::uint8_t;

// Rotates v right by r bit places; only r mod 8 counts.
constexpr byte rotbyte(byte v, unsigned r) { return std::rotr(v, static_cast<int>(r & 7u)); }

// True for 2, 4, 8, 16, ...; false for 1 and for everything below 2.
bool ispowof2(std::int32_t n);

// Trial-division primality test of the long-number code; every v <= 3 counts as prime.
bool isprim(std::int32_t v);

}  // namespace mites
