// The passes of the two core mixers, written once for every body. Two
// policies make a body:
// - the index policy Ix reduces positions modulo n: masks for a power-of-two
//   length (PowerOfTwoIndex), a table, a conditional subtraction and a
//   multiply-shift for any other (LengthIndex; WideIndex above 256 bytes);
// - the lane says where the block's bytes live: one byte an entry (ByteLane),
//   or each byte beside its value mod n (PairLane), so that the chains of
//   dependent index loads read the reduction instead of looking it up.
//
// Each pass is a small stepper: its state lives in registers and step()
// performs one step. A pass runs its steps in a loop of its own, or in one
// loop with the pass of another lane (bytmixpair): the two lanes' dependency
// chains are independent, so the processor overlaps them.
//
// Where a step reads back a byte it has just written, it selects the value it
// holds in a register instead of loading it: the load would wait for the store.
// Internal to the mix folder.
#pragma once

#include <cstdint>
#include <cstring>
#include <utility>

#include "mix/block.h"
#include "mix/modulus.h"
#include "mix/side_by_side_internal.h"

namespace mites::detail {

// The reductions of a power-of-two length: every x mod n is x AND (n - 1).
struct PowerOfTwoIndex {
  std::uint32_t n;
  std::uint32_t of_byte(std::uint32_t v) const { return v & (n - 1); }
  std::uint32_t below_2n(std::uint32_t x) const { return x & (n - 1); }
  std::uint32_t of(std::uint32_t x) const { return x & (n - 1); }
};

// The reductions of a length above 256: a byte is its own remainder.
struct WideIndex {
  LengthIndex index;
  std::uint32_t of_byte(std::uint32_t v) const { return v; }
  std::uint32_t below_2n(std::uint32_t x) const { return index.below_2n(x); }
  std::uint32_t of(std::uint32_t x) const { return index.of(x); }
};

// A block stored one byte an entry; its reductions come from the index policy.
struct ByteLane {
  static constexpr std::size_t entry_bytes = 1;
  static constexpr std::size_t copies = 1;
  byte* w;

  std::uint32_t value(std::size_t i) const { return w[i]; }
  template <class Ix>
  std::uint32_t mod(const Ix& ix, std::size_t i) const {
    return ix.of_byte(w[i]);
  }
  template <class Ix>
  void store(const Ix&, std::size_t i, std::uint32_t v) {
    w[i] = static_cast<byte>(v);
  }
  // (w[i] * w[j]) mod n.
  template <class Ix>
  std::uint32_t product_mod(const Ix& ix, std::size_t i, std::size_t j) const {
    return ix.of(value(i) * value(j));
  }
  // w[s mod n] mod n for s < 2n.
  template <class Ix>
  std::uint32_t mod_of_sum(const Ix& ix, std::uint32_t s) const {
    return mod(ix, ix.below_2n(s));
  }
};

// A block stored as pairs (byte, byte mod n), for lengths up to 256. A store
// writes both from the index's table of the 256 pairs. The table travels with
// the index, not with the lane: two lanes in one loop then share one register.
struct PairLane {
  static constexpr std::size_t entry_bytes = 2;
  static constexpr std::size_t copies = 2;  // room for the final pass's mirror
  byte* w;

  // Indices in 64 bits, so that 2i + 1 folds into the address.
  std::uint32_t value(std::size_t i) const { return w[2 * i]; }
  std::uint32_t mod(const LengthIndex&, std::size_t i) const { return w[2 * i + 1]; }
  void store(const LengthIndex& ix, std::size_t i, std::uint32_t v) {
    std::memcpy(w + 2 * i, ix.pairs + 2 * static_cast<std::size_t>(v & 0xffu), 2);
  }
  // (w[i] * w[j]) mod n, which is ((w[i] mod n) * (w[j] mod n)) mod n: both
  // residues are at hand, and the index's table holds their products.
  std::uint32_t product_mod(const LengthIndex& ix, std::size_t i, std::size_t j) const {
    return ix.of_product(mod(ix, i), mod(ix, j));
  }
};

// A lane of pairs with a copy of its n entries right after them, kept while
// the final pass runs: that pass reads the entry at (l + q) mod n on its
// chain, and with the copy the sum itself (below 2n) is the index, so the
// chain loses its reduction. Every store writes both copies. The copy is
// found through the index's n, not a pointer of its own: two lanes side by
// side already hold every register the loops have.
struct MirroredPairLane {
  byte* w;

