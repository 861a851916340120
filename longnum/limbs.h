// Word-array kernels behind the long-number operations: values as vectors of
// 32-bit limbs, least significant first. They compute the same values as the
// byte- and bit-wise steps of the operations, only faster; the operations keep
// their own effects on sizes, caches and messages.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mites::limbs {

using limb = std::uint32_t;
using number = std::vector<limb>;

// The n bytes (least significant first) as limbs, without leading zero limbs.
number from_bytes(const std::uint8_t* bytes, std::uint64_t n);

// Writes the value into out[0..n-1] and zeros the rest; the value must fit.
void to_bytes(const number& value, std::uint8_t* out, std::uint64_t n);

// Drops leading zero limbs.
void normalize(number& value);

// value := value * factor.
void multiply_small(number& value, limb factor);

// a := a + b.
void add(number& a, const number& b);

// The number of significant bytes.
std::uint64_t byte_length(const number& value);

// a * b, schoolbook.
number multiply(const number& a, const number& b);

// quotient := x / y and remainder := x mod y for a non-zero y (Knuth's
// algorithm D with 32-bit digits).
void divide(const number& x, const number& y, number& quotient, number& remainder);

// The number of one bits.
std::uint64_t popcount(const number& value);

// The decimal numeral of a value: digits only, "0" for zero.
std::string decimal_text(number value);

}  // namespace mites::limbs
