// Making new RSA key sets: two random primes of half the modulus's bits each,
// drawn from the operating system's generator, the public exponent 65537 and
// the private exponent its inverse modulo (p - 1)(q - 1).
#pragma once

#include <cstdint>
#include <functional>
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
// Each candidate is drawn afresh; those with a small prime factor are passed
// over before the probable-prime test (isprime_os, prime_test_rounds rounds).
// False, p unchanged, when bits is below 8 or the operating system gives no
// random bytes. Safe to run on several threads at once, each with its own e.
bool random_prime(longnumber& p, std::uint32_t bits, longnumber& e);

// What make_keyset tells while it works: how many prime candidates have been
// given the probable-prime test so far. Called on the calling thread, about
// five times a second while the primes are searched and once more, with the
// final count, when both are found.
using KeyProgressFn = std::function<void(std::uint64_t candidates_tested)>;

// A key set of a modulus of exactly bits bits: built from the primes, tested
// through them (state 3), blosiz the largest the modulus allows. None when
// bits is not valid_key_bits, the operating system gives no random bytes or
// the finished key set fails its test.
//
// The primes are searched on one thread per processor (at most 8), each
// drawing candidates of its own as random_prime does; once a candidate has
// passed its first round, the threads share out its other rounds. The first
// two different primes found make the key set. The threads start with SIGINT, SIGTERM and
// SIGHUP blocked, so that a handler of the program's runs on the calling
// thread, which waits for them and calls progress when one is given. Where no
// thread can be started, the calling thread searches alone, without progress.
// An exception of the search (std::bad_alloc) is thrown here once every
// thread has ended.
std::optional<keyset> make_keyset(const std::string& id, const std::string& name, std::uint32_t bits,
                                  const KeyProgressFn& progress = {});

}  // namespace mites