  std::uint32_t value(std::size_t i) const { return w[2 * i]; }
  std::uint32_t mod(const LengthIndex&, std::size_t i) const { return w[2 * i + 1]; }
  std::uint32_t mod_of_sum(const LengthIndex&, std::size_t s) const { return w[2 * s + 1]; }
  void store(const LengthIndex& ix, std::size_t i, std::uint32_t v) {
    // one load of the pair: a store through w may alias the table for all the compiler knows
    std::uint16_t pair;
    std::memcpy(&pair, ix.pairs + 2 * static_cast<std::size_t>(v & 0xffu), 2);
    std::memcpy(w + 2 * i, &pair, 2);
    std::memcpy(w + 2 * (i + ix.n), &pair, 2);
  }
};

// The lane that mixer A's pass 2 reads and the final pass runs on: byte
// lanes as they are, pair lanes with their mirror, made here from the first n
// entries.
inline ByteLane mirrored(ByteLane lane, std::uint32_t) { return lane; }
inline MirroredPairLane mirrored(PairLane lane, std::uint32_t n) {
  std::memcpy(lane.w + 2 * static_cast<std::size_t>(n), lane.w, 2 * static_cast<std::size_t>(n));
  return {lane.w};
}

// Bytes from one lane of length n to the next in a work block.
template <class Lane>
std::size_t lane_stride(std::uint32_t n) {
  return n * Lane::entry_bytes * Lane::copies;
}

// All ones when bit b of v is set, else zero. The tests on data bits are
// unpredictable, so every one of them becomes a mask instead of a branch.
inline std::uint32_t bit_mask(std::uint32_t v, unsigned b) { return 0u - ((v >> b) & 1u); }

// All ones when a differs from b, else zero.
inline std::uint32_t differ_mask(std::uint32_t a, std::uint32_t b) {
  return 0u - static_cast<std::uint32_t>(a != b);
}

// a when i equals j, else b; a conditional move.
inline std::uint32_t select_equal(std::uint32_t i, std::uint32_t j, std::uint32_t a,
                                  std::uint32_t b) {
  return i == j ? a : b;
}

// p mod 257 for p < 65536: 256 is -1 modulo 257.
inline std::uint32_t mod257(std::uint32_t p) {
  const auto r = static_cast<std::int32_t>(p & 0xffu) - static_cast<std::int32_t>(p >> 8);
  return static_cast<std::uint32_t>(r + (257 & (r >> 31)));
}

inline std::uint32_t next_mod257(std::uint32_t r) { return r == 256u ? 0u : r + 1u; }

// The running sum stays in a register: reading it back from the block would
// put a store-to-load round trip on every step.
template <class Ix, class Lane>
struct ChainPass {
  Ix ix;
  Lane w;
  std::uint32_t b;
  std::uint32_t sum;
  ChainPass(Ix index, Lane lane, byte a, byte b_)
      : ix(index), w(lane), b(b_), sum((lane.value(0) + a) & 0xffu) {
    w.store(ix, 0, sum);
  }
  void forward(std::uint32_t i) {
    sum = (w.value(i) + b + sum) & 0xffu;
    w.store(ix, i, sum);
  }
  void backward(std::uint32_t i) {
    sum = (w.value(i - 1) + b + sum) & 0xffu;
    w.store(ix, i - 1, sum);
  }
};

// Mixer A, pass 1, in place.
template <class Ix, class Lane>
struct MixaPass1 {
  Ix ix;
  Lane w;
  std::uint32_t j257 = 0;  // j mod 257

