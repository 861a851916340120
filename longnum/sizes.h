// The sizes and caches the operations leave their records with, one function
// per operation. The limb layer computes the values; these are what the
// operations' own steps (the shift-and-add product, the bit-wise long
// division, the digit-by-digit numeral) would leave besides, so that a record
// looks the same byte for byte whichever way its value was found.
// Internal to the long-number folder.
#pragma once

#include <algorithm>
#include <cstdint>

#include "longnum/kernel.h"
#include "longnum/longnumber.h"

namespace mites::longnum_detail {

// What an operation leaves in a record beside its value.
struct shape {
  std::uint64_t size;      // the buffer's size
  bool counted = true;     // false: len and topbit hold the stale values below
  std::uint32_t len = 0;
  std::int32_t topbit = -1;
};

// Bytes a record needs before word-wise work: the word holding the top byte
// and one byte above it.
inline std::uint64_t word_headroom(std::uint32_t len) { return 4ull * (len / 4) + 5; }

// Significant bytes of a value whose top bit is bit t.
inline std::uint64_t len_of_topbit(std::int64_t t) { return static_cast<std::uint64_t>(t / 8 + 1); }

// Sizes for a value of the given length: at least the room given, and one
// byte above the value.
inline std::uint64_t at_least(std::uint64_t room, const kernel::natural& value) {
  return std::max(room, kernel::byte_length(value) + 1);
}

// divnum_qqq's quotient (x before the division, y the divisor): the bit-wise
// division gathers the quotient bits in a record sized once to
// len(x) - len(y) + 4 bytes, or the 8 it was created with.
inline shape divnum_qqq_quotient(const longnumber& x, const longnumber& y) {
  return {std::max<std::uint64_t>(8, std::uint64_t{x.len} - y.len + 4)};
}

// divnum_qqq's remainder and lonumodulo_qqq's result (x before the
// division): the dividend itself, grown by the word headroom of its first
// subtraction.
inline shape divnum_qqq_remainder(const longnumber& x) {
  return {std::max<std::uint64_t>(x.size, word_headroom(x.len))};
}
inline shape lonumodulo_qqq_remainder(const longnumber& x) { return divnum_qqq_remainder(x); }

// mulnum's product (a and b before the product, b not zero or one): the
// shift-and-add's accumulator is a copy of its last addend a * 2^t, whose
// buffer grew by the word headroom of each doubling before it and, when too
// tight, by four bytes for the addition; the copy carries the addend's
// counts, which the addition made stale.
inline shape mulnum_product(const longnumber& a, const longnumber& b) {
  const std::int64_t top = std::int64_t{a.topbit} + b.topbit;
  const std::uint64_t addend_len = len_of_topbit(top);
  const std::uint64_t addend_size =
      std::max<std::uint64_t>(a.size, word_headroom(static_cast<std::uint32_t>(len_of_topbit(top - 1))));
  return {std::max(addend_size, addend_len + 4), false, static_cast<std::uint32_t>(addend_len),
          static_cast<std::int32_t>(top)};
}

// squeezemul's product: the record grows to len(a) + len(b) bytes when
// smaller; the byte-wise sums leave the old counts, stale.
inline shape squeezemul_product(const longnumber& a, const longnumber& b) {
  return {std::max<std::uint64_t>(a.size, std::uint64_t{a.len} + b.len), false, a.len, a.topbit};
}

// fromdecimal's and fromhex's accumulator, one digit value d * base^k at a
// time: it starts at 8 bytes; before each addition it grows to len(d) + 8
// when d reaches its size, then to its own length plus 4 for the word-wise
// addition.
inline std::uint64_t numeral_start_size() { return 8; }
inline std::uint64_t numeral_size_for_digit(std::uint64_t size, const kernel::natural& digit,
                                            const kernel::natural& accumulator) {
  const std::uint64_t digit_len = kernel::byte_length(digit);
  if (digit_len >= size) size = digit_len + 8;
  return std::max(size, kernel::byte_length(accumulator) + 4);
}

// mulmod's, mulmodgap's and powmod's accumulator: the modulus's size and
// four bytes (at least 8); their result is left in it.
inline std::uint64_t modular_room(const longnumber& m) { return std::max<std::uint64_t>(8, std::uint64_t{m.size} + 4); }
inline shape modular_result(const longnumber& m, const kernel::natural& value) {
  return {at_least(modular_room(m), value)};
}

// gcdnum's result: the larger of the two working copies of the operands.
inline shape gcdnum_result(const longnumber& a, const longnumber& b, const kernel::natural& value) {
  return {at_least(std::max(a.size, b.size), value)};
}

// bezout's, invmod's and sqrtmod's results: records created at 8 bytes.
inline shape euclid_coefficient(const kernel::natural& value) { return {at_least(8, value)}; }

// trueroot's root: one byte above the value.
inline shape trueroot_result(const kernel::natural& value) { return {at_least(1, value)}; }

}  // namespace mites::longnum_detail
