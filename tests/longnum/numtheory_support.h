// Helpers of the number-theory tests: operands, primes and the values GMP
// gives for them.
#pragma once

#include <gmp.h>

#include <random>

#include "longnum/longnumber.h"
#include "longnum/support.h"

namespace mites::test {

Mpz mod(const Mpz& a, const Mpz& m);
// A uniform value in [0, bound) for a positive bound.
Mpz random_below(std::mt19937_64& rng, const Mpz& bound);
// A random operand of 1 .. max_bits bits in one of the shapes that break bignum code.
Mpz random_operand(std::mt19937_64& rng, unsigned max_bits);
// A prime with exactly bits bits (bits >= 3); with three_mod_four, one that is 3 mod 4.
Mpz random_prime(std::mt19937_64& rng, unsigned bits, bool three_mod_four = false);
Mpz power_of_two(unsigned exponent);

// What powmod gives: 1 for e = 0, 0 for a base divisible by m, otherwise
// (a mod m)^p mod m with p = e mod (m - 1) once e + 1 >= m. m >= 2.
Mpz powmod_expected(const Mpz& a, const Mpz& e, const Mpz& m);

}  // namespace mites::test