  void step(std::uint32_t j) {
    const std::uint32_t t = ix.below_2n(j + w.mod(ix, w.mod(ix, j)));
    const std::uint32_t x = w.value(j) ^ (bit_mask(t, 2) & 0xffu);
    const std::uint32_t at_t = select_equal(t, j, x, w.value(t));
    const std::uint32_t d = mod257(x * at_t + j257);
    const std::uint32_t v = ((j + d) ^ bit_mask(t, 0)) & 0xffu;
    w.store(ix, j, v);
    w.store(ix, t, rotbyte(static_cast<byte>(select_equal(t, j, v, at_t)), j));
    j257 = next_mod257(j257);
  }
};

// Mixer A, pass 2: reads w (complementing some of its bytes on the way) and
// writes c, which must start as a copy of w. p ends as the final position.
// w is read through its mirror (see MirroredPairLane): the chain of positions
// indexes it by k + p.
template <class Ix, class Lane, class Read = decltype(mirrored(Lane{}, 2))>
struct MixaPass2 {
  Ix ix;
  Read w;
  Lane c;
  std::uint32_t p;
  std::uint32_t k257 = 0;  // k mod 257

  void step(std::uint32_t k) {
    const std::uint32_t pos = ix.below_2n(k + w.mod(ix, w.mod_of_sum(ix, k + p)));
    const std::uint32_t at_k = (w.value(k) ^ bit_mask(pos, 2)) & 0xffu;
    w.store(ix, k, at_k);
    const std::uint32_t at_pos = select_equal(pos, k, at_k, w.value(pos));
    const std::uint32_t at_p = select_equal(p, k, at_k, w.value(p));
    const std::uint32_t d = mod257(at_pos * at_p + k257);
    const std::uint32_t v = (d + k + (d >> 8)) ^ bit_mask(pos, 0);
    c.store(ix, p, rotbyte(static_cast<byte>(v), p));
    p = pos;
    k257 = next_mod257(k257);
  }
};

// Mixer B, pass 1, in place. Even steps complement the byte at t.
template <class Ix, class Lane>
struct MixbPass1 {
  Ix ix;
  Lane w;

  template <bool even>
  void step(std::uint32_t j, std::uint32_t next) {
    const std::uint32_t x = w.value(j);
    const std::uint32_t t = w.mod(ix, w.product_mod(ix, next, j));
    const std::uint32_t at_t = w.value(t);
    const std::uint32_t added = rotbyte(static_cast<byte>(at_t), t + j) & differ_mask(t, j);
    const std::uint32_t v = (x + added + j + 63) & 0xffu;
    w.store(ix, j, v);
    if constexpr (even) w.store(ix, t, select_equal(t, j, v, at_t) ^ 0xffu);
  }
};

// Mixer B, pass 2, in place; p ends as s, u as v. Odd steps complement the byte at u.
template <class Ix, class Lane>
struct MixbPass2 {
  Ix ix;
  Lane w;
  std::uint32_t p = 0;
  std::uint32_t u = 0;

  template <bool even>
  void step(std::uint32_t k) {
    const std::uint32_t y = w.value(p);
    const std::uint32_t p_plus_k = ix.below_2n(p + k);
    u = w.mod(ix, p);
    const std::uint32_t at_u = w.value(u);
    const std::uint32_t added = rotbyte(static_cast<byte>(at_u), p + u) & differ_mask(u, p);
    const std::uint32_t v = (y + added + k + 63) & 0xffu;
    w.store(ix, p, v);
    if constexpr (!even) w.store(ix, u, select_equal(u, p, v, at_u) ^ 0xffu);
    // (p + k) mod n does not wait for the load of u: one reduction on the chain
    p = ix.below_2n(p_plus_k + u);
  }
};

// Steps of the final pass between two trims of its running amounts: far
// below the 2^24 steps after which a half could carry into the other, and
// short enough that every block above 256 bytes trims.
constexpr std::uint32_t kFinalTrimPeriod = 256;

// Pass 3 of both mixers: 2n steps, each rotating the visited byte by one of two
// running amounts A and B and adding it to the other. Only A mod 8 and B mod 8
// are ever used, so both live in one register, A in the low and B in the high
// half, and a shift picks either: fewer instructions than two masked selects.
template <class Ix, class Lane>
struct FinalPass {
  static constexpr std::uint64_t kLowBits = 0x0000000700000007u;
  Ix ix;
  Lane w;
  std::uint32_t q;
  std::uint64_t sums;

