// Reductions modulo a block length n >= 2 that is known only at run time.
// The mixers reduce several times per step; a division there would dominate
// the step, so everything here is made once per length and reused.
// Internal to the mix folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "mix/bytes.h"

namespace mites::detail {

__extension__ typedef unsigned __int128 uint128;

inline constexpr std::size_t kRotatedPairsOffset = 512;
// After the rotated pairs, for each position x < 256: 0xff when bit 0 of x
// is set (else 0); then the same for bit 2; then x mod 8. The written-out
// pass loops complement a byte on those bits with one load-and-xor, and take
// a rotation amount with one load.
inline constexpr std::size_t kBit0MasksOffset = kRotatedPairsOffset + 8 * 512;
inline constexpr std::size_t kBit2MasksOffset = kBit0MasksOffset + 256;
inline constexpr std::size_t kLow3BitsOffset = kBit2MasksOffset + 256;

// The reductions for one length, small enough to live in registers inside
// the pass loops; the byte table it points to belongs to a Modulus.
struct LengthIndex {
  std::uint32_t n;
  std::uint64_t magic;
  const byte* byte_mod;
  const byte* pairs;  // for each byte value v: v, then v mod n
  // For each byte value v and r < 8, at 2 * (8v + r): v rotated right by r
  // places, then that mod n. Always kRotatedPairsOffset bytes after pairs, so
  // that code short of registers reaches both tables from one.
  const byte* rotated_pairs;
  // (a * b) mod n at a * 256 + b for a, b < n; only for n <= 256, else null.
  const byte* products;

  // v mod n for a byte value v, from the table.
  std::uint32_t of_byte(std::uint32_t v) const { return byte_mod[v]; }

  // (a * b) mod n for a, b < n <= 256, from the table: a load where the
  // multiply-shift takes three dependent multiplications.
  std::uint32_t of_product(std::uint32_t a, std::uint32_t b) const {
    return products[(a << 8) | b];
  }

  // x mod n for x < 2n: below n, x - n wraps above x, so the smaller of the
  // two is the remainder (a compare and a conditional move, no branch).
  std::uint32_t below_2n(std::uint32_t x) const {
    const std::uint32_t less = x - n;
    return less < x ? less : x;
  }

  // x mod n for any 32-bit x: multiply-shift with a constant made once
  // (D. Lemire, O. Kaser, N. Kurz, "Faster remainder by direct computation").
  std::uint32_t of(std::uint32_t x) const {
    const std::uint64_t low = magic * x;
    return static_cast<std::uint32_t>((static_cast<uint128>(low) * n) >> 64);
  }
};

class Modulus {
 public:
  explicit Modulus(std::uint32_t n) { reset(n); }
  Modulus(const Modulus&) = delete;
  Modulus& operator=(const Modulus&) = delete;

  void reset(std::uint32_t n);
  std::uint32_t n() const { return n_; }
  LengthIndex index() const {
    return {n_, magic_, byte_mod_, pair_tables_, pair_tables_ + kRotatedPairsOffset,
            n_ <= 256 ? products_.get() : nullptr};
  }

 private:
  void fill_products();

  std::uint32_t n_;
  std::uint64_t magic_;
  byte byte_mod_[256];
  // the pairs, the rotated pairs, the masks of bits 0 and 2, the low 3 bits
  byte pair_tables_[kLow3BitsOffset + 256];
  // 64 KiB, made on the first length up to 256 and refilled for each new one;
  // rows of 256 bytes, so that an index is a shift and an OR.
  std::unique_ptr<byte[]> products_;
};

// The reductions for length n, made on first use in a thread and kept for the
// two lengths the thread used last (the hash's keyed mix alternates between
// the key length and the block length): no state is shared between threads.
// The index stays valid until this thread has asked for two other lengths.
LengthIndex index_for(std::uint32_t n);

}  // namespace mites::detail
