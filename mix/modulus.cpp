/*
 * Builds the remainder tables and multiply-shift constant for one block length, and keeps two such
 * sets per thread so that alternating lengths need no rebuild.
 */
#include "mix/modulus.h"

#include <memory>

namespace mites::detail {

void Modulus::reset(std::uint32_t n) {
  n_ = n;
  // The rounded-up 2^64 / n that LengthIndex::of multiplies by.
  magic_ = UINT64_MAX / n + 1;
  // Counting up with a wrap instead of 256 divisions.
  std::uint32_t residue = 0;
  byte* pairs = pair_tables_;
  byte* rotated_pairs = pair_tables_ + kRotatedPairsOffset;
  for (std::uint32_t v = 0; v < 256; ++v) {
    byte_mod_[v] = static_cast<byte>(residue);
    pairs[2 * v] = static_cast<byte>(v);
    pairs[2 * v + 1] = static_cast<byte>(residue);
    // For n = 3, v = 0..5 gives residues 0, 1, 2, 0, 1, 2.
    if (++residue == n) residue = 0;
  }
  for (std::uint32_t v = 0; v < 256; ++v) {
    for (std::uint32_t r = 0; r < 8; ++r) {
      const byte turned = rotbyte(static_cast<byte>(v), r);
      rotated_pairs[2 * (8 * v + r)] = turned;
      rotated_pairs[2 * (8 * v + r) + 1] = byte_mod_[turned];
    }
  }
  for (std::uint32_t x = 0; x < 256; ++x) {
    pair_tables_[kBit0MasksOffset + x] = (x & 1u) != 0 ? 0xff : 0;
    pair_tables_[kBit2MasksOffset + x] = (x & 4u) != 0 ? 0xff : 0;
    pair_tables_[kLow3BitsOffset + x] = static_cast<byte>(x & 7u);
  }
  // Above 256 the product table is left as it was, and index() hands out null for it.
  if (n <= 256) fill_products();
}

void Modulus::fill_products() {
  if (!products_) products_ = std::make_unique_for_overwrite<byte[]>(256 * 256);
  // Row a counts up by a with a wrap: n^2 additions instead of n^2 divisions.
  for (std::uint32_t a = 0; a < n_; ++a) {
    byte* row = products_.get() + 256 * a;
    std::uint32_t product = 0;
    for (std::uint32_t b = 0; b < n_; ++b) {
      row[b] = static_cast<byte>(product);
      product += a;
      // Since a < n, one subtraction keeps product below n; for n = 5, row 3 reads 0, 3, 1, 4, 2.
      if (product >= n_) product -= n_;
    }
  }
}

LengthIndex index_for(std::uint32_t n) {
  thread_local Modulus cached[2] = {Modulus(2), Modulus(3)};
  thread_local int last = 0;
  if (cached[last].n() != n) {
    // Tries the other slot; a miss there overwrites it, so the length used last survives.
    last ^= 1;
    if (cached[last].n() != n) cached[last].reset(n);
  }
  return cached[last].index();
}

}  // namespace mites::detail
