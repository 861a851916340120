// Long-number operations: the decimal text of a digest, the products and the
// divisions at 256, 1024 and 4096 bits, with GMP's figures beside them for scale.
#include <benchmark/benchmark.h>
#include <gmp.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "common/news.h"
#include "longnum/longnumber.h"

namespace {

using mites::longnumber;

std::vector<std::uint8_t> random_value(std::size_t bytes, std::uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::vector<std::uint8_t> value(bytes);
  for (auto& b : value) b = static_cast<std::uint8_t>(rng());
  // For GMP's import with order -1 this last byte is the most significant one, so a 65-byte value
  // has exactly 520 bits.
  value.back() |= 0x80;  // full length
  return value;
}

void load(longnumber& number, const std::vector<std::uint8_t>& bytes) {
  number.frombytes(bytes.data(), static_cast<std::int32_t>(bytes.size()));
}

void BM_todecimal(benchmark::State& state) {
  // Here the argument counts bytes, not bits: Arg(65) gives a 520-bit value and Arg(4096) a
  // 32768-bit one. Seed 1 is shared with BM_gmp_get_str, so both convert the same bytes.
  const auto bytes = random_value(static_cast<std::size_t>(state.range(0)), 1);
  longnumber number;
  load(number, bytes);
  std::string text;
  for (auto _ : state) {
    number.todecimal(text);
    benchmark::DoNotOptimize(text.data());
  }
  // The counter reports the length of the last text produced, so the table shows how many decimal
  // characters each size yields.
  state.counters["digits"] = static_cast<double>(text.size());
}
BENCHMARK(BM_todecimal)->Arg(65)->Arg(4096)->Unit(benchmark::kMicrosecond);

void BM_gmp_get_str(benchmark::State& state) {
  const auto bytes = random_value(static_cast<std::size_t>(state.range(0)), 1);
  mpz_t value;
  mpz_init(value);
  // The arguments are the byte count, least significant word first, one byte per word, native
  // endianness and no nail bits.
  mpz_import(value, bytes.size(), -1, 1, 0, 0, bytes.data());
  // Each byte adds under 2.41 decimal digits, so three per byte plus two for sign and terminator
  // always suffices: 65 bytes give 197 places for at most 157 digits.
  std::vector<char> text(bytes.size() * 3 + 2);
  for (auto _ : state) {
    mpz_get_str(text.data(), 10, value);
    benchmark::DoNotOptimize(text.data());
  }
  mpz_clear(value);
}
BENCHMARK(BM_gmp_get_str)->Arg(65)->Arg(4096)->Unit(benchmark::kMicrosecond);

// Products of two factors of the given bit length.
template <int (longnumber::*product)(longnumber&)>
void BM_product(benchmark::State& state) {
  // The argument counts bits: 256 gives two 32-byte factors, each with its top bit set.
  const auto bytes = static_cast<std::size_t>(state.range(0) / 8);
  const auto a_bytes = random_value(bytes, 2), b_bytes = random_value(bytes, 3);
  longnumber master, a, b;
  load(master, a_bytes);
  load(b, b_bytes);
  for (auto _ : state) {
    // a is reset from master inside the timed loop, so every product starts from the same factor
    // and the copy's cost is part of every figure.
    a.copynum(master);
    benchmark::DoNotOptimize((a.*product)(b));
  }
}
BENCHMARK(BM_product<&longnumber::mulnum>)->Name("BM_mulnum")->Arg(256)->Arg(1024)->Arg(4096);
BENCHMARK(BM_product<&longnumber::squeezemul>)->Name("BM_squeezemul")->Arg(256)->Arg(1024)->Arg(4096);
BENCHMARK(BM_product<&longnumber::mulnumgap>)->Name("BM_mulnumgap")->Arg(256)->Arg(1024)->Arg(4096);

void BM_gmp_mul(benchmark::State& state) {
  const auto bytes = static_cast<std::size_t>(state.range(0) / 8);
  const auto a_bytes = random_value(bytes, 2), b_bytes = random_value(bytes, 3);
  mpz_t a, b, p;
  mpz_inits(a, b, p, nullptr);
  mpz_import(a, a_bytes.size(), -1, 1, 0, 0, a_bytes.data());
  mpz_import(b, b_bytes.size(), -1, 1, 0, 0, b_bytes.data());
  // The GMP loop has no copy, since mpz_mul writes into the separate p.
  for (auto _ : state) mpz_mul(p, a, b);
  mpz_clears(a, b, p, nullptr);
}
BENCHMARK(BM_gmp_mul)->Arg(256)->Arg(1024)->Arg(4096);

// Divisions of an n-bit dividend by an n/2-bit divisor.
enum class Division { divnum_qqq, lonumodulo_qqq, divnum_qq, sqdivrest, sqdivnum, sqmodulo, lonumodulo, estdivnum };

template <Division which>
void BM_division(benchmark::State& state) {
  const auto bytes = static_cast<std::size_t>(state.range(0) / 8);
  // Arg(4096) gives a 512-byte dividend and a 256-byte divisor, both with the top bit set, so the
  // divisor has exactly half the dividend's bits.
  const auto x_bytes = random_value(bytes, 4), y_bytes = random_value(bytes / 2, 5);
  longnumber master, x, y, rest;
  load(master, x_bytes);
  load(y, y_bytes);
  for (auto _ : state) {
    // x is restored before each call because the division methods are called on x, so each call
    // divides the same dividend.
    x.copynum(master);
    int result = 0;
    // which is a template argument, so each instantiation times only one method.
    switch (which) {
      case Division::divnum_qqq: result = x.divnum_qqq(y, rest); break;
      case Division::lonumodulo_qqq: result = x.lonumodulo_qqq(y); break;
      case Division::divnum_qq: result = x.divnum_qq(y, rest); break;
      case Division::sqdivrest: result = x.sqdivrest(y, rest); break;
      case Division::sqdivnum: result = x.sqdivnum(y, rest); break;
      case Division::sqmodulo: result = x.sqmodulo(y); break;
      case Division::lonumodulo: result = x.lonumodulo(y); break;
      case Division::estdivnum: result = x.estdivnum(y, rest); break;
    }
    benchmark::DoNotOptimize(result);
  }
}
// The stringized name yields benchmark names such as BM_sqmodulo.
#define MITES_DIVISION_BENCHMARK(name)                                                      \
  BENCHMARK(BM_division<Division::name>)->Name("BM_" #name)->Arg(256)->Arg(1024)->Arg(4096) \
      ->Unit(benchmark::kMicrosecond)
MITES_DIVISION_BENCHMARK(divnum_qqq);
MITES_DIVISION_BENCHMARK(lonumodulo_qqq);
MITES_DIVISION_BENCHMARK(divnum_qq);
MITES_DIVISION_BENCHMARK(sqdivrest);
MITES_DIVISION_BENCHMARK(sqdivnum);
MITES_DIVISION_BENCHMARK(sqmodulo);
MITES_DIVISION_BENCHMARK(lonumodulo);
MITES_DIVISION_BENCHMARK(estdivnum);

void BM_gmp_tdiv_qr(benchmark::State& state) {
  const auto bytes = static_cast<std::size_t>(state.range(0) / 8);
  const auto x_bytes = random_value(bytes, 4), y_bytes = random_value(bytes / 2, 5);
  mpz_t x, y, q, r;
  mpz_inits(x, y, q, r, nullptr);
  mpz_import(x, x_bytes.size(), -1, 1, 0, 0, x_bytes.data());
  mpz_import(y, y_bytes.size(), -1, 1, 0, 0, y_bytes.data());
  // This computes both the truncated quotient and the remainder in one call, for comparison with
  // the methods above.
  for (auto _ : state) mpz_tdiv_qr(q, r, x, y);
  mpz_clears(x, y, q, r, nullptr);
}
BENCHMARK(BM_gmp_tdiv_qr)->Arg(256)->Arg(1024)->Arg(4096)->Unit(benchmark::kMicrosecond);

}  // namespace
