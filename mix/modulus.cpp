#include "mix/modulus.h"

namespace mites::detail {

Modulus::Modulus(std::uint32_t n) : n_(n), magic_(UINT64_MAX / n + 1) {
  // Counting up with a wrap instead of 256 divisions.
  std::uint32_t residue = 0;
  for (std::uint32_t v = 0; v < 256; ++v) {
    byte_mod_[v] = static_cast<byte>(residue);
    if (++residue == n) residue = 0;
  }
}

const Modulus& modulus_for(std::uint32_t n) {
  thread_local Modulus cached(2);
  if (cached.n() != n) cached = Modulus(n);
  return cached;
}

}  // namespace mites::detail
