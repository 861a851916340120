#include "mix/modulus.h"

namespace mites::detail {

void Modulus::reset(std::uint32_t n) {
  n_ = n;
  magic_ = UINT64_MAX / n + 1;
  // Counting up with a wrap instead of 256 divisions.
  std::uint32_t residue = 0;
  for (std::uint32_t v = 0; v < 256; ++v) {
    byte_mod_[v] = static_cast<byte>(residue);
    pairs_[2 * v] = static_cast<byte>(v);
    pairs_[2 * v + 1] = static_cast<byte>(residue);
    if (++residue == n) residue = 0;
  }
}

LengthIndex index_for(std::uint32_t n) {
  thread_local Modulus cached[2] = {Modulus(2), Modulus(3)};
  thread_local int last = 0;
  if (cached[last].n() != n) {
    last ^= 1;
    if (cached[last].n() != n) cached[last].reset(n);
  }
  return cached[last].index();
}

}  // namespace mites::detail
