// Number theory: the modular power plain and through two primes' residues at
// 512, 1024 and 2048 bits, with GMP on the same operands beside them (mpz_powm
// plain and through the same residues); the extended Euclid on the two primes
// beside mpz_invert; the integer square root of a 4096-bit value; one
// Miller-Rabin round on a 1024-bit prime.
#include <benchmark/benchmark.h>
#include <gmp.h>

#include <cstdint>
#include <random>
#include <vector>

#include "common/news.h"
#include "longnum/longnumber.h"
#include "longnum/numtheory.h"

namespace {

using mites::longnumber;

// An mpz_t for the length of a benchmark.
struct Gmp {
  mpz_t value;
  Gmp() { mpz_init(value); }
  ~Gmp() { mpz_clear(value); }
  Gmp(const Gmp&) = delete;
  Gmp& operator=(const Gmp&) = delete;
};

void random_bits(mpz_t out, unsigned bits, std::mt19937_64& rng) {
  std::vector<std::uint8_t> bytes((bits + 7) / 8);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(rng());
  mpz_import(out, bytes.size(), -1, 1, 0, 0, bytes.data());
  mpz_fdiv_r_2exp(out, out, bits);
  mpz_setbit(out, bits - 1);
}

void random_prime(mpz_t out, unsigned bits, std::mt19937_64& rng) {
  do {
    random_bits(out, bits, rng);
    mpz_nextprime(out, out);
  } while (mpz_sizeinbase(out, 2) != bits);
}

void load(longnumber& number, const mpz_t value) {
  std::vector<std::uint8_t> bytes(mpz_sizeinbase(value, 256) + 1);
  std::size_t count = 0;
  mpz_export(bytes.data(), &count, -1, 1, 0, 0, value);
  number.frombytes(bytes.data(), static_cast<std::int32_t>(count == 0 ? 1 : count));
}

// An RSA-like modulus n = p q of the given bits with a base and an exponent below it.
struct PowerOperands {
  Gmp p, q, n, base, exponent;
  explicit PowerOperands(unsigned bits) {
    std::mt19937_64 rng(bits);
    random_prime(p.value, bits / 2, rng);
    random_prime(q.value, bits / 2, rng);
    mpz_mul(n.value, p.value, q.value);
    random_bits(base.value, bits - 8, rng);
    random_bits(exponent.value, bits - 8, rng);
  }
};

void BM_powmod(benchmark::State& state) {
  const PowerOperands operands(static_cast<unsigned>(state.range(0)));
  mites::RecordingSink quiet;
  longnumber base, a, e, m;
  load(base, operands.base.value);
  load(e, operands.exponent.value);
  load(m, operands.n.value);
  for (auto _ : state) {
    a.copynum(base);
    mites::powmod(a, e, m);
    benchmark::DoNotOptimize(a.buf);
  }
}
BENCHMARK(BM_powmod)->Arg(512)->Arg(1024)->Arg(2048)->Unit(benchmark::kMicrosecond);

void BM_crtpowmod(benchmark::State& state) {
  const PowerOperands operands(static_cast<unsigned>(state.range(0)));
  mites::RecordingSink quiet;
  longnumber base, a, e, p, q;
  load(base, operands.base.value);
  load(e, operands.exponent.value);
  load(p, operands.p.value);
  load(q, operands.q.value);
  for (auto _ : state) {
    a.copynum(base);
    mites::crtpowmod(a, e, p, q);
    benchmark::DoNotOptimize(a.buf);
  }
}
BENCHMARK(BM_crtpowmod)->Arg(512)->Arg(1024)->Arg(2048)->Unit(benchmark::kMicrosecond);

void BM_gmp_powm(benchmark::State& state) {
  const PowerOperands operands(static_cast<unsigned>(state.range(0)));
  Gmp result;
  for (auto _ : state) {
    mpz_powm(result.value, operands.base.value, operands.exponent.value, operands.n.value);
    benchmark::DoNotOptimize(result.value);
  }
}
BENCHMARK(BM_gmp_powm)->Arg(512)->Arg(1024)->Arg(2048)->Unit(benchmark::kMicrosecond);

// crtpowmod's work done with GMP: the base and the exponent reduced modulo
// p, q and p - 1, q - 1, the two powers, the inverse of q modulo p (which
// crtpowmod finds on every call as well) and Garner's recombination.
void BM_gmp_crtpowm(benchmark::State& state) {
  const PowerOperands operands(static_cast<unsigned>(state.range(0)));
  Gmp order, dp, dq, xp, xq, q_inverse, t, result;
  const mpz_srcptr p = operands.p.value, q = operands.q.value;
  for (auto _ : state) {
    mpz_sub_ui(order.value, p, 1);
    mpz_mod(dp.value, operands.exponent.value, order.value);
    mpz_sub_ui(order.value, q, 1);
    mpz_mod(dq.value, operands.exponent.value, order.value);
    mpz_mod(xp.value, operands.base.value, p);
    mpz_mod(xq.value, operands.base.value, q);
    mpz_powm(xp.value, xp.value, dp.value, p);
    mpz_powm(xq.value, xq.value, dq.value, q);
    mpz_invert(q_inverse.value, q, p);
    mpz_sub(t.value, xp.value, xq.value);
    mpz_mul(t.value, t.value, q_inverse.value);
    mpz_mod(t.value, t.value, p);
    mpz_mul(result.value, t.value, q);
    mpz_add(result.value, result.value, xq.value);
    benchmark::DoNotOptimize(result.value);
  }
}
BENCHMARK(BM_gmp_crtpowm)->Arg(512)->Arg(1024)->Arg(2048)->Unit(benchmark::kMicrosecond);

// The extended Euclid of the two primes of a modulus of the given bits, the
// smaller first as crtsetup calls it.
void BM_bezout(benchmark::State& state) {
  const PowerOperands operands(static_cast<unsigned>(state.range(0)));
  mites::RecordingSink quiet;
  longnumber p, q, g, x, y;
  const bool p_first = mpz_cmp(operands.p.value, operands.q.value) < 0;
  load(p, p_first ? operands.p.value : operands.q.value);
  load(q, p_first ? operands.q.value : operands.p.value);
  for (auto _ : state) {
    mites::bezout(p, q, g, x, y);
    benchmark::DoNotOptimize(y.buf);
  }
}
BENCHMARK(BM_bezout)->Arg(1024)->Arg(2048)->Arg(4096)->Unit(benchmark::kMicrosecond);

// The inverse of q modulo p that BM_gmp_crtpowm takes.
void BM_gmp_invert(benchmark::State& state) {
  const PowerOperands operands(static_cast<unsigned>(state.range(0)));
  Gmp q_inverse;
  for (auto _ : state) {
    mpz_invert(q_inverse.value, operands.q.value, operands.p.value);
    benchmark::DoNotOptimize(q_inverse.value);
  }
}
BENCHMARK(BM_gmp_invert)->Arg(1024)->Arg(2048)->Arg(4096)->Unit(benchmark::kMicrosecond);

void BM_trueroot(benchmark::State& state) {
  std::mt19937_64 rng(4096);
  Gmp value;
  random_bits(value.value, static_cast<unsigned>(state.range(0)), rng);
  mites::RecordingSink quiet;
  longnumber original, x;
  load(original, value.value);
  for (auto _ : state) {
    x.copynum(original);
    mites::trueroot(x);
    benchmark::DoNotOptimize(x.buf);
  }
}
BENCHMARK(BM_trueroot)->Arg(4096)->Unit(benchmark::kMicrosecond);

void BM_gmp_sqrt(benchmark::State& state) {
  std::mt19937_64 rng(4096);
  Gmp value, root;
  random_bits(value.value, static_cast<unsigned>(state.range(0)), rng);
  for (auto _ : state) {
    mpz_sqrt(root.value, value.value);
    benchmark::DoNotOptimize(root.value);
  }
}
BENCHMARK(BM_gmp_sqrt)->Arg(4096)->Unit(benchmark::kMicrosecond);

void BM_isp(benchmark::State& state) {
  std::mt19937_64 rng(1024);
  Gmp prime;
  random_prime(prime.value, static_cast<unsigned>(state.range(0)), rng);
  mites::RecordingSink quiet;
  longnumber x;
  load(x, prime.value);
  for (auto _ : state) benchmark::DoNotOptimize(mites::isp(x));
}
BENCHMARK(BM_isp)->Arg(1024)->Unit(benchmark::kMicrosecond);

}  // namespace
