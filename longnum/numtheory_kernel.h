// Word kernels of the number theory: natural numbers as vectors of 64-bit
// limbs, least significant first, with no leading zero limb (zero is the
// empty vector). The operations of numtheory.h compute their values with
// these where the step-by-step forms would be slow; the records' own
// operations keep the effects on sizes, caches and messages.
// Internal to the long-number folder.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "longnum/longnumber.h"

namespace mites::numtheory_detail {

using limb = std::uint64_t;
using natural = std::vector<limb>;

// Shows a library message: translated, under the caption "News:".
void news(std::string_view text);

// Tests of a record's value (its cache brought up to date first).
bool is_zero(longnumber& number);
bool is_one(longnumber& number);

// The value of a record (its cache brought up to date first).
natural natural_of(longnumber& number);

// number := value in a buffer of newsize bytes, or more when the value needs
// them; counted afterwards. False when the buffer cannot be given that size.
bool assign(longnumber& number, const natural& value, std::uint64_t newsize);

void normalize(natural& value);
int compare(const natural& a, const natural& b);
std::uint64_t bit_length(const natural& value);
bool test_bit(const natural& value, std::uint64_t index);

natural add(const natural& a, const natural& b);
// a - b for a >= b.
natural subtract(const natural& a, const natural& b);
natural multiply(const natural& a, const natural& b);
natural shift_left(const natural& value, std::uint64_t bits);
natural shift_right(const natural& value, std::uint64_t bits);

// quotient := x / y, remainder := x mod y, for a non-zero y (Knuth's
// algorithm D with 64-bit digits). quotient may be null.
void divide(const natural& x, const natural& y, natural* quotient, natural& remainder);
natural remainder(const natural& x, const natural& m);

// base^exponent mod m for base < m and m >= 2: Montgomery products for an odd
// m, products with a division for an even one; sliding windows over the
// exponent.
natural modular_power(const natural& base, const natural& exponent, const natural& m);

// a * b mod m for a non-zero m.
natural modular_product(const natural& a, const natural& b, const natural& m);

// floor(sqrt(x)).
natural integer_sqrt(const natural& x);

// A signed value, as the coefficients of the extended Euclid take them.
struct integer {
  natural magnitude;
  bool negative = false;
};

// value mod m, in [0, m), for a non-zero m.
natural reduce(const integer& value, const natural& m);

// The coefficient sequences of Euclid's algorithm on (r0, r1), r1 non-zero:
// with k the quotient and the remainder of r0 by r1, each pass forms
// s0 - k * s1 and t0 - k * t1 for the remainder and moves the pair on, until
// the remainder is zero. Returns the last non-zero remainder, with the
// coefficients of that pass in s and t (the start values s1, t1 when no pass
// ran) and whether any pass ran.
struct euclid_result {
  natural last_remainder;
  integer s;
  integer t;
  bool passes;
};
euclid_result extended_euclid(const natural& r0, const natural& r1, integer s0, integer s1, integer t0,
                              integer t1);

}  // namespace mites::numtheory_detail
