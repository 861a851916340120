// Helpers of the long-number tests: GMP as the oracle, the cache check and
// operand shapes that break bignum code.
#pragma once

#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "longnum/longnumber.h"
#include "support/gmp_oracle.h"
#include "test_support.h"

namespace mites::test {

using gmp_oracle::Mpz;
using gmp_oracle::bytes_of;

// The value held in all size bytes of the buffer.
inline Mpz to_mpz(const longnumber& number) { return gmp_oracle::mpz_of(number); }
inline Mpz mpz_of_bytes(const Bytes& bytes) { return gmp_oracle::mpz_of(bytes.data(), bytes.size()); }
// Sets number to value through frombytes (one zero byte for zero).
void assign(longnumber& number, const Mpz& value);

// Empty when the record keeps its rules: size >= len, and while counted,
// len and topbit agree with a fresh count (so every byte at or above len is zero).
std::string cache_problem(const longnumber& number);

#define EXPECT_CACHE_OK(number) EXPECT_EQ(::mites::test::cache_problem(number), "") << #number

// Operands of a given bit length (1 .. 4096) in the shapes that break bignum
// code. shape 0 is random; the others are special forms.
enum class Shape {
  random,
  power_of_two,       // 2^(bits-1)
  all_ones,           // 2^bits - 1
  ones_bytes_random,  // random bytes, many of them 0xff
  word_edge,          // 2^(32k) - 1, 2^(32k), 2^(32k) + 1 near the bit length
  sparse,             // few set bits spread out
};
inline constexpr int shape_count = 6;

Mpz make_operand(std::mt19937_64& rng, unsigned bits, Shape shape);

// A (dividend, divisor) pair with 1 <= bits; includes the pairs that stress
// quotient estimation: equal leading bytes, a divisor whose top byte is one
// above the dividend's, divisors of one word, and so on.
std::pair<Mpz, Mpz> make_division_pair(std::mt19937_64& rng, int kind);
inline constexpr int division_pair_kinds = 10;

}  // namespace mites::test

namespace mites::test {

// Everything a record holds, for comparing two records field by field.
struct RecordState {
  Bytes bytes;
  std::uint32_t size, len;
  std::int32_t topbit;
  bool counted;
  bool operator==(const RecordState&) const = default;
};
RecordState state_of(const longnumber& number);
std::ostream& operator<<(std::ostream& out, const RecordState& state);

// A record of value in a buffer with spare bytes above it.
void assign_with_spare(longnumber& number, const Mpz& value, std::size_t spare);

}  // namespace mites::test
