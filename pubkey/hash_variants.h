// Variants of the file hash with other block lengths, pass counts and
// iteration counts, and other forms of their result; all three run the one
// hash construction of the file hash with their own parameters. And shahash,
// which stands in for a standard 32-byte digest that is not computed.
#pragma once

#include <cstdint>
#include <string>

#include "hash/construction.h"
#include "longnum/longnumber.h"

namespace mites {

// The parameters of the three variants; numhash and dochash take the block
// length from their caller.
inline constexpr HashParameters texthash_parameters{65, HashParameters::Keyless::bytmixit, 2, 4, 3, 2, 3, 4};
HashParameters numhash_parameters(std::int32_t n);
HashParameters dochash_parameters(std::int32_t n);

// out := the 65-byte digest in decimal, after "s_65: " when prefixed is 1.
// False, out unchanged, when the file cannot be opened or is empty.
bool texthash(std::string& out, const std::string& path, int prefixed);

// result := the n-byte digest, counted and trimmed. False, result unchanged,
// when the file cannot be opened or is empty, or n is below 2.
bool numhash(longnumber& result, const std::string& path, std::uint32_t n);

// result := the n-byte digest (an allocation of n bytes). False, result
// unchanged, when the file cannot be opened or is empty, or n is below 2.
bool dochash(const std::string& path, longnumber& result, std::uint32_t n);

// Computes nothing: result := zero in 33 bytes, after a message saying so,
// when path names an existing file; false after a message otherwise.
bool shahash(longnumber& result, const std::string& path);

}  // namespace mites
