#include "mix/pair_mix.h"

#include <cstring>

#include "mix/mixer_passes.h"
#include "mix/scratch.h"

namespace mites::detail {

namespace {

constexpr std::size_t kStackBlock = 1024;

// Lane 1 runs chain (127, 1), A, B and lane 2 chain (63, 7), B, A. The lanes
// are independent and line up phase by phase, so each phase runs both lanes
// step by step in one loop: chain with chain, A with B, then B with A.
template <class Ix>
void pair_lanes(Ix ix, std::uint32_t n, const byte* in, byte* out, std::int32_t count) {
  ScratchBlock<4 * kStackBlock> lanes(4 * static_cast<std::size_t>(n));
  byte* first = lanes.data();
  byte* first_spare = first + n;
  byte* second = first_spare + n;
  byte* second_spare = second + n;
  std::memcpy(first, in, n);
  std::memcpy(second, in, n);
  for (std::int32_t i = 0; i < count; ++i) {
    run_chain(n, ChainPass(first, 127, 1), ChainPass(second, 63, 7));
    mixa_mixb_iteration(ix, n, first, first_spare, second);
    mixa_mixb_iteration(ix, n, second, second_spare, first);
  }
  for (std::uint32_t i = 0; i < n; ++i) out[i] = static_cast<byte>(first[i] ^ second[i]);
}

template <class Ix>
void iterated(Ix ix, std::uint32_t n, byte* out, std::int32_t count) {
  ScratchBlock<kStackBlock> spare_block(n);
  byte* w = out;
  byte* spare = spare_block.data();
  for (std::int32_t i = 0; i < count; ++i) {
    run_chain(n, ChainPass(w, 127, 1));
    mixa_iteration(ix, n, w, spare);
    mixb_iteration(ix, n, w);
  }
  if (w != out) std::memcpy(out, w, n);
}

bool power_of_two(std::uint32_t n) { return (n & (n - 1)) == 0; }

}  // namespace

void pair_mix(std::uint32_t n, const byte* in, byte* out, std::int32_t count) {
  if (power_of_two(n)) {
    pair_lanes(PowerOfTwoIndex{n}, n, in, out, count);
  } else {
    pair_lanes(index_for(n), n, in, out, count);
  }
}

void iterated_mix(std::uint32_t n, byte* out, std::int32_t count) {
  if (power_of_two(n)) {
    iterated(PowerOfTwoIndex{n}, n, out, count);
  } else {
    iterated(index_for(n), n, out, count);
  }
}

}  // namespace mites::detail
