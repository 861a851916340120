#include "mix/pair_mix.h"

#include <cstring>

#include "mix/mixer_iterations.h"
#include "mix/scratch.h"

namespace mites::detail {

namespace {

// Four lanes of 256 pairs with their mirrors, or of 1024 single bytes, fit on the stack.
constexpr std::size_t kStackLanes = 4 * 1024;

// Lane 1 runs chain (127, 1), A, B and lane 2 chain (63, 7), B, A. The lanes
// are independent and line up phase by phase, so each phase runs both lanes
// step by step in one loop: chain with chain, A with B, then B with A.
// fill(ix, lane) writes the input into the first lane; out receives the XOR of
// the two lanes' bytes from..from + length - 1.
template <class Ix, class Layout, class Fill>
void pair_lanes(Ix ix, std::uint32_t n, Layout first, Fill fill, std::int32_t count,
                std::uint32_t from, std::uint32_t length, byte* out) {
  const std::size_t lane_size = layout_stride<Layout>(n);
  Layout first_spare{first.w + lane_size};
  Layout second{first.w + 2 * lane_size};
  Layout second_spare{first.w + 3 * lane_size};
  fill(ix, first);
  copy_block(n, first, second);
  for (std::int32_t i = 0; i < count; ++i) {
    run_chain(ix, n, ChainPass<Layout>(ix, first, 127, 1), ChainPass<Layout>(ix, second, 63, 7));
    mixa_mixb_iteration(ix, n, first, first_spare, second);
    mixa_mixb_iteration(ix, n, second, second_spare, first);
  }
  for (std::uint32_t i = 0; i < length; ++i)
    out[i] = static_cast<byte>(first.value(from + i) ^ second.value(from + i));
}

// kbytmixx's work block, written into the lane as it is made: the first input
// plus the key, the second input, then the low bytes of the positions.
template <class Ix, class Layout>
void fill_keyed(const Ix& ix, Layout lane, const KeyedWork& work) {
  std::uint32_t i = 0;
  if (work.key != nullptr) {
    for (std::uint32_t k = 0; i < work.la; ++i) {
      lane.store(ix, i, static_cast<byte>(work.key[k] + work.a[i]));
      if (++k == work.key_period) k = 0;
    }
  } else {
    for (; i < work.la; ++i) lane.store(ix, i, work.a[i]);
  }
  for (std::uint32_t j = 0; j < work.lb; ++i, ++j) lane.store(ix, i, work.b[j]);
  for (; i < work.m; ++i) lane.store(ix, i, i);
}

template <class Ix, class Layout>
void iterated(Ix ix, std::uint32_t n, Layout w, byte* out, std::int32_t count) {
  Layout spare{w.w + layout_stride<Layout>(n)};
  fill_block(ix, n, w, out);
  for (std::int32_t i = 0; i < count; ++i) {
    run_chain(ix, n, ChainPass<Layout>(ix, w, 127, 1));
    mixa_iteration(ix, n, w, spare);
    mixb_iteration(ix, n, w);
  }
  read_block(n, w, out);
}

}  // namespace

void pair_mix(std::uint32_t n, const byte* in, byte* out, std::int32_t count) {
  ScratchBlock<kStackLanes> lanes(4 * layout_bytes(n));
  with_layout(n, lanes.data(), [&](auto ix, auto lane) {
    auto fill = [&](const auto& index, auto first) { fill_block(index, n, first, in); };
    pair_lanes(ix, n, lane, fill, count, 0, n, out);
  });
}

void keyed_pair_mix(const KeyedWork& work, std::int32_t count, byte* out) {
  const std::uint32_t n = work.m;
  ScratchBlock<kStackLanes> lanes(4 * layout_bytes(n));
  with_layout(n, lanes.data(), [&](auto ix, auto lane) {
    auto fill = [&](const auto& index, auto first) { fill_keyed(index, first, work); };
    pair_lanes(ix, n, lane, fill, count, work.lb / 2, work.la, out);
  });
}

void iterated_mix(std::uint32_t n, byte* out, std::int32_t count) {
  ScratchBlock<kStackLanes / 2> lanes(2 * layout_bytes(n));
  with_layout(n, lanes.data(), [&](auto ix, auto lane) { iterated(ix, n, lane, out, count); });
}

}  // namespace mites::detail
