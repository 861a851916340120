/*
 * GMP-based helpers for the number-theory tests: reduction, powers of two, uniform draws below a
 * bound, random operands and primes, and the value powmod is expected to give.
 */
#include "longnum/numtheory_support.h"

namespace mites::test {

Mpz mod(const Mpz& a, const Mpz& m) {
  Mpz r;
  mpz_mod(r.get(), a.get(), m.get());
  return r;
}

Mpz power_of_two(unsigned exponent) {
  Mpz value;
  mpz_setbit(value.get(), exponent);
  return value;
}

Mpz random_below(std::mt19937_64& rng, const Mpz& bound) {
  // Eight bytes beyond the bound's own size keep the bias left by the final mod very small.
  const std::size_t bytes = mpz_sizeinbase(bound.get(), 256) + 8;
  return mod(mpz_of_bytes(random_bytes(rng, bytes)), bound);
}

Mpz random_operand(std::mt19937_64& rng, unsigned max_bits) {
  // Gives 1 .. max_bits bits, so max_bits must be positive.
  const unsigned bits = 1 + static_cast<unsigned>(rng() % max_bits);
  return make_operand(rng, bits, static_cast<Shape>(rng() % shape_count));
}

Mpz random_prime(std::mt19937_64& rng, unsigned bits, bool three_mod_four) {
  for (;;) {
    Mpz candidate = random_below(rng, power_of_two(bits - 1));
    // Setting bit bits - 1 fixes the length before the search; nextprime may cross into bits + 1
    // bits, and such candidates are drawn again.
    mpz_setbit(candidate.get(), bits - 1);
    mpz_nextprime(candidate.get(), candidate.get());
    if (mpz_sizeinbase(candidate.get(), 2) != bits) continue;
    if (three_mod_four && mpz_fdiv_ui(candidate.get(), 4) != 3) continue;
    return candidate;
  }
}

Mpz powmod_expected(const Mpz& a, const Mpz& e, const Mpz& m) {
  if (mpz_sgn(e.get()) == 0) return Mpz(1);
  const Mpz base = mod(a, m);
  if (mpz_sgn(base.get()) == 0) return Mpz();
  Mpz exponent = e, threshold;
  mpz_add_ui(threshold.get(), e.get(), 1);
  // The exponent is reduced only when e >= m - 1; for example, m = 7 and e = 6 give exponent 0 and
  // result 1.
  if (mpz_cmp(threshold.get(), m.get()) >= 0) {
    Mpz m_minus_one;
    mpz_sub_ui(m_minus_one.get(), m.get(), 1);
    exponent = mod(e, m_minus_one);
  }
  Mpz result;
  mpz_powm(result.get(), base.get(), exponent.get(), m.get());
  return result;
}

}  // namespace mites::test
