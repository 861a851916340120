#include "mix/pair_mix.h"

#include <cstring>

#include "mix/mixer_passes.h"
#include "mix/scratch.h"

namespace mites::detail {

namespace {

constexpr std::size_t kStackBlock = 1024;

template <class Ix>
void pair_lanes(const Ix& ix, std::uint32_t n, const byte* in, byte* out, std::int32_t count) {
  ScratchBlock<4 * kStackBlock> lanes(4 * static_cast<std::size_t>(n));
  byte* first = lanes.data();
  byte* first_spare = first + n;
  byte* second = first_spare + n;
  byte* second_spare = second + n;
  std::memcpy(first, in, n);
  std::memcpy(second, in, n);
  for (std::int32_t i = 0; i < count; ++i) {
    chain_in_place(n, first, 127, 1);
    byte* mixed = mixa_iterations(ix, n, first, first_spare, 1);
    if (mixed != first) std::swap(first, first_spare);
    mixb_iterations(ix, n, first, 1);
  }
  for (std::int32_t i = 0; i < count; ++i) {
    chain_in_place(n, second, 63, 7);
    mixb_iterations(ix, n, second, 1);
    byte* mixed = mixa_iterations(ix, n, second, second_spare, 1);
    if (mixed != second) std::swap(second, second_spare);
  }
  for (std::uint32_t i = 0; i < n; ++i) out[i] = static_cast<byte>(first[i] ^ second[i]);
}

template <class Ix>
void iterated(const Ix& ix, std::uint32_t n, byte* out, std::int32_t count) {
  ScratchBlock<kStackBlock> spare_block(n);
  byte* w = out;
  byte* spare = spare_block.data();
  for (std::int32_t i = 0; i < count; ++i) {
    chain_in_place(n, w, 127, 1);
    byte* mixed = mixa_iterations(ix, n, w, spare, 1);
    if (mixed != w) std::swap(w, spare);
    mixb_iterations(ix, n, w, 1);
  }
  if (w != out) std::memcpy(out, w, n);
}

bool power_of_two(std::uint32_t n) { return (n & (n - 1)) == 0; }

}  // namespace

void pair_mix(std::uint32_t n, const byte* in, byte* out, std::int32_t count) {
  if (power_of_two(n)) {
    pair_lanes(PowerOfTwoIndex{n - 1}, n, in, out, count);
  } else {
    pair_lanes(modulus_for(n), n, in, out, count);
  }
}

void iterated_mix(std::uint32_t n, byte* out, std::int32_t count) {
  if (power_of_two(n)) {
    iterated(PowerOfTwoIndex{n - 1}, n, out, count);
  } else {
    iterated(modulus_for(n), n, out, count);
  }
}

}  // namespace mites::detail
