#include "mix/pair_mix.h"

#include <cstring>

#include "mix/mixer_passes.h"
#include "mix/scratch.h"

namespace mites::detail {

namespace {

// Four lanes of 256 pairs, or of 1024 single bytes, fit on the stack.
constexpr std::size_t kStackLanes = 4 * 512;

// Lane 1 runs chain (127, 1), A, B and lane 2 chain (63, 7), B, A. The lanes
// are independent and line up phase by phase, so each phase runs both lanes
// step by step in one loop: chain with chain, A with B, then B with A.
template <class Ix, class Lane>
void pair_lanes(Ix ix, std::uint32_t n, Lane first, const byte* in, byte* out, std::int32_t count) {
  const std::size_t lane_size = n * Lane::entry_bytes;
  Lane first_spare{first.w + lane_size};
  Lane second{first.w + 2 * lane_size};
  Lane second_spare{first.w + 3 * lane_size};
  fill_lane(ix, n, first, in);
  copy_lane(n, first, second);
  for (std::int32_t i = 0; i < count; ++i) {
    run_chain(n, ChainPass<Ix, Lane>(ix, first, 127, 1), ChainPass<Ix, Lane>(ix, second, 63, 7));
    mixa_mixb_iteration(ix, n, first, first_spare, second);
    mixa_mixb_iteration(ix, n, second, second_spare, first);
  }
  for (std::uint32_t i = 0; i < n; ++i)
    out[i] = static_cast<byte>(first.value(i) ^ second.value(i));
}

template <class Ix, class Lane>
void iterated(Ix ix, std::uint32_t n, Lane w, byte* out, std::int32_t count) {
  Lane spare{w.w + n * Lane::entry_bytes};
  fill_lane(ix, n, w, out);
  for (std::int32_t i = 0; i < count; ++i) {
    run_chain(n, ChainPass<Ix, Lane>(ix, w, 127, 1));
    mixa_iteration(ix, n, w, spare);
    mixb_iteration(ix, n, w);
  }
  read_lane(n, w, out);
}

}  // namespace

void pair_mix(std::uint32_t n, const byte* in, byte* out, std::int32_t count) {
  ScratchBlock<kStackLanes> lanes(4 * lane_bytes(n));
  with_lane(n, lanes.data(), [&](auto ix, auto lane) { pair_lanes(ix, n, lane, in, out, count); });
}

void iterated_mix(std::uint32_t n, byte* out, std::int32_t count) {
  ScratchBlock<kStackLanes / 2> lanes(2 * lane_bytes(n));
  with_lane(n, lanes.data(), [&](auto ix, auto lane) { iterated(ix, n, lane, out, count); });
}

}  // namespace mites::detail
