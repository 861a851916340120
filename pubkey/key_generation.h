// Making new RSA key sets: two random primes of half the modulus's bits each,
// drawn from the operating system's generator, the public exponent 65537 and
// the private exponent its inverse modulo (p - 1)(q - 1).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "longnum/longnumber.h"
#include "pubkey/keyset.h"

namespace mites {

// The modulus sizes, in bits, that key sets are made with and read from key
// files. Below the smallest a signature block has no room for the hash;
// above the largest the work of one key grows to minutes.
inline constexpr std::uint32_t smallest_key_bits = 256;
inline constexpr std::uint32_t largest_key_bits = 16384;
inline constexpr std::uint32_t default_key_bits = 2048;
inline constexpr std::uint32_t public_exponent = 65537;

// Miller-Rabin rounds for a prime candidate. Each round with a random base
// lets a composite through with a chance of at most 1/4, so 50 rounds leave
// an error below 2^-100.
inline constexpr int prime_test_rounds = 50;

// Whether bits is a size new key sets are made with: even, and within the
// limits above.
bool valid_key_bits(std::uint32_t bits);

// p := a random prime of exactly bits bits with its two top bits set (so that
// two of them multiply to exactly 2 * bits bits) and gcd(e, p - 1) = 1.
// False, p unchanged, when bits is below 8 or the operating system gives no
// random bytes.
bool random_prime(longnumber& p, std::uint32_t bits, longnumber& e);

// A key set of a modulus of exactly bits bits: built from the primes, tested
// through them (state 3), blosiz the largest the modulus allows. None when
// bits is not valid_key_bits, the operating system gives no random bytes or
// the finished key set fails its test.
std::optional<keyset> make_keyset(const std::string& id, const std::string& name, std::uint32_t bits);

}  // namespace mites
