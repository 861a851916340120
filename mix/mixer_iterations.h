// The iterations of the core mixers and the choice of body, built from the
// passes of mix/mixer_passes.h; on x86-64 the loops of two lanes of pairs
// come from mix/mixer_passes_x86_64.h. Internal to the mix folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

#include "mix/bytes.h"
#include "mix/mixer_passes.h"
#include "mix/mixer_passes_x86_64.h"

namespace mites::detail {

// The index is a copy, as the pass loops' are (run_loop): through a
// reference it would be read again from memory after every byte stored.
// Unrolled by four: the loop's own count and test then cost a quarter a step.
// Floor (core cycles a step, x86-64): the chain is the sum, add 1; the two
// lanes' 12 instructions a step and the loop's 5 every four steps take 2.17
// at 6 a cycle, the larger floor.
template <class Ix, class... Chain>
void run_chain(Ix ix, std::uint32_t n, Chain... chain) {
#pragma GCC unroll 4
  for (std::uint32_t i = 1; i < n; ++i) (chain.forward(ix, i), ...);
#pragma GCC unroll 4
  for (std::uint32_t i = n - 1; i >= 1; --i) (chain.backward(ix, i), ...);
}

template <class Layout>
void copy_block(std::uint32_t n, const Layout& from, Layout& to) {
  std::memcpy(to.w, from.w, n * Layout::entry_bytes);
}

// One iteration of mixer A on w; spare is a second block. Afterwards w is the
// block that holds the result and spare the other one.
template <class Ix, class Layout>
void mixa_iteration(const Ix& ix, std::uint32_t n, Layout& w, Layout& spare) {
  MixaPass1<Layout> pass1{w};
  run_loop(EachStep{}, ix, n, pass1);
  copy_block(n, w, spare);
  MixaPass2<Layout> pass2{mirrored(w, n), spare, n >> 1};
  run_loop(EachStep{}, ix, n, pass2);
  std::swap(w, spare);
  auto pass3 = mixa_final(n, w, pass2.p);
  run_loop(FinalSteps{}, ix, n, pass3);
}

// One iteration of mixer B on w, in place.
template <class Ix, class Layout>
void mixb_iteration(const Ix& ix, std::uint32_t n, Layout w) {
  MixbPass1<Layout> pass1{w};
  run_loop(MixbPass1Steps{}, ix, n, pass1);
  MixbPass2<Layout> pass2{w};
  run_loop(MixbPass2Steps{}, ix, n, pass2);
  auto pass3 = mixb_final(n, w, pass2);
  run_loop(FinalSteps{}, ix, n, pass3);
}

// One iteration of mixer A on the lane a (with its spare block) and one of
// mixer B on the lane b, step by step in the same loops.
// On x86-64, with two lanes of pairs, each call must reach the loop written
// out for it (mix/mixer_passes_x86_64.h); the assertions say so at build time.
template <class Ix, class Layout>
void mixa_mixb_iteration(const Ix& ix, std::uint32_t n, Layout& a, Layout& a_spare, Layout b) {
  constexpr bool written_out =
      written_out_loops && std::is_same_v<Ix, LengthIndex> && std::is_same_v<Layout, PairLayout>;
  SideBySide<MixaPass1<Layout>, MixbPass1<Layout>> pass1{{a}, {b}};
  static_assert(!written_out || std::is_same_v<decltype(run_loop(MixbPass1Steps{}, ix, n, pass1)), WrittenOut>,
                "pass 1 of two lanes of pairs no longer reaches its written-out loop");
  run_loop(MixbPass1Steps{}, ix, n, pass1);
  copy_block(n, a, a_spare);
  SideBySide<MixaPass2<Layout>, MixbPass2<Layout>> pass2{{mirrored(a, n), a_spare, n >> 1}, {b}};
  static_assert(!written_out || std::is_same_v<decltype(run_loop(MixbPass2Steps{}, ix, n, pass2)), WrittenOut>,
                "pass 2 of two lanes of pairs no longer reaches its written-out loop");
  run_loop(MixbPass2Steps{}, ix, n, pass2);
  std::swap(a, a_spare);
  auto a3 = mixa_final(n, a, pass2.a.p);
  auto b3 = mixb_final(n, b, pass2.b);
  static_assert(!written_out || std::is_same_v<decltype(run_loop(FinalSteps{}, ix, n, a3, b3)), WrittenOut>,
                "the final pass of two lanes of pairs no longer reaches its written-out loop");
  run_loop(FinalSteps{}, ix, n, a3, b3);
}

// Bytes a block of length n >= 2 takes in the general body.
inline std::size_t general_layout_bytes(std::uint32_t n) {
  return n <= 256 ? layout_stride<PairLayout>(n) : layout_stride<ByteLayout>(n);
}

// Calls body(ix, block) with the general body's index policy and layout for the
// block at w (general_layout_bytes(n) bytes), n >= 2.
template <class Body>
void with_general_layout(std::uint32_t n, byte* w, Body body) {
  if (n <= 256) {
    const LengthIndex ix = index_for(n);
    body(ix, PairLayout{w});
  } else {
    const WideIndex ix{index_for(n)};
    body(ix, ByteLayout{w});
  }
}

// The same with the masked body, for a power-of-two n.
template <class Body>
void with_power_of_two_layout(std::uint32_t n, byte* w, Body body) {
  const PowerOfTwoIndex ix{n};
  body(ix, ByteLayout{w});
}

inline bool is_power_of_two(std::uint32_t n) { return (n & (n - 1)) == 0; }

// The body the mixers use for length n >= 2, and the bytes its layout takes.
template <class Body>
void with_layout(std::uint32_t n, byte* w, Body body) {
  if (is_power_of_two(n)) {
    with_power_of_two_layout(n, w, body);
  } else {
    with_general_layout(n, w, body);
  }
}

inline std::size_t layout_bytes(std::uint32_t n) {
  return is_power_of_two(n) ? n : general_layout_bytes(n);
}

template <class Ix, class Layout>
void fill_block(const Ix& ix, std::uint32_t n, Layout w, const byte* from) {
  for (std::uint32_t i = 0; i < n; ++i) w.store(ix, i, from[i]);
}

template <class Layout>
void read_block(std::uint32_t n, const Layout& w, byte* to) {
  for (std::uint32_t i = 0; i < n; ++i) to[i] = static_cast<byte>(w.value(i));
}

}  // namespace mites::detail
