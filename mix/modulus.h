// Reductions modulo a block length n >= 2 that is known only at run time.
// The mixers reduce several times per step; a division there would dominate
// the step, so everything here is made once per length and reused.
#pragma once

#include <cstdint>

#include "mix/block.h"

namespace mites::detail {

__extension__ typedef unsigned __int128 uint128;

class Modulus {
 public:
  explicit Modulus(std::uint32_t n);

  std::uint32_t n() const { return n_; }

  // v mod n for a byte value v, from a table.
  std::uint32_t of_byte(std::uint32_t v) const { return byte_mod_[v]; }

  // x mod n for x < 2n: one subtraction under a mask (no branch).
  std::uint32_t below_2n(std::uint32_t x) const {
    return x - (n_ & (0u - static_cast<std::uint32_t>(x >= n_)));
  }

  // x mod n for any 32-bit x: multiply-shift with a constant made once
  // (D. Lemire, O. Kaser, N. Kurz, "Faster remainder by direct computation").
  std::uint32_t of(std::uint32_t x) const {
    const std::uint64_t low = magic_ * x;
    return static_cast<std::uint32_t>((static_cast<uint128>(low) * n_) >> 64);
  }

 private:
  std::uint32_t n_;
  std::uint64_t magic_;
  byte byte_mod_[256];
};

// The reductions for length n, made on first use in each thread and kept
// until the thread asks for another length: no state is shared between threads.
const Modulus& modulus_for(std::uint32_t n);

}  // namespace mites::detail
