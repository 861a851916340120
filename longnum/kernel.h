// The limb layer under longnumber: natural numbers as vectors of 64-bit limbs,
// least significant first. Every long-number operation that a word-array form
// makes faster computes its value here; the operations themselves keep their
// effects on sizes, caches and messages (see sizes.h).
// Internal to the long-number folder.
//
// Conventions of every function below:
// - A natural is normalized: no leading zero limb; zero is the empty vector.
//   Every argument MUST be normalized and every result is.
// - Arguments are taken by const reference and results returned by value, so
//   any argument may be the same object as any other; an output parameter
//   (divide's quotient and remainder) MUST be distinct from the inputs and
//   from each other.
// - Preconditions are checked with assert() (active in builds without NDEBUG,
//   the sanitizer build among them); breaking one is a bug in the caller,
//   never a run-time failure to report.
// - Nothing here shows a message. The vectors throw std::bad_alloc when
//   memory runs out; nothing else throws.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/wipe.h"

namespace mites::kernel {

using limb = std::uint64_t;
// Naturals carry key material (primes, private exponents, their residues):
// their blocks are wiped when released.
using natural = std::vector<limb, WipingAllocator<limb>>;

// ---- representation --------------------------------------------------------------

// The n bytes (least significant first) as a natural.
natural from_bytes(const std::uint8_t* bytes, std::uint64_t n);
// Writes value into out[0..n-1], zeros above it. value MUST fit n bytes.
void to_bytes(const natural& value, std::uint8_t* out, std::uint64_t n);
// Drops leading zero limbs (the one function that takes an unnormalized value).
void normalize(natural& value);
bool is_normalized(const natural& value);

// Significant bytes and bits (0 for zero), and the number of one bits.
std::uint64_t byte_length(const natural& value);
std::uint64_t bit_length(const natural& value);
std::uint64_t popcount(const natural& value);
bool test_bit(const natural& value, std::uint64_t index);
// 1, 0 or -1 as a is greater than, equal to or less than b.
int compare(const natural& a, const natural& b);

// ---- sum, difference, shifts, products --------------------------------------------

natural add(const natural& a, const natural& b);
// a := a + b in place (a MUST NOT be b: take add for a doubling).
void add_to(natural& a, const natural& b);
// a - b. a MUST NOT be below b.
natural subtract(const natural& a, const natural& b);
natural shift_left(const natural& value, std::uint64_t bits);
natural shift_right(const natural& value, std::uint64_t bits);
// value := value * factor in place.
void multiply_small(natural& value, limb factor);
// a * b, schoolbook.
natural multiply(const natural& a, const natural& b);
// a * a: the products below the diagonal once, doubled.
natural square(const natural& a);

// ---- division ------------------------------------------------------------------------

// quotient := x / y and remainder := x mod y (Knuth's algorithm D). y MUST NOT
// be zero; quotient may be null when only the remainder is wanted; quotient
// and remainder MUST be distinct from x, y and each other.
void divide(const natural& x, const natural& y, natural* quotient, natural& remainder);
// x mod m, in [0, m). m MUST NOT be zero.
natural remainder(const natural& x, const natural& m);

// ---- modular arithmetic -------------------------------------------------------------

// a * b mod m. m MUST NOT be zero.
natural modular_product(const natural& a, const natural& b, const natural& m);
// base^exponent mod m (1 mod m for a zero exponent). base MUST be below m and
// m at least 2. Montgomery products for an odd m, products with a division
// for an even one; sliding windows over the exponent.
natural modular_power(const natural& base, const natural& exponent, const natural& m);

// ---- roots --------------------------------------------------------------

// floor(sqrt(x)).
natural integer_sqrt(const natural& x);

// ---- decimal ----------------------------------------------------------------------------

// The decimal numeral: digits only, most significant first, "0" for zero.
std::string decimal_text(const natural& value);

}  // namespace mites::kernel
