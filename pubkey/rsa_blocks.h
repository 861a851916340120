// The RSA block transform: a byte string of any length laid out with a length
// prefix and random padding in blocks one byte shorter than the modulus,
// every block raised to the private exponent d; and back with the public
// exponent e. What the holder of d produces, anyone with e and n turns back
// into the input bytes: a signature with message recovery.
//
// The bytes travel in a long number, least significant (first) byte first;
// input and output replace each other in the same record.
#pragma once

#include <cstdint>
#include <optional>

#include "longnum/longnumber.h"
#include "pubkey/keyset.h"

namespace mites {

// x := its bytes (as many as its value has) laid out in blocks of a bytes:
// a 4-byte little-endian length, then the data, each block ending in b random
// bytes, the last block filled up with random bytes. Returns the number of
// random runs written; -1, with a message and x unchanged, when fewer than 5
// data bytes would be left in a block.
int prep_rsa(longnumber& x, std::int32_t a, std::uint32_t b);

// x := the data bytes of such a layout; returns their count. 0, with a
// message and x unchanged, when the size is not a whole number of blocks or
// the length prefix asks for more bytes than the layout holds.
std::uint32_t clean_rsa(longnumber& x, std::int32_t a, std::uint32_t b);

// x := the layout of x in blocks of B = len(n) - 1 bytes, each raised to d
// (through p and q for state 3) and stored in len(n) bytes. Needs state 2 or 3.
bool enciph_d_rsa(longnumber& x, keyset& key);

// x := the data restored from such blocks with e. False, x unchanged, when a
// block does not come back below 256^B (wrong key or damaged data) or the
// layout inside is inconsistent.
bool deciph_e_rsa(longnumber& x, keyset& key);

}  // namespace mites