  FinalPass(Ix index, Lane lane, std::uint32_t s, std::uint32_t a, std::uint32_t b)
      : ix(index), w(lane), q(s), sums((a | static_cast<std::uint64_t>(b) << 32) & kLowBits) {}

  // lm is l mod n.
  void step(std::uint32_t lm, std::uint32_t l) {
    q = w.mod_of_sum(ix, lm + q);
    const std::uint32_t e = w.value(q);
    const std::uint32_t to_b = ((e >> (l & 7u)) & 1u) << 5;  // 32 when the bit is set
    const auto amount = static_cast<std::uint32_t>(sums >> (to_b ^ 32u));
    w.store(ix, q, rotbyte(static_cast<byte>(e), amount));
    sums += static_cast<std::uint64_t>(e) << to_b;
  }
  // A half gains at most 255 a step: trimmed to its low bits every
  // kFinalTrimPeriod steps, long before it could carry into the other half.
  void trim() { sums &= kLowBits; }
};

template <class Ix, class Lane>
auto mixa_final(Ix ix, std::uint32_t n, Lane w, std::uint32_t s) {
  auto lane = mirrored(w, n);
  return FinalPass<Ix, decltype(lane)>(ix, lane, s, s, 2 * s);
}

template <class Ix, class Lane>
auto mixb_final(Ix ix, std::uint32_t n, Lane w, const MixbPass2<Ix, Lane>& pass2) {
  auto lane = mirrored(w, n);
  return FinalPass<Ix, decltype(lane)>(ix, lane, pass2.p, pass2.p, pass2.p + pass2.u);
}

// The loops: one pass, or two passes side by side.

template <class... Pass>
void run_steps(std::uint32_t n, Pass&... pass) {
  for (std::uint32_t i = 0; i < n; ++i) (pass.step(i), ...);
}

// Steps in pairs, even then odd; the last step reads position 0 as its next.
template <class... Pass>
void run_mixb_pass1(std::uint32_t n, Pass&... pass) {
  std::uint32_t j = 0;
  for (; j + 2 < n; j += 2) {
    (pass.template step<true>(j, j + 1), ...);
    (pass.template step<false>(j + 1, j + 2), ...);
  }
  if (n - j == 2) {
    (pass.template step<true>(j, j + 1), ...);
    (pass.template step<false>(j + 1, 0), ...);
  } else {
    (pass.template step<true>(j, 0), ...);
  }
}

template <class... Pass>
void run_mixb_pass2(std::uint32_t n, Pass&... pass) {
  std::uint32_t k = 0;
  for (; k + 1 < n; k += 2) {
    (pass.template step<true>(k), ...);
    (pass.template step<false>(k + 1), ...);
  }
  if (k < n) (pass.template step<true>(k), ...);
}

template <class... Pass>
void run_final(std::uint32_t n, Pass&... pass) {
  constexpr std::uint32_t period = kFinalTrimPeriod;
  for (std::uint32_t offset : {0u, n}) {
    for (std::uint32_t start = 0; start < n; start += period) {
      const std::uint32_t end = n - start > period ? start + period : n;
      for (std::uint32_t lm = start; lm < end; ++lm) (pass.step(lm, offset + lm), ...);
      (pass.trim(), ...);
    }
  }
}

template <class... Chain>
void run_chain(std::uint32_t n, Chain... chain) {
  for (std::uint32_t i = 1; i < n; ++i) (chain.forward(i), ...);
  for (std::uint32_t i = n - 1; i >= 1; --i) (chain.backward(i), ...);
}

template <class Lane>
void copy_lane(std::uint32_t n, const Lane& from, Lane& to) {
  std::memcpy(to.w, from.w, n * Lane::entry_bytes);
}

// One iteration of mixer A on w; spare is a second block. Afterwards w is the
// block that holds the result and spare the other one.
template <class Ix, class Lane>
void mixa_iteration(Ix ix, std::uint32_t n, Lane& w, Lane& spare) {
  MixaPass1<Ix, Lane> pass1{ix, w};
  run_steps(n, pass1);
  copy_lane(n, w, spare);
  MixaPass2<Ix, Lane> pass2{ix, mirrored(w, n), spare, n >> 1};
  run_steps(n, pass2);
  std::swap(w, spare);
  auto pass3 = mixa_final(ix, n, w, pass2.p);
  run_final(n, pass3);
}

// One iteration of mixer B on w, in place.
template <class Ix, class Lane>
void mixb_iteration(Ix ix, std::uint32_t n, Lane w) {
  MixbPass1<Ix, Lane> pass1{ix, w};
  run_mixb_pass1(n, pass1);
  MixbPass2<Ix, Lane> pass2{ix, w};
  run_mixb_pass2(n, pass2);
  auto pass3 = mixb_final(ix, n, w, pass2);
  run_final(n, pass3);
}

// One iteration of mixer A on the lane a (with its spare block) and one of
// mixer B on the lane b, step by step in the same loops.
template <class Ix, class Lane>
void mixa_mixb_iteration(Ix ix, std::uint32_t n, Lane& a, Lane& a_spare, Lane b) {
  MixaPass1<Ix, Lane> a1{ix, a};
  MixbPass1<Ix, Lane> b1{ix, b};
  SideBySide<MixaPass1<Ix, Lane>, MixbPass1<Ix, Lane>> pass1{a1, b1};
  run_mixb_pass1(n, pass1);
  copy_lane(n, a, a_spare);
  MixaPass2<Ix, Lane> a2{ix, mirrored(a, n), a_spare, n >> 1};
  MixbPass2<Ix, Lane> b2{ix, b};
  SideBySide<MixaPass2<Ix, Lane>, MixbPass2<Ix, Lane>> pass2{a2, b2};
  run_mixb_pass2(n, pass2);
  std::swap(a, a_spare);
  auto a3 = mixa_final(ix, n, a, a2.p);
  auto b3 = mixb_final(ix, n, b, b2);
  run_final(n, a3, b3);
}

// Bytes a lane of length n >= 2 takes in the general body.
inline std::size_t general_lane_bytes(std::uint32_t n) {
  return n <= 256 ? lane_stride<PairLane>(n) : lane_stride<ByteLane>(n);
}

// Calls body(ix, lane) with the general body's index policy and lane for the
// block at w (general_lane_bytes(n) bytes), n >= 2.
template <class Body>
void with_general_lane(std::uint32_t n, byte* w, Body body) {
  if (n <= 256) {
    const LengthIndex ix = index_for(n);
    body(ix, PairLane{w});
  } else {
    const WideIndex ix{index_for(n)};
    body(ix, ByteLane{w});
  }
}

// The same with the masked body, for a power-of-two n.
template <class Body>
void with_power_of_two_lane(std::uint32_t n, byte* w, Body body) {
  const PowerOfTwoIndex ix{n};
  body(ix, ByteLane{w});
}

inline bool is_power_of_two(std::uint32_t n) { return (n & (n - 1)) == 0; }

// The body the mixers use for length n >= 2, and the bytes its lane takes.
template <class Body>
void with_lane(std::uint32_t n, byte* w, Body body) {
  if (is_power_of_two(n)) {
    with_power_of_two_lane(n, w, body);
  } else {
    with_general_lane(n, w, body);
  }
}

inline std::size_t lane_bytes(std::uint32_t n) {
  return is_power_of_two(n) ? n : general_lane_bytes(n);
}

template <class Ix, class Lane>
void fill_lane(const Ix& ix, std::uint32_t n, Lane w, const byte* from) {
  for (std::uint32_t i = 0; i < n; ++i) w.store(ix, i, from[i]);
}

template <class Lane>
void read_lane(std::uint32_t n, const Lane& w, byte* to) {
  for (std::uint32_t i = 0; i < n; ++i) to[i] = static_cast<byte>(w.value(i));
}

}  // namespace mites::detail
